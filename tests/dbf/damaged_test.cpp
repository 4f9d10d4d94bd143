// Damaged files: every case opens with a clear error or reads up to its
// last whole record; none crashes.
#include <gtest/gtest.h>

#include <functional>

#include "dbf/dbf_header.h"
#include "test_util.h"
#include "xbase/cp852.h"

namespace dbf::test {
namespace {

// Three fields of widths 5, 5 and 10. The memo field M holds its block pointer as text in those 10
// bytes, which the memo test below overwrites.
const std::vector<FieldDef> kDefs = {{"A", 'C', 5, 0}, {"N", 'N', 5, 0}, {"M", 'M', 10, 0}};
// The header is the 32-byte table header, one 32-byte descriptor per field, the terminator at kHdr
// - 2 and one byte after it: 32 + 96 + 2 = 130.
constexpr size_t kHdr = 32 + 3 * 32 + 2;  // 130
// Each record is one deletion-flag byte plus the field widths: 1 + 5 + 5 + 10 = 21.
constexpr size_t kRec = 1 + 5 + 5 + 10;   // 21

// `s` with byte `at` set to `v`.
void put(std::string& s, size_t at, int v) { s.replace(at, 1, 1, char(v)); }

// The fixture builds the good table in area 1, then opens each damaged copy in area 2.
class DamagedTest : public DbfTest {
 protected:
  // A good table of 3 records (A = "r1".."r3", N = 1..3), as bytes.
  std::string good() {
    WorkArea& a = make("good.dbf", kDefs);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_OK(a.append_blank());
      EXPECT_OK(a.put("A", xb::Value("r" + std::to_string(i))));
      EXPECT_OK(a.put("N", xb::Value(i)));
    }
    // Closing area 1 flushes the table, so the bytes read back are the whole file, end mark
    // included.
    EXPECT_OK(areas_.close(1));
    return read_bytes(dir_.file("good.dbf"));
  }
  Status open_bytes(const std::string& bytes) {
    write_bytes(dir_.file("bad.dbf"), bytes);
    // The damaged table gets an intact copy of the memo file under its own name, so every fault a
    // case meets lies in the .dbf bytes.
    write_bytes(dir_.file("bad.dbt"), read_bytes(dir_.file("good.dbt")));
    return areas_.use(2, dir_.file("bad.dbf"), "", OpenMode{});
  }
};

TEST_F(DamagedTest, HeaderFaultsAreClearErrors) {
  const std::string g = good();
  // 130 + 3 * 21 + 1 = 194; the extra byte is the end mark after the last record.
  ASSERT_EQ(g.size(), kHdr + 3 * kRec + 1);
  // Offsets follow the DBF layout: record count at 4 to 7, header length at 8 and 9
  // (little-endian, so bytes 0 then 0x40 give 16384 against 200 bytes of file), record length at
  // 10, and descriptors from 32 with the type at +11.
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* message_part;
  } cases[] = {
      {"empty file", [](std::string) { return std::string(); }, "32 bajty"},
      {"short header", [](std::string s) { return s.substr(0, 20); }, "32 bajty"},
      {"foreign version", [](std::string s) { put(s, 0, 0x30); return s; }, "wersji"},
      {"header length too small", [](std::string s) { put(s, 8, 10); put(s, 9, 0); return s; }, "nagłówka"},
      {"header longer than file", [](std::string s) { put(s, 8, 0); put(s, 9, 0x40); return s.substr(0, 200); }, "krótszy"},
      {"record length mismatch", [](std::string s) { put(s, 10, 30); return s; }, "długość rekordu"},
      {"date field 5 wide", [](std::string s) { put(s, 64 + 11, 'D'); return s; }, "daty"},
      {"unknown field type", [](std::string s) { put(s, 32 + 11, 'X'); return s; }, "typ pola"},
      {"empty field name", [](std::string s) { put(s, 32, 0); return s; }, "nazwa pola"},
      {"duplicate field name", [](std::string s) { put(s, 64, 'A'); return s; }, "powtórzona"},
      {"no field descriptors", [](std::string s) { put(s, 32, 0x0D); return s; }, "brak opisu"},
      {"record count of all ones", [](std::string s) { s.replace(4, 4, 4, char(0xFF)); return s; },
       "liczba rekordów"},
      {"no header terminator", [](std::string s) { put(s, kHdr - 2, 0); return s; }, "znacznika końca"},
      {"control byte in a field name", [](std::string s) { put(s, 33, 0x07); return s; }, "znak sterujący"},
      {"file shorter than its record count", [](std::string s) { put(s, 4, 9); return s; }, "nagłówek podaje 9"},
      {"last counted record cut short", [](std::string s) { return s.substr(0, kHdr + 2 * kRec + 7); },
       "plik mieści 2"},
  };
  for (const Case& c : cases) {
    // The lambda takes its string by value, so each case damages a fresh copy of g.
    Status s = open_bytes(c.damage(g));
    EXPECT_EQ(s.gen_code(), xb::kGenCorruption) << c.what << ": " << s.to_string();
    // The expected fragment goes through xb::pl before it is searched for in the description.
    EXPECT_NE(s.description().find(xb::pl(c.message_part)), std::string::npos) << c.what << ": " << s.to_string();
    // A failed open must leave area 2 free, so the next case starts from an unused area.
    EXPECT_FALSE(areas_.area(2)->in_use()) << c.what;
  }
}

