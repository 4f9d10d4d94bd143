#!/bin/bash
# The measured run of the engine's speed steps: each benchmark pinned to the
# cores given (taskset; no benchmark leaves them), the load (uptime) before
# and after each section, three repetitions of each step beside its
# reference as it ships, one ratio row a step:
#   step | engine s | reference s | ratio min-med-max | goal | verdict
# (medians of the repetitions; bench/speed_ratios.py pairs the repetitions).
#
# Usage: bench/run_speed.sh BUILD_DIR CORES DATA_DIR [SIZES]
#   BUILD_DIR  a Release build with the benchmarks (-DZV_BENCH=ON); nothing
#              is built here
#   CORES      the cores of every timed run, e.g. 6,7
#   DATA_DIR   the benchmarks' data and raw outputs; each section's data is
#              removed after it (KEEP_DATA=1 keeps sets below 10^7 for a
#              rerun), so that one large set at a time is on the disk
#   SIZES      records (postings, lines) of the tables, default
#              "1000000 10000000"
# Environment: SECTIONS (default "ntx form dbf commit export filter menu
# repairs maintenance"), run for each size in turn, or PLAN, the sections in
# the order given, e.g. "ntx:1000000 menu:10000000"; UNTIL=HH:MM (UTC: a
# section starts only when its usual time, USUAL below, ends before it; the
# sections left out are named).
set -u
B=${1:?Release build folder}
CORES=${2:?cores, e.g. 6,7}
DATA=${3:?data folder}
SIZES=${4:-"1000000 10000000"}
SECTIONS=${SECTIONS:-"ntx form dbf commit export filter menu repairs maintenance"}
HERE=$(cd "$(dirname "$0")" && pwd)
R="python3 $HERE/speed_ratios.py"
PIN="taskset -c $CORES"
RAW=$DATA/raw
mkdir -p "$RAW" || exit 1
B=$(cd "$B" && pwd)
SRC=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$B/CMakeCache.txt")

load() { echo "load $1: $(uptime)"; }
section() {
  SECTION_START=$(date +%s)
  echo
  echo "== $1"
  load before
}
end_section() {
  load after
  echo "(section took $(($(date +%s) - SECTION_START)) s)"
}
# Seconds of a command, pinned.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  $PIN "$@" > /dev/null 2>&1 || echo "FAILED: $*" >&2
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}
# Peak resident memory (MiB, mapped file pages included) of a command, pinned.
peak_mib() {
  local kib
  kib=$(/usr/bin/time -f '%M' $PIN "$@" 2>&1 > /dev/null | tail -1)
  echo $((kib / 1024))
}
drop_data() {
  if [ "${KEEP_DATA:-0}" = 1 ] && [ "$2" -lt 10000000 ]; then return; fi
  rm -rf "$1"
}
gbench() {  # gbench NAME SIZE BINARY ARGS...: three repetitions, JSON in RAW
  local name=$1 n=$2 bin=$3
  shift 3
  $PIN "$B/bench/$bin" "$@" --benchmark_repetitions=3 --benchmark_out="$RAW/${name}_$n.json" \
    --benchmark_out_format=json > "$RAW/${name}_$n.txt" 2>&1 || echo "$bin exited $?"
}
# The data of a Google Benchmark harness made (untimed, pinned too) by a run
# of no benchmark.
gprep() {
  local bin=$1 t0
  shift
  t0=$(date +%s)
  $PIN "$B/bench/$bin" "$@" --benchmark_filter='^$' > /dev/null 2>&1 || echo "$bin (data) exited $?"
  sync
  echo "($bin: data ready in $(($(date +%s) - t0)) s)"
}

