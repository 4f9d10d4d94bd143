// Table maintenance in another process killed at random moments: the next
// open through the catalogue must find the table with all its old records
// or all its new ones, byte for byte and in their order, every index equal
// to the table's keys and no scratch, backup or intent file left.
// ZV_MAINT_KILL_TRIALS sets the number of kills per operation (a short run
// by default).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "console/keys.h"
#include "maintenance_fixture.h"
#include "xbase/dates.h"

namespace fk {
namespace {

namespace fs = std::filesystem;
using xb::Value;

class MaintenanceKillTest : public fk_test::MaintenanceFixture {
 protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    make_ledger();
    std::mt19937 rng(7);
    std::vector<Row> turnovers, accounts;
    std::vector<int> deleted;
    for (int i = 0; i < 1500; ++i) {
      const int m = 1 + int(rng() % 3);
      const Value end(xb::make_date(2024, m, 28));
      turnovers.push_back({{"KONTO", Value(std::to_string(100 + rng() % 300))},
                           {"MM", Value("0" + std::to_string(m))},
                           {"NRDOW", Value("D" + std::to_string(rng() % 500))},
                           {"NR_POZ", Value(int(rng() % 9) + 1)},
                           {"KOL_POZ", Value(1)},
                           {"STR", Value(rng() % 2 ? "W" : "M")},
                           {"WARTOSC", Value(double(rng() % 100000) / 100)},
                           {"DATA_K", end},
                           {"DATA_DOW", end}});
      if (rng() % 10 == 0) deleted.push_back(i + 1);
    }
    append("OBRMC.DBF", turnovers, deleted);
    for (int i = 0; i < 250; ++i)
      accounts.push_back({{"KONTO", Value(std::to_string(100 + (i * 7919) % 300))}, {"BOWN", Value(1.5)}});
    append("KSO.DBF", accounts);
    ASSERT_EQ(index_problems(131, 6), "");
    ASSERT_EQ(index_problems(133, 3), "");
  }


  // The records of table `number` after its next open (which puts right
  // what a killed run left), its indexes checked; problems go to `failure`.
  // Other tables the operation opens (`also`, with their index counts) are
  // opened too, which puts right what it left of their own work.
  std::vector<std::string> state(int number, const char* file, size_t orders, std::string* failure,
                                 const std::vector<std::pair<int, size_t>>& also = {}) {
    for (auto [n, o] : also) *failure += index_problems(n, o);
    *failure += index_problems(number, orders);
    *failure += leftovers();
    return records(file);
  }

  struct Operation {
    const char* name;
    int number;
    const char* file;
    size_t orders;
    std::function<bool()> run;
    std::vector<std::pair<int, size_t>> also = {};
  };

  void kill_at_random(const Operation& op) {
    SCOPED_TRACE(op.name);
    const std::string old_copy = root_ + "/OLD";
    save_data(old_copy);
    std::string failure;
    const auto old_state = state(op.number, op.file, op.orders, &failure, op.also);
    ASSERT_EQ(failure, "");
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(op.run());
    tables::DBCLOSEANY();
    const auto run_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    const auto new_state = state(op.number, op.file, op.orders, &failure, op.also);
    ASSERT_EQ(failure, "");
    ASSERT_NE(new_state, old_state);

    const char* env = std::getenv("ZV_MAINT_KILL_TRIALS");
    const int trials = env ? std::max(1, std::atoi(env)) : 12;
    std::mt19937_64 rng(20261215);
    int old_seen = 0, new_seen = 0;
    for (int trial = 0; trial < trials; ++trial) {
      restore_data(old_copy);
      pid_t pid = zv_test::spawn([&] { return op.run() ? 0 : 1; });
      std::this_thread::sleep_for(std::chrono::microseconds(int64_t(rng() % uint64_t(run_us * 3 / 2 + 1))));
      ::kill(pid, SIGKILL);
      zv_test::join(pid);
      std::string f;
      const auto now = state(op.number, op.file, op.orders, &f, op.also);
      EXPECT_EQ(f, "") << "trial " << trial;
      EXPECT_TRUE(now == old_state || now == new_state) << "trial " << trial << ": neither old nor new";
      old_seen += now == old_state;
      new_seen += now == new_state;
    }
    std::printf("%s: kills %d, old %d, new %d\n", op.name, trials, old_seen, new_seen);
  }
};

TEST_F(MaintenanceKillTest, SortKilledAtRandomLeavesTheOldOrTheSortedTable) {
  kill_at_random({"SORT_ZB", 133, "OBRMC.DBF", 3, [] { return SORT_ZB("OBRMC"); }});
}

TEST_F(MaintenanceKillTest, ReorganisationKilledAtRandomLeavesTheOldOrTheNewTable) {
  kill_at_random({"OBSL_ZB R", 133, "OBRMC.DBF", 3, [this] {
                    backend_->key('3');
                    backend_->key(con::K_ESC);
                    OBSL_ZB("R");
                    return true;
                  }});
}

TEST_F(MaintenanceKillTest, RecomputationKilledAtRandomLeavesTheOldOrTheNewCard) {
  kill_at_random({"NALKSO", 131, "KSO.DBF", 6, [this] {
                    answers_ = {1, 0};  // "Wykonanie", no report
                    return NALKSO();
                  },
                  {{133, 3}}});
}

}  // namespace
}  // namespace fk
