// Every writer of the first group of bank formats on the shared run of
// transfers, its file compared byte for byte with a golden file written by
// hand (tests/business/golden/formats/), the code page checked by Python's
// codecs; an amount a format cannot hold and a failing write leave no file.
// One file: the writers' every-byte tables below share its run, its golden
// check and its helpers for holding and reading a writer's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats/fixture_export.h"
#include "business/bank_formats/transfer_fixture.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "common/processes.h"
#include "platform/clock.h"
#include "platform/fault_fs.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using testing::AccountForm;
using testing::breaking_bytes;
using testing::crlf_lines;
using testing::line_values;
using testing::with_bytes_at;
using xb::Value;

using Writer = std::function<WriteResult(const Value&)>;

struct Format {
  const char* what;
  Writer writer;
  AccountForm form;
  const char* extension;
  const char* golden;  // "" when the row has no golden of its own
  const char* codec;
  int digits;          // digits of grosze its amount field holds
};

const std::vector<Format>& formats() {
  using A = AccountForm;
  static const std::vector<Format> f = {
      {"Multicash", [](const Value& r) { return PRZELMTC(r, ""); }, A::kNrb, "PLI", "multicash", "cp852", 15},
      {"Multicash 1250", [](const Value& r) { return PRZELMTC(r, "1250"); }, A::kNrb, "PLI", "multicash", "cp1250", 15},
      {"MultiCash+PL", [](const Value& r) { return PRZELMTC(r, "PL"); }, A::kNrb, "PLI", "multicash_pl", "cp852", 15},
      {"BETA", [](const Value& r) { return PRZELMTC(r, "BETA"); }, A::kNrb, "PLI", "beta", "cp852", 15},
      {"BREBANK", [](const Value& r) { return PRZELMTC(r, "BRE"); }, A::kNrb, "BRE", "multicash", "cp852", 15},
      {"MC-bez PL", [](const Value& r) { return PRZELMTC(r, "bez PL"); }, A::kNrb, "PLI", "multicash", "ascii-pl", 15},
      {"InterBRESOK", PRZELBREMC, A::kNrb, "BRE", "interbresok", "cp852", 15},
      {"BGŻ-lista", PRZELBGZ, A::kDash, "txt", "bgz", "cp852", 15},
      {"NOVUM-Bank", PRZELNOVUM, A::kDash, "imp", "novum", "cp852", 16},
      {"VideoTEL", [](const Value& r) { return PVIDEOTEL(r, ""); }, A::kNrb, "imp", "videotel", "cp1250", 15},
      {"VT-MilleNet", [](const Value& r) { return PVIDEOTEL(r, "MilleNet"); }, A::kNrb, "imp", "millenet", "cp1250", 15},
      {"VideoTel bez PL", [](const Value& r) { return PVIDEOTEL(r, "bez PL"); }, A::kNrb, "imp", "videotel_bez_pl", "ascii-pl", 15},
      {"VideoTel iPKO", [](const Value& r) { return PVIDEOTEL(r, "iPKO"); }, A::kNrb, "imp", "ipko", "ascii-pl", 15},
      {"HEUTHES-BASET", PHEUTHES, A::kDash, "imp", "heuthes", "cp852", 15},
      {"BASET-POBORY", PHEUTHPOB, A::kDash, "txt", "baset", "cp852", 15},
      {"MTMS-CITIBANK", PMTMSCITI, A::kNrb, "imp", "mtms", "ascii-pl", 12},
      {"Minibank-WBK", PMINIBANK, A::kDash, "unl", "minibank", "cp852", 18},
      {"Minibank-IBAN", [](const Value& r) { return PMINI_IBAN(r, ""); }, A::kNrb, "unl", "minibank_iban", "cp852", 18},
      {"Minibank-UNI", [](const Value& r) { return PMINI_IBAN(r, "uni"); }, A::kNrb, "uni", "minibank_uni", "cp852", 18},
      {"NetBank", PNETBANK, A::kNrb, "txt", "netbank", "cp1250", 13},
      {"Zorba", PRZELZORBA, A::kDash, "001", "zorba", "cp852", 13},
  };
  return f;
}

class WriterGolden : public ::testing::Test {
 protected:
  // The file of the moment: "L1612300" and the format's extension.
  std::string file(const Format& f) const { return out_ + "/L1612300." + f.extension; }
  // The run as the driver hands it to a writer.
  static Value run(AccountForm form) { return prepared_run(testing::fixture_run(form)); }
  // "" when the file matches its golden, else what differs.
  std::string golden_difference(const std::string& path, const Format& f) const {
    const std::vector<std::string> out = zv_test::command_lines(
        "/usr/bin/python3 " ZV_SOURCE_DIR "/tests/business/bank_formats/golden_check.py '" + path + "' " ZV_SOURCE_DIR
        "/tests/business/golden/formats/" + f.golden + ".txt " + f.codec + " 2>&1");
    std::string text;
    for (const std::string& l : out) text += l + "\n";
    return text;
  }

  // `n` copies of the run's first transfer, each changed by `set(i, transfer)`.
  static Value varied(AccountForm form, size_t n, const std::function<void(size_t, Value&)>& set) {
    Value many = Value::array();
    const Value sample = run(form).items()[0];
    for (size_t i = 0; i < n; ++i) {
      Value t = sample.deep_copy();
      set(i, t);
      many.items().push_back(t);
    }
    return many;
  }
  // The bytes `f` wrote for run `r`, "" when it did not write every transfer.
  std::string written_bytes(const Format& f, const Value& r) const {
    std::filesystem::remove(file(f));
    if (f.writer(r).count != long(r.items().size())) return {};
    std::ifstream in(file(f), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // `check(n, plain, from, with)` for each text element `n` the writer `f`
  // writes, the accounts included: `plain` is a value of it (Polish letters
  // at both ends of the 16-byte pieces, so a value cleaned the long way is
  // turned as one copied), `from` its first place a byte may be put at (the
  // payer account's first characters name the bank whose folder is written
  // to), `with(texts)` the bytes `f` writes for transfers holding `texts`.
  template <class Check>
  void for_each_text(const Format& f, Check&& check) const {
    const std::string text = xb::pl("Żółćdefghi Klmnopąęśt Uvwxyz0123 456789AbcŁ");
    const Value sample = run(f.form).items()[0];
    for (const int n : {kPayerBank, kPayerName, kPayerAddress, kPayerAccount, kRecipientBank, kRecipientName,
                        kRecipientAddress, kRecipientAccount, kTitle}) {
      const bool account = n == kPayerAccount || n == kRecipientAccount;
      const std::string plain = account ? sample.items()[size_t(n) - 1].str() : text;
      const auto with = [&](const std::vector<std::string>& texts) {
        return written_bytes(
            f, varied(f.form, texts.size(), [&texts, n](size_t i, Value& t) { t.items()[size_t(n) - 1] = Value(texts[i]); }));
      };
      check(n, plain, size_t(n == kPayerAccount ? 8 : 0), with);
    }
  }

  ::biz::bank::testing::FixtureExport export_{"zv_writer_golden",
                                              {{AccountForm::kNrb, "Multicash"}, {AccountForm::kDash, "Zorba"}}};
  std::string out_ = export_.out();
};

TEST_F(WriterGolden, EachFormatMatchesItsGoldenFile) {
  for (const Format& f : formats()) {
    std::filesystem::remove(file(f));
    const WriteResult r = f.writer(run(f.form));
    EXPECT_EQ(r.outcome, WriteOutcome::kWritten) << f.what;
    EXPECT_EQ(r.count, 5) << f.what;
    ASSERT_TRUE(std::filesystem::exists(file(f))) << f.what;
    EXPECT_EQ(golden_difference(file(f), f), "") << f.what;
  }
}

// An amount one digit wider than the format's field refuses the run before
// a file is made; so does an amount of 0.
TEST_F(WriterGolden, AnAmountAFormatCannotHoldWritesNoFile) {
  for (const Format& f : formats()) {
    for (double amount : {std::pow(10.0, f.digits - 2), 0.0}) {
      std::filesystem::remove(file(f));
      const WriteResult r = f.writer(testing::with_amount(run(f.form), amount));
      EXPECT_EQ(r.outcome, WriteOutcome::kFailed) << f.what << " " << amount;
      EXPECT_EQ(r.count, 0) << f.what;
      EXPECT_FALSE(std::filesystem::exists(file(f))) << f.what << " " << amount;
    }
  }
}

// Each write that fails, at any point, leaves no file and no count;
// MTMS-CITIBANK gives no answer, which counts as a failure.
TEST_F(WriterGolden, AFailingWriteLeavesNoCreatedFile) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (const Format& f : formats()) {
    for (int n = 1;; ++n) {
      std::filesystem::remove(file(f));
      faults.fail_nth(n, plat::FaultyFs::kWrite | plat::FaultyFs::kSync);
      const WriteResult r = f.writer(run(f.form));
      if (!faults.fired()) break;
      EXPECT_NE(r.outcome, WriteOutcome::kWritten) << f.what << " " << n;
      EXPECT_EQ(r.count, 0) << f.what;
      EXPECT_FALSE(std::filesystem::exists(file(f))) << f.what << " " << n;
    }
    faults.fail_nth(0);
  }
}

// VideoTEL cuts its message into pieces of 35 joined by "???": a doubled
// quote is never cut in two, so no piece ends the quoted value early.
TEST_F(WriterGolden, VideoTelNeverCutsADoubledQuote) {
  Value one = Value::array({run(AccountForm::kNrb).items()[0]});
  one.items()[0].items()[kTitle - 1] = Value(std::string(34, 'a') + "\"b\" c");
  const Format& videotel = formats()[9];
  ASSERT_EQ(videotel.writer(one).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> line = zv_test::command_lines("cat '" + file(videotel) + "'");
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line[0].find(" \"" + std::string(34, 'a') + "???\"\"b\"\" c\" \"PLN\""), std::string::npos) << line[0];
}

// MTMS-CITIBANK keeps the leading blank of a party without a name and of a
// title beginning with a colon, as its wrapped lines always have.
TEST_F(WriterGolden, MtmsKeepsALeadingBlankOfItsWrappedLines) {
  Value one = Value::array({run(AccountForm::kNrb).items()[0]});
  one.items()[0].items()[kRecipientName - 1] = Value("");
  one.items()[0].items()[kTitle - 1] = Value(":20: test");
  const Format& mtms = formats()[15];
  ASSERT_EQ(mtms.writer(one).outcome, WriteOutcome::kWritten);
  std::vector<std::string> lines = zv_test::command_lines("cat '" + file(mtms) + "'");
  for (std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  const auto after = [&lines](const std::string& mark, size_t n) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == mark) return std::vector<std::string>(lines.begin() + long(i + 1), lines.begin() + long(std::min(lines.size(), i + 1 + n)));
    }
    return std::vector<std::string>();
  };
  const auto padded = [](std::string s) { return s + std::string(35 - s.size(), ' '); };
  EXPECT_EQ(after("6", 3), (std::vector<std::string>{padded(" UL. OGRODOWA 3 M. 4, 00-950"), padded("WARSZAWA"), padded("")}));
  EXPECT_EQ(after("9", 4), (std::vector<std::string>{padded(" 20  TEST"), padded(""), padded(""), padded("")}));
}

