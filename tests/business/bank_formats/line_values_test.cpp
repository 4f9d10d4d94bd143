// The values a writer writes straight into a line: numbers and digits at a
// pointer, dates through a picture read once, amounts checked by a compare,
// the one-table cleaning with upper case and code page, and the export
// file's room outside an open file.  Each against the string forms it
// stands for, with the room it names and not a byte more (the sanitizer
// sees a write past it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/cleaned_plainly.h"
#include "frame/cpxchange.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

// Numbers at every count of digits, each power of ten and its neighbours,
// both signs and both ends of the range.
std::vector<int64_t> numbers() {
  std::vector<int64_t> v = {0, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10) {
    for (const int64_t n : {p - 1, p, p + 1, 2 * p, 9 * p + (p - 1)}) {
      v.push_back(n);
      v.push_back(-n);
    }
  }
  return v;
}

TEST(BankLineValues, NumbersAndDigitsByPointer) {
  for (const int64_t v : numbers()) {
    char room[20];
    EXPECT_EQ(std::string(room, number_to(room, v)), std::to_string(v)) << v;
    const uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    EXPECT_EQ(std::string(room, unsigned_to(room, u)), std::to_string(u)) << u;
    EXPECT_EQ(digit_count(u), std::to_string(u).size()) << u;
    for (const size_t width : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 19, 20}) {
      std::vector<char> exact(std::max<size_t>(width, 20));
      EXPECT_EQ(std::string(exact.data(), digits_to(exact.data(), v, width)), zero_padded(std::to_string(v), width))
          << v << " " << width;
    }
    // The grosze as zloty: the point before the last two digits.
    const std::string digits = std::to_string(u);
    const std::string whole = u < 100 ? "0" : digits.substr(0, digits.size() - 2);
    const std::string cents = u < 10 ? "0" + digits : digits.substr(digits.size() - 2);
    char zloty[24];
    EXPECT_EQ(std::string(zloty, zloty_to(zloty, v, ',')), (v < 0 ? "-" : "") + whole + "," + cents) << v;
    // The quick form of a writer's line, with the divide written out.
    for (const char point : {'.', ','}) {
      char quick[24];
      EXPECT_EQ(std::string(quick, zloty_fast_to(quick, v, point)), std::string(zloty, zloty_to(zloty, v, point)))
          << v;
    }
  }
  for (const uint64_t u : {uint64_t(INT64_MAX) + 1, UINT64_MAX - 1, UINT64_MAX}) {
    char room[20];
    EXPECT_EQ(std::string(room, unsigned_to(room, u)), std::to_string(u));
  }
  // The written-out divide by 100 at both sides of every multiple of 100
  // up to 10^6, about each power of two and ten, and at the top of the range.
  std::vector<uint64_t> dividends;
  for (uint64_t u = 0; u <= 1000000; u += 100)
    for (const uint64_t d : {u, u + 1, u + 50, u + 99}) dividends.push_back(d);
  for (unsigned b = 0; b < 64; ++b)
    for (const uint64_t d : {(uint64_t(1) << b) - 1, uint64_t(1) << b, (uint64_t(1) << b) + 1}) dividends.push_back(d);
  for (uint64_t p = 100; p <= UINT64_MAX / 10; p *= 10)
    for (const uint64_t d : {p - 1, p, p + 1, 3 * p - 1, 9 * p + 99}) dividends.push_back(d);
  for (uint64_t d = UINT64_MAX - 300; d != 0; ++d) dividends.push_back(d);
  for (const uint64_t d : dividends) ASSERT_EQ(hundredths(d), d / 100) << d;
  for (int64_t g = 0; g <= 100000; ++g) {
    char quick[24], zloty[24];
    ASSERT_EQ(std::string(quick, zloty_fast_to(quick, g, '.')), std::string(zloty, zloty_to(zloty, g, '.'))) << g;
  }
  for (unsigned v = 0; v < 100; ++v) {
    char two[2];
    two_digits_to(two, v);
    EXPECT_EQ(std::string(two, 2), (v < 10 ? "0" : "") + std::to_string(v));
  }
}

