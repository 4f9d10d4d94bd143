// Work areas on real files: movement, fields, deletion, filter, append,
// memo, ZAP, PACK and COPY TO.
#include <gtest/gtest.h>

#include "dbf/field_codec.h"
#include "platform/fault_fs.h"
#include "platform/clock.h"
#include "test_util.h"
#include "xbase/cp852.h"

namespace dbf::test {
namespace {

const std::vector<FieldDef> kTurnover = {
    {"KONTO", 'C', 13, 0}, {"WARTOSC", 'N', 17, 2}, {"DATA_K", 'D', 8, 0},
    {"ZAKSIEG", 'L', 1, 0}, {"UWAGI", 'M', 10, 0},
};

class WorkAreaTest : public DbfTest {
 protected:
  // n records KONTO = "K<i>", WARTOSC = i.
  WorkArea& filled(int n) {
    WorkArea& a = make("obroty.dbf", kTurnover);
    for (int i = 1; i <= n; ++i) {
      EXPECT_OK(a.append_blank());
      EXPECT_OK(a.put("KONTO", xb::Value("K" + std::to_string(i))));
      EXPECT_OK(a.put("WARTOSC", xb::Value(i)));
    }
    EXPECT_OK(a.commit());
    return a;
  }
  std::string konto(WorkArea& a) {
    xb::Value v;
    EXPECT_OK(a.get("KONTO", v));
    std::string s = v.str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(WorkAreaTest, NewTableIsEmptyAtEofAndBof) {
  WorkArea& a = make("pusty.dbf", kTurnover);
  EXPECT_EQ(a.reccount(), 0u);
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(a.fcount(), 5);
  EXPECT_EQ(a.field_name(1), "WARTOSC");
  EXPECT_EQ(a.field_pos("data_k"), 2);
  EXPECT_EQ(a.field_pos("BRAK"), -1);
  EXPECT_EQ(a.alias(), "PUSTY");
}

TEST_F(WorkAreaTest, MovementInNaturalOrder) {
  WorkArea& a = filled(5);
  ASSERT_OK(a.go_top());
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_FALSE(a.bof());
  ASSERT_OK(a.skip(2));
  EXPECT_EQ(konto(a), "K3");
  ASSERT_OK(a.skip(10));
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 6u);
  EXPECT_EQ(konto(a), std::string());  // the phantom record reads blank
  ASSERT_OK(a.skip(-1));
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_FALSE(a.eof());
  ASSERT_OK(a.go_top());
  ASSERT_OK(a.skip(-1));
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  ASSERT_OK(a.go_bottom());
  EXPECT_EQ(a.recno(), 5u);
  ASSERT_OK(a.go_to(9));
  EXPECT_TRUE(a.eof());
  ASSERT_OK(a.go_to(3));
  EXPECT_EQ(konto(a), "K3");
}

TEST_F(WorkAreaTest, DeletedHiddenAndFilterApplyToEveryMove) {
  WorkArea& a = filled(6);
  ASSERT_OK(a.go_to(1));
  ASSERT_OK(a.delete_record());
  ASSERT_OK(a.go_to(4));
  ASSERT_OK(a.delete_record());
  ASSERT_OK(a.go_to(6));
  ASSERT_OK(a.delete_record());
  xb::settings().deleted = true;
  ASSERT_OK(a.go_top());
  EXPECT_EQ(a.recno(), 2u);
  ASSERT_OK(a.skip(2));
  EXPECT_EQ(a.recno(), 5u);
  ASSERT_OK(a.skip(1));
  EXPECT_TRUE(a.eof());
  ASSERT_OK(a.go_bottom());
  EXPECT_EQ(a.recno(), 5u);
  ASSERT_OK(a.skip(-1));
  EXPECT_EQ(a.recno(), 3u);
  // Filter: even WARTOSC only (with deleted hidden: 2).
  a.set_filter(xb::make_block([&a](xb::Args) {
                 xb::Value v;
                 (void)a.get("WARTOSC", v);
                 return xb::Value(int(v.num()) % 2 == 0);
               }),
               "WARTOSC % 2 = 0");
  ASSERT_OK(a.go_top());
  EXPECT_EQ(a.recno(), 2u);
  ASSERT_OK(a.skip(1));
  EXPECT_TRUE(a.eof());
  xb::settings().deleted = false;
  ASSERT_OK(a.go_bottom());
  EXPECT_EQ(a.recno(), 6u);
  EXPECT_TRUE(a.deleted());
  ASSERT_OK(a.recall());
  EXPECT_FALSE(a.deleted());
  a.clear_filter();
  ASSERT_OK(a.go_top());
  EXPECT_EQ(a.recno(), 1u);
}

TEST_F(WorkAreaTest, ValuesCrossExactly) {
  WorkArea& a = make("w.dbf", kTurnover);
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.put("WARTOSC", xb::Value(-1234.565)));
  ASSERT_OK(a.put("DATA_K", xb::Value(xb::Date{julian_day(2024, 2, 29)})));
  ASSERT_OK(a.put("ZAKSIEG", xb::Value(true)));
  ASSERT_OK(a.put("KONTO", xb::Value("201-01-0001-ABCDEF")));  // cut to 13
  EXPECT_EQ(a.field_raw(1), "         -1234.57");
  EXPECT_EQ(a.field_raw(2), "20240229");
  EXPECT_EQ(a.field_raw(3), "T");
  EXPECT_EQ(a.field_raw(0), "201-01-0001-A");
  // Too wide: refused, nothing stored.
  Status s = a.put("WARTOSC", xb::Value(1e15));
  EXPECT_EQ(s.gen_code(), xb::kGenDataWidth);
  EXPECT_EQ(a.field_raw(1), "         -1234.57");
  EXPECT_EQ(a.put("WARTOSC", xb::Value("12")).gen_code(), xb::kGenDataType);
  xb::Value v;
  ASSERT_OK(a.get("WARTOSC", v));
  EXPECT_EQ(v.num(), -1234.57);
  EXPECT_EQ(v.number().width, 17);
  EXPECT_EQ(v.number().dec, 2);
  // The exact path: the stored digits as an amount; other fields have none.
  xb::Amount amount;
  ASSERT_TRUE(a.field_amount(1, &amount));
  EXPECT_EQ(amount.to_string(), "-1234.57");
  EXPECT_FALSE(a.field_amount(0, &amount));
  // A near-tie is stored as STR shows it (10.674999... in binary).
  ASSERT_OK(a.put("WARTOSC", xb::Value(8.75 * 1.22)));
  EXPECT_EQ(a.field_raw(1), "            10.68");
  ASSERT_TRUE(a.field_amount(1, &amount));
  EXPECT_EQ(amount, xb::Amount::from_units(1068, 2));
}

TEST_F(WorkAreaTest, MemoIsRewrittenInPlaceOrAppended) {
  WorkArea& a = make("m.dbf", kTurnover);
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.put("UWAGI", xb::Value(std::string("krótka notatka"))));
  std::string first(a.field_raw(4));
  ASSERT_OK(a.put("UWAGI", xb::Value(std::string("inna"))));
  EXPECT_EQ(std::string(a.field_raw(4)), first);  // fits: same block
  std::string long_text(2000, 'x');
  ASSERT_OK(a.put("UWAGI", xb::Value(long_text)));
  EXPECT_NE(std::string(a.field_raw(4)), first);  // grown: new blocks
  ASSERT_OK(a.commit());
  ASSERT_OK(a.go_top());
  xb::Value v;
  ASSERT_OK(a.get("UWAGI", v));
  EXPECT_TRUE(v.is_memo());
  EXPECT_EQ(v.str(), long_text);
  ASSERT_OK(a.put("UWAGI", xb::Value(std::string())));
  EXPECT_EQ(a.field_raw(4), std::string(10, ' '));
}

// A memo rewritten with a text of the same block count stays in its blocks,
// at every length around a block boundary (510 and 511 bytes take two
// blocks with their end marks); the memo file does not grow.
TEST_F(WorkAreaTest, MemoOfTheSameBlockCountIsRewrittenInPlace) {
  WorkArea& a = make("m.dbf", kTurnover);
  ASSERT_OK(a.append_blank());
  for (size_t len : {size_t(1), size_t(509), size_t(510), size_t(511), size_t(512), size_t(1022), size_t(1023)}) {
    ASSERT_OK(a.put("UWAGI", xb::Value(std::string(len, 'a'))));
    const std::string ptr(a.field_raw(4));
    ASSERT_OK(a.commit());
    const auto size = std::filesystem::file_size(dir_.file("m.dbt"));
    ASSERT_OK(a.put("UWAGI", xb::Value(std::string(len, 'b'))));
    EXPECT_EQ(std::string(a.field_raw(4)), ptr) << len;
    ASSERT_OK(a.commit());
    EXPECT_EQ(std::filesystem::file_size(dir_.file("m.dbt")), size) << len;
    xb::Value v;
    ASSERT_OK(a.get("UWAGI", v));
    EXPECT_EQ(v.str(), std::string(len, 'b'));
  }
}

TEST_F(WorkAreaTest, PackKeepsLiveRecordsAndLeavesNoScratchFiles) {
  WorkArea& a = filled(10);
  for (uint32_t r : {2u, 5u, 10u}) {
    ASSERT_OK(a.go_to(r));
    ASSERT_OK(a.delete_record());
  }
  ASSERT_OK(a.pack());
  EXPECT_EQ(a.reccount(), 7u);
  std::vector<std::string> seen;
  ASSERT_OK(a.go_top());
  while (!a.eof()) {
    seen.push_back(konto(a));
    ASSERT_OK(a.skip(1));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"K1", "K3", "K4", "K6", "K7", "K8", "K9"}));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);  // obroty.dbf and its .dbt
  // Reopened from disk, the same.
  ASSERT_OK(areas_.use(1, dir_.file("obroty.dbf"), "", OpenMode{}));
  EXPECT_EQ(areas_.area(1)->reccount(), 7u);
}

