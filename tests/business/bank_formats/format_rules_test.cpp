// The rules every bank-format writer keeps: text routines, amounts in
// grosze and their refusal, account splits, the bank message of a
// transfer, CKONTMI, the date format put back, the line writer's sticky
// error and the file it leaves on failure, OTWZBEL's dialog on the
// headless console, and the helpers by name.  One file: the rules' tables
// and the frame's runs share its transfers, its bank install and its readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/transfer_fixture.h"
#include "business/bank_formats/cleaned_plainly.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "frame/cpxchange.h"
#include "platform/clock.h"
#include "platform/fault_fs.h"
#include "platform/handles.h"
#include "ui/ui_fixture.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/routines.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"
#include "xbase/word_wrap.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Value call(const char* name, std::vector<Value>& args) {
  return xb::routines::call(xb::RoutineName::held(name), xb::Args(args.data(), args.size()));
}

TEST(BankFormatRules, TextRoutines) {
  struct Case {
    std::string got, want;
  };
  const std::vector<Case> cases = {
      {BEZ("a-b-c", '-'), "abc"},
      {USZY2("say \"hi\""), "say \"\"hi\"\""},
      {USZYKAS("a\"b\"", "'"), "a'b'"},
      {USZYKAS("a\"b\""), "ab"},
      {USZYPRZEC("a,b"), "a\",\"b"},
      {KASPRZEC("1,2,3"), "123"},
      {TYTNETB("x\"y,z"), "x\"\"y\",\"z"},
      {TYTNETA("x\"y,z", "'"), "x'yz"},
      // Outside text never changes a line: the separator, the quote and every byte below 0x20 go.
      {clean("Jan \"Kowal\"; ul.|1\r\n:20:X", ";\""), "Jan Kowal ul.|1:20:X"},
      {clean("a\tb\x01" "c"), "abc"},
      {upper(pl("zażółć gęślą")), pl("ZAŻÓŁĆ GĘŚLĄ")},
      {joined(text_lines(pl("Zapłata za fakturę numer 12 z dnia wczorajszego"), 20, 3), "|"),
       pl("Zapłata za fakturę|numer 12 z dnia|wczorajszego")},
      {join_words(words("  a  b c "), 0, 2), "a b"},
      {zero_padded("123", 6), "000123"},
      {zero_padded("", 4), "0000"},
      {zero_padded("1234567", 4), "4567"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

// A number's digits zero-padded to a width, or its last `width` digits:
// the same as its decimal text zero-padded, negative numbers too.
TEST(BankFormatRules, DigitsInAWidth) {
  for (const int64_t v : {int64_t(0), int64_t(1), int64_t(9), int64_t(10), int64_t(99), int64_t(12345),
                          int64_t(1234567890123), INT64_MAX, int64_t(-5), int64_t(-1234), INT64_MIN}) {
    for (const size_t width : {0, 1, 2, 5, 13, 19, 20, 21, 30}) {
      std::string got = "x";
      append_digits(got, v, width);
      EXPECT_EQ(got, "x" + zero_padded(std::to_string(v), width)) << v << " " << width;
    }
  }
}

// Cleaning long values: the bytes taken out and the blanks squeezed wherever
// they fall in the value (the first byte, the last, the 16th, the 17th, in
// runs), against the rule stated plainly: drop the separator, the quote and
// every byte below 0x20, then reduce each run of blanks to one and trim.
TEST(BankFormatRules, CleaningAnyPlaceOfALongValue) {
  const std::string alphabet = std::string("ab ;\"|,\r\n\x01\x1f ") + pl("Łż") + "\x8d\xff";
  const auto by_rule = testing::cleaned_plainly;
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  // 3,000 values up to 69 bytes, then 60 of 250 to 600 bytes; each both
  // by shuffles (where the processor has them) and without.
  for (const bool shuffles : {true, false}) {
    clean_by_shuffles(shuffles);
    for (int i = 0; i < 3060; ++i) {
      std::string text(size_t(i < 3000 ? next() % 70 : 250 + next() % 351), 'x');
      for (char& c : text) c = alphabet[next() % alphabet.size()];
      for (const std::string_view drop : {std::string_view(";\"|"), std::string_view(",\""), std::string_view(),
                                          std::string_view("abcdef"), std::string_view(",\"| "),
                                          std::string_view(" ")}) {
        ASSERT_EQ(clean(text, drop), by_rule(text, drop, false)) << i;
        Value t = Value::array_of_size(kTransferSize);
        t.items()[kTitle - 1] = Value(text);
        ASSERT_EQ(clean_element(t, kTitle, drop), by_rule(text, drop, true)) << i;
        std::vector<char> room(text.size() + 16);
        char* const end = clean_element_to(room.data(), text_view(t, kTitle), CleanRule(drop));
        ASSERT_EQ(std::string(room.data(), end), by_rule(text, drop, true)) << i;
        // The first `most` bytes only, in room for min(bytes, most + 16) and 16 more.
        for (const size_t most : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(35),
                                  size_t(60), size_t(140)}) {
          std::vector<char> part(std::min(text.size(), most + 16) + 16);
          char* const cut = clean_element_first_to(part.data(), text_view(t, kTitle), CleanRule(drop), most);
          ASSERT_EQ(std::string(part.data(), cut), by_rule(text, drop, true).substr(0, most)) << i << " " << most;
        }
      }
    }
  }
  clean_by_shuffles(true);
  // Runs of blanks and bytes taken out across the 16-byte places: every
  // place of a 40-byte value of blanks takes a quote, then a letter.
  for (size_t at = 0; at < 40; ++at) {
    for (const char c : {'"', 'a'}) {
      std::string text(40, ' ');
      text[at] = c;
      text[(at * 7) % 40] = 'b';
      for (const bool shuffles : {true, false}) {
        clean_by_shuffles(shuffles);
        Value t = Value::array_of_size(kTransferSize);
        t.items()[kTitle - 1] = Value(text);
        ASSERT_EQ(clean_element(t, kTitle, "\""), by_rule(text, "\"", true)) << at << c;
        ASSERT_EQ(clean(text, "\""), by_rule(text, "\"", false)) << at << c;
      }
    }
  }
  clean_by_shuffles(true);
}

// A rule made for a code page takes out, besides its own bytes, each byte
// of code page 852 the code page turns into one of them (Windows-1250's "|"
// is the box line 0xB3); a value cleaned by it, also through the 16-byte
// passes with five listed bytes, is the value without those bytes.
TEST(BankFormatRules, ARuleForACodePageTakesOutWhatTheCodePageTurnsIntoItsBytes) {
  struct Case {
    std::string_view drop;
    int code_page;
    std::string more;  // the bytes from 0x80 up it takes out besides `drop`
  };
  const std::vector<Case> cases = {
      {"|", kCpWindows1250, "\xB3"},      {"|", kCpUnchanged, ""},       {"|", kCpPlainAscii, ""},
      {"|", kCpIso88592, ""},              {"|", kCpMazoviaPage, ""},     {",\"| ", kCpWindows1250, "\xB3"},
      {";\"", kCpWindows1250, ""},         {"a", kCpPlainAscii, pl("ą")}, {"Zz", kCpPlainAscii, pl("źżŹŻ")},
  };
  for (const Case& c : cases) {
    const CleanRule rule(c.drop, c.code_page);
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      char image = byte;
      code_page_in_place(&image, 1, c.code_page);
      const bool goes = b < 0x20 || c.drop.find(byte) != std::string_view::npos ||
                        (b >= 0x80 && c.drop.find(image) != std::string_view::npos);
      ASSERT_EQ(rule.kind(byte) == CleanRule::kDrop, goes) << c.drop << " " << c.code_page << " " << b;
      if (b >= 0x80) {
        ASSERT_EQ(goes, c.more.find(byte) != std::string::npos) << c.drop << " " << b;
      }
    }
  }
  // Five listed bytes (",\"| " and the box line) through every path of the cleaning.
  const CleanRule five(",\"| ", kCpWindows1250);
  ASSERT_TRUE(five.listed());
  const std::string alphabet = std::string("ab ;\"|,\r\n\x01 \xB3") + pl("Łż") + "\xC4";
  uint32_t seed = 4242;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (const bool shuffles : {true, false}) {
    clean_by_shuffles(shuffles);
    for (int i = 0; i < 1500; ++i) {
      std::string text(size_t(next() % 90), 'x');
      for (char& c : text) c = alphabet[next() % alphabet.size()];
      std::vector<char> room(text.size() + 16);
      const std::string expected = testing::cleaned_plainly(text, ",\"| \xB3", true);
      ASSERT_EQ(std::string(room.data(), clean_element_to(room.data(), text, five)), expected) << i;
      std::string appended = "x";
      append_clean(appended, text, five);
      ASSERT_EQ(appended, "x" + testing::cleaned_plainly(text, ",\"| \xB3", false)) << i;
    }
  }
  clean_by_shuffles(true);
}

// A long line in each code page and in upper case: the Polish letters
// wherever they fall (first byte, 16th, 17th, last) converted as the
// runtime's CPXCHANGE converts them and upper-cased as its upper case does,
// every other byte as it is.
TEST(BankFormatRules, CodePageAndUpperCaseAnyPlaceOfALongLine) {
  const std::string alphabet = std::string("azAZ`{@[ 0;\"|\x7f") + pl("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  uint32_t seed = 777;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 2000; ++i) {
    std::string line(size_t(next() % 70), 'x');
    for (char& c : line) c = alphabet[next() % alphabet.size()];
    for (const int cp : {kCpWindows1250, kCpPlainAscii, kCpIso88592, kCpMazoviaPage}) {
      ASSERT_EQ(in_code_page(line, cp), frame::CPXCHANGE(line, frame::kCp852, cp)) << i << " " << cp;
      std::string turned = line;
      code_page_in_place(turned.data(), turned.size(), cp);
      ASSERT_EQ(turned, frame::CPXCHANGE(line, frame::kCp852, cp)) << i << " " << cp;
    }
    std::string up = "x";
    append_upper(up, line);
    ASSERT_EQ(up, "x" + xb::pl_upper(line)) << i;
    std::string in_place = line;
    upper_in_place(in_place.data(), in_place.size());
    ASSERT_EQ(in_place, xb::pl_upper(line)) << i;
  }
}

TEST(BankFormatRules, AmountsInGroszeAndPictures) {
  struct Case {
    double amount;
    int64_t grosze;
    const char* in_picture;  // "9999999999.99"
  };
  for (const Case& c : std::vector<Case>{{0.29, 29, "         0.29"},
                                         {1.15, 115, "         1.15"},
                                         {4.35, 435, "         4.35"},
                                         {8.75 * 1.22, 1068, "        10.68"},
                                         {1234567.8, 123456780, "   1234567.80"}}) {
    int64_t g = 0;
    ASSERT_TRUE(in_grosze(c.amount, &g)) << c.amount;
    EXPECT_EQ(g, c.grosze) << c.amount;
    EXPECT_EQ(in_picture(g, "9999999999.99"), c.in_picture) << c.amount;
  }
  EXPECT_EQ(zloty_text(123450, ','), "1234,50");
  EXPECT_EQ(in_picture(5, "99999,99"), "    0,05");
  EXPECT_EQ(picture_digits("9999999999.99"), 12);
}

// The lines of a text are the runtime's word wrap (MEMOLINE's lines)
// trimmed, for texts with and without line ends, blanks at either end,
// words longer than the line and widths below 1.
TEST(BankFormatRules, TextLinesAreTheRuntimesWordWrapTrimmed) {
  std::vector<std::string> texts = {
      "",
      "   ",
      "  lead and tail  ",
      pl("Zapłata za fakturę numer 12 z dnia wczorajszego"),
      "abcdefghijklmnopqrstuvwxyz0123456789 after a long word",
      "exactly-ten a b",
      "one two  three   four    five",
      "line one\r\nline two that is longer\nthree",
      "soft\x8d\nbreak and \x8d lone",
      "trailing cr\r",
  };
  // One, two or three blanks at every place of a long text (the cut in
  // place meets them at the width, before it and at either end).
  const std::string base = "ab cdefg hijklmnop qrstuvw xyz 0123456789abcdefghijklmnopqrstuvwx yz";
  for (const char* blanks : {" ", "  ", "   "})
    for (size_t at = 0; at <= base.size(); ++at) texts.push_back(base.substr(0, at) + blanks + base.substr(at));
  for (const std::string& text : texts) {
    for (size_t width : {0, 1, 5, 10, 11, 35}) {
      for (size_t n : {1, 2, 4}) {
        std::vector<std::string> want = xb::wrap_lines(text, std::max<size_t>(width, 1));
        want.resize(n);
        for (std::string& l : want) l = std::string(xb::alltrim(l));
        const std::string at = "\"" + text + "\" at " + std::to_string(width) + "x" + std::to_string(n);
        EXPECT_EQ(text_lines(text, width, n), want) << at;
        std::string appended = "head:";
        append_lines(appended, text, width, n, "|");
        EXPECT_EQ(appended, "head:" + joined(want, "|")) << at;
      }
    }
  }
  // Blanks, runs of them and long words at every place of values up to
  // 300 bytes (past 256 too), a few with line ends.
  const std::string alphabet = std::string("ab  ") + pl("ł");
  uint32_t seed = 4242;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 1500; ++i) {
    std::string text(size_t(next() % 301), 'x');
    for (char& c : text) c = next() % 7 == 0 ? 'w' : alphabet[next() % alphabet.size()];
    if (i % 50 == 0 && !text.empty()) text[next() % text.size()] = "\r\n\x8d"[next() % 3];
    for (size_t width : {1, 7, 16, 35, 63, 64, 65, 100}) {
      for (size_t n : {1, 4, 12}) {
        std::vector<std::string> want = xb::wrap_lines(text, width);
        want.resize(n);
        for (std::string& l : want) l = std::string(xb::alltrim(l));
        ASSERT_EQ(text_lines(text, width, n), want) << i << " \"" << text << "\" at " << width << "x" << n;
      }
    }
  }
}

