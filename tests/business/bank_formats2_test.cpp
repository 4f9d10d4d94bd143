// The writers of the second group: each over the shared fixture against its
// golden file byte for byte, the file read back by outside readers (Python's
// codecs, xmllint), the refusals and the failed write, on files in a
// temporary installation.  One file: the every-byte tables of each writer
// share its installation, its fixture and its readers of a written file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats2_case.h"
#include "business/bank_formats2_fixture.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "common/processes.h"
#include "frame/module_identity.h"
#include "platform/clock.h"
#include "platform/fault_fs.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using xb::Value;

TEST_F(Formats2, EveryWriterMatchesItsGoldenFile) {
  for (const Writer& w : writers()) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    xb::settings().date_format = "yy.mm.dd";
    const WriteResult r = w.write(run());
    EXPECT_EQ(r.outcome, WriteOutcome::kWritten) << w.golden;
    EXPECT_EQ(r.count, 3) << w.golden;
    EXPECT_EQ(xb::settings().date_format, "yy.mm.dd") << w.golden;  // put back
    const std::string path = folder() + w.file;
    std::string expected = golden(w.golden);
    ASSERT_FALSE(expected.empty()) << w.golden;
    if (const size_t at = expected.find("{PATH}"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(bytes_of(path), expected) << w.golden;
  }
}

// The code pages, read back by Python's codecs: every byte decodes, and the
// Polish letters are where the layout put them.
TEST_F(Formats2, CodePagesReadBackInPython) {
  struct Case {
    const char* golden;
    const char* codec;
    const char* text;  // UTF-8, somewhere in the decoded file
  };
  const Case cases[] = {
      {"SOLOCORP", "cp852", "zapłataza"},      {"PGONIEC", "cp1250", "Źrebięta"},
      {"TERMIT", "cp1250", "Urząd Skarbowy"},        {"INTEGRUM", "cp852", "Kraków"},
      {"INTEGRUM_bez_PL", "ascii", "Krakow"},        {"KREDYTBANK", "cp1250", "Spółka"},
      {"DEUTSCHEB", "iso-8859-2", "Śródmieście"},    {"PRZELWBK", "cp1250", "Łąkowa"},
      {"PRZELBGZZ", "ascii", "ING Bank Slas"},       {"PRZELHC", "cp852", "Żółć"},
  };
  for (const Writer& w : writers()) {
    for (const Case& c : cases) {
      if (std::string(c.golden) != w.golden) continue;
      std::filesystem::remove_all(folder());
      std::filesystem::create_directories(folder());
      ASSERT_EQ(w.write(run()).outcome, WriteOutcome::kWritten);
      const std::vector<std::string> out = zv_test::command_lines(
          std::string("/usr/bin/python3 -c \"import sys; t=open(sys.argv[1],'rb').read().decode(sys.argv[2]); "
                      "print(sys.argv[3] in t)\" '") +
          folder() + w.file + "' " + c.codec + " '" + c.text + "'");
      EXPECT_EQ(out, std::vector<std::string>{"True"}) << w.golden;
    }
  }
}

// The XML file is well formed for xmllint and for Python's parser, with the
// ampersand, quotes and "<" of the fixture in its values.
TEST_F(Formats2, TheXmlFileIsWellFormed) {
  ASSERT_EQ(DEUTSCHEB(run()).outcome, WriteOutcome::kWritten);
  const std::string path = folder() + "C1014274.xml";
  EXPECT_EQ(zv_test::command_lines("xmllint --noout '" + path + "' 2>&1; echo $?"), std::vector<std::string>{"0"});
  const std::vector<std::string> names = zv_test::command_lines(
      "/usr/bin/python3 -c \"import sys,xml.etree.ElementTree as E; "
      "[print(p.find('NAZWA').text) for p in E.parse(sys.argv[1]).getroot()]\" '" + path + "'");
  EXPECT_EQ(names, (std::vector<std::string>{"Jan \"Kowalski\" & Syn; Spółka | Cywilna, Kraków", "Zofia Źrebięta",
                                             "Urząd Skarbowy Warszawa-Śródmieście"}));
}

// Edge cases of the formats' descriptions.
TEST_F(Formats2, EdgeCases) {
  // PKOBP-płace: 3 transfers totalling 100.00: 5 records besides the header,
  // the trailer 4 records and 20000 grosze, the count 3.
  Value list = run();
  const double amounts[] = {10, 40, 50};
  for (size_t i = 0; i < 3; ++i) list.items()[i].items()[kAmount - 1] = Value::num(amounts[i], 12, 2);
  WriteResult r = PKOBPPLACE(list);
  EXPECT_EQ(r.count, 3);
  std::vector<std::string> lines = zv_test::command_lines("cat '" + folder() + "A0310INT.001' | tr -d '\\r'");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.back(), ":4:20000:");
  // WBK place: 1234.5 written as 1234,50.
  list = run();
  list.items()[0].items()[kAmount - 1] = Value::num(1234.5, 12, 2);
  ASSERT_EQ(PRZELWBK(list).outcome, WriteOutcome::kWritten);
  EXPECT_NE(bytes_of(folder() + "C1014274.TXT").find("|1234,50|1|"), std::string::npos);
  // KB24: two transfers, two lines, the second without the first's fields.
  list = run();
  list.items().resize(2);
  ASSERT_EQ(KREDYTBANK(list).outcome, WriteOutcome::kWritten);
  lines = zv_test::command_lines("cat '" + folder() + "C1014274.CSV' | tr -d '\\r'");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Czynsz marzec 2026;1.15;PLN;Zofia \x8Frebi\xEAta;10201026-0000-0402-00000001");
  // BGŻ zagraniczny: the second message begins "${F01", the file ends with "-}".
  ASSERT_EQ(PRZELBGZZ(list).outcome, WriteOutcome::kWritten);
  const std::string bgz = bytes_of(folder() + "C1014274.PLA");
  EXPECT_NE(bgz.find("\r\n${F01"), std::string::npos);
  EXPECT_EQ(bgz.substr(bgz.size() - 4), "-}\r\n");
  EXPECT_EQ(bgz.find("\r\n{F01", bgz.find("\r\n{F01") + 1), std::string::npos);  // no "$" only before the first
}

// SoloCorporate and DefCOM2000 with the century on: four-digit years, and
// the date format in force afterwards is the one before, not theirs.
TEST_F(Formats2, TheCenturyAndTheDateFormatPutBack) {
  for (const auto& w : {SOLOCORP, DEFCOM2}) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    xb::settings().date_format = "dd/mm/yyyy";
    xb::settings().century = true;
    ASSERT_EQ(w(run()).outcome, WriteOutcome::kWritten);
    EXPECT_NE(bytes_of(folder() + "C1014274.txt").find("\r\n03/05/2026|0.29|"), std::string::npos);
    EXPECT_EQ(xb::settings().date_format, "dd/mm/yyyy");
    EXPECT_TRUE(xb::settings().century);
  }
  xb::settings().date_format = "yy.mm.dd";
  xb::settings().century = false;
}

// BGŻ zagraniczny: the export file's path on this machine, its Polish
// letters in plain ASCII like the rest of the file.
TEST_F(Formats2, TheForeignFileNamesItsPathInItsCodePage) {
  const std::string host = install_.path() + "/eksport/Łódź/";  // the host's UTF-8
  std::filesystem::create_directories(host);
  ABANKPUT("121020", "SoloCorporate", folder() + xb::pl("Łódź/"));
  ASSERT_EQ(PRZELBGZZ(run()).outcome, WriteOutcome::kWritten);
  EXPECT_NE(bytes_of(host + "C1014274.PLA").find("\r\n:07:" + folder() + "Lodz/C1014274.PLA\r\n"), std::string::npos);
}

