#!/usr/bin/env python3
"""Ratio rows of the measured speed run (bench/run_speed.sh).

Each row: step | engine s | reference s | ratio min-med-max | goal | verdict.
The engine and reference seconds are medians of the repetitions; each ratio
is the engine's repetition over the reference's of the same index (where a
benchmark keeps only the reference's best, over that best, and the row says
so).  Verdict: "met" when every repetition is within the goal, "met on the
median" when the median is and the worst repetition is not, else "NOT met";
a row without a goal is shown beside the steps.

  speed_ratios.py gb FILE.json 'step|engine name|reference name|goal' ...
      Google Benchmark output of --benchmark_repetitions=N
      --benchmark_out_format=json; a reference "=s1,s2,s3" gives its
      seconds directly (a program timed outside the harness).
  speed_ratios.py pairs 'step|e1,e2,e3|r1,r2,r3|goal' ...
      seconds given directly (repetitions of separate processes).
  speed_ratios.py menu STDERR STDOUT 'entry|goal|what' ...
      menu_bench's progress lines (the runs' and the reference's runs'
      min-median-max, paired by rank; the reference's best where a line
      has no runs of it, memory) and its table (the floor).
"""
import json
import re
import statistics
import sys


def verdict(ratios, goal):
    if goal <= 0:
        return "beside"
    med = statistics.median(ratios)
    if max(ratios) <= goal:
        return "met"
    if med <= goal:
        return "met on the median (worst %.2fx)" % max(ratios)
    return "NOT met"


def row(step, engine, reference, goal, note="", paired=True):
    if not engine or not reference:
        print("%-52s | missing (engine %d, reference %d runs)" % (step, len(engine), len(reference)))
        return
    if paired:
        n = min(len(engine), len(reference))
        ratios = sorted(e / r for e, r in zip(engine[:n], reference[:n]))
    else:
        best = min(reference)
        ratios = sorted(e / best for e in engine)
    goal_text = "%.2fx" % goal if goal > 0 else "-"
    print("%-52s | %9.4f | %9.4f | %.2f-%.2f-%.2fx | %6s | %s%s" % (
        step, statistics.median(engine), statistics.median(reference), ratios[0], statistics.median(ratios),
        ratios[-1], goal_text, verdict(ratios, goal), ("  (" + note + ")") if note else ""))


def gb_runs(path):
    data = json.load(open(path))
    runs = {}
    scale = {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"]).replace("/real_time", "")
        runs.setdefault(name, []).append(b["real_time"] / scale.get(b.get("time_unit", "ns"), 1e9))
    return runs


def cmd_gb(args):
    try:
        runs = gb_runs(args[0])
    except (OSError, ValueError) as e:
        print("%s: %s" % (args[0], e))
        runs = {}
    for spec in args[1:]:
        step, eng, ref, goal = spec.split("|")
        reference = numbers(ref[1:]) if ref.startswith("=") else runs.get(ref, [])
        row(step, runs.get(eng, []), reference, float(goal))


def numbers(text):
    return [float(x) for x in text.split(",") if x.strip()]


def cmd_pairs(args):
    for spec in args:
        step, eng, ref, goal = spec.split("|")[:4]
        row(step, numbers(eng), numbers(ref), float(goal))


PROGRESS = re.compile(r"^(\S.*?)\s+(shared|exclusive)\s+([\d.]+) s\s+ref\s+([\d.]+) s\s+[\d.]+x \(runs ([\d.]+)-([\d.]+)-"
                      r"([\d.]+) s(?:, ref ([\d.]+)-([\d.]+)-([\d.]+) s)?\)\s+own (\d+) MiB(?:\s+resident (\d+) MiB)?")


TABLE = re.compile(r"^(\S.*?)\s+(shared|exclusive)\s+[\d.]+\s+[\d.]+ ")


def cmd_menu(args):
    progress = {}
    for line in open(args[0], errors="replace"):
        m = PROGRESS.match(line)
        if m:
            progress[(m.group(1).strip(), m.group(2))] = m
    floors = {}
    last = None
    for line in open(args[1], errors="replace"):
        if line.startswith(" ") and "floor:" in line and last:
            floors[last] = float(line.split("floor:")[1].split()[0])
            continue
        m = TABLE.match(line)
        if m:
            last = (m.group(1), m.group(2))
    for spec in args[2:]:
        entry, goal, what = spec.split("|")
        for mode in ("shared", "exclusive"):
            m = progress.get((entry, mode))
            step = "%s, %s / %s" % (entry, mode, what)
            if not m:
                row(step, [], [], 0)
                continue
            runs = [float(m.group(5)), float(m.group(6)), float(m.group(7))]
            if m.group(8):
                refs = [float(m.group(8)), float(m.group(9)), float(m.group(10))]
                note = "the runs sorted, each over the reference's run of the same rank"
            else:
                refs = [float(m.group(4))]
                note = "each run over the reference's best"
            note += "; own %s MiB" % m.group(11)
            if m.group(12):
                note += ", resident %s MiB" % m.group(12)
            floor = floors.get((entry, mode))
            if floor:
                note += "; floor %.3f s, best run %.2fx it" % (floor, min(runs) / floor)
            row(step, runs, refs, float(goal), note, paired=len(refs) == len(runs))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    {"gb": cmd_gb, "pairs": cmd_pairs, "menu": cmd_menu}[sys.argv[1]](sys.argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