// The grosze of an amount are the runtime's XROUND(amount * 100, 0) for
// every amount of 0.00-20,000.00 in steps of a grosz, products near a half,
// and large and negative amounts.
TEST(BankFormatRules, GroszeAreTheRuntimesRounding) {
  std::vector<double> amounts = {0.005, 0.015, 0.125, 1.005, 2.675, 1e9 + 0.005, 99999999999.995, 1e13 + 0.01,
                                 -4.35, -0.005, 123456789012.345, 8.75 * 1.22, 1.0 / 3};
  for (int i = 0; i <= 2000000; ++i) amounts.push_back(i / 100.0);
  for (int i = 0; i < 2000; ++i) amounts.push_back(i * 0.001 + 0.0005);
  // Products a quarter, a half and three quarters past an integer, and
  // just beside them, of either sign.
  for (int i = 0; i <= 40000; ++i) {
    const double a = i * 0.0025;
    for (double v : {a, -a, std::nextafter(a, 0.0), std::nextafter(a, 1e9), -std::nextafter(a, 1e9)})
      amounts.push_back(v);
  }
  for (int i = 0; i <= 200000; ++i) amounts.push_back(-i / 100.0);
  for (double v : {9999999999.9975, 9999999999.9925, -9999999999.9975, 1e10, 1e10 + 0.0025})
    amounts.push_back(v);
  for (double a : amounts) {
    int64_t got = -1, want = -2;
    const bool known = xb::decimal_scaled(a * 100, 0, &want);
    ASSERT_EQ(in_grosze(a, &got), known) << a;
    ASSERT_EQ(got, want) << a;
    // The inline form: the same grosze, 0 where there are none.
    ASSERT_EQ(grosze_or_0(a), known ? want : 0) << a;
  }
}

