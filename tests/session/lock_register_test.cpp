// The lock register between real processes: the waiting station names the
// holder, a killed holder's entries are found stale and removed, and eight
// stations writing at once lose no entry.
#include <signal.h>

#include <algorithm>
#include <map>

#include "console/keys.h"
#include "dbf/driver.h"
#include "frame/param_store.h"
#include "platform/fault_fs.h"
#include "session/lock_register.h"
#include "session_fixture.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "xbase/strfun.h"

namespace session_test {
namespace {

constexpr int kArea = 40;

class LockRegister : public SessionTest {
 protected:
  LockRegister() {
    path_ = root_ + "/CWD/ROB.DBF";
    std::vector<dbf::FieldDef> fields{{"KONTO", 'C', 10, 0}};
    if (!dbf::Table::create(path_, fields)) std::abort();
    dbf::WorkAreas& wa = *areas_;
    if (!wa.use(kArea, path_, "ROB", dbf::OpenMode{false, false})) std::abort();
    for (int i = 0; i < 200; ++i)
      if (!wa.area(kArea)->append_blank()) std::abort();
    if (!wa.area(kArea)->commit() || !wa.close(kArea)) std::abort();
  }
  ~LockRegister() override {
    tables::set_pause({});
    session::CLOSELOCKS();
  }

  static void set_ident(const char* ident) {
    std::vector<Value> r = session::initial_user_record().items();
    r[1] = Value(ident);
    session::H_SETGET(Value::array(std::move(r)));
  }
  // A station's start: the user, the register, ROB open shared and selected.
  bool start(const char* ident) {
    set_ident(ident);
    if (!session::OPENLOCKS()) return false;
    if (!areas_->use(kArea, path_, "ROB", dbf::OpenMode{true, false})) return false;
    areas_->select(kArea);
    return true;
  }

