// Orders on work areas: building an index from a key text (FOR, WHILE,
// NEXT, REST, DESCENDING, UNIQUE, progress), movement and seeks through the
// controlling order, and maintenance of every open order as records are
// appended, changed, deleted and recalled.  Index files are checked with the
// verifier against the records that belong in them.
#include "dbf/ntx/ntx_order.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "dbf/ntx/internal/key_plan.h"
#include "dbf/ntx/ntx_verify.h"
#include "dbf/field_codec.h"
#include "dbf/os_file.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "ntx/table_fixture.h"
#include "platform/fault_fs.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/eval/expr.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

// Index specs are written with designated initializers naming only what a
// case needs; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ntx {
namespace {


const std::vector<dbf::FieldDef> kFields = {
    {"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},    {"WN", 'N', 12, 2},
    {"DATA_K", 'D', 8, 0}, {"NRDOW", 'N', 6, 0}, {"NAZWA", 'C', 12, 0},
};

class NtxOrderTest : public testing::Test {
 protected:
  void SetUp() override { ntx_test::start_tables(areas_); }
  void TearDown() override { areas_.close_all(); }

  dbf::WorkArea& table(bool shared = false) {
    dbf::Status s = dbf::Table::create(dir_.file("OBROTY.DBF"), kFields);
    EXPECT_TRUE(s.is_ok());
    s = areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{shared, false});
    EXPECT_TRUE(s.is_ok()) << xb::cp852_to_utf8(s.to_string());
    return *areas_.area(1);
  }

  struct Rec {
    std::string konto;
    double wn = 0;
    std::string nazwa;  // UTF-8
  };
  void add(dbf::WorkArea& a, const Rec& r) {
    ASSERT_OK(a.append_blank());
    ASSERT_OK(a.put("KONTO", xb::Value(r.konto)));
    ASSERT_OK(a.put("WN", xb::Value::num(r.wn, 12, 2)));
    ASSERT_OK(a.put("NAZWA", xb::Value(xb::pl(r.nazwa))));
  }

  // INDEX ON: builds and adds the order (controlling when it is the first).
  dbf::Status index_on(dbf::WorkArea& a, dbf::IndexSpec spec) {
    if (spec.file.find('/') == std::string::npos) spec.file = dir_.file(spec.file);
    std::unique_ptr<dbf::Order> o;
    dbf::Status s = a.driver()->create_order(a, spec, &o);
    if (s) a.add_order(std::move(o));
    return s;
  }

  // Record numbers from the top of the controlling order.
  std::vector<uint32_t> walk(dbf::WorkArea& a) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof() && out.size() < 100000) {
      out.push_back(a.recno());
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return out;
  }
  std::vector<uint32_t> walk_back(dbf::WorkArea& a) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(a.go_bottom().is_ok());
    while (!a.bof() && !a.eof() && out.size() < 100000) {
      out.push_back(a.recno());
      EXPECT_TRUE(a.skip(-1).is_ok());
    }
    return out;
  }

  // The verifier on order n, answering its records in key order.
  std::vector<uint32_t> verified(dbf::WorkArea& a, int n) {
    auto* o = dynamic_cast<NtxOrder*>(a.order(n));
    EXPECT_NE(o, nullptr);
    EXPECT_TRUE(o->last_error().is_ok()) << xb::cp852_to_utf8(o->last_error().description());
    EXPECT_TRUE(o->file().lock(false).is_ok());
    auto rep = verify_ntx(o->file(), {.strict = true, .max_recno = a.reccount()});
    (void)o->file().unlock();
    EXPECT_TRUE(rep.is_ok()) << xb::cp852_to_utf8(rep.status().description());
    return rep.is_ok() ? rep->recnos : std::vector<uint32_t>{};
  }

  xb::SettingsScope settings_;
  ntx_test::TempDir dir_;
  dbf::WorkAreas areas_;
};

TEST_F(NtxOrderTest, PolishKeysInCollationOrder) {
  dbf::WorkArea& a = table();
  const char* names[] = {"Żaba",  "zając", "Łukasz", "Lech",  "Ala",  "Ąka",  "ćma",
                         "Cyryl", "Środa", "Szymon", "Zenon", "Ósmy", "Oskar"};
  for (const char* n : names) add(a, {"1", 0, n});
  ASSERT_OK(index_on(a, {.file = "NAZ.NTX", .key = "UPPER(NAZWA)"}));
  std::vector<std::string> got;
  for (uint32_t r : walk(a)) got.push_back(names[r - 1]);
  EXPECT_EQ(got, (std::vector<std::string>{"Ala", "Ąka", "Cyryl", "ćma", "Lech", "Łukasz", "Oskar",
                                           "Ósmy", "Szymon", "Środa", "zając", "Zenon", "Żaba"}));
  EXPECT_EQ(verified(a, 1), walk(a));
  ASSERT_OK(a.seek(xb::Value(xb::pl("Ł")), false));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(a.recno(), 3u);
}

TEST_F(NtxOrderTest, OrderListTextsAndKeyValues) {
  dbf::WorkArea& a = table();
  add(a, {"201", 5, "A"});
  ASSERT_OK(index_on(a, {.file = "K1.NTX", .key = "KONTO+MM"}));
  ASSERT_OK(index_on(a, {.file = "K2.NTX", .key = "WN", .for_cond = "WN>0"}));
  EXPECT_EQ(a.order_count(), 2);
  EXPECT_EQ(a.order(1)->key_text(), "KONTO+MM");
  EXPECT_EQ(a.order(2)->for_text(), "WN>0");
  EXPECT_EQ(a.order(2)->file_name(), dir_.file("K2.NTX"));
  ASSERT_OK(a.set_order(2));
  ASSERT_OK(a.go_top());
  xb::Value k = a.controlling()->key_value();
  ASSERT_TRUE(k.is_num());
  EXPECT_EQ(k.num(), 5);
  // Reopened from the files, the same texts.
  a.clear_orders();
  EXPECT_EQ(a.order_count(), 0);
  ASSERT_OK(a.add_order_file(dir_.file("K2.NTX")));
  ASSERT_OK(a.add_order_file(dir_.file("K1.NTX")));
  EXPECT_EQ(a.order(1)->key_text(), "WN");
  EXPECT_EQ(a.order(2)->key_text(), "KONTO+MM");
  EXPECT_EQ(dynamic_cast<NtxOrder*>(a.order(1))->key_type(), KeyType::Num);
}