// MTMS-CITIBANK's party and title lines for names, addresses and titles of
// every kind (empty, a word longer than a line, colons at the ends and
// side by side, runs of blanks, a "ź" that its upper case makes the soft
// line end): its cut lines as the word wrap cuts the text, blank-padded,
// or LONG2SHORT's for a text with a leading blank or the soft line end.
TEST_F(WriterGolden, MtmsCutsItsTextsAsTheWordWrapDoes) {
  const std::vector<std::string> names = {"", "Jan", xb::pl("Źrebak żółw"), std::string(50, 'n'),
                                          "Ala  ma\r\n kota ", xb::pl("Hurtownia Świętokrzyska Sp. z o.o. Oddział w Kielcach")};
  const std::vector<std::string> addresses = {"", "ul. Polna 1 05-800 Pruszkow", xb::pl("źródło ") + std::string(40, 'a'),
                                              " a  b "};
  const std::vector<std::string> titles = {"", ":20:X", "a:b: :c:", "zwykly tytul " + std::string(30, 't') + " koniec",
                                           xb::pl("za źrebię"), "a :: b", std::string(100, 'x') + ":",
                                           std::string(34, 'w') + ": :" + std::string(10, 'v')};
  const Value many = varied(AccountForm::kNrb, names.size() * addresses.size(), [&](size_t i, Value& t) {
    t.items()[kRecipientName - 1] = Value(names[i % names.size()]);
    t.items()[kRecipientAddress - 1] = Value(addresses[i / names.size()]);
    t.items()[kTitle - 1] = Value(titles[i % titles.size()]);
  });
  const std::string all = written_bytes(formats()[15], many);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(all.substr(at, end - at));
  ASSERT_EQ(lines.size(), 24 * many.items().size());
  const auto expected = [](const std::string& text, size_t n) {
    std::vector<std::string> out;
    if ((!text.empty() && text[0] == ' ') || text.find('\x8d') != std::string::npos) {
      for (const std::string& l : LONG2SHORT(text, 35, n)) out.push_back(in_code_page(l, kCpPlainAscii));
      return out;
    }
    for (const std::string& l : text_lines(text, 35, n)) out.push_back(in_code_page(l + std::string(35 - l.size(), ' '), kCpPlainAscii));
    return out;
  };
  for (size_t i = 0; i < many.items().size(); ++i) {
    const Value& t = many.items()[i];
    const auto block = [&lines, i](size_t from, size_t n) {
      return std::vector<std::string>(lines.begin() + long(24 * i + from), lines.begin() + long(24 * i + from + n));
    };
    ASSERT_EQ(lines[24 * i + 10], "6") << i;
    ASSERT_EQ(lines[24 * i + 18], "9") << i;
    const std::string party = upper(clean_element(t, kRecipientName, {}) + " " + clean_element(t, kRecipientAddress, {}));
    std::string title = clean_element(t, kTitle, {});
    std::replace(title.begin(), title.end(), ':', ' ');
    EXPECT_EQ(block(11, 3), expected(party, 3)) << i << " " << party;
    EXPECT_EQ(block(19, 4), expected(upper(title), 4)) << i << " " << title;
  }
}

// HEUTHES-BASET's address in two lines of 32 and title in four of 35, each
// cut as the word wrap cuts the cleaned text (long words, runs of blanks,
// the soft line end), for addresses and titles of every length.
TEST_F(WriterGolden, HeuthesCutsItsAddressAndTitleAsTheWordWrapDoes) {
  const std::vector<std::string> texts = {"", "a", std::string(33, 'x'), "ul. Polna 1  05-800\r\nPruszkow  ",
                                          xb::pl("Źródło ") + std::string(31, 'z') + " b;c\"d|e",
                                          std::string(31, 'w') + " " + std::string(40, 'v') + " koniec tekstu tutaj",
                                          "a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 " + std::string(60, 'q')};
  const Value many = varied(AccountForm::kDash, texts.size() * texts.size(), [&](size_t i, Value& t) {
    t.items()[kRecipientAddress - 1] = Value(texts[i % texts.size()]);
    t.items()[kTitle - 1] = Value(texts[i / texts.size()]);
  });
  const std::string all = written_bytes(formats()[13], many);
  ASSERT_FALSE(all.empty());
  for (size_t i = 0; i < many.items().size(); ++i) {
    const Value& t = many.items()[i];
    const std::string start = "\r\n" + std::to_string(i + 1) + ";\"";
    const size_t at = all.find(start);
    ASSERT_NE(at, std::string::npos) << i;
    const std::string line = all.substr(at + 2, all.find("\r\n", at + 2) - at - 2);
    const std::string name = first(clean_element(t, kRecipientName, ";\"|"), 40);
    const std::string party = name + "|" + joined(text_lines(clean_element(t, kRecipientAddress, ";\"|"), 32, 2), "|");
    EXPECT_NE(line.find(";\"" + party + "\";"), std::string::npos) << i << " " << line;
    const std::string title = joined(text_lines(clean_element(t, kTitle, ";\"|"), 35, 4), "|");
    EXPECT_NE(line.find(";;\"" + title + "\";;ZLP;;"), std::string::npos) << i << " " << line;
  }
}

