// Timed locks between two real processes: the waiting station counts down
// on the status line, takes the lock once the other lets it go, and gives
// up on Esc or at the time-out.
#include "table_fixture.h"

#include "console/keys.h"
#include "platform/fault_fs.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

class TimedLocks : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"A1"}, {"A2"}});
  }

  // Another station: opens ROB shared, locks record `rec`, says 'r'; on
  // 'u' unlocks and says 'k'; on 'q' ends.
  pid_t holder(Channel& ch, uint32_t rec) {
    std::string path = host("ROB.DBF");
    return spawn([&ch, path, rec] {
      dbf::WorkAreas wa;
      if (!wa.use(20, path, "OTHER", dbf::OpenMode{true, false}).is_ok()) return 1;
      if (!wa.area(20)->lock_record(rec).is_ok()) return 2;
      ch.tell_parent('r');
      for (char c = ch.from_parent(); c != 'q' && c != 0; c = ch.from_parent()) {
        if (c == 'u') {
          (void)wa.area(20)->unlock(0);
          ch.tell_parent('k');
        }
      }
      return 0;
    });
  }

  void open_shared() {
    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "H"));
    ASSERT_TRUE(area(502).go_to(1).is_ok());
  }
};

TEST_F(TimedLocks, WaiterCountsDownAndGetsTheLockWhenReleased) {
  Channel ch;
  pid_t other = holder(ch, 1);
  ASSERT_EQ(ch.from_child(), 'r');
  open_shared();

  std::vector<std::string> rows;
  tables::set_pause([&](double seconds) {
    EXPECT_DOUBLE_EQ(seconds, 0.28);
    rows.push_back(std::string(xb::rtrim(console_->screen_row(24))));
    if (rows.size() == 3) {  // the other station lets go during the third wait
      ch.tell_child('u');
      EXPECT_EQ(ch.from_child(), 'k');
    }
    return 0;
  });
  EXPECT_TRUE(tables::LOCKREC(true));
  EXPECT_TRUE(area(502).record_locked(1));
  ASSERT_EQ(rows.size(), 3u);
  const std::string wait = "Proszę czekać na dostęp do rekordu z ROB";
  EXPECT_NE(rows[0].find(wait + " (5.0 s., ESC-rezygnacja)"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find(wait + " (4.5 s., ESC-rezygnacja)"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(wait + " (4.0 s., ESC-rezygnacja)"), std::string::npos) << rows[2];
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(std::string(xb::rtrim(console_->screen_row(24))), "");  // status line restored
  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
}

TEST_F(TimedLocks, EscAndTimeOutGiveUp) {
  Channel ch;
  pid_t other = holder(ch, 1);
  ASSERT_EQ(ch.from_child(), 'r');
  open_shared();

  // Undefined PRNTR: 5 s, 11 attempts, countdown 5.0 .. 0.5.
  std::vector<std::string> rows;
  tables::set_pause([&](double) {
    rows.push_back(console_->screen_row(24));
    return 0;
  });
  EXPECT_FALSE(tables::LOCKREC(false));
  ASSERT_EQ(rows.size(), 10u);  // 11 attempts, 10 waits between them
  EXPECT_NE(rows.back().find("(0.5 s., ESC-rezygnacja)"), std::string::npos) << rows.back();

  // Esc during a wait: one more attempt, no question even when asking.
  int waits = 0;
  tables::set_pause([&](double) { return ++waits == 2 ? con::K_ESC : 0; });
  EXPECT_FALSE(tables::LOCKREC(true));
  EXPECT_EQ(waits, 2);
  EXPECT_TRUE(alerts_.empty());

  // Time-out reached with ask: "Rezygnacja" makes one more attempt.
  xb::memvar::make_public("PRNTR") = 1;
  waits = 0;
  tables::set_pause([&](double) { return ++waits, 0; });
  answers_ = {2};
  EXPECT_FALSE(tables::LOCKREC(true));
  EXPECT_EQ(waits, 2);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "UWAGA!;Rekord chwilowo niedostępny");

  // "Ponowić dostęp" starts the wait again.
  waits = 0;
  alerts_.clear();
  answers_ = {1, 2};
  EXPECT_FALSE(tables::LOCKREC(true));
  EXPECT_EQ(waits, 4);
  EXPECT_EQ(alerts_.size(), 2u);

  // Time-out 0: one attempt, no countdown.
  xb::memvar::assign("PRNTR", 0);
  waits = 0;
  EXPECT_FALSE(tables::LOCKREC(true));
  EXPECT_EQ(waits, 0);

  // REMOVEREC on the held record fails like LOCKREC and changes nothing.
  EXPECT_FALSE(tables::REMOVEREC());
  ASSERT_TRUE(area(502).go_to(1).is_ok());
  EXPECT_FALSE(area(502).deleted());
  EXPECT_EQ(field(502, "KONTO").str(), "A1        ");

  ch.tell_child('q');
  EXPECT_EQ(join(other), 0);
}

TEST_F(TimedLocks, ARemovalThatCannotBeWrittenIsToldAndAnsweredFalse) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  open_shared();
  // The removed record's write (its crash evidence first) fails.
  faults.fail_nth(1, plat::FaultyFs::kWrite | plat::FaultyFs::kSync);
  alerts_.clear();
  EXPECT_FALSE(tables::REMOVEREC());
  EXPECT_TRUE(faults.fired());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Nie skasowano rekordu;", 0), 0u) << alerts_[0];
  faults.fail_nth(0);
  // The table whose write failed is closed (answering that failure) before
  // the file system goes.
  (void)area(502).close();
}