// An amount too wide for a format, or of 0, refuses the run: no file.
TEST_F(Formats2, AnAmountThatDoesNotFitRefusesTheRun) {
  for (double amount : {0.0, -5.0, 1e15}) {
    Value list = run();
    list.items()[1].items()[kAmount - 1] = Value::num(amount, 20, 2);
    for (const Writer& w : writers()) {
      if (std::string(w.golden) == "PPKOBPLI" && amount > 0) continue;  // 19 digits hold it
      std::filesystem::remove_all(folder());
      std::filesystem::create_directories(folder());
      const WriteResult r = w.write(list);
      EXPECT_EQ(r.outcome, WriteOutcome::kFailed) << w.golden << " " << amount;
      EXPECT_EQ(r.count, 0);
      EXPECT_TRUE(std::filesystem::is_empty(folder())) << w.golden << " " << amount;
    }
  }
}

// BGŻ zagraniczny states the foreign amounts: one of 0 refuses the run.
TEST_F(Formats2, AForeignAmountOfZeroRefusesTheForeignFile) {
  Value list = run();
  list.items()[2].items()[kForeignAmount - 1] = Value::num(0, 12, 2);
  const WriteResult r = PRZELBGZZ(list);
  EXPECT_EQ(r.outcome, WriteOutcome::kFailed);
  EXPECT_TRUE(std::filesystem::is_empty(folder()));
}

// Each write failing in turn: the writer fails, no file is left, and the
// run that meets no fault writes the whole file.
TEST_F(Formats2, AFailingWriteLeavesNoCreatedFile) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (const Writer& w : writers()) {
    for (int n = 1;; ++n) {
      std::filesystem::remove_all(folder());
      std::filesystem::create_directories(folder());
      faults.fail_nth(n, plat::FaultyFs::kAll);
      const WriteResult r = w.write(run());
      if (!faults.fired()) {
        EXPECT_EQ(r.outcome, WriteOutcome::kWritten) << w.golden;
        break;
      }
      EXPECT_NE(r.outcome, WriteOutcome::kWritten) << w.golden << " " << n;
      EXPECT_EQ(r.count, 0);
      EXPECT_TRUE(std::filesystem::is_empty(folder())) << w.golden << " fault " << n;
    }
    faults.fail_nth(0);
  }
}

// The driver reaches each writer through its row, and the routines by name
// answer with the count by reference.
TEST_F(Formats2, TheRowsAndTheRoutinesByName) {
  ABANKPUT("121020", "INTEGRUM-bez PL", folder());
  ExportReport r = export_transfers(testing::fixture_transfers(), 0, Value());
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(bytes_of(folder() + "C1014274.CSV"), golden("INTEGRUM_bez_PL"));
  std::filesystem::remove_all(folder());
  std::filesystem::create_directories(folder());
  std::vector<Value> args = {testing::fixture_transfers(), Value(0L)};
  EXPECT_TRUE(xb::routines::call("PRZELHC", xb::Args(args.data(), args.size())).same(Value(true)));
  EXPECT_EQ(args[1].num(), 3);
  EXPECT_EQ(bytes_of(folder() + "C1014274.PLI"), golden("PRZELHC"));
}

// PKOBP-lista: an account's first 60 cleaned bytes without their blanks,
// split at its dashes, for accounts with a control byte, a tab, two blanks,
// a leading blank or a dash at every place of a long value, with blanks
// between its digits or none, with dashes or none (no parts): the line
// holds the cleaned account's parts 2 to 4 zero-padded (12, 5 and 12 bytes).
TEST_F(Formats2, PkobpListAccountsWithAnyByteAtAnyPlace) {
  std::vector<std::string> accounts;
  for (const std::string base : {"12 1020 1026-0000 0402-0190 5789-12345 6789 0123 4567 8901 2345 6789 0123 4567 89",
                                 "10201026-00000402-0190578-9-123456789012345678901234567890123-45",
                                 "12 1020 1026 0000 0402 0190 5789 12345 6789 0123 4567 8901 2345 6789 0123 4567 89"})
    for (const std::string special : {"\x01", "\t", "  ", " ", "-", "\r\n"})
      for (size_t at = 0; at <= base.size(); ++at) accounts.push_back(base.substr(0, at) + special + base.substr(at));
  accounts.push_back("");
  accounts.push_back("   ");
  accounts.push_back("-");
  Value list = run();
  const Value one = list.items()[0];
  list.items().clear();
  for (const std::string& a : accounts) {
    Value t = one.deep_copy();
    t.items()[kRecipientAccount - 1] = Value(a);
    list.items().push_back(t);
  }
  ASSERT_EQ(PPKOBPLI(list).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines = zv_test::command_lines("cat '" + folder() + "C1014274.txt' | tr -d '\\r'");
  ASSERT_EQ(lines.size(), accounts.size() + 1);
  for (size_t i = 0; i < accounts.size(); ++i) {
    const std::string joined = no_blanks(first(clean_element(list.items()[i], kRecipientAccount, ""), 60));
    const std::string expected = zero_padded(dash_part(joined, 2), 12) + zero_padded(dash_part(joined, 3), 5) +
                                 zero_padded(dash_part(joined, 4), 12);
    ASSERT_GE(lines[i].size(), 8u + 29u);
    EXPECT_EQ(lines[i].substr(8, 29), expected) << i << ": " << accounts[i];
  }
}

// PKOBP-lista: grosze of every count of digits, zero-padded to 19 as the
// general rule gives them, and their total in the closing line.
// Copies of `one` with grosze of every count of digits below `below`: one
// less than a power of ten, the power and digits between; `grosze` gets
// each in turn (as the general rule reads it back).
Value grosze_run(const Value& one, int64_t below, std::vector<int64_t>& grosze) {
  Value list = Value::array();
  for (int64_t power = 1; power <= int64_t{10000000000000000}; power *= 10) {
    for (const int64_t g : {power - 1, power, int64_t{1234567890123456789} % power + power}) {
      if (g <= 0 || g >= below) continue;
      Value t = one.deep_copy();
      t.items()[kAmount - 1] = Value::num(double(g) / 100, 20, 2);
      grosze.push_back(grosze_or_0(double(g) / 100));
      list.items().push_back(t);
    }
  }
  return list;
}

TEST_F(Formats2, PkobpListGroszeOfEveryLength) {
  std::vector<int64_t> grosze;
  // Whole grosze a double holds.
  const Value list = grosze_run(run().items()[0], 9000000000000000LL, grosze);
  const int64_t total = std::accumulate(grosze.begin(), grosze.end(), int64_t{0});
  ASSERT_EQ(PPKOBPLI(list).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines = zv_test::command_lines("cat '" + folder() + "C1014274.txt' | tr -d '\\r'");
  ASSERT_EQ(lines.size(), grosze.size() + 1);
  for (size_t i = 0; i < grosze.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 8u + 29u + 19u) << i;
    EXPECT_EQ(lines[i].substr(8 + 29), zero_padded(std::to_string(grosze[i]), 19)) << grosze[i];
  }
  EXPECT_EQ(lines.back().substr(lines.back().size() - 19), zero_padded(std::to_string(total), 19));
}

// PKOBP-płace: grosze of every count of digits after each record's "KO",
// their total after the payer's and twice the total in the closing line,
// each in the digits std::to_string gives.
TEST_F(Formats2, PkobpPlaceGroszeOfEveryLength) {
  std::vector<int64_t> grosze;
  // The format's digits.
  const Value list = grosze_run(run().items()[0], 1000000000000000LL, grosze);
  const int64_t total = std::accumulate(grosze.begin(), grosze.end(), int64_t{0});
  ASSERT_EQ(PKOBPPLACE(list).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "A0310INT.001"));
  ASSERT_EQ(lines.size(), grosze.size() + 3);
  const auto amount_of = [](const std::string& line) {
    const size_t at = line.find(":KO") + 3;
    return line.substr(at, line.find(":NA", at) - at);
  };
  EXPECT_EQ(amount_of(lines[1]), std::to_string(total));
  for (size_t i = 0; i < grosze.size(); ++i) EXPECT_EQ(amount_of(lines[i + 2]), std::to_string(grosze[i])) << i;
  EXPECT_EQ(lines.back(), ":" + std::to_string(grosze.size() + 1) + ":" + std::to_string(2 * total) + ":");
}