// A number adds to the control sum as the runtime's text of it rounded to
// an integer, whole numbers, halves and large ones alike.
TEST(BankFormatRules, AControlSumNumberCountsAsItsRoundedText) {
  for (double v : {0.0, -0.0, 1.0, 2.0, 17.0, -3.0, 0.29, 0.5, 1.5, 2.5, -2.5, 1234.56, 99999999999999.0,
                   999999999999999.0, 1e15, 1e16, 123456789.49, -0.4}) {
    ControlSum by_number, by_text;
    by_number.add(std::string_view("A"));
    by_text.add(std::string_view("A"));
    by_number.add(v);
    by_text.add(std::string_view(std::string(xb::alltrim(xb::str(v, 20, 0)))));
    EXPECT_EQ(by_number.value(), by_text.value()) << v;
  }
  // An amount in grosze adds what its number grosze / 100 adds: halves and
  // their neighbours, negative ones, every count of digits up to 18 (past
  // 15 the number's own way), and 20,000 more of 1 to 15 random digits.
  std::vector<int64_t> amounts = {0, 1, -1, 49, 50, 51, -49, -50, -51, 149, 150, 151, -150, 250, 350, 1250,
                                  99999999999950, 999999999999949, 999999999999950, 999999999999999,
                                  -999999999999950, 1000000000000000, 1000000000000050, -1000000000000050,
                                  12345678901234550, 123456789012345650, INT64_MAX / 1000};
  uint32_t seed = 99;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 20000; ++i) {
    int64_t g = 0;
    for (uint32_t d = 1 + next() % 15; d > 0; --d) g = g * 10 + next() % 10;
    if (i % 3 == 0) g = g / 100 * 100 + 49 + next() % 3;
    amounts.push_back(i % 7 == 0 ? -g : g);
  }
  for (const int64_t g : amounts) {
    ControlSum by_grosze, by_number;
    by_grosze.add(std::string_view("A"));
    by_number.add(std::string_view("A"));
    by_grosze.add_grosze(g);
    by_number.add(double(g) / 100);
    ASSERT_EQ(by_grosze.value(), by_number.value()) << g;
  }
}

