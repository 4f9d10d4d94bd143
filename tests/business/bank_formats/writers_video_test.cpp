// NetBank and VideoTEL (all four forms) on texts of any bytes: thousands of transfers whose
// names, addresses, titles and accounts hold the bytes each cleaning takes
// out or squeezes (bytes below 0x20, commas, double quotes, runs of
// blanks), the soft line end 0x8d, Polish letters and the words a title is
// looked at for, at every place of short and long values.  Each writer's
// file, written to a real folder, is read back and compared line by line
// with the line its rules give when built from the shared routines one
// value at a time (clean_element, text_lines, no_blanks, sort_code,
// zloty_text, date_text, in_code_page).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats/fixture_export.h"
#include "business/bank_formats/transfer_fixture.h"
#include "business/bank_install.h"
#include "platform/clock.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using testing::AccountForm;
using testing::breaking_bytes;
using testing::crlf_lines;
using testing::line_values;
using xb::Value;

// The bytes the values are made of: what a cleaning takes out or squeezes,
// the soft line end, Polish letters (CP852) and plain letters.
const std::string& alphabet() {
  static const std::string a = std::string("aZ0 ,\"\r\n\t\x01-|;.") + "\x8d" + xb::pl("łąŻó") + "  ";
  return a;
}

// The values a NetBank title is looked at for, and pieces that almost are.
const std::vector<std::string>& words() {
  static const std::vector<std::string> w = {xb::pl("zapłaty za"), xb::pl("płace za m-c "), xb::pl("zapłaty"),
                                             xb::pl("płace za m-c"), "za", " "};
  return w;
}

std::string random_text(std::mt19937& rng, size_t most) {
  std::string s;
  const size_t n = rng() % (most + 1);
  while (s.size() < n) {
    if (rng() % 8 == 0) {
      s += words()[rng() % words().size()];
    } else {
      s += alphabet()[rng() % alphabet().size()];
    }
  }
  return s;
}

// `base` with `c` at place `i`.
std::string with_byte(std::string base, size_t i, char c) {
  base[i] = c;
  return base;
}

class VideoWriters : public ::testing::Test {
 protected:
  // Transfers of the shared run with texts of any bytes: random ones, and
  // each special byte at every place of a short and of a long value.
  static Value many() {
    const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
    Value run = Value::array();
    std::mt19937 rng(77);
    const auto add = [&run, &five](size_t i, const std::string& title, const std::string& name,
                                   const std::string& address, const std::string& account) {
      // A transfer of its own (a copied array value shares its elements).
      Value t = Value::array(five.items()[i % 5].items());
      t.items()[kTitle - 1] = Value(title);
      t.items()[kRecipientName - 1] = Value(name);
      t.items()[kRecipientAddress - 1] = Value(address);
      t.items()[kRecipientBank - 1] = Value(title);
      // Every other transfer keeps the run's payer; of the others some
      // have another bank and account too.
      if (i % 2 == 1) t.items()[kPayerName - 1] = Value(address);
      if (i % 6 == 3) {
        t.items()[kPayerBank - 1] = Value(name);
        t.items()[kPayerAccount - 1] = Value(with_byte("12 1090 1014 0000 0712 1981 2874", i % 32, ','));
      }
      // Another payer's account with a byte the code page turns, a quote
      // or a soft line end at every place.
      if (i % 6 == 5) {
        static const std::string kTurned = xb::pl("ł") + "\xb3\"\x8d" + xb::pl("Ż");
        t.items()[kPayerAccount - 1] =
            Value(with_byte("12 1090 1014 0000 0712 1981 2874", (i / 6) % 32, kTurned[(i / 6) % kTurned.size()]));
      }
      if (!account.empty()) t.items()[kRecipientAccount - 1] = Value(account);
      // Amounts of every number of digits; some transfers of another date or none.
      static const std::vector<double> kAmounts = {0.01, 0.09, 0.1, 0.99, 1, 9.99, 10.5, 99.99, 100, 999.99,
                                                   1000, 12345.67, 999999.99, 1000000, 1234567.89, 99999999.99};
      t.items()[kAmount - 1] = Value(kAmounts[i % kAmounts.size()]);
      if (i % 9 == 4) t.items()[kDate - 1] = Value(xb::make_date(2027, 2, 1 + int(i % 28)));
      if (i % 13 == 6) t.items()[kDate - 1] = Value();
      run.items().push_back(std::move(t));
    };
    for (size_t i = 0; i < 1500; ++i) {
      const size_t most = i % 3 == 0 ? 300 : 40;
      add(i, random_text(rng, most), random_text(rng, most), random_text(rng, most),
          i % 4 == 0 ? random_text(rng, 40) : std::string());
    }
    // The box line 0xb3 is "|" in Windows-1250.
    const std::string special = std::string(",\"\r\x01 \x8d") + xb::pl("ł") + "\xb3";
    for (const size_t length : {std::size_t(17), std::size_t(70)}) {
      std::string base;
      for (size_t k = 0; base.size() < length; ++k) base += k % 6 == 5 ? ' ' : char('a' + k % 26);
      for (size_t i = 0; i < length; ++i) {
        for (const char c : special) {
          const std::string v = with_byte(base, i, c);
          add(i, v, v, v, with_byte("12 1090 1014 0000 0712 1981 2874", i % 32, c));
        }
      }
    }
    return run;
  }