# gstart NAME SIZE BINARY FILTER TITLE [COMMAND...]: the harness's data made
# (COMMAND run on them after), then the section started and the benchmarks
# matching FILTER run three times.
gstart() {
  local name=$1 n=$2 bin=$3 filter=$4 title=$5 d=$DATA/$1_$2
  shift 5
  mkdir -p "$d"
  gprep "$bin" --records="$n" --dir="$d" --reuse
  [ $# -gt 0 ] && "$@" "$d"
  section "$title"
  gbench "$name" "$n" "$bin" --records="$n" --dir="$d" --reuse --benchmark_filter="$filter"
}

# SQLite as it ships: the benchmark makes its file in WAL mode; back to the
# default rollback journal (the connections keep every other default).
sqlite_as_shipped() {
  python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); print("SQLite journal_mode:", c.execute("PRAGMA journal_mode=DELETE").fetchone()[0]); c.close()' \
    "$1/obroty.sqlite"
}

run_ntx() {
  local n=$1 d=$DATA/ntx_$1
  # The full walks in key order and the build at 10^6 only (SQLite's ORDER
  # BY of 10^7 rows takes minutes a repetition; menu_bench times the build
  # at 10^7).
  local filter='build KONTO|seek/|walk/'
  [ "$n" -ge 10000000 ] && filter='seek/'
  gstart ntx "$n" ntx/ntx_bench "$filter" "ntx_bench $n records ($filter): 100,000 random seeks vs SELECT ... WHERE, NTX build KONTO+MM vs CREATE INDEX, walk in key order vs ORDER BY (SQLite as it ships: rollback journal, synchronous=FULL)" sqlite_as_shipped
  local rows=("b. 100,000 seeks, shared / SQLite|seek/engine shared|seek/sqlite|0.3"
    "b. 100,000 seeks, exclusive / SQLite|seek/engine|seek/sqlite|0.4"
    "b. beside: shared seeks / their floor (lock pair, header and record reads)|seek/engine shared|seek/floor shared|0")
  [ "$n" -lt 10000000 ] && rows+=("a. NTX build KONTO+MM / SQLite CREATE INDEX|build KONTO+MM/engine|build KONTO+MM/sqlite|0.4"
    "j. walk in KONTO+MM order, exclusive / ORDER BY|walk/engine|walk/sqlite|0.3"
    "j. walk in KONTO+MM order, shared / ORDER BY|walk/engine shared|walk/sqlite|0.3")
  $R gb "$RAW/ntx_$n.json" "${rows[@]}"
  echo "i. peak resident of a process building KONTO+MM exclusively (ntx_bench, mapped pages included):" \
    "$(peak_mib "$B/bench/ntx/ntx_bench" --records="$n" --dir="$d" --reuse --benchmark_filter='build KONTO.*engine') MiB"
  end_section
  drop_data "$d" "$n"
}

run_form() {
  local n=$1
  gstart form "$n" registers/form_bench 'condition|walk|plan' "form_bench $n lines (shared): the condition scope forward (open) and backward (open + End) vs SQLite's scan; beside: the condition's fields read typed, SQLite walking the same index, SQLite's planner on the same question, the floors (the walk with a condition of no cost, the records read in table order)"
  $R gb "$RAW/form_$n.json" \
    "c. open, condition (forward) / SQLite scan|open/condition|condition/sqlite|3" \
    "c. open + End, condition (backward) / SQLite scan|end/condition|condition/sqlite|3" \
    "c. open, condition read typed / SQLite scan|open/typed condition|condition/sqlite|3" \
    "c. open + End, condition read typed / SQLite scan|end/typed condition|condition/sqlite|3" \
    "c. beside: open, condition / SQLite walking the index|open/condition|walk/sqlite|0" \
    "c. beside: open + End, condition / SQLite walking there and back|end/condition|walkend/sqlite|0" \
    "c. beside: open, condition / SQLite's planner|open/condition|plan/sqlite|0" \
    "c. beside: open + End, condition / SQLite's planner|end/condition|planend/sqlite|0" \
    "c. floor: open, condition of no cost / SQLite scan|open/known condition|condition/sqlite|0" \
    "c. floor: open + End, condition of no cost / SQLite scan|end/known condition|condition/sqlite|0" \
    "c. floor: records read in table order, typed / SQLite scan|table order/condition|condition/sqlite|0"
  end_section
  drop_data "$DATA/form_$n" "$n"
}