// The title's lines of the Multicash family, InterBRESOK (which also drops
// its colons) and NOVUM-Bank are the general word wrap of the cleaned
// title, whatever its bytes: a colon, the soft line end 0x8d, a line end,
// a dropped byte and a run of blanks at every place of a long title, and
// words longer than a line.
TEST_F(WriterGolden, TitleLinesAreTheWrapOfTheCleanedTitle) {
  const std::string base = "Zaplata za fakture numer 12/2026 z dnia 15 grudnia oraz 3 inne " + xb::pl("należności") + " x";
  std::vector<std::string> titles = {std::string(80, 'w'), "a " + std::string(40, 'b') + " c", "  ", ""};
  for (size_t at = 0; at <= base.size(); at += 3) {
    for (const std::string special : {":", "\x8d", "\r\n", "|", "   ", ": "}) {
      std::string t = base;
      titles.push_back(t.insert(at, special));
    }
  }
  const Format& multicash = formats()[0];
  const Format& bre = formats()[6];
  const Format& novum = formats()[8];
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
  };
  // The text between the quotes of the title's field (the one before `"","","`).
  const auto title_field = [](const std::string& line) {
    const size_t end = line.rfind("\",\"\",\"\",\"");
    const size_t begin = end == std::string::npos ? end : line.rfind(",\"", end - 1);
    return begin == std::string::npos ? std::string("?") : line.substr(begin + 2, end - begin - 2);
  };
  for (const std::string& title : titles) {
    for (const AccountForm form : {AccountForm::kNrb, AccountForm::kDash}) {
      Value one = Value::array({run(form).items()[0]});
      one.items()[0].items()[kTitle - 1] = Value(title);
      const std::string cleaned = clean_element(one.items()[0], kTitle, ",\"|");
      const std::string lines = joined(text_lines(cleaned, 35, 4), "|");
      if (form == AccountForm::kNrb) {
        std::filesystem::remove(file(multicash));
        ASSERT_EQ(multicash.writer(one).outcome, WriteOutcome::kWritten);
        EXPECT_EQ(title_field(read(file(multicash))), upper(lines)) << title;
        std::filesystem::remove(file(bre));
        ASSERT_EQ(bre.writer(one).outcome, WriteOutcome::kWritten);
        std::string no_colon = cleaned;
        std::erase(no_colon, ':');
        EXPECT_EQ(title_field(read(file(bre))), joined(text_lines(no_colon, 35, 4), "|")) << title;
        // The same text as a typed message: cleaned without squeezing its blanks.
        Value typed = Value::array({run(form).items()[3]});
        typed.items()[0].items()[kBankMessage - 1] = Value(title);
        const TransferMessage m = transfer_message(typed.items()[0]);
        if (m.kind != MessageKind::kTyped) continue;
        std::filesystem::remove(file(bre));
        ASSERT_EQ(bre.writer(typed).outcome, WriteOutcome::kWritten);
        EXPECT_EQ(title_field(read(file(bre))), joined(text_lines(clean(m.message, ",\"|"), 35, 4), "|")) << title;
        continue;
      }
      std::filesystem::remove(file(novum));
      ASSERT_EQ(novum.writer(one).outcome, WriteOutcome::kWritten);
      std::string want;
      for (const std::string& l : text_lines(clean_element(one.items()[0], kTitle, ""), 35, 4)) want += xb::padr(l, 35);
      EXPECT_EQ(read(file(novum)).substr(19 + 348, 140), want) << title;
    }
  }
}

// Multicash writes a typed message cleaned in four pieces of 35 joined by
// "|" and a split payment's title cut to 33, both in upper case, for
// every length of the message (from one byte) up to past the four pieces.
TEST_F(WriterGolden, MulticashCutsATypedMessageAndASplitPaymentsTitle) {
  const Format& multicash = formats()[0];
  const auto title_field = [this, &multicash](const Value& one) {
    std::filesystem::remove(file(multicash));
    EXPECT_EQ(multicash.writer(one).outcome, WriteOutcome::kWritten);
    std::ifstream in(file(multicash), std::ios::binary);
    std::string line;
    std::getline(in, line);
    const size_t end = line.rfind("\",\"\",\"\",\"");
    const size_t begin = end == std::string::npos ? end : line.rfind(",\"", end - 1);
    return begin == std::string::npos ? std::string("?") : line.substr(begin + 2, end - begin - 2);
  };
  const std::string letters = "abcdefghij,k" + xb::pl("ż");
  for (size_t n = 0; n <= 160; ++n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += letters[i % letters.size()];
    std::string cleaned = text;
    std::erase(cleaned, ',');
    Value typed = Value::array({run(AccountForm::kNrb).items()[3]});
    typed.items()[0].items()[kBankMessage - 1] = Value(text);
    std::string want;
    for (size_t i = 0; i < 4; ++i) {
      if (i) want += '|';
      if (i * 35 < cleaned.size()) want += upper(cleaned.substr(i * 35, 35));
    }
    // Without a message the transfer is a plain one, written with its title.
    if (n > 0) {
      EXPECT_EQ(title_field(typed), want) << n;
    }
    Value split = Value::array({run(AccountForm::kNrb).items()[1]});
    split.items()[0].items()[kTitle - 1] = Value(text);
    const std::string field = title_field(split);
    const std::string title = upper(cleaned.substr(0, 33));
    EXPECT_EQ(field.substr(field.size() - std::min(field.size(), title.size())), title) << n;
    EXPECT_EQ(field.substr(0, field.size() - title.size()).rfind("/TXT/"), field.size() - title.size() - 5) << n;
  }
}

// The recipient's field of Multicash (name lines of 30 in upper case, then
// the address with a "|" before its last two words) and of InterBRESOK
// (the name cut to 35, the address's words but the last two and the last
// two, each cut to 35), for addresses of no word, one, two and more, and
// words longer than a part.
TEST_F(WriterGolden, TheRecipientsFieldOfTheElixirWriters) {
  const std::string w40(40, 'w');
  const std::string W35(35, 'W'), w35(35, 'w');
  struct Case {
    std::string address, multicash, interbresok;
  };
  const std::vector<Case> cases = {
      {"", "JAN NOWAK|||", "Jan Nowak|||"},
      {"Kielce", "JAN NOWAK||KIELCE|", "Jan Nowak||Kielce|"},
      {"ul. Polna", "JAN NOWAK|||UL. POLNA", "Jan Nowak||ul. Polna|"},
      {"ul. Polna 1", "JAN NOWAK||UL.|POLNA 1", "Jan Nowak|ul.|Polna 1|"},
      {w40 + " a b", "JAN NOWAK||" + std::string(40, 'W') + "|A B", "Jan Nowak|" + w35 + "|a b|"},
      {"a " + w40 + " b", "JAN NOWAK||A|" + std::string(40, 'W') + " B", "Jan Nowak|a|" + w35 + "|"},
      {"x y " + w40 + " " + w40, "JAN NOWAK||X Y|" + std::string(40, 'W') + " " + std::string(40, 'W'),
       "Jan Nowak|x y|" + w35 + "|"},
  };
  // The four quoted fields before ",0,": accounts, the payer's and the recipient's.
  const auto recipient = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    const size_t begin = line.find('"'), end = line.find("\",0,");
    const std::string fields = line.substr(begin + 1, end - begin - 1);
    return fields.substr(fields.rfind("\",\"") + 3);
  };
  for (const Case& c : cases) {
    Value one = Value::array({run(AccountForm::kNrb).items()[0]});
    one.items()[0].items()[kRecipientName - 1] = Value("Jan Nowak");
    one.items()[0].items()[kRecipientAddress - 1] = Value(c.address);
    for (const size_t i : {0, 6}) {
      const Format& f = formats()[i];
      std::filesystem::remove(file(f));
      ASSERT_EQ(f.writer(one).outcome, WriteOutcome::kWritten);
      EXPECT_EQ(recipient(file(f)), i == 0 ? c.multicash : c.interbresok) << f.what << " \"" << c.address << "\"";
    }
  }
}

