// A journal renumbering run in another process ended at each step of its
// swaps and killed at random moments: the next open of either turnover
// table, whichever comes first, must find both tables with all their old
// ordinals or both with all their new ones, every index equal to the
// table's keys and no scratch or intent file left.  ZV_RENUM_KILL_TRIALS
// sets the number of random kills (a short run by default).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "dbf/intent.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/work_area.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/renumber.h"
#include "renumber_fixture.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

namespace fs = std::filesystem;
using xb::Value;

class RenumberKillTest : public fk_test::RenumberFixture {
 protected:
  void SetUp() override {
    RenumberFixture::SetUp();
    // Small sorts: the runs go through scratch runs, as on large tables.
    set_renumber_sort_memory(8192);
    fill(133, "OBRMC.DBF", 1200, 3);
    fill(134, "OBRROCZ.DBF", 800, 1);
  }

  // `n` records of months from `month` on, in shuffled document order, all
  // with the old ordinal "OLD"; the catalogue's indexes built.
  void fill(int number, const char* file, int n, int month) {
    ASSERT_TRUE(areas_->use(900, host(file), "FILL", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    std::mt19937 rng(number);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(a.append_blank().is_ok());
      int m = month + int(rng() % 2);
      ASSERT_TRUE(a.put("MM", Value(std::string(m < 10 ? "0" : "") + std::to_string(m))).is_ok());
      ASSERT_TRUE(a.put("DZIENNIK", Value(rng() % 3 ? "DZ " : "KA ")).is_ok());
      ASSERT_TRUE(a.put("NRDOW", Value("D" + std::to_string(rng() % 400))).is_ok());
      ASSERT_TRUE(a.put("NR_POZ", Value(int(rng() % 5) + 1)).is_ok());
      ASSERT_TRUE(a.put("KOL_POZ", Value(1)).is_ok());
      ASSERT_TRUE(a.put("LP", Value("   OLD")).is_ok());
      ASSERT_TRUE(a.put("DATA_DOW", Value(xb::make_date(2024, m, 1 + int(rng() % 28)))).is_ok());
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
    ASSERT_TRUE(tables::ZEVAOPEN(number, {}, "PI", nullptr, kData));
    ASSERT_TRUE(areas_->close(number).is_ok());
  }

  void TearDown() override {
    set_renumber_sort_memory(size_t(16) << 20);
    RenumberFixture::TearDown();
  }


  // The ordinals of a table opened through the catalogue (which puts right
  // what a killed run left), checking its indexes; "" on a failure.
  std::string ordinals(int number, std::string* failure) {
    if (!tables::ZEVAOPEN(number, {}, "XP", nullptr, kData)) {
      *failure += "open " + std::to_string(number) + "; ";
      return {};
    }
    dbf::WorkArea& a = *areas_->area(number);
    for (int n = 1; n <= a.order_count(); ++n) {
      auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(n));
      dbf::Status v = o ? o->verify_against_table() : dbf::Status::error(32, "no NTX order");
      if (!v) *failure += "index " + std::to_string(n) + ": " + v.to_string() + "; ";
    }
    if (a.order_count() == 0) *failure += "no index open; ";
    std::string out;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      (void)a.go_to(r);
      Value lp;
      (void)a.get("LP", lp);
      out += lp.str_or() + ",";
    }
    (void)areas_->close(number);
    return out;
  }

  std::string old_mc_, old_rr_, new_mc_, new_rr_;
  std::string old_copy_;
  int64_t run_us_ = 0;

  // The tables before and after a whole run (timed).
  void learn_both_ends() {
    old_copy_ = root_ + "/OLD";
    save_data(old_copy_);
    std::string failure;
    old_mc_ = ordinals(133, &failure);
    old_rr_ = ordinals(134, &failure);
    ASSERT_EQ(failure, "");
    answers_ = {1, 1};
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
    run_us_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    new_mc_ = ordinals(133, &failure);
    new_rr_ = ordinals(134, &failure);
    ASSERT_EQ(failure, "");
    ASSERT_NE(new_mc_, old_mc_);
    ASSERT_NE(new_rr_, old_rr_);
  }