Value transfer(const char* name, double amount) {
  Value t = Value::array_of_size(kTransferSize);
  t.items()[kRecipientName - 1] = Value(name);
  t.items()[kAmount - 1] = Value::num(amount, 15, 2);
  return t;
}

TEST(BankFormatRules, AmountsThatDoNotFitOrAreNotAboveZeroRefuseTheRun) {
  struct Case {
    double amount;
    int digits;
    bool refused;
  };
  const std::vector<Case> cases = {
      {0.01, 12, false}, {9999999999.99, 12, false}, {10000000000.00, 12, true},
      {0, 12, true},     {-5, 12, true},             {123.45, 5, false},
      {1234.56, 5, true},
      {99999.99, 7, false}, {100000.00, 7, true},       {9.99, 3, false},
      {10.00, 3, true},     {-0.01, 3, true},           {12345678901234.56, 15, true},
      {1234567890123.45, 15, false}, {999999999999999.0, 19, false}, {999999999999999.0, 30, false},
      {999999999999999.0, 16, true},
  };
  for (const Case& c : cases) {
    const Value run = Value::array({transfer("Pierwszy", 1), transfer("Kowalski", c.amount)});
    const std::string why = amount_refusal(run, c.digits, "PRZELMTC");
    EXPECT_EQ(!why.empty(), c.refused) << c.amount << " " << c.digits;
    if (c.refused) {
      EXPECT_NE(why.find("Kowalski"), std::string::npos) << why;
      EXPECT_NE(why.find(pl("Nie zapisano żadnego przelewu tej grupy (PRZELMTC).")), std::string::npos) << why;
    }
  }
}

// A total too wide for a format's sum field refuses the run too.
TEST(BankFormatRules, ATotalThatDoesNotFitRefusesTheRun) {
  const Value run = Value::array({transfer("A", 6000), transfer("B", 5000), transfer("C", 90000)});
  int64_t total = 0;
  EXPECT_EQ(total_refusal(run, 2, 7, "PRZELZORBA", &total), "");
  EXPECT_EQ(total, 1100000);
  EXPECT_NE(total_refusal(run, 3, 7, "PRZELZORBA", &total).find(pl("Suma przelewów 101000,00")), std::string::npos);
  EXPECT_EQ(amount_grosze(transfer("D", 4.35)), 435);
}

TEST(BankFormatRules, AccountSplits) {
  std::string marker;
  EXPECT_EQ(DZIELKONTO("12 1090 1014 0000 0712 1981 2874", &marker),
            (std::vector<std::string>{"10901014", "12", "000007121981", "2874", ""}));
  EXPECT_EQ(marker, "PL");
  EXPECT_EQ(DZIELKONTO("12 1090"), (std::vector<std::string>{"1090", "12", "", "", ""}));
  EXPECT_EQ(dash_parts("10901014-123-45"), (std::vector<std::string>{"10901014", "123", "45"}));
  EXPECT_EQ(part(dash_parts("10901014-123"), 4), "");
  EXPECT_EQ(no_blanks(" 12 34 "), "1234");
  // Blanks at either end, in runs and at every place of 16-byte pieces, in
  // short and long accounts (one past 128 bytes).
  for (const std::string& account :
       {std::string("12 1090 1014 0000 0712 1981 2874"), std::string("121090101400000712"),
        std::string(17, ' ') + "1" + std::string(15, ' ') + "2 ", std::string(40, ' '),
        std::string("1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0"), std::string(130, '7') + " 8 " + std::string(20, ' ')}) {
    std::string want;
    for (const char c : account)
      if (c != ' ') want += c;
    EXPECT_EQ(no_blanks(account), want) << account;
    std::vector<char> room(account.size() + 16);
    EXPECT_EQ(std::string(room.data(), no_blanks_to(room.data(), account)), want) << account;
  }
  // Blanks and bytes below 0x20 one by one and in runs at every place of
  // accounts up to 70 bytes: without blanks, and without blanks and the
  // bytes a cleaning of control bytes takes out, written in place.
  // The sort code is characters 3-10 of the account without blanks.
  const std::string alphabet = std::string("1 9 -\r\n\x01\x1f!|") + pl("Ł") + "\xff";
  uint32_t seed = 2024;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 3000; ++i) {
    std::string account(size_t(next() % 71), 'x');
    for (char& c : account) c = alphabet[next() % alphabet.size()];
    std::string want, chars;
    for (const char c : account) {
      if (c != ' ') want += c;
      if (static_cast<unsigned char>(c) > 0x20) chars += c;
    }
    ASSERT_EQ(no_blanks(account), want) << i;
    ASSERT_EQ(no_blanks(clean(account)), chars) << i;
    std::string room(account.size() + 16, '?');
    ASSERT_EQ(std::string(room.data(), no_blanks_to(room.data(), account)), want) << i;
    ASSERT_EQ(std::string(room.data(), account_chars_to(room.data(), account)), chars) << i;
    ASSERT_EQ(sort_code(account), want.size() > 2 ? want.substr(2, 8) : "") << i;
  }
  // Characters 3-10 leaving the blanks out, wherever the blanks fall and
  // however long the account is.
  struct Case {
    const char* account;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{{"12 1090 1014 0000 0712", "10901014"},
                                         {"12 10", "10"},
                                         {"", ""},
                                         {"121090101400000712", "10901014"},
                                         {"   12 1090 1014 0000 0712", "10901014"},
                                         {"1 2 3 4 5 6 7 8 9 0 1 2 3", "34567890"},
                                         {"1 2 3 4 5 6 7 8 9 0", "34567890"},
                                         {"12      34       5678 9012", "34567890"},
                                         {"10901014-00000712-1981287-4", "901014-0"},
                                         {"1                      2", ""},
                                         {"1                 234", "34"},
                                         {"123456789       0123", "34567890"},
                                         {"1234567890      12", "34567890"}}) {
    EXPECT_EQ(sort_code(c.account), c.code) << c.account;
  }
}