// Texts cut to a field's width with the cut at every place of a run of
// blanks, separators and control bytes: INTEGRUM's title (its first 140
// bytes trimmed), WBK place's name (80) and address (60), PKOBP-płace's
// account (its blanks and colons out): each field as the shared cleaning
// and cut make it.
TEST_F(Formats2, FieldsCutAndCleanedWithAnyByteAtAnyPlace) {
  const std::string base(170, 'x');
  std::vector<std::string> texts;
  for (const std::string special : {" ", "  ", " : ", "\t ", ";", "|"})
    for (size_t at = 50; at <= 150; ++at) texts.push_back(base.substr(0, at) + special + base.substr(at));
  const Value one = run().items()[0];
  const auto list_of = [&](int element) {
    Value list = Value::array();
    for (const std::string& text : texts) {
      Value t = one.deep_copy();
      t.items()[element - 1] = Value(text);
      list.items().push_back(t);
    }
    return list;
  };
  // The lines a writer wrote of `list` into a new folder (none when it failed).
  const auto lines_of = [&](const std::function<WriteResult(const Value&)>& write, const Value& list,
                            const char* file) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    if (write(list).outcome != WriteOutcome::kWritten) return std::vector<std::string>();
    return zv_test::command_lines("cat '" + folder() + file + "' | tr -d '\\r'");
  };
  Value list = list_of(kTitle);
  std::vector<std::string> lines = lines_of([](const Value& r) { return INTEGRUM(r, false); }, list, "C1014274.CSV");
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string want(xb::alltrim(first(clean_element(list.items()[i], kTitle, ";"), 140)));
    EXPECT_EQ(fields_of(lines[i], ';').at(6), want) << i;
  }
  for (const int element : {kRecipientName, kRecipientAddress}) {
    list = list_of(element);
    lines = lines_of(PRZELWBK, list, "C1014274.TXT");
    ASSERT_EQ(lines.size(), texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) {
      const size_t most = element == kRecipientName ? 80 : 60;
      const std::string want = first(clean_element(list.items()[i], element, "|"), most);
      EXPECT_EQ(fields_of(lines[i + 1], '|').at(element == kRecipientName ? 3 : 4), want) << i;
    }
  }
  list = list_of(kRecipientAccount);
  lines = lines_of(PKOBPPLACE, list, "A0310INT.001");
  ASSERT_EQ(lines.size(), texts.size() + 3);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string want = "ID" + no_blanks(clean_element(list.items()[i], kRecipientAccount, ":")) + ":SO60:KO";
    EXPECT_EQ(lines[i + 2].substr(0, want.size()), want) << i;
  }
}

// Values of every length around the 16-byte pieces the writers copy them
// in, with a byte the cleaning takes out or a blank it squeezes at every
// place (and as they are), and a box line: KB24's title, name and account, WBK place's
// recipient account (its blanks out too), name and title, INTEGRUM's name (its
// "&" out, cut to 35 and trimmed), account, address (its "-" out, three lines of
// 35, a word longer than a line among them) and title, and the same without Polish
// letters (no quote either).  Each field is what the shared cleaning and
// cut make of the value, in the file's code page.
TEST_F(Formats2, ValuesOfEveryLengthWithAnyByteAtAnyPlace) {
  // Without Polish letters the values are turned before their quotes, the
  // address's dashes and the name's "&" go and the name is trimmed: no
  // byte turns into any of them.
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += char(b);
  EXPECT_EQ(in_code_page(high, kCpPlainAscii).find_first_of("\"-& "), std::string::npos);
  const std::string base = xb::pl("Zażółć gęślą jaźń, 0123456789 abcdefghijklmnopqrstuvwxyz");
  // Besides one byte: a few of them in one piece (four taken out, then
  // five), and those a writer looks for side by side.
  const std::vector<std::string> specials = {"\x01", "\t", " ", "  ", ";", "|", "\r\n", " ;", "&", "-", "- ", " -", "\"",
                                             "\x8d", "\xb3", "\r\n;\x01", "\x01;\x02;\x03", " ; ; ", "\" & -\"", " \"- "};
  std::vector<std::string> texts = {""};
  for (const size_t length : {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 34, 35, 36, 37, 47, 48, 49}) {
    texts.push_back(base.substr(0, length));
    for (const std::string& special : specials)
      for (const std::string& t : testing::with_bytes_at(base.substr(0, length), special, 0, length))
        texts.push_back(t);
  }
  // Lines of an address: words, one of them longer than a line.
  const std::string words =
      xb::pl("ul. Wiśniowa 12 m. 3 Osiedle Ogrodowe klatka B 00950 Warszawa Śródmieście "
             "Wszystkoobejmującawielkaniedźwiedzicakosmiczna 12 Polska");
  for (const size_t length : {size_t(70), size_t(71), size_t(105), size_t(106), words.size()})
    for (const std::string& special : {std::string(" "), std::string("-"), std::string(";")})
      for (const std::string& t : testing::with_bytes_at(words.substr(0, length), special, 0, length))
        texts.push_back(t);
  const auto cleaned = [](const char* drop, size_t most = std::string::npos) {
    return [drop, most](const Value& t, int element) {
      return in_code_page(first(clean_element(t, element, drop), most), kCpWindows1250);
    };
  };
  const auto integrum_name = [](const Value& t, int element) {
    std::string name = clean_element(t, element, ";");
    std::erase(name, '&');
    return std::string(xb::alltrim(first(name, 35)));
  };
  const auto integrum_address = [](const Value& t, int element) {
    std::string address = clean_element(t, element, ";");
    std::erase(address, '-');
    return joined(text_lines(address, 35, 3), ";");
  };
  // Without Polish letters: no quote, and the plain letters.
  const auto plain = [](const std::function<std::string(const Value&, int)>& want) {
    return [want](const Value& t, int element) {
      std::string s = want(t, element);
      std::erase(s, '"');
      return in_code_page(s, kCpPlainAscii);
    };
  };
  const auto integrum_plain = [](const Value& r) { return INTEGRUM(r, true); };
  const struct {
    const char* format;
    std::function<WriteResult(const Value&)> write;
    const char* file;
    char separator;
    size_t header;  // lines before the transfers'
    size_t fields;  // a transfer's line
    int element;
    size_t field, count;  // the value's fields
    std::function<std::string(const Value&, int)> want;
  } cases[] = {
      {"KB24", KREDYTBANK, "C1014274.CSV", ';', 0, 5, kTitle, 0, 1, cleaned(";")},
      {"KB24", KREDYTBANK, "C1014274.CSV", ';', 0, 5, kRecipientName, 3, 1, cleaned(";")},
      {"KB24", KREDYTBANK, "C1014274.CSV", ';', 0, 5, kRecipientAccount, 4, 1, cleaned(";")},
      // The box line is "|" in Windows-1250: taken out with it.
      {"WBK place", PRZELWBK, "C1014274.TXT", '|', 1, 10, kRecipientAccount, 2, 1, cleaned("| \xb3")},
      {"WBK place", PRZELWBK, "C1014274.TXT", '|', 1, 10, kRecipientName, 3, 1, cleaned("|\xb3", 80)},
      {"WBK place", PRZELWBK, "C1014274.TXT", '|', 1, 10, kTitle, 7, 1, cleaned("|\xb3", 140)},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV", ';', 0, 8, kRecipientName, 0,
       1, integrum_name},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV", ';', 0, 8, kRecipientName, 2,
       1, integrum_name},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV", ';', 0, 8, kRecipientAddress,
       3, 3, integrum_address},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV", ';', 0, 8, kRecipientAccount,
       1, 1, [](const Value& t, int element) { return first(clean_element(t, element, ";"), 35); }},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, "C1014274.CSV", ';', 0, 8, kTitle, 6, 1,
       [](const Value& t, int element) {
         return std::string(xb::alltrim(first(clean_element(t, element, ";"), 140)));
       }},
      {"INTEGRUM-bez PL", integrum_plain, "C1014274.CSV", ';', 0, 8, kRecipientName, 0, 1, plain(integrum_name)},
      {"INTEGRUM-bez PL", integrum_plain, "C1014274.CSV", ';', 0, 8, kRecipientName, 2, 1, plain(integrum_name)},
      {"INTEGRUM-bez PL", integrum_plain, "C1014274.CSV", ';', 0, 8, kRecipientAccount, 1, 1,
       plain([](const Value& t, int element) { return first(clean_element(t, element, ";"), 35); })},
      {"INTEGRUM-bez PL", integrum_plain, "C1014274.CSV", ';', 0, 8, kRecipientAddress, 3, 3,
       plain(integrum_address)},
      {"INTEGRUM-bez PL", integrum_plain, "C1014274.CSV", ';', 0, 8, kTitle, 6, 1,
       plain([](const Value& t, int element) {
         return std::string(xb::alltrim(first(clean_element(t, element, ";"), 140)));
       })},
  };
  const Value one = run().items()[1];
  for (const auto& c : cases) {
    Value list = Value::array();
    for (const std::string& text : texts) {
      Value t = one.deep_copy();
      t.items()[size_t(c.element) - 1] = Value(text);
      list.items().push_back(t);
    }
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(c.write(list).outcome, WriteOutcome::kWritten) << c.format;
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + c.file));
    ASSERT_EQ(lines.size(), c.header + texts.size()) << c.format;
    for (size_t i = 0; i < texts.size(); ++i) {
      std::vector<std::string> fields(1);
      for (const char b : lines[c.header + i]) {
        if (b == c.separator) {
          fields.emplace_back();
        } else {
          fields.back() += b;
        }
      }
      ASSERT_EQ(fields.size(), c.fields) << c.format << ": " << lines[c.header + i];
      std::vector<std::string> got(fields.begin() + long(c.field), fields.begin() + long(c.field + c.count));
      EXPECT_EQ(joined(got, std::string(1, c.separator)), c.want(list.items()[i], c.element))
          << c.format << " " << c.element << ": " << texts[i];
    }
  }
}

