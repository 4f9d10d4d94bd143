// A package posting in another process killed at random moments: the next
// open of the ledger through the catalogue must give every table the
// posting writes (KSO, OBRMC, RDZIENN, KOSZTY, ROZLICZ, DEFPLK, NOWEKONT)
// byte for byte as before the posting or as after it, every index equal to
// its table, no journal, intent or scratch file left, and books that pass
// the sum checks of the card and the turnovers.  A ledger write that fails
// undoes the posting at once.  ZV_POST_KILL_TRIALS sets the number of kills
// (a short run by default).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "common/processes.h"
#include "dbf/intent.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "fk/checks/checks_sums.h"
#include "tables/ui_bridge.h"
#include "package_posting_fixture.h"

namespace fk_test {
namespace {

namespace fsys = std::filesystem;
using xb::Value;

struct LedgerTable {
  int number;
  const char* file;
  size_t orders;
};
const LedgerTable kLedger[] = {{131, "KSO.DBF", 6},   {133, "OBRMC.DBF", 3},  {117, "RDZIENN.DBF", 2},
                               {130, "KOSZTY.DBF", 1}, {138, "ROZLICZ.DBF", 1}, {122, "DEFPLK.DBF", 2},
                               {132, "NOWEKONT.DBF", 1}};

class PostingKill : public PostingFixture {
 protected:
  void SetUp() override {
    PostingFixture::SetUp();
    cards({{"100"}, {"200"}, {"202"}, {"990"}});
    std::mt19937 rng(11);
    std::vector<Item> items;
    static std::vector<std::string> names;  // the items keep pointers
    names.clear();
    names.reserve(2000);
    for (int d = 0; d < 150; ++d) {
      names.push_back("P" + std::to_string(d));
      const char* doc = names.back().c_str();
      const double v = double(rng() % 100000) / 100 + 1;
      // A new analytic account now and then, a settlement or a cost row.
      names.push_back(std::to_string(100 + rng() % 3) + std::to_string(rng() % 40));
      const char* debit = (d % 5 == 0) ? names.back().c_str() : "100";
      Item w{doc, debit, "W", v, "F1", "x", 1};
      Item m{doc, d % 7 == 0 ? "20101" : "200", "M", v, d % 7 == 0 ? "FV" : "F1", "x", 2};
      if (d % 9 == 0) {
        w.konto = "40001";
        w.rodz = "K";
        w.konto4 = "40001";
      }
      items.push_back(w);
      items.push_back(m);
      if (d % 11 == 0) {
        items.push_back({doc, "99001", "W", 3, "F1", "x", 3});
        items.push_back({doc, "99002", "M", 3, "F1", "x", 4});
      }
    }
    package(items);
    // The station waits for a table in use as one at a terminal does, in
    // real time: a killed process's locks may outlive its end by some
    // milliseconds, and an open must wait for them, never read around them.
    tables::set_pause([](double seconds) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      return 0;
    });
    // The openers' one-time repairs and index builds before the baseline.
    std::string f;
    (void)state(&f);
    ASSERT_EQ(f, "");
  }

  void TearDown() override {
    tables::set_pause({});
    PostingFixture::TearDown();
  }

  // The ledger after the next open: its records per table; problems go to
  // `failure`.
  std::vector<std::vector<std::string>> state(std::string* failure) {
    std::vector<std::vector<std::string>> out;
    for (const LedgerTable& t : kLedger) {
      if (!tables::ZEVAOPEN(t.number, {}, "XP", nullptr, kData)) {
        *failure += std::string("open ") + t.file + " failed; ";
        out.emplace_back();
        continue;
      }
      dbf::WorkArea& a = *areas_->area(areas_->find_alias(tables::ZEVAFILE(t.number)->alias));
      if (size_t(a.order_count()) != t.orders) *failure += std::string(t.file) + " indexes; ";
      for (int n = 1; n <= a.order_count(); ++n) {
        auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(n));
        dbf::Status v = o ? o->verify_against_table() : dbf::Status::error(32, "no NTX order");
        if (!v) *failure += std::string(t.file) + " index " + std::to_string(n) + ": " + v.to_string() + "; ";
      }
      std::vector<std::string> recs;
      for (uint32_t r = 1; r <= a.reccount(); ++r) {
        (void)a.go_to(r);
        recs.emplace_back(a.record_raw());
      }
      out.push_back(std::move(recs));
    }
    *failure += sum_checks();
    tables::DBCLOSEANY();
    // The station's work table (the hook double builds it with an index)
    // is put right by its own next open, as any table.
    if (fsys::exists(host("ROBMC.$$I"))) {
      dbf::Status r = dbf::recover_table(host("ROBMC.DBF"));
      if (!r) *failure += "ROBMC: " + r.to_string() + "; ";
    }
    for (const auto& e : fsys::directory_iterator(root_ + "/DANE")) {
      const std::string n = e.path().filename().string();
      if (n[0] == '$' || n.find(".$$") != std::string::npos) *failure += "left " + n + "; ";
    }
    return out;
  }