// The bank message: element 24/25 win over an empty split payment; a split
// payment needs its VAT and NIP.
TEST(BankFormatRules, TheBankMessageOfATransfer) {
  const auto rec = [](bool flag, Value vat, const char* nip, const char* message, long kind) {
    Value t = transfer("X", 10);
    t.items()[kSplitFlag - 1] = Value(flag);
    t.items()[kSplitVat - 1] = std::move(vat);
    t.items()[kSplitNip - 1] = Value(nip);
    t.items()[kSplitInvoice - 1] = Value(" FV 1/2026 ");
    t.items()[kBankMessage - 1] = Value(message);
    t.items()[kKind - 1] = Value(kind);
    return t;
  };
  struct Case {
    const char* what;
    Value t;
    MessageKind kind;
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain", rec(false, Value::num(23, 10, 2), "123", "", 53), MessageKind::kTitle, 51, ""},
      {"split", rec(true, Value::num(23, 10, 2), "5260001246", "/VAT/23.00/...", 53), MessageKind::kSplit, 53,
       "/VAT/23,00/IDC/5260001246/INV/FV 1/2026/TXT/Faktura"},
      {"tax", rec(true, Value(), "", "/TI/N5260001246/OKR/26M11/SFP/VAT7/TXT/VAT", 71), MessageKind::kTax, 71,
       "/TI/N5260001246/OKR/26M11/SFP/VAT7/TXT/VAT"},
      {"tax with a split's leftovers", rec(true, Value::num(23, 10, 2), "5260001246", "/TI/1/OKR/26M11/SFP/PIT4R/TXT/", 71),
       MessageKind::kTax, 71, "/TI/1/OKR/26M11/SFP/PIT4R/TXT/"},
      {"typed", rec(true, Value(), "", "Numer klienta 77", 53), MessageKind::kTyped, 53, "Numer klienta 77"},
      {"flag without anything", rec(true, Value(), "", "", 53), MessageKind::kTitle, 51, ""},
      {"short record", Value::array({Value("a")}), MessageKind::kTitle, 51, ""},
  };
  for (const Case& c : cases) {
    const TransferMessage m = transfer_message(c.t);
    EXPECT_EQ(m.kind, c.kind) << c.what;
    EXPECT_EQ(m.code, c.code) << c.what;
    if (m.kind == MessageKind::kSplit) {
      EXPECT_EQ(split_text(m, ',', "Faktura"), c.text) << c.what;
    } else {
      EXPECT_EQ(m.message, c.text) << c.what;
    }
  }
}

// A text of `n` bytes whose codes add up to `sum`.
std::string text_summing(long sum) {
  std::string s(size_t(sum / 255), '\xff');
  if (sum % 255) s += char(sum % 255);
  return s;
}

TEST(BankFormatRules, ControlSumReducesByRealDivision) {
  EXPECT_EQ(CKONTMI({Value("A")}), 130);
  EXPECT_EQ(CKONTMI({}), 0);
  // Each kind of value: text, number rounded, logical, date in the format in force, NIL.
  xb::SettingsScope keep;
  xb::settings().date_format = "yy.mm.dd";
  xb::settings().century = false;
  const std::string date_text = xb::dtoc(xb::make_date(2026, 11, 3));
  ASSERT_EQ(date_text, "26.11.03");
  long expect = 0;
  const auto sum = [](std::string_view s) {
    long n = 0;
    for (char c : s) n += static_cast<unsigned char>(c);
    return n;
  };
  expect = sum("AB") * 2 + sum("1235") * 4 + sum("1") * 8 + sum("0") * 16 + sum("26.11.03") * 32 + 0 * 64;
  EXPECT_EQ(CKONTMI({Value("AB"), Value::num(1234.56, 10, 2), Value(true), Value(false),
                     Value(xb::make_date(2026, 11, 3)), Value()}),
            expect);
  // Over 9999999999 the total is divided by 10 as a real number: the
  // fraction left by the first division keeps the total above the limit
  // after the third value, so it is divided once more (integer division
  // would stop at 9999999999).
  std::vector<Value> values = {Value(text_summing(2044))};
  for (int i = 2; i <= 9; ++i) values.emplace_back("");
  values.emplace_back(text_summing(9765626));
  values.emplace_back(text_summing(4394531));
  EXPECT_EQ(CKONTMI(values), 999999999);
  // Any bytes at any place of a text of any length up to 40 are summed.
  uint32_t seed = 4242;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  for (int i = 0; i < 500; ++i) {
    std::string text(size_t(next() % 41), 'x');
    for (char& c : text) c = char(next() & 0xff);
    ASSERT_EQ(CKONTMI({Value(text)}), 2 * sum(text)) << i;
  }
}

TEST(BankFormatRules, TheProposedNameOfTheMoment) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 3;
  tm.tm_hour = 14;
  tm.tm_min = 27;
  tm.tm_sec = 45;
  tm.tm_isdst = -1;
  EXPECT_EQ(proposed_name(std::mktime(&tm)), "C0314274");
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  EXPECT_EQ(proposed_name(std::mktime(&tm)), "L3109050");
  EXPECT_EQ(date_text(Value(xb::make_date(2026, 3, 9)), "YYYY/MM/DD"), "2026/03/09");
  EXPECT_EQ(date_text(Value(xb::make_date(2026, 3, 9)), "DD/MM/YY"), "09/03/26");
  EXPECT_EQ(date_text(Value(), "YYYYMMDD"), "        ");
}