// INTEGRUM copies an address the cleaning keeps and takes its dashes out in
// the same pass, and (without Polish letters) takes the quotes out of a
// name or title it cleaned, 16 bytes at a time from the first: every byte
// in place of each byte of texts of every length around the 16-byte pieces
// (dashes and quotes beside blanks, at either end and at the pieces' edges
// among them), with and without Polish letters.  The address's three
// fields are the address cleaned, without its dashes, in lines of 35; the
// name (twice) its first 35 bytes cleaned, without "&", trimmed; the
// title its first 140 cleaned, trimmed; without Polish letters no quote.
TEST_F(Formats2, IntegrumValuesWithEveryByteAtEveryPlace) {
  const auto every_byte = [](const std::string& words, std::initializer_list<size_t> lengths) {
    std::vector<std::string> texts;
    for (const size_t length : lengths) {
      const std::string base = words.substr(0, length);
      for (size_t at = 0; at < length; ++at)
        for (int b = 0; b < 256; ++b) texts.push_back(std::string(base).replace(at, 1, 1, char(b)));
    }
    return texts;
  };
  const std::vector<std::string> addresses = every_byte(
      xb::pl("-ul. Wiśniowa 12-14 m. 3 - Osiedle Ogrodowe-Pole kl. B 00-950 Warszawa -Śródmieście"),
      {1, 15, 16, 17, 33, 49, 71});
  const std::vector<std::string> quoted =
      every_byte(xb::pl("\"Jan\" Kowalski \"Sklep\" \" Łódź \"\" ul. \"Długa\" 5 m. 7 \"ABC\""), {1, 15, 16, 17, 33, 49});
  const auto address = [](const Value& t, int element) {
    std::string a = clean_element(t, element, ";");
    std::erase(a, '-');
    return joined(text_lines(a, 35, 3), ";");
  };
  const auto name = [](const Value& t, int element) {
    std::string n = clean_element(t, element, ";");
    std::erase(n, '&');
    const std::string cut(xb::alltrim(first(n, 35)));
    return cut + ";" + cut;
  };
  const auto title = [](const Value& t, int element) {
    return std::string(xb::alltrim(first(clean_element(t, element, ";"), 140)));
  };
  const struct {
    int element;
    const std::vector<std::string>& texts;
    std::vector<size_t> fields;
    std::function<std::string(const Value&, int)> want;
  } cases[] = {{kRecipientAddress, addresses, {3, 4, 5}, address},
               {kRecipientName, quoted, {0, 2}, name},
               {kTitle, quoted, {6}, title}};
  for (const auto& c : cases) {
    const Value list = texts_run(run().items()[1], c.element, c.texts);
    for (const bool plain : {false, true}) {
      std::filesystem::remove_all(folder());
      std::filesystem::create_directories(folder());
      ASSERT_EQ(INTEGRUM(list, plain).outcome, WriteOutcome::kWritten) << plain;
      const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.CSV"));
      ASSERT_EQ(lines.size(), c.texts.size()) << plain;
      for (size_t i = 0; i < c.texts.size(); ++i) {
        const std::vector<std::string> fields = fields_of(lines[i], ';');
        ASSERT_EQ(fields.size(), 8u) << plain << ": " << lines[i];
        std::string got;
        for (size_t k = 0; k < c.fields.size(); ++k) got += (k == 0 ? "" : ";") + fields[c.fields[k]];
        std::string want = c.want(list.items()[i], c.element);
        if (plain) {
          std::erase(want, '"');
          want = in_code_page(want, kCpPlainAscii);
        }
        EXPECT_EQ(got, want) << c.element << " " << plain << ": " << c.texts[i];
      }
    }
  }
}

// BGŻ zagraniczny turns each text of a message into plain ASCII where it
// puts it: every byte from 0x80 up at every place of the recipient's bank,
// the currency, the charges code, the account and the title gives the
// message lines the shared cleaning and turning make of them.
TEST_F(Formats2, ForeignMessageTextsTurnedWhereTheyArePut) {
  std::string high;
  for (int b = 0x80; b < 0x100; b += 7) high += char(b);
  const std::string base = xb::pl("Bank Śląski ąćęłńóśźż 12");
  std::vector<std::string> texts;
  for (const std::string& t : testing::with_bytes_at(base, high, 0, base.size())) texts.push_back(t);
  const Value one = run().items()[0];
  const auto turned = [](const Value& t, int element) {
    return in_code_page(clean_element(t, element, ":${}"), kCpPlainAscii);
  };
  for (const int element : {kRecipientBank, kCurrency, kForeignCode, kRecipientAccount, kTitle}) {
    Value list = Value::array();
    for (const std::string& text : texts) {
      Value t = one.deep_copy();
      t.items()[size_t(element) - 1] = Value(text);
      list.items().push_back(t);
    }
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(PRZELBGZZ(list).outcome, WriteOutcome::kWritten) << element;
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.PLA"));
    // Each message's lines by their marks, in order.
    std::vector<std::string> bare, account, title, codes, currencies;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.rfind(":57A:", 0) == 0) bare.push_back(l.substr(5));
      if (l.rfind(":59:/", 0) == 0) account.push_back(l.substr(5));
      if (l.rfind(":70:/", 0) == 0) title.push_back(l.substr(5));
      if (l.rfind(":57A:", 0) == 0 && i >= 2) {
        codes.push_back(lines[i - 1]);
        currencies.push_back(lines[i - 2]);
      }
    }
    ASSERT_EQ(bare.size(), texts.size()) << element;
    ASSERT_EQ(account.size(), texts.size()) << element;
    ASSERT_EQ(title.size(), texts.size()) << element;
    for (size_t i = 0; i < texts.size(); ++i) {
      const Value& t = list.items()[i];
      EXPECT_EQ(bare[i], no_blanks(turned(t, kRecipientBank))) << element << ": " << texts[i];
      EXPECT_EQ(account[i], turned(t, kRecipientAccount)) << element << ": " << texts[i];
      EXPECT_EQ(title[i], turned(t, kTitle)) << element << ": " << texts[i];
      EXPECT_EQ(codes[i], " " + turned(t, kForeignCode) + " " + turned(t, kForeignCode)) << element << ": " << texts[i];
      EXPECT_EQ(currencies[i], turned(t, kCurrency)) << element << ": " << texts[i];
    }
  }
}

