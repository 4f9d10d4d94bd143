// Codecs: header bytes, field values, memo pointers and memo blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dbf/dbf_header.h"
#include "dbf/dbt_file.h"
#include "dbf/field_codec.h"
#include "test_util.h"

namespace dbf::test {
namespace {

// format_number must fill exactly len characters, right-aligned, and round the decimal value half
// away from zero. For example, 2.675 gives "2.68" and 0.5 in N3.0 gives "  1". A value that rounds
// to zero loses its sign, as -0.001 gives " 0.00". When the result would need more room, as
// 999.995 rounding to 1000.00 needs seven characters for N6.2, the call returns false instead of
// writing.
TEST(FieldCodec, NumbersAreFormattedExactlyOrRefused) {
  struct Case {
    double v;
    int len, dec;
    const char* want;  // nullptr: does not fit
  } cases[] = {
      {12.5, 6, 2, " 12.50"},       {-5.5, 8, 2, "   -5.50"},   {-0.5, 6, 2, " -0.50"},
      {2.675, 6, 2, "  2.68"},      {1.005, 6, 2, "  1.01"},    {-2.675, 6, 2, " -2.68"},
      {0.125, 5, 2, " 0.13"},       {-0.001, 5, 2, " 0.00"},    {999.995, 6, 2, nullptr},
      {999.994, 6, 2, "999.99"},    {-99.99, 6, 2, "-99.99"},   {-999.99, 6, 2, nullptr},
      {12345, 5, 0, "12345"},       {123456, 5, 0, nullptr},    {0.5, 3, 0, "  1"},
      {-0.5, 3, 0, " -1"},          {1e15, 17, 2, nullptr},     {9999999999999.99, 17, 2, " 9999999999999.99"},
      {0, 10, 0, "         0"},     {-1234567.89, 17, 2, "      -1234567.89"},
      // 16 and more significant digits: a double cannot tell the number meant.
      {99999999999999.99, 17, 2, nullptr}, {90071992547409.91, 17, 2, nullptr},
      {-1000000000000.005, 18, 3, nullptr}, {1e15, 17, 0, nullptr},
      {999999999999999, 16, 0, " 999999999999999"}, {-9999999999999.99, 17, 2, "-9999999999999.99"},
  };
  for (const Case& c : cases) {
    char out[40];
    // The '#' fill would show up if any of the first len bytes were left unwritten.
    std::memset(out, '#', sizeof out);
    bool ok = format_number(c.v, c.len, c.dec, out);
    if (!c.want) {
      EXPECT_FALSE(ok) << c.v << " in N" << c.len << "." << c.dec;
      continue;
    }
    ASSERT_TRUE(ok) << c.v;
    EXPECT_EQ(std::string(out, size_t(c.len)), c.want) << c.v << " in N" << c.len << "." << c.dec;
  }
  char out[8];
  // NaN is refused at any width.
  EXPECT_FALSE(format_number(std::nan(""), 6, 2, out));
}

// format_scaled takes the value times 10^dec as an integer. So -550 with dec 2 prints as -5.50,
// and 5 prints as "0.05" with its leading zero. An exact fit such as "0.00" in width 4 gets no
// padding, and 123 in width 2 is refused.
TEST(FieldCodec, ScaledIntegersFormatExactly) {
  struct Case {
    int64_t v;
    int len, dec;
    const char* want;
  } cases[] = {{-550, 8, 2, "   -5.50"}, {5, 5, 2, " 0.05"}, {-5, 6, 2, " -0.05"}, {0, 4, 2, "0.00"},
               {123, 2, 0, nullptr},     {-123, 4, 0, "-123"}, {999999999999999999, 19, 0, " 999999999999999999"}};
  for (const Case& c : cases) {
    char out[40];
    bool ok = format_scaled(c.v, c.len, c.dec, out);
    EXPECT_EQ(ok, c.want != nullptr) << c.v;
    if (ok && c.want) {
      EXPECT_EQ(std::string(out, size_t(c.len)), c.want);
    }
  }
}

// parse_scaled returns the number times 10^dec, so "  12.5  " gives 1250, blanks give 0 and "+3"
// gives 300. Extra decimals are accepted only when they are zeros: "1.230" gives 123, while
// "1.234" fails. Asterisks, letters and a lone sign are refused.
TEST(FieldCodec, ScaledParseIsExactAndRejectsDamage) {
  struct Case {
    const char* text;
    int dec;
    bool ok;
    int64_t want;
  } cases[] = {
      {"   -5.50", 2, true, -550}, {"  12.5  ", 2, true, 1250}, {"        ", 2, true, 0},
      {"+3", 2, true, 300},        {"*******", 2, false, 0},    {"12a", 2, false, 0},
      {"1.234", 2, false, 0},      {"1.230", 2, true, 123},     {"99999999999999.99", 2, true, 9999999999999999},
      {"-", 0, false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 proves that a successful parse writes the result.
    int64_t v = -1;
    EXPECT_EQ(parse_scaled(c.text, c.dec, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.text;
    }
  }
}

TEST(FieldCodec, DatesLogicalsAndTextsRead) {
  Field d{FieldDef{"D", 'D', 8, 0}, 1};
  Field l{FieldDef{"L", 'L', 1, 0}, 1};
  xb::Value v;
  decode_value(d, "20240229", v);
  EXPECT_EQ(v.date().jd, julian_day(2024, 2, 29));
  // Blank, all-zero, non-digit and month-13 dates all decode to the empty date instead of an
  // error.
  for (const char* blank : {"        ", "00000000", "2024AB01", "20241301"}) {
    decode_value(d, blank, v);
    EXPECT_TRUE(v.date().empty()) << blank;
  }
  // A logical field reads one byte. T, t, Y and y are true, and any other byte, including '?' and
  // a blank, is false.
  for (char c : std::string("TtYy")) {
    decode_value(l, &c, v);
    EXPECT_TRUE(v.boolean()) << c;
  }
  for (char c : std::string("FfNn? ")) {
    decode_value(l, &c, v);
    EXPECT_FALSE(v.boolean()) << c;
  }
  int y, m, dd;
  // civil_date inverts julian_day. 1900-03-01 checks the step past a century year that is not a
  // leap year.
  civil_date(julian_day(1900, 3, 1), &y, &m, &dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 19000301);
  EXPECT_EQ(julian_day(2000, 1, 1), 2451545);
}

// The 'M' field selects the memo version byte. The header is 32 bytes plus 32 per field plus 2.
// The record is 1 flag byte plus the widths, with D and M taking 8 and 10 although 0 was given.
TEST(DbfHeaderCodec, RoundTripsAndPinsBytes) {
  std::vector<FieldDef> defs = {{"konto", 'C', 300, 0}, {"WARTOSC", 'N', 17, 2}, {"DATA_K", 'D', 0, 0},
                                {"UWAGI", 'M', 0, 0}};
  DbfHeader h;
  ASSERT_OK(DbfHeader::for_fields(defs, &h));
  EXPECT_EQ(h.version, kVersionMemo);
  EXPECT_EQ(h.header_len, 32 + 4 * 32 + 2);
  EXPECT_EQ(h.record_len, 1 + 300 + 17 + 8 + 10);
  std::vector<char> b = h.encode();
  // The descriptor of field 0 starts at byte 32. The width 300 does not fit one byte, so its high
  // byte goes into the decimals byte at offset 17.
  EXPECT_EQ(b[32 + 16], char(300 & 0xFF));  // C width low byte
  EXPECT_EQ(b[32 + 17], char(1));           // and high byte
  EXPECT_EQ(b[64 + 17], char(2));           // N decimals
  // After the descriptors come 0x0D and then a zero byte.
  EXPECT_EQ(uint8_t(b[32 + 4 * 32]), 0x0D);
  EXPECT_EQ(b[32 + 4 * 32 + 1], 0);
  DbfHeader back;
  // Decoding gives names in upper case, and offsets count the flag byte, so field 1 starts at
  // 1+300.
  ASSERT_OK(DbfHeader::decode(b, "t.dbf", &back));
  EXPECT_EQ(structure_of(back.fields), structure_of(h.fields));
  EXPECT_EQ(back.fields[0].name(), "KONTO");
  EXPECT_EQ(back.fields[1].offset, 301u);
}

TEST(DbfHeaderCodec, BadFieldListsAreRefused) {
  // The lists in order are: empty, an empty name, a 12-character name, names differing only in
  // case, an unknown type, 4 decimals in width 5, a zero-width C field, and a name starting with a
  // digit.
  std::vector<std::vector<FieldDef>> bad = {
      {},
      {{"", 'C', 1, 0}},
      {{"TOOLONGNAME1", 'C', 1, 0}},
      {{"A", 'C', 1, 0}, {"a", 'N', 3, 0}},
      {{"A", 'X', 1, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'C', 0, 0}},
      {{"1A", 'C', 1, 0}},
  };
  for (auto& defs : bad) {
    DbfHeader h;
    EXPECT_EQ(DbfHeader::for_fields(defs, &h).gen_code(), xb::kGenCreate) << (defs.empty() ? "" : defs[0].name);
  }
}

// A memo pointer is ten characters. Blanks mean block 0, and leading zeros or padding on either
// side are accepted. An inner blank, letters, or a value above 32 bits, such as 9999999999, is
// rejected.
TEST(MemoPointer, ParsesBlanksDigitsAndRejectsJunk) {
  uint32_t b = 99;
  EXPECT_TRUE(parse_memo_pointer("          ", &b));
  EXPECT_EQ(b, 0u);
  EXPECT_TRUE(parse_memo_pointer("        12", &b));
  EXPECT_EQ(b, 12u);
  EXPECT_TRUE(parse_memo_pointer("0000000012", &b));
  EXPECT_EQ(b, 12u);
  EXPECT_TRUE(parse_memo_pointer("12        ", &b));
  EXPECT_EQ(b, 12u);
  EXPECT_FALSE(parse_memo_pointer("  1 2     ", &b));
  EXPECT_FALSE(parse_memo_pointer("   abc    ", &b));
  EXPECT_FALSE(parse_memo_pointer("9999999999", &b));
  char p[10];
  format_memo_pointer(7, p);
  EXPECT_EQ(std::string(p, 10), "         7");
}

// Memo blocks are 512 bytes and block 0 is the header. 510 bytes of text plus the two 0x1A
// terminators fill block 1 exactly, so "second" goes to block 2 and the file grows to three
// blocks.
TEST(DbtFileTest, BlocksTerminatorsAndRange) {
  TempDir dir;
  std::string path = dir.file("m.dbt");
  ASSERT_OK(DbtFile::create(path));
  std::unique_ptr<DbtFile> f;
  ASSERT_OK(DbtFile::open(path, false, false, &f));
  uint32_t b1, b2;
  ASSERT_OK(f->write(std::string(510, 'a'), 0, &b1));  // 510 + 2 terminators: one block
  ASSERT_OK(f->write("second", 0, &b2));
  EXPECT_EQ(b1, 1u);
  EXPECT_EQ(b2, 2u);
  std::string bytes = read_bytes(path);
  EXPECT_EQ(bytes.size(), 3u * 512);
  EXPECT_EQ(bytes.substr(512 + 510, 2), "\x1A\x1A");
  // The header's first byte holds the next free block, which is 3 once blocks 1 and 2 are used.
  EXPECT_EQ(uint8_t(bytes[0]), 3);  // next free block
  std::string t;
  ASSERT_OK(f->read(b1, &t));
  EXPECT_EQ(t, std::string(510, 'a'));
  // Reads of the header block, of block 3 past the end, and of huge block numbers all report
  // corruption.
  EXPECT_EQ(f->read(0, &t).gen_code(), xb::kGenCorruption);
  EXPECT_EQ(f->read(3, &t).gen_code(), xb::kGenCorruption);
  EXPECT_EQ(f->read(4000000000u, &t).gen_code(), xb::kGenCorruption);
  // Text containing 0x1A is refused, since that byte marks the end of a memo.
  EXPECT_EQ(f->write("a\x1A" "b", 0, &b1).gen_code(), xb::kGenDataType);
}

}  // namespace
}  // namespace dbf::test