run_dbf() {
  local n=$1 d=$DATA/dbf_$1
  gstart dbf "$n" dbf/dbf_bench 'scan/engine|scan/plain|pack/engine|pack/cp' "dbf_bench $n records: the record loop exclusive vs shared, the table in the system's cache (read once before) and read from the disk (evicted before each pass), the plain read its floor; PACK (1 % deleted) vs cp + sync"
  # The copy as users make it: cp, then sync of the copy (coreutils: fsync
  # of the file named).
  local cps=() i
  for i in 1 2 3; do
    rm -f "$d/CPSHIP.DBF"
    cps+=("$(seconds sh -c "cp '$d/PACKSRC.DBF' '$d/CPSHIP.DBF' && sync '$d/CPSHIP.DBF'")")
  done
  rm -f "$d/CPSHIP.DBF"
  echo "cp + sync of the table: ${cps[*]} s"
  $R gb "$RAW/dbf_$n.json" \
    "d. record loop, exclusive / shared|scan/engine|scan/engine shared|1" \
    "d. record loop from the disk, exclusive / shared|scan/engine cold|scan/engine cold shared|1" \
    "d. floor: record loop, exclusive / plain read|scan/engine|scan/plain|0" \
    "d. floor: record loop from the disk, exclusive / plain read from the disk|scan/engine cold|scan/plain cold|0" \
    "j. PACK / cp + sync (cp and sync as shipped)|pack/engine|=$(IFS=,; echo "${cps[*]}")|3" \
    "j. PACK / copy_file_range + fsync (in process)|pack/engine|pack/cp+fsync|3"
  echo "i. peak resident of a process packing the table (dbf_bench pack/engine, mapped pages included):" \
    "$(peak_mib "$B/bench/dbf/dbf_bench" --records="$n" --dir="$d" --reuse --benchmark_filter='pack/engine') MiB"
  end_section
  drop_data "$d" "$n"
}

run_commit() {
  local n=$1 d=$DATA/commit_$1
  rm -rf "$d"
  mkdir -p "$d"
  section "commit_bench, table of $n records: a committed batch of 20 appends with three indexes; SQLite with synchronous=FULL as it ships (rollback journal; WAL beside)"
  gbench commit "$n" dbf/commit_bench --records="$n" --dir="$d"
  $R gb "$RAW/commit_$n.json" \
    "h. batch of 20, exclusive / SQLite rollback journal|batch/engine exclusive|batch/sqlite rollback|1" \
    "h. batch of 20, shared / SQLite rollback journal|batch/engine shared|batch/sqlite rollback|1.5" \
    "h. batch of 20, exclusive / SQLite WAL|batch/engine exclusive|batch/sqlite wal|0" \
    "h. batch of 20, shared / SQLite WAL|batch/engine shared|batch/sqlite wal|0" \
    "h. batch of 20, exclusive / write + fsync (floor)|batch/engine exclusive|batch/plain|0"
  end_section
  rm -rf "$d"
}

# Three processes of a harness that prints best-of-three figures.
three_runs() {  # three_runs NAME SIZE FOLDER BINARY ARGS...
  local name=$1 n=$2 d=$3 bin=$4 i
  shift 4
  for i in 1 2 3; do
    rm -rf "$d"
    mkdir -p "$d"
    $PIN "$B/bench/$bin" "$n" "$d" "$@" > "$RAW/${name}_${n}_$i.txt" 2>&1 || echo "$bin exited $? (run $i)"
  done
  rm -rf "$d"
}
# Field FIELD (a number or NF, the last) of the line starting with PREFIX,
# for the three runs.
fields() {  # fields NAME SIZE PREFIX FIELD
  local i out=()
  for i in 1 2 3; do
    out+=("$(grep -E "^$3" "$RAW/${1}_${2}_$i.txt" | head -1 | awk -v f="$4" '{ print f == "NF" ? $NF : $f }')")
  done
  (IFS=,; echo "${out[*]}")
}

