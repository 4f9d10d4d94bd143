// Values of the list writers of the second group with any special byte at
// any place, on files written in a temporary installation: DeutscheBank's
// XML elements, the accounts written without their blanks, PKOBP-płace's
// address split into its street and postal fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/file_structure.h"
#include "business/bank_formats2_case.h"
#include "reports/export_cells.h"
#include "xbase/cp852.h"
#include "xbase/value.h"

namespace biz::bank {
namespace {
// DeutscheBank's values of every length around the 16-byte pieces it
// copies them in, with a byte the cleaning takes out, a blank it squeezes,
// a byte XML escapes or a box line at every place (and as they are): each
// element holds what the shared cleaning and the escape make of its value,
// in ISO-8859-2, and the bank's sort code is the cleaned account's.  The
// payer's account keeps its first characters (they name the bank whose
// folder is written to): each transfer's differs from the first one's.
TEST_F(Formats2, XmlValuesOfEveryLengthWithAnyByteAtAnyPlace) {
  const std::string base = xb::pl("Zażółć gęślą jaźń, 0123456789 abcdefghijklmnopqrstuvwxyz");
  const Value one = run().items()[1];
  const std::string account = one.items()[kPayerAccount - 1].str();
  const std::vector<std::string> specials = {"\x01", "\t", " ", "  ", "\r\n", "&", "<", ">", "\"", "'", " &", "\xb3"};
  // Values of `plain`'s first bytes with each special at each place from `from` on.
  const auto texts_of = [&](const std::string& plain, size_t from) {
    std::vector<std::string> texts;
    for (const size_t length : {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 34, 47, 48, 49}) {
      if (length < from || length > plain.size()) continue;
      texts.push_back(plain.substr(0, length));
      for (const std::string& special : specials)
        for (const std::string& t : testing::with_bytes_at(plain.substr(0, length), special, from, length))
          texts.push_back(t);
    }
    return texts;
  };
  // The contents of each `tag` element of the file, in turn.
  const auto contents = [](const std::string& bytes, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = 0; (at = bytes.find(open, at)) != std::string::npos;) {
      at += open.size();
      const size_t end = bytes.find(close, at);
      if (end == std::string::npos) break;
      out.push_back(bytes.substr(at, end - at));
      at = end;
    }
    return out;
  };
  const auto xml = [](const std::string& cleaned) { return in_code_page(rpt::xml_escape(cleaned), kCpIso88592); };
  const struct {
    int element;
    const char* tag;
    std::vector<std::string> texts;
  } cases[] = {
      {kPayerAccount, "RACH_OBC", texts_of(account + " " + base, 8)},
      {kRecipientAccount, "RACHUNEK", texts_of(account + " " + base, 0)},
      {kRecipientName, "NAZWA", texts_of(base, 0)},
      {kTitle, "TRESC", texts_of(base, 0)},
  };
  for (const auto& c : cases) {
    const Value list = texts_run(one, c.element, c.texts);
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(DEUTSCHEB(list).outcome, WriteOutcome::kWritten) << c.tag;
    const std::string bytes = bytes_of(folder() + "C1014274.xml");
    const std::vector<std::string> got = contents(bytes, c.tag), banks = contents(bytes, "BANK");
    ASSERT_EQ(got.size(), c.texts.size()) << c.tag;
    ASSERT_EQ(banks.size(), c.texts.size()) << c.tag;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const std::string cleaned = clean_element(list.items()[i], c.element, "");
      EXPECT_EQ(got[i], xml(cleaned)) << c.tag << ": " << c.texts[i];
      if (c.element == kRecipientAccount) {
        EXPECT_EQ(banks[i], xml(sort_code(cleaned))) << c.texts[i];
      }
    }
  }
}