// The older Elixir-O form's recipient: name and address joined by a blank
// and cut in two lines of 35, with either of them empty or only blanks,
// and a blank at every place around the cuts.
TEST_F(Formats2, ElixirRecipientLinesWithEitherPartEmpty) {
  const std::string word(80, 'w');
  std::vector<std::string> parts = {"", "   ", "Jan", "ul. Polna 1 05-800 Pruszkow"};
  for (size_t at = 25; at <= 45; ++at) parts.push_back(word.substr(0, at) + " " + word.substr(at));
  Value list = Value::array();
  const Value one = run().items()[0];
  for (const std::string& name : parts)
    for (const std::string& address : parts) {
      Value t = one.deep_copy();
      t.items()[kRecipientName - 1] = Value(name);
      t.items()[kRecipientAddress - 1] = Value(address);
      list.items().push_back(t);
    }
  ASSERT_EQ(PRZELHC(list).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines =
      zv_test::command_lines("cat '" + folder() + "C1014274.PLI' | tr -d '\\r'");
  ASSERT_EQ(lines.size(), list.items().size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Value& t = list.items()[i];
    const std::string joined_text =
        clean_element(t, kRecipientName, "\",|") + " " + clean_element(t, kRecipientAddress, "\",|");
    const std::vector<std::string> want = text_lines(joined_text, 35, 2);
    // The recipient is the line's fourth text in quotes.
    std::vector<std::string> quoted_texts;
    for (size_t q = lines[i].find('"'); q != std::string::npos; q = lines[i].find('"', q + 1)) {
      const size_t close = lines[i].find('"', q + 1);
      ASSERT_NE(close, std::string::npos);
      quoted_texts.push_back(lines[i].substr(q + 1, close - q - 1));
      q = close;
    }
    ASSERT_GE(quoted_texts.size(), 4u) << i;
    EXPECT_EQ(quoted_texts[3], want[0] + "|" + want[1]) << i;
  }
}

// PRZELHC's split payment: its NIP and invoice number lose the bytes its
// texts lose wherever they hold them, so each line keeps its fifteen values
// and its title begins with the split payment's marks and the cleaned numbers.
TEST_F(Formats2, ElixirSplitPaymentNumbersAreCleanedAsItsTexts) {
  const std::string nip = "5260250274", invoice = "FV/1/2026";
  std::vector<std::pair<std::string, std::string>> numbers = {{nip, invoice}};
  for (const std::string& b : testing::breaking_bytes()) {
    for (const std::string& n : testing::with_bytes_at(nip, b, 0, nip.size())) numbers.emplace_back(n, invoice);
    for (const std::string& v : testing::with_bytes_at(invoice, b, 0, invoice.size())) numbers.emplace_back(nip, v);
  }
  Value list = Value::array();
  const Value split = run().items()[1];
  for (const auto& [n, v] : numbers) {
    Value t = split.deep_copy();
    t.items()[kSplitNip - 1] = Value(n);
    t.items()[kSplitInvoice - 1] = Value(v);
    list.items().push_back(t);
  }
  ASSERT_EQ(PRZELHC(list).outcome, WriteOutcome::kWritten);
  const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.PLI"));
  ASSERT_EQ(lines.size(), numbers.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> v = testing::line_values(lines[i], ',');
    ASSERT_EQ(v.size(), 15u) << lines[i];
    std::string title = v[11];
    std::erase(title, '|');
    const std::string want =
        "/VAT/0,21/IDC/" + clean(numbers[i].first, "\",|") + "/INV/" + clean(numbers[i].second, "\",|") + "/TXT/";
    EXPECT_EQ(title.substr(0, want.size()), want) << lines[i];
    EXPECT_EQ(lines[i].find_first_of("\t\x1a"), std::string::npos) << lines[i];
  }
}

// PRZELHC's split payment whose NIP or invoice number holds a blank, a
// pair of blanks, a soft line end (0x8d), a separator or a control byte at
// every place, beside titles short and long: its three lines of 35 are the
// runtime's wrap of the text the shared routine makes.
TEST_F(Formats2, ElixirSplitPaymentLinesWithAnyNumbers) {
  const std::string nip = "5260250274", invoice = "FV/1/2026";
  std::vector<std::pair<std::string, std::string>> numbers = {{nip, invoice}};
  for (const char* b : {" ", "  ", "\x8d", " \x8d ", "|", "\x01"}) {
    for (const std::string& n : testing::with_bytes_at(nip, b, 0, nip.size())) numbers.emplace_back(n, invoice);
    for (const std::string& v : testing::with_bytes_at(invoice, b, 0, invoice.size())) numbers.emplace_back(nip, v);
  }
  const std::string drop = "\",|";
  const CleanRule rule(drop);
  for (const char* title : {"Zaplata", "Zaplata za fakture FV/1/2026 i FV/2/2026 oraz FV/3/2026 wraz z odsetkami"}) {
    Value list = Value::array();
    for (const auto& [n, v] : numbers) {
      Value t = run().items()[1].deep_copy();
      t.items()[kSplitNip - 1] = Value(n);
      t.items()[kSplitInvoice - 1] = Value(v);
      t.items()[kTitle - 1] = Value(title);
      list.items().push_back(t);
    }
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(PRZELHC(list).outcome, WriteOutcome::kWritten);
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.PLI"));
    ASSERT_EQ(lines.size(), numbers.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const Value& t = list.items()[i];
      const std::vector<std::string> v = testing::line_values(lines[i], ',');
      ASSERT_EQ(v.size(), 15u) << lines[i];
      const std::vector<std::string> said =
          text_lines(split_text(transfer_message(t), ',', clean_element(t, kTitle, drop), rule), 35, 3);
      EXPECT_EQ(v[11], said[0] + "|" + said[1] + (said[2].empty() ? "" : "|" + said[2]))
          << "\"" << numbers[i].first << "\" \"" << numbers[i].second << "\" " << title;
    }
  }
}

// Texts that lines of 35 are cut from at every place: of every length up
// to 110 bytes of words of one to nine letters, and one long word with a
// blank, or two 35 bytes apart, at every place.
std::vector<std::string> texts_cut_at_every_place() {
  std::string words;
  for (size_t n = 1; words.size() < 110; n = n % 9 + 1) words += std::string(n, char('a' + n)) + " ";
  std::vector<std::string> texts;
  for (size_t size = 0; size <= 110; ++size) texts.push_back(words.substr(0, size));
  const std::string word(110, 'w');
  for (size_t at = 1; at + 1 < word.size(); ++at) {
    std::string one = word, two = word;
    one[at] = ' ';
    two[at] = ' ';
    if (at + 35 + 1 < word.size()) two[at + 35] = ' ';
    texts.push_back(one);
    texts.push_back(two);
  }
  return texts;
}

// The older Elixir-O form's lines of 35 cut at every place
// (`texts_cut_at_every_place`) as the title (three lines), a typed message
// in its place (three) and the recipient's name with an address or none
// (two lines): as the runtime's wrap cuts them.
TEST_F(Formats2, ElixirLinesCutAtEveryPlace) {
  const std::vector<std::string> texts = texts_cut_at_every_place();
  const auto quoted = [](const std::string& line, size_t n) {
    size_t open = std::string::npos;
    for (size_t i = 0; i <= 2 * n; ++i) open = line.find('"', open + 1);
    return line.substr(open + 1, line.find('"', open + 1) - open - 1);
  };
  const auto joined_lines = [](const std::string& text, size_t n) {
    const std::vector<std::string> l = text_lines(text, 35, n);
    return n == 2 ? l[0] + "|" + l[1] : l[0] + "|" + l[1] + (l[2].empty() ? "" : "|" + l[2]);
  };
  const std::string drop = "\",|";
  Value one = run().items()[0];
  one.items()[kSplitFlag - 1] = Value(false);
  Value typed = one.deep_copy();
  typed.items()[kSplitFlag - 1] = Value(true);
  typed.items()[kKind - 1] = Value(53L);
  Value alone = one.deep_copy();
  alone.items()[kRecipientAddress - 1] = Value("");
  const struct {
    const Value& one;
    int element;
    size_t quoted, lines;
  } kCases[] = {{one, kTitle, 4, 3}, {typed, kBankMessage, 4, 3}, {one, kRecipientName, 3, 2}, {alone, kRecipientName, 3, 2}};
  for (const auto& c : kCases) {
    const Value list = texts_run(c.one, c.element, texts);
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(PRZELHC(list).outcome, WriteOutcome::kWritten) << c.element;
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.PLI"));
    ASSERT_EQ(lines.size(), texts.size()) << c.element;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.element == kBankMessage && texts[i].empty()) continue;  // no message: the title is written
      const Value& t = list.items()[i];
      const std::string text = c.element == kRecipientName
                                   ? clean_element(t, kRecipientName, drop) + " " + clean_element(t, kRecipientAddress, drop)
                                   : clean(texts[i], drop);
      EXPECT_EQ(quoted(lines[i], c.quoted), joined_lines(text, c.lines)) << c.element << ": \"" << texts[i] << "\"";
    }
  }
}