// The Elixir writers (Multicash in every form, InterBRESOK) take the sort
// codes from the accounts as cleaned for the line: a byte that could end a
// field, a value or the line, among an account's first ten characters,
// leaves each line its fifteen values.
TEST_F(WriterGolden, ElixirSortCodesComeFromTheCleanedAccounts) {
  const std::string payer = "12 1090 1014 0000 0712 1981 2874", recipient = "34 1020 1026 0000 0402 0190 5789";
  // The first transfer's payer account names the bank whose folder is written to.
  std::vector<std::pair<std::string, std::string>> accounts = {{payer, recipient}};
  for (const std::string& b : breaking_bytes()) {
    for (const std::string& a : with_bytes_at(payer, b, 0, 12)) accounts.emplace_back(a, recipient);
    for (const std::string& a : with_bytes_at(recipient, b, 0, 12)) accounts.emplace_back(payer, a);
  }
  const Value many = varied(AccountForm::kNrb, accounts.size(), [&accounts](size_t i, Value& t) {
    t.items()[kPayerAccount - 1] = Value(accounts[i].first);
    t.items()[kRecipientAccount - 1] = Value(accounts[i].second);
  });
  const auto code = [](const std::string& account) { return clean(account, ",\"| ").substr(2, 8); };
  for (size_t f = 0; f <= 6; ++f) {
    const std::vector<std::string> lines = crlf_lines(written_bytes(formats()[f], many));
    ASSERT_EQ(lines.size(), accounts.size()) << formats()[f].what;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string> v = line_values(lines[i], ',');
      ASSERT_EQ(v.size(), 15u) << formats()[f].what << ": " << lines[i];
      EXPECT_EQ(v[3], code(accounts[i].first)) << formats()[f].what << ": " << lines[i];
      EXPECT_EQ(v[10], code(accounts[i].second)) << formats()[f].what << ": " << lines[i];
    }
  }
}

// MTMS-CITIBANK's sort code (the value after line "3") is taken from the
// recipient's account as the line after "4" has it: a CR LF or another byte
// below 0x20 among its first ten characters makes no line of its own.
TEST_F(WriterGolden, MtmsSortCodeComesFromTheCleanedAccount) {
  std::vector<std::string> accounts;
  for (const std::string& b : breaking_bytes())
    for (const std::string& a : with_bytes_at("34 1020 1026 0000 0402 0190 5789", b, 0, 12)) accounts.push_back(a);
  const Value many = varied(AccountForm::kNrb, accounts.size(), [&accounts](size_t i, Value& t) {
    t.items()[kRecipientAccount - 1] = Value(accounts[i]);
  });
  const std::vector<std::string> lines = crlf_lines(written_bytes(formats()[15], many));
  ASSERT_EQ(lines.size(), 24 * accounts.size());
  for (size_t i = 0; i < accounts.size(); ++i) {
    const std::string chars = clean(accounts[i], " ");
    EXPECT_EQ(lines[24 * i + 6], "3") << i;
    EXPECT_EQ(lines[24 * i + 7], chars.substr(2, 8)) << i;
    EXPECT_EQ(lines[24 * i + 8], "4") << i;
    EXPECT_EQ(lines[24 * i + 9], chars) << i;
    EXPECT_EQ(lines[24 * i + 10], "6") << i;
  }
}

// A split payment's NIP and invoice number lose what the writer's texts
// lose (InterBRESOK's the colon too, as its title does; VideoTEL's their
// quotes in every form) wherever they hold it: each Elixir and VideoTEL line keeps its values, and its message
// begins with the split payment's marks and the cleaned numbers.
TEST_F(WriterGolden, ASplitPaymentsNumbersAreCleanedAsItsTexts) {
  const std::string nip = "5260001246", invoice = "FV/12/2026";
  std::vector<std::pair<std::string, std::string>> numbers = {{nip, invoice}};
  for (const std::string& b : breaking_bytes()) {
    for (const std::string& n : with_bytes_at(nip, b, 0, nip.size())) numbers.emplace_back(n, invoice);
    for (const std::string& v : with_bytes_at(invoice, b, 0, invoice.size())) numbers.emplace_back(nip, v);
  }
  const Value split = run(AccountForm::kNrb).items()[1];
  Value many = Value::array();
  for (const auto& [n, v] : numbers) {
    Value t = split.deep_copy();
    t.items()[kSplitNip - 1] = Value(n);
    t.items()[kSplitInvoice - 1] = Value(v);
    many.items().push_back(t);
  }
  struct Row {
    size_t format;
    char separator;
    size_t message;  // which value is the message
    const char* drop;
    const char* pieces;  // what is put between the message's lines
  };
  for (const Row& row : {Row{0, ',', 11, ",\"|", "|"}, Row{2, ',', 11, ",\"|", "|"}, Row{6, ',', 11, ",\"|:", "|"},
                         Row{9, ' ', 8, "\"", "???"}, Row{10, ' ', 8, "\"", "???"}, Row{11, ' ', 8, "\"", "???"},
                         Row{12, ' ', 8, "\"", "???"}}) {
    const Format& f = formats()[row.format];
    const std::vector<std::string> lines = crlf_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), numbers.size()) << f.what;
    const size_t values = line_values(lines[0], row.separator).size();
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(std::none_of(lines[i].begin(), lines[i].end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
          << f.what << ": " << lines[i];
      const std::vector<std::string> v = line_values(lines[i], row.separator);
      ASSERT_EQ(v.size(), values) << f.what << ": " << lines[i];
      std::string message = v[row.message];
      for (size_t at; (at = message.find(row.pieces)) != std::string::npos;) message.erase(at, std::strlen(row.pieces));
      const std::string point = row.separator == ',' ? "0,21" : "0.21";
      const std::string want = "/VAT/" + point + "/IDC/" + clean(numbers[i].first, row.drop) + "/INV/" +
                               clean(numbers[i].second, row.drop) + "/TXT/";
      EXPECT_EQ(message.substr(0, want.size()), want) << f.what << ": " << lines[i];
    }
  }
}

// Minibank-UNI writes each transfer's ordinal as PADL(ordinal, 3), so from
// the 1000th transfer on it is cut as the runtime's PADL cuts it.
TEST_F(WriterGolden, MinibankUniWritesItsOrdinalAsPadlOfThree) {
  const Value five = run(AccountForm::kNrb);
  Value many = Value::array();
  for (size_t i = 0; i < 1001; ++i) many.items().push_back(five.items()[i % 5]);
  const Format& uni = formats()[18];
  ASSERT_EQ(uni.writer(many).count, 1001);
  const std::vector<std::string> lines = zv_test::command_lines("cat '" + file(uni) + "'");
  ASSERT_EQ(lines.size(), 1001u);
  for (size_t n : {1, 9, 10, 999, 1000, 1001}) {
    EXPECT_EQ(lines[n - 1].substr(0, 8), "  1," + xb::padl(std::to_string(n), 3) + ",") << n;
  }
}

// A Minibank line's values: a value in bars is a text, any other a number.
struct MinibankValue {
  std::string text;
  bool barred;
};
std::vector<MinibankValue> minibank_values(const std::string& line) {
  std::vector<MinibankValue> out;
  for (size_t i = 0; i <= line.size();) {
    if (i < line.size() && line[i] == '|') {
      const size_t e = line.find('|', i + 1);
      out.push_back({line.substr(i + 1, e - i - 1), true});
      i = e + 2;
    } else {
      const size_t e = std::min(line.find(',', i), line.size());
      out.push_back({line.substr(i, e - i), false});
      i = e + 1;
    }
  }
  return out;
}
// Each CR LF line of a Minibank file split into its values.
std::vector<std::vector<MinibankValue>> minibank_lines(const std::string& all) {
  std::vector<std::vector<MinibankValue>> out;
  for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(minibank_values(all.substr(at, end - at)));
  return out;
}
// CKONTMI of a Minibank line's first 16 values, the transfer's number `n`
// taken whole (Minibank-UNI shows its first three digits).
std::string minibank_sum(const std::vector<MinibankValue>& v, size_t n) {
  std::vector<Value> summed;
  for (size_t i = 0; i < 16; ++i) summed.push_back(v[i].barred ? Value(v[i].text) : Value::num(std::stod(v[i].text), 20, 2));
  summed[1] = Value::num(double(n), 10, 0);
  return std::to_string(CKONTMI(summed));
}
// A Minibank line's texts against the rule for transfer `t`: the party (the
// name, a blank and the address, cut to 140 bytes), the title and, in
// Minibank-UNI, the name, each cleaned of the bar (and of what the code
// page turns into one) and in the code page.
void expect_minibank_texts(const Value& t, const std::vector<MinibankValue>& v, bool uni, int code_page,
                           const std::string& what) {
  const CleanRule rule("|", code_page);
  const auto cleaned = [&t, &rule](int n) {
    std::string s;
    append_clean_element(s, t, n, rule);
    return s;
  };
  const std::string name = cleaned(kRecipientName);
  const std::string party = first(name + " " + cleaned(kRecipientAddress), 140);
  const std::string title = first(cleaned(kTitle), 140);
  EXPECT_EQ(v[uni ? 10 : 15].text, in_code_page(party, code_page)) << what << " " << name;
  EXPECT_EQ(v[uni ? 7 : 12].text, in_code_page(title, code_page)) << what << " " << title;
  if (uni) {
    EXPECT_EQ(v[6].text, in_code_page(first(name, 140), code_page)) << name;
  }
}

