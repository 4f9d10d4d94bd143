// The short run of the kill harness (the long one is tools/crash_harness):
// every operation that changes several files of a table, on a table with
// three indexes and a memo file, shared and exclusive, killed at a random
// moment; and every rewrite ended at each step of its swap.  After each,
// the next open must find every committed record, every index equal to the
// table's keys, no scratch file and the table in place.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"

namespace {

using crash_harness::Harness;
using crash_harness::Op;

TEST(KillHarness, EveryOperationKilledAtRandomOpensWhole) {
  Harness h(300);
  std::mt19937_64 rng(20261214);
  for (int round = 0; round < 2; ++round) {
    for (Op op : crash_harness::all_ops()) {
      crash_harness::Outcome o = h.random_kill(op, rng);
      EXPECT_EQ(o.failure, "") << crash_harness::op_name(op);
    }
  }
}

TEST(KillHarness, EverySwapStepCrashedOpensWhole) {
  Harness h(300);
  for (Op op : crash_harness::all_ops()) {
    if (!crash_harness::has_steps(op)) continue;
    int steps = 0;
    for (int step = 1;; ++step) {
      ASSERT_LT(step, 100) << crash_harness::op_name(op);
      crash_harness::Outcome o = h.crash_at_step(op, step);
      EXPECT_EQ(o.failure, "") << crash_harness::op_name(op) << ", step " << step;
      if (!o.interrupted) break;
      ++steps;
    }
    EXPECT_GE(steps, 2) << crash_harness::op_name(op);  // at least the record and the clean-up
  }
}

// Two processes append to the table opened shared and seek records that
// exist; one ends right after an index page write (each of the first 30 of
// its run: the mark, pages and header of a save, splits among them) or is
// killed at random.  The other is never told "not found" for a record that exists:
// it finds it or is told the index is damaged; the next open is whole.
TEST(KillHarness, SurvivorOfASharedWriterIsNeverToldNotFound) {
  Harness h(300);
  std::mt19937_64 rng(20261215);
  int seeks = 0, interrupted = 0;
  for (int n = 1; n <= 30; ++n) {
    crash_harness::Outcome o = h.crash_at_page_write(Op::kSharedSeek, n);
    EXPECT_EQ(o.failure, "") << "page write " << n;
    EXPECT_EQ(o.silent_misses, 0);
    seeks += o.seeks;
    interrupted += o.interrupted;
  }
  for (int i = 0; i < 6; ++i) {
    crash_harness::Outcome o = h.random_kill(Op::kSharedSeek, rng);
    EXPECT_EQ(o.failure, "") << "random kill " << i;
    seeks += o.seeks;
  }
  EXPECT_EQ(interrupted, 30);
  EXPECT_GT(seeks, 1000);
}

// The power is cut at random moments of each operation (a file system that
// keeps only what was synced): the next open gives every committed record,
// uses no stale index and leaves no file behind.
TEST(KillHarness, EveryOperationAfterAPowerCutOpensWhole) {
  Harness h(300);
  std::mt19937_64 rng(20261216);
  for (Op op : Harness::power_ops()) {
    int cut = 0;
    for (int i = 0; i < 4; ++i) {
      crash_harness::Outcome o = h.power_cut(op, rng);
      EXPECT_EQ(o.failure, "") << crash_harness::op_name(op);
      cut += o.interrupted;
    }
    EXPECT_EQ(cut, 4) << crash_harness::op_name(op);
  }
}

}  // namespace