// A date by pointer is `date_text`'s, for every day of the years 1-9999 in
// the common picture and every 389th day in the others, days outside those
// years, the empty date and values that are not dates; each written in
// room of exactly the picture's length.
TEST(BankLineValues, DatesByPointerAreTheDateTexts) {
  const std::vector<std::string> pictures = {
      "YYYYMMDD", "YYYY/MM/DD", "DDMMYYYY", "DD/MM/YYYY", "DD/MM/YY", "YYMMDD", "YYYY", "MM", "DD.MM", "",
      "DD.MM.YYYY (YYYY-MM-DD)", "Y-M-D", "YYYYYMMDD", "YYY/MM/DD", "MMDDYYYY and a long tail of 40 letters",
      "D", "YYYYMMDDx"};
  const xb::Date first = xb::make_date(1, 1, 1), last = xb::make_date(9999, 12, 31);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(last.empty());
  const auto same = [](const Value& date, const DatePicture& p, const std::string& picture) {
    std::vector<char> exact(p.size());
    char* const end = date_to(exact.data(), date, p);
    return std::string(exact.data(), end) == date_text(date, picture);
  };
  const DatePicture common = DatePicture::of("YYYYMMDD");
  for (int32_t jd = first.jd; jd <= last.jd; ++jd) {
    char text[8];
    date_to(text, Value(xb::Date{jd}), common);
    int y = 0, m = 0, d = 0;
    xb::split_date(xb::Date{jd}, y, m, d);
    const int got_y = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    ASSERT_EQ(got_y, y) << jd;
    ASSERT_EQ((text[4] - '0') * 10 + (text[5] - '0'), m) << jd;
    ASSERT_EQ((text[6] - '0') * 10 + (text[7] - '0'), d) << jd;
  }
  std::vector<Value> dates = {Value(), Value("20260309"), Value(20260309), Value(true), Value(xb::Date{0}),
                              Value(xb::Date{1}), Value(xb::Date{-5}), Value(xb::Date{first.jd - 1}),
                              Value(xb::Date{last.jd + 1}), Value(xb::Date{100000000}), Value(first), Value(last),
                              Value(xb::make_date(2000, 2, 29)), Value(xb::make_date(2026, 12, 31))};
  for (int32_t jd = first.jd; jd <= last.jd; jd += 389) dates.push_back(Value(xb::Date{jd}));
  for (const std::string& picture : pictures) {
    const DatePicture p = DatePicture::of(picture);
    ASSERT_EQ(p.size(), picture.size());
    for (const Value& date : dates) ASSERT_TRUE(same(date, p, picture)) << picture << " " << date_text(date, "YYYYMMDD");
  }
}

