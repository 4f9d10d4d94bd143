// Intent records beside a table and what the next open does with them:
// a live process's record is left alone, a dead one's is put right (swaps
// rolled back or forward, scratch files and stale indexes deleted), and
// the open routine restores a table from its backup instead of creating it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "dbf/intent.h"
#include "dbf/lock_scheme.h"
#include "platform/doserr.h"
#include "dbf/ntx/ntx_order.h"
#include "tables/table_fixture.h"
#include "tables/table_open.h"

namespace {

using tables::C;
using tables_test::Channel;
using tables_test::join;
using tables_test::spawn;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IntentRecord, TextKeepsEveryPartWithPathsBesideTheTableShort) {
  dbf::Intent in;
  in.op = "PACK";
  in.indexes = {"/d/A.NTX", "/other/B.NTX"};
  in.moves = {{"/d/T.DBF", "/d/$1_0.$$F", "/d/$1_0.DBF"}};
  in.swapped = true;
  in.scratch = {"/d/$1_1.NTX"};
  in.reset_memo = "/d/T.DBT";
  const std::string text = in.encode("/d");
  EXPECT_NE(text.find("index A.NTX\n"), std::string::npos) << text;
  EXPECT_NE(text.find("index /other/B.NTX\n"), std::string::npos) << text;
  dbf::Intent back = dbf::Intent::decode(text, "/d");
  EXPECT_EQ(back.op, "PACK");
  EXPECT_EQ(back.indexes, in.indexes);
  ASSERT_EQ(back.moves.size(), 1u);
  EXPECT_EQ(back.moves[0].backup, "/d/$1_0.$$F");
  EXPECT_EQ(back.moves[0].replacement, "/d/$1_0.DBF");
  EXPECT_TRUE(back.swapped);
  EXPECT_EQ(back.scratch, in.scratch);
  EXPECT_EQ(back.reset_memo, "/d/T.DBT");
  // Text that is not a record of ours names nothing to touch.
  dbf::Intent foreign = dbf::Intent::decode("index A.NTX\n", "/d");
  EXPECT_EQ(foreign.op, "?");
  EXPECT_TRUE(foreign.indexes.empty());
  EXPECT_EQ(dbf::intent_path("/d/Rob.dbf"), "/d/Rob.$$I");
}

class CrashRecovery : public tables_test::TablesTest {};

