// The Elixir writers (Multicash in every form, InterBRESOK) build each line
// straight in the file's buffer, cleaning, putting in upper case and
// turning into the code page as each value is written; the general way
// builds it in a string and turns the whole line.  Both must write the same
// bytes for any text, so each test writes the same runs both ways; the
// golden tests pin what the bytes are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "business/bank/export.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/formats/first_group/writers_elixir.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/cleaned_plainly.h"
#include "business/bank_formats/fixture_export.h"
#include "business/bank_formats/transfer_fixture.h"
#include "xbase/cp852.h"

namespace biz::bank {
namespace {

using testing::AccountForm;
using xb::Value;

// A text of every kind of byte a value may hold: letters, Polish letters
// of both cases, digits, blanks.
std::string base_text() {
  return xb::pl("Zakład Mała Łódź ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ ul. Wielicka 10 30-552 Kraków abc DEF xyz 0123456789 "
                "fakturę numer 12 za grudzień, styczeń i luty oraz należności różne");
}

// What a value may hold that a line must not keep as it is: the writers'
// separators and quote, the colon, line ends and other bytes below 0x20,
// the soft line end 0x8d, runs of blanks, bytes a code page turns into a
// bar or into a letter, a word longer than a line, and words of one letter
// (a blank at every other place, the last two in one piece or in two).
const std::vector<std::string>& special_bytes() {
  static const std::vector<std::string> s = {",",    "\"",  "|",    ":",    "\r\n",   "\t",   "\x8d", "  ",
                                             "   ",  " : ", "\xb3", "\xff", "\x01 ", " ,\"", std::string(40, 'w'),
                                             " a b c d e f g h i j k l m n o p q r s "};
  return s;
}

// Texts around the lengths the cleaning works in (pieces of 16): each
// special byte put in each length of the base text from 0 to 80 at a place
// that moves with the length, and at every third place of the whole text.
std::vector<std::string> varied_texts() {
  const std::string base = base_text();
  std::vector<std::string> out;
  for (const std::string& s : special_bytes()) {
    for (size_t n = 0; n <= 80; ++n) {
      const std::string b = base.substr(0, n);
      const size_t at = (n * 7) % (n + 1);
      out.push_back(b.substr(0, at) + s + b.substr(at));
    }
    for (size_t at = 0; at <= base.size(); at += 3) out.push_back(base.substr(0, at) + s + base.substr(at));
  }
  return out;
}

// Random texts of up to 200 bytes of any byte, and of letters, blanks and
// the special bytes.
std::vector<std::string> random_texts(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  const std::string letters = base_text();
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string t;
    const size_t n = random() % 201;
    const bool any = random() % 4 == 0;
    while (t.size() < n) {
      if (any) {
        t += char(random() % 256);
      } else if (random() % 6 == 0) {
        t += special_bytes()[random() % special_bytes().size()];
      } else {
        t += letters[random() % letters.size()];
      }
    }
    out.push_back(t);
  }
  return out;
}

class ElixirLines : public ::testing::Test {
 protected:
  ~ElixirLines() override {
    elixir_lines_in_buffer(true);
    elixir_lines_with_avx(true);
  }