// A rewrite stopped by its caller's failure midway leaves the old file,
// whatever the edit had already changed, and no scratch file.
TEST_F(WorkAreaTest, StoppedRewriteLeavesTheOldFile) {
  WorkArea& a = filled(5);
  const std::string before = read_bytes(dir_.file("obroty.dbf"));
  Status stop;
  Status s = a.rewrite(
      [&](uint32_t r, char* rec) {
        rec[1] = 'X';
        if (r == 3) stop = Status::error(21, "odczyt");
        return true;
      },
      "REWRITE", {}, &stop);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.to_string(), stop.to_string());
  EXPECT_EQ(read_bytes(dir_.file("obroty.dbf")), before);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);
  ASSERT_OK(a.go_to(1));
  EXPECT_EQ(konto(a), "K1");
}

// PACK writes the header it read, with the new count and date: bytes other
// writers keep there (the code-page mark at byte 29, reserved descriptor
// bytes) survive; the date is the clock service's.
TEST_F(WorkAreaTest, PackKeepsHeaderBytesItDoesNotOwn) {
  WorkArea& a = filled(4);
  ASSERT_OK(areas_.close(1));
  std::string bytes = read_bytes(dir_.file("obroty.dbf"));
  bytes[29] = char(0x64);       // code page mark
  bytes[32 + 20] = char(0x42);  // reserved byte of the first descriptor
  bytes[64 + 31] = char(0x01);  // last byte of the second descriptor
  write_bytes(dir_.file("obroty.dbf"), bytes);
  plat::set_test_clock(1718000000);  // 2024-06-10
  ASSERT_OK(areas_.use(1, dir_.file("obroty.dbf"), "", OpenMode{}));
  WorkArea& b = *areas_.area(1);
  ASSERT_OK(b.go_to(2));
  ASSERT_OK(b.delete_record());
  ASSERT_OK(b.pack());
  ASSERT_OK(areas_.close(1));
  plat::set_test_clock(0);
  const std::string packed = read_bytes(dir_.file("obroty.dbf"));
  EXPECT_EQ(packed[29], char(0x64));
  EXPECT_EQ(packed[32 + 20], char(0x42));
  EXPECT_EQ(packed[64 + 31], char(0x01));
  EXPECT_EQ(uint8_t(packed[4]), 3);
  EXPECT_EQ(packed.substr(1, 3), std::string("\x7c\x06\x0a", 3));  // 124 = 2024 - 1900
  (void)a;
}