TEST_F(NtxOrderTest, NumericAndDateKeysOrderByValue) {
  dbf::WorkArea& a = table();
  const double wn[] = {12.5, -10, 0, -0.5, 999.99, -5, 3};
  const int day[] = {5, 1, 30, 2, 0, 15, 3};  // 0: empty date
  for (int i = 0; i < 7; ++i) {
    add(a, {"1", wn[i], "x"});
    ASSERT_OK(a.put("DATA_K", xb::Value(day[i] ? xb::make_date(2024, 1 + i, day[i]) : xb::Date{})));
  }
  ASSERT_OK(index_on(a, {.file = "WN.NTX", .key = "WN"}));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 6, 4, 3, 7, 1, 5}));
  ASSERT_OK(index_on(a, {.file = "D.NTX", .key = "DATA_K"}));
  ASSERT_OK(a.set_order(2));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{5, 1, 2, 3, 4, 6, 7}));
  ASSERT_OK(a.set_order(1));
  ASSERT_OK(a.seek(xb::Value::num(-0.5, 12, 2), false));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(a.recno(), 4u);
  ASSERT_OK(a.set_order(2));
  ASSERT_OK(a.seek(xb::Value(xb::make_date(2024, 3, 30)), false));
  EXPECT_EQ(a.recno(), 3u);
}

TEST_F(NtxOrderTest, DescendingUniqueAndDuplicatesInRecordOrder) {
  dbf::WorkArea& a = table();
  const char* k[] = {"300", "100", "200", "100", "300", "100"};
  for (const char* s : k) add(a, {s, 0, "x"});
  ASSERT_OK(index_on(a, {.file = "A.NTX", .key = "KONTO"}));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 4, 6, 3, 1, 5}));
  ASSERT_OK(index_on(a, {.file = "D.NTX", .key = "KONTO", .descending = true}));
  ASSERT_OK(a.set_order(2));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{1, 5, 3, 2, 4, 6}));
  EXPECT_EQ(walk_back(a), (std::vector<uint32_t>{6, 4, 2, 3, 5, 1}));
  ASSERT_OK(index_on(a, {.file = "U.NTX", .key = "KONTO", .unique = true}));
  ASSERT_OK(a.set_order(3));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 3, 1}));
  // A new duplicate goes after the existing ones; the unique index keeps
  // the first record of a key only.
  add(a, {"100", 0, "x"});
  ASSERT_OK(a.commit());
  ASSERT_OK(a.set_order(1));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 4, 6, 7, 3, 1, 5}));
  ASSERT_OK(a.set_order(3));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 3, 1}));
  add(a, {"150", 0, "x"});
  ASSERT_OK(a.commit());
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 8, 3, 1}));
  for (int n = 1; n <= 3; ++n) verified(a, n);
}

TEST_F(NtxOrderTest, SoftSeekLandsOnTheNextKeyOrAtTheEnd) {
  dbf::WorkArea& a = table();
  for (const char* s : {"100", "300", "200"}) add(a, {s, 0, "x"});
  ASSERT_OK(index_on(a, {.file = "A.NTX", .key = "KONTO"}));
  struct Case {
    const char* key;
    bool soft;
    bool last;
    uint32_t rec;
    bool found;
    bool eof;
  };
  const Case cases[] = {
      {"200", false, false, 3, true, false}, {"2", false, false, 3, true, false},
      {"150", false, false, 4, false, true}, {"150", true, false, 3, false, false},
      {"400", true, false, 4, false, true},  {"", false, false, 1, true, false},
      {"1", false, true, 1, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_OK(a.seek(xb::Value(c.key), c.soft, c.last));
    EXPECT_EQ(a.recno(), c.rec) << c.key << (c.soft ? " soft" : "");
    EXPECT_EQ(a.found(), c.found) << c.key;
    EXPECT_EQ(a.eof(), c.eof) << c.key;
  }
  ASSERT_OK(a.seek(xb::Value("150"), true));
  ASSERT_OK(a.skip(1));
  EXPECT_EQ(a.recno(), 2u);
}

TEST_F(NtxOrderTest, ForIndexGainsAndLosesRecordsAsFieldsChange) {
  dbf::WorkArea& a = table();
  for (int i = 1; i <= 6; ++i) add(a, {"K" + std::to_string(i), double(i % 2 ? i : -i), "x"});
  ASSERT_OK(index_on(a, {.file = "F.NTX", .key = "KONTO", .for_cond = "WN>0 .AND. !DELETED()"}));
  EXPECT_EQ(verified(a, 1), (std::vector<uint32_t>{1, 3, 5}));
  ASSERT_OK(a.go_to(2));
  ASSERT_OK(a.put("WN", xb::Value::num(7, 12, 2)));  // enters
  ASSERT_OK(a.go_to(3));
  ASSERT_OK(a.put("WN", xb::Value::num(-1, 12, 2)));  // leaves
  ASSERT_OK(a.go_to(5));
  ASSERT_OK(a.delete_record());  // leaves by deletion
  ASSERT_OK(a.go_to(1));
  ASSERT_OK(a.put("KONTO", xb::Value("K9")));  // stays, new key
  ASSERT_OK(a.commit());
  EXPECT_EQ(verified(a, 1), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 1}));
  ASSERT_OK(a.go_to(5));
  ASSERT_OK(a.recall());
  ASSERT_OK(a.commit());
  EXPECT_EQ(verified(a, 1), (std::vector<uint32_t>{2, 5, 1}));
}