  static std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The file holds, line after line, what `expected` gives for each
  // transfer of `run`, each line ended by CR LF.
  template <class F>
  void expect_lines(const std::string& path, const Value& run, F&& expected) const {
    const std::string bytes = file_bytes(path);
    size_t at = 0;
    for (size_t i = 0; i < run.items().size(); ++i) {
      const std::string line = expected(run.items()[i]) + "\r\n";
      ASSERT_EQ(bytes.substr(at, line.size()), line) << "transfer " << i;
      at += line.size();
    }
    EXPECT_EQ(at, bytes.size());
  }

  // A transfer's title, the recipient's name and address.
  struct Texts {
    std::string title, name, address;
  };
  // Transfers of the shared run with these texts: each a copy of the run's
  // `from`-th (of five), or of each in turn when `from` is 5.
  static Value run_of(const std::vector<Texts>& texts, size_t from) {
    const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
    Value run = Value::array();
    for (size_t i = 0; i < texts.size(); ++i) {
      Value t = Value::array(five.items()[from < 5 ? from : i % 5].items());
      t.items()[kTitle - 1] = Value(texts[i].title);
      t.items()[kRecipientName - 1] = Value(texts[i].name);
      t.items()[kRecipientAddress - 1] = Value(texts[i].address);
      run.items().push_back(std::move(t));
    }
    return run;
  }

  void expect_netbank(const Value& run) const;
  void expect_videotel(const Value& run) const;
  static std::vector<Texts> runs_past_bytes_that_go();

  ::biz::bank::testing::FixtureExport export_{"zv_writer_video", {{AccountForm::kNrb, "Multicash"}}};
  std::string out_ = export_.out();
};