run_export() {
  local n=$1
  section "export_bench $n lines (3 processes, each best of 3): CSV and XML export vs a plain write of the same bytes as the benchmark makes it (see its head), stdio's buffered write beside; floors: the record loop, the hand-written CSV"
  three_runs export "$n" "$DATA/export_$n" reports/export_bench "CSV,XML,loop,hand"
  grep -h -E '^(CSV|XML) |^hand|^record loop|^SQLite' "$RAW"/export_"$n"_?.txt
  $R pairs "e. CSV export / plain write of the same bytes|$(fields export "$n" 'CSV ' 2)|$(fields export "$n" 'CSV ' 3)|2" \
    "e. beside: CSV export / stdio's buffered write|$(fields export "$n" 'CSV ' 2)|$(fields export "$n" 'CSV ' NF)|0" \
    "j. XML export / plain write of the same bytes|$(fields export "$n" 'XML ' 2)|$(fields export "$n" 'XML ' 3)|3" \
    "e. beside: hand-written CSV / plain write|$(fields export "$n" 'hand-written' 4)|$(fields export "$n" 'CSV ' 3)|0"
  end_section
}

run_filter() {
  local n=$1
  section "filter_bench $n records (3 processes, each best of 3; the table opened exclusively, then shared): the typed condition of the report options vs the loop reading its fields, SQLite's WHERE beside"
  three_runs filter "$n" "$DATA/filter_$n" reports/filter_bench
  grep -h -E '^loop|^shared loop|^SQLite|^records' "$RAW"/filter_"$n"_?.txt
  $R pairs "j. typed condition: loop + filter / loop reading the fields|$(fields filter "$n" 'loop \+ filter' 4)|$(fields filter "$n" 'loop, 3 fields' 4)|2" \
    "j. typed condition: loop + filter / SQLite WHERE|$(fields filter "$n" 'loop \+ filter' 4)|$(fields filter "$n" 'SQLite WHERE' 3)|0" \
    "j. typed condition, shared table: loop + filter / loop reading the fields|$(fields filter "$n" 'shared loop \+ filter' 5)|$(fields filter "$n" 'shared loop, 3 fields' 5)|2" \
    "j. typed condition, shared table: loop + filter / SQLite WHERE|$(fields filter "$n" 'shared loop \+ filter' 5)|$(fields filter "$n" 'SQLite WHERE' 3)|0"
  end_section
}

# menu_bench ENTRIES (its --only) on books of N postings: NAME SIZE ENTRIES
# then the rows wanted ('entry|goal|reference').
menu_entries() {
  local name=$1 n=$2 only=$3 d=$DATA/$1_$2 sqlite="SQLite as it ships (rollback journal, synchronous=FULL)"
  shift 3
  grep -q 'journal_mode=OFF' "$SRC/bench/fk/menu_bench.cpp" &&
    sqlite="SQLite as the benchmark sets it: journal_mode=OFF, synchronous=OFF (the engine syncs)"
  rm -rf "$d"
  mkdir -p "$d"
  section "menu_bench $n postings, 100,000 accounts: $only; 3 runs of each entry and mode (the modes taking turns), the references best of 3: cat and cp as shipped, $sqlite"
  $PIN "$B/bench/fk/menu_bench" "$n" 100000 "$d" --reps=3 "--only=$only" > "$RAW/${name}_$n.out" 2> "$RAW/${name}_$n.err" ||
    echo "menu_bench exited $?"
  grep -h -E 'books:|SQLite loaded|whole run' "$RAW/${name}_$n.out" "$RAW/${name}_$n.err"
  $R menu "$RAW/${name}_$n.err" "$RAW/${name}_$n.out" "$@"
  end_section
  rm -rf "$d"
}

# The steps of the menu: the checks against cat, the NTX build against
# CREATE INDEX ("given cores" are the cores of the run; "2 cores" the first
# two of them), the generator's check.
run_menu() {
  menu_entries menu "$1" "K_STR2,K_STR3,K_SP2,NTX build,fkbooks --check" \
    "NTX build KONTO+MM, given cores|0.4|SQLite CREATE INDEX" "NTX build KONTO+MM, 2 cores|0.4|SQLite CREATE INDEX" \
    "K_SP2|2|cat" "K_STR2|2|cat" "K_STR3|2|cat" "fkbooks --check|3|cat"
}

