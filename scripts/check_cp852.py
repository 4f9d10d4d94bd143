#!/usr/bin/env python3
"""Fails when a message is given a raw UTF-8 literal.

Text inside the program is CP852: a literal with Polish letters is written
in the source as UTF-8 and passes through pl() (or xb::pl()), which turns
it into CP852 bytes when the program runs; tables of such literals are
converted where they are used.  A literal with bytes above 127 handed
straight to a message (an error status, a raised error, an alert, a
comment line) would show wrong glyphs: this finds every such literal.
Comments are not looked at.  Prints every offending literal and exits 1,
else 0.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
# Files whose business is the UTF-8 side: code-page tables and converters.
EXEMPT = {"xbase/cp852.cpp", "console/terminal_backend.cpp", "console/terminal_keys.cpp"}

LITERAL = re.compile(r'(?:u8|L|u|U)?"(?:\\.|[^"\\\n])*"|' + r"'(?:\\.|[^'\\\n])+'")


def strip_comments(text):
    """The text with comments blanked (literals kept), lines preserved."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            m = LITERAL.match(text, i)
            if not m:
                out.append(c)
                i += 1
                continue
            out.append(m.group(0))
            i = m.end()
        else:
            out.append(c)
            i += 1
    return "".join(out)


# Calls that take message text as it is shown (CP852), not converting it.
SINKS = {"error", "Error", "raise", "raise_error", "alert", "alert_button", "MYALERT", "KOMENT",
         "message", "set_message", "show_message"}


def enclosing_call(code, start):
    """Name of the innermost call whose parentheses hold `start`."""
    depth, i = 0, start - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                m = re.search(r"([A-Za-z_][A-Za-z_0-9]*)\s*$", code[:i])
                return m.group(1) if m else ""
            depth -= 1
        elif c in ";{}" and depth == 0:
            return ""
        i -= 1
    return ""


def main():
    bad = []
    for dirpath, _, files in os.walk(SRC):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, SRC).replace(os.sep, "/")
            if rel in EXEMPT:
                continue
            code = strip_comments(open(full, encoding="utf-8", errors="replace").read())
            for m in LITERAL.finditer(code):
                lit = m.group(0)
                if all(ord(ch) < 128 for ch in lit) or enclosing_call(code, m.start()) not in SINKS:
                    continue
                line = code.count("\n", 0, m.start()) + 1
                bad.append(f"src/{rel}:{line}: raw UTF-8 literal {lit[:60]}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