// NetBank's line by its rules, one value at a time.
std::string netbank_expected(const Value& t, const std::string& customer) {
  const std::string title = clean_element(t, kTitle, ",\""), name = clean_element(t, kRecipientName, ",\""),
                    a = clean_element(t, kRecipientAddress, ",\"");
  const bool payment = title.empty() || title.find(xb::pl("zapłaty za")) != std::string::npos;
  const bool wages = !payment && title.find(xb::pl("płace za m-c ")) != std::string::npos;
  const std::string reference = payment ? customer : wages ? name.substr(0, name.find(' ')) : "";
  std::vector<std::string> f(58);
  f[2] = "\"" + no_blanks(clean_element(t, kPayerAccount, ",\"")) + "\"";
  f[3] = "\"" + no_blanks(clean_element(t, kRecipientAccount, ",\"")) + "\"";
  f[4] = zloty_text(amount_grosze(t));
  f[5] = "111";
  f[6] = date_text(element(t, kDate), "YYYYMMDD");
  f[7] = f[8] = "1";
  if (payment) f[9] = "593", f[10] = "43";
  if (wages) f[9] = "559", f[10] = "60";
  const std::vector<std::string> lines = text_lines(title, 30, 4);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) f[11 + i] = "\"" + lines[i] + "\"";
  // The address's last two words, and what is before them.
  const size_t last = a.rfind(' ');
  if (last != std::string::npos) {
    const size_t before = last == 0 ? std::string::npos : a.rfind(' ', last - 1);
    const size_t two = before == std::string::npos ? 0 : before + 1;
    f[22] = "\"" + a.substr(two, last - two) + "\"";
    f[23] = "\"" + a.substr(last + 1) + "\"";
    f[52] = "\"" + a.substr(two) + "\"";
    f[53] = "\"" + a.substr(0, two == 0 ? 0 : two - 1) + "\"";
  }
  f[36] = reference;
  // The sort code from the account as cleaned for field 4.
  f[40] = sort_code(no_blanks(clean_element(t, kRecipientAccount, ",\"")));
  f[44] = "111", f[46] = "0", f[47] = "1", f[48] = "0";
  f[49] = "\"" + reference + "\"";
  std::string n2 = clean_element(t, kRecipientName, "");
  std::replace(n2.begin(), n2.end(), '"', '\'');
  std::erase(n2, ',');
  f[50] = "\"" + std::string(xb::alltrim(n2).substr(0, 35)) + "\"";
  f[57] = "1";
  std::string line;
  for (size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  return in_code_page(line, kCpWindows1250);
}

// NetBank's file of `run`, line by line as its rules give it.
void VideoWriters::expect_netbank(const Value& run) const {
  const std::string path = out_ + "/L1612300.txt";
  std::filesystem::remove(path);
  const WriteResult r = PNETBANK(run);
  ASSERT_EQ(r.outcome, WriteOutcome::kWritten);
  ASSERT_EQ(size_t(r.count), run.items().size());
  const std::string customer(xb::alltrim(clean(current_customer_code(run), ",\"")));
  expect_lines(path, run, [&customer](const Value& t) { return netbank_expected(t, customer); });
}

TEST_F(VideoWriters, NetBankKeepsItsRulesForTextsOfAnyBytes) {
  const Value run = many();
  expect_netbank(run);
}

// The places a NetBank line's fast paths look at: each title word (and
// near misses) at every place of titles around a 16-byte piece and the
// one-line width, with a soft line end or a Polish letter beside it; the
// last two blanks of an address at every pair of places around its last
// 16 bytes; a name with a byte its cleaning takes out at every place.
TEST_F(VideoWriters, NetBankLooksAtEveryPlaceOfItsTexts) {
  std::vector<Texts> texts;
  const auto add = [&texts](const std::string& title, const std::string& name, const std::string& address) {
    texts.push_back({title, name, address});
  };
  const std::string name = "Jan Nowak";
  const std::string address = "ul. Polna 1";
  const std::vector<std::string> beside = {"", "x", "\x8d", xb::pl("ł"), " "};
  for (const std::string& word : words())
    for (size_t place = 0; place <= 34; ++place)
      for (const std::string& b : beside) add(std::string(place, 'a') + b + word + b, name, address);
  for (size_t length = 1; length <= 40; ++length)
    for (size_t first = 0; first <= length; ++first)
      for (size_t second = first; second < length; ++second) {
        std::string a(length, 'q');
        if (first < length) a[first] = ' ';
        a[second] = ' ';
        add("Faktura", name, a);
      }
  for (const char c : std::string(",\"\x01 "))
    for (const size_t length : {std::size_t(9), std::size_t(23), std::size_t(40)})
      for (size_t i = 0; i < length; ++i) add("Faktura", with_byte(std::string(length, 'n'), i, c), address);
  expect_netbank(run_of(texts, 5));
}