// A Minibank transfer's recipient's name, its address and its title.
struct MinibankTexts {
  std::string name, address, title;
};
void hold_minibank_texts(Value& t, const MinibankTexts& texts) {
  t.items()[kRecipientName - 1] = Value(texts.name);
  t.items()[kRecipientAddress - 1] = Value(texts.address);
  t.items()[kTitle - 1] = Value(texts.title);
}
// The lines of the file `bytes` Minibank writer `format` wrote of `many`'s
// transfers, each read back against the rule (`expect_minibank_texts`)
// and summed by CKONTMI.
std::vector<std::vector<MinibankValue>> checked_minibank_lines(const std::string& bytes, const Value& many,
                                                               size_t format, const std::string& what) {
  const bool uni = format == 18;
  const int code_page = format == 16 ? kCpUnchanged : kCpWindows1250;
  const std::vector<std::vector<MinibankValue>> lines = minibank_lines(bytes);
  EXPECT_EQ(lines.size(), many.items().size()) << what;
  for (size_t k = 0; k < lines.size() && k < many.items().size(); ++k) {
    const std::vector<MinibankValue>& v = lines[k];
    const Value& t = many.items()[k];
    if (v.size() != (uni ? 18u : 17u)) {
      ADD_FAILURE() << what << " " << k << ": " << v.size() << " values";
      continue;
    }
    expect_minibank_texts(t, v, uni, code_page, what);
    EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << what << " " << text_view(t, kRecipientName);
  }
  return lines;
}

// Each Minibank writer writes each transfer's number as it counts them
// (Minibank-UNI as PADL of three), its number being each one's before it
// with one added: every line of a run of 10,001 read back, its control sum
// by CKONTMI.
TEST_F(WriterGolden, MinibankWritesEveryTransfersNumber) {
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    const Value sample = run(f.form);
    Value many = Value::array();
    for (size_t i = 0; i < 10'001; ++i) many.items().push_back(sample.items()[i % 5]);
    const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), many.items().size()) << f.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      ASSERT_EQ(lines[k][1].text, uni ? xb::padl(n, 3) : n) << f.what;
      ASSERT_EQ(lines[k].back().text, minibank_sum(lines[k], k + 1)) << f.what << " " << n;
    }
  }
}

// The Minibank writers cut each text to 140 bytes wherever the recipient's
// name ends (before the cut, at it, past it, a Polish letter at it), turn
// the texts into the code page, mark wages by the title with only its
// control bytes taken out (a bar never makes the words), and sum the values
// as they stand in the file: each line read back against the rule.
TEST_F(WriterGolden, MinibankTextsAreCutAt140AndSummedAsWritten) {
  const std::string wages = xb::pl("płace za m-c ");
  const std::vector<std::string> titles = {
      xb::pl("płace za| m-c maj"), xb::pl("płace za m-c |maj"), xb::pl("płace  za m-c\r\n maj"),
      "x|" + xb::pl(std::string(75, 'a') + "żółć" + std::string(80, 'b')), xb::pl("płace za m-c"), "",
      xb::pl("płace za m-c |"), xb::pl("płace za m-c| "), xb::pl("|płace za m-c  x"), xb::pl("płace za m-c x|"),
      xb::pl("płace za m-c x"), xb::pl("p|łace za m-c x")};
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    const int code_page = format == 16 ? kCpUnchanged : kCpWindows1250;
    // Names of 0 to 300 bytes, with and without a leading blank, every
    // other one with an address.
    const std::vector<size_t> lengths = {0, 1, 60, 137, 138, 139, 140, 141, 150, 300};
    const Value many = varied(f.form, 2 * lengths.size(), [&](size_t k, Value& t) {
      std::string name = std::string(k % 2, ' ') + xb::pl("Ż a||b  ");
      while (name.size() < lengths[k / 2] + 20) name += name;
      t.items()[kRecipientName - 1] = Value(name.substr(0, lengths[k / 2]));
      t.items()[kRecipientAddress - 1] = Value(k % 2 ? xb::pl("ul. Łąkowa 5 ") + std::string(150, 'c') : "");
      t.items()[kTitle - 1] = Value(titles[k % titles.size()]);
    });
    const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), many.items().size()) << f.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      const Value& t = many.items()[k];
      const std::vector<MinibankValue>& v = lines[k];
      ASSERT_EQ(v.size(), uni ? 18u : 17u) << f.what;
      expect_minibank_texts(t, v, uni, code_page, f.what);
      if (uni) {
        const bool is_wages = clean_element(t, kTitle, {}).find(wages) != std::string::npos;
        EXPECT_EQ(v[14].text, is_wages ? "1" : "2") << clean_element(t, kTitle, {});
      }
      EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << f.what << " " << clean_element(t, kRecipientName, "|");
    }
  }
}

// The Minibank writers' control sums where the total passes ten digits (a
// recipient's account of some 600,000 bytes, or the payer's, in
// Minibank-UNI), where the amount has 15 digits of grosze or more, and the
// date's value for dates of every width and for no date: each line read
// back and summed by CKONTMI.
TEST_F(WriterGolden, MinibankSumsEveryValueAsTheRuntimeDoes) {
  struct Case {
    size_t account;  // bytes 0xff in the recipient's account (0: the sample's)
    double amount;
    Value date;
  };
  const std::vector<Case> cases = {
      {0, 1.15, Value(xb::make_date(2026, 12, 16))},
      {0, 9999999999999.99, Value(xb::make_date(1, 1, 1))},
      {0, 10000000000000.00, Value(xb::make_date(9999, 12, 31))},
      {0, 12345678901234.56, Value(xb::make_date(987, 3, 9))},
      {0, 99999999999999.49, Value()},
      {0, 0.5, Value(xb::Date{})},
      {0, 1234.5, Value("2026-12-16")},
      {0, 99.5, Value(xb::make_date(2026, 12, 16))},
      {0, 0.01, Value(xb::make_date(2026, 12, 17))},
      {0, 1999.49, Value(xb::make_date(2026, 12, 16))},
      {0, 1099.99, Value(xb::make_date(2026, 12, 16))},
      {612'000, 4.35, Value(xb::make_date(2026, 1, 2))},
      {612'745, 1.15, Value(xb::make_date(2026, 1, 2))},
      {612'800, 0.29, Value(xb::make_date(2026, 1, 2))},
      {700'000, 10000000000000.01, Value(xb::make_date(2026, 1, 2))},
  };
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    for (const bool long_payer : {false, true}) {
      const Value many = varied(f.form, cases.size(), [&](size_t k, Value& t) {
        if (cases[k].account != 0) t.items()[kRecipientAccount - 1] = Value(std::string(cases[k].account, '\xff'));
        // The payer's bank (its first digits) chooses the file's folder.
        if (long_payer && k == 0)
          t.items()[kPayerAccount - 1] = Value(t.items()[kPayerAccount - 1].str() + std::string(2'500'000, '\xff'));
        t.items()[kAmount - 1] = Value::num(cases[k].amount, 20, 2);
        t.items()[kDate - 1] = cases[k].date;
      });
      const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
      ASSERT_EQ(lines.size(), cases.size()) << f.what;
      for (size_t k = 0; k < cases.size(); ++k) {
        const std::vector<MinibankValue>& v = lines[k];
        ASSERT_EQ(v.size(), uni ? 18u : 17u) << f.what << " " << k;
        if (uni) {
          EXPECT_EQ(v[15].text, date_text(cases[k].date, "YYYY/MM/DD")) << k;
        }
        EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << f.what << " " << k << " " << long_payer;
      }
    }
  }
}

// The Minibank writers read each transfer's grosze as they check the run:
// a run is refused exactly when `amount_refusal` refuses it (no file), and
// each amount of a run written is what `amount_grosze` reads.  Amounts at
// and around the edges of the common ones (0.01, half a grosz, a product
// of 10^12, 18 digits), 0 and below, and no number, first and last in a
// run of three.
TEST_F(WriterGolden, MinibankChecksAndReadsEveryAmountAsTheFrameDoes) {
  std::vector<Value> amounts = {Value(), Value("12.50")};
  for (const double a : {0.01, 0.005, 0.004999, 0.015, 1.005, 0.125, 9999999999.99, 9999999999.995, 1e10,
                         1e10 + 0.01, 12345678901234.56, 1e14, 9.99e15, 1e16, 1e18, 0.0, -0.01, -5.0})
    amounts.push_back(Value::num(a, 24, 3));
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    for (const Value& amount : amounts) {
      for (const size_t at : {0, 2}) {
        const Value many = varied(f.form, 3, [&](size_t k, Value& t) {
          if (k == at) t.items()[kAmount - 1] = amount;
        });
        const bool refused = !amount_refusal(many, 18, uni || format == 17 ? "PMINI_IBAN" : "PMINIBANK").empty();
        const std::string bytes = written_bytes(f, many);
        EXPECT_EQ(bytes.empty(), refused) << f.what << " " << amount.num_or(-1) << " " << at;
        EXPECT_EQ(std::filesystem::exists(file(f)), !refused) << f.what << " " << amount.num_or(-1);
        if (refused) continue;
        const std::vector<std::vector<MinibankValue>> lines = minibank_lines(bytes);
        ASSERT_EQ(lines.size(), 3u) << f.what;
        for (size_t k = 0; k < 3; ++k) {
          ASSERT_EQ(lines[k].size(), uni ? 18u : 17u) << f.what;
          EXPECT_EQ(lines[k][uni ? 8 : 13].text, zloty_text(amount_grosze(many.items()[k])))
              << f.what << " " << amount.num_or(-1) << " " << at;
        }
      }
    }
  }
}

// The Minibank writers write an amount below 10^8 zloty as its zloty's
// digits and one word of the point, its grosze and the "," after it: every
// grosz from .00 to .99 with zloty of 1 to 8 digits (all nines among them,
// rounding up to one digit more in the control sum), each amount read back
// as `zloty_text` writes it, the value after it whole and each line's
// control sum by CKONTMI.
TEST_F(WriterGolden, MinibankWritesEveryGroszOfAnAmount) {
  const std::vector<int64_t> zloty = {0, 1, 9, 10, 99, 908, 9999, 12345, 99999, 909090, 9999999, 99999999};
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    const Value many = varied(f.form, 100 * zloty.size(), [&](size_t k, Value& t) {
      const int64_t grosze = zloty[k / 100] * 100 + int64_t(k % 100);
      t.items()[kAmount - 1] = Value::num(double(grosze == 0 ? 1 : grosze) / 100, 20, 2);
    });
    const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), many.items().size()) << f.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<MinibankValue>& v = lines[k];
      ASSERT_EQ(v.size(), uni ? 18u : 17u) << f.what << " " << k;
      EXPECT_EQ(v[uni ? 8 : 13].text, zloty_text(amount_grosze(many.items()[k]))) << f.what << " " << k;
      EXPECT_EQ(v[uni ? 9 : 14].text, "PLN") << f.what << " " << k;
      EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << f.what << " " << k;
    }
  }
}

