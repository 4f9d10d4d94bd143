// The rate table's order KURS_KOD.NTX as the family writes it: built by the
// open from the catalogue's key text, then grown by appends, and read back
// by an outside reader of the index pages (ntx_walk.py) in the order the
// test computes: code ascending, date descending, an empty date last.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "business/currency_fixture.h"
#include "common/processes.h"
#include "tables/table_open.h"

namespace biz_test {
namespace {

std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) h += {d[c >> 4], d[c & 15]};
  return h;
}

// The byte each character of a date's digits (or the blank of an empty
// date) becomes in the descending key: the byte of the opposite weight in
// the family's PL852 order.
// (Weights: the bytes below "A", the capitals with the Polish ones after
// their base letters, the six bytes between the alphabets, the small
// letters likewise, every other byte; the digit 0 has weight 48, so it
// becomes the byte of weight 207, 0xCC.)
const std::map<char, std::string> kDescending = {
    {'0', "cc"}, {'1', "cb"}, {'2', "ca"}, {'3', "c9"}, {'4', "c8"}, {'5', "c7"},
    {'6', "c6"}, {'7', "c5"}, {'8', "c4"}, {'9', "c3"}, {' ', "dc"}};

struct Row {
  std::string code;
  xb::Date date;
  uint32_t recno;
};

TEST_F(CurrencyTest, CodeDateOrderReadByAnOutsideReader) {
  // Distinct (code, date) pairs in a scrambled order, enough for a tree of
  // several levels; one rate without a date.
  const char* codes[] = {"USD", "EUR", "CHF", "EUA", "GBP"};
  std::vector<Rate> in;
  std::vector<Row> rows;
  uint32_t seed = 7;
  std::map<std::pair<std::string, int>, bool> seen;
  while (in.size() < 400) {
    seed = seed * 1103515245u + 12345u;
    const std::string code = codes[(seed >> 16) % 5];
    const int days = int((seed >> 4) % 15000);
    if (seen[{code, days}]) continue;
    seen[{code, days}] = true;
    const xb::Date d{xb::make_date(1990, 1, 1).jd + days};
    in.push_back({codes[(seed >> 16) % 5], d, 1, 1, 1, 1});
    rows.push_back({code, d, uint32_t(in.size())});
  }
  in.push_back({"EUR", xb::Date{}, 1, 1, 1, 1});
  rows.push_back({"EUR", xb::Date{}, uint32_t(in.size())});
  rates(in);
  // The open builds the index from the catalogue; a few rates are then
  // appended through it.
  ASSERT_TRUE(tables::ZEVAOPEN(biz::kRateTable, {}, "HP"));
  dbf::WorkArea& a = area(biz::kRateTable);
  for (int i = 0; i < 60; ++i) {
    const xb::Date d = xb::make_date(2031 + i / 3, 1 + i % 12, 1 + i % 28);
    const std::string code = codes[i % 5];
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("WALUTA", Value(code)).is_ok());
    ASSERT_TRUE(a.put("DATA", Value(d)).is_ok());
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(a.unlock().is_ok());
    rows.push_back({code, d, a.recno()});
  }
  tables::ZEVACLOSE(biz::kRateTable);

  std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
    if (x.code != y.code) return x.code < y.code;
    if (x.date.empty() != y.date.empty()) return y.date.empty();
    return x.date > y.date;
  });
  const std::vector<std::string> out = zv_test::command_lines("/usr/bin/python3 " ZV_SOURCE_DIR "/tests/business/ntx_walk.py '" +
                                           host("KURS_KOD.NTX") + "' '" + host("KURSY.DBF") + "' WALUTA DATA");
  ASSERT_EQ(out.size(), rows.size() + 2) << (out.empty() ? "" : out.back());
  EXPECT_EQ(out[0], "EXPR FIELD->WALUTA+descend(dtos(FIELD->data))");
  EXPECT_EQ(out[1], "KEYSIZE 11");
  for (size_t i = 0; i < rows.size(); ++i) {
    std::istringstream line(out[i + 2]);
    uint32_t recno = 0;
    std::string key, fields;
    line >> recno >> key;
    std::getline(line, fields);
    const std::string digits = xb::dtos(rows[i].date);
    std::string want_key = hex(rows[i].code);
    for (char c : digits) want_key += kDescending.at(c);
    ASSERT_EQ(recno, rows[i].recno) << "position " << i << ": " << out[i + 2];
    EXPECT_EQ(key, want_key) << out[i + 2];
    EXPECT_EQ(fields, " " + rows[i].code + "|" + digits) << out[i + 2];
  }
}

}  // namespace
}  // namespace biz_test