// Texts that try a cleaning's one pass, the same as title, name and
// address: a blank, then a run of 0 to 4 bytes that go (commas, quotes,
// dashes, bytes below 0x20) and a blank or a letter, from every place of
// texts around one and two pieces; and a Polish letter (or the box line)
// at every place with a byte that goes at every other, so each run of kept
// bytes is moved from every place of a piece.
std::vector<VideoWriters::Texts> VideoWriters::runs_past_bytes_that_go() {
  std::vector<Texts> texts;
  const auto add = [&texts](const std::string& v) { texts.push_back({v, v, v}); };
  const std::string gone = ",\"\x01\t-";
  for (const size_t length : {std::size_t(15), std::size_t(16), std::size_t(17), std::size_t(33)})
    for (size_t i = 0; i < length; ++i)
      for (size_t run = 0; run <= 4; ++run)
        for (const char after : {' ', 'k'}) {
          std::string v;
          for (size_t k = 0; v.size() < length; ++k) v += k % 5 == 3 ? xb::pl("ż") : std::string(1, char('a' + k % 26));
          v = with_byte(v, i, ' ');
          for (size_t r = 0; r < run && i + 1 + r < length; ++r) v[i + 1 + r] = gone[(i + r) % gone.size()];
          if (i + 1 + run < length) v[i + 1 + run] = after;
          add(v);
          add(" " + v + " ,");
        }
  for (const size_t length : {std::size_t(17), std::size_t(33)})
    for (size_t i = 0; i < length; ++i)
      for (size_t j = 0; j < length; ++j)
        for (const char letter : xb::pl("ł") + "\xb3") {
          std::string v(length, 'x');
          v[j] = letter;
          if (i != j) v[i] = gone[(i + j) % gone.size()];
          add(v);
        }
  return texts;
}

// NetBank decides in one pass which bytes and blanks a text loses, the
// bytes that go passed over, and turns the kept Polish letters where it
// writes them.
TEST_F(VideoWriters, NetBankSqueezesAndTurnsPastTheBytesThatGo) { expect_netbank(run_of(runs_past_bytes_that_go(), 5)); }

// A title's words and line ends are looked for in it as it came, and its
// Polish letters turned where its lines are written (by the runtime's
// lines when it holds a soft line end): a Polish letter, a box line or a
// title word at every place of titles of one to four pieces, with and
// without a Polish letter in each piece, and a soft line end at every
// place before and after it; and with a byte the cleaning takes out before
// them.
TEST_F(VideoWriters, NetBankTurnsATitleOnlyWithoutLineEnds) {
  std::vector<Texts> texts;
  const std::vector<std::string> letters = {"\xb3", xb::pl("zapłaty za"), xb::pl("płace za m-c ")};
  // Titles of one to three pieces; with a Polish letter in each piece, of
  // three and four.
  for (const size_t length : std::vector<size_t>{1, 17, 33, 49}) {
    for (const bool polish : {false, true}) {
      if (polish ? length < 33 : length > 33) continue;
      std::string base;
      for (size_t k = 0; base.size() < length; ++k)
        base += polish && k % 16 == 5 ? xb::pl("ł") : k % 7 == 6 ? " " : std::string(1, char('a' + k % 26));
      for (const std::string& letter : letters)
        for (size_t i = 0; i < length; ++i) {
          const std::string with_letter = base.substr(0, i) + letter + base.substr(i + 1);
          texts.push_back({with_letter, "Jan Nowak", "ul. Polna 1"});
          texts.push_back({"\x01" + with_letter, "Jan Nowak", "ul. Polna 1"});
          for (size_t j = 0; j < with_letter.size(); ++j)
            texts.push_back({with_byte(with_letter, j, '\x8d'), "Jan Nowak", "ul. Polna 1"});
        }
    }
  }
  expect_netbank(run_of(texts, 5));
}