// The run's check of its amounts by a compare refuses exactly what the
// plain rule refuses: grosze not above 0, or more digits than the field,
// at every field width, at and beside each bound, for amounts that are
// not numbers or not there at all.
TEST(BankLineValues, AmountsCheckedByACompare) {
  std::vector<Value> amounts = {Value(), Value("12.50"), Value(true)};
  std::vector<double> numbers = {0.0,
                                 -0.0,
                                 0.01,
                                 0.005,
                                 0.0049,
                                 std::nextafter(0.01, 0.0),
                                 std::nextafter(0.005, 0.0),
                                 -0.005,
                                 -1,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 1e18,
                                 9.2e16};
  double bound = 0.01;
  for (int digits = 1; digits <= 20; ++digits, bound *= 10) {
    // The largest amount of `digits` digits of grosze and what is beside it.
    for (const double a : {bound - 0.01, bound - 0.005, bound - 0.0051, bound - 0.0049, bound, bound + 0.01,
                           std::nextafter(bound - 0.005, 0.0), std::nextafter(bound - 0.005, 1e30)})
      numbers.push_back(a);
  }
  for (const double a : numbers) amounts.push_back(Value::num(a, 20, 2));
  for (const Value& amount : amounts) {
    for (int digits = 1; digits <= 30; ++digits) {
      Value t = Value::array_of_size(kTransferSize);
      t.items()[kRecipientName - 1] = Value("Kowalski");
      t.items()[kAmount - 1] = amount;
      int64_t g = 0;
      const bool known = in_grosze(amount.is_num() ? amount.num() : 0, &g);
      const bool fits = known && g > 0 && (digits >= 19 || std::to_string(g).size() <= size_t(digits));
      const Value run = Value::array({t});
      EXPECT_EQ(amount_refusal(run, digits, "PRZELMTC").empty(), fits)
          << (amount.is_num() ? amount.num() : -1) << " " << digits;
      EXPECT_EQ(amount_grosze(t), known && amount.is_num() ? g : 0);
    }
  }
  // The total of a run's first `count` transfers: the sum of their grosze,
  // refused past the field's digits and when it passes what 64 bits hold.
  Value run = Value::array();
  std::vector<int64_t> grosze;
  for (const double a : {12.34, 0.0, 99999.99, 1.005, 9.9e15, 9.9e15, 9.9e15, 9.9e15, 9.9e15, 9.9e15, 9.9e15,
                         9.9e15, 9.9e15, 9.9e15}) {
    Value t = Value::array_of_size(kTransferSize);
    t.items()[kAmount - 1] = Value::num(a, 20, 2);
    run.items().push_back(t);
    grosze.push_back(amount_grosze(t));
  }
  for (size_t count = 0; count <= run.items().size() + 1; ++count) {
    for (const int digits : {1, 4, 7, 8, 18, 19}) {
      int64_t want = 0;
      bool over = false;
      for (size_t i = 0; i < count && i < grosze.size(); ++i) {
        over = over || grosze[i] > INT64_MAX - want;
        if (!over) want += grosze[i];
      }
      int64_t total = -1;
      const std::string why = total_refusal(run, count, digits, "PRZELMTC", &total);
      EXPECT_EQ(total, want) << count;
      EXPECT_EQ(why.empty(), !over && std::to_string(want).size() <= size_t(digits)) << count << " " << digits;
    }
  }
  // A transfer too short to hold an amount, and one that is not an array.
  for (const Value& t : {Value::array_of_size(kAmount - 1), Value("Kowalski")}) {
    EXPECT_FALSE(amount_refusal(Value::array({t}), 13, "PRZELMTC").empty());
    EXPECT_EQ(amount_grosze(t), 0);
  }
}

