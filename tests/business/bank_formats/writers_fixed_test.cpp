// BGŻ-lista and NOVUM-Bank on values of any bytes: transfers whose accounts,
// texts, amounts and dates hold what each writer's rules take out, cut or
// pad (bytes below 0x20, commas, double quotes, blanks, dashes, values
// shorter and longer than their fields), at every place of short and long
// values.  Each writer's file, written to a real folder, is read back and
// compared line by line with the line its rules give when built from the
// shared routines one value at a time (clean_element, text_lines,
// date_text, zloty_text).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats/fixture_export.h"
#include "business/bank_formats/transfer_fixture.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using testing::AccountForm;
using testing::breaking_bytes;
using testing::crlf_lines;
using testing::with_bytes_at;
using xb::Value;

// The last `width` bytes of `s`, zeros before a shorter one.
std::string right_zeros(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(s.size() - width) : std::string(width - s.size(), '0') + s;
}

// The recipient accounts of the runs: each byte a cleaning takes out or
// squeezes, and a dash, at every place of the common account; every length
// of a long one (no dash up to three); second parts of every length; the
// two dashes of common accounts at every place.
std::vector<std::string> accounts() {
  const std::string common = "10901014-00000402-0190578-9";
  std::vector<std::string> out;
  std::vector<std::string> bytes = breaking_bytes();
  for (const char* b : {" ", "  ", "-", "\x01", "\x8d"}) bytes.emplace_back(b);
  for (const std::string& b : bytes)
    for (const std::string& a : with_bytes_at(common, b, 0, common.size())) out.push_back(a);
  const std::string long_one = "10901014-00000402-0190578-9-1234567890123 4567";
  for (size_t n = 0; n <= long_one.size(); ++n) out.push_back(long_one.substr(0, n));
  for (size_t n = 0; n <= 12; ++n) out.push_back("12-" + std::string(n, '7') + "-345");
  // Common accounts of every length with their two dashes at every pair
  // of places: the second part's 8 digits reach before the account, the
  // third part lies wholly in its last 16 bytes or reaches before them.
  for (const size_t n : {16, 17, 22, 29, 30})
    for (size_t d2 = 1; d2 < n; ++d2)
      for (const size_t d1 : {size_t(0), d2 / 2, d2 - 1}) {
        if (d1 >= d2) continue;
        std::string a;
        for (size_t i = 0; i < n; ++i) a += i == d1 || i == d2 ? '-' : char('0' + i % 10);
        out.push_back(a);
      }
  out.push_back(" 10901014-00000402-0190578-9 ");
  out.push_back("10901014-00000402-0190578-9" + std::string(10, ' ') + "-12");
  return out;
}

class FixedWriters : public ::testing::Test {
 protected:
  // The run's first transfer with each account, a varied amount and, for
  // some, another date or none.
  static Value run_of(const std::vector<std::string>& recipient_accounts) {
    const Value five = prepared_run(testing::fixture_run(AccountForm::kDash));
    static const std::vector<int64_t> kGrosze = {1,        9,         10,         99,          100,        999,
                                                 1000,     12345,     99999,      100000,      1234567,    99999999,
                                                 100000000, 123456789, 9999999999, 12345678901, 10000000000};
    Value run = Value::array();
    for (size_t i = 0; i < recipient_accounts.size(); ++i) {
      Value t = Value::array(five.items()[i % 5].items());
      t.items()[kRecipientAccount - 1] = Value(recipient_accounts[i]);
      t.items()[kAmount - 1] = Value(double(kGrosze[i % kGrosze.size()]) / 100);
      if (i % 7 == 3) t.items()[kDate - 1] = Value(xb::make_date(2027, 1, 2 + int(i % 20)));
      if (i % 11 == 5) t.items()[kDate - 1] = Value();
      run.items().push_back(std::move(t));
    }
    return run;
  }