  // The run as the driver hands it to a writer: the fixture's first
  // transfer (its payer's account names the bank's folder), then the
  // fixture's transfers in turn, each with `texts[i]` as element `element`
  // (a split payment, a tax transfer and a typed message among them),
  // written by each writer both ways (in the buffer in both its forms).
  // `only`: the writer of that name alone (all when empty).
  void expect_both_ways_alike(const std::vector<std::string>& texts, int element, std::string_view only = {}) {
    const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
    Value many = Value::array({five.items()[0]});
    for (size_t i = 0; i < texts.size(); ++i) {
      Value t = five.items()[i % 5].deep_copy();
      t.items()[size_t(element) - 1] = Value(texts[i]);
      many.items().push_back(t);
    }
    struct Writer {
      const char* what;
      std::function<WriteResult(const Value&)> write;
      const char* extension;
    };
    const std::vector<Writer> writers = {
        {"Multicash", [](const Value& r) { return PRZELMTC(r, ""); }, "PLI"},
        {"Multicash 1250", [](const Value& r) { return PRZELMTC(r, "1250"); }, "PLI"},
        {"MultiCash+PL", [](const Value& r) { return PRZELMTC(r, "PL"); }, "PLI"},
        {"BETA", [](const Value& r) { return PRZELMTC(r, "BETA"); }, "PLI"},
        {"BREBANK", [](const Value& r) { return PRZELMTC(r, "BRE"); }, "BRE"},
        {"MC-bez PL", [](const Value& r) { return PRZELMTC(r, "bez PL"); }, "PLI"},
        {"InterBRESOK", PRZELBREMC, "BRE"},
    };
    for (const Writer& w : writers) {
      if (!only.empty() && only != w.what) continue;
      const std::string path = export_.out() + "/L1612300." + w.extension;
      // In the buffer with AVX (where the processor has it), without, and
      // the general way.
      const struct Way {
        bool in_buffer, avx;
      } ways[] = {{true, true}, {true, false}, {false, false}};
      std::string bytes[3];
      for (size_t i = 0; i < 3; ++i) {
        elixir_lines_in_buffer(ways[i].in_buffer);
        elixir_lines_with_avx(ways[i].avx);
        std::filesystem::remove(path);
        ASSERT_EQ(w.write(many).count, long(many.items().size())) << w.what;
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes[i] = s.str();
      }
      for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(bytes[i].size(), bytes[2].size()) << w.what << " element " << element << " avx " << ways[i].avx;
        // The first line that differs, to be read.
        for (size_t at = 0, end; (end = bytes[2].find("\r\n", at)) != std::string::npos; at = end + 2)
          ASSERT_EQ(bytes[i].substr(at, end + 2 - at), bytes[2].substr(at, end + 2 - at))
              << w.what << " element " << element << " avx " << ways[i].avx;
      }
    }
  }

  testing::FixtureExport export_{"zv_elixir_lines", {{AccountForm::kNrb, "Multicash"}}};
};

// Every text element a line is written from, with the special bytes at
// many places and of every length around the pieces.
TEST_F(ElixirLines, EveryTextHoldingSpecialBytesIsWrittenAlikeBothWays) {
  const std::vector<std::string> texts = varied_texts();
  for (const int element : {kPayerName, kPayerAddress, kRecipientName, kRecipientAddress, kTitle, kBankMessage,
                            kSplitNip, kSplitInvoice}) {
    expect_both_ways_alike(texts, element);
  }
}

// Accounts: blanks, dropped bytes and line ends among their first ten
// characters (the sort code's), short ones, and ones longer than 34.
TEST_F(ElixirLines, EveryAccountIsWrittenAlikeBothWays) {
  std::vector<std::string> accounts = {"", "1", "12", "12 3", "12 1090 10", "12 1090 1014",
                                       "12 1090 1014 0000 0712 1981 2874 5555 6666 7777 8888"};
  for (const std::string& s : special_bytes())
    for (const std::string& a : testing::with_bytes_at("12 1090 1014 0000 0712 1981 2874", s, 0, 32))
      accounts.push_back(a);
  expect_both_ways_alike(accounts, kPayerAccount);
  expect_both_ways_alike(accounts, kRecipientAccount);
}

// InterBRESOK cuts a message, a split payment's text and a title into
// lines in place only when the text has single blanks and no byte below
// 0x20 or 0x8d, looked through 16 bytes at a time from its end: a blank,
// a second blank beside it, the soft line end and bytes below 0x20 at
// every place of texts of 1 to 48 bytes, and every byte at the places
// around the pieces' edges of texts around them.
TEST_F(ElixirLines, EveryByteAtEveryPlaceOfAMessageIsCutAlikeBothWays) {
  const std::string words = "abcdefgh ijklmnopq rstuvw xyzabcdefghi jklmnop qrstuv";
  std::vector<std::string> texts;
  const auto put = [&texts](std::string t, size_t at, char b) {
    t[at] = b;
    texts.push_back(t);
  };
  for (size_t n = 1; n <= 48; ++n) {
    const std::string base = words.substr(0, n);
    for (size_t at = 0; at < n; ++at) {
      for (const char b : {' ', '\x8d', '\x1f', '\0'}) put(base, at, b);
      if (at + 1 < n) put(base.substr(0, at) + " " + base.substr(at), at + 1, ' ');
    }
  }
  for (const size_t n : {1, 2, 16, 17, 31, 32, 33, 47}) {
    const std::string base = words.substr(0, n);
    for (const size_t at : {size_t(0), size_t(1), n - 2, n - 1, size_t(15), size_t(16)})
      if (at < n)
        for (unsigned b = 0; b < 256; ++b) put(base, at, char(b));
  }
  for (const int element : {kBankMessage, kTitle}) expect_both_ways_alike(texts, element, "InterBRESOK");
}