// A title longer than its line is cut at the last blank of the line's
// width and one byte more: a blank (and two) at every place of titles of
// one word too long for the line, of two lines' worth and of three.
TEST_F(VideoWriters, NetBankCutsATitleAtTheLastBlankOfEveryPlace) {
  std::vector<Texts> texts;
  for (size_t length = 31; length <= 95; length += length == 64 ? 24 : 1)
    for (size_t i = 0; i < length; ++i) {
      const std::string one = with_byte(std::string(length, 'x'), i, ' ');
      texts.push_back({one, "Jan Nowak", "ul. Polna 1"});
      if (i + 2 < length) texts.push_back({with_byte(one, i + 2, ' '), "Jan Nowak", "ul. Polna 1"});
    }
  expect_netbank(run_of(texts, 5));
}

// Field 50 is cleaned straight into the line in one pass, its commas going
// after the blanks are squeezed, then trimmed and cut; a wages title's
// reference is the name's first word as the other fields clean it.  A
// comma or a quote, alone or with blanks, bytes below 0x20 and other
// commas beside it, at every place of names with Polish letters around a
// piece and the field's 35 bytes (and so at their ends).
TEST_F(VideoWriters, NetBankCleansItsNameFieldInOnePass) {
  std::vector<Texts> texts;
  const std::vector<std::string> marks = {",", "\"", " ,", ", ", " , ", ",\x01 ", " \"\"", "\t,", ",,  ,", "  \", "};
  const std::vector<std::string> titles = {"Faktura", xb::pl("płace za m-c 12")};
  for (const size_t length : {std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17), std::size_t(34),
                              std::size_t(35), std::size_t(36), std::size_t(40)}) {
    std::string base;
    for (size_t k = 0; base.size() < length; ++k)
      base += k % 7 == 3 ? xb::pl("ś") : k % 5 == 4 ? std::string(" ") : std::string(1, char('a' + k % 26));
    base.resize(length);
    for (size_t i = 0; i <= length; ++i)
      for (const std::string& m : marks)
        texts.push_back({titles[texts.size() % 2], base.substr(0, i) + m + base.substr(i), "ul. Polna 1"});
  }
  expect_netbank(run_of(texts, 5));
}

// The run's payer fields, made from its first transfer, are taken only by
// a transfer whose payer account is the same bytes: accounts that differ
// from it in one byte at every place (a digit, a blank, a byte the
// cleaning takes out, a Polish letter), and that are shorter or longer.
TEST_F(VideoWriters, NetBankTakesTheRunsPayerOnlyForTheSameBytes) {
  const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
  const std::string payer = "12 1090 1014 0000 0712 1981 2874";
  std::vector<std::string> accounts = {payer, "", payer.substr(0, 15), payer.substr(0, 16), payer.substr(0, 31),
                                       payer + "5", payer + " ", " " + payer, payer + payer};
  for (size_t i = 0; i < payer.size(); ++i)
    for (const char c : std::string("9 ,\"\x01") + xb::pl("ł")) accounts.push_back(with_byte(payer, i, c));
  Value run = Value::array();
  for (const std::string& a : accounts) {
    for (const std::string& b : {payer, a}) {
      Value t = Value::array(five.items()[run.items().size() % 5].items());
      t.items()[kPayerAccount - 1] = Value(b);
      run.items().push_back(std::move(t));
    }
  }
  expect_netbank(run);
}

