#!/usr/bin/env python3
"""Compares an exported bank file with its golden text, byte for byte.

The golden text is UTF-8 written by hand from the format's description, one
line per line of the file; each of its line ends stands for the file's CR LF.
It is encoded with Python's codecs in the format's code page:
  cp852, cp1250, iso8859_2, ascii-pl (the Polish letters without their marks).
Notation inside a golden line:
  {N*c}       the character c N times ({210* } is 210 blanks)
  {1250:...}  text in Windows-1250 inside a file of another code page
  {x:HH}      the byte HH as it is
A golden ending without a line end ends the file without CR LF.
Usage: golden_check.py FILE GOLDEN CODEC; exit 0 when equal, else 1 and the
first differing line.
"""
import re
import sys

POLISH = str.maketrans("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", "acelnoszzACELNOSZZ")


def encode(text, codec):
    if codec == "ascii-pl":
        return text.translate(POLISH).encode("ascii")
    return text.encode(codec)


def expected(golden, codec):
    text = open(golden, encoding="utf-8", newline="").read()
    text = re.sub(r"\{(\d+)\*(.)\}", lambda m: m.group(2) * int(m.group(1)), text)
    text = text.replace("\n", "\r\n")
    out = b""
    for piece in re.split(r"(\{1250:[^}]*\}|\{x:[0-9A-Fa-f]{2}\})", text):
        if piece.startswith("{1250:"):
            out += piece[6:-1].encode("cp1250")
        elif piece.startswith("{x:"):
            out += bytes([int(piece[3:5], 16)])
        else:
            out += encode(piece, codec)
    return out


def main():
    path, golden, codec = sys.argv[1:4]
    got = open(path, "rb").read()
    want = expected(golden, codec)
    if got == want:
        return 0
    g, w = got.split(b"\r\n"), want.split(b"\r\n")
    for i in range(max(len(g), len(w))):
        a = g[i] if i < len(g) else b"<none>"
        b = w[i] if i < len(w) else b"<none>"
        if a != b:
            col = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            print(f"line {i + 1}, byte {col + 1}:\n got  {a!r}\n want {b!r}")
            break
    return 1


if __name__ == "__main__":
    sys.exit(main())
