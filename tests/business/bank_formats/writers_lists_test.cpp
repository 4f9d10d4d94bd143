// HEUTHES-BASET, BASET-POBORY and MTMS-CITIBANK written for texts that
// hold each byte their cleaning or their cut must see (the separator, a
// quote, a bar, bytes below 0x20, runs of blanks, blanks at the ends, the
// soft line end, a letter whose upper case is the soft line end, a colon,
// Polish letters) at every place of a long value, and for plain texts of
// every length around 16 and the cuts: every line read back against the
// rule it keeps, built from the shared text routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats/fixture_export.h"
#include "business/bank_formats/transfer_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using testing::AccountForm;
using testing::crlf_lines;
using testing::with_bytes_at;
using xb::Value;

// The texts of one element: a long value with each special byte (or run)
// at every place, plain values of the lengths around 16, 32, 35 and 40, and
// short ones.
std::vector<std::string> texts_for(const std::string& base, const std::vector<std::string>& specials) {
  std::vector<std::string> out = {"", " ", "a", "  a  ", "ab cd", base, base + " ", " " + base, base + "   "};
  for (const size_t n : {15, 16, 17, 31, 32, 33, 34, 35, 36, 39, 40, 41, 47, 48, 49, 70, 71, 72}) {
    std::string t;
    for (size_t i = 0; t.size() < n; ++i) t += i % 6 == 5 ? ' ' : char('a' + i % 26);
    out.push_back(t);
    out.push_back(std::string(n, 'w'));
  }
  for (const std::string& s : specials)
    for (const std::string& t : with_bytes_at(base, s, 0, base.size())) out.push_back(t);
  return out;
}

// The payer's account: its first characters choose the bank's export
// folder, so they stay; the bytes go at every place after them.
std::vector<std::string> payer_texts(const std::string& base, const std::vector<std::string>& specials) {
  std::vector<std::string> out = {base, base + " ", base + "   ", base + "-" + std::string(40, '7')};
  for (const std::string& s : specials)
    for (const std::string& t : with_bytes_at(base, s, 8, base.size())) out.push_back(t);
  return out;
}

std::vector<std::string> text_specials() {
  return {";", "\"", "|", "\x01", "\r\n", "\x1f", "  ", " ", "\x8d", "\xb3", xb::pl("ź"), ":", xb::pl("ą"), " : ",
          "\x7f"};
}

const std::string& text_base() {
  static const std::string b = xb::pl("Hurtownia Świętokrzyska Sp. z o.o. Oddział w Kielcach ul. Polna 12/3");
  return b;
}

// Amounts of every number of digits, at the ends of each and of 32 bits
// of grosze.
constexpr double kAmounts[] = {0.01,   0.09,      0.1,       0.29,       0.99,        1,          9.99,
                               10,     10.01,     99.99,     100,        999.99,      1000,       12345.67,
                               99999.99, 100000,  1234567.89, 99999999.99, 1000000000, 4.35,
                               42949672.95, 42949672.96};

// An account in its grouped form with each byte that matters (below 0x20,
// 0x20, the first above, a digit, the bytes from 0x7f up) in place of the
// one at every place.
std::vector<std::string> grouped_accounts() {
  const std::string base = "34 1020 1026 0000 0402 0190 5789";
  std::vector<std::string> out = {base};
  for (size_t at = 0; at < base.size(); ++at) {
    for (const char c : std::string("\x00\x01\x1f !7\x7f\x80\x8d\xff", 10)) {
      std::string t = base;
      t[at] = c;
      out.push_back(t);
    }
  }
  return out;
}

// A text longer than four lines of 35 and their blanks reach.
std::string long_base() { return text_base() + " " + text_base() + " " + text_base(); }

class ListWriters : public ::testing::Test {
 protected:
  // The run's transfers, each the first of the fixture's run with element
  // `n` set to one of `texts`, its amount one of `kAmounts` (and the date
  // one of three, empty among them).
  static Value run_of(AccountForm form, int n, const std::vector<std::string>& texts) {
    const Value sample = prepared_run(testing::fixture_run(form)).items()[0];
    const Value dates[] = {Value(xb::make_date(2026, 12, 16)), Value(xb::make_date(2027, 1, 2)), Value(xb::Date{})};
    Value many = Value::array();
    for (size_t i = 0; i < texts.size(); ++i) {
      Value t = sample.deep_copy();
      t.items()[size_t(n) - 1] = Value(texts[i]);
      if (i % 7 == 3) t.items()[kDate - 1] = dates[(i / 7) % 3];
      t.items()[kAmount - 1] = Value::num(kAmounts[i % std::size(kAmounts)], 12, 2);
      many.items().push_back(t);
    }
    return many;
  }
  // The lines `writer` wrote for `r` (none when it did not write them all).
  std::vector<std::string> written(const std::function<WriteResult(const Value&)>& writer, const std::string& ext,
                                   const Value& r) const {
    const std::string path = export_.out() + "/L1612300." + ext;
    std::filesystem::remove(path);
    if (writer(r).count != long(r.items().size())) return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return crlf_lines(bytes.str());
  }