  // The live entries as "USER:RECORD" ("*" after the user marks this
  // process's own), sorted.
  std::vector<std::string> entries() {
    dbf::WorkArea& r = *areas_->area(session::kLockRegister);
    std::vector<std::string> out;
    if (!r.in_use()) return out;
    xb::SettingsScope keep;
    xb::settings().deleted = false;
    const int order = r.order_number();
    EXPECT_TRUE(r.set_order(0).is_ok());
    EXPECT_TRUE(r.table()->refresh().is_ok());
    for (bool ok = r.go_top().is_ok(); ok && !r.eof(); ok = r.skip(1).is_ok()) {
      if (r.deleted()) continue;
      Value u, rec, pid;
      (void)r.get("USER_ID", u);
      (void)r.get("RECORD", rec);
      (void)r.get("PROC_ID", pid);
      out.push_back(std::string(xb::rtrim(u.str_or())) + (int64_t(pid.num_or()) == ::getpid() ? "*" : "") + ":" +
                    std::to_string(int64_t(rec.num_or())));
    }
    EXPECT_TRUE(r.set_order(order).is_ok());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string path_;
};

TEST_F(LockRegister, WaiterNamesTheHolderAndAKilledHoldersEntryIsStale) {
  Channel ch;
  pid_t holder = spawn([&] {
    if (!start("ANNA")) return 1;
    if (!areas_->area(kArea)->lock_record(12)) return 2;
    ch.tell_parent('r');
    (void)ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  ASSERT_TRUE(start("JAN"));
  EXPECT_EQ(entries(), std::vector<std::string>{"ANNA:12"});
  ASSERT_TRUE(areas_->area(kArea)->go_to(12).is_ok());
  const std::string question = "UWAGA!;Rekord 12 w tabeli " + path_ + ";jest blokowany przez ANNA";

  // Time out: the countdown and then the question name the holder.
  xb::memvar::make_public("PRNTR") = Value(0.5);
  std::vector<std::string> rows;
  tables::set_pause([&](double) {
    rows.push_back(std::string(xb::rtrim(con().screen_row(24))));
    script().key(con::K_ESC);  // leaves the question
    return 0;
  });
  EXPECT_FALSE(tables::LOCKREC(true));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("Proszę czekać na dostęp do rekordu z ROB, blokuje ANNA (0.5 s., ESC-rezygnacja)"),
            std::string::npos)
      << rows[0];
  EXPECT_TRUE(alerted(question)) << (alerts_.empty() ? "" : alerts_.back());

  // The holder is killed while this station waits: its entry is stale.
  xb::memvar::make_public("PRNTR") = Value(5);
  rows.clear();
  tables::set_pause([&](double) {
    rows.push_back(std::string(xb::rtrim(con().screen_row(24))));
    if (rows.size() == 2) {
      ::kill(holder, SIGKILL);
      EXPECT_EQ(join(holder), -1);
    }
    return 0;
  });
  EXPECT_TRUE(tables::LOCKREC(true));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("blokuje ANNA (4.5 s."), std::string::npos) << rows[1];
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:12"});

  // Unlocking removes the entry.
  EXPECT_TRUE(areas_->area(kArea)->unlock(0).is_ok());
  EXPECT_TRUE(entries().empty());
}

TEST_F(LockRegister, OpenRefusedByAnExclusiveHolderNamesIt) {
  Channel ch;
  pid_t holder = spawn([&] {
    set_ident("ANNA");
    if (!session::OPENLOCKS()) return 1;
    if (!areas_->use(kArea, path_, "ROB", dbf::OpenMode{false, false})) return 2;
    ch.tell_parent('r');
    (void)ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  set_ident("JAN");
  ASSERT_TRUE(session::OPENLOCKS());
  EXPECT_EQ(entries(), std::vector<std::string>{"ANNA:0"});
  script().key(con::K_ENTER);  // the holder's box
  EXPECT_FALSE(areas_->use(kArea, path_, "ROB", dbf::OpenMode{true, false}).is_ok());
  EXPECT_TRUE(alerted("Tabela " + path_ + ";jest blokowana przez ANNA"));
  ch.tell_child('q');
  EXPECT_EQ(join(holder), 0);
}

TEST_F(LockRegister, EntriesFollowOpensLocksAndCloses) {
  ASSERT_TRUE(start("JAN"));
  EXPECT_FALSE(session::OPENLOCKS());  // already open: nothing changes
  EXPECT_EQ(dbf::drivers().default_driver()->name(), "LOGRDD");
  dbf::WorkArea& a = *areas_->area(kArea);
  ASSERT_TRUE(a.lock_record(3).is_ok());
  ASSERT_TRUE(a.lock_record(5, true).is_ok());
  EXPECT_EQ(entries(), (std::vector<std::string>{"JAN*:3", "JAN*:5"}));
  ASSERT_TRUE(a.unlock(3).is_ok());
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:5"});
  ASSERT_TRUE(a.lock_file().is_ok());  // releases the record, records the table
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:0"});
  ASSERT_TRUE(a.unlock(0).is_ok());
  EXPECT_TRUE(entries().empty());
  ASSERT_TRUE(a.append_blank().is_ok());  // the append lock comes and goes, the record lock stays
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:201"});
  ASSERT_TRUE(a.unlock(0).is_ok());

  // An exclusive open is a table-level entry until the close; excluded
  // areas and a paused register record nothing.
  ASSERT_TRUE(areas_->close(kArea).is_ok());
  ASSERT_TRUE(areas_->use(kArea, path_, "ROB", dbf::OpenMode{false, false}).is_ok());
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:0"});
  ASSERT_TRUE(areas_->close(kArea).is_ok());
  EXPECT_TRUE(entries().empty());
  for (int excluded : {3, 13, 21}) {
    ASSERT_TRUE(areas_->use(excluded, path_, "X", dbf::OpenMode{true, false}).is_ok());
    ASSERT_TRUE(areas_->area(excluded)->lock_record(7).is_ok());
    EXPECT_TRUE(entries().empty()) << excluded;
    ASSERT_TRUE(areas_->close(excluded).is_ok());
  }
  EXPECT_TRUE(session::SETONLOCK(false));
  ASSERT_TRUE(areas_->use(kArea, path_, "ROB", dbf::OpenMode{true, false}).is_ok());
  ASSERT_TRUE(areas_->area(kArea)->lock_record(7).is_ok());
  EXPECT_TRUE(entries().empty());
  EXPECT_FALSE(session::SETONLOCK(true));

  // Entries are removed by blanking: the file does not grow with use.
  ASSERT_TRUE(areas_->area(kArea)->lock_record(8).is_ok());
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:8"});
  EXPECT_LE(areas_->area(session::kLockRegister)->table()->record_count(), 3u);

  session::CLOSELOCKS();
  EXPECT_FALSE(session::ISOPENLOCKS());
  EXPECT_EQ(dbf::drivers().default_driver()->name(), "DBFNTX");
}

// The older wrappers record for a table opened before the register (its
// driver records nothing) and leave a tracked table to its driver.
TEST_F(LockRegister, OlderWrappersRecordForUntrackedTables) {
  Channel ch;
  pid_t holder = spawn([&] {
    set_ident("ANNA");
    if (!areas_->use(kArea, path_, "ROB", dbf::OpenMode{true, false})) return 1;  // before the register
    if (!session::OPENLOCKS()) return 2;
    areas_->select(kArea);
    if (!session::BSDBRLOCK(12) || !session::BSDBRLOCK(14)) return 3;
    ch.tell_parent('r');
    (void)ch.from_parent();
    session::BSDBRUNLOCK(12);
    ch.tell_parent('u');
    (void)ch.from_parent();
    session::BSDBCLOSEAREA();
    ch.tell_parent('c');
    (void)ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  ASSERT_TRUE(start("JAN"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"ANNA:12", "ANNA:14"}));
  // A refused wrapper lock names the holder at once.
  script().key(con::K_ENTER);
  EXPECT_FALSE(session::BSDBRLOCK(14));
  EXPECT_TRUE(alerted("Rekord 14 w tabeli " + path_ + ";jest blokowany przez ANNA"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"ANNA:12", "ANNA:14"}));
  ch.tell_child('1');
  ASSERT_EQ(ch.from_child(), 'u');
  EXPECT_EQ(entries(), std::vector<std::string>{"ANNA:14"});
  ch.tell_child('2');
  ASSERT_EQ(ch.from_child(), 'c');
  EXPECT_TRUE(entries().empty());
  ch.tell_child('q');
  EXPECT_EQ(join(holder), 0);

  // In a tracked area the driver records, once.
  ASSERT_TRUE(session::BSDBRLOCK(3));
  ASSERT_TRUE(session::BSFLOCK());
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:0"});
  session::BSDBUNLOCK();
  ASSERT_TRUE(session::BSDBAPPEND());
  EXPECT_EQ(entries(), std::vector<std::string>{"JAN*:201"});
  session::BSDBUNLOCKALL();
  EXPECT_TRUE(entries().empty());

  // Closing all reopens the register.
  session::BSDBCLOSEALL();
  EXPECT_TRUE(session::ISOPENLOCKS());
  EXPECT_FALSE(areas_->area(kArea)->in_use());
}

// Without a logged-in user (identifier blank) the entries still go.
// The register never stops the work, but an entry it cannot write is told,
// once (a register that fails once would otherwise speak at every lock).
TEST_F(LockRegister, AnEntryThatCannotBeWrittenIsToldOnce) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);  // before the register is opened
  ASSERT_TRUE(start("ADAM"));
  dbf::WorkArea& rob = *areas_->area(kArea);
  script().key(con::K_ENTER);  // one box: a second would find no key
  for (uint32_t rec : {3u, 4u}) {
    faults.fail_nth(1, plat::FaultyFs::kWrite);
    EXPECT_TRUE(rob.lock_record(rec, true).is_ok()) << rec;  // the lock itself is taken
    EXPECT_TRUE(faults.fired()) << rec;
  }
  faults.fail_nth(0);
  const auto told = std::count_if(alerts_.begin(), alerts_.end(), [](const std::string& a) {
    return a.rfind("Nie udało się zapisać wpisu w rejestrze blokad", 0) == 0;
  });
  EXPECT_EQ(told, 1) << (alerts_.empty() ? "" : alerts_.back());
  EXPECT_EQ(script().pending(), 0u);
  session::CLOSELOCKS();  // the files go before the file system they were opened through
  areas_->close_all();
}

// Closing all the tables: a change that cannot reach its file is told,
// not dropped.
TEST_F(LockRegister, ATableThatCannotBeClosedCleanlyIsTold) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);  // before the tables are opened
  ASSERT_TRUE(start("ADAM"));
  dbf::WorkArea& rob = *areas_->area(kArea);
  ASSERT_TRUE(rob.go_to(5).is_ok());
  ASSERT_TRUE(rob.lock_record(5).is_ok());
  ASSERT_TRUE(rob.put("KONTO", Value("ZMIANA")).is_ok());
  faults.only_file("ROB.DBF");
  faults.fail_nth(1, plat::FaultyFs::kWrite);  // the record's write at the close
  alerts_.clear();
  script().key(con::K_ENTER);
  session::BSDBCLOSEALL();
  faults.fail_nth(0);
  EXPECT_FALSE(rob.in_use());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Błąd zamknięcia zbiorów;", 0), 0u) << alerts_[0];
  session::CLOSELOCKS();  // the files go before the file system they were opened through
  areas_->close_all();
}

TEST_F(LockRegister, BlankUserEntriesAreRemoved) {
  ASSERT_TRUE(start(""));
  ASSERT_TRUE(areas_->area(kArea)->lock_record(9).is_ok());
  EXPECT_EQ(entries(), std::vector<std::string>{"*:9"});
  ASSERT_TRUE(areas_->area(kArea)->unlock(0).is_ok());
  EXPECT_TRUE(entries().empty());
}

TEST_F(LockRegister, LogLocksParameterSetsTheFlag) {
  struct Case {
    Value param;
    bool on;
  };
  for (const Case& c : {Case{Value("T"), true}, Case{Value("t"), true}, Case{Value("T;t"), true},
                        Case{Value("F"), false}, Case{Value(""), false}, Case{Value(1), false}}) {
    frame::SETPARVAL("LOGLOCKS", c.param);
    session::INITLOCKSDBF();
    const Value* f = xb::memvar::find("FLAGLOCKS");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bool_or(), c.on) << c.param.str_or("?");
  }
}