// A process at work holds its slot: the opener leaves its record and files
// alone.  Once it is gone (killed), the next opener deletes the index and
// scratch file it named and the intent file itself.
TEST_F(CrashRecovery, LiveRecordIsLeftAloneDeadOneIsPutRight) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A"}});
  put(host("ROB.NTX"), "index");
  put(host("$77_0.DBF"), "scratch");
  Channel ch;
  pid_t child = spawn([&] {
    dbf::IntentLog log(host("ROB.DBF"));
    dbf::Intent in;
    in.op = "UPDATE";
    in.indexes = {host("ROB.NTX")};
    in.scratch = {host("$77_0.DBF")};
    if (!log.record(in)) return 1;
    ch.tell_parent('r');
    ch.from_parent();
    ::pause();  // killed here, with the slot still saying something
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  dbf::RecoveryReport rep;
  ASSERT_TRUE(dbf::recover_table(host("ROB.DBF"), &rep).is_ok());
  EXPECT_EQ(rep.live, 1);
  EXPECT_EQ(rep.stale, 0);
  EXPECT_TRUE(exists("ROB.NTX"));
  EXPECT_TRUE(exists("ROB.$$I"));

  ::kill(child, SIGKILL);
  join(child);
  ASSERT_TRUE(dbf::recover_table(host("ROB.DBF"), &rep).is_ok());
  EXPECT_EQ(rep.stale, 1);
  EXPECT_EQ(rep.ops, std::vector<std::string>{"UPDATE"});
  EXPECT_EQ(names_in(root_ + "/DANE"), std::vector<std::string>{"ROB.DBF"});
}

// A swap killed at each of its points: before the first rename, between
// the two, after both, and after the record said the swap is complete.
TEST_F(CrashRecovery, SwapIsRolledBackUntilCompleteThenForward) {
  struct Case {
    const char* name;
    bool target, backup, replacement;  // which files exist
    const char* target_text;           // the target's content then
    bool swapped;
    const char* expect;                // the table's content after recovery
  };
  const Case cases[] = {
      {"before the first rename", true, false, true, "old", false, "old"},
      {"between the renames", false, true, true, nullptr, false, "old"},
      {"both renamed", true, true, false, "new", false, "old"},
      {"complete, backup left", true, true, false, "new", true, "new"},
      {"complete, target missing", false, true, true, nullptr, true, "new"},
  };
  const std::string t = host("T.DBF"), b = host("$5_0.$$F"), r = host("$5_0.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& n : names_in(root_ + "/DANE")) std::filesystem::remove(host(n));
    if (c.target) put(t, c.target_text);
    if (c.backup) put(b, "old");
    if (c.replacement) put(r, "new");
    dbf::IntentLog log(t);
    dbf::Intent in;
    in.op = "PACK";
    in.moves = {{t, b, r}};
    in.swapped = c.swapped;
    in.scratch = {r};
    ASSERT_TRUE(log.record(in).is_ok());
    log.abandon();  // as a killed process leaves it
    ASSERT_TRUE(dbf::recover_table(t).is_ok());
    EXPECT_EQ(slurp(t), c.expect);
    EXPECT_EQ(names_in(root_ + "/DANE"), std::vector<std::string>{"T.DBF"});
  }
}

// Two tables swapped as one group, the writer killed at each point: the
// recovery of whichever table comes first puts both right (both old until
// every rename is done and a slot says the group is complete, both new
// after) and empties the group's slot in both intent files.  A member whose
// slot was never written (killed before) keeps its own record.
TEST_F(CrashRecovery, GroupOfTablesIsPutRightWholeFromEitherTable) {
  struct Case {
    const char* name;
    int renamed;  // 0: nothing, 1: both tables to their backups, 2: both replaced
    bool a_swapped, b_swapped;
    bool b_slot;  // B's slot holds the group's record
    const char* expect;
  };
  const Case cases[] = {
      {"before the first rename", 0, false, false, true, "old"},
      {"only A's slot written", 0, false, false, false, "old"},
      {"between the renames", 1, false, false, true, "old"},
      {"all renamed", 2, false, false, true, "old"},
      {"A marked complete", 2, true, false, true, "new"},
      {"both marked complete", 2, true, true, true, "new"},
  };
  const std::string a = host("A.DBF"), b = host("B.DBF");
  const std::string ab = host("$5_0.$$F"), ar = host("$5_0.DBF"), bb = host("$5_1.$$F"), br = host("$5_1.DBF");
  for (const Case& c : cases) {
    for (bool a_first : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (a_first ? ", A first" : ", B first"));
      for (const std::string& n : names_in(root_ + "/DANE")) std::filesystem::remove(host(n));
      put(a, "oldA");
      put(b, "oldB");
      put(ar, "newA");
      put(br, "newB");
      put(host("A.NTX"), "index");
      put(host("B.NTX"), "index");
      if (c.renamed >= 1) {
        std::filesystem::rename(a, ab);
        std::filesystem::rename(b, bb);
      }
      if (c.renamed >= 2) {
        std::filesystem::rename(ar, a);
        std::filesystem::rename(br, b);
      }
      dbf::Intent group;
      group.op = "RENUMBER";
      group.indexes = {host("A.NTX"), host("B.NTX")};
      group.moves = {{a, ab, ar}, {b, bb, br}};
      group.scratch = {ar, br};
      group.group = "5-0-1";
      group.members = {a, b};
      dbf::IntentLog la(a), lb(b);
      group.swapped = c.a_swapped;
      ASSERT_TRUE(la.record(group).is_ok());
      if (c.b_slot) {
        group.swapped = c.b_swapped;
        ASSERT_TRUE(lb.record(group).is_ok());
      } else {
        dbf::Intent own;  // B's record while its new file was written
        own.op = "RENUMBER";
        own.scratch = {br};
        ASSERT_TRUE(lb.record(own).is_ok());
      }
      la.abandon();  // as a killed process leaves them
      lb.abandon();
      dbf::RecoveryReport rep;
      ASSERT_TRUE(dbf::recover_table(a_first ? a : b, &rep).is_ok());
      EXPECT_EQ(rep.stale, 1);
      EXPECT_EQ(slurp(a), std::string(c.expect) + "A");
      EXPECT_EQ(slurp(b), std::string(c.expect) + "B");
      if (c.b_slot) {  // one recovery did all
        EXPECT_EQ(names_in(root_ + "/DANE"), (std::vector<std::string>{"A.DBF", "B.DBF"}));
      }
      ASSERT_TRUE(dbf::recover_table(a_first ? b : a).is_ok());
      EXPECT_EQ(slurp(a), std::string(c.expect) + "A");
      EXPECT_EQ(slurp(b), std::string(c.expect) + "B");
      EXPECT_EQ(names_in(root_ + "/DANE"), (std::vector<std::string>{"A.DBF", "B.DBF"}));
    }
  }
}

