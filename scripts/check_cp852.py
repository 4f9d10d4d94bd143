#!/usr/bin/env python3
"""Fails when a message is given a raw UTF-8 literal.

Text inside the program is CP852: a literal with Polish letters is written
in the source as UTF-8 and passes through pl() (or xb::pl()), which turns
it into CP852 bytes when the program runs; tables of such literals are
converted where they are used.  A literal with bytes above 127 handed
straight to a message (an error status, a raised error, an alert, a
comment line, a text written on the screen, a menu title) would show wrong
glyphs: this finds every such literal in src/, app/ and tools/, also where it
is first wrapped in std::string(...) or a Value and then added to.  A literal
inside a converter's call, however deep, passes.  Comments are not looked at.
Prints every offending literal and exits 1, else 0.  `--root DIR` checks
another tree (the check's own tests use small ones).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREES = ("src", "app", "tools")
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
# A literal wrapped in std::string(...) or Value(...) is on its way to be
# shown as it is, whatever it is added to.
SINKS = {"error", "Error", "raise", "raise_error", "alert", "alert_button", "MYALERT", "KOMENT",
         "message", "set_message", "show_message", "say", "write_at", "box_title", "RAMA0", "RAMA",
         "key_line", "comment", "status", "run_menu", "string", "Value"}
# Calls that turn UTF-8 source text into CP852.
CONVERTERS = {"pl", "utf8_to_cp852"}


def masked(code):
    """The code with every literal's inside blanked, so that brackets and
    semicolons inside texts do not count."""
    def blank(m):
        lit = m.group(0)
        q = lit.index(lit[-1])
        return lit[:q + 1] + "x" * (len(lit) - q - 2) + lit[-1]
    return LITERAL.sub(blank, code)


def enclosing_calls(code, start):
    """Names of the calls whose parentheses hold `start`, innermost first
    (`code` is masked)."""
    names, depth, i = [], 0, start - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                m = re.search(r"([A-Za-z_][A-Za-z_0-9]*)\s*$", code[:i])
                names.append(m.group(1) if m else "")
            else:
                depth -= 1
        elif c in ";{}" and depth == 0:
            break
        i -= 1
    return names


def offenders(code):
    """(line, literal) of every raw non-ASCII literal handed to a sink."""
    bad, mask = [], masked(code)
    for m in LITERAL.finditer(code):
        lit = m.group(0)
        if all(ord(ch) < 128 for ch in lit):
            continue
        calls = enclosing_calls(mask, m.start())
        if not calls or calls[0] not in SINKS or CONVERTERS.intersection(calls):
            continue
        bad.append((code.count("\n", 0, m.start()) + 1, lit))
    return bad


def main(argv):
    root = argv[2] if len(argv) == 3 and argv[1] == "--root" else ROOT
    bad = []
    for tree in TREES:
        for dirpath, _, files in sorted(os.walk(os.path.join(root, tree))):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                if tree == "src" and rel[4:] in EXEMPT:
                    continue
                code = strip_comments(open(full, encoding="utf-8", errors="replace").read())
                for line, lit in offenders(code):
                    bad.append(f"{rel}:{line}: raw UTF-8 literal {lit[:60]}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