// A Minibank writer reads a transfer's texts from its items at once when
// it holds them all; a transfer that ends at its amount is written as the
// same transfer with its items after the amount empty.
TEST_F(WriterGolden, MinibankWritesATransferEndingAtItsAmountAsOneWithEmptyItems) {
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const Value cut = varied(f.form, 2, [](size_t, Value& t) { t.items().resize(size_t(kAmount)); });
    const Value empty = varied(f.form, 2, [](size_t, Value& t) {
      t.items().resize(size_t(kAmount));
      t.items().resize(size_t(kTransferSize));
    });
    const std::string expected = written_bytes(f, empty);
    EXPECT_FALSE(expected.empty()) << f.what;
    EXPECT_EQ(written_bytes(f, cut), expected) << f.what;
  }
}

// A Minibank text with nothing to take out is written in one pass; every
// other keeps the cleaning's rule.  Texts of 1 to 150 bytes, Polish letters
// among them, get a byte below 0x20, a bar, a box line, a second blank, a
// blank, 0x7f or a byte from 0x80 up at every place, in the recipient's name, address
// and title at once: each value read back against the rule and the line's
// control sum against CKONTMI.
TEST_F(WriterGolden, MinibankTextsKeepTheCleaningRuleAtEveryPlace) {
  const std::string base = xb::pl("Spółdzielnia Żak ul. Łąkowa 5 m 7 zapłata za fakturę ") + std::string(120, 'x');
  const std::vector<std::string> bytes = {"\x01", "\x1f", "|", "\xB3", " ", "\x7f", "\x88", "\xff", "\r\n"};
  std::vector<MinibankTexts> texts;
  for (const size_t len : {1, 2, 3, 5, 8, 9, 15, 16, 17, 31, 33, 141}) {
    const std::string plain = base.substr(0, len);
    texts.push_back({plain, plain, plain});
    for (const std::string& b : bytes) {
      for (size_t at = 0; at <= len; ++at) {
        // A blank goes in beside the one already there, any other byte in its place.
        std::string t = plain;
        if (b == " " || at == len) {
          t.insert(at, b);
        } else {
          t.replace(at, 1, b);
        }
        texts.push_back({t, plain.substr(0, len / 2), t});
        texts.push_back({plain.substr(0, len / 3), t, plain});
      }
    }
  }
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const Value many = varied(f.form, texts.size(), [&](size_t k, Value& t) { hold_minibank_texts(t, texts[k]); });
    checked_minibank_lines(written_bytes(f, many), many, format, f.what);
  }
}

// A Minibank text longer than its room (the name and the title 140 bytes,
// the address what the name leaves of the party's 140) is written in one
// pass when its bytes up to the cut have nothing to take out and the last
// of them is no blank, whatever follows them.  Every byte at every place
// of the last piece before the cut, at the cut and just past it, in the
// name and the address (rooms of 0 to 33 bytes) as Minibank-WBK and
// Minibank-IBAN write them (Minibank-UNI's go the same way as IBAN's), and
// in the title as IBAN and UNI write it (UNI's holding the wages words
// across the cut: it looks at the whole title): each value read back
// against the rule, each line summed by CKONTMI.
TEST_F(WriterGolden, MinibankTextsPastTheirRoomKeepTheCleaningRuleAtEveryByte) {
  std::string base;
  while (base.size() < 200) base += xb::pl("Spółdzielnia Mieszkaniowa Żak ul. Łąkowa 5 m 7 zapłata za fakturę ");
  const std::string title_base = base.substr(0, 133) + xb::pl("płace za m-c ") + base.substr(0, 40);
  // The text: its first `room` bytes, then `after` (bytes cleaning takes
  // out, so that a blank before them is the text's last; or more text).
  struct Case {
    int element;
    size_t room;
    std::string after;
  };
  const std::string more = base.substr(0, 17);
  const std::vector<Case> cases = {
      {kRecipientName, 140, "\x01|"},    {kRecipientName, 140, more},
      {kTitle, 140, "\x01|"},            {kTitle, 140, title_base.substr(140, 17)},
      {kRecipientAddress, 0, "\x01"},    {kRecipientAddress, 1, more},
      {kRecipientAddress, 16, "\x01|"},  {kRecipientAddress, 33, more},
  };
  const std::string wages = xb::pl("płace za m-c ");
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    std::vector<MinibankTexts> texts;
    for (const Case& c : cases) {
      const bool title = c.element == kTitle;
      if ((format == 16 && title) || (uni && !title)) continue;
      const std::string text = (title ? title_base : base).substr(0, c.room) + c.after;
      for (size_t at = c.room > 17 ? c.room - 17 : 0; at < std::min(text.size(), c.room + 2); ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string t = text;
          t[at] = char(b);
          if (c.element == kRecipientName) texts.push_back({t, "Kielce", "zapłata"});
          if (c.element == kTitle) texts.push_back({"Jan Nowak", "", t});
          // A name of 139 - room bytes leaves the address `room` bytes.
          if (c.element == kRecipientAddress) texts.push_back({std::string(139 - c.room, 'N'), t, "zapłata"});
        }
      }
    }
    const Value many = varied(f.form, texts.size(), [&](size_t k, Value& t) { hold_minibank_texts(t, texts[k]); });
    const std::vector<std::vector<MinibankValue>> lines =
        checked_minibank_lines(written_bytes(f, many), many, format, f.what);
    for (size_t k = 0; uni && k < lines.size() && k < texts.size(); ++k) {
      if (lines[k].size() != 18) continue;  // told already
      const bool is_wages = clean_element(many.items()[k], kTitle, {}).find(wages) != std::string::npos;
      EXPECT_EQ(lines[k][14].text, is_wages ? "1" : "2") << texts[k].title;
    }
  }
}

