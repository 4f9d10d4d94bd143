// A journal renumbering run in another process killed at random moments:
// the next open must find each turnover table with all its old ordinals or
// all its new ones, every index equal to the table's keys and no scratch
// file left.  ZV_RENUM_KILL_TRIALS sets the number of kills (a short run by
// default).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "dbf/ntx/ntx_order.h"
#include "dbf/work_area.h"
#include "fk/fk_vars.h"
#include "fk/renumber.h"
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
};

TEST_F(RenumberKillTest, KilledAtRandomLeavesAllOldOrAllNewOrdinals) {
  const std::string old_copy = root_ + "/OLD", new_copy = root_ + "/NEW";
  save_data(old_copy);
  std::string failure;
  const std::string old_mc = ordinals(133, &failure), old_rr = ordinals(134, &failure);
  ASSERT_EQ(failure, "");
  // The whole run once, timed, for the expected result.
  answers_ = {1, 1};
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3));
  const auto run_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  const std::string new_mc = ordinals(133, &failure), new_rr = ordinals(134, &failure);
  ASSERT_EQ(failure, "");
  ASSERT_NE(new_mc, old_mc);
  ASSERT_NE(new_rr, old_rr);

  const char* env = std::getenv("ZV_RENUM_KILL_TRIALS");
  const int trials = env ? std::max(1, std::atoi(env)) : 5;
  std::mt19937_64 rng(20261214);
  int old_seen = 0, new_seen = 0, mixed_tables = 0;
  for (int trial = 0; trial < trials; ++trial) {
    restore_data(old_copy);
    answers_ = {1, 1};
    pid_t pid = zv_test::spawn([&] {
      return PRZEN_DZ(SETARCH("01_BA1"), false, kMonthOrdinals, 1, 3) ? 0 : 1;
    });
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(rng() % uint64_t(run_us + 1))));
    ::kill(pid, SIGKILL);
    zv_test::join(pid);
    std::string f;
    const std::string mc = ordinals(133, &f), rr = ordinals(134, &f);
    EXPECT_EQ(f, "") << "trial " << trial;
    EXPECT_TRUE(mc == old_mc || mc == new_mc) << "trial " << trial << ": OBRMC mixed";
    EXPECT_TRUE(rr == old_rr || rr == new_rr) << "trial " << trial << ": OBRROCZ mixed";
    old_seen += mc == old_mc && rr == old_rr;
    new_seen += mc == new_mc && rr == new_rr;
    mixed_tables += (mc == new_mc) != (rr == new_rr);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(root_ + "/DANE")) {
      const std::string n = e.path().filename().string();
      if (n[0] == '$' || n.find(".$$") != std::string::npos) left.insert(n);
    }
    EXPECT_TRUE(left.empty()) << "trial " << trial << ": " << *left.begin();
  }
  RecordProperty("old", old_seen);
  RecordProperty("new", new_seen);
  RecordProperty("one_table_done", mixed_tables);
  std::printf("kills: %d, all old %d, all new %d, one table renumbered %d\n", trials, old_seen, new_seen,
              mixed_tables);
}

}  // namespace
}  // namespace fk