// The other member of a group is open (its share byte held): the recovery
// waits like an open (sharing violation) and touches nothing while the
// group's slot lies beside that table too; once it is free, both are put
// right.  When that member never got the group's record (nothing of it was
// moved), it is not waited for.
TEST_F(CrashRecovery, GroupWaitsForAMemberInUseOnlyWhenItMustTouchIt) {
  const std::string a = host("A.DBF"), b = host("B.DBF");
  const std::string ab = host("$5_0.$$F"), ar = host("$5_0.DBF"), bb = host("$5_1.$$F"), br = host("$5_1.DBF");
  for (bool b_slot : {true, false}) {
    SCOPED_TRACE(b_slot ? "group's record beside B" : "B without it");
    for (const std::string& n : names_in(root_ + "/DANE")) std::filesystem::remove(host(n));
    put(a, "oldA");
    put(b, "oldB");
    put(ar, "newA");
    put(br, "newB");
    dbf::Intent group;
    group.op = "RENUMBER";
    group.moves = {{a, ab, ar}, {b, bb, br}};
    group.scratch = {ar, br};
    group.group = "5-0-2";
    group.members = {a, b};
    dbf::IntentLog la(a), lb(b);
    ASSERT_TRUE(la.record(group).is_ok());
    if (b_slot) {
      ASSERT_TRUE(lb.record(group).is_ok());
    }
    la.abandon();
    lb.abandon();
    dbf::OsFile user;  // another station has B open
    ASSERT_TRUE(user.open(b, dbf::OsFile::Mode::kReadWrite, xb::kGenOpen).is_ok());
    ASSERT_TRUE(
        user.lock(dbf::kShareLockOffset, 1, dbf::OsFile::LockKind::kShared, xb::kGenOpen, plat::kDosSharing).is_ok());
    dbf::Status s = dbf::recover_table(a);
    if (b_slot) {
      EXPECT_TRUE(s.is_sharing_violation()) << s.to_string();
      EXPECT_TRUE(exists("A.$$I"));
      EXPECT_TRUE(exists("B.$$I"));
      EXPECT_TRUE(exists("$5_0.DBF"));
      user.close();
      s = dbf::recover_table(a);
    }
    EXPECT_TRUE(s.is_ok()) << s.to_string();
    EXPECT_EQ(slurp(a), "oldA");
    EXPECT_EQ(slurp(b), "oldB");
    EXPECT_EQ(names_in(root_ + "/DANE"), (std::vector<std::string>{"A.DBF", "B.DBF"}));
  }
}

// A dead run of changes of records and indexes alone, on a table another
// station still has open (so made in shared use, whose index saves are kept
// whole), lets the open go on and stays for the next open that finds the
// table unused, which rebuilds the indexes; a dead run with anything more
// (here a scratch file) still waits for the table to be free.
TEST_F(CrashRecovery, DeadRunOfSharedChangesWaitsForTheTableUnusedWithoutStoppingOpens) {
  const std::string t = host("ROB.DBF");
  for (bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "with a scratch file" : "indexes alone");
    for (const std::string& n : names_in(root_ + "/DANE")) std::filesystem::remove(host(n));
    put(t, "table");
    put(host("ROB.NTX"), "index");
    put(host("ROB.$$B"), "images");
    dbf::Intent in;
    in.op = "UPDATE";
    in.indexes = {host("ROB.NTX")};
    if (scratch) {
      put(host("$9_0.DBF"), "scratch");
      in.scratch = {host("$9_0.DBF")};
    }
    dbf::IntentLog log(t);
    ASSERT_TRUE(log.record(in).is_ok());
    log.abandon();  // its owner is gone
    dbf::OsFile user;  // another station has the table open
    ASSERT_TRUE(user.open(t, dbf::OsFile::Mode::kReadWrite, xb::kGenOpen).is_ok());
    ASSERT_TRUE(
        user.lock(dbf::kShareLockOffset, 1, dbf::OsFile::LockKind::kShared, xb::kGenOpen, plat::kDosSharing).is_ok());
    dbf::RecoveryReport rep;
    dbf::Status s = dbf::recover_table(t, &rep);
    if (scratch) {
      EXPECT_TRUE(s.is_sharing_violation()) << s.to_string();
    } else {
      EXPECT_TRUE(s.is_ok()) << s.to_string();
      EXPECT_EQ(rep.deferred, 1);
      EXPECT_EQ(rep.stale, 0);
    }
    EXPECT_TRUE(exists("ROB.NTX"));
    EXPECT_TRUE(exists("ROB.$$I"));
    user.close();
    ASSERT_TRUE(dbf::recover_table(t, &rep).is_ok());
    EXPECT_EQ(rep.stale, 1);
    EXPECT_EQ(names_in(root_ + "/DANE"), std::vector<std::string>{"ROB.DBF"});
  }
}

