// The print of transfers into a print file: the text forms, the collective
// forms of the mixed list with their attachments, the fill-in form's
// variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "business/bank_install.h"
#include "business/bank/bank_dictionary.h"
#include "business/bank/print.h"
#include "business/bank/standards.h"
#include "business/bank/transfer.h"
#include "platform/paths.h"
#include "reports/forms.h"
#include "reports/printer.h"
#include "frame/mem_file.h"
#include "reports/report_fixture.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace {

using xb::pl;
using xb::Value;

Value printed_transfer(const char* payer_account, const char* recipient_bank, const char* name, double amount) {
  Value t = Value::array_of_size(kTransferSize);
  const auto set = [&](int n, Value v) { t.items()[size_t(n) - 1] = std::move(v); };
  set(kPayerBank, Value("Bank A"));
  set(kPayerName, Value(pl("Firma Łan")));
  set(kPayerAccount, Value(payer_account));
  set(kRecipientBank, Value(recipient_bank));
  set(kRecipientName, Value(pl(name)));
  set(kRecipientAccount, Value("12 1020 1026 0000 0402 0123 4567"));
  set(kAmount, Value::num(amount, 10, 2));
  set(kTitle, Value(pl("Zapłata")));
  return t;
}

class BankPrint : public rpt::testing::ReportTest {
 protected:
  BankPrint() {
    rpt::current_printer().items()[0] = Value("PRZ.PRN");
    rpt::current_printer().items()[2] = Value(200);  // one page
    rpt::current_printer().items()[3] = Value(136);  // the attachment fits
  }
  // The print file's lines, CR LF and page breaks taken out.
  std::vector<std::string> printed() const {
    std::vector<std::string> lines;
    std::string l;
    for (char c : file_bytes("PRZ.PRN")) {
      if (c == '\n') {
        lines.push_back(l);
        l.clear();
      } else if (c != '\r' && c != '\f') {
        l += c;
      }
    }
    return lines;
  }
  static size_t count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// Two payer accounts and three recipient banks in the collective mode: one
// summary form per run of payer account and recipient bank, each followed
// by its attachment.
TEST_F(BankPrint, CollectiveFormsOfTheMixedList) {
  const Value list = Value::array({
      printed_transfer("1090 1014 0000 0001", "Bank X", "Odbiorca 1", 1),
      printed_transfer("1090 1014 0000 0001", "Bank X", "Odbiorca 2", 2),
      printed_transfer("1090 1014 0000 0001", "Bank Y", "Odbiorca 3", 3),
      printed_transfer("10501010 0000 0002", "Bank Y", "Odbiorca 4", 4),
      printed_transfer("10501010 0000 0002", "Bank Z", "Odbiorca 5", 5),
  });
  PrintRequest r;
  r.mode = 1;
  r.form.picture = "9999999.99";
  // No fill-in form in the data set: the message, then the text forms.
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  print_transfers(list, r);
  EXPECT_TRUE(shows("Brak formularza: ")) << snapshot(0);
  const std::vector<std::string> lines = printed();
  // 136 columns: two blocks of two copies side by side.
  EXPECT_EQ(count(lines, pl("Liczba przelewów:    2")), 1u * 2);
  EXPECT_EQ(count(lines, pl("Liczba przelewów:    1")), 3u * 2);
  EXPECT_EQ(count(lines, pl("Załącznik do przelewu")), 4u);
  EXPECT_EQ(count(lines, "Kwota:       3.00"), 4u);  // 1 + 2 and 3
  // The attachment of the first run: its two transfers and their total.
  const std::string first = "   1 " + xb::padr("Odbiorca 1", 35) + " 12 1020 1026 0000 04 " + xb::padr(pl("Zapłata"), 35) +
                            " " + xb::padl("1.00", 17);
  EXPECT_EQ(count(lines, first), 1u);
  EXPECT_EQ(count(lines, "Razem:"), 4u);
  size_t x = 0;
  for (const std::string& l : lines) x += l == xb::padr("Bank X", 75) || l == "Bank X";
  EXPECT_EQ(x, 1u);
}

TEST_F(BankPrint, OneFormPerTransferOtherwise) {
  const Value list = Value::array({printed_transfer("1090 1014", "Bank X", "Odbiorca 1", 1234.56),
                                   printed_transfer("1090 1014", "Bank X", "Odbiorca 2", 0.29)});
  PrintRequest r;
  r.form.picture = "9999999.99";
  r.form.comma = true;
  script().key(con::K_ENTER);
  print_transfers(list, r);
  const std::vector<std::string> lines = printed();
  // 136 columns: two blocks of two copies side by side.
  EXPECT_EQ(count(lines, "P O L E C E N I E"), 4u);
  EXPECT_EQ(count(lines, "Kwota:    1234,56"), 2u);
  EXPECT_EQ(count(lines, pl("Słownie złotych: jeden tysiąc dwieście trzydzieści cztery")), 2u);
  EXPECT_EQ(count(lines, pl("Słownie złotych: zero  29/100")), 2u);
  EXPECT_EQ(count(lines, pl("Załącznik")), 0u);
}

// The entry every module calls: "Eksport" in the destination menu while a
// payer's bank has a standard; false after an export with a failed run.
TEST_F(BankPrint, TheEntryOffersTheExportAndAnswersItsOutcome) {
  testing::BankInstall install("zv_bank_print");
  ABANKINIT();
  const Value list = Value::array({printed_transfer("1090 1014 0000 0001", "Bank X", "Odbiorca 1", 1),
                                   printed_transfer("10501010 0000 0002", "Bank Y", "Odbiorca 4", 4)});
  PrintRequest r;
  // No bank has a standard: no export on offer.
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_TRUE(PRZZAPIS(list, r, Value()));
  EXPECT_FALSE(shows("Eksport", 0)) << snapshot(0);
  ABANKPUT("109010", "Multicash", "");
  ABANKPUT("105010", "Zorba", "");
  std::vector<std::string> runs;
  register_bank_writer("PRZELMTC", [&](const Value& run, const Standard&, int, const Value&) {
    runs.push_back(text_element(run.items()[0], kRecipientName));
    return WriteResult{WriteOutcome::kWritten, long(run.items().size())};
  });
  register_bank_writer("PRZELZORBA", [&](const Value& run, const Standard&, int, const Value&) {
    runs.push_back(text_element(run.items()[0], kRecipientName));
    return WriteResult{WriteOutcome::kFailed, 0};
  });
  script().key(con::K_F10);
  script().key(con::K_END);
  script().key(con::K_ENTER);  // Eksport
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // the closing message
  script().key(con::K_ESC);
  EXPECT_FALSE(PRZZAPIS(list, r, Value()));
  EXPECT_TRUE(shows("Eksport", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Nie wyeksportowano: PRZELZORBA (błąd zapisu).", 2)) << snapshot(2);
  // Sorted by payer bank and account: the second transfer's account first.
  EXPECT_EQ(runs, (std::vector<std::string>{"Odbiorca 4", "Odbiorca 1"}));
  register_bank_writer("PRZELMTC", nullptr);
  register_bank_writer("PRZELZORBA", nullptr);
}

// A fill-in form reads the print variables of the transfer; its expressions
// come from a shared file and compile in the restricted mode: a function
// outside it prints as its text and does nothing.
TEST_F(BankPrint, AFillInFormReadsThePrintVariables) {
  const std::string fields = std::string("NAZWAO\x01KWOTA\x01TYTULEM\x01" "FERASE(\"KEEP.TXT\")\x01");
  const std::vector<frame::MemRecord> recs = {
      {"F_ZMMAX", Value("4")}, {"F_ZM", Value(fields)}, {"F_PI", Value("\x01" "9999.99\x01\x01\x01")},
      {"F_WI", Value("001002003004")}, {"F_KO", Value("001001001001")}, {"F_DR", Value(std::string(12, ' '))}};
  dbf::test::write_bytes(dir_.file("{PRZ1.mem"), frame::encode_mem(recs));
  const std::string table = dir_.file("{PRZ1.DBF");
  const std::vector<dbf::FieldDef> defs = {{"LINIA", 'C', 40, 0}, {"NRLINII", 'N', 3, 0}, {"ZNAKI", 'C', 42, 0}};
  ASSERT_TRUE(dbf::Table::create(table, defs).is_ok());
  ASSERT_TRUE(areas_.use(20, table, "", dbf::OpenMode{false, false}).is_ok());
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(areas_.area(20)->append_blank().is_ok());
    ASSERT_TRUE(areas_.area(20)->put("NRLINII", Value(n)).is_ok());
  }
  ASSERT_TRUE(areas_.close(20).is_ok());
  dbf::test::write_bytes(dir_.file("KEEP.TXT"), "x");
  xb::memvar::PrivateFrame privates;
  Value t = printed_transfer("1090", "Bank X", "Jan Kowalski", 12.5);
  t.items()[kRecipientName - 1] = Value(xb::padr("Jan Kowalski", 120));  // four lines of 30
  t.items()[kRecipientAddress - 1] = Value("Polna 1");
  set_form_variables(t);
  const std::vector<std::string> lines = rpt::GETDEFHEADER(dir_.file("PRZ1"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(xb::rtrim(lines[0]), "Jan Kowalski Polna 1");
  EXPECT_EQ(xb::rtrim(lines[1]), "  12.50");
  EXPECT_EQ(xb::rtrim(lines[2]), pl("Zapłata"));
  EXPECT_EQ(xb::rtrim(lines[3]), "FERASE(\"KEEP.TXT\")");
  EXPECT_TRUE(exists("KEEP.TXT"));
}

TEST(BankFormVariables, NamesAreCutAtTheirLastBlankBeforePosition54) {
  struct Case {
    std::string text, first, rest;
  };
  const std::string a53 = std::string(53, 'a');
  const std::vector<Case> cases = {
      {"Jan   Kowalski  ", "Jan Kowalski", ""},
      {a53, a53, ""},
      {std::string(50, 'a') + " bbbbb ccc", std::string(50, 'a'), "bbbbb ccc"},
      {a53 + " dalej", a53, "dalej"},
      {std::string(60, 'x'), std::string(53, 'x'), std::string(7, 'x')},
      // Only 53 characters follow the cut: the rest of a longer name is not on the form.
      {"aa " + std::string(52, 'b') + " c", "aa", std::string(52, 'b') + " "},
  };
  for (const Case& c : cases) {
    const NameParts p = split_name(c.text);
    EXPECT_EQ(p.first, c.first) << c.text;
    EXPECT_EQ(p.rest, c.rest) << c.text;
  }
}

TEST(BankFormVariables, ASplitPaymentPutsItsMessageInTheTitle) {
  xb::memvar::PrivateFrame privates;
  Value t = printed_transfer("1090", "Bank X", "Odbiorca", 123);
  t.items()[kTitle - 1] = Value(std::string(60, 't'));
  set_form_variables(t);
  EXPECT_EQ(xb::memvar::find("TYTULEM")->str(), std::string(53, 't'));
  EXPECT_EQ(xb::memvar::find("TYTULEMCD")->str(), std::string(7, 't'));
  EXPECT_EQ(xb::memvar::find("RACHO")->str(), "12 1020 1026 0000 0402 0123 4567");
  EXPECT_EQ(xb::memvar::find("KWOTA")->num(), 123);
  t.items()[kSplitFlag - 1] = Value(true);
  t.items()[kSplitVat - 1] = Value::num(23, 10, 2);
  t.items()[kSplitNip - 1] = Value("7250001122");
  t.items()[kSplitInvoice - 1] = Value("FV/1/2026");
  set_form_variables(t);
  EXPECT_EQ(xb::memvar::find("NAZWAZCD")->str(), "/VAT/23.00/IDC/7250001122/INV/FV/1/2026/TXT/ttttttttt");
  EXPECT_EQ(xb::memvar::find("TYTULEM")->str(), std::string(24, 't'));
  EXPECT_EQ(xb::memvar::find("TYTULEMCD")->str(), "");
}

}  // namespace
}  // namespace biz::bank