# The menu's repairs against cp + fsync (cat where they only read) + SQLite's
# CREATE INDEX of the same keys.
run_repairs() {
  menu_entries repairs "$1" "OBSL_ZB I OBRROCZ,OBSL_ZB R OBRROCZ,SORT_ZB,PACK OBRROCZ,NALKSO,REPOZABILANS" \
    "OBSL_ZB I OBRROCZ|3|cat + SQLite indexes" "OBSL_ZB R OBRROCZ|3|cp + fsync + SQLite indexes" \
    "SORT_ZB OBRROCZ|3|cp + fsync + SQLite indexes" "SORT_ZB OBRMC|3|cp + fsync + SQLite indexes" \
    "SORT_ZB KSO|3|cp + fsync + SQLite indexes" "PACK OBRROCZ|3|cp + fsync + SQLite indexes" \
    "NALKSO|3|cat + cp + fsync + SQLite indexes" "REPOZABILANS|3|cp + fsync + SQLite indexes"
}

run_maintenance() {
  local n=$1 d=$DATA/maint_$1
  rm -rf "$d"
  mkdir -p "$d"
  section "maintenance_bench $n postings (each best of 3): the repairs' peak resident memory (RSS: mapped pages included; own: the process's own)"
  $PIN "$B/bench/fk/maintenance_bench" "$n" 100000 "$d" > "$RAW/maint_$n.out" 2> "$RAW/maint_$n.err" ||
    echo "maintenance_bench exited $?"
  sed -n '/^reference:/,$p' "$RAW/maint_$n.out"
  end_section
  rm -rf "$d"
}

# Usual seconds of each section, its data included (cores 6,7 of the
# eight-core machine under a load of 20-25); others: a minute a million.
declare -A USUAL=([ntx:1000000]=190 [ntx:10000000]=300 [form:1000000]=100 [form:10000000]=260 [dbf:1000000]=45
                  [dbf:10000000]=240 [commit:100000]=25 [commit:1000000]=45 [commit:10000000]=420
                  [export:1000000]=170 [export:10000000]=450 [filter:1000000]=35 [filter:10000000]=300
                  [menu:1000000]=150 [menu:10000000]=1080 [repairs:1000000]=620 [maintenance:1000000]=260)
fits() {  # fits SECTION RECORDS: may the section start now?
  [ -z "${UNTIL:-}" ] && return 0
  local need=${USUAL[$1:$2]:-$((60 * $2 / 1000000))} until_s
  until_s=$(date -u -d "$UNTIL" +%s)
  if [ $(($(date +%s) + need)) -gt "$until_s" ]; then
    echo
    echo "== $1 $2 left out: it takes about $need s and the run ends at $UNTIL UTC"
    return 1
  fi
}

echo "speed run $(date -u '+%F %T') UTC, commit $(git -C "$SRC" log -1 --format='%h %s' | cut -c1-100)"
echo "build $B, pinned to cores $CORES (taskset)"
echo "ratio rows: step | engine s (median) | reference s (median) | ratio min-med-max | goal | verdict"
load start
if [ -z "${PLAN:-}" ]; then
  PLAN=""
  for n in $SIZES; do
    for s in $SECTIONS; do
      [ "$s" = commit ] && [ "$n" = 1000000 ] && PLAN="$PLAN commit:100000"
      PLAN="$PLAN $s:$n"
    done
  done
fi
for item in $PLAN; do
  s=${item%%:*}
  n=${item#*:}
  fits "$s" "$n" || continue
  case $s in
    ntx | form | dbf | commit | export | filter | menu | repairs | maintenance) "run_$s" "$n" ;;
    *) echo "no section $s" ;;
  esac
done
echo
load end
echo "speed run ended $(date -u '+%F %T') UTC"
