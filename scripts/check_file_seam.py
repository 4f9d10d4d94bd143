#!/usr/bin/env python3
"""Fails when code outside src/platform reaches files beside plat::fs().

Every layer opens, reads, writes, renames and removes files through
`plat::fs()` (platform/file.h) and the functions of platform/files.h, so
that the fault-injecting file system of the tests sees every write and new
files get the platform's mode.  This flags the C and C++ file calls that go
around it (a file whose number the program keeps goes in the handle table
of platform/handles.h).  A call that must stay (a pipe or the terminal)
carries the comment `// outside plat::fs(): <why>` on its line or in the
comment right above.

Prints every such call and exits 1, or exits 0.  `--root DIR` checks
another tree.
"""
import os
import re
import sys

CALLS = re.compile(
    # The system calls, always written with :: (a method of that name is no file call).
    r"(?<![\w>:])::(?:open|openat|creat|read|write|pread|pwrite|rename|unlink|truncate|ftruncate|fsync)\s*\("
    # The C library's, with or without std::.
    r"|(?<![\w.>:])(?:std::)?(?:fopen|freopen|fdopen|fwrite|mkstemp|mkstemps|creat|unlink)\s*\("
    r"|\bstd::(?:rename|remove)\s*\("
    r"|\bstd::(?:o|i)?fstream\b"
    r"|\bstd::filesystem::(?:copy_file|rename|remove|remove_all|resize_file)\b"
)
EXCUSE = "outside plat::fs():"
SKIP_DIRS = ("platform", "fuzz")


def code_of(line):
    """The line without its // comment and string literals."""
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def excused(lines, i):
    """Whether line `i` or the comment block right above it gives the excuse."""
    if EXCUSE in lines[i]:
        return True
    i -= 1
    while i >= 0 and lines[i].strip().startswith("//"):
        if EXCUSE in lines[i]:
            return True
        i -= 1
    return False


def check(root):
    src = os.path.join(root, "src")
    bad = []
    for dirpath, dirs, files in os.walk(src):
        rel_dir = os.path.relpath(dirpath, src).replace(os.sep, "/")
        if rel_dir.split("/")[0] in SKIP_DIRS or "/fuzz" in "/" + rel_dir:
            dirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            for no, line in enumerate(lines, 1):
                m = CALLS.search(code_of(line))
                if not m:
                    continue
                if excused(lines, no - 1):
                    continue
                bad.append(f"src/{rel}:{no}: {m.group(0).rstrip('( ')} beside plat::fs(): {line.strip()}")
    return bad


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) == 3 and argv[1] == "--root":
        root = argv[2]
    bad = check(root)
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