// A recipient's account of the common form is written without its blanks
// only when each of its bytes is what its place holds: every byte (0 to
// 255) at every place of one, and accounts a byte shorter or longer.
TEST_F(VideoWriters, NetBankWritesTheCommonAccountFormByItsRule) {
  const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
  const std::string account = "34 1020 1026 0000 0402 0190 5789";
  std::vector<std::string> accounts = {account, account.substr(1), account + "0", "0" + account.substr(1),
                                       account.substr(0, 31) + " "};
  for (size_t i = 0; i < account.size(); ++i)
    for (int c = 0; c < 256; ++c) accounts.push_back(with_byte(account, i, char(c)));
  Value run = Value::array();
  for (const std::string& a : accounts) {
    Value t = Value::array(five.items()[run.items().size() % 5].items());
    t.items()[kRecipientAccount - 1] = Value(a);
    run.items().push_back(std::move(t));
  }
  expect_netbank(run);
}

struct VideoVariant {
  const char* variant;
  bool plain, millenet, ipko;
};

// A VideoTEL text prepared: no bytes below 0x20, its double quotes doubled
// (without Polish letters: gone, and from the recipient's lines the dashes).
std::string video_prepared(std::string_view text, const VideoVariant& v, bool recipient) {
  std::string s = clean(text, "");
  s = v.plain ? BEZ(s, '"') : USZY2(s);
  return v.plain && recipient ? BEZ(s, '-') : s;
}

// A piece cut from a text with its quotes doubled, without the half of a
// pair the cut left alone at either end.
std::string whole_pairs(std::string p) {
  size_t n = 0;
  while (n < p.size() && p[p.size() - 1 - n] == '"') ++n;
  if (n % 2) p.pop_back();
  n = 0;
  while (n < p.size() && p[n] == '"') ++n;
  if (n % 2) p.erase(0, 1);
  return p;
}

// Each line without the halves of pairs its cut left alone.
std::vector<std::string> whole_lines(std::vector<std::string> lines) {
  for (std::string& l : lines) l = whole_pairs(l);
  return lines;
}

// The non-empty ones joined by "???".
std::string video_pieces(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) {
    if (p.empty()) continue;
    out += (out.empty() ? "" : "???") + p;
  }
  return out;
}

// VideoTEL's line by its rules, one value at a time.
std::string videotel_expected(const Value& t, const VideoVariant& v) {
  std::string a = clean_element(t, kRecipientName, "");
  a = xb::padr(a, long(std::max<size_t>(34, a.size()))) + " " + clean_element(t, kRecipientAddress, "");
  const std::vector<std::string> rl = whole_lines(text_lines(video_prepared(a, v, true), 34, 3));
  const auto field = [&t, &v](int n) { return whole_pairs(video_prepared(text_element(t, n), v, false).substr(0, 35)); };
  std::string line = "\"" + std::string(xb::rtrim(field(kRecipientBank))) + "\" \"" + video_pieces(rl) + "\" \"" +
                     std::string(xb::rtrim(field(kRecipientAccount))) + (v.millenet ? "\" 1 " : "\" 75 ") +
                     zloty_text(amount_grosze(t)) + " \"" + field(kPayerBank) + "\" \"" +
                     video_pieces(whole_lines(text_lines(video_prepared(xb::alltrim(text_element(t, kPayerName)), v, false), 34, 3))) +
                     "\" \"" + field(kPayerAccount) + "\" \"";
  const TransferMessage m = transfer_message(t);
  std::string message = video_prepared(text_element(t, kTitle), v, false);
  // A split payment's NIP and invoice number lose their quotes too.
  if (m.kind == MessageKind::kSplit) message = split_text(m, '.', message, CleanRule("\""));
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) message = video_prepared(m.message, v, false);
  // Four pieces of 35; one that would end between a doubled quote's two
  // halves ends a character sooner.
  std::vector<std::string> pieces;
  for (size_t pos = 0; pieces.size() < 4 && pos < message.size();) {
    size_t n = std::min<size_t>(35, message.size() - pos);
    if (!v.plain && pos + n < message.size()) {
      size_t quotes = 0;
      while (quotes < n && message[pos + n - 1 - quotes] == '"') ++quotes;
      n -= quotes % 2;
    }
    pieces.push_back(message.substr(pos, n));
    pos += n;
  }
  line += video_pieces(pieces) + "\" \"PLN\"";
  if (v.ipko) {
    line += " \"" + rl[0] + "\"  \"" + rl[0] + "\"  \"\" " + (m.kind == MessageKind::kSplit ? "\" VAT53\"" : "\"ZurEREZ\" ");
  } else {
    line += " \"" + rl[0] + "\" \"" + video_pieces({rl[1], rl[2]}) + "\" \"N\" \"QZ-ZEVA\" ";
  }
  return in_code_page(line, v.plain ? kCpPlainAscii : kCpWindows1250);
}