// A run's dates one after another, as a writer appends them: each text is
// that date's in that picture, whatever was written just before.
TEST(BankFormatRules, DatesOneAfterAnother) {
  struct Case {
    Value date;
    std::string picture, text;
  };
  const Value march(xb::make_date(2026, 3, 9)), december(xb::make_date(2026, 12, 31));
  const std::vector<Case> cases = {
      {march, "YYYYMMDD", "20260309"},        {march, "YYYYMMDD", "20260309"},
      {december, "YYYYMMDD", "20261231"},     {march, "YYYYMMDD", "20260309"},
      {march, "YYYY-MM-DD", "2026-03-09"},    {march, "YYYY/MM/DD", "2026/03/09"},
      {Value(), "YYYY/MM/DD", "    /  /  "},  {march, "YYYY/MM/DD", "2026/03/09"},
      {Value("20260309"), "YYMMDD", "      "}, {march, "YYMMDD", "260309"},
      {march, "DD.MM.YYYY (YYYY-MM-DD)", "09.03.2026 (2026-03-09)"},
      {december, "DD.MM.YYYY (YYYY-MM-DD)", "31.12.2026 (2026-12-31)"},
  };
  std::string line = "x";
  for (const Case& c : cases) {
    line.resize(1);
    append_date(line, c.date, c.picture);
    EXPECT_EQ(line, "x" + c.text) << c.picture << " " << c.text;
  }
}

// Writers through the frame, without a screen: the file goes to the bank's
// default folder under the proposed name.
class FormatFrame : public ::testing::Test {
 protected:
  FormatFrame() {
    ABANKINIT();
    std::filesystem::create_directories(out_);
    ABANKPUT("109010", "Multicash", out_);
    plat::set_test_clock(testing::fixture_moment());
  }
  ~FormatFrame() override { plat::set_test_clock(0); }

  Value run(int n) const {
    Value r = Value::array();
    for (int i = 1; i <= n; ++i) {
      Value t = transfer("Odbiorca", i);
      t.items()[kPayerAccount - 1] = Value("10901014 0000 0001");
      r.items().push_back(std::move(t));
    }
    return r;
  }
  std::string file() const { return out_ + "/L1612300.PLI"; }

  testing::BankInstall install_{"zv_format_rules"};
  std::string out_ = install_.path() + "/eksport/przelewy";
};

FormatSpec spec(bool appendable = true) { return FormatSpec{"PRZELMTC", "PLI", 13, appendable, ""}; }

// A transfer's line, 100 bytes and CR LF.
std::string line_of(const Value& t) {
  return std::string(98, 'x') + std::to_string(long(number_element(t, kAmount)) % 10) + "|";
}

// A line per transfer.
BodyAnswer lines(ExportFile& f, const Value& run, long& count) {
  for (const Value& t : run.items()) {
    if (!f.line(line_of(t))) return BodyAnswer::kFalse;
    ++count;
  }
  return BodyAnswer::kTrue;
}

std::string lines_of(const Value& run) {
  std::string all;
  for (const Value& t : run.items()) all += line_of(t) + "\r\n";
  return all;
}

// The writes a run made: each begins where the one before it ended, the
// first at `start`; each but the last ends where a whole 64 KiB piece of
// the file ends; the last ends at `end`.
void expect_whole_pieces(const std::vector<plat::FaultyFs::Write>& writes, int64_t start, int64_t end) {
  ASSERT_GT(writes.size(), 2u);
  int64_t at = start;
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].at, at) << i;
    at += int64_t(writes[i].bytes);
    if (i + 1 < writes.size()) {
      EXPECT_EQ(at % 65536, 0) << i << ": " << at;
    }
  }
  EXPECT_EQ(at, end);
}

TEST_F(FormatFrame, AWrittenRunCountsItsLines) {
  const WriteResult r = write_format(run(3), spec(), lines);
  EXPECT_EQ(r.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(bytes_of(file()).size(), 3u * 102);
  // The file exists now: without a screen no one is asked, so it is kept
  // and the run is not written.
  const std::string before = bytes_of(file());
  EXPECT_EQ(write_format(run(1), spec(), lines).outcome, WriteOutcome::kCancelled);
  EXPECT_EQ(bytes_of(file()), before);
}

// Every write that fails leaves no file behind and a count of 0; later
// lines are not written (the error is sticky).
TEST_F(FormatFrame, AFailedWriteLeavesNoCreatedFile) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (int n = 1;; ++n) {
    faults.fail_nth(n, plat::FaultyFs::kWrite | plat::FaultyFs::kSync);
    long answered_after_failure = 0;
    const WriteResult r = write_format(run(2000), spec(), [&](ExportFile& f, const Value& rv, long& count) {
      BodyAnswer a = BodyAnswer::kTrue;
      for (const Value& t : rv.items()) {
        if (!f.line(std::string(99, 'y') + std::to_string(long(number_element(t, kAmount)) % 10))) {
          a = BodyAnswer::kFalse;
          if (f.line("again")) ++answered_after_failure;
          continue;  // a careless writer goes on: nothing more is written
        }
        ++count;
      }
      return a;
    });
    if (!faults.fired()) {
      EXPECT_EQ(r.outcome, WriteOutcome::kWritten);
      EXPECT_EQ(bytes_of(file()).size(), 2000u * 102);
      break;
    }
    EXPECT_EQ(r.outcome, WriteOutcome::kFailed) << n;
    EXPECT_EQ(r.count, 0) << n;
    EXPECT_EQ(answered_after_failure, 0) << n;
    EXPECT_FALSE(std::filesystem::exists(file())) << n;
  }
}