TEST_F(ElixirLines, RandomTextsAreWrittenAlikeBothWays) {
  unsigned seed = 1;
  for (const int element : {kPayerName, kPayerAddress, kPayerAccount, kRecipientName, kRecipientAddress,
                            kRecipientAccount, kTitle, kBankMessage, kSplitNip, kSplitInvoice}) {
    expect_both_ways_alike(random_texts(300, seed++), element);
  }
}

#if defined(ZV_TURNED_SHUFFLE)
// One cleaning of the text both ways: turned as it is cleaned, and
// cleaned, then put in upper case and turned into the code page.
template <bool kSqueeze, bool kUpper>
void expect_turned_cleaning(const std::string& text, int code_page) {
  const CleanRule rule{",\"|"};
  const ByteTurn turn = byte_turn(kUpper, code_page);
  TurnedPass<3, kSqueeze, kUpper, true> pass(rule, &turn);
  std::string got(text.size() + 16, '\0');
  got.resize(size_t(pass.to(got.data(), text) - got.data()));
  std::string want = kSqueeze ? clean_element(Value::array({Value(text)}), 1, ",\"|") : clean(text, ",\"|");
  if (kUpper) want = upper(want);
  want = in_code_page(want, code_page);
  EXPECT_EQ(got, want) << "squeezed " << kSqueeze << ", upper " << kUpper << ", code page " << code_page << ": \""
                       << text << "\"";
  EXPECT_EQ(pass.soft(), text.find('\x8d') != std::string::npos) << text;
}

TEST(TurnedCleaning, IsTheCleaningTurnedAfterwards) {
  if (!turned_shuffles()) GTEST_SKIP() << "no shuffles on this processor";
  std::vector<std::string> texts = varied_texts();
  for (const std::string& t : random_texts(500, 7)) texts.push_back(t);
  for (const std::string& t : texts) {
    for (const int code_page : {kCpUnchanged, kCpWindows1250, kCpPlainAscii}) {
      expect_turned_cleaning<true, true>(t, code_page);
      expect_turned_cleaning<true, false>(t, code_page);
      expect_turned_cleaning<false, true>(t, code_page);
      expect_turned_cleaning<false, false>(t, code_page);
    }
  }
}

// A pass's texts against the rule stated plainly, then the upper case and
// the code page, in every way the writers make a pass (a text's rule, an
// account's that takes out the blank, a number's that takes out the
// colon), and not a byte written past the room a writer gives.
template <int kLanes, bool kSqueeze, bool kUpper>
void expect_pass_as_plainly(const std::vector<std::string>& texts, std::string_view drop, int code_page) {
  const ByteTurn turn = byte_turn(kUpper, code_page);
  TurnedPass<kLanes, kSqueeze, kUpper, true> pass(CleanRule(drop), &turn);
  for (const std::string& text : texts) {
    std::vector<char> room(text.size() + 16);
    const std::string got(room.data(), pass.to(room.data(), text));
    std::string want = testing::cleaned_plainly(text, drop, kSqueeze);
    if (kUpper) upper_in_place(want.data(), want.size());
    code_page_in_place(want.data(), want.size(), code_page);
    ASSERT_EQ(got, want) << "\"" << drop << "\" squeezed " << kSqueeze << " upper " << kUpper << " code page "
                         << code_page << " size " << text.size() << ": \"" << text << "\"";
    ASSERT_EQ(pass.soft(), text.find('\x8d') != std::string::npos) << text;
  }
}

void expect_every_pass_as_plainly(const std::vector<std::string>& texts, int code_page) {
  expect_pass_as_plainly<3, true, true>(texts, ",\"|", code_page);
  expect_pass_as_plainly<3, true, false>(texts, ",\"|", code_page);
  expect_pass_as_plainly<3, false, true>(texts, ",\"|", code_page);
  expect_pass_as_plainly<4, false, false>(texts, ",\"| ", code_page);
  expect_pass_as_plainly<4, true, false>(texts, ",\"|:", code_page);
}