// The one-table pass is the cleaning, then the upper case, then the code
// page, for values with the special bytes anywhere (the separator, the
// quote, bytes below 0x20, runs of blanks, the Polish letters, 0xff which a
// code page may make a blank), every code page, with and without upper
// case, by shuffles and without.
TEST(BankLineValues, OneTableCleansTurnsAndConverts) {
  const std::string alphabet =
      std::string("azAZ`{@[ ;\"|,\r\n\x01\x1f\x7f  0") + pl("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ") + "\x8d\xff\xa0";
  uint32_t seed = 4242;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fffu; };
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string text(size_t(i < 280 ? next() % 70 : 200 + next() % 200), 'x');
    for (char& c : text) c = alphabet[next() % alphabet.size()];
    texts.push_back(text);
  }
  // Each special byte at every place of a 40-byte value of letters.
  for (const char c : std::string("; \"\r") + pl("ł") + "\xff") {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'k');
      text[at] = c;
      text[(at * 7 + 3) % 40] = ' ';
      texts.push_back(text);
    }
  }
  const auto turned = [](std::string s, bool upper, int cp) {
    if (upper) upper_in_place(s.data(), s.size());
    code_page_in_place(s.data(), s.size(), cp);
    return s;
  };
  for (const bool shuffles : {true, false}) {
    clean_by_shuffles(shuffles);
    for (const std::string_view drop : {std::string_view(";\"|"), std::string_view(",\""), std::string_view(),
                                        std::string_view(",\"| "), std::string_view("abcdef")}) {
      const CleanRule rule(drop);
      for (const bool upper : {false, true}) {
        for (const int cp : {int(kCpUnchanged), int(kCpWindows1250), int(kCpPlainAscii), int(kCpIso88592), int(kCpMazoviaPage), 7}) {
          const TextTable table(rule, upper, cp);
          for (const std::string& text : texts) {
            std::vector<char> room(text.size() + 16), want_room(text.size() + 16);
            const std::string want_element =
                turned(std::string(want_room.data(), clean_element_to(want_room.data(), text, rule)), upper, cp);
            ASSERT_EQ(std::string(room.data(), table.element_to(room.data(), text)), want_element)
                << shuffles << drop << upper << cp << " " << text;
            std::string plain;
            append_clean(plain, text, rule);
            ASSERT_EQ(std::string(room.data(), table.text_to(room.data(), text)), turned(plain, upper, cp))
                << shuffles << drop << upper << cp << " " << text;
            for (const size_t most : {size_t(0), size_t(1), size_t(16), size_t(17), size_t(35)}) {
              std::vector<char> part(std::min(text.size(), most + 16) + 16);
              char* const end = table.element_first_to(part.data(), text, most);
              ASSERT_EQ(std::string(part.data(), end), want_element.substr(0, most)) << most << " " << text;
            }
            std::string in_place = text;
            table.turn_in_place(in_place.data(), in_place.size());
            ASSERT_EQ(in_place, turned(text, upper, cp));
          }
          for (int b = 0; b < 256; ++b) ASSERT_EQ(table.turned(char(b)), turned(std::string(1, char(b)), upper, cp)[0]);
        }
      }
    }
  }
  clean_by_shuffles(true);
}

// Every byte at every place of a value is kept or taken out by the rule
// stated plainly (below 0x20 and the rule's own bytes go, runs of blanks
// become one), for rules of one to four bytes from 0x20 up and from 0x80
// up, and one of five, by shuffles and without.
TEST(BankLineValues, EveryByteAtEveryPlaceOfACleanedValue) {
  const auto by_rule = testing::cleaned_plainly;
  const std::vector<std::string> drops = {"", ",", ";\"|", ",\"| ", "\x8d\xff", "|\xa0\x7f\x01\x8d", "abcde",
                                          std::string("\0\x30", 2)};
  for (const bool shuffles : {true, false}) {
    clean_by_shuffles(shuffles);
    for (const std::string& drop : drops) {
      const CleanRule rule(drop);
      for (int b = 0; b < 256; ++b) {
        for (size_t at = 0; at < 40; at += (at < 20 ? 1 : 7)) {
          std::string text = "k l  mnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
          text.resize(40);
          text[at] = char(b);
          std::vector<char> room(text.size() + 16);
          ASSERT_EQ(std::string(room.data(), clean_element_to(room.data(), text, rule)), by_rule(text, drop, true))
              << shuffles << " " << drop << " " << b << " " << at;
          std::string plain;
          append_clean(plain, text, rule);
          ASSERT_EQ(plain, by_rule(text, drop, false)) << shuffles << " " << drop << " " << b << " " << at;
        }
      }
      // Values of every length up to past a piece (a short value read as
      // one piece, a longer one's last bytes), a special byte at every place.
      for (size_t size = 1; size <= 33; ++size) {
        for (size_t at = 0; at < size; ++at) {
          for (const char b : {'\0', '\x01', '\x1f', ' ', ',', '"', '|', ';', '\x7f', '\x8d', '\xa0', '\xb3', '\xff', 'a'}) {
            std::string text = std::string("k l  mnopqrstuvwxyz0123456789ABCDEFGHIJKLMN").substr(0, size);
            text[at] = b;
            std::vector<char> room(text.size() + 16);
            ASSERT_EQ(std::string(room.data(), clean_element_to(room.data(), text, rule)), by_rule(text, drop, true))
                << shuffles << " " << drop << " " << size << " " << at << " " << int(b);
            std::string plain;
            append_clean(plain, text, rule);
            ASSERT_EQ(plain, by_rule(text, drop, false)) << shuffles << " " << drop << " " << size << " " << at;
          }
        }
      }
    }
  }
  clean_by_shuffles(true);
}