TEST_F(LockRegister, DialogSwitchesTrackingAndTheParameter) {
  set_ident("JAN");
  xb::memvar::make_public("FLAGLOCKS") = Value(false);
  capture_on(con::K_F10);
  for (int k : {con::K_F10, con::K_SPACE, con::K_PGDN}) script().key(k);  // look, switch on, confirm
  session::ZEVAPARSFL();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(shows("Śledzenie blokad"));
  EXPECT_TRUE(shows("Śledzenie blokowań tabel i rekordów [ ]"));
  EXPECT_TRUE(xb::memvar::find("FLAGLOCKS")->bool_or());
  EXPECT_EQ(frame::GETPARVAL("LOGLOCKS").str_or(), "T");
  EXPECT_TRUE(session::ISOPENLOCKS());

  for (int k : {con::K_SPACE, con::K_ESC}) script().key(k);  // switched off, but left with Esc
  script().key(con::K_ENTER);                                 // the "Rezygnacja" box
  session::ZEVAPARSFL();
  EXPECT_TRUE(alerted("Rezygnacja"));
  EXPECT_TRUE(session::ISOPENLOCKS());

  for (int k : {con::K_SPACE, con::K_PGDN}) script().key(k);
  session::ZEVAPARSFL();
  EXPECT_FALSE(xb::memvar::find("FLAGLOCKS")->bool_or(true));
  EXPECT_EQ(frame::GETPARVAL("LOGLOCKS").str_or(), "F");
  EXPECT_FALSE(session::ISOPENLOCKS());
}

