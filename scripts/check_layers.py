#!/usr/bin/env python3
"""Fails when a layer includes a header of a layer above it.

The layers and their order are those of src/CMakeLists.txt (each folder is
added in dependency order); a file belongs to the deepest listed folder that
holds it, and so does an included header.  Prints every offending include
and exits 1, or exits 0 when the layers only look downward.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")


def layer_order():
    text = open(os.path.join(SRC, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"foreach\(sub\s+([^)]*)\)", text)
    if not m:
        sys.exit("check_layers: no layer list in src/CMakeLists.txt")
    return m.group(1).split()


def layer_of(path, order):
    """Rank of the deepest listed folder holding `path` (relative to src)."""
    best, best_len = None, -1
    for rank, folder in enumerate(order):
        if (path == folder or path.startswith(folder + "/")) and len(folder) > best_len:
            best, best_len = rank, len(folder)
    return best


def main():
    order = layer_order()
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    bad = []
    for dirpath, _, files in os.walk(SRC):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, SRC).replace(os.sep, "/")
            own = layer_of(rel, order)
            if own is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for no, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m:
                        continue
                    target = layer_of(m.group(1), order)
                    if target is not None and target > own:
                        bad.append(f"src/{rel}:{no}: layer {order[own]} includes {m.group(1)} of layer {order[target]}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