// SoloCorporate's and DefCOM2000's title in two lines of 35 cut at every
// place (`texts_cut_at_every_place`), a soft line end in it or none: as the
// runtime's wrap cuts them, an empty line a blank in SoloCorporate's file,
// each line padded to 35 in DefCOM2000's.
TEST_F(Formats2, SoloAndDefcomTitleLinesCutAtEveryPlace) {
  std::vector<std::string> texts = texts_cut_at_every_place();
  for (const std::string& t : testing::with_bytes_at("Zaplata za fakture FV/12/2026 i FV/13/2026 oraz FV/14", "\x8d", 0, 53))
    texts.push_back(t);
  const Value list = texts_run(run().items()[0], kTitle, texts);
  for (const bool solo : {true, false}) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ((solo ? SOLOCORP : DEFCOM2)(list).outcome, WriteOutcome::kWritten);
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + "C1014274.txt"));
    ASSERT_EQ(lines.size(), texts.size() + 1) << solo;
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::vector<std::string> v = testing::line_values(lines[i + 1], '|');
      ASSERT_GE(v.size(), 6u) << lines[i + 1];
      const std::vector<std::string> want = text_lines(clean_element(list.items()[i], kTitle, "|"), 35, 2);
      for (size_t k = 0; k < 2; ++k) {
        const std::string line = solo ? (want[k].empty() ? " " : want[k]) : xb::padr(want[k], 35);
        EXPECT_EQ(v[4 + k], line) << solo << ": \"" << texts[i] << "\"";
      }
    }
  }
}

// A long text, and an account short enough for its field, with each of
// `specials` put at every place of it.
std::vector<std::string> long_texts_with(std::initializer_list<const char*> specials) {
  std::vector<std::string> texts;
  for (const char* special : specials)
    for (const std::string& t : testing::with_bytes_at("34 1020 1026 0000 0402 0190 5", special, 0, 29))
      texts.push_back(t);
  const std::string base =
      "Spoldzielnia Mieszkaniowa Zgoda ul. Generala Bema 140 lok. 12 klatka B pietro 3 wejscie od podworza "
      "00-001 Warszawa Srodmiescie";
  for (const char* special : specials)
    for (const std::string& t : testing::with_bytes_at(base, special, 0, base.size())) texts.push_back(t);
  return texts;
}

// `one`, then a copy of it for each of `texts` with element `element` set
// to that text (the run's first transfer keeps its values: its payer's
// account names the bank's folder).
Value run_of_texts(const Value& one, int element, const std::vector<std::string>& texts) {
  Value list = texts_run(one, element, texts);
  list.items().insert(list.items().begin(), one);
  return list;
}

// The older Elixir-O form's texts with a pair of blanks, a separator, a
// quote, a dot, a control byte, a line end or a soft line end (0x8d) at
// every place of a long value or of a short account, the payer changing from line to line: the
// payer's account (blanks out, its dots out past the sort code), the
// payer's name with the address in 35 bytes, the recipient (name and
// address joined by a blank) in two lines of 35 and the title in three,
// each as the shared cleaning and the runtime's wrap make them; the
// recipient's account as cleaned, its sort code the first 8 bytes without
// blanks before its first dash (a dash or a blank at every place of it
// too); a tax or typed message in the title's place likewise.
TEST_F(Formats2, ElixirTextsWithAnyByteAtAnyPlace) {
  const std::vector<std::string> texts = long_texts_with({"  ", "|", "\"", ",", ".", "\x01", "\r\n", "\x8d", " \x8d "});
  Value one = run().items()[0];
  one.items()[kSplitFlag - 1] = Value(false);
  const auto quoted_texts = [](const std::string& line) {
    std::vector<std::string> q;
    for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open + 1)) {
      const size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      q.push_back(line.substr(open + 1, close - open - 1));
      open = close;
    }
    return q;
  };
  const std::string drop = "\",|";
  // The file's lines (none when it was not written).
  const auto written = [this](const Value& list) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    if (PRZELHC(list).outcome != WriteOutcome::kWritten) return std::vector<std::string>();
    return testing::crlf_lines(bytes_of(folder() + "C1014274.PLI"));
  };
  std::vector<std::string> accounts = texts;
  for (const char* special : {"-", " ", "- "})
    for (const std::string& a : testing::with_bytes_at("34 1020 1026 0000 0402 0190 5789", special, 0, 32))
      accounts.push_back(a);
  for (const std::string& a : testing::with_bytes_at("34102010260000040201905789", " ", 0, 26)) accounts.push_back(a);
  for (const int element :
       {kPayerAccount, kPayerName, kPayerAddress, kRecipientName, kRecipientAddress, kTitle, kRecipientAccount}) {
    const Value list = run_of_texts(one, element, element == kRecipientAccount ? accounts : texts);
    const std::vector<std::string> lines = written(list);
    ASSERT_EQ(lines.size(), list.items().size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const Value& t = list.items()[i];
      const std::string& text = t.items()[element - 1].str();
      const std::vector<std::string> q = quoted_texts(lines[i]);
      ASSERT_EQ(q.size(), 8u) << element << ": " << lines[i];
      const std::string account = clean_element(t, kPayerAccount, "\",| ");
      std::string rest = account.size() > 8 ? account.substr(8) : "";
      std::erase(rest, '.');
      EXPECT_EQ(q[0], first(account, 8) + "-" + rest) << element << ": " << text;
      std::string payer = clean_element(t, kPayerName, drop);
      if (payer.size() < 35) payer += " " + clean_element(t, kPayerAddress, drop);
      EXPECT_EQ(q[2], first(payer, 35)) << element << ": " << text;
      const std::vector<std::string> recipient = text_lines(
          clean_element(t, kRecipientName, drop) + " " + clean_element(t, kRecipientAddress, drop), 35, 2);
      EXPECT_EQ(q[3], recipient[0] + "|" + recipient[1]) << element << ": " << text;
      const std::vector<std::string> title = text_lines(clean_element(t, kTitle, drop), 35, 3);
      EXPECT_EQ(q[4], title[0] + "|" + title[1] + (title[2].empty() ? "" : "|" + title[2]))
          << element << ": " << text;
      EXPECT_EQ(q[1], clean_element(t, kRecipientAccount, drop)) << element << ": " << text;
      std::string sort_code;
      for (const char c : q[1]) {
        if (c == '-' || sort_code.size() == 8) break;
        if (c != ' ') sort_code += c;
      }
      const std::string before = "\"" + q[3] + "\",0,";
      const size_t at = lines[i].find(before);
      ASSERT_NE(at, std::string::npos) << element << ": " << lines[i];
      const size_t from = at + before.size();
      EXPECT_EQ(lines[i].substr(from, lines[i].find(',', from) - from), sort_code) << element << ": " << text;
    }
  }
  // A tax or typed bank message in the title's place: the message without
  // its end blanks, cleaned of the bytes alone (its runs of blanks kept),
  // in three lines of 35 as the runtime's wrap cuts it; short ones too.
  std::vector<std::string> messages = texts;
  for (const char* special : {"  ", "|", "\"", ",", "\x01", "\r\n", "\x8d"})
    for (const std::string& m : testing::with_bytes_at("Numer 77", special, 0, 8)) messages.push_back(m);
  for (const long kind : {71L, 53L}) {
    Value typed = one.deep_copy();
    typed.items()[kSplitFlag - 1] = Value(true);
    typed.items()[kKind - 1] = Value(kind);
    const Value list = run_of_texts(typed, kBankMessage, messages);
    const std::vector<std::string> lines = written(list);
    ASSERT_EQ(lines.size(), list.items().size());
    // The run's first transfer keeps its title.
    for (size_t i = 1; i < lines.size(); ++i) {
      std::string_view message = list.items()[i].items()[kBankMessage - 1].str();
      while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
      while (!message.empty() && message.back() == ' ') message.remove_suffix(1);
      const std::vector<std::string> q = quoted_texts(lines[i]);
      ASSERT_EQ(q.size(), 8u) << kind << ": " << lines[i];
      const std::vector<std::string> said = text_lines(clean(message, drop), 35, 3);
      EXPECT_EQ(q[4], said[0] + "|" + said[1] + (said[2].empty() ? "" : "|" + said[2])) << kind << ": " << message;
      EXPECT_EQ(q[7], std::to_string(kind)) << kind << ": " << message;
    }
  }
  // A split payment's title likewise: after its marks and numbers.
  const CleanRule rule(drop);
  const Value list = run_of_texts(run().items()[1], kTitle, texts);
  const std::vector<std::string> lines = written(list);
  ASSERT_EQ(lines.size(), list.items().size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Value& t = list.items()[i];
    const std::vector<std::string> q = quoted_texts(lines[i]);
    ASSERT_EQ(q.size(), 8u) << lines[i];
    const std::vector<std::string> said =
        text_lines(split_text(transfer_message(t), ',', clean_element(t, kTitle, drop), rule), 35, 3);
    EXPECT_EQ(q[4], said[0] + "|" + said[1] + (said[2].empty() ? "" : "|" + said[2])) << t.items()[kTitle - 1].str();
    EXPECT_EQ(q[7], "53") << lines[i];
  }
}