  // HEUTHES-BASET's and BASET-POBORY's lines of a run whose element `n`
  // is each of `texts` in turn, each against the rule.
  void expect_both_follow_the_rule(int n, const std::vector<std::string>& texts) const;

  ::biz::bank::testing::FixtureExport export_{"zv_list_writers",
                                              {{AccountForm::kNrb, "Multicash"}, {AccountForm::kDash, "Zorba"}}};
};

constexpr std::string_view kSemicolonDrop = ";\"|";

// A HEUTHES-BASET transfer line by the rule.
std::string heuthes_expected(const Value& t, size_t ordinal) {
  const auto cleaned = [&t](int n) { return clean_element(t, n, kSemicolonDrop); };
  const std::string payer = cleaned(kPayerAccount);
  return std::to_string(ordinal) + ";\"" + first(cleaned(kRecipientName), 40) + "|" +
         joined(text_lines(cleaned(kRecipientAddress), 32, 2), "|") + "\";" + payer + ";" + cleaned(kRecipientAccount) +
         ";" + zloty_text(amount_grosze(t), '.') + ";;\"" + joined(text_lines(cleaned(kTitle), 35, 4), "|") +
         "\";;ZLP;;\"" + first(cleaned(kRecipientBank), 40) + "\";" + zero_padded(payer.substr(0, payer.find('-')), 8) +
         ";\"\";" + date_text(element(t, kDate), "DDMMYYYY");
}

// A BASET-POBORY transfer line by the rule: the name's first 40 bytes as
// its words but the first, then the first word.
std::string pobory_expected(const Value& t, size_t ordinal) {
  std::string name = first(clean_element(t, kRecipientName, kSemicolonDrop), 40);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const size_t blank = name.find(' ');
  return std::to_string(ordinal) + ";" + (blank == std::string::npos ? "" : name.substr(blank + 1)) + ";" +
         name.substr(0, blank) + "; ;" + clean_element(t, kRecipientAccount, kSemicolonDrop) + ";" +
         zloty_text(amount_grosze(t), ',') + ";POBORY;";
}

void ListWriters::expect_both_follow_the_rule(int n, const std::vector<std::string>& texts) const {
  const Value r = run_of(AccountForm::kDash, n, texts);
  const std::vector<std::string> heuthes = written(PHEUTHES, "imp", r);
  const std::vector<std::string> pobory = written(PHEUTHPOB, "txt", r);
  // The header block and the empty line after it.
  ASSERT_EQ(heuthes.size(), 9 + r.items().size()) << n;
  ASSERT_EQ(pobory.size(), 12 + r.items().size()) << n;
  for (size_t i = 0; i < r.items().size(); ++i) {
    const Value& t = r.items()[i];
    EXPECT_EQ(heuthes[9 + i], heuthes_expected(t, i + 1)) << n << " [" << texts[i] << "]";
    EXPECT_EQ(pobory[12 + i], pobory_expected(t, i + 1)) << n << " [" << texts[i] << "]";
  }
}

// An account's bytes above 0x20.
std::string account_chars(std::string_view account) {
  std::string out;
  for (const char c : account)
    if (static_cast<unsigned char>(c) > 0x20) out += c;
  return out;
}