// Every write, sync, rename and removal of PACK fails in turn, to the end
// of the operation: the table always opens afterwards with either all its
// old records or exactly the packed ones, and no scratch file is left but a
// backup the failed removal kept.
TEST_F(WorkAreaTest, PackSurvivesAFailureAtEveryStep) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    ASSERT_LT(n, 200);
    areas_.close_all();
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    WorkArea& a = filled(10);
    for (uint32_t r : {2u, 5u, 10u}) {
      ASSERT_OK(a.go_to(r));
      ASSERT_OK(a.delete_record());
    }
    ASSERT_OK(a.commit());
    faults.fail_nth(n);
    Status s = a.pack();
    const bool fired = faults.fired();
    faults.fail_nth(0);
    if (!fired) EXPECT_OK(s);
    failures += !s;
    ASSERT_OK(areas_.use(1, dir_.file("obroty.dbf"), "", OpenMode{}));
    WorkArea& b = *areas_.area(1);
    EXPECT_EQ(b.reccount(), s ? 7u : 10u) << s.to_string();
    ASSERT_OK(b.go_to(4));
    EXPECT_EQ(konto(b), s ? "K6" : "K4");
    int scratch = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string()[0] == '$' && e.path().extension() != ".$$F") ++scratch;
    EXPECT_EQ(scratch, 0);
    if (!fired) break;
  }
  areas_.close_all();
  EXPECT_GE(failures, 5);  // data writes, header, sync and both renames
}