  // The lines `writer` wrote for `run` in its file of the moment, which
  // ends with `trailer` after them.
  std::vector<std::string> written(WriteResult (*writer)(const Value&), const Value& run, const char* extension,
                                   const std::string& trailer = "") {
    const std::string path = export_.out() + "/L1612300." + extension;
    std::filesystem::remove(path);
    EXPECT_EQ(writer(run).count, long(run.items().size()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string file = bytes.str();
    EXPECT_TRUE(file.size() >= trailer.size() && file.compare(file.size() - trailer.size(), trailer.size(), trailer) == 0);
    file.resize(file.size() - std::min(file.size(), trailer.size()));
    return crlf_lines(file);
  }

  testing::FixtureExport export_{"zv_writers_fixed", {{AccountForm::kDash, "Zorba"}}};
};

// A BGŻ-lista line as its rules make it: the payer's bank, the recipient
// account (cleaned, its two 30-byte lines joined after trimming) split at
// its dashes, the second part in 8 digits, the third quoted, "1", 111, the
// date, the grosze; the closing line states the count and the total.
std::string bgz_line(const std::string& bank, const Value& t) {
  std::string a = clean_element(t, kRecipientAccount, ",\"");
  if (a.size() > 30) a = std::string(xb::alltrim(a.substr(0, 30))) + std::string(xb::alltrim(a.substr(30)));
  const size_t d1 = a.find('-');
  const size_t d2 = d1 == std::string::npos ? d1 : a.find('-', d1 + 1);
  const std::string second = d1 == std::string::npos ? "" : a.substr(d1 + 1, d2 == std::string::npos ? d2 : d2 - d1 - 1);
  const std::string third = d2 == std::string::npos ? "" : a.substr(d2 + 1);
  return bank + "," + right_zeros(second, 8) + ",\"" + third + "\",\"1\",111,\"" +
         date_text(element(t, kDate), "YYYY/MM/DD") + "\"," + std::to_string(amount_grosze(t));
}

TEST_F(FixedWriters, BgzListaKeepsItsRulesForAccountsOfAnyBytes) {
  const Value run = run_of(accounts());
  const std::vector<std::string> lines = written(PRZELBGZ, run, "txt");
  ASSERT_EQ(lines.size(), run.items().size() + 1);
  const std::string payer = clean_element(run.items()[0], kPayerAccount, ",\"");
  const std::string bank = zero_padded(payer.substr(0, payer.find('-')), 8);
  int64_t total = 0;
  for (size_t i = 0; i < run.items().size(); ++i) {
    EXPECT_EQ(lines[i], bgz_line(bank, run.items()[i])) << i;
    total += amount_grosze(run.items()[i]);
  }
  EXPECT_EQ(lines.back(), bank + "," + std::to_string(run.items().size()) + ",\"" + payer.substr(payer.find('-') + 1) +
                              "\",\"1\",111,\"" + date_text(element(run.items().back(), kDate), "YYYY/MM/DD") +
                              "\",-" + std::to_string(total));
}


// A NOVUM-Bank line as its rules make it: the amount right-aligned in 19
// (a wider one moves the rest), then in 672 places the payer's and the
// recipient's accounts (34 each), the lines of 35 of the payer's and the
// recipient's name and address (2 each) and of the title (4), the payer
// account's parts 3, 4, 2 and 5, the recipient account's first part, the
// currency, the recipient's bank (30) and the line's end.
std::string novum_line(const Value& t) {
  std::string rest(672, ' ');
  const auto at = [&rest](size_t p, const std::string& v, size_t width) {
    rest.replace(p, std::min(v.size(), width), v.substr(0, width));
  };
  const std::string payer = clean_element(t, kPayerAccount, "");
  at(0, payer, 34);
  const std::string account = clean_element(t, kRecipientAccount, "");
  at(34, account, 34);
  size_t p = 68;
  for (const int n : {kPayerName, kPayerAddress, kRecipientName, kRecipientAddress, kTitle}) {
    const size_t count = n == kTitle ? 4 : 2;
    const std::vector<std::string> lines = text_lines(clean_element(t, n, ""), 35, count);
    for (size_t i = 0; i < count; ++i) at(p + 35 * i, i < lines.size() ? lines[i] : "", 35);
    p += 35 * count;
  }
  const std::vector<std::string> parts = dash_parts(payer);
  std::string fourth = part(parts, 4), fifth = part(parts, 5);
  if (parts.size() < 5) {
    const size_t slash = fourth.find('/');
    fifth = slash == std::string::npos ? "" : fourth.substr(slash + 1);
    fourth = fourth.substr(0, slash);
  }
  at(488, part(parts, 3), 6);
  at(494, fourth, 15);
  at(509, part(parts, 2), 6);
  at(515, fifth, 5);
  at(533, account.substr(0, account.find('-')), 8);
  at(549, "PLN", 3);
  at(619, clean_element(t, kRecipientBank, ""), 30);
  at(667, "FF9 0", 5);
  const std::string amount = zloty_text(amount_grosze(t), '.');
  return std::string(amount.size() < 19 ? 19 - amount.size() : 0, ' ') + amount + rest;
}

// Texts for NOVUM's lines: each byte the cleaning takes out or squeezes,
// and the soft line end, at every place of a short and of a long value
// (long enough that its lines end well before it does).
std::vector<std::string> novum_texts() {
  std::string long_one;
  for (size_t k = 0; long_one.size() < 190; ++k) long_one += k % 7 == 6 ? ' ' : char('a' + k % 26);
  const std::string short_one = "Jan Kowalski";
  std::vector<std::string> out;
  for (const std::string& b : {std::string("\x8d"), std::string("\r\n"), std::string("  "), std::string("\x01"),
                               std::string(" \x8d "), std::string("\"")}) {
    for (const std::string& v : with_bytes_at(short_one, b, 0, short_one.size())) out.push_back(v);
    for (size_t i = 0; i <= long_one.size(); i += 3) out.push_back(long_one.substr(0, i) + b + long_one.substr(i));
  }
  out.push_back(std::string(80, 'x'));
  out.push_back(std::string(40, ' ') + long_one + std::string(40, ' '));
  out.push_back("");
  return out;
}

// A Zorba transfer line as its rules make it: the payer's account parts
// (8, 8, "000000", 7, 13, "000"), name and address (70 each) of the run's
// first transfer; the title (70), the account's four parts over zeros (8,
// 8, 7 and 13 at 0, 8, 22 and 29 of 52), the name and the address (70
// each) of the transfer, each cleaned of its bytes below 0x20; the grosze
// (13) between zeros, the date and the control sum (15): the grosze and
// the payer's parts.
std::string zorba_line(const Value& head, const Value& t) {
  const auto lead = [](const std::string& s) {
    int64_t v = 0;
    for (const char c : s) {
      if (c < '0' || c > '9' || v > 99999999999999LL) break;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  const std::vector<std::string> payer = dash_parts(clean_element(head, kPayerAccount, {}));
  const std::string p1 = right_zeros(part(payer, 1), 8), p2 = right_zeros(part(payer, 2), 8),
                    p3 = right_zeros(part(payer, 3), 7), p4 = right_zeros(part(payer, 4), 13);
  const auto field = [](const std::string& v) { return xb::padr(v, 70); };
  std::string account(52, '0');
  const std::string a = clean_element(t, kRecipientAccount, "");
  const size_t at[4] = {0, 8, 22, 29}, width[4] = {8, 8, 7, 13};
  for (size_t n = 0, b = 0; n < 4 && b <= a.size(); ++n) {
    const size_t d = a.find('-', b);
    const std::string v = a.substr(b, d == std::string::npos ? d : d - b);
    if (!v.empty()) account.replace(at[n] + width[n] - std::min(v.size(), width[n]), std::min(v.size(), width[n]),
                                    v.substr(v.size() - std::min(v.size(), width[n])));
    if (d == std::string::npos) break;
    b = d + 1;
  }
  const int64_t g = amount_grosze(t);
  const int64_t sum = lead(p1) + lead(p2) + lead(p3) + lead(p4);
  return p1 + p2 + "000000" + p3 + p4 + "000" + field(clean_element(head, kPayerName, {})) +
         field(clean_element(head, kPayerAddress, {})) + field(clean_element(t, kTitle, "")) + account +
         field(clean_element(t, kRecipientName, "")) + field(clean_element(t, kRecipientAddress, "")) +
         std::string(23, '0') + right_zeros(std::to_string(g), 13) + std::string(9, '0') +
         date_text(element(t, kDate), "YYYYMMDD") + std::string(8, '0') + right_zeros(std::to_string(g + sum), 15);
}

// Zorba's lines are made in the file's buffer over the run's zeros and
// blanks: texts of any bytes at every place, shorter and longer than their
// fields, every account of the lists, amounts of every count of digits up
// to the field's 13, dates and none, in runs of 100 (a file holds 120 at
// most).
TEST_F(FixedWriters, ZorbaKeepsItsRulesForValuesOfAnyBytes) {
  const std::vector<std::string> texts = novum_texts();
  Value all = run_of(accounts());
  for (size_t i = 0; i < all.items().size(); ++i) {
    Value& t = all.items()[i];
    t.items()[kTitle - 1] = Value(texts[i % texts.size()]);
    t.items()[kRecipientName - 1] = Value(texts[(i + 1) % texts.size()]);
    t.items()[kRecipientAddress - 1] = Value(texts[(i + 2) % texts.size()]);
  }
  for (size_t from = 0; from < all.items().size(); from += 100) {
    Value run = Value::array();
    for (size_t i = from; i < std::min(all.items().size(), from + 100); ++i) run.items().push_back(all.items()[i]);
    // In each run amounts of each count of grosze digits from 9 to 13.
    double amount = 1234567.89;
    for (size_t j = 2; j < 7; ++j, amount *= 10) run.items()[j].items()[kAmount - 1] = Value(amount);
    const std::vector<std::string> lines = written(PRZELZORBA, run, "001");
    ASSERT_EQ(lines.size(), run.items().size() + 1) << from;
    for (size_t i = 0; i < run.items().size(); ++i)
      EXPECT_EQ(lines[i + 1], zorba_line(run.items()[0], run.items()[i])) << from + i;
  }
}

TEST_F(FixedWriters, NovumKeepsItsRulesForValuesOfAnyBytes) {
  std::vector<std::string> account_list = accounts();
  const std::vector<std::string> texts = novum_texts();
  Value run = run_of(account_list);
  Value more = run_of(std::vector<std::string>(texts.size(), "10901014-00000402-0190578-9"));
  for (size_t i = 0; i < texts.size(); ++i) {
    Value& t = more.items()[i];
    t.items()[kTitle - 1] = Value(texts[i]);
    t.items()[kRecipientName - 1] = Value(texts[(i + 1) % texts.size()]);
    t.items()[kRecipientAddress - 1] = Value(texts[(i + 2) % texts.size()]);
    t.items()[kRecipientBank - 1] = Value(texts[(i + 3) % texts.size()]);
    // Most keep the run's payer; some have other texts of their own.
    if (i % 5 == 2) t.items()[kPayerName - 1] = Value(texts[(i + 4) % texts.size()]);
    if (i % 7 == 4) t.items()[kPayerAddress - 1] = Value(texts[(i + 5) % texts.size()]);
    run.items().push_back(std::move(t));
  }
  // The widest amounts the field holds.
  run.items()[1].items()[kAmount - 1] = Value(99999999999999.99);
  run.items()[2].items()[kAmount - 1] = Value(12345678901234.56);
  const std::vector<std::string> lines = written(PRZELNOVUM, run, "imp", "\x1a");
  ASSERT_EQ(lines.size(), run.items().size());
  for (size_t i = 0; i < run.items().size(); ++i) {
    // The payer's account is the run's: its first transfer's.
    Value t = Value::array(run.items()[i].items());
    t.items()[kPayerAccount - 1] = run.items()[0].items()[kPayerAccount - 1];
    EXPECT_EQ(lines[i], novum_line(t)) << i;
  }
}
}  // namespace
}  // namespace biz::bank