  // The card and turnover sum checks over the open tables.
  std::string sum_checks() {
    std::string out;
    fk::ChartKinds chart;
    chart.load();
    dbf::WorkArea* kso = fk::area_of("KSO");
    dbf::WorkArea* obrmc = fk::area_of("OBRMC");
    if (!kso || !obrmc) return "sum checks: tables not open; ";
    fk::checks::CardSums c;
    (void)fk::checks::card_sums(*kso, chart, 3, &c);
    if (fk::checks::card_verdict(c) != xb::pl("Sumy w KSO są POPRAWNE.")) out += xb::cp852_to_utf8(fk::checks::card_verdict(c)) + "; ";
    fk::checks::SideSums s;
    (void)fk::checks::turnover_sums(*obrmc, chart, &s);
    if (!(s.wn == s.ma)) out += "OBRMC W " + s.wn.to_string() + " M " + s.ma.to_string() + "; ";
    return out;
  }

  void save(const std::string& to) {
    fsys::remove_all(to);
    fsys::create_directories(to);
    fsys::copy(root_ + "/DANE", to + "/DANE");
    fsys::copy(root_ + "/PACZ", to + "/PACZ");
  }
  void restore(const std::string& from) {
    for (const char* d : {"/DANE", "/PACZ"}) {
      fsys::remove_all(root_ + d);
      fsys::copy(from + d, root_ + d);
    }
  }
};

TEST_F(PostingKill, KilledAtRandomTheNextOpenGivesTheBooksBeforeOrAfter) {
  const std::string old_copy = root_ + "/OLD";
  save(old_copy);
  std::string failure;
  const auto old_state = state(&failure);
  ASSERT_EQ(failure, "");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(fk::FKPR_DOP(Value(), Value(), false, Value()), fk::kPosted);
  tables::DBCLOSEANY();
  const auto run_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  const auto new_state = state(&failure);
  ASSERT_EQ(failure, "");
  ASSERT_NE(new_state, old_state);

  const char* env = std::getenv("ZV_POST_KILL_TRIALS");
  const int trials = env ? std::max(1, std::atoi(env)) : 16;
  std::mt19937_64 rng(20261215);
  int old_seen = 0, new_seen = 0;
  for (int trial = 0; trial < trials; ++trial) {
    restore(old_copy);
    fk::SETCMCDOP(std::string());
    pid_t pid = zv_test::spawn([&] { return fk::FKPR_DOP(Value(), Value(), false, Value()); });
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(rng() % uint64_t(run_us * 3 / 2 + 1))));
    ::kill(pid, SIGKILL);
    zv_test::join(pid);
    std::string f;
    const auto now = state(&f);
    EXPECT_EQ(f, "") << "trial " << trial;
    EXPECT_TRUE(now == old_state || now == new_state) << "trial " << trial << ": neither before nor after";
    old_seen += now == old_state;
    new_seen += now == new_state;
  }
  std::printf("posting: kills %d, before %d, after %d, run %lld us\n", trials, old_seen, new_seen,
              static_cast<long long>(run_us));
}

TEST_F(PostingKill, ARecoveryKilledAtAnyStepIsMadeAgain) {
  const std::string old_copy = root_ + "/OLD";
  save(old_copy);
  std::string failure;
  const auto old_state = state(&failure);
  ASSERT_EQ(failure, "");
  const std::string folder = root_ + "/DANE/";
  bool completed = false;
  for (int step = 1; step <= 40 && !completed; ++step) {
    SCOPED_TRACE(step);
    restore(old_copy);
    fk::SETCMCDOP(std::string());
    // The posting dies when everything is written, before its journal goes.
    pid_t pid = zv_test::spawn([&] {
      fk::crash_posting_at_for_test(1);
      return fk::FKPR_DOP(Value(), Value(), false, Value());
    });
    EXPECT_EQ(zv_test::join(pid), dbf::kCrashExitCode);
    ASSERT_TRUE(fsys::exists(folder + fk::kPostingJournal));
    // Its undo dies at step `step`; the next open makes it again.
    pid = zv_test::spawn([&] {
      fk::crash_posting_at_for_test(step);
      fk::PostingRecovery r;
      return fk::recover_posting(folder, &r).is_ok() && r.undone ? 0 : 1;
    });
    const int code = zv_test::join(pid);
    completed = code == 0;
    if (!completed) {
      EXPECT_EQ(code, dbf::kCrashExitCode);
    }
    std::string f;
    EXPECT_EQ(state(&f), old_state);
    EXPECT_EQ(f, "");
    EXPECT_FALSE(fsys::exists(folder + fk::kPostingJournal));
  }
  EXPECT_TRUE(completed);
}