// Accounts without their blanks (WBK place's recipient account, PKOBP-płace's
// account) and PKOBP-płace's address split before its second-to-last
// blank: an account in groups of four (the form most are written in) and
// addresses of lengths around the 16-byte pieces, with each special byte or
// a blank at every place (and every byte in place of each of an address's),
// each field what the shared cleaning and the split make of the value.
TEST_F(Formats2, AccountsAndAddressSplitWithAnyByteAtAnyPlace) {
  const std::string account = "34 1050 1012 1000 0023 4567 8901";
  const std::string address = xb::pl("ul. Łąkowa 7 m. 2 30-001 Kraków Śródmieście Północne 12 PL");
  // A Polish letter too: WBK place turns an account's bytes into its code
  // page only when its text holds one.
  const std::vector<std::string> specials = {"\x01", " ", "  ", "\r\n", "|", ":", "\xb3", "7", "\xa5"};
  std::vector<std::string> accounts = {account}, addresses;
  for (const std::string& special : specials) {
    for (const std::string& t : testing::with_bytes_at(account, special, 0, account.size())) accounts.push_back(t);
    // The same length, a byte put in place of another.
    for (size_t at = 0; at + special.size() <= account.size(); ++at)
      accounts.push_back(account.substr(0, at) + special + account.substr(at + special.size()));
  }
  for (const size_t length : {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 60}) {
    addresses.push_back(address.substr(0, length));
    for (const std::string& special : {std::string(" "), std::string(":"), std::string("  ")})
      for (const std::string& t : testing::with_bytes_at(address.substr(0, length), special, 0, length))
        addresses.push_back(t);
  }
  // PKOBP-płace writes the address into its line and puts the split in
  // there (an address the cleaning keeps: the split read from its own text,
  // a piece at its end read ending there): every byte in place of each
  // byte of addresses around the pieces.
  for (const size_t length : {1, 2, 3, 8, 15, 16, 17, 31, 32, 33, 47, 49})
    for (size_t at = 0; at < length; ++at)
      for (int b = 0; b < 256; ++b) addresses.push_back(address.substr(0, length).replace(at, 1, 1, char(b)));
  const struct {
    const char* format;
    std::function<WriteResult(const Value&)> write;
    const char* file;
    int element;
    const std::vector<std::string>& texts;
    size_t header;  // lines before the transfers'
    std::function<std::string(const std::string& line)> field;
    std::function<std::string(const std::string& cleaned)> want;
    const char* drop;
  } cases[] = {
      {"WBK place", PRZELWBK, "C1014274.TXT", kRecipientAccount, accounts, 1,
       [](const std::string& line) { return fields_of(line, '|').at(2); },
       [](const std::string& c) { return in_code_page(no_blanks(c), kCpWindows1250); }, "|\xb3"},
      {"PKOBP-place", PKOBPPLACE, "A0310INT.001", kRecipientAccount, accounts, 2,
       [](const std::string& line) { return fields_of(line, ':').at(0); },
       [](const std::string& c) { return "ID" + no_blanks(c); }, ":"},
      {"PKOBP-place", PKOBPPLACE, "A0310INT.001", kRecipientAddress, addresses, 2,
       [](const std::string& line) {
         const std::vector<std::string> f = fields_of(line, ':');
         return f.at(4) + ":" + f.at(5);
       },
       [](const std::string& c) {
         const AddressParts parts = address_parts(c);
         return "UL" + parts.street + ":PT" + parts.postal;
       },
       ":"},
  };
  const Value one = run().items()[1];
  for (const auto& c : cases) {
    const Value list = texts_run(one, c.element, c.texts);
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    ASSERT_EQ(c.write(list).outcome, WriteOutcome::kWritten) << c.format;
    const std::vector<std::string> lines = testing::crlf_lines(bytes_of(folder() + c.file));
    ASSERT_GE(lines.size(), c.header + c.texts.size()) << c.format;
    for (size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_EQ(c.field(lines[c.header + i]), c.want(clean_element(list.items()[i], c.element, c.drop)))
          << c.format << " " << c.element << ": " << c.texts[i];
  }
}

}  // namespace
}  // namespace biz::bank
