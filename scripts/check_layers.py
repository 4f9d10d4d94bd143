#!/usr/bin/env python3
"""Fails when a layer reaches above itself.

The layers and their order are those of src/CMakeLists.txt (each folder is
added in dependency order); a file belongs to the deepest listed folder that
holds it, and so does an included header.  Checks:

  - a layer includes only headers of its own layer or of layers below;
  - a routine is called by name (routines::call, call_if_defined, exists,
    find, and every function of the tree whose first parameter is an
    xb::RoutineName, such as a layer's own call helper) with a literal, or
    a literal becomes an xb::RoutineName (`RoutineName("NAME")`, a
    `RoutineName k = "NAME"` constant), only when its own layer registers
    that name; a name registered in another layer, or nowhere in the tree
    (a routine of a part not built here), is called through its constant in
    src/xbase/routine_names.h, so a misspelt name does not compile;
  - a name held in a variable becomes a RoutineName only through
    RoutineName::held, never of a literal (that one goes to the call itself,
    where it is checked), and no function taking a name as text hands it
    straight to the registry (its callers' names would pass unchecked);
  - a name called from a layer is registered by that layer or a layer below
    (a hook declared there with its default, which an upper layer replaces
    with `define`), or by no layer at all: never only above the caller;
  - no name is registered twice by `define` (what would win depends on the
    order of registration; declare a hook below and define it once above).

Prints every fault and exits 1, or exits 0.  `--root DIR` checks another
tree (the tests of this script).
"""
import os
import re
import sys

