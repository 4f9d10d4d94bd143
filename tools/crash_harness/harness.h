// Kill harness: a table with three indexes and a memo file is changed by a
// child process (two for the shared cases), which is killed at a random
// moment (SIGKILL) or ends itself at a chosen step of a swap; then the next
// open (DBFOPEN) must give every committed record, every index sound and
// equal to the table's keys (NtxOrder::verify_against_table), no scratch or
// intent file left and the table present.
//
// Used by the short run in the test suite and by the long run of the
// `crash_harness` tool.  One Harness per process: it installs the runtime
// (routines, work areas, a headless console) under a temporary root.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace crash_harness {

enum class Op {
  kAppendExclusive,  // appends, commit every 25
  kAppendShared,     // two processes appending, each record written at once
  kUpdateExclusive,  // key changes of random records, commit every 25
  kUpdateShared,     // two processes changing keys under record locks
  kZap,
  kPack,
  kRegenerate,       // structure upgrade through the open routine
  kReindex,          // index rebuild through the open routine
  kSharedSeek,       // two processes appending shared and seeking known records
};
const std::vector<Op>& all_ops();
const char* op_name(Op op);
// The ops that swap or rebuild files (crash injected at each step).
bool has_steps(Op op);

struct Outcome {
  bool interrupted = false;  // killed, or ended at the injected step
  std::string failure;       // empty: the next open found everything right
  // Shared cases: the process that went on working was told an index was
  // damaged (general code 32): a failure, since the next station to take an
  // index's lock puts back a save the killed one left half done.
  bool survivor_saw_damage = false;
  // kSharedSeek, writer interrupted: a third process opened the table
  // shared right after the kill (the other one maybe still at work) and
  // sought records that exist; it was refused, or told of damage (each a
  // failure).
  bool late_open = false;
  bool late_refused = false;
  bool late_saw_damage = false;
  // kSharedSeek: seeks of records known to exist, and those answered "not
  // found" without an error (each one a failure).
  int seeks = 0;
  int silent_misses = 0;
};

class Harness {
 public:
  explicit Harness(int records = 2000);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Kills the child at a random moment of its work (drawn from `rng` over
  // the op's measured duration), then checks the next open.
  Outcome random_kill(Op op, std::mt19937_64& rng);
  // The child ends itself at crash point `step` (dbf::crash_point);
  // `interrupted` false means the op was over before that step.
  Outcome crash_at_step(Op op, int step);
  // The (first) child ends itself right after its n-th index page or header
  // write (ntx::crash_after_page_write_for_test); `interrupted` false means
  // it wrote fewer.
  Outcome crash_at_page_write(Op op, int n);
  // One child alone does the op on a file system that keeps only what was
  // synced (plat::PowerLossFs), and the power is cut at a random change
  // operation of it (drawn from `rng` over the operations the op makes):
  // every file goes back to what its last sync left.  The next open must
  // give every record committed before the cut, use no stale index and
  // leave no file behind.  Shared ops commit every 25 records here (a
  // record written through but not committed may be lost by a power cut).
  Outcome power_cut(Op op, std::mt19937_64& rng);
  // The ops the power is cut in.
  static const std::vector<Op>& power_ops();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crash_harness
