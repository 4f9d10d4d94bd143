// The long run of the kill harness.
//
//   crash_harness [trials] [seed] [op]
//     kills a child at random moments of every operation in turn (trials in
//     all, 1,000 by default; `op` = its number in all_ops() for one), then
//     crashes each swapping operation at every step of its swap.
//   crash_harness --shared-survivor [trials] [seed]
//     the shared-survivor case alone: two processes append to the table
//     opened shared and seek records known to exist; one of them is ended
//     right after each index page write of its run in turn (1, 2, 3, ...,
//     from 1 again once a run ends before that write) in every other trial
//     and killed at a random moment in the others (2,000 trials by default);
//     after each kill a third process opens the table shared and seeks
//     records that exist.  Damage told, a refused open or a record not found
//     is a failure.
//
//   crash_harness --power [trials per op] [seed] [op]
//     power cuts (a file system that keeps only what was synced) at random
//     change operations of each operation in turn (1,000 per op by default).
//
// Prints the count of trials and failures; exit code 1 when any trial failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "harness.h"

int main(int argc, char** argv) {
  using namespace crash_harness;
  const bool survivor = argc > 1 && std::strcmp(argv[1], "--shared-survivor") == 0;
  const bool power = argc > 1 && std::strcmp(argv[1], "--power") == 0;
  const int base = survivor || power ? 2 : 1;
  const int trials = argc > base ? std::atoi(argv[base]) : survivor ? 2000 : 1000;
  const uint64_t seed = argc > base + 1 ? std::strtoull(argv[base + 1], nullptr, 10) : std::random_device{}();
  std::mt19937_64 rng(seed);
  Harness h;
  int run = 0, interrupted = 0, failed = 0, steps = 0, damage_seen = 0, seeks = 0, misses = 0, page_kills = 0;
  int late = 0, late_refused = 0, late_damage = 0;
  auto note = [&](Op op, const Outcome& o, const char* how) {
    ++run;
    interrupted += o.interrupted;
    damage_seen += o.survivor_saw_damage;
    late += o.late_open;
    late_refused += o.late_refused;
    late_damage += o.late_saw_damage;
    seeks += o.seeks;
    misses += o.silent_misses;
    if (!o.failure.empty()) {
      ++failed;
      std::printf("FAIL %s (%s): %s\n", op_name(op), how, o.failure.c_str());
    }
  };
  auto progress = [&](int i) {
    if ((i + 1) % 100 == 0) std::printf("%d trials, %d failures\n", run, failed), std::fflush(stdout);
  };
  if (power) {
    const int only = argc > base + 2 ? std::atoi(argv[base + 2]) : -1;  // one op (its number in power_ops)
    for (Op op : Harness::power_ops()) {
      if (only >= 0 && op != Harness::power_ops()[size_t(only)]) continue;
      const int failed_before = failed, interrupted_before = interrupted;
      for (int i = 0; i < trials; ++i) note(op, h.power_cut(op, rng), "power cut");
      std::printf("power cuts, %s: %d trials, %d cut, %d failures\n", op_name(op), trials,
                  interrupted - interrupted_before, failed - failed_before);
      std::fflush(stdout);
    }
    std::printf("power cuts, seed %llu: %d trials, %d cut, %d failures\n", (unsigned long long)seed, run,
                interrupted, failed);
    return failed == 0 ? 0 : 1;
  }
  if (survivor) {
    int write = 1;
    for (int i = 0; i < trials; ++i) {
      if (i % 2 == 0) {
        Outcome o = h.crash_at_page_write(Op::kSharedSeek, write);
        ++page_kills;
        note(Op::kSharedSeek, o, "ended after an index page write");
        write = o.interrupted ? write + 1 : 1;
      } else {
        note(Op::kSharedSeek, h.random_kill(Op::kSharedSeek, rng), "random kill");
      }
      progress(i);
    }
    std::printf("shared survivor, seed %llu: %d trials (%d ended after an index page write, %d killed at random), "
                "%d interrupted, %d failures\n",
                (unsigned long long)seed, run, page_kills, run - page_kills, interrupted, failed);
    std::printf("seeks of existing records by both processes: %d; answered \"not found\" without an error: %d; "
                "survivors told of a damaged index: %d\n",
                seeks, misses, damage_seen);
    std::printf("opens of the table right after the kill: %d; refused: %d; told of a damaged index: %d\n", late,
                late_refused, late_damage);
    return failed == 0 ? 0 : 1;
  }
  const int only = argc > 3 ? std::atoi(argv[3]) : -1;  // one op (its number in all_ops) or all
  for (int i = 0; i < trials; ++i) {
    Op op = all_ops()[only >= 0 ? size_t(only) : size_t(i) % all_ops().size()];
    note(op, h.random_kill(op, rng), "random kill");
    progress(i);
  }
  for (Op op : all_ops()) {
    if (!has_steps(op)) continue;
    for (int step = 1; step < 200; ++step) {
      Outcome o = h.crash_at_step(op, step);
      note(op, o, "crash at a step");
      ++steps;
      if (!o.interrupted) break;
    }
  }
  std::printf("kill harness, seed %llu: %d trials (%d random kills, %d injected steps), %d interrupted, %d failures\n",
              (unsigned long long)seed, run, run - steps, steps, interrupted, failed);
  std::printf("shared cases where the surviving process was told of a damaged index: %d; "
              "seeks answered \"not found\" without an error: %d of %d\n",
              damage_seen, misses, seeks);
  return failed == 0 ? 0 : 1;
}
