#!/usr/bin/python3
"""Reads a transfer-form file as an outside program does: Python's
configparser over the CP852 text.  Prints one line per section and one per
key ("[section]", "key=value", UTF-8, in file order), then "CRLF" when every
line ends with CR LF."""
import configparser
import sys

path = sys.argv[1]
parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str  # keys as written
with open(path, encoding="cp852", newline="") as f:
    text = f.read()
parser.read_string(text)
for section in parser.sections():
    print("[" + section + "]")
    for key, value in parser.items(section):
        print(key + "=" + value)
raw = open(path, "rb").read()
lines = raw.split(b"\r\n")
print("CRLF" if lines[-1] == b"" and all(b"\r" not in l and b"\n" not in l for l in lines) else "NOT CRLF")