TEST_F(TimedLocks, RemovedRecordsAreReusedFromTheTop) {
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), "H"));
  dbf::WorkArea& a = area(502);
  ASSERT_TRUE(a.go_top().is_ok());  // A1
  ASSERT_TRUE(tables::REMOVEREC());
  EXPECT_TRUE(a.deleted());
  EXPECT_EQ(field(502, "KONTO").str(), "          ");
  ASSERT_TRUE(a.unlock(0).is_ok());

  ASSERT_TRUE(tables::ADDRECALL());
  EXPECT_EQ(a.recno(), 1u);  // the removed record, blank, recalled
  EXPECT_FALSE(a.deleted());
  EXPECT_EQ(a.reccount(), 2u);
  ASSERT_TRUE(a.put(0, xb::Value("Z9")).is_ok());
  ASSERT_TRUE(a.unlock(0).is_ok());

  // A deleted record that is not at the top of the order is not reused:
  // the order now reads A2, Z9, and Z9 is removed.
  ASSERT_TRUE(a.go_to(1).is_ok());
  ASSERT_TRUE(tables::LOCKREC());
  ASSERT_TRUE(a.delete_record().is_ok());
  ASSERT_TRUE(a.unlock(0).is_ok());
  ASSERT_TRUE(tables::ADDRECALL());
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.reccount(), 3u);
}

TEST_F(TimedLocks, RecyclingNeverBlanksARecordAnotherStationRevived) {
  // Record 1 is removed; this station sees it deleted, then another
  // station revives it before this one takes its lock.
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), "H"));
  dbf::WorkArea& a = area(502);
  ASSERT_TRUE(a.go_to(1).is_ok());
  ASSERT_TRUE(tables::REMOVEREC());
  ASSERT_TRUE(a.unlock(0).is_ok());
  ASSERT_TRUE(a.go_top().is_ok());
  ASSERT_TRUE(a.deleted());

  Channel ch;
  std::string path = host("ROB.DBF");
  pid_t other = spawn([&ch, path] {
    dbf::WorkAreas wa;
    if (!wa.use(20, path, "OTHER", dbf::OpenMode{true, false}).is_ok()) return 1;
    dbf::WorkArea& o = *wa.area(20);
    if (!o.go_to(1).is_ok() || !o.lock_record(1).is_ok()) return 2;
    if (!o.recall().is_ok() || !o.put(0, xb::Value("NOWY")).is_ok()) return 3;
    if (!o.unlock(0).is_ok() || !o.close().is_ok()) return 4;
    ch.tell_parent('d');
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'd');
  EXPECT_EQ(join(other), 0);

  ASSERT_TRUE(tables::ADDRECALL());
  EXPECT_EQ(a.recno(), 3u);  // a new record, not the revived one
  ASSERT_TRUE(a.unlock(0).is_ok());
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_FALSE(a.deleted());
  EXPECT_EQ(field(502, "KONTO").str(), "NOWY      ");
}

// Every write of a record recycling fails in turn, to the end of the
// operation: ADDRECALL answers true only with the record recalled and
// blank, and a failed step never makes it go round for ever.
TEST_F(TimedLocks, RecyclingChecksEveryStep) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int failures = 0;
  for (int n = 1; n < 200; ++n) {
    ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), "H"));
    dbf::WorkArea& a = area(502);
    ASSERT_TRUE(a.go_to(1).is_ok());
    if (!a.deleted()) {
      ASSERT_TRUE(tables::REMOVEREC());
      ASSERT_TRUE(a.commit().is_ok());
      ASSERT_TRUE(a.unlock(0).is_ok());
    }
    faults.fail_nth(n);
    const bool ok = tables::ADDRECALL();
    const dbf::Status committed = a.commit();
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (ok && committed.is_ok()) {
      EXPECT_FALSE(a.deleted()) << n;
      EXPECT_EQ(field(502, "KONTO").str(), "          ") << n;
    }
    failures += !ok;
    (void)a.unlock(0);
    (void)areas_->close(502);
    if (!fired) break;
  }
  EXPECT_GT(failures, 0);
}

TEST_F(TimedLocks, FileLockAndAppend) {
  open_shared();
  EXPECT_TRUE(tables::LOCKFILE());
  EXPECT_TRUE(area(502).file_locked());
  ASSERT_TRUE(area(502).unlock(0).is_ok());
  ASSERT_TRUE(area(502).go_to(1).is_ok());
  EXPECT_TRUE(tables::ADDREC());
  EXPECT_EQ(area(502).recno(), 3u);
  EXPECT_TRUE(area(502).record_locked(3));
}

}  // namespace
}  // namespace tables_test

namespace tables_test {
namespace {

TEST_F(TimedLocks, QuestionNamesTheHolderWhenTheRegisterKnowsIt) {
  xb::routines::define("GETLOCKMESSAGE", [](xb::Args) -> xb::Value {
    return xb::pl("Rekord 1 w tabeli ROB;jest blokowany przez JAN");
  });
  int attempts = 0;
  tables::set_pause([](double) { return 0; });
  answers_ = {2};
  EXPECT_FALSE(tables::LOOPTIMEOUTED([&] { return ++attempts, false; }, "czekam", 0.5, true, "nie teraz"));
  EXPECT_EQ(attempts, 2);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "UWAGA!;Rekord 1 w tabeli ROB;jest blokowany przez JAN");
  xb::routines::define("GETLOCKMESSAGE", [](xb::Args) -> xb::Value { return ""; });
}

}  // namespace
}  // namespace tables_test