// Minibank-UNI marks wages by the words "płace za m-c " anywhere in the
// title with only its control bytes taken out: the words (whole, without
// their last blank, with a bar, a box line or CR LF inside) at every place
// of titles of 13 to 80 bytes full of near misses ("zapłata", "płace za m-x ").
TEST_F(WriterGolden, MinibankUniFindsTheWagesWordsAtEveryPlace) {
  const std::string fill = xb::pl("zapłata płace za m-x p ");
  const std::vector<std::string> words = {xb::pl("płace za m-c "), xb::pl("płace za m-c"), xb::pl("płace za| m-c "),
                                          xb::pl("płace za m-c\r\n "), xb::pl("płace za m-c |"),
                                          xb::pl("płace za\xB3 m-c "), xb::pl("płace za m-c \xB3")};
  std::vector<std::string> titles;
  for (const std::string& w : words)
    for (const size_t len : {0, 16, 40, 67})
      for (size_t at = 0; at <= len; ++at) {
        std::string around = fill;
        while (around.size() < len) around += fill;
        titles.push_back(around.substr(0, at) + w + around.substr(at, len - at));
      }
  const Format& f = formats()[18];
  const Value many = varied(f.form, titles.size(), [&](size_t k, Value& t) { t.items()[kTitle - 1] = Value(titles[k]); });
  const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
  ASSERT_EQ(lines.size(), titles.size());
  const std::string wages = xb::pl("płace za m-c ");
  for (size_t k = 0; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].size(), 18u) << k;
    const bool is_wages = clean_element(many.items()[k], kTitle, {}).find(wages) != std::string::npos;
    EXPECT_EQ(lines[k][14].text, is_wages ? "1" : "2") << titles[k];
  }
}

// The file `bytes` Minibank-WBK wrote of `many`, whose transfers hold
// `accounts` as their recipients' accounts: each one's five parts read
// back against dash_part of the account cleaned (the first cut to 10
// bytes, the others to 12), each line summed by CKONTMI.
void expect_wbk_parts(const std::vector<std::string>& accounts, const Value& many, const std::string& bytes) {
  const std::vector<std::vector<MinibankValue>> lines = minibank_lines(bytes);
  ASSERT_EQ(lines.size(), accounts.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::vector<MinibankValue>& v = lines[k];
    ASSERT_EQ(v.size(), 17u) << accounts[k];
    const std::string cleaned = clean_element(many.items()[k], kRecipientAccount, "|");
    for (size_t i = 1; i <= 5; ++i)
      EXPECT_EQ(v[6 + i].text, dash_part(cleaned, i).substr(0, i == 1 ? 10 : 12)) << accounts[k] << " " << i;
    EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << accounts[k];
  }
}

// Minibank-WBK writes the recipient's account cleaned of the bar and its
// control bytes, split at its dashes into five values (the first cut to 10
// bytes, the others to 12).  Accounts of 0 to 40 bytes get a byte the
// cleaning takes out, a box line (kept in code page 852), a blank, a
// second blank or a dash at every place, and up to seven dashes; one of 32
// bytes (the most read as two pieces) and those of 31 and 16 get every
// byte in place of each of theirs: each part read back against dash_part.
TEST_F(WriterGolden, MinibankWbkSplitsTheAccountAtItsDashes) {
  const std::string base = "10501445-10000022-1234567-8-2345-67890123";
  const std::vector<std::string> bytes = {"\x01", "|", "\xB3", " ", "  ", "-", "--", "\xff"};
  std::vector<std::string> accounts = {"", "-", "----", "-------", "12345678901234567890-1-2-3-4-5-6",
                                       "a-bbbbbbbbbbbbbbbbbbbb-c"};
  for (const size_t len : {1, 16, 17, 27, 40}) {
    for (const std::string& b : bytes)
      for (size_t at = 0; at <= len; ++at) accounts.push_back(base.substr(0, len).insert(at, b));
  }
  for (const size_t len : {16, 31, 32})
    for (int b = 0; b < 256; ++b)
      for (size_t at = 0; at < len; ++at) accounts.push_back(base.substr(0, len).replace(at, 1, 1, char(b)));
  const Value many = varied(formats()[16].form, accounts.size(),
                            [&](size_t k, Value& t) { t.items()[kRecipientAccount - 1] = Value(accounts[k]); });
  expect_wbk_parts(accounts, many, written_bytes(formats()[16], many));
}

// Minibank-WBK writes the parts of an account with nothing to take out
// as it takes its dashes, the account's end closing the last part.  A part
// of 0 to 14 bytes (across the cuts at 10 and 12) at each of the first six
// places, among parts of 1 or 3 bytes, in accounts of as many parts as
// that and up to seven (of 1 to 32 bytes, and a few past 32 that go the
// other way), a dash first or last among them: each part read back
// against dash_part, each line summed by CKONTMI.
TEST_F(WriterGolden, MinibankWbkWritesEachPartOfEveryLengthAtEveryPlace) {
  std::vector<std::string> accounts;
  for (size_t place = 0; place < 6; ++place)
    for (size_t len = 0; len <= 14; ++len)
      for (size_t count = place + 1; count <= 7; ++count)
        for (const size_t other : {1, 3}) {
          std::string a;
          for (size_t i = 0; i < count; ++i) {
            if (i != 0) a += '-';
            // Each part's bytes its own, so that a part read from the wrong place is told.
            for (size_t j = 0; j < (i == place ? len : other); ++j) a += char('0' + (3 * i + j) % 43);
          }
          accounts.push_back(a);
        }
  const Value many = varied(formats()[16].form, accounts.size(),
                            [&](size_t k, Value& t) { t.items()[kRecipientAccount - 1] = Value(accounts[k]); });
  expect_wbk_parts(accounts, many, written_bytes(formats()[16], many));
}

// Minibank-IBAN and Minibank-UNI write the recipient's account cleaned and
// without blanks, in DZIELKONTO's parts (UNI: its sort code and the whole).
// An account in its groups gets a control byte, a blank, the bar, the box
// line, a letter or 0xff put in at every place, and every byte in place of
// each of its bytes (an account in its groups is written from a prepared
// piece of the line): each value read back against the rule, each line
// summed by CKONTMI.
TEST_F(WriterGolden, MinibankIbanWritesTheAccountsCharactersAtEveryPlace) {
  const std::string grouped = "34 1020 1026 0000 0402 0190 5789";
  std::vector<std::string> accounts = {grouped, "34102010260000040201905789", "", "3"};
  for (const std::string b : {"\x01", " ", "|", "\xB3", "x", "\xff"})
    for (size_t at = 0; at <= grouped.size(); ++at) accounts.push_back(std::string(grouped).insert(at, b));
  for (int b = 0; b < 256; ++b)
    for (size_t at = 0; at < grouped.size(); ++at) accounts.push_back(std::string(grouped).replace(at, 1, 1, char(b)));
  const CleanRule rule("|", kCpWindows1250);
  for (const size_t format : {17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    const Value many = varied(f.form, accounts.size(),
                              [&](size_t k, Value& t) { t.items()[kRecipientAccount - 1] = Value(accounts[k]); });
    const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), accounts.size()) << f.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      std::string cleaned;
      append_clean_element(cleaned, many.items()[k], kRecipientAccount, rule);
      const std::string a = no_blanks(cleaned);
      const auto piece = [&a](size_t from, size_t n) { return from < a.size() ? a.substr(from, n) : std::string(); };
      const std::vector<MinibankValue>& v = lines[k];
      ASSERT_EQ(v.size(), uni ? 18u : 17u) << accounts[k];
      const std::string written = uni ? v[4].text + "|" + v[5].text
                                      : v[7].text + "|" + v[8].text + "|" + v[9].text + "|" + v[10].text;
      EXPECT_EQ(written, uni ? piece(2, 8) + "|PL" + a
                             : piece(2, 8) + "|PL" + a.substr(0, 2) + "|" + piece(10, 12) + "|" + piece(22, 4))
          << f.what << " " << accounts[k];
      EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << f.what << " " << accounts[k];
    }
  }
}