// The sizes of texts whose places matter to the pieces: a short text,
// one or two whole pieces with the last bytes moved down or none, and
// three.
const std::vector<size_t>& piece_sizes() {
  static const std::vector<size_t> sizes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                            16, 17, 18, 30, 31, 32, 33, 34, 46, 47, 48, 49, 50};
  return sizes;
}

// A piece of 16 bytes that keeps all its bytes is written as it is; one
// that does not is gathered, and what it wrote last decides whether the
// next piece's first blank goes.  Every byte at every place of texts of
// words and single blanks of the sizes around the pieces, between two
// blanks: a byte taken out leaves two blanks side by side, also across
// a piece's edge.  (Each byte alone at every place: BankLineValues.)
TEST(TurnedCleaning, EveryByteAtEveryPlaceBetweenBlanks) {
  if (!turned_shuffles()) GTEST_SKIP() << "no shuffles on this processor";
  const std::string words = xb::pl("Zakład łódź abcdefghij klmnoprs tuwyz ąęółś 0123456789 ĄĘÓŁŚ");
  const int code_pages[] = {kCpUnchanged, kCpWindows1250, kCpPlainAscii};
  for (const size_t size : piece_sizes()) {
    // Each byte in one of the code pages, in turn.
    std::vector<std::string> texts[3];
    for (size_t at = 0; at < size; ++at) {
      for (unsigned b = 0; b < 256; ++b) {
        std::string text = words.substr(0, size);
        if (at > 0) text[at - 1] = ' ';
        text[at] = char(b);
        if (at + 1 < size) text[at + 1] = ' ';
        texts[(b + at) % 3].push_back(text);
      }
    }
    for (size_t i = 0; i < 3; ++i) expect_every_pass_as_plainly(texts[i], code_pages[i]);
  }
}

// Two bytes side by side at every place of texts of the sizes around the
// pieces (blanks, bytes taken out, the soft line end, a byte from 0x80 up
// and a letter, each pair also across the edges of the pieces), and runs
// of blanks ending at every place.
TEST(TurnedCleaning, EveryPairOfBytesAtEveryPlace) {
  if (!turned_shuffles()) GTEST_SKIP() << "no shuffles on this processor";
  const std::string words = xb::pl("abcdefghij klmnoprs tuwyz ąęółś 0123456789 ĄĘÓŁŚ Zakład łódź");
  const std::string kinds = " ,\"|:\x01\x8d\xa5\xb3" "a";
  const int code_pages[] = {kCpUnchanged, kCpWindows1250, kCpPlainAscii};
  // Each pair in one of the code pages, in turn.
  std::vector<std::string> texts[3];
  for (const size_t size : piece_sizes()) {
    for (size_t at = 0; at + 1 < size; ++at) {
      for (size_t i = 0; i < kinds.size(); ++i) {
        for (size_t j = 0; j < kinds.size(); ++j) {
          std::string text = words.substr(0, size);
          text[at] = kinds[i];
          text[at + 1] = kinds[j];
          texts[(i + j + at) % 3].push_back(text);
        }
      }
    }
    for (size_t end = 0; end <= size; ++end) {
      for (size_t run = 1; run <= 3 && run <= end; ++run) {
        std::string text = words.substr(0, size);
        text.replace(end - run, run, run, ' ');
        texts[run - 1].push_back(text);
      }
    }
  }
  for (size_t i = 0; i < 3; ++i) expect_every_pass_as_plainly(texts[i], code_pages[i]);
}
#endif

// A turn keeps every blank a blank, and below 0x80 turns only a-z to A-Z
// (upper case) in each code page the Multicash family writes.
TEST(TurnedCleaning, TurnsKeepTheBlanks) {
  for (const int code_page : {kCpUnchanged, kCpWindows1250, kCpPlainAscii}) {
    for (const bool up : {false, true}) {
      const ByteTurn t = byte_turn(up, code_page);
      EXPECT_TRUE(t.usable) << code_page;
      EXPECT_TRUE(t.keeps_blanks) << code_page;
      for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(t.to[b], uint8_t(in_code_page(up ? upper(std::string(1, char(b))) : std::string(1, char(b)), code_page)[0]))
            << code_page << " " << b;
    }
  }
}

}  // namespace
}  // namespace biz::bank