// VideoTEL's file of `run` in each of its four forms, line by line as its
// rules give it.
void VideoWriters::expect_videotel(const Value& run) const {
  const std::string path = out_ + "/L1612300.imp";
  for (const VideoVariant& v : {VideoVariant{"", false, false, false}, VideoVariant{"MilleNet", false, true, false},
                                VideoVariant{"bez PL", true, false, false}, VideoVariant{"iPKO", true, false, true}}) {
    std::filesystem::remove(path);
    const WriteResult r = PVIDEOTEL(run, v.variant);
    ASSERT_EQ(r.outcome, WriteOutcome::kWritten) << v.variant;
    ASSERT_EQ(size_t(r.count), run.items().size()) << v.variant;
    expect_lines(path, run, [&v](const Value& t) { return videotel_expected(t, v); });
  }
}

TEST_F(VideoWriters, VideoTelKeepsItsRulesForTextsOfAnyBytes) {
  const Value run = many();
  expect_videotel(run);
}

// VideoTEL cleans, prepares and turns a recipient's text in one pass, and
// prepares its other texts in one: what goes and where a quote is doubled
// is decided on the bytes as they came.
TEST_F(VideoWriters, VideoTelPreparesPastTheBytesThatGo) { expect_videotel(run_of(runs_past_bytes_that_go(), 4)); }

// The message of one piece and of more, around the 35 bytes of a piece: a
// quote (or a soft line end, a Polish letter) at every place of titles of
// 30 to 40 bytes; and the recipient's lines with such a byte at every place.
TEST_F(VideoWriters, VideoTelCutsItsMessageAndRecipientAtEveryPlace) {
  std::vector<Texts> texts;
  const std::string special = std::string("\"\x8d- ") + xb::pl("ł");
  for (size_t length = 30; length <= 40; ++length)
    for (size_t i = 0; i < length; ++i)
      for (const char c : special) {
        const std::string v = with_byte(std::string(length, 'm'), i, c);
        texts.push_back({v, v.substr(0, i % 36), v});
      }
  // The last of the run's five has a title of its own (not a tax, typed or
  // split payment's message).
  expect_videotel(run_of(texts, 4));
}

// The recipient's name and address are cleaned, prepared and turned in one
// pass of 16 bytes at a time, and a name that keeps its length and fits
// its line is its first line as it is; a split payment's NIP and invoice
// number are cleaned and turned as they are written.  Every byte at every
// place of names around a piece and the line's 34 bytes, of addresses
// around two lines, and of NIPs and invoice numbers.
TEST_F(VideoWriters, VideoTelPreparesEveryByteOfItsRecipientAndNumbers) {
  const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
  Value run = Value::array();
  for (const size_t length : {std::size_t(13), std::size_t(16), std::size_t(17), std::size_t(34), std::size_t(35)}) {
    std::string base;
    for (size_t k = 0; base.size() < length; ++k) base += k % 6 == 5 ? ' ' : char('a' + k % 26);
    for (size_t i = 0; i < length; ++i) {
      for (unsigned b = 0; b < 256; ++b) {
        const std::string v = with_byte(base, i, char(b));
        // The split payment of the run's five.
        Value t = Value::array(five.items()[1].items());
        t.items()[kRecipientName - 1] = Value(v);
        t.items()[kRecipientAddress - 1] = Value(v + " " + v);
        t.items()[kSplitNip - 1] = Value(v);
        t.items()[kSplitInvoice - 1] = Value(v);
        run.items().push_back(std::move(t));
      }
    }
  }
  expect_videotel(run);
}