#if defined(ZV_TURNED_SHUFFLE)
// One pass of `TurnedPass` against the rule stated plainly, then the upper
// case and the code page: `text` both ways, and not a byte written past
// the room it names (the text and 16 more).
template <int kLanes, bool kSqueeze, bool kUpper>
void expect_turned_as_plainly(const std::string& text, std::string_view drop, int code_page) {
  const CleanRule rule(drop);
  const ByteTurn turn = byte_turn(kUpper, code_page);
  TurnedPass<kLanes, kSqueeze, kUpper, true> pass(rule, &turn);
  std::vector<char> room(text.size() + 16);
  std::string got(room.data(), pass.to(room.data(), text));
  std::string want = testing::cleaned_plainly(text, drop, kSqueeze);
  if (kUpper) upper_in_place(want.data(), want.size());
  code_page_in_place(want.data(), want.size(), code_page);
  ASSERT_EQ(got, want) << drop << " squeezed " << kSqueeze << " upper " << kUpper << " code page " << code_page
                       << " size " << text.size() << ": \"" << text << "\"";
  ASSERT_EQ(pass.soft(), text.find('\x8d') != std::string::npos) << text;
}

// Every byte at every place of values of every length up to past three
// pieces (a short value read as one piece, whole pieces, a longer value's
// last bytes moved down as one piece, with and without a byte to drop in
// them), each way a writer's pass is made.
TEST(BankLineValues, EveryByteAtEveryPlaceOfATurnedValue) {
  if (!turned_shuffles()) GTEST_SKIP() << "no shuffles on this processor";
  const std::string letters = "k l  mnopqrstuvwxyz0123456789ABCDEFGHIJKLMNabcdefghijk";
  for (size_t size = 1; size <= 49; ++size) {
    for (size_t at = 0; at < size; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text = letters.substr(0, size);
        text[at] = char(b);
        const int cp = b % 3 == 0 ? int(kCpUnchanged) : b % 3 == 1 ? int(kCpWindows1250) : int(kCpPlainAscii);
        expect_turned_as_plainly<3, true, true>(text, ",\"|", cp);
        expect_turned_as_plainly<3, false, false>(text, ",\"|", cp);
        if ((b + int(at)) % 4 == 0) {
          expect_turned_as_plainly<3, true, false>(text, ",\"|", cp);
          expect_turned_as_plainly<4, false, true>(text, ",\"|-", cp);
        }
      }
    }
  }
}
#endif