// MTMS-CITIBANK's 24 lines of a transfer by the rule: the party and the
// title cut as the word wrap cuts them, blank-padded, or LONG2SHORT's lines
// for a text with a leading blank or the soft line end; upper case in
// plain ASCII.
std::vector<std::string> mtms_expected(const Value& t) {
  const auto lines = [](const std::string& text, size_t n) {
    std::vector<std::string> out;
    if ((!text.empty() && text[0] == ' ') || text.find('\x8d') != std::string::npos) {
      for (const std::string& l : LONG2SHORT(text, 35, n)) out.push_back(in_code_page(l, kCpPlainAscii));
      return out;
    }
    for (const std::string& l : text_lines(text, 35, n))
      out.push_back(in_code_page(l + std::string(35 - l.size(), ' '), kCpPlainAscii));
    return out;
  };
  const std::string payer = account_chars(text_element(t, kPayerAccount));
  const std::string account = account_chars(text_element(t, kRecipientAccount));
  std::vector<std::string> out = {"0", "11", "1", "REF-1", "2", payer.substr(payer.size() > 10 ? payer.size() - 10 : 0),
                                  "3", account.substr(std::min<size_t>(2, account.size()), 8), "4", account, "6"};
  for (const std::string& l :
       lines(upper(clean_element(t, kRecipientName, {}) + " " + clean_element(t, kRecipientAddress, {})), 3))
    out.push_back(l);
  for (const std::string& l : {std::string("7"), zloty_text(amount_grosze(t), '.'), std::string("8"),
                               date_text(element(t, kDate), "DD/MM/YY"), std::string("9")})
    out.push_back(l);
  std::string title = clean_element(t, kTitle, {});
  std::replace(title.begin(), title.end(), ':', ' ');
  for (const std::string& l : lines(upper(title), 4)) out.push_back(l);
  out.push_back("-1");
  return out;
}

TEST_F(ListWriters, HeuthesAndPoboryLinesFollowTheRuleForEveryByteAtEveryPlace) {
  const std::vector<std::string> account_bytes = {";", "\"", "|", "\x01", "\r\n", "  ", " ", "-"};
  const std::vector<std::string> accounts = texts_for("10201026-00000402-0190578-9", account_bytes);
  const struct {
    int element;
    std::vector<std::string> texts;
  } cases[] = {{kRecipientName, texts_for(text_base(), text_specials())},
               // A first word past the first 16 bytes, after leading blanks.
               {kRecipientName, texts_for(xb::pl("  Przedsiębiorstwowielobranżowe Usługi Jan Kowalski"), text_specials())},
               // Bytes the cleaning takes out already in the first 48, a blank beside some.
               {kRecipientName, texts_for(xb::pl("Jan \"Kowal\" Kowalski; Sklep|Żak, s.c.\r\n:20:FAŁSZ i S-ka"),
                                          text_specials())},
               // So many of them in the first 48 that fewer than 40 bytes are left of those.
               {kRecipientName, texts_for(xb::pl("\"\"\"\"\"\"\"\";;Jan Kowalski Sklep Spożywczy i Przemysłowy"),
                                          text_specials())},
               {kRecipientAddress, texts_for(text_base(), text_specials())},
               {kRecipientAddress, texts_for(long_base(), text_specials())},
               {kTitle, texts_for(text_base() + " " + text_base(), text_specials())},
               {kTitle, texts_for(long_base(), text_specials())},
               {kRecipientBank, texts_for(text_base(), text_specials())},
               {kPayerAccount, payer_texts("10901014-00000712-1981287-4", account_bytes)},
               {kRecipientAccount, accounts}};
  for (const auto& c : cases) expect_both_follow_the_rule(c.element, c.texts);
}

// A recipient's account of digits and dashes of 16 to 32 bytes is copied
// as it is, read as its first and last 16 bytes: each byte in turn at every
// place of accounts of 16 (one piece), 27 (two overlapping) and 32 bytes
// (two apart), and accounts of every length around them, lines against the
// rule.
TEST_F(ListWriters, AccountsOfDigitsAndDashesFollowTheRuleForEveryByteAtEveryPlace) {
  const std::string digits = "10201026-00000402-0190578-9/1.2345";
  std::vector<std::string> accounts;
  for (size_t n = 0; n <= digits.size(); ++n) accounts.push_back(digits.substr(0, n));
  for (const size_t n : {16, 27, 32}) {
    for (size_t at = 0; at < n; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string t = digits.substr(0, n);
        t[at] = char(b);
        accounts.push_back(t);
      }
    }
  }
  const Value r = run_of(AccountForm::kDash, kRecipientAccount, accounts);
  const std::vector<std::string> heuthes = written(PHEUTHES, "imp", r);
  const std::vector<std::string> pobory = written(PHEUTHPOB, "txt", r);
  ASSERT_EQ(heuthes.size(), 9 + r.items().size());
  ASSERT_EQ(pobory.size(), 12 + r.items().size());
  for (size_t i = 0; i < r.items().size(); ++i) {
    const Value& t = r.items()[i];
    ASSERT_EQ(heuthes[9 + i], heuthes_expected(t, i + 1)) << i << " " << accounts[i];
    ASSERT_EQ(pobory[12 + i], pobory_expected(t, i + 1)) << i << " " << accounts[i];
  }
}