TEST_F(LockRegister, EightStationsLockingAtOnceLoseNoEntry) {
  constexpr int kStations = 8, kEach = 25;
  ASSERT_TRUE(session::OPENLOCKS());  // the register exists before the stations start
  session::CLOSELOCKS();
  std::vector<std::unique_ptr<Channel>> chans;
  std::vector<pid_t> pids;
  for (int p = 0; p < kStations; ++p) {
    chans.push_back(std::make_unique<Channel>());
    Channel& ch = *chans.back();
    pids.push_back(spawn([&, p] {
      std::string ident = "ST" + std::to_string(p);
      if (!start(ident.c_str())) return 1;
      for (int i = 1; i <= kEach; ++i)
        if (!areas_->area(kArea)->lock_record(uint32_t(p * kEach + i), true)) return 2;
      ch.tell_parent('r');
      (void)ch.from_parent();
      session::CLOSELOCKS();
      return 0;
    }));
  }
  for (auto& ch : chans) ASSERT_EQ(ch->from_child(), 'r');
  ASSERT_TRUE(start("JAN"));
  std::vector<std::string> all = entries();
  EXPECT_EQ(all.size(), size_t(kStations * kEach));
  std::map<std::string, int> per_user;
  for (const std::string& e : all) ++per_user[e.substr(0, e.find(':'))];
  for (int p = 0; p < kStations; ++p) EXPECT_EQ(per_user["ST" + std::to_string(p)], kEach) << p;
  for (auto& ch : chans) ch->tell_child('q');
  for (pid_t pid : pids) EXPECT_EQ(join(pid), 0);
  EXPECT_TRUE(entries().empty());
}

TEST_F(LockRegister, EightStationsLockingInTurnReuseRemovedEntries) {
  // Each station holds one lock at a time: the register needs a record per
  // station holding one, and one per station reusing or removing an entry
  // at that moment; it must not grow with the number of locks.
  constexpr int kStations = 8, kTurns = 150;
  ASSERT_TRUE(session::OPENLOCKS());
  session::CLOSELOCKS();
  std::vector<pid_t> pids;
  for (int p = 0; p < kStations; ++p) {
    pids.push_back(spawn([&, p] {
      std::string ident = "ST" + std::to_string(p);
      if (!start(ident.c_str())) return 1;
      dbf::WorkArea& a = *areas_->area(kArea);
      for (int i = 0; i < kTurns; ++i) {
        const uint32_t rec = uint32_t(p * 25 + i % 25 + 1);
        if (!a.lock_record(rec, false) || !a.unlock(rec)) return 2;
      }
      session::CLOSELOCKS();
      return 0;
    }));
  }
  for (pid_t pid : pids) EXPECT_EQ(join(pid), 0);
  ASSERT_TRUE(start("JAN"));
  EXPECT_TRUE(entries().empty());
  dbf::WorkArea& r = *areas_->area(session::kLockRegister);
  ASSERT_TRUE(r.table()->refresh().is_ok());
  EXPECT_LE(r.table()->record_count(), uint32_t(2 * kStations));
}

}  // namespace
}  // namespace session_test
