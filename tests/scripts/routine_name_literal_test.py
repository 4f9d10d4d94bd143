#!/usr/bin/env python3
"""A routine's name written in the source is checked when compiled: calls by
name compile with a well-formed literal, a constant or a name from data
through RoutineName::held, and refuse a malformed literal and any text that
did not go through held.  Usage: routine_name_literal_test.py COMPILER."""
import os
import subprocess
import sys
import tempfile
import unittest

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
COMPILER = "c++"

PROLOGUE = """#include <string>
#include "xbase/routine_names.h"
#include "xbase/routines.h"
void probe(const std::string& text, const char* pointer) {
  (void)text; (void)pointer;  // unused parameters of the compile probe
"""


def compiles(body):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "probe.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(PROLOGUE + body + "\n}\n")
        p = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", "-I", SRC, path], capture_output=True, text=True)
        return p.returncode == 0, p.stderr


class RoutineNameLiterals(unittest.TestCase):
    def test_well_formed_names_compile(self):
        ok, err = compiles('xb::routines::call("F_FRMNEXT"); xb::routines::exists("Szuklit");\n'
                           "xb::routines::call_if_defined(xb::rn::DBCOMMITALL);\n"
                           "xb::routines::find(xb::RoutineName::held(text));\n"
                           'static constexpr xb::RoutineName kName = "WNAG_1";\n'
                           "xb::routines::call(kName);")
        self.assertTrue(ok, err)

    def test_malformed_or_unchecked_names_do_not_compile(self):
        cases = [
            'xb::routines::call("F FRMNEXT");',
            'xb::routines::exists("9LIVES");',
            'xb::routines::call_if_defined("");',
            'xb::routines::find("F_FRMNEXT()");',
            'static constexpr xb::RoutineName kName = "WNAG-1";',
            "xb::routines::call(text);",
            "xb::routines::exists(pointer);",
        ]
        # One compilation, one case a line: each line must be refused.
        first = PROLOGUE.count("\n") + 1
        ok, err = compiles("\n".join(cases))
        self.assertFalse(ok)
        for i, body in enumerate(cases):
            with self.subTest(body=body):
                self.assertIn(f"probe.cpp:{first + i}:", err)

if __name__ == "__main__":
    if len(sys.argv) > 1:
        COMPILER = sys.argv.pop(1)
    unittest.main()