// A posting died with its tables written; another station still holds KSO
// (or the dead process's lock outlives it a moment).  The next open of any
// ledger table waits for KSO instead of reading the half-posted books; when
// the wait runs out it refuses with a message and leaves the journal; once
// KSO is free the posting is undone.
TEST_F(PostingKill, WhileATableOfADeadPostingIsHeldTheOpenWaits) {
  std::string failure;
  const auto old_state = state(&failure);
  ASSERT_EQ(failure, "");
  const std::string folder = root_ + "/DANE/";
  pid_t pid = zv_test::spawn([&] {
    fk::crash_posting_at_for_test(1);
    return fk::FKPR_DOP(Value(), Value(), false, Value());
  });
  ASSERT_EQ(zv_test::join(pid), dbf::kCrashExitCode);
  ASSERT_TRUE(fsys::exists(folder + fk::kPostingJournal));

  // The other station: KSO open shared until told to let go.
  zv_test::Channel ch;
  pid_t holder = zv_test::spawn([&] {
    std::unique_ptr<dbf::Table> t;
    if (!dbf::Table::open(folder + "KSO.DBF", dbf::OpenMode{true, false}, &t)) return 1;
    ch.tell_parent('h');
    (void)ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'h');

  // The wait runs out: nothing opens, the journal stays.
  int waits = 0;
  tables::set_pause([&](double) { return ++waits, 0; });
  failure.clear();
  (void)state(&failure);
  EXPECT_NE(failure.find("open KSO.DBF failed"), std::string::npos) << failure;
  EXPECT_NE(failure.find("open OBRMC.DBF failed"), std::string::npos) << failure;
  EXPECT_GT(waits, 0);
  EXPECT_TRUE(fsys::exists(folder + fk::kPostingJournal));

  // The station lets go during the wait: the posting is undone and the
  // books read as before it.
  waits = 0;
  tables::set_pause([&](double) {
    if (++waits == 3) {
      ch.tell_child('g');
      zv_test::join(holder);
    }
    return 0;
  });
  failure.clear();
  EXPECT_EQ(state(&failure), old_state);
  EXPECT_EQ(failure, "");
  EXPECT_GE(waits, 3);
  EXPECT_FALSE(fsys::exists(folder + fk::kPostingJournal));
}

TEST_F(PostingKill, AFailedWriteUndoesThePostingAtOnce) {
  std::string failure;
  const auto old_state = state(&failure);
  ASSERT_EQ(failure, "");
  // An account whose month turnover no longer fits its field: the card
  // write fails after costs and settlements were written.
  append("KSO.DBF", 1, [&](dbf::WorkArea& a, size_t) {
    put(a, "KONTO", Value("203"));
    const int pos = a.field_pos("WN03");
    ASSERT_TRUE(a.put_raw(pos, std::string(a.field(pos)->len() - 3, '9') + ".00").is_ok());
  });
  (void)state(&failure);
  failure.clear();
  const auto before = state(&failure);
  fresh_package();
  package({{"X1", "203", "W", 99999999.0, "F", "x", 1}, {"X1", "20101", "M", 99999999.0, "FV", "x", 2},
           {"X1", "40001", "W", 5, "F", "x", 3, "DZ ", xb::make_date(2024, 3, 15), "K", "40001"},
           {"X1", "200", "M", 5, "F", "x", 4}});
  identifier("PK02");
  alerts_.clear();
  EXPECT_EQ(fk::FKPR_DOP(Value(), Value(true), false, Value()), fk::kUpdateUndone);
  tables::DBCLOSEANY();
  ASSERT_FALSE(alerts_.empty());
  EXPECT_NE(alerts_.back().find("Zbiory przywrócono do stanu sprzed dopisania."), std::string::npos) << alerts_.back();
  EXPECT_FALSE(fsys::exists(host(fk::kPostingJournal)));
  const auto after = state(&failure);
  EXPECT_EQ(after, before);
  (void)old_state;
}

}  // namespace
}  // namespace fk_test