TEST_F(NtxOrderTest, ScopeAndProgressOfTheBuild) {
  dbf::WorkArea& a = table();
  for (int i = 1; i <= 100; ++i) add(a, {std::to_string(1000 + i), double(i), "x"});
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  auto track = [&](uint64_t d, uint64_t t) { progress.emplace_back(d, t); };
  ASSERT_OK(index_on(a, {.file = "ALL.NTX", .key = "KONTO", .progress = track}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (std::pair<uint64_t, uint64_t>{100, 100}));
  EXPECT_LE(progress.size(), 51u);  // every 100/40 records
  ASSERT_OK(a.go_to(10));
  ASSERT_OK(index_on(a, {.file = "R.NTX", .key = "KONTO", .while_cond = "WN<20", .rest = true}));
  EXPECT_EQ(verified(a, 2).size(), 10u);  // records 10..19
  ASSERT_OK(a.set_order(0));
  ASSERT_OK(a.go_to(50));
  ASSERT_OK(index_on(a, {.file = "N.NTX", .key = "KONTO", .next = 5, .rest = true}));
  EXPECT_EQ(verified(a, 3), (std::vector<uint32_t>{50, 51, 52, 53, 54}));
}

TEST_F(NtxOrderTest, MaintenanceKeepsEveryOpenOrderExact) {
  dbf::WorkArea& a = table();
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO+MM"}));
  ASSERT_OK(index_on(a, {.file = "W.NTX", .key = "STR(WN,12,2)", .descending = true}));
  ASSERT_OK(index_on(a, {.file = "F.NTX", .key = "NAZWA", .for_cond = "WN<0"}));
  std::mt19937 rng(11);
  for (int i = 0; i < 1500; ++i) {
    if (a.reccount() < 50 || rng() % 3 == 0) {
      add(a, {std::to_string(rng() % 300), double(int(rng() % 2000) - 1000) / 10,
              "n" + std::to_string(rng() % 50)});
    } else {
      ASSERT_OK(a.go_to(1 + rng() % a.reccount()));
      switch (rng() % 3) {
        case 0: ASSERT_OK(a.put("KONTO", xb::Value(std::to_string(rng() % 300)))); break;
        case 1:
          ASSERT_OK(a.put("WN", xb::Value::num(double(int(rng() % 2000) - 1000) / 10, 12, 2)));
          break;
        case 2: ASSERT_OK(a.deleted() ? a.recall() : a.delete_record()); break;
      }
    }
  }
  ASSERT_OK(a.commit());
  for (int n = 1; n <= 3; ++n) {
    std::vector<uint32_t> got = verified(a, n);
    std::vector<uint32_t> want;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      ASSERT_OK(a.go_to(r));
      xb::Value wn;
      ASSERT_OK(a.get("WN", wn));
      if (n != 3 || wn.num() < 0) want.push_back(r);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << "order " << n;
    // The order walks the same records as a fresh build would.
    ASSERT_OK(a.set_order(n));
    std::vector<uint32_t> walked = walk(a);
    ASSERT_OK(index_on(a, {.file = "X.NTX",
                           .key = a.order(n)->key_text(),
                           .for_cond = a.order(n)->for_text(),
                           .descending = a.order(n)->descending()}));
    ASSERT_OK(a.set_order(a.order_count()));
    std::vector<uint32_t> rebuilt = walk(a);
    a.clear_orders();
    for (const char* f : {"K.NTX", "W.NTX", "F.NTX"}) ASSERT_OK(a.add_order_file(dir_.file(f)));
    // Equal keys may differ in order between a maintained and a rebuilt index.
    std::sort(walked.begin(), walked.end());
    std::sort(rebuilt.begin(), rebuilt.end());
    EXPECT_EQ(walked, rebuilt) << "order " << n;
  }
}

TEST_F(NtxOrderTest, DamagedIndexIsReportedAndRebuilt) {
  dbf::WorkArea& a = table();
  for (int i = 1; i <= 300; ++i) add(a, {std::to_string(i), 0, "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  a.clear_orders();
  auto bytes = ntx_test::read_file(dir_.file("K.NTX"));
  ntx_test::w32(bytes, 4, 77 * 1024);  // root beyond the end
  ntx_test::write_file(dir_.file("K.NTX"), bytes);
  dbf::Status s = a.add_order_file(dir_.file("K.NTX"));
  EXPECT_EQ(s.gen_code(), xb::kGenCorruption);
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  EXPECT_EQ(verified(a, 1).size(), 300u);
}

// A seek, a walk or a step back that meets a damaged page answers the
// damage (general code 32), shared and exclusive: "not found" or an early
// end would look like records that do not exist.
TEST_F(NtxOrderTest, DamageMetByASeekOrWalkIsAnsweredNotTakenForNotFound) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkArea& a = table(shared);
    if (shared) ASSERT_OK(a.lock_file());
    for (int i = 1; i <= 300; ++i) add(a, {"K" + std::to_string(1000 + i), 0, "x"});
    ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
    a.clear_orders();
    auto bytes = ntx_test::read_file(dir_.file("K.NTX"));
    ASSERT_NE(ntx_test::r32(bytes, 4), 1024u);  // page 1024 is the first leaf, not the root
    bytes[1024] = 0xFF;  // its key count beyond the page's capacity
    bytes[1025] = 0x7F;
    ntx_test::write_file(dir_.file("K.NTX"), bytes);
    ASSERT_OK(a.add_order_file(dir_.file("K.NTX")));
    ASSERT_OK(a.set_order(1));
    // A key in a sound part of the tree is still found.
    ASSERT_OK(a.seek(xb::Value("K1300"), false));
    EXPECT_TRUE(a.found());
    const std::vector<std::pair<const char*, std::function<dbf::Status()>>> moves = {
        {"seek", [&] { return a.seek(xb::Value("K1001"), false); }},
        {"soft seek", [&] { return a.seek(xb::Value("K1"), true); }},
        {"go top", [&] { return a.go_top(); }},
        {"walk back", [&] {
           dbf::Status s = a.go_bottom();
           while (s && !a.bof()) s = a.skip(-1);
           return s;
         }},
        {"walk from a seek", [&] {
           dbf::Status s = a.seek(xb::Value("K1290"), false);
           while (s && !a.bof()) s = a.skip(-1);
           return s;
         }},
    };
    for (const auto& [what, move] : moves) {
      dbf::Status s = move();
      EXPECT_EQ(s.gen_code(), xb::kGenCorruption) << what << ": " << xb::cp852_to_utf8(s.to_string());
    }
    if (shared) ASSERT_OK(a.unlock());
    areas_.close_all();
    std::filesystem::remove(dir_.file("K.NTX"));
    std::filesystem::remove(dir_.file("OBROTY.DBF"));
  }
}

TEST_F(NtxOrderTest, RebuildRefusedWhileAnotherHandleHasTheFile) {
  dbf::WorkArea& a = table();
  add(a, {"1", 0, "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  // The order of area 1 holds the file: a second build cannot replace it.
  std::unique_ptr<dbf::Order> o;
  dbf::IndexSpec spec{.file = dir_.file("K.NTX"), .key = "NAZWA"};
  dbf::Status s = a.driver()->create_order(a, spec, &o);
  EXPECT_EQ(s.os_code(), 32);
  EXPECT_EQ(a.order(1)->key_text(), "KONTO");
}

TEST_F(NtxOrderTest, ChangeByAnotherProcessIsSeenAfterLocking) {
  dbf::WorkArea& a = table(true);
  ASSERT_OK(a.lock_file());
  for (int i = 1; i <= 400; ++i) add(a, {std::to_string(10000 + i * 2), 0, "x"});
  ASSERT_OK(a.commit());
  ASSERT_OK(a.unlock());
  // Exclusive use of the table is not needed to build: the file is new.
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  EXPECT_EQ(walk(a).size(), 400u);  // pages now cached here

  pid_t pid = fork();
  if (pid == 0) {
    bool ok = true;
    {
      dbf::WorkAreas other;
      other.install();
      ok = other.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}).is_ok();
      dbf::WorkArea& b = *other.area(1);
      ok = ok && b.add_order_file(dir_.file("K.NTX")).is_ok();
      for (int i = 1; ok && i <= 300; ++i) {
        ok = b.append_blank().is_ok() &&
             b.put("KONTO", xb::Value(std::to_string(10000 + i * 2 + 1))).is_ok() &&
             b.commit().is_ok();
      }
      ok = ok && b.unlock().is_ok();
      other.close_all();
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_OK(a.seek(xb::Value("10301"), false));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(a.recno(), 550u);
  std::vector<uint32_t> all = walk(a);
  EXPECT_EQ(all.size(), 700u);
  EXPECT_EQ(verified(a, 1).size(), 700u);
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

TEST_F(NtxOrderTest, FailedKeyExpressionIsReportedByCommit) {
  dbf::WorkArea& a = table();
  add(a, {"1", 5, "x"});
  ASSERT_OK(
      index_on(a, {.file = "K.NTX", .key = "KONTO", .for_cond = "IIF(WN>100, BRAKZMIENNEJ, .T.)"}));
  ASSERT_OK(a.commit());
  ASSERT_OK(a.put("WN", xb::Value::num(200, 12, 2)));
  EXPECT_FALSE(a.commit().is_ok());            // COMMIT answers the order's failure
  EXPECT_TRUE(a.order(1)->commit().is_ok());  // reported once
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

TEST_F(NtxOrderTest, HiddenRecordsAreSkippedThroughTheOrder) {
  dbf::WorkArea& a = table();
  for (const char* s : {"100", "100", "200", "300", "050"}) add(a, {s, 0, "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  ASSERT_OK(a.go_to(1));
  ASSERT_OK(a.delete_record());
  ASSERT_OK(a.go_to(5));
  ASSERT_OK(a.delete_record());
  ASSERT_OK(a.commit());
  xb::settings().deleted = true;
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 3, 4}));
  ASSERT_OK(a.seek(xb::Value("100"), false));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(a.recno(), 2u);
  auto cond = xb::eval::compile("KONTO<>'200'");
  ASSERT_TRUE(cond.ok());
  a.set_filter(cond.expr->as_block(), "KONTO<>'200'");
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(walk_back(a), (std::vector<uint32_t>{4, 2}));
  ASSERT_OK(a.seek(xb::Value("200"), true));
  EXPECT_FALSE(a.found());
  EXPECT_EQ(a.recno(), 4u);
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// An open that names the texts it expects compares them with the file's on
// the handle it then compiles them from; other texts leave no order.
TEST_F(NtxOrderTest, CheckedOpenComparesTheStoredTextsOnItsOwnHandle) {
  dbf::WorkArea& a = table();
  add(a, {"1", 1, "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO+MM", .for_cond = "WN>0"}));
  struct Case {
    dbf::IndexTexts expect;
    bool matched;
  };
  const Case cases[] = {
      {{"konto+mm", "wn>0"}, true},
      {{"KONTO+MM", ""}, false},
      {{"KONTO", "WN>0"}, false},
      {{"KONTO+MM ", "WN>0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect.key + " FOR " + c.expect.for_cond);
    a.clear_orders();
    bool matched = !c.matched;
    ASSERT_OK(a.add_order_file(dir_.file("K.NTX"), &c.expect, &matched));
    EXPECT_EQ(matched, c.matched);
    ASSERT_EQ(a.order_count(), c.matched ? 1u : 0u);
    if (c.matched) {
      EXPECT_EQ(a.order(1)->key_text(), "KONTO+MM");
    }
  }
  a.clear_orders();
  const dbf::IndexTexts any{"KONTO+MM", ""};
  EXPECT_EQ(a.add_order_file(dir_.file("BRAK.NTX"), &any).gen_code(), xb::kGenOpen);
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

TEST_F(NtxOrderTest, PackAndZapKeepOpenOrdersExact) {
  dbf::WorkArea& a = table();
  for (int i = 1; i <= 200; ++i) add(a, {std::to_string(1000 - i), double(i), "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  for (uint32_t r = 1; r <= 200; r += 3) {
    ASSERT_OK(a.go_to(r));
    ASSERT_OK(a.delete_record());
  }
  ASSERT_OK(a.pack());
  ASSERT_EQ(a.reccount(), 133u);
  std::vector<uint32_t> got = verified(a, 1);
  std::vector<uint32_t> want;
  for (uint32_t r = 133; r >= 1; --r) want.push_back(r);  // keys fall as records rise
  EXPECT_EQ(got, want);
  ASSERT_OK(a.zap());
  EXPECT_TRUE(verified(a, 1).empty());
  add(a, {"5", 1, "x"});
  ASSERT_OK(a.commit());
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// PACK rebuilds every open order in bulk, with its own key, FOR, unique and
// descending, in its place of the order list and with the controlling order
// kept.  A rebuild that fails after the table was rewritten removes the old
// index files it did not replace: they describe the old record numbers.
class NtxPackTest : public NtxOrderTest {
 protected:
  // 300 records, every third deleted; keys fall as record numbers rise.
  dbf::WorkArea& packable() {
    dbf::WorkArea& a = table();
    for (int i = 1; i <= 300; ++i) {
      add(a, {std::to_string(10000 - i), double(i % 97), "x"});
      if (i % 3 == 0) {
        EXPECT_TRUE(a.delete_record().is_ok());
      }
    }
    return a;
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(NtxPackTest, OrdersAfterPackAreAFreshBuild) {
  dbf::WorkArea& a = packable();
  const dbf::IndexSpec konto{.file = "K1.NTX", .key = "KONTO"};
  const dbf::IndexSpec wn{.file = "K2.NTX", .key = "STR(WN,12,2)", .for_cond = "WN>50",
                          .descending = true, .unique = true};
  ASSERT_OK(index_on(a, konto));
  ASSERT_OK(index_on(a, wn));
  ASSERT_OK(a.set_order(2));
  ASSERT_OK(a.pack());
  ASSERT_EQ(a.reccount(), 200u);

  // The same list, texts and controlling order.
  ASSERT_EQ(a.order_count(), 2);
  EXPECT_EQ(a.order_number(), 2);
  EXPECT_EQ(a.order(1)->file_name(), dir_.file("K1.NTX"));
  EXPECT_EQ(a.order(2)->file_name(), dir_.file("K2.NTX"));
  EXPECT_EQ(a.order(2)->for_text(), "WN>50");
  EXPECT_TRUE(a.order(2)->descending());
  EXPECT_TRUE(a.order(2)->unique());
  EXPECT_EQ(folder(), (std::vector<std::string>{"K1.NTX", "K2.NTX", "OBROTY.DBF"}));  // no scratch left

  // Built anew on the packed table (orders 3 and 4), the files are the
  // same, byte for byte and by the verifier.
  dbf::IndexSpec fresh_konto = konto, fresh_wn = wn;
  fresh_konto.file = "F1.NTX";
  fresh_wn.file = "F2.NTX";
  ASSERT_OK(index_on(a, fresh_konto));
  ASSERT_OK(index_on(a, fresh_wn));
  EXPECT_EQ(ntx_test::read_file(dir_.file("K1.NTX")), ntx_test::read_file(dir_.file("F1.NTX")));
  EXPECT_EQ(ntx_test::read_file(dir_.file("K2.NTX")), ntx_test::read_file(dir_.file("F2.NTX")));
  std::vector<uint32_t> by_konto = verified(a, 1);
  EXPECT_EQ(by_konto, verified(a, 3));
  ASSERT_EQ(by_konto.size(), 200u);
  EXPECT_EQ(by_konto.front(), 200u);
  std::vector<uint32_t> by_wn = verified(a, 2);
  EXPECT_EQ(by_wn, verified(a, 4));
  ASSERT_FALSE(by_wn.empty());
  EXPECT_LT(by_wn.size(), 200u);
  EXPECT_EQ(walk(a), by_wn);  // the controlling order moves the area
}

TEST_F(NtxPackTest, FailedRebuildRemovesTheOutOfDateIndexFiles) {
  static bool fails = false;
  xb::routines::define("KLUCZTEST", [](xb::Args args) -> xb::Value {
    if (!fails) return xb::arg(args, 0);
    xb::Error e;
    e.gen_code = xb::kGenArg;
    e.description = "KLUCZTEST";
    return xb::raise_or_break(e);
  });
  dbf::WorkArea& a = packable();
  ASSERT_OK(index_on(a, {.file = "K1.NTX", .key = "KONTO"}));
  ASSERT_OK(index_on(a, {.file = "K2.NTX", .key = "KLUCZTEST(KONTO)"}));
  ASSERT_OK(a.commit());
  const auto old_konto = ntx_test::read_file(dir_.file("K1.NTX"));
  const auto old_test = ntx_test::read_file(dir_.file("K2.NTX"));
  fails = true;
  dbf::Status s = a.pack();
  fails = false;
  EXPECT_FALSE(s.is_ok());
  EXPECT_EQ(a.reccount(), 200u);  // the table itself was packed
  // Neither old file is left (the next open builds what is missing), nor
  // any scratch file; the out-of-date orders are no longer used.
  EXPECT_EQ(folder(), (std::vector<std::string>{"OBROTY.DBF"}));
  EXPECT_EQ(a.order_count(), 0);
}

// Every write, sync, rename and removal of PACK fails in turn, to the end
// of the operation: an index file left behind always describes the table
// as it then is (the old one when the table was not swapped, a fresh build
// when it was).
TEST_F(NtxPackTest, NoFailedStepLeavesAnOutOfDateIndex) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int after_swap = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    ASSERT_LT(n, 500);
    areas_.close_all();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    dbf::WorkArea& a = packable();
    ASSERT_OK(index_on(a, {.file = "K1.NTX", .key = "KONTO"}));
    ASSERT_OK(index_on(a, {.file = "K2.NTX", .key = "STR(WN,12,2)"}));
    ASSERT_OK(a.commit());
    faults.fail_nth(n);
    dbf::Status s = a.pack();
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (!fired) { EXPECT_TRUE(s.is_ok()) << xb::cp852_to_utf8(s.to_string()); }
    areas_.close_all();
    ASSERT_OK(areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{}));
    dbf::WorkArea& b = *areas_.area(1);
    if (!s && b.reccount() == 200u) ++after_swap;
    for (const char* name : {"K1.NTX", "K2.NTX"}) {
      if (!dbf::file_exists(dir_.file(name))) continue;
      ASSERT_OK(b.add_order_file(dir_.file(name)));
      EXPECT_EQ(verified(b, b.order_count()).size(), b.reccount()) << name;
    }
    if (!fired) break;
  }
  areas_.close_all();
  EXPECT_GE(after_swap, 2);  // both index renames
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// An index file that cannot grow (the file size limit stops it at its
// first two pages): shared, the very step whose key did not reach the file
// fails; exclusive, the close that could not write the keys fails.  Run in
// a child process, which alone has the limit; it ends with 3 when a step
// that broke the index answered success.
TEST_F(NtxOrderTest, IndexWriteFailureIsNeverReportedAsSuccess) {
  const std::string table_file = dir_.file("T.DBF"), index_file = dir_.file("T.NTX");
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    areas_.close_all();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    // Records of 11 bytes: the table stays far below the limit.
    const std::vector<dbf::FieldDef> fields = {{"KONTO", 'C', 10, 0}};
    ASSERT_OK(dbf::Table::create(table_file, fields));
    ASSERT_OK(areas_.use(1, table_file, "", dbf::OpenMode{}));
    ASSERT_OK(index_on(*areas_.area(1), {.file = index_file, .key = "KONTO"}));
    areas_.close_all();
    ASSERT_EQ(std::filesystem::file_size(index_file), 2048u);
    pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      int code = 0;  // 0: every step answered ok, 1: a failure was answered
      bool silent = false;
      {
        dbf::WorkAreas own;
        own.install();
        if (!own.use(1, table_file, "", dbf::OpenMode{shared, false}).is_ok()) _exit(2);
        dbf::WorkArea& b = *own.area(1);
        if (!b.add_order_file(index_file).is_ok()) _exit(2);
        auto* o = dynamic_cast<NtxOrder*>(b.order(1));
        struct rlimit limit {2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The step during which the index file broke must fail.
        auto step = [&](const std::function<dbf::Status()>& call) {
          const bool was_broken = !o->file().broken().is_ok();
          dbf::Status s = call();
          if (!s.is_ok()) code = 1;
          if (s.is_ok() && !was_broken && !o->file().broken().is_ok()) silent = true;
        };
        for (int i = 0; o && i < 100; ++i) {
          step([&] { return b.append_blank(); });
          step([&] { return b.put("KONTO", xb::Value("K" + std::to_string(1000 + i))); });
          step([&] { return b.unlock(); });
        }
        if (!own.close(1).is_ok()) code = 1;
      }
      _exit(silent ? 3 : code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

// A free-list head that points at a page with keys (a live page) is damage:
// the insert that would reuse it fails as a damaged index and the file's
// keys are not overwritten.
TEST_F(NtxOrderTest, LivePageOnTheFreeListIsDamageNotReused) {
  dbf::WorkArea& a = table();
  for (int i = 0; i < 200; ++i) add(a, {"K" + std::to_string(1000 + i), 0, "x"});
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  a.clear_orders();
  auto bytes = ntx_test::read_file(dir_.file("K.NTX"));
  const uint32_t root = ntx_test::r32(bytes, 4);
  ASSERT_GT(bytes.size(), 3u * 1024);
  ntx_test::w32(bytes, 8, root == 1024 ? 2048 : 1024);  // free list -> a live page
  ntx_test::write_file(dir_.file("K.NTX"), bytes);
  ASSERT_OK(a.add_order_file(dir_.file("K.NTX")));
  int damaged = 0;
  for (int i = 0; i < 60; ++i) {
    dbf::Status s = a.append_blank();
    if (s) s = a.put("KONTO", xb::Value("A" + std::to_string(1000 + i)));
    if (s) s = a.commit();
    if (s.gen_code() == xb::kGenCorruption) ++damaged;
  }
  EXPECT_GT(damaged, 0);
  areas_.close_all();
  // The keys that were there are all still reachable.
  ASSERT_OK(areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{}));
  dbf::WorkArea& b = *areas_.area(1);
  ASSERT_OK(b.add_order_file(dir_.file("K.NTX")));
  for (int i = 0; i < 200; i += 7) {
    ASSERT_OK(b.seek(xb::Value("K" + std::to_string(1000 + i)), false));
    EXPECT_TRUE(b.found()) << i;
    EXPECT_EQ(b.recno(), uint32_t(i + 1));
  }
}

// Built and rebuilt index files get the permissions of a plain create, so
// that other accounts sharing the folder can open them.
// INDEX ON over an existing index fails at every create, write, flush and
// rename in turn, to the end of the build: each failure is reported, the
// old index file is byte for byte as it was and no scratch file is left.
TEST_F(NtxPackTest, IndexBuildKeepsTheOldFileAtEveryFailure) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  dbf::WorkArea& a = packable();
  ASSERT_OK(a.commit());
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  a.clear_orders();
  const auto old_bytes = ntx_test::read_file(dir_.file("K.NTX"));
  int failed = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    ASSERT_LT(n, 200);
    faults.fail_nth(n, plat::FaultyFs::kAll);
    dbf::Status s = index_on(a, {.file = "K.NTX", .key = "STR(WN,12,2)+KONTO"});
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (!fired) {
      ASSERT_OK(s);
      break;
    }
    ++failed;
    EXPECT_FALSE(s.is_ok());
    if (ntx_test::read_file(dir_.file("K.NTX")) != old_bytes) {
      // Only a failure after the rename leaves the new file, and it is whole.
      ASSERT_OK(a.add_order_file(dir_.file("K.NTX")));
      EXPECT_EQ(verified(a, a.order_count()).size(), a.reccount());
    }
    a.clear_orders();
    EXPECT_EQ(folder(), (std::vector<std::string>{"K.NTX", "OBROTY.DBF"}));
  }
  EXPECT_GE(failed, 4);  // scratch create, page writes, flush, rename
  EXPECT_EQ(verified(a, a.order_count()).size(), a.reccount());
  areas_.close_all();
}

// Key writes of an exclusive table fail at every write and flush in turn,
// to the end of the work: a run whose fault came never answers success at
// every step, and the close after it does not crash.
TEST_F(NtxPackTest, FailedKeyWriteIsAlwaysReported) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    ASSERT_LT(n, 500);
    areas_.close_all();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    dbf::WorkArea& a = table();
    ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
    faults.fail_nth(n);
    bool all_ok = true;
    for (int i = 0; i < 400; ++i) {
      all_ok &= a.append_blank().is_ok();
      all_ok &= a.put("KONTO", xb::Value(std::to_string(5000 - i))).is_ok();
    }
    all_ok &= a.commit().is_ok();
    all_ok &= areas_.close(1).is_ok();
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (!fired) {
      EXPECT_TRUE(all_ok);
      break;
    }
    EXPECT_FALSE(all_ok);
  }
  areas_.close_all();
}

// Closing syncs an index only when this station wrote to it: one that was
// only read (seeks, walks, in exclusive and shared use) costs no write and
// no disk flush; one whose keys changed is written and synced.
TEST_F(NtxOrderTest, IndexOnlyReadIsNotWrittenOrSyncedAtClose) {
  struct Case {
    const char* what;
    bool shared;
    bool change;  // a key changes before the close
    bool written;
  };
  const Case cases[] = {{"exclusive, read", false, false, false},
                        {"shared, read", true, false, false},
                        {"exclusive, key changed", false, true, true},
                        {"shared, key changed", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    areas_.close_all();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    dbf::WorkArea& a = table();
    for (int i = 0; i < 300; ++i) add(a, {std::to_string(1000 + i * 7 % 300), 1.0 * i, "x"});
    ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
    areas_.close_all();

    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    ASSERT_OK(areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{c.shared, false}));
    dbf::WorkArea& b = *areas_.area(1);
    ASSERT_OK(b.add_order_file(dir_.file("K.NTX")));
    faults.fail_nth(1 << 30, plat::FaultyFs::kWrite | plat::FaultyFs::kSync);  // counts, never fails
    EXPECT_EQ(walk(b).size(), 300u);
    ASSERT_OK(b.seek(xb::Value(std::string("1007")), false));
    EXPECT_TRUE(b.found());
    if (c.change) {
      if (c.shared) ASSERT_OK(b.lock_record());
      ASSERT_OK(b.put("KONTO", xb::Value(std::string("0999"))));
    }
    ASSERT_OK(areas_.close(1));
    EXPECT_EQ(faults.seen() > 0, c.written) << faults.seen() << " writes and syncs";
    faults.fail_nth(0);
  }
}

// The key texts whose keys the build reads straight from the record bytes,
// and texts that look alike but are left to the evaluator.
TEST_F(NtxOrderTest, KeyTextsReadFromRecordBytes) {
  dbf::WorkArea& a = table();
  const struct {
    const char* key;
    bool plan;
  } cases[] = {{"KONTO", true},           {"KONTO+MM", true},         {"FIELD->KONTO+obroty->MM", true},
               {"STR(NRDOW,6)", true},    {"STR(NRDOW,6,0)", true},   {"STR(WN,12,2)", true},
               {"DTOS(DATA_K)", true},    {" konto + str(nrdow,6) ", true},
               {"STR(NRDOW,7)", false},   {"STR(WN,12)", false},      {"STR(NRDOW)", false},
               {"UPPER(KONTO)", false},   {"KONTO+'A'", false},       {"WN", false},
               {"DATA_K", false},         {"X->KONTO", false},        {"NOFIELD", false},
               {"KONTO+", false},         {"KONTO MM", false},        {"DTOS(KONTO)", false},
               {"STR(KONTO,13)", false},  {"STR(WN,12,2", false},     {"", false}};
  for (const auto& c : cases) EXPECT_EQ(KeyPlan::make(c.key, a).has_value(), c.plan) << c.key;
}

// The build reads the usual key shapes straight from the record bytes.
// Differential: every key text gives the same keys in the same order as
// the evaluator gives them (the same key built with FOR .T., which always
// evaluates), over stored texts in every form other programs write:
// leading zeros, a bare point, negative zero, blanks and NULs, overflow
// stars, more digits than a double holds, dates that are no calendar day.
TEST_F(NtxOrderTest, KeysReadFromRecordBytesMatchTheEvaluator) {
  dbf::WorkArea& a = table();
  const char* konto[] = {"200-01", "\xA5la", "ala", "  x", "", "Zz\xBE", "200-01\0\0", "\x80\x81"};
  const char* nrdow[] = {"     1", "    -0", "000012", "   012", "  -  5", "******", "      ", "  1 2 ",
                         "-12345", "   0  ", "     0", "12345 ", "     -", "   +12", "\0\0\0\0\0" "1",
                         "999999", "-99999", "    -1", "  1.00", "  -0.0"};
  const char* wn[] = {"        0.50", "         .50", "       -0.00", "      -12.50", "  12.5      ",
                      "999999999.99", "        1,50", "       00.50", "       12.5 ", "     1234.56",
                      "************", "            ", "       -0.01", "  -999999.99", "        7.00"};
  const char* data[] = {"20260230", "20260228", "20240229", "20230229", "00000000", "        ", "0999 101",
                        "19991231", "2026 1 1", "abcdefgh", "09990101", "20261301", "20260100", "99991231"};
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    ASSERT_OK(a.append_blank());
    std::string k(konto[i % 8], i % 8 == 6 ? 8 : std::strlen(konto[i % 8]));
    k.resize(13, ' ');
    if (i % 3 == 0) k[12] = char('0' + i % 10);
    ASSERT_OK(a.put_raw(a.field_pos("KONTO"), k));
    ASSERT_OK(a.put_raw(a.field_pos("MM"), std::string(1, char('0' + i % 13 % 10)) + char('1' + i % 7)));
    ASSERT_OK(a.put_raw(a.field_pos("NRDOW"), std::string(nrdow[i % 20], 6)));
    ASSERT_OK(a.put_raw(a.field_pos("WN"), wn[(i * 7) % 15]));
    ASSERT_OK(a.put_raw(a.field_pos("DATA_K"), data[(i * 5) % 14]));
  }
  ASSERT_OK(a.commit());
  auto pairs = [&](int order) {
    std::vector<std::pair<std::string, uint32_t>> out;
    NtxFile& f = dynamic_cast<NtxOrder*>(a.order(order))->file();
    EXPECT_TRUE(f.lock(false).is_ok());
    NtxCursor c;
    EXPECT_TRUE(f.first(c).is_ok());
    while (c.valid) {
      out.emplace_back(c.key, c.recno);
      if (!f.next(c).is_ok()) break;
    }
    (void)f.unlock();
    return out;
  };
  const char* keys[] = {"KONTO+STR(NRDOW,6)", "STR(WN,12,2)", "STR(WN,12,2)+KONTO", "DTOS(DATA_K)+MM",
                        "field->KONTO + mm", "OBROTY->MM+STR( NRDOW , 6 , 0 )", "STR(NRDOW,6)+DTOS(DATA_K)"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    a.clear_orders();
    ASSERT_OK(index_on(a, {.file = "FAST.NTX", .key = key}));
    ASSERT_OK(index_on(a, {.file = "EVAL.NTX", .key = key, .for_cond = ".T."}));
    const auto fast = pairs(1), eval = pairs(2);
    EXPECT_EQ(fast.size(), size_t(n));
    EXPECT_EQ(fast, eval);
  }
  a.clear_orders();
}

TEST_F(NtxPackTest, IndexFilesGetThePermissionsOfAPlainCreate) {
  // Whatever the process umask is, a built or rebuilt index gets what a
  // plain create of any other file in the folder gets, never 0600.
  const int fd = ::open(dir_.file("PLAIN.TXT").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  struct stat st {};
  ASSERT_EQ(::stat(dir_.file("PLAIN.TXT").c_str(), &st), 0);
  const mode_t plain_mode = st.st_mode & 0777;
  dbf::WorkArea& a = packable();
  ASSERT_OK(index_on(a, {.file = "K1.NTX", .key = "KONTO"}));
  ASSERT_EQ(::stat(dir_.file("K1.NTX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, plain_mode);
  ASSERT_OK(a.pack());
  ASSERT_EQ(::stat(dir_.file("K1.NTX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, plain_mode);
}


// A walk along an order reads the records of the next entries ahead.  What
// it shows is always what the file holds or what this handle changed: a
// change made during the walk shows on the next walk, appends still in
// memory and records of every stretch of the file show as written, and a
// record lock reads the record afresh after another station changed it.
TEST_F(NtxOrderTest, WalkWithReadAheadShowsTheRecordsAsWritten) {
  dbf::WorkArea& a = table();
  std::mt19937 rng(12);
  const uint32_t n = 12000;
  std::vector<std::pair<std::string, uint32_t>> want;
  for (uint32_t r = 1; r <= n; ++r) {
    // Keys all over the table, and a run of neighbours (read in one go).
    const std::string k = r > 3000 && r <= 3400 ? "M" + std::to_string(100000 + r) : "K" + std::to_string(rng() % 1000000);
    add(a, {k, double(r), "x"});
    want.emplace_back(k, r);
    if (r == n - 40) ASSERT_OK(a.commit());  // the last 40 stay in memory
  }
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  std::sort(want.begin(), want.end());
  auto wn = [&](dbf::WorkArea& w) {
    int64_t v = 0;
    EXPECT_TRUE(dbf::parse_scaled(w.field_raw(2), 2, &v));
    return uint32_t(v / 100);
  };
  ASSERT_OK(a.go_top());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_FALSE(a.eof());
    ASSERT_EQ(a.recno(), want[i].second);
    ASSERT_EQ(wn(a), want[i].second);
    if (i % 97 == 0) ASSERT_OK(a.put("NAZWA", xb::Value("z" + std::to_string(a.recno()))));
    ASSERT_OK(a.skip(1));
  }
  EXPECT_TRUE(a.eof());
  ASSERT_OK(a.go_bottom());
  for (size_t i = want.size(); i-- > 0;) {
    ASSERT_EQ(a.recno(), want[i].second);
    ASSERT_EQ(wn(a), want[i].second);
    std::string nazwa(a.field_raw(5));
    nazwa.erase(nazwa.find_last_not_of(' ') + 1);
    ASSERT_EQ(nazwa, i % 97 == 0 ? "z" + std::to_string(want[i].second) : "x") << "record " << want[i].second;
    ASSERT_OK(a.skip(-1));
  }
  ASSERT_OK(a.commit());

  // Shared: another station changes a record the walk has read ahead.
  ASSERT_OK(areas_.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}));
  dbf::WorkArea& s = *areas_.area(1);
  ASSERT_OK(s.add_order_file(dir_.file("K.NTX")));
  ASSERT_OK(s.go_top());
  for (int i = 0; i < 200; ++i) ASSERT_OK(s.skip(1));
  const uint32_t target = want[260].second;
  pid_t pid = fork();
  if (pid == 0) {
    bool ok;
    {
      dbf::WorkAreas other;
      other.install();
      ok = other.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}).is_ok();
      dbf::WorkArea& b = *other.area(1);
      ok = ok && b.go_to(target).is_ok() && b.lock_record().is_ok() &&
           b.put("NAZWA", xb::Value(std::string("inna"))).is_ok() && b.unlock().is_ok();
      other.close_all();
    }
    _exit(ok ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  for (int i = 200; i < 260; ++i) ASSERT_OK(s.skip(1));
  ASSERT_EQ(s.recno(), target);
  ASSERT_OK(s.lock_record());
  EXPECT_EQ(s.field_raw(5).substr(0, 4), "inna");
  ASSERT_OK(s.unlock());
  ASSERT_OK(s.go_to(want[300].second));
  ASSERT_OK(s.go_to(target));
  EXPECT_EQ(s.field_raw(5).substr(0, 4), "inna");
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

using ntx_test::read_calls;

// A long walk forward through a shared index takes the index lock once per
// block of entries, not once per step; the other movements in the middle of
// a block land where a walk step by step would; and what another station
// adds while the walk goes on is visited at a later block, each record once.
TEST_F(NtxOrderTest, SharedWalkTakesTheIndexLockPerBlock) {
  dbf::WorkArea& a = table(true);
  ASSERT_OK(a.lock_file());
  std::mt19937 rng(7);
  const uint32_t n = 6000;
  std::vector<std::pair<std::string, uint32_t>> want;
  for (uint32_t r = 1; r <= n; ++r) {
    const std::string k = "K" + std::to_string(100000 + rng() % 800000);
    add(a, {k, double(r), "x"});
    want.emplace_back(k, r);
  }
  ASSERT_OK(a.commit());
  ASSERT_OK(a.unlock());
  ASSERT_OK(index_on(a, {.file = "K.NTX", .key = "KONTO"}));
  std::sort(want.begin(), want.end());

  ASSERT_OK(a.go_top());
  const uint64_t before = read_calls();
  for (size_t i = 1; i < 3000; ++i) {
    ASSERT_OK(a.skip(1));
    ASSERT_EQ(a.recno(), want[i].second) << i;
  }
  EXPECT_LT(read_calls() - before, 300u);

  // Back, forward, a seek and a jump in the middle of a block.
  ASSERT_OK(a.skip(-1));
  ASSERT_EQ(a.recno(), want[2998].second);
  for (size_t i = 2999; i < 3100; ++i) {
    ASSERT_OK(a.skip(1));
    ASSERT_EQ(a.recno(), want[i].second) << i;
  }
  ASSERT_OK(a.skip(-5));
  ASSERT_EQ(a.recno(), want[3094].second);
  ASSERT_OK(a.seek(xb::Value(want[4000].first), false));
  ASSERT_EQ(a.recno(), want[4000].second);
  for (size_t i = 4001; i < 4100; ++i) ASSERT_OK(a.skip(1));
  ASSERT_OK(a.go_to(want[5000].second));
  ASSERT_OK(a.skip(1));
  ASSERT_EQ(a.recno(), want[5001].second);

  // Another station appends records with keys after the walk's position and
  // changes one the walk has not reached, while the walk is inside a block.
  ASSERT_OK(a.go_top());
  for (size_t i = 1; i < 2000; ++i) ASSERT_OK(a.skip(1));
  const uint32_t moved = want[5500].second;
  pid_t pid = fork();
  if (pid == 0) {
    bool ok;
    {
      dbf::WorkAreas other;
      other.install();
      ok = other.use(1, dir_.file("OBROTY.DBF"), "", dbf::OpenMode{true, false}).is_ok();
      dbf::WorkArea& b = *other.area(1);
      ok = ok && b.add_order_file(dir_.file("K.NTX")).is_ok();
      for (int i = 0; ok && i < 300; ++i)
        ok = b.append_blank().is_ok() && b.put("KONTO", xb::Value("K95" + std::to_string(1000 + i))).is_ok() &&
             b.commit().is_ok();
      ok = ok && b.unlock().is_ok() && b.go_to(moved).is_ok() && b.lock_record().is_ok() &&
           b.put("KONTO", xb::Value(std::string("A0"))).is_ok() && b.commit().is_ok() && b.unlock().is_ok();
      other.close_all();
    }
    _exit(ok ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::set<uint32_t> seen;
  std::string last;
  ASSERT_OK(a.skip(1));
  while (!a.eof()) {
    ASSERT_TRUE(seen.insert(a.recno()).second) << a.recno();
    const std::string key(a.field_raw(0));
    EXPECT_GE(key, last);
    EXPECT_NE(a.recno(), moved);  // moved before the walk's position
    last = key;
    ASSERT_OK(a.skip(1));
  }
  for (uint32_t r = n + 1; r <= n + 300; ++r) EXPECT_TRUE(seen.count(r)) << r;
  EXPECT_EQ(seen.size(), n - 2000 + 300 - 1);
}

}  // namespace
}  // namespace ntx
