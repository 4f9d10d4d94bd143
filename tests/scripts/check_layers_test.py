#!/usr/bin/env python3
"""scripts/check_layers.py on small trees: a clean one passes, and each
kind of reaching upward (an include, a call by name, a name defined twice,
a misspelt name, a name made from text unseen) fails naming the file and
line."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

NAMES = """#pragma once
#include "xbase/routine_name.h"
namespace xb::rn {
inline constexpr RoutineName SHOWBOX = "SHOWBOX";
inline constexpr RoutineName ABSENT = "ABSENT";
inline constexpr RoutineName LOWFN = "LOWFN";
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
xb::Value call_low(xb::RoutineName name, std::vector<xb::Value> args = {});
void more() { call_low("lowfn"); call_low(xb::rn::LOWFN); r::call(xb::RoutineName::held(var_text("X"))); }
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
            # Every function taking a RoutineName first is a call by name.
            ('void f() { call_low("HIGHFN", {}); }',
             "src/low/more.cpp:2: routine HIGHFN of layer high called by a string: use rn::HIGHFN"),
            ('Block look_up(xb::RoutineName routine);\nvoid f() { look_up("ShowBxo"); }',
             "src/low/more.cpp:3: routine SHOWBXO is registered nowhere (misspelt?)"),
            # A literal made a name outside a call.
            ('static constexpr xb::RoutineName kLookUp = "HIGHFN";',
             "src/low/more.cpp:2: routine HIGHFN of layer high called by a string"),
            ('void f() { g(xb::RoutineName("SHOWBXO")); }',
             "src/low/more.cpp:2: routine SHOWBXO is registered nowhere (misspelt?)"),
            # A name from text: only through held, never of a literal.
            ('void f() { r::call(xb::RoutineName::held("SHOWBOX")); }',
             "src/low/more.cpp:2: RoutineName::held of a literal"),
            ('Value by_name(std::string_view name) {\n  if (!name.empty()) log(name);\n'
             '  return xb::routines::call(xb::RoutineName::held(name));\n}',
             "src/low/more.cpp:2: by_name hands a routine's name given as text to the registry unchecked"),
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