// The Minibank writers sum a text's bytes as they read them and add what
// the code page's turn changes as they turn each byte, the last piece of
// a text read over the one before it counting only its bytes not summed
// yet.  Texts of 1 to 64 bytes (the name, the address and the title at
// once) all from 0x80 up, or one such byte in three, each pattern started
// at every one of the 128 bytes from 0x80 up: each value read back against
// the rule, each line summed by CKONTMI.
TEST_F(WriterGolden, MinibankSumsEveryTurnedByteOnceAtEveryPlace) {
  std::vector<MinibankTexts> texts;
  for (size_t len = 1; len <= 64; ++len) {
    for (size_t start = 0; start < 128; ++start) {
      std::string high(len, 'a'), every_third(len, 'a');
      for (size_t i = 0; i < len; ++i) {
        high[i] = char(0x80 + (start + 7 * i) % 128);
        if ((i + start) % 3 == 0) every_third[i] = high[i];
      }
      texts.push_back({high, every_third, high});
      texts.push_back({every_third, high, every_third});
    }
  }
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const Value many = varied(f.form, texts.size(), [&](size_t k, Value& t) { hold_minibank_texts(t, texts[k]); });
    checked_minibank_lines(written_bytes(f, many), many, format, f.what);
  }
}

// The Minibank writers write the zloty of an amount below 10^8 zloty as
// one word and sum its digits as the control sum reads them (rounded half
// away from zero: the 9s at their end turned into 0s, a 1 in front when
// all are 9s), past that the common way: zloty of every width from 1 to 13
// digits (all 9s, 10^k, a 3 and 9s, a mixed number), with 0, 49, 50 and
// 99 grosze.
TEST_F(WriterGolden, MinibankSumsEveryAmountsRoundedZloty) {
  std::vector<int64_t> zloty = {0};
  for (int64_t p = 10; p <= 10'000'000'000'000; p *= 10) {
    zloty.push_back(p - 1);
    zloty.push_back(p);
    zloty.push_back(4 * p / 10 - 1);                  // 3, 39, 399, ...
    zloty.push_back(1'234'567'890'123 / (10'000'000'000'000 / p));  // 1, 12, 123, ...
  }
  std::vector<int64_t> grosze;
  for (const int64_t z : zloty)
    for (const int64_t g : {0, 49, 50, 99})
      if (z * 100 + g > 0) grosze.push_back(z * 100 + g);
  for (const size_t format : {16, 17, 18}) {
    const Format& f = formats()[format];
    const bool uni = format == 18;
    const Value many = varied(f.form, grosze.size(), [&](size_t k, Value& t) {
      t.items()[kAmount - 1] = Value::num(double(grosze[k]) / 100, 20, 2);
    });
    const std::vector<std::vector<MinibankValue>> lines = minibank_lines(written_bytes(f, many));
    ASSERT_EQ(lines.size(), grosze.size()) << f.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<MinibankValue>& v = lines[k];
      ASSERT_EQ(v.size(), uni ? 18u : 17u) << f.what << " " << grosze[k];
      EXPECT_EQ(v[uni ? 8 : 13].text, zloty_text(amount_grosze(many.items()[k]))) << f.what << " " << grosze[k];
      EXPECT_EQ(v.back().text, minibank_sum(v, k + 1)) << f.what << " " << grosze[k];
    }
  }
}

// The first line at which two files differ, with both lines ("" when equal).
std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "at byte " + std::to_string(at) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

// A byte below 0x20 (CR LF too) at any place of any text a writer writes,
// the accounts included, is taken out: the file is the file of the same
// texts without it, byte for byte, for values read 16 bytes at a time
// (the byte in the first piece, at a piece's edge, in the last piece) and
// for the run's constant parts (the payer's texts).
TEST_F(WriterGolden, ABytesBelowBlankAnywhereInATextLeavesTheFileAsWithoutIt) {
  for (const Format& f : formats()) {
    for_each_text(f, [&](int n, const std::string& plain, size_t from, const auto& with) {
      const std::vector<std::string> values = testing::with_low_bytes_at(plain, from);
      // Runs of 100 transfers at most (Zorba's header holds 120).
      for (size_t at = 0; at < values.size(); at += 100) {
        const std::vector<std::string> part(values.begin() + long(at),
                                            values.begin() + long(std::min(values.size(), at + 100)));
        const std::string expected = with(std::vector<std::string>(part.size(), plain));
        ASSERT_FALSE(expected.empty()) << f.what << " element " << n;
        EXPECT_EQ(first_difference(with(part), expected), "") << f.what << " element " << n;
      }
    });
  }
}

// A box line (code page 852's 0xB3) at any place of any text: a file in
// Windows-1250 holds it as "|", so a writer that keeps "|" out of a text
// keeps it out as well (taken out like the "|" itself), in every path a
// value goes (the byte in the first piece, at a piece's edge, in the last
// piece, in the run's constant parts).  Nor does any other byte from 0x80
// up become, through the code page or the upper case, a byte below 0x20 or
// punctuation the writer keeps out of the text (`high_bytes_kept_out`).
TEST_F(WriterGolden, ABoxLineNeverBecomesASeparator) {
  for (const Format& f : formats()) {
    for_each_text(f, [&](int n, const std::string& plain, size_t from, const auto& with) {
      const std::vector<std::string> bars = testing::with_bytes_at(plain, "|", from, plain.size());
      const std::vector<std::string> boxes = testing::with_bytes_at(plain, std::string(1, testing::kBoxBar), from, plain.size());
      const std::string expected = with(std::vector<std::string>(bars.size(), plain));
      ASSERT_FALSE(expected.empty()) << f.what << " element " << n;
      EXPECT_EQ(testing::box_bar_kept_out(expected, with(bars), with(boxes)), "") << f.what << " element " << n;
      EXPECT_EQ(testing::high_bytes_kept_out(plain, from, with), "") << f.what << " element " << n;
    });
  }
}

// A writer that makes the payer's texts once a run from its first transfer
// checks them against each transfer: one whose payer differs gets its own.
// What a second transfer adds to the file holds its own payer's values as
// often as it does after a first transfer of the same payer (none, where
// the format writes the run's payer on every line).
TEST_F(WriterGolden, ATransfersOwnPayerIsWrittenForIt) {
  const auto count = [](const std::string& bytes, const std::string& token) {
    size_t n = 0;
    for (size_t at = 0; (at = bytes.find(token, at)) != std::string::npos; at += token.size()) ++n;
    return n;
  };
  struct Change {
    int element;
    const char* first;
    const char* second;
    const char* token;  // what the second value's text holds and the first's does not
  };
  for (const Format& f : formats()) {
    const std::string account = run(f.form).items()[0].items()[kPayerAccount - 1].str();
    const std::string other = account.substr(0, account.size() - 2) + account.back() + account[account.size() - 2];
    for (const Change& c : {Change{kPayerName, "Platnik QXQX", "Platnik XQXQ", "XQXQ"},
                            Change{kPayerBank, "Bank QXQX", "Bank XQXQ", "XQXQ"},
                            Change{kPayerAddress, "ul. QXQX 1", "ul. XQXQ 1", "XQXQ"},
                            Change{kPayerAccount, account.c_str(), other.c_str(), ""}}) {
      const auto value = [&c](bool second) { return Value(std::string(second ? c.second : c.first)); };
      const std::string token = c.element == kPayerAccount ? other.substr(other.size() - 4) : std::string(c.token);
      const auto file_of = [&](std::vector<bool> seconds) {
        return written_bytes(f, varied(f.form, seconds.size(), [&](size_t i, Value& t) {
                               t.items()[size_t(c.element) - 1] = value(seconds[i]);
                             }));
      };
      const size_t second_alone = count(file_of({true, true}), token) - count(file_of({true}), token);
      const size_t second_after_first = count(file_of({false, true}), token) - count(file_of({false}), token);
      // These write the run's payer (its first transfer's) on every line.
      const bool runs = (std::strcmp(f.what, "Zorba") == 0 && c.element != kPayerBank) ||
                        (c.element == kPayerAccount && (std::strcmp(f.what, "NOVUM-Bank") == 0 ||
                                                        std::strcmp(f.what, "Minibank-IBAN") == 0 ||
                                                        std::strcmp(f.what, "Minibank-UNI") == 0));
      EXPECT_EQ(second_after_first, runs ? 0 : second_alone) << f.what << " element " << c.element;
    }
  }
}

// Through the driver: the dictionary's standard picks the registered writer.
TEST_F(WriterGolden, TheDriverCallsTheRegisteredWriters) {
  register_business();
  const ExportReport r = export_transfers(testing::fixture_run(AccountForm::kNrb), 0, Value());
  EXPECT_EQ(r.count, 5);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(golden_difference(file(formats()[0]), formats()[0]), "");
}

}  // namespace
}  // namespace biz::bank