TEST_F(FormatFrame, ANilOrFalseAnswerAndARefusedAmountLeaveNoFile) {
  EXPECT_EQ(write_format(run(2), spec(),
                         [](ExportFile& f, const Value& rv, long& count) {
                           lines(f, rv, count);
                           return BodyAnswer::kNil;
                         })
                .outcome,
            WriteOutcome::kNoAnswer);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(write_format(run(2), spec(),
                         [](ExportFile& f, const Value& rv, long& count) {
                           lines(f, rv, count);
                           return BodyAnswer::kFalse;
                         })
                .outcome,
            WriteOutcome::kFailed);
  EXPECT_FALSE(std::filesystem::exists(file()));
  Value bad = run(3);
  bad.items()[2].items()[kAmount - 1] = Value::num(0, 10, 2);
  bool body_ran = false;
  const WriteResult r = write_format(bad, spec(), [&](ExportFile&, const Value&, long&) {
    body_ran = true;
    return BodyAnswer::kTrue;
  });
  EXPECT_EQ(r.outcome, WriteOutcome::kFailed);
  EXPECT_FALSE(body_ran);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// A writer's own amount check takes the place of `amount_refusal`: what it
// refuses writes no file and runs no body, what it lets through is written,
// even a run `amount_refusal` would refuse; it sees the run once, before
// the file is opened, and an empty run is answered before it.
TEST_F(FormatFrame, AWritersOwnAmountCheckDecidesTheRun) {
  int checks = 0;
  bool body_ran = false;
  const auto body = [&body_ran](ExportFile& f, const Value& rv, long& count) {
    body_ran = true;
    return lines(f, rv, count);
  };
  const auto refusing = [&checks](const Value& r) {
    ++checks;
    EXPECT_EQ(r.items().size(), 2u);
    return std::string("Nie.");
  };
  WriteResult r = write_format(run(2), spec(), refusing, body);
  EXPECT_EQ(r.outcome, WriteOutcome::kFailed);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(body_ran);
  EXPECT_FALSE(std::filesystem::exists(file()));
  Value zero = run(2);
  zero.items()[1].items()[kAmount - 1] = Value::num(0, 10, 2);
  const auto letting_through = [&checks](const Value&) {
    ++checks;
    return std::string();
  };
  r = write_format(zero, spec(), letting_through, body);
  EXPECT_EQ(r.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(checks, 2);
  EXPECT_TRUE(body_ran);
  EXPECT_EQ(bytes_of(file()).size(), 2u * 102);
  EXPECT_EQ(write_format(Value::array(), spec(), refusing, body).outcome, WriteOutcome::kWritten);
  EXPECT_EQ(checks, 2);
}

// Lines built in the file's buffer (`room` and `commit`) go out between
// whole lines and bytes in their order, a line longer than the buffer too;
// once a write failed there is no room and nothing more is written.
TEST_F(FormatFrame, LinesBuiltInTheBufferKeepTheirOrder) {
  std::string want;
  const auto body = [&want](ExportFile& f, const Value& rv, long& count) {
    want.clear();
    for (size_t i = 0; i < 3000; ++i) {
      const std::string text = std::string(i % 97, char('a' + i % 26)) + pl("Łódź") + std::to_string(i);
      const size_t n = i == 1500 ? 200000 : text.size();
      bool ok = true;
      if (i % 3 == 0) {
        char* w = f.room(n + 10);
        if (!w) return BodyAnswer::kFalse;
        for (size_t k = 0; k < n; ++k) w[k] = text[k % text.size()];
        w[n] = '\r';
        w[n + 1] = '\n';
        ok = f.commit(n + 2);
        for (size_t k = 0; k < n; ++k) want += text[k % text.size()];
        want += "\r\n";
      } else if (i % 3 == 1) {
        ok = f.line(text, kCpWindows1250);
        want += in_code_page(text, kCpWindows1250) + "\r\n";
        // Every other such line also as it is (the plain line's own way).
        if (ok && i % 2 == 0) {
          ok = f.line(text);
          want += text + "\r\n";
        }
      } else {
        ok = f.bytes(text);
        want += text;
      }
      if (!ok) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  };
  const WriteResult r = write_format(run(1), spec(), body);
  EXPECT_EQ(r.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(r.count, 3000);
  EXPECT_TRUE(bytes_of(file()) == want);
  std::filesystem::remove(file());
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  faults.fail_nth(2, plat::FaultyFs::kWrite);
  bool room_after_failure = false, commit_after_failure = false;
  const WriteResult failed = write_format(run(1), spec(), [&](ExportFile& f, const Value& rv, long& count) {
    const BodyAnswer a = body(f, rv, count);
    room_after_failure = f.room(10) != nullptr;
    commit_after_failure = f.commit(0);
    return a;
  });
  EXPECT_TRUE(faults.fired());
  EXPECT_EQ(failed.outcome, WriteOutcome::kFailed);
  EXPECT_FALSE(room_after_failure);
  EXPECT_FALSE(commit_after_failure);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// The buffer goes out as far as the last whole 64 KiB piece of the file it
// fills, the rest with the next write.
TEST_F(FormatFrame, WritesGoOutInWholePiecesOfTheFile) {
  plat::FaultyFs seen;
  plat::ScopedFs use(seen);
  const Value r = run(3000);
  ASSERT_EQ(write_format(r, spec(), lines).outcome, WriteOutcome::kWritten);
  expect_whole_pieces(seen.writes(), 0, 3000 * 102);
  EXPECT_TRUE(bytes_of(file()) == lines_of(r));
}

// The date format in force comes back whatever way the writer ends.
TEST_F(FormatFrame, TheDateFormatIsPutBackOnEveryPath) {
  xb::SettingsScope keep;
  xb::settings().date_format = "dd-mm-yyyy";
  xb::settings().century = true;
  const auto changing = [](BodyAnswer a) {
    return [a](ExportFile&, const Value&, long&) {
      xb::settings().date_format = "yyyy.mm.dd";
      xb::settings().century = false;
      if (a == BodyAnswer::kNil) throw std::runtime_error("writer broke");
      return a;
    };
  };
  for (BodyAnswer a : {BodyAnswer::kTrue, BodyAnswer::kFalse, BodyAnswer::kNil}) {
    std::filesystem::remove(file());
    try {
      write_format(run(1), spec(), changing(a));
    } catch (const std::runtime_error&) {
      EXPECT_EQ(a, BodyAnswer::kNil);
      EXPECT_FALSE(std::filesystem::exists(file()));  // the unfinished file went with the writer
    }
    EXPECT_EQ(xb::settings().date_format, "dd-mm-yyyy");
    EXPECT_TRUE(xb::settings().century);
  }
}

// The helpers by name; ZAPLZ answers the write's success.
TEST_F(FormatFrame, HelpersByName) {
  register_business();
  std::vector<Value> a = {Value(pl("Zażółć, \"x\"")), Value(",")};
  EXPECT_EQ(call("BEZ", a).str(), pl("Zażółć \"x\""));
  std::vector<Value> ck = {Value::array({Value("A")})};
  EXPECT_EQ(call("CKONTMI", ck).num(), 130);
  std::vector<Value> dz = {Value("12 1090 1014 0000 0712 1981 2874"), Value()};
  EXPECT_EQ(call("DZIELKONTO", dz).items()[0].str(), "10901014");
  // OTWZBEL without asking, then ZAPLIN in Windows-1250 and ZAPLZ in plain ASCII.
  std::vector<Value> open = {Value(-1L), Value(), Value("txt"), Value(out_), Value(true), Value(false), Value(false)};
  ASSERT_TRUE(call("OTWZBEL", open).same(Value(true)));
  EXPECT_NE(open[1].str().find("L1612300.txt"), std::string::npos) << open[1].str();
  std::vector<Value> w1 = {open[0], Value(pl("Łódź")), Value(1L)};
  EXPECT_TRUE(call("ZAPLIN", w1).same(Value(true)));
  std::vector<Value> w2 = {open[0], Value(pl("Łódź"))};
  EXPECT_TRUE(call("ZAPLZ", w2).same(Value(true)));
  ASSERT_TRUE(plat::handles().close(int(open[0].num())).is_ok());
  EXPECT_EQ(bytes_of(out_ + "/L1612300.txt"), "\xa3\xf3\x64\x9f\r\nLodz\r\n");
  // A write to a file that is not open fails, and ZAPLZ says so.
  EXPECT_TRUE(call("ZAPLZ", w2).same(Value(false)));
}

// OTWZBEL's dialog: the folder keeps its case and takes a long path; an
// existing file offers "Dopisanie" only to formats without one header.
class FormatDialog : public ui::testing::UiTest {
 protected:
  FormatDialog() {
    ABANKINIT();
    std::filesystem::create_directories(out_);
    ABANKPUT("109010", "Multicash", out_);
    plat::set_test_clock(1797413400);
  }
  ~FormatDialog() override { plat::set_test_clock(0); }
  Value run() const {
    Value t = transfer("Odbiorca", 12.5);
    t.items()[kPayerAccount - 1] = Value("10901014 0000 0001");
    return Value::array({t});
  }
  testing::BankInstall install_{"zv_format_dialog"};
  std::string out_ = install_.path() + "/Eksport do Banku/przelewy";
};

TEST_F(FormatDialog, TheFolderKeepsItsCaseAndAppendingKeepsEarlierContent) {
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // the folder as the dictionary gives it
  script().key(con::K_CTRL_Y);  // the proposed name cleared
  script().text("wyplaty");     // upper-cased by the field
  script().key(con::K_PGDN);
  const WriteResult w = write_format(run(), spec(), lines);
  ASSERT_EQ(w.outcome, WriteOutcome::kWritten);
  EXPECT_TRUE(shows("Adres zbioru tekstowego")) << snapshot();
  EXPECT_TRUE(shows("Podaj nośnik i ścieżkę:"));
  const std::string target = out_ + "/WYPLATY.PLI";
  ASSERT_TRUE(std::filesystem::exists(target)) << snapshot();
  const std::string first_run = bytes_of(target);

  // Again: the file exists; "Dopisanie" appends, and a failing append cuts
  // the file back to what it held.
  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);
  script().text("wyplaty");
  script().key(con::K_PGDN);
  script().key(con::K_F10);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // Dopisanie
  {
    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    faults.fail_nth(1, plat::FaultyFs::kWrite);
    EXPECT_EQ(write_format(run(), spec(), lines).outcome, WriteOutcome::kFailed);
  }
  EXPECT_TRUE(shows("Dopisanie", 1));
  EXPECT_EQ(bytes_of(target), first_run);

  // A format with one header is not offered "Dopisanie".
  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);
  script().text("wyplaty");
  script().key(con::K_PGDN);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(write_format(run(), spec(false), lines).outcome, WriteOutcome::kCancelled);
  EXPECT_TRUE(shows("Kasowanie", 2));
  EXPECT_FALSE(shows("Dopisanie", 2));
  EXPECT_EQ(bytes_of(target), first_run);
}

// A run appended to a file of any size writes up to the file's next whole
// 64 KiB piece first, then whole pieces.
TEST_F(FormatDialog, AnAppendedRunWritesInWholePiecesOfTheFile) {
  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);
  script().text("wyplaty");
  script().key(con::K_PGDN);
  ASSERT_EQ(write_format(run(), spec(), lines).outcome, WriteOutcome::kWritten);
  const std::string target = out_ + "/WYPLATY.PLI";
  const std::string first_run = bytes_of(target);
  ASSERT_EQ(first_run.size(), 102u);

  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);
  script().text("wyplaty");
  script().key(con::K_PGDN);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // Dopisanie
  Value many = Value::array();
  for (int i = 0; i < 2000; ++i) many.items().push_back(run().items()[0]);
  plat::FaultyFs seen;
  plat::ScopedFs use(seen);
  ASSERT_EQ(write_format(many, spec(), lines).outcome, WriteOutcome::kWritten);
  expect_whole_pieces(seen.writes(), 102, 102 + 2000 * 102);
  EXPECT_TRUE(bytes_of(target) == first_run + lines_of(many));
}

}  // namespace
}  // namespace biz::bank
