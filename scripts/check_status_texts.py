#!/usr/bin/env python3
"""Fails when a status's bare description is handed to a message.

What a message box, the comment line or the status line shows of a failure
goes through frame::status_text (its description, the file it names and the
Polish text of the system's error) or frame::system_error_text: a bare
`.description()` or `.message()` of a status would show a text without its
file or its reason.  Comments are not looked at.  Prints every offending
call and exits 1, else 0.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")

SINKS = r"(?:alert|alert_button|alert_wait|alert_choice|MYALERT|message_box|KOMENT|UWAGA|tell|ask_user)"
CALL = re.compile(r"\b" + SINKS + r"\s*\(")
BARE = re.compile(r"\.\s*(?:description|message)\s*\(\s*\)")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def call_text(code, start):
    """The text of the call whose name starts at `start`, to its closing parenthesis."""
    i = code.index("(", start)
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return code[start:j + 1]
    return code[start:]


def main():
    bad = []
    for dirpath, _, files in os.walk(SRC):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = strip_comments(f.read())
            for m in CALL.finditer(code):
                text = call_text(code, m.start())
                if BARE.search(text):
                    line = code.count("\n", 0, m.start()) + 1
                    bad.append("%s:%d: %s" % (os.path.relpath(path, ROOT), line, " ".join(text.split())[:120]))
    for b in bad:
        print(b)
    if bad:
        print("a status's description reaches a message bare: use frame::status_text", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