// The recipient's account in its usual printed form with every byte at
// every place of it, and with one byte more or less: written as the shared
// cleaning makes it by the older Elixir-O form (its sort code the first 8
// bytes without blanks before its first dash), SoloCorporate and DefCOM2000.
TEST_F(Formats2, RecipientAccountWithEveryByteAtEveryPlace) {
  const std::string printed = "34 1020 1026 0000 0402 0190 5789";
  std::vector<std::string> accounts = {printed};
  for (size_t at = 0; at < printed.size(); ++at) {
    for (int b = 0; b < 256; ++b) accounts.push_back(std::string(printed).replace(at, 1, 1, char(b)));
    accounts.push_back(std::string(printed).erase(at, 1));
    accounts.push_back(std::string(printed).insert(at, "1"));
  }
  const Value list = run_of_texts(run().items()[0], kRecipientAccount, accounts);
  const struct {
    WriteResult (*write)(const Value&);
    const char* file;
    const char* drop;
    size_t first;  // the file's line of the list's first transfer
  } kWriters[] = {{PRZELHC, "C1014274.PLI", "\",|", 0}, {SOLOCORP, "C1014274.txt", "|", 1}, {DEFCOM2, "C1014274.txt", "|", 1}};
  for (const auto& w : kWriters) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(w.write(list).outcome, WriteOutcome::kWritten) << w.file;
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + w.file));
    ASSERT_EQ(lines.size(), w.first + list.items().size()) << w.file;
    for (size_t i = 0; i < list.items().size(); ++i) {
      const Value& t = list.items()[i];
      const std::string& line = lines[w.first + i];
      const std::string account = clean_element(t, kRecipientAccount, w.drop);
      const std::string shown = "account " + std::to_string(i) + ": " + t.items()[kRecipientAccount - 1].str();
      if (w.write != PRZELHC) {
        // The fourth value between bars.
        size_t from = 0;
        for (int bars = 0; bars < 3 && from != std::string::npos; ++bars) from = line.find('|', from + 1);
        ASSERT_NE(from, std::string::npos) << line;
        EXPECT_EQ(line.substr(from + 1, line.find('|', from + 1) - from - 1), account) << w.file << " " << shown;
        continue;
      }
      // The account is the line's second text in quotes; the sort code
      // follows the recipient's text and a 0.
      const size_t open = line.find("\",\"") + 3;
      EXPECT_EQ(line.substr(open, account.size() + 1), account + "\"") << shown;
      std::string sort_code;
      for (const char c : account) {
        if (c == '-' || sort_code.size() == 8) break;
        if (c != ' ') sort_code += c;
      }
      const size_t code = line.find("\",0,") + 4;
      EXPECT_EQ(line.substr(code, line.find(',', code) - code), sort_code) << shown;
    }
  }
}