TEST_F(VideoWriters, NetBankSortCodeIsTakenFromTheCleanedAccount) {
  const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
  Value run = Value::array();
  const std::string account = "12 1020 1026 0000 0402 0190 5789";
  std::vector<std::string> accounts;
  // Each byte at every place among the first ten non-blanks.
  for (const std::string& b : breaking_bytes())
    for (size_t i = 0; i <= 12; ++i) accounts.push_back(account.substr(0, i) + b + account.substr(i));
  for (const std::string& a : accounts) {
    Value t = Value::array(five.items()[0].items());
    t.items()[kRecipientAccount - 1] = Value(a);
    run.items().push_back(std::move(t));
  }
  const std::string path = out_ + "/L1612300.txt";
  std::filesystem::remove(path);
  const WriteResult r = PNETBANK(run);
  ASSERT_EQ(r.outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines = crlf_lines(file_bytes(path));
  ASSERT_EQ(lines.size(), accounts.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> values = line_values(lines[i], ',');
    ASSERT_EQ(values.size(), 58u) << lines[i];
    std::string kept = no_blanks(clean(accounts[i], ",\""));
    EXPECT_EQ(values[3], kept) << lines[i];
    EXPECT_EQ(values[40], kept.substr(2, 8)) << lines[i];
  }
}

TEST_F(VideoWriters, VideoTelNeverLeavesHalfAQuotePairAtACut) {
  const Value five = prepared_run(testing::fixture_run(AccountForm::kNrb));
  // A quote (one, doubled, or before a soft line end) at every place
  // around the cut of a 35-byte value and of a 34-byte line, in a word
  // too long for the line.
  std::vector<std::string> texts;
  for (const std::string q : {"\"", "\"\"", "\"\x8d"})
    for (size_t k = 26; k <= 40; ++k) texts.push_back(std::string(k, 'x') + q + "yyyy zz");
  Value run = Value::array();
  run.items().push_back(Value::array(five.items()[0].items()));
  for (size_t i = 0; i < texts.size(); ++i) {
    // The first special transfer gives the run's payer part, the others
    // have payer texts of their own.
    for (const int shift : {0, 1}) {
      Value t = Value::array(five.items()[1].items());
      const std::string& v = texts[i];
      const std::string& w = texts[(i + shift) % texts.size()];
      for (const int e : {kRecipientBank, kRecipientAccount, kRecipientName, kPayerBank, kPayerAccount, kPayerName})
        t.items()[e - 1] = Value(e == kPayerBank || e == kPayerAccount || e == kPayerName ? w : v);
      t.items()[kRecipientAddress - 1] = Value(v);
      run.items().push_back(std::move(t));
    }
  }
  const std::string path = out_ + "/L1612300.imp";
  for (const char* variant : {"", "MilleNet"}) {
    std::filesystem::remove(path);
    const WriteResult r = PVIDEOTEL(run, variant);
    ASSERT_EQ(r.outcome, WriteOutcome::kWritten) << variant;
    const std::vector<std::string> lines = crlf_lines(file_bytes(path));
    ASSERT_EQ(lines.size(), run.items().size()) << variant;
    const size_t fields = line_values(lines[0], ' ').size();
    EXPECT_EQ(fields, 14u) << lines[0];
    for (const std::string& l : lines) EXPECT_EQ(line_values(l, ' ').size(), fields) << variant << ": " << l;
  }
}

}  // namespace
}  // namespace biz::bank