// Records appended to an exclusive table wait in memory; when writing them
// fails, every later flush, commit and the close answer the failure (the
// records are not on disk), never success.
TEST_F(WorkAreaTest, FailedWriteOfAppendedRecordsIsAnsweredUntilClose) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (bool commit_first : {true, false}) {
    SCOPED_TRACE(commit_first ? "commit, then close" : "close");
    areas_.close_all();
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    WorkArea& a = make("obroty.dbf", kTurnover);
    for (int i = 1; i <= 20; ++i) {
      ASSERT_OK(a.append_blank());
      ASSERT_OK(a.put("KONTO", xb::Value("K" + std::to_string(i))));
    }
    faults.fail_nth(1);
    Status first = commit_first ? a.commit() : areas_.close(1);
    faults.fail_nth(0);
    EXPECT_EQ(first.gen_code(), xb::kGenWrite) << first.to_string();
    if (commit_first) {
      EXPECT_EQ(a.commit().gen_code(), xb::kGenWrite);
      EXPECT_EQ(areas_.close(1).gen_code(), xb::kGenWrite);
    }
    ASSERT_OK(areas_.use(1, dir_.file("obroty.dbf"), "", OpenMode{}));
    EXPECT_EQ(areas_.area(1)->reccount(), 0u);
  }
  areas_.close_all();
}

TEST_F(WorkAreaTest, PackNeedsExclusiveUse) {
  filled(2);
  ASSERT_OK(areas_.use(1, dir_.file("obroty.dbf"), "", OpenMode{true, false}));
  EXPECT_EQ(areas_.area(1)->pack().gen_code(), xb::kGenShared);
  EXPECT_EQ(areas_.area(1)->zap().gen_code(), xb::kGenShared);
}

TEST_F(WorkAreaTest, ZapEmptiesTable) {
  WorkArea& a = filled(3);
  ASSERT_OK(a.zap());
  EXPECT_EQ(a.reccount(), 0u);
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(read_bytes(dir_.file("obroty.dbf")).size(), size_t(a.table()->header().header_len) + 1);
}

TEST_F(WorkAreaTest, CopyToTakesVisibleRecordsAndChosenFields) {
  WorkArea& a = filled(4);
  ASSERT_OK(a.go_to(2));
  ASSERT_OK(a.put("UWAGI", xb::Value(std::string("memo 2"))));
  ASSERT_OK(a.go_to(3));
  ASSERT_OK(a.delete_record());
  xb::settings().deleted = true;
  uint64_t n = 0;
  ASSERT_OK(a.copy_to(dir_.file("kopia.dbf"), {"KONTO", "UWAGI"}, &n));
  EXPECT_EQ(n, 3u);
  ASSERT_OK(areas_.use(2, dir_.file("kopia.dbf"), "", OpenMode{}));
  WorkArea& b = *areas_.area(2);
  EXPECT_EQ(b.fcount(), 2);
  EXPECT_EQ(b.reccount(), 3u);
  ASSERT_OK(b.go_to(2));
  xb::Value v;
  ASSERT_OK(b.get("UWAGI", v));
  EXPECT_EQ(v.str(), "memo 2");
}

TEST_F(WorkAreaTest, AreasAliasesAndSelection) {
  filled(1);
  const std::vector<FieldDef> one = {{"X", 'C', 3, 0}};
  ASSERT_OK(Table::create(dir_.file("b.dbf"), one));
  EXPECT_EQ(areas_.free_area(), 2);
  ASSERT_OK(areas_.use(1024, dir_.file("b.dbf"), "bee", OpenMode{}));
  EXPECT_EQ(areas_.find_alias("Bee"), 1024);
  EXPECT_EQ(areas_.select_alias("OBROTY"), 1);
  EXPECT_EQ(areas_.selected(), 1);
  EXPECT_EQ(areas_.use(5, dir_.file("b.dbf"), "BEE", OpenMode{}).gen_code(), xb::kGenOpen);
  EXPECT_EQ(areas_.area(1025), nullptr);
  ASSERT_OK(areas_.close(1024));
  EXPECT_EQ(areas_.find_alias("BEE"), 0);
  EXPECT_EQ(areas_.by_number(1024), nullptr);
  EXPECT_EQ(areas_.area(7)->recno(), 0u);
  EXPECT_TRUE(areas_.area(7)->eof());
}

}  // namespace
}  // namespace dbf::test