// Every transfer's amount is read once before the file is opened: one the
// amount field cannot hold (not above 0, no number, too many digits)
// anywhere in the run refuses it with no file; the largest that fits is
// written; a total wider than the header's field refuses the run too, and
// one that fits is the header's sum.
TEST_F(ListWriters, AmountsAndTheirTotalAreCheckedBeforeAnyLine) {
  const struct {
    const char* what;
    std::function<WriteResult(const Value&)> writer;
    const char* ext;
    size_t header;  // the lines before the transfers'
    size_t sum_line;
  } writers[] = {{"HEUTHES-BASET", PHEUTHES, "imp", 9, 7}, {"BASET-POBORY", PHEUTHPOB, "txt", 12, 9}};
  const Value sample = prepared_run(testing::fixture_run(AccountForm::kDash)).items()[0];
  const auto run = [&sample](const std::vector<Value>& amounts) {
    Value r = Value::array();
    for (const Value& a : amounts) {
      Value t = sample.deep_copy();
      t.items()[kAmount - 1] = a;
      r.items().push_back(t);
    }
    return r;
  };
  const Value one = Value::num(1, 12, 2), most = Value::num(9999999999999.99, 20, 2);
  const Value refused[] = {Value::num(0, 12, 2),     Value::num(-1, 12, 2), Value::num(0.004, 12, 3),
                           Value::num(1e13, 20, 2),  Value("12.00"),        Value()};
  for (const auto& w : writers) {
    const std::string path = export_.out() + "/L1612300." + w.ext;
    for (const Value& bad : refused) {
      for (size_t at = 0; at < 4; ++at) {
        std::vector<Value> amounts(4, one);
        amounts[at] = bad;
        std::filesystem::remove(path);
        const WriteResult r = w.writer(run(amounts));
        EXPECT_EQ(r.outcome, WriteOutcome::kFailed) << w.what << " " << at;
        EXPECT_EQ(r.count, 0) << w.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << w.what << " " << at;
      }
    }
    // Each fits, their total does not.
    std::filesystem::remove(path);
    EXPECT_EQ(w.writer(run({most, one})).outcome, WriteOutcome::kFailed) << w.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << w.what;
    for (const auto& amounts : {std::vector<Value>{most}, std::vector<Value>{Value::num(9999999999998.99, 20, 2), one},
                                std::vector<Value>{one, Value::num(0.01, 12, 2), Value::num(12345.67, 12, 2)}}) {
      const Value r = run(amounts);
      const std::vector<std::string> lines = written(w.writer, w.ext, r);
      ASSERT_EQ(lines.size(), w.header + r.items().size()) << w.what;
      int64_t total = 0;
      for (const Value& t : r.items()) total += amount_grosze(t);
      EXPECT_EQ(lines[w.sum_line],
                "ST=" + in_picture(total, w.ext == std::string("imp") ? "9999999999999.99" : "9999999999999,99"))
          << w.what;
      for (size_t i = 0; i < r.items().size(); ++i) {
        const std::string expected =
            w.ext == std::string("imp") ? heuthes_expected(r.items()[i], i + 1) : pobory_expected(r.items()[i], i + 1);
        EXPECT_EQ(lines[w.header + i], expected) << w.what;
      }
    }
  }
}

// The name's words are read straight from the text when it is plain, in
// pieces that end at its 16th, 32nd and 48th byte or its last: names of
// every length to past 48, with their first blank at every place (none
// too) and a second one at every place after it, lines against the rule.
// Short texts (built in registers from words of the text) hold each byte
// the cleaning must see at every place, in the name and the bank.
TEST_F(ListWriters, NamesOfEveryLengthAndShortTextsFollowTheRuleForEveryBlankAndByteAtEveryPlace) {
  std::vector<std::string> names;
  for (size_t n = 1; n <= 52; ++n) {
    std::string letters;
    for (size_t i = 0; i < n; ++i) letters += char('a' + i % 26);
    names.push_back(letters);
    for (size_t b = 0; b < n; ++b) {
      std::string t = letters;
      t[b] = ' ';
      names.push_back(t);
      for (size_t c = b + 2; c < std::min<size_t>(n, 44); ++c) {
        std::string u = t;
        u[c] = ' ';
        names.push_back(u);
      }
    }
  }
  std::vector<std::string> shorts;
  for (size_t n = 1; n <= 16; ++n) {
    const std::string base = xb::pl("Żabkaóąśćęńłź xyz").substr(0, n);
    shorts.push_back(base);
    for (const char* b : {";", "\"", "|", "\x01", "\x1f", " ", "  ", "\x8d", "\x7f", "\xb3"})
      for (const std::string& t : with_bytes_at(base, b, 0, base.size())) shorts.push_back(t);
  }
  const struct {
    int element;
    const std::vector<std::string>& texts;
  } cases[] = {{kRecipientName, names}, {kRecipientName, shorts}, {kRecipientBank, shorts}};
  for (const auto& c : cases) expect_both_follow_the_rule(c.element, c.texts);
}

