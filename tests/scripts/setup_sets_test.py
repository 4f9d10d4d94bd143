"""scripts/demo installs only what the tool needs to build and run, and
builds in batches as CI does; scripts/setup alone installs everything."""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
SETUP = ROOT / "scripts" / "setup"
DEMO = ROOT / "scripts" / "demo"


def listed(*args):
    text = SETUP.read_text()
    # An older script without --list would install instead of listing.
    if "--list" not in text:
        sys.exit("scripts/setup has no --list")
    out = subprocess.run(["bash", str(SETUP), *args, "--list"], check=True, capture_output=True, text=True)
    return out.stdout.split()


def main():
    runtime, everything = listed("--runtime"), listed()
    failures = []
    if not set(runtime) < set(everything):
        failures.append("the runtime set is not a part of the whole set")
    # What only the tests, the checks and the benchmarks use.
    for p in ["googletest", "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang", "libclang-rt-dev",
              "poppler-utils", "qpdf", "python3-dbf", "python3-fonttools", "tmux"]:
        if p in runtime:
            failures.append(p + " in the runtime set")
        if p not in everything:
            failures.append(p + " missing from the whole set")
    # The libraries the tool links (src/*/CMakeLists.txt) and its compilers.
    for p in ["build-essential", "cmake", "ninja-build", "pkg-config", "libncurses-dev", "libcups2-dev",
              "libhpdf-dev", "libxlsxwriter-dev", "libminizip-dev", "libfontconfig-dev", "fonts-liberation"]:
        if p not in runtime:
            failures.append(p + " missing from the runtime set")
    demo = DEMO.read_text()
    if not re.search(r"\./scripts/setup --runtime\b", demo):
        failures.append("scripts/demo does not ask for the runtime set")
    if "-DZV_UNITY=ON" not in demo:
        failures.append("scripts/demo does not build in batches (-DZV_UNITY=ON)")
    # The demo's configuration itself (the tool alone, in batches) configures.
    line = re.search(r"cmake -S \. -B \"\$BUILD\" (.*)", demo)
    if not line:
        failures.append("scripts/demo has no cmake configuration line")
    else:
        with tempfile.TemporaryDirectory() as build:
            args = line.group(1).split()
            run = subprocess.run(["cmake", "-S", str(ROOT), "-B", build, *args], capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("the demo's configuration fails:\n" + run.stdout[-2000:] + run.stderr[-2000:])
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