  // A run in another process on the old data, ended at its `crash_step`-th
  // step (0: not).
  pid_t start_run(int crash_step) {
    restore_data(old_copy_);
    answers_ = {1, 1};
    return zv_test::spawn([crash_step] {
      if (crash_step > 0) dbf::crash_at_step_for_test(crash_step);
      return PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3) ? 0 : 1;
    });
  }

  struct Tally {
    int trials = 0, old_seen = 0, new_seen = 0, one_table = 0;
  };

  // After a run ended: both tables opened (OBRROCZ first when
  // `year_first`); each must be whole and old or new, both the same, and
  // nothing may be left beside them.
  void check_after(const std::string& label, bool year_first, Tally* t) {
    std::string f, mc, rr;
    if (year_first) {
      rr = ordinals(134, &f);
      mc = ordinals(133, &f);
    } else {
      mc = ordinals(133, &f);
      rr = ordinals(134, &f);
    }
    ++t->trials;
    EXPECT_EQ(f, "") << label;
    EXPECT_TRUE(mc == old_mc_ || mc == new_mc_) << label << ": OBRMC mixed";
    EXPECT_TRUE(rr == old_rr_ || rr == new_rr_) << label << ": OBRROCZ mixed";
    t->old_seen += mc == old_mc_ && rr == old_rr_;
    t->new_seen += mc == new_mc_ && rr == new_rr_;
    const bool one = (mc == new_mc_) != (rr == new_rr_);
    t->one_table += one;
    EXPECT_FALSE(one) << label << ": one table renumbered, the other not";
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(root_ + "/DANE")) {
      const std::string n = e.path().filename().string();
      if (n[0] == '$' || n.find(".$$") != std::string::npos) left.insert(n);
    }
    EXPECT_TRUE(left.empty()) << label << ": " << *left.begin();
  }
};

// Every step of the run in turn (each record written, each rename, each
// backup deleted, each index build started): the run ends there as a kill
// would, and the next open, OBRMC first or OBRROCZ first, finds both tables
// old or both new.  Rewriting the tables one after the other left one
// renumbered and the other not when the run ended between them.
TEST_F(RenumberKillTest, EndedAtEveryStepLeavesBothTablesOldOrBothNew) {
  learn_both_ends();
  Tally tally;
  int step = 1;
  for (;; ++step) {
    ASSERT_LT(step, 400) << "the run never ends";
    const int code = zv_test::join(start_run(step));
    if (code != dbf::kCrashExitCode) {
      ASSERT_EQ(code, 0);
      break;  // past the last step: the run completed
    }
    check_after("step " + std::to_string(step) + ", OBRMC first", false, &tally);
    ASSERT_EQ(zv_test::join(start_run(step)), dbf::kCrashExitCode);
    check_after("step " + std::to_string(step) + ", OBRROCZ first", true, &tally);
  }
  std::printf("steps: %d, trials %d, all old %d, all new %d, one table renumbered %d\n", step - 1, tally.trials,
              tally.old_seen, tally.new_seen, tally.one_table);
  EXPECT_EQ(tally.one_table, 0);
  EXPECT_GT(tally.old_seen, 0);
  EXPECT_GT(tally.new_seen, 0);
}

TEST_F(RenumberKillTest, KilledAtRandomLeavesAllOldOrAllNewOrdinals) {
  learn_both_ends();
  const char* env = std::getenv("ZV_RENUM_KILL_TRIALS");
  const int trials = env ? std::max(1, std::atoi(env)) : 5;
  std::mt19937_64 rng(20261214);
  Tally tally;
  int killed = 0;
  for (int trial = 0; trial < trials; ++trial) {
    pid_t pid = start_run(0);
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(rng() % uint64_t(run_us_ + 1))));
    ::kill(pid, SIGKILL);
    killed += zv_test::join(pid) == -1;
    check_after("trial " + std::to_string(trial), trial % 2 == 1, &tally);
  }
  RecordProperty("old", tally.old_seen);
  RecordProperty("new", tally.new_seen);
  RecordProperty("one_table_done", tally.one_table);
  std::printf("trials: %d, killed %d, all old %d, all new %d, one table renumbered %d\n", trials, killed,
              tally.old_seen, tally.new_seen, tally.one_table);
}

}  // namespace
}  // namespace fk