// An amount's zloty are written as one word of digits and its grosze with
// the point as another: each count of zloty digits from none to 8 at its
// ends, with every two digits of grosze, and the largest that fits 32 bits
// of grosze and the least past them, in the three writers' lines.
TEST_F(ListWriters, AmountsOfEveryZlotyDigitCountWithEveryGroszeFollowTheRule) {
  std::vector<int64_t> grosze;
  for (const int64_t z : {int64_t(0), int64_t(1), int64_t(9), int64_t(10), int64_t(99), int64_t(100), int64_t(999),
                          int64_t(1000), int64_t(9999), int64_t(10000), int64_t(99999), int64_t(100000),
                          int64_t(999999), int64_t(1000000), int64_t(9999999), int64_t(10000000),
                          int64_t(42949671), int64_t(99999999), int64_t(100000000)})
    for (int64_t c = z == 0 ? 1 : 0; c < 100; ++c) grosze.push_back(z * 100 + c);
  const int64_t top = int64_t(UINT32_MAX);
  for (const int64_t g : {top - 1, top, top + 1, top + 100}) grosze.push_back(g);
  const Value sample = prepared_run(testing::fixture_run(AccountForm::kNrb)).items()[0];
  Value r = Value::array();
  for (const int64_t g : grosze) {
    Value t = sample.deep_copy();
    t.items()[kAmount - 1] = Value::num(double(g / 100) + double(g % 100) / 100, 14, 2);
    ASSERT_EQ(amount_grosze(t), g);
    r.items().push_back(t);
  }
  const std::vector<std::string> heuthes = written(PHEUTHES, "imp", r);
  const std::vector<std::string> pobory = written(PHEUTHPOB, "txt", r);
  const std::vector<std::string> mtms = written(PMTMSCITI, "imp", r);
  ASSERT_EQ(heuthes.size(), 9 + r.items().size());
  ASSERT_EQ(pobory.size(), 12 + r.items().size());
  ASSERT_EQ(mtms.size(), 24 * r.items().size());
  for (size_t i = 0; i < r.items().size(); ++i) {
    const Value& t = r.items()[i];
    EXPECT_EQ(heuthes[9 + i], heuthes_expected(t, i + 1)) << grosze[i];
    EXPECT_EQ(pobory[12 + i], pobory_expected(t, i + 1)) << grosze[i];
    const std::vector<std::string> got(mtms.begin() + long(24 * i), mtms.begin() + long(24 * i + 24));
    EXPECT_EQ(got, mtms_expected(t)) << grosze[i];
  }
}

TEST_F(ListWriters, MtmsLinesFollowTheRuleForEveryByteAtEveryPlace) {
  const struct {
    int element;
    std::vector<std::string> texts;
  } cases[] = {{kRecipientName, texts_for(text_base(), text_specials())},
               {kRecipientAddress, texts_for(text_base(), text_specials())},
               {kTitle, texts_for(text_base() + " " + text_base(), text_specials())},
               {kPayerAccount, payer_texts("12 1090 1014 0000 0712 1981 2874", {" ", "\x01", "\r\n", "  ", "x"})},
               {kRecipientAccount, texts_for("34 1020 1026 0000 0402 0190 5789", {" ", "\x01", "\r\n", "  ", "x"})},
               {kRecipientAccount, grouped_accounts()}};
  for (const auto& c : cases) {
    const Value r = run_of(AccountForm::kNrb, c.element, c.texts);
    const std::vector<std::string> lines = written(PMTMSCITI, "imp", r);
    ASSERT_EQ(lines.size(), 24 * r.items().size()) << c.element;
    for (size_t i = 0; i < r.items().size(); ++i) {
      const std::vector<std::string> got(lines.begin() + long(24 * i), lines.begin() + long(24 * i + 24));
      EXPECT_EQ(got, mtms_expected(r.items()[i])) << c.element << " " << c.texts[i];
    }
  }
}

}  // namespace
}  // namespace biz::bank