// The open routine finds the table missing and its backup beside the
// packed copy: whatever the mode (A would offer to create it, P would
// create it without asking), the table comes back from the backup with
// every record, the index is built anew and the user is told in the
// progress box.
TEST_F(CrashRecovery, MissingTableComesBackFromItsBackupInEveryMode) {
  static std::vector<std::string> boxes;  // the routine outlives the test
  xb::routines::define("ODOMETER1", [](xb::Args a) -> xb::Value {
    boxes.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    return {};
  });
  for (const char* mode : {"", "A", "P", "AP", "H"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    std::filesystem::remove_all(root_ + "/DANE");
    std::filesystem::create_directory(root_ + "/DANE");
    alerts_.clear();
    boxes.clear();
    tables::ERASECHECKED();
    make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"B"}, {"A"}, {"C"}}, {2});
    tables::TableDesc d = adhoc("ROB.DBF", {C("KONTO", 8)}, {{"ROB.NTX", "KONTO"}});
    ASSERT_TRUE(tables::DBFOPEN(d, "X"));
    tables::ZEVACLOSE(502);
    // PACK killed between its renames.
    std::filesystem::copy_file(host("ROB.DBF"), host("$9_0.DBF"));
    std::filesystem::rename(host("ROB.DBF"), host("$9_0.$$F"));
    {
      dbf::IntentLog log(host("ROB.DBF"));
      dbf::Intent in;
      in.op = "PACK";
      in.indexes = {host("ROB.NTX")};
      in.moves = {{host("ROB.DBF"), host("$9_0.$$F"), host("$9_0.DBF")}};
      in.scratch = {host("$9_0.DBF")};
      ASSERT_TRUE(log.record(in).is_ok());
      log.abandon();
    }
    boxes.clear();
    ASSERT_TRUE(tables::DBFOPEN(d, mode));
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    EXPECT_EQ(area(502).reccount(), 3u);
    auto* o = dynamic_cast<ntx::NtxOrder*>(area(502).order(1));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->verify_against_table().is_ok());
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Naprawa zbioru po przerwanej operacji");
    EXPECT_EQ(boxes.back(), "Indeksowanie zbioru: \\DANE\\ROB.DBF");
    tables::ZEVACLOSE(502);
    EXPECT_EQ(names_in(root_ + "/DANE"), (std::vector<std::string>{"ROB.DBF", "ROB.NTX"}));
  }
}

// A clean table pays for the intent record only while it changes: after a
// close nothing is left beside it, and an open without a record touches no
// file of it.
TEST_F(CrashRecovery, NothingIsLeftBesideATableClosedCleanly) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"B"}});
  tables::TableDesc d = adhoc("ROB.DBF", {C("KONTO", 8)}, {{"ROB.NTX", "KONTO"}});
  for (const char* mode : {"X", "H"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(tables::DBFOPEN(d, mode));
    dbf::WorkArea& a = area(502);
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("KONTO", xb::Value("Z")).is_ok());
    EXPECT_TRUE(exists("ROB.$$I"));  // keys not yet written
    ASSERT_TRUE(a.commit().is_ok());
    EXPECT_FALSE(exists("ROB.$$I"));
    ASSERT_TRUE(a.put("KONTO", xb::Value("Y")).is_ok());
    tables::ZEVACLOSE(502);
    EXPECT_EQ(names_in(root_ + "/DANE"), (std::vector<std::string>{"ROB.DBF", "ROB.NTX"}));
  }
}

}  // namespace

namespace {

// A shared table walked through an index meets a record that another
// station appended after its last count: it counts again and reads it.
TEST_F(CrashRecovery, SharedWalkReadsARecordAppendedSinceItsCount) {
  make_table("ROB.DBF", {{"KONTO", 'C', 8, 0}}, {{"A"}, {"C"}});
  tables::TableDesc d = adhoc("ROB.DBF", {C("KONTO", 8)}, {{"ROB.NTX", "KONTO"}});
  ASSERT_TRUE(tables::DBFOPEN(d, "H"));
  dbf::WorkArea& a = area(502);
  ASSERT_EQ(field(502, "KONTO").str(), "A       ");
  Channel ch;
  pid_t other = spawn([&] {
    tables::ERASECHECKED();
    if (!tables::DBFOPEN(d, "H")) return 1;
    dbf::WorkArea& b = *areas_->area(502);
    if (!b.append_blank() || !b.put("KONTO", xb::Value("B")) || !b.unlock(0)) return 2;
    tables::ZEVACLOSE(502);
    return 0;
  });
  ASSERT_EQ(join(other), 0);
  ASSERT_TRUE(a.skip(1).is_ok());
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(field(502, "KONTO").str(), "B       ");
  tables::ZEVACLOSE(502);
}

}  // namespace