TEST_F(DamagedTest, RecordCountFollowsWholeRecords) {
  const std::string g = good();
  // Only the low byte of the count changes; bytes 5 to 7 stay zero from the good table.
  auto with_count = [](std::string s, uint8_t n) {
    s[4] = char(n);
    return s;
  };
  // The count is worked out from the whole records in the file. A header of 1 over three whole
  // records gives 3. A 0x1A written over record 2's flag byte ends the table after record 1. Two
  // whole records plus 7 bytes give 2.
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t want;
  } cases[] = {
      {"uncounted record cut short", with_count(g.substr(0, kHdr + 2 * kRec + 7), 2), 2},
      {"no end mark", g.substr(0, kHdr + 3 * kRec), 3},
      {"header count low after a crash", with_count(g, 1), 3},
      {"stale records after an end mark",
       with_count(g.substr(0, kHdr + kRec) + "\x1A" + g.substr(kHdr + kRec + 1), 1), 1},
      {"only the header", with_count(g.substr(0, kHdr), 0), 0},
  };
  for (const Case& c : cases) {
    ASSERT_OK(open_bytes(c.bytes));
    WorkArea& a = *areas_.area(2);
    EXPECT_EQ(a.reccount(), c.want) << c.what;
    // Walking from go_top to eof checks that movement agrees with reccount.
    uint32_t n = 0;
    ASSERT_OK(a.go_top());
    while (!a.eof()) {
      ++n;
      ASSERT_OK(a.skip(1));
    }
    EXPECT_EQ(n, c.want) << c.what;
  }
}

// A record cut short after the counted ones (a torn append) is no record:
// the next append writes over it.
TEST_F(DamagedTest, AppendWritesOverARecordCutShort) {
  const std::string g = good();
  // 130 + 42 + 7 = 179 bytes: two whole records and 7 bytes of a third.
  std::string torn = g.substr(0, kHdr + 2 * kRec + 7);
  torn[4] = 2;
  ASSERT_OK(open_bytes(torn));
  WorkArea& a = *areas_.area(2);
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.put("A", xb::Value("new")));
  ASSERT_OK(areas_.close(2));
  const std::string bytes = read_bytes(dir_.file("bad.dbf"));
  // The 7 torn bytes are overwritten by a full record and the end mark follows it, giving 194
  // bytes again.
  EXPECT_EQ(bytes.size(), kHdr + 3 * kRec + 1);
  EXPECT_EQ(uint8_t(bytes[4]), 3);
  // Record 3 starts at kHdr + 2 * kRec: its flag byte is blank, then "new" padded to A's width of
  // 5.
  EXPECT_EQ(bytes.substr(kHdr + 2 * kRec, 6), " new  ");
  // Record 2, just before the torn bytes, is left unchanged.
  EXPECT_EQ(bytes.substr(kHdr + kRec, 6), " r2   ");
}

TEST_F(DamagedTest, BadMemoPointersAndFilesAreErrors) {
  std::string g = good();
  std::string bad = g;
  // Record 1's memo pointer sits 11 bytes in, after the flag byte and the two 5-byte fields.
  bad.replace(kHdr + 1 + 10, 10, "    999999");  // record 1: block past the end
  bad.replace(kHdr + kRec + 1 + 10, 10, "   abc    ");  // record 2: not a number
  // This overwrites record 3's N field, not its memo, with asterisks; reading N then gives 0.
  bad.replace(kHdr + 2 * kRec + 1 + 5, 5, "*****");  // record 3: overflow marker
  // Opening succeeds; the bad pointers only fail when a memo is read.
  ASSERT_OK(open_bytes(bad));
  WorkArea& a = *areas_.area(2);
  xb::Value v;
  ASSERT_OK(a.go_to(1));
  EXPECT_EQ(a.get("M", v).gen_code(), xb::kGenCorruption);
  ASSERT_OK(a.go_to(2));
  EXPECT_EQ(a.get("M", v).gen_code(), xb::kGenCorruption);
  ASSERT_OK(a.go_to(3));
  ASSERT_OK(a.get("N", v));
  EXPECT_EQ(v.num(), 0);
  ASSERT_OK(areas_.close(2));
  // With its memo file gone, good.dbf can no longer be opened at all.
  std::filesystem::remove(dir_.file("good.dbt"));
  Status s = areas_.use(2, dir_.file("good.dbf"), "", OpenMode{});
  EXPECT_EQ(s.gen_code(), xb::kGenOpen);
  // 2 is the DOS code for a file not found.
  EXPECT_EQ(s.os_code(), 2);
}

TEST_F(DamagedTest, MissingFileIsAnOpenErrorWithDosCode) {
  Status s = areas_.use(1, dir_.file("brak.dbf"), "", OpenMode{});
  EXPECT_EQ(s.gen_code(), xb::kGenOpen);
  EXPECT_EQ(s.os_code(), 2);
}

}  // namespace
}  // namespace dbf::test
