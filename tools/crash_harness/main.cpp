// The long run of the kill harness: `crash_harness [trials] [seed]` kills
// a child at random moments of every operation in turn (trials in all,
// 1,000 by default), then crashes each swapping operation at every step of
// its swap, and prints the count of trials and failures.  Exit code 1 when
// any trial failed.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "harness.h"

int main(int argc, char** argv) {
  using namespace crash_harness;
  const int trials = argc > 1 ? std::atoi(argv[1]) : 1000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::random_device{}();
  std::mt19937_64 rng(seed);
  Harness h;
  int run = 0, interrupted = 0, failed = 0, steps = 0, damage_seen = 0;
  auto note = [&](Op op, const Outcome& o, const char* how) {
    ++run;
    interrupted += o.interrupted;
    damage_seen += o.survivor_saw_damage;
    if (!o.failure.empty()) {
      ++failed;
      std::printf("FAIL %s (%s): %s\n", op_name(op), how, o.failure.c_str());
    }
  };
  const int only = argc > 3 ? std::atoi(argv[3]) : -1;  // one op (its number in all_ops) or all
  for (int i = 0; i < trials; ++i) {
    Op op = all_ops()[only >= 0 ? size_t(only) : size_t(i) % all_ops().size()];
    note(op, h.random_kill(op, rng), "random kill");
    if ((i + 1) % 100 == 0) std::printf("%d trials, %d failures\n", run, failed), std::fflush(stdout);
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
  std::printf("shared cases where the surviving process was told of the index the killed one left half written: %d\n",
              damage_seen);
  return failed == 0 ? 0 : 1;
}