// The fixed-place writers' texts with a pair of blanks, a bar, a control
// byte, a line end or a soft line end (0x8d) at every place of a long
// value or of an account that fits its field, the payer changing from line to line: TERMIT's recipient account
// (its sort code and the account without blanks; one in the usual printed
// form with any byte in place of each of its own too), name and address (their
// first 54 bytes) and title (two lines of 54) in their places in the
// file's code page; SoloCorporate's and DefCOM2000's accounts and title
// (two lines of 35, DefCOM2000's padded), each as the shared cleaning and
// the runtime's wrap make them.
TEST_F(Formats2, FixedPlaceTextsWithAnyByteAtAnyPlace) {
  const std::vector<std::string> texts = long_texts_with({"  ", "|", "\x01", "\r\n", "\x8d", " \x8d "});
  Value one = run().items()[0];
  one.items()[kSplitFlag - 1] = Value(false);
  const auto lines_of = [&](const std::function<WriteResult(const Value&)>& write, const Value& list,
                            const char* file) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    if (write(list).outcome != WriteOutcome::kWritten) return std::vector<std::string>();
    return testing::crlf_lines(bytes_of(folder() + file));
  };
  const auto padded = [](const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); };
  // An account in its usual printed form, and with a blank, a control
  // byte, a letter or a soft line end in place of each of its bytes.
  std::vector<std::string> accounts = texts;
  const std::string grouped = "34 1020 1026 0000 0402 0190 5789";
  accounts.push_back(grouped);
  for (const char c : {' ', '\x01', '\t', 'x', '\x8d'}) {
    for (size_t at = 0; at < grouped.size(); ++at) {
      std::string a = grouped;
      a[at] = c;
      accounts.push_back(a);
    }
  }
  for (const int element : {kPayerAccount, kRecipientAccount, kRecipientName, kRecipientAddress, kTitle}) {
    const Value list = run_of_texts(one, element, element == kRecipientAccount ? accounts : texts);
    const size_t n = list.items().size();
    std::vector<std::string> lines = lines_of(TERMIT, list, "ZLECIMP.TXT");
    ASSERT_EQ(lines.size(), n) << element;
    for (size_t i = 0; i < n; ++i) {
      const Value& t = list.items()[i];
      const std::string& text = t.items()[element - 1].str();
      // The payer is the run's first transfer's.
      const std::string payer = clean_element(list.items()[0], kPayerAccount, " ");
      const std::string payer_part =
          padded(payer.size() > 2 ? first(payer.substr(2), 8) : "", 8) + padded(first(payer, 34), 34);
      EXPECT_EQ(lines[i].substr(0, 42), in_code_page(payer_part, kCpWindows1250)) << element << ": " << text;
      const std::string account = clean_element(t, kRecipientAccount, " ");
      const std::vector<std::string> title = text_lines(clean_element(t, kTitle, ""), 54, 2);
      const std::string want =
          padded(account.size() > 2 ? first(account.substr(2), 8) : "", 8) + padded(first(account, 34), 34) +
          padded(first(clean_element(t, kRecipientName, ""), 54), 54) +
          padded(first(clean_element(t, kRecipientAddress, ""), 54), 54) + padded(title[0], 54) + padded(title[1], 54);
      ASSERT_GE(lines[i].size(), 42 + want.size());
      EXPECT_EQ(lines[i].substr(42, want.size()), in_code_page(want, kCpWindows1250)) << element << ": " << text;
    }
    for (const bool solo : {true, false}) {
      lines = lines_of(solo ? SOLOCORP : DEFCOM2, list, "C1014274.txt");
      ASSERT_EQ(lines.size(), n + 1) << element;
      for (size_t i = 0; i < n; ++i) {
        const Value& t = list.items()[i];
        const std::string& text = t.items()[element - 1].str();
        std::vector<std::string> v(1);
        for (const char c : lines[i + 1]) {
          if (c == '|') {
            v.emplace_back();
          } else {
            v.back() += c;
          }
        }
        ASSERT_EQ(v.size(), solo ? 11u : 6u) << lines[i + 1];
        EXPECT_EQ(v[2], clean_element(t, kPayerAccount, "|")) << element << ": " << text;
        EXPECT_EQ(v[3], clean_element(t, kRecipientAccount, "|")) << element << ": " << text;
        const std::vector<std::string> title = text_lines(clean_element(t, kTitle, "|"), 35, 2);
        for (size_t k = 0; k < 2; ++k) {
          const std::string want = solo ? (title[k].empty() ? " " : title[k]) : padded(title[k], 35);
          EXPECT_EQ(v[4 + k], want) << element << ": " << text;
        }
      }
    }
  }
}

// A byte below 0x20 (CR LF too) at any place of any text a writer writes,
// the accounts included, is taken out: the file is the file of the same
// texts without it, byte for byte, for values read 16 bytes at a time
// (the byte in the first piece, at a piece's edge, in the last piece) and
// for the run's constant parts (the payer's texts).
TEST_F(Formats2, AByteBelowBlankAnywhereInATextLeavesTheFileAsWithoutIt) {
  for (const Writer& w : writers()) {
    for_each_text(w, [&](int n, const std::string& plain, size_t from, const auto& with) {
      const std::vector<std::string> values = testing::with_low_bytes_at(plain, from);
      const std::string expected = with(std::vector<std::string>(values.size(), plain));
      ASSERT_FALSE(expected.empty()) << w.golden << " element " << n;
      const std::string got = with(values);
      size_t at = 0;
      while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
      EXPECT_TRUE(got == expected) << w.golden << " element " << n << " differs at byte " << at << ": "
                                   << got.substr(at < 40 ? 0 : at - 40, 100);
    });
  }
}

// A box line (code page 852's 0xB3) at any place of any text: a file in
// Windows-1250 holds it as "|", so a writer that keeps "|" out of a text
// keeps it out as well (taken out like the "|" itself), in every path a
// value goes.  Nor does any other byte from 0x80 up become, through the
// code page or the upper case, a byte below 0x20 or punctuation the writer
// keeps out of the text (`high_bytes_kept_out`).
TEST_F(Formats2, ABoxLineNeverBecomesASeparator) {
  for (const Writer& w : writers()) {
    for_each_text(w, [&](int n, const std::string& plain, size_t from, const auto& with) {
      const std::vector<std::string> bars = testing::with_bytes_at(plain, "|", from, plain.size());
      const std::vector<std::string> boxes = testing::with_bytes_at(plain, std::string(1, testing::kBoxBar), from, plain.size());
      const std::string expected = with(std::vector<std::string>(bars.size(), plain));
      ASSERT_FALSE(expected.empty()) << w.golden << " element " << n;
      EXPECT_EQ(testing::box_bar_kept_out(expected, with(bars), with(boxes)), "") << w.golden << " element " << n;
      EXPECT_EQ(testing::high_bytes_kept_out(plain, from, with), "") << w.golden << " element " << n;
    });
  }
}

// A writer that makes the payer's texts once a run from its first transfer
// checks them against each transfer: one whose payer differs gets its own.
// What a second transfer adds to the file holds its own payer's values as
// often as it does after a first transfer of the same payer (none, where
// the format writes the run's payer for every transfer).
TEST_F(Formats2, ATransfersOwnPayerIsWrittenForIt) {
  const auto count = [](const std::string& bytes, const std::string& token) {
    size_t n = 0;
    for (size_t at = 0; (at = bytes.find(token, at)) != std::string::npos; at += token.size()) ++n;
    return n;
  };
  const Value one = run().items()[1];
  const std::string account = one.items()[kPayerAccount - 1].str();
  const std::string other = account.substr(0, account.size() - 4) + "2847";
  const struct {
    int element;
    std::string first, second, token;
  } changes[] = {{kPayerName, "Platnik QXQX", "Platnik XQXQ", "XQXQ"},
                 {kPayerBank, "Bank QXQX", "Bank XQXQ", "XQXQ"},
                 {kPayerAddress, "ul. QXQX 1 80-001 Gdynia", "ul. XQXQ 1 80-001 Gdynia", "XQXQ"},
                 {kPayerAccount, account, other, "2847"}};
  for (const Writer& w : writers()) {
    for (const auto& c : changes) {
      const auto count_in = [&](std::initializer_list<bool> seconds) {
        Value list = Value::array();
        for (const bool second : seconds) {
          Value t = one.deep_copy();
          t.items()[size_t(c.element) - 1] = Value(second ? c.second : c.first);
          list.items().push_back(t);
        }
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        EXPECT_EQ(w.write(list).count, long(seconds.size())) << w.golden;
        return count(bytes_of(folder() + w.file), c.token);
      };
      // These write the run's payer (its first transfer's) for every transfer.
      const std::string_view g = w.golden;
      const bool runs = (c.element == kPayerAccount && (g == "PGONIEC" || g == "PPKOBPLI" || g == "TERMIT")) ||
                        (g == "PRZELBGZZ" && c.element != kPayerBank);
      const size_t second_alone = runs ? 0 : count_in({true, true}) - count_in({true});
      EXPECT_EQ(count_in({false, true}) - count_in({false}), second_alone) << w.golden << " element " << c.element;
    }
  }
}

TEST_F(Formats2, AddressSplit) {
  const struct {
    const char* address;
    const char* street;
    const char* postal;
  } cases[] = {
      {"ul. Długa 5 80-001 Gdańsk", "ul. Długa 5", " 80-001 Gdańsk"},
      {"80-001 Gdańsk", "", "80-001 Gdańsk"},
      {"Gdańsk", "", "Gdańsk"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const AddressParts p = address_parts(c.address);
    EXPECT_EQ(p.street, c.street) << c.address;
    EXPECT_EQ(p.postal, c.postal) << c.address;
  }
  EXPECT_EQ(xml_text("a&b<c>\"d'\x01"), "a&amp;b&lt;c&gt;&quot;d&apos;");
}

}  // namespace
}  // namespace biz::bank