// A line in a code page is the runtime's CPXCHANGE of it for lines of 0 to
// 300 bytes (64 together, 16 together and the last few) with a Polish
// letter at every place of a line of plain letters, and lines of Polish
// letters only.
TEST(BankLineValues, CodePagesOfLongLines) {
  const std::string polish = pl("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  std::vector<std::string> lines;
  for (size_t size = 0; size <= 300; size += size < 70 ? 1 : 23) {
    std::string all(size, 'x');
    for (size_t i = 0; i < size; ++i) all[i] = polish[i % polish.size()];
    lines.push_back(all);
    for (size_t at = 0; at < size; ++at) {
      std::string line(size, 'k');
      line[at] = polish[at % polish.size()];
      line[(at * 13 + 5) % size] = polish[(at + 3) % polish.size()];
      lines.push_back(line);
    }
  }
  for (const int cp : {int(kCpWindows1250), int(kCpPlainAscii), int(kCpIso88592), int(kCpMazoviaPage)}) {
    for (const std::string& line : lines) {
      std::string turned = line;
      code_page_in_place(turned.data(), turned.size(), cp);
      ASSERT_EQ(turned, frame::CPXCHANGE(line, frame::kCp852, cp)) << cp << " " << line.size();
    }
  }
}

// The bank message's kind around the tax code (rounded half away from
// zero, as the runtime rounds it) and its texts trimmed of blanks only.
TEST(BankLineValues, TheKindOfABankMessage) {
  struct Case {
    Value kind;
    const char *message, *nip;
    MessageKind want;
    std::string_view text;  // the message, or the NIP of a split payment
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {Value(71), "  /TI/1/  ", "", MessageKind::kTax, "/TI/1/"},
      {Value::num(70.5, 10, 1), "/TI/1/", "", MessageKind::kTax, "/TI/1/"},
      {Value::num(std::nextafter(70.5, 0.0), 10, 1), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value::num(std::nextafter(71.5, 0.0), 10, 1), "/TI/1/", "", MessageKind::kTax, "/TI/1/"},
      {Value::num(71.5, 10, 1), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value::num(-71, 10, 0), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value::num(nan, 10, 0), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value("71"), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value(), "/TI/1/", "", MessageKind::kTyped, "/TI/1/"},
      {Value(71), "    ", " 526 ", MessageKind::kSplit, "526"},
      {Value(71), "", "\t526\t", MessageKind::kSplit, "\t526\t"},
      {Value(53), " \tx ", "     ", MessageKind::kTyped, "\tx"},
      {Value(53), "   ", "   ", MessageKind::kTitle, ""},
  };
  for (const Case& c : cases) {
    Value t = Value::array_of_size(kTransferSize);
    t.items()[kSplitFlag - 1] = Value(true);
    t.items()[kSplitVat - 1] = Value::num(23, 10, 2);
    t.items()[kSplitNip - 1] = Value(c.nip);
    t.items()[kSplitInvoice - 1] = Value("  FV 1  ");
    t.items()[kBankMessage - 1] = Value(c.message);
    t.items()[kKind - 1] = c.kind;
    const TransferMessage m = transfer_message(t);
    EXPECT_EQ(m.kind, c.want) << c.message << "|" << c.nip;
    EXPECT_EQ(m.kind == MessageKind::kSplit ? m.nip : m.message, c.text) << c.message << "|" << c.nip;
    if (m.kind == MessageKind::kSplit) {
      EXPECT_EQ(m.invoice, "FV 1");
    }
  }
}

// Outside an open file there is no room and nothing is added.
// Two texts compared by overlapping pieces: every length around the
// pieces, a byte changed at every place (to the next byte and to a high
// one), and texts of unequal length with the same first bytes.
TEST(BankLineValues, SameBytesAtEveryLengthAndPlace) {
  for (size_t n = 0; n <= 80; ++n) {
    std::string a(n, 'x');
    for (size_t i = 0; i < n; ++i) a[i] = char('A' + i % 26);
    const std::string b = a;
    EXPECT_TRUE(same_bytes(a, b)) << n;
    for (size_t i = 0; i < n; ++i) {
      for (const char to : {char(a[i] + 1), char(0xa5)}) {
        std::string c = a;
        c[i] = to;
        EXPECT_FALSE(same_bytes(a, c)) << n << " at " << i;
        EXPECT_FALSE(same_bytes(c, a)) << n << " at " << i;
      }
    }
    EXPECT_FALSE(same_bytes(a, a + "x")) << n;
    if (n > 1) {
      EXPECT_FALSE(same_bytes(std::string_view(a).substr(1), std::string_view(a).substr(0, n - 1))) << n;
    }
  }
}

TEST(BankLineValues, NoRoomOutsideAnOpenFile) {
  ExportFile f;
  EXPECT_EQ(f.room(0), nullptr);
  EXPECT_EQ(f.room(10), nullptr);
  EXPECT_FALSE(f.commit(0));
  EXPECT_FALSE(f.line("x"));
  EXPECT_FALSE(f.line("x", kCpWindows1250));
  EXPECT_FALSE(f.bytes("x"));
  EXPECT_FALSE(f.finish());
}

}  // namespace
}  // namespace biz::bank