NAME = r"[A-Z_][A-Z0-9_]*"
# A literal name as xb::RoutineName accepts it (the registry ignores case).
LITERAL = r"[A-Za-z_][A-Za-z0-9_]*"
CONST = r"rn::(" + NAME + r")"
# The name argument: a whole literal or a constant (a name put together at
# run time goes through RoutineName::held and is not checked).
ARG = r'\s*(?:"(' + LITERAL + r')"|(?:xb::)?' + CONST + r")(?=\s*[,)])"
DEFINE = re.compile(r"\b(define|define_hook|define_placeholder|define_default)\(" + ARG)
# A hook object of xbase/routines.h: `Hook name(rn::NAME, fallback)`.
HOOK = re.compile(r"\bHook\s+\w+\s*[({]\s*(?:xb::)?" + CONST)
# frame's call_hook declares the hook it calls (answering NIL).
CALL_HOOK = re.compile(r"\bcall_hook\(\s*(?:xb::)?" + CONST)
# A registration whose name comes from a variable: every upper-case string or
# constant of the file's name lists counts as registered there.
DEFINE_VAR = re.compile(r"\b(define|define_hook|define_placeholder|define_default)\(\s*[a-z_][a-z_.]*\s*[,)]")
LISTED = re.compile(r'(?<=[{,])\s*(?:"(' + NAME + r')"|(?:xb::)?' + CONST + r")\s*(?=[,}])")
# The registry's calls, and frame's call_hook (which takes a text).
REGISTRY_CALLERS = ["call_if_defined", "call_hook", "call"]
PROBE = re.compile(r"\b(?:(?:xb::)?routines::|r::)(exists|find)\(" + ARG)
# A function taking a routine's name first: its calls are calls by name.
TAKES_NAME = re.compile(r"\b([a-z_][a-z0-9_]*)\(\s*(?:const\s+)?(?:xb::)?RoutineName\s*&?\s+\w+")
# A literal made a name outside a call: `RoutineName("X")`, `RoutineName k = "X"`.
MADE = re.compile(r'\bRoutineName(?:\s+\w+\s*(?:=|[({]))?\s*(?:\(\s*)?"(' + LITERAL + r')"')
HELD_LITERAL = re.compile(r'\bRoutineName::held\(\s*"[^"]*"\s*\)')
# A function taking a name as text that hands it to the registry.
WRAPPER = re.compile(r"\n(?:[\w:<>]+\s+)+(\w+)\((?:const\s+)?(?:std::string_view|const\s+char\s*\*|"
                     r"const\s+std::string\s*&|std::string)\s*(\w+)[^)]*\)\s*\{\s*(?:if[^\n]*\n\s*)?"
                     r"(?:return\s+)?(?:xb::)?routines::(?:call|call_if_defined|exists|find)\(\s*"
                     r"(?:xb::)?RoutineName::held\(\s*\2\s*\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CONSTANT = re.compile(r"inline\s+constexpr\s+(?:std::string_view|RoutineName)\s+(" + NAME + r')\s*=\s*"('
                      + NAME + r')"\s*;')
NAMES_HEADER = "xbase/routine_names.h"


def layer_order(src):
    text = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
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


def sources(src, order):
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            own = layer_of(rel, order)
            if own is not None:
                with open(full, encoding="utf-8", errors="replace") as f:
                    yield rel, own, f.read()


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def without_comments(text):
    """The text with // comments blanked (line numbers kept)."""
    return re.sub(r"//[^\n]*", "", text)


def check(root):
    src = os.path.join(root, "src")
    order = layer_order(src)
    bad = []
    constants = {}
    header = os.path.join(src, NAMES_HEADER)
    if os.path.exists(header):
        for m in CONSTANT.finditer(open(header, encoding="utf-8").read()):
            # EOF_: the routine EOF, whose bare name is a C macro.
            if m.group(1) not in (m.group(2), m.group(2) + "_"):
                bad.append(f"src/{NAMES_HEADER}: constant {m.group(1)} names routine {m.group(2)}")
            constants[m.group(1)] = m.group(2)

    registered = {}  # name -> set of layer ranks
    defines = {}  # name -> list of "file:line" registering it with `define`
    calls = []  # (rel, line, own, name, by_constant)
    texts = [(rel, own, without_comments(raw)) for rel, own, raw in sources(src, order)]
    callers = set(REGISTRY_CALLERS)
    for rel, own, text in texts:
        if not rel.startswith("xbase/"):
            callers.update(m.group(1) for m in TAKES_NAME.finditer(text))
    call = re.compile(r"(?:\b(?:xb::)?routines::|\br::|(?<![\w:.>]))(" + "|".join(sorted(callers)) + r")\(" + ARG)
    for rel, own, text in texts:
        for no, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if m:
                target = layer_of(m.group(1), order)
                if target is not None and target > own:
                    bad.append(f"src/{rel}:{no}: layer {order[own]} includes {m.group(1)} of layer {order[target]}")
        if rel == NAMES_HEADER:
            continue
        for m in DEFINE.finditer(text):
            name = m.group(2) or constants.get(m.group(3), m.group(3))
            registered.setdefault(name, set()).add(own)
            if m.group(1) == "define":
                defines.setdefault(name, []).append(f"src/{rel}:{line_of(text, m.start())}")
        for m in list(HOOK.finditer(text)) + list(CALL_HOOK.finditer(text)):
            registered.setdefault(constants.get(m.group(1), m.group(1)), set()).add(own)
        if DEFINE_VAR.search(text):
            for m in LISTED.finditer(text):
                registered.setdefault(m.group(1) or constants.get(m.group(2), m.group(2)), set()).add(own)
        for pattern in (call, PROBE):
            for m in pattern.finditer(text):
                literal = m.group(2)
                calls.append((rel, line_of(text, m.start()), own, literal.upper() if literal else m.group(3),
                              m.group(3) is not None))
        for m in MADE.finditer(text):
            calls.append((rel, line_of(text, m.start()), own, m.group(1).upper(), False))
        for m in HELD_LITERAL.finditer(text):
            bad.append(f"src/{rel}:{line_of(text, m.start())}: RoutineName::held of a literal: pass the literal "
                       f"itself, checked when compiled")
        for m in WRAPPER.finditer(text):
            bad.append(f"src/{rel}:{line_of(text, m.start() + 1)}: {m.group(1)} hands a routine's name given as text "
                       f"to the registry unchecked: take an xb::RoutineName")

    for name, sites in sorted(defines.items()):
        if len(sites) > 1:
            bad.append(f"{sites[1]}: routine {name} registered by define again (first at {sites[0]})")
    for rel, no, own, name, by_constant in calls:
        where = f"src/{rel}:{no}"
        if by_constant:
            if name not in constants:
                bad.append(f"{where}: rn::{name} is not in src/{NAMES_HEADER}")
                continue
            name = constants[name]
        layers = registered.get(name, set())
        if not by_constant and own not in layers:
            if not layers:
                bad.append(f"{where}: routine {name} is registered nowhere (misspelt?): "
                           f"a routine of a part not built here is called through rn::{name}")
            else:
                bad.append(f"{where}: routine {name} of layer {order[min(layers)]} called by a string: "
                           f"use rn::{name}")
            continue
        if layers and min(layers) > own:
            bad.append(f"{where}: layer {order[own]} calls routine {name} of layer {order[min(layers)]}: "
                       f"declare a hook for it in {order[own]} or below")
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
