#!/usr/bin/env python3
"""scripts/check_layers.py on small trees: a clean one passes, and each
kind of reaching upward (an include, a call by name, a name defined twice,
a misspelt name) fails naming the file and line."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

NAMES = """#pragma once
#include <string_view>
namespace xb::rn {
inline constexpr std::string_view SHOWBOX = "SHOWBOX";
inline constexpr std::string_view ABSENT = "ABSENT";
inline constexpr std::string_view LOWFN = "LOWFN";
}
"""

# A lower layer `low` that declares the hook SHOWBOX (its default shows
# nothing) and an upper layer `high` that defines it.
CLEAN = {
    "src/CMakeLists.txt": "foreach(sub xbase low high)\n  add_subdirectory(${sub})\nendforeach()\n",
    "src/xbase/routine_names.h": NAMES,
    "src/low/box.cpp": """#include "low/box.h"
#include "xbase/routine_names.h"
namespace low {
static const xb::routines::Hook show_box(xb::rn::SHOWBOX, xb::routines::no_answer);
void tell() { show_box(); call_if_defined(xb::rn::ABSENT); r::define("LOWFN", fn); }
}
""",
    "src/low/box.h": "#pragma once\n",
    "src/high/ui.cpp": """#include "low/box.h"
namespace high {
void install() { r::define("SHOWBOX", box); r::call(xb::rn::LOWFN); r::call("HIGHFN"); r::define("HIGHFN", f); }
}
""",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        p = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout


def with_low(extra):
    files = dict(CLEAN)
    files["src/low/more.cpp"] = "namespace low {\n" + extra + "\n}\n"
    return files


class CheckLayers(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        self.assertEqual(run(CLEAN), (0, ""))

    def test_each_reach_upward_fails_naming_the_place(self):
        cases = [
            ('#include "high/ui.h"', "src/low/more.cpp:2: layer low includes high/ui.h of layer high"),
            ('void f() { xb::routines::call("HIGHFN"); }',
             "src/low/more.cpp:2: routine HIGHFN of layer high called by a string: use rn::HIGHFN"),
            ('bool f() { return r::exists("HIGHFN"); }',
             "src/low/more.cpp:2: routine HIGHFN of layer high called by a string"),
            ('void f() { call_if_defined("SHOWBXO"); }',
             "src/low/more.cpp:2: routine SHOWBXO is registered nowhere (misspelt?)"),
            ('void f() { call_if_defined(xb::rn::SHOWBXO); }',
             "src/low/more.cpp:2: rn::SHOWBXO is not in src/xbase/routine_names.h"),
            ('void f() { r::define("HIGHFN", g); }',
             "routine HIGHFN registered by define again (first at src/"),
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                rc, out = run(with_low(code))
                self.assertEqual(rc, 1, out)
                self.assertIn(expected, out)

    def test_a_call_upward_needs_a_hook_declared_below(self):
        files = dict(CLEAN)
        files["src/low/box.cpp"] = files["src/low/box.cpp"].replace(
            "static const xb::routines::Hook show_box(xb::rn::SHOWBOX, xb::routines::no_answer);\n", "").replace(
            "show_box();", "xb::routines::call(xb::rn::SHOWBOX);")
        rc, out = run(files)
        self.assertEqual(rc, 1, out)
        self.assertIn("layer low calls routine SHOWBOX of layer high: declare a hook for it in low or below", out)


if __name__ == "__main__":
    unittest.main()
