// The transfer editor's dialogs through the headless console: keys in,
// screen text out, the rebuilt transfer record read back and the records of
// a split payment, a tax transfer and a typed bank message compared with a
// golden file of their elements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/transfer_fixture.h"
#include "common/processes.h"
#include "platform/clock.h"
#include "tables/table_open.h"
#include "transfer_editor_fixture.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace editor_test {
namespace {

using namespace con;  // key codes
using biz::transfer::EditorCall;
namespace bk = biz::bank;

// Fields before the date: 10 of the payer, 10 of the recipient.
constexpr int kToDate = 20;

std::vector<std::string> pl_lines(std::initializer_list<const char*> l) {
  std::vector<std::string> out;
  for (const char* s : l) out.push_back(xb::pl(s));
  return out;
}

EditorCall call_of(bool company_pays, bool split_allowed) {
  EditorCall c;
  c.own_bank = Value(company_pays);
  c.lines.payer_name = pl_lines({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Prosta 1", "00-001 Warszawa"});
  c.lines.payer_bank = pl_lines({"Bank Firmy", "", "11 1140 2004 0000 3002 0135", "5387"});
  c.lines.recipient_name = pl_lines({"Dostawca SA", "", "", "", "ul. Krzywa 2", "30-001 Kraków"});
  c.lines.recipient_bank = pl_lines({"Bank Dostawcy", "", "22 1020 1026 0000 1234 5678", "9012"});
  c.lines.title = pl_lines({"Faktura FV/7/2026", "", "", "", "", "", "", ""});
  c.lines.amount = 123.45;
  c.lines.date = Value(xb::make_date(2026, 12, 16));
  c.picture = "999,999,999.99";
  c.ask = true;
  c.split_allowed = split_allowed;
  Value rec = Value::array_of_size(26);
  rec.items()[11] = Value("REF-1");
  rec.items()[18] = Value("KOD19");
  rec.items()[19] = Value(0.0);
  rec.items()[25] = Value("DANE26");
  c.record = rec;
  return c;
}

// The record's elements, one a line: number, type and value (texts in
// UTF-8 between quotes).
std::string dump(const Value& rec) {
  std::ostringstream out;
  for (int n = 1; n <= bk::kTransferSize; ++n) {
    const Value v = bk::element(rec, n);
    out << n << " ";
    if (v.is_str()) out << "C \"" << xb::cp852_to_utf8(v.str()) << "\"";
    else if (v.is_num()) out << "N " << xb::transform(v, "9999999999.99");
    else if (v.is_bool()) out << "L " << (v.bool_or(false) ? ".T." : ".F.");
    else if (v.is_date()) out << "D " << xb::dtos(v.date());
    else out << "U";
    out << "\n";
  }
  return out.str();
}

class EditorDialog : public EditorTest {
 protected:
  // Answers the kind question with the kind's button, then "Tak".
  void kind_and_yes(int kind) {
    keys({kCapture});
    repeat(K_RIGHT, kind - 1);
    keys({K_ENTER, kCapture, K_ENTER});
  }
  // Moves from the first field to the first one after the amount.
  void past_amount() { repeat(K_ENTER, kToDate + 2); }
  // Answers the kind question and fills the kind's fields: the split
  // payment of an invoice, the tax data, the typed bank message; the
  // screen is captured before OK.
  void fill_kind(int kind) {
    kind_and_yes(kind);
    past_amount();
    if (kind == 1) {
      keys({' ', K_ENTER});  // Podzielona płatność
      text("FV/7/2026");
      keys({K_ENTER});
      text("23");
      keys({K_ENTER});
      text("5260250274");
    } else if (kind == 3) {
      text("N5260250274");
      keys({K_ENTER});
      text("26M12");
      keys({K_ENTER});
      text("PIT4R");
    } else {
      keys({' ', K_ENTER});
      text("Zwrot kaucji za paletę");
    }
    keys({kCapture, K_PGDN});
  }
  static std::string golden_path() { return std::string(EDITOR_GOLDEN_DIR) + "/records.txt"; }
};

TEST_F(EditorDialog, SplitPaymentOfADocument) {
  EditorCall c = call_of(true, true);
  fill_kind(1);
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_TRUE(shows("Wybierz typ przelewu:", 0));
  EXPECT_TRUE(shows("Za dokument  Dowolny przelew  Przelew podatkowy", 0));
  EXPECT_TRUE(shows("Czy chcesz zmienić zawartość przelewu?", 1));
  EXPECT_TRUE(shows("W ciężar rachunku", 2));
  EXPECT_TRUE(shows("Na dobro rachunku", 2));
  EXPECT_TRUE(shows("Podzielona płatność: [X]", 2));
  EXPECT_TRUE(shows("Nr faktury:FV/7/2026", 2));
  const Value& r = c.record;
  EXPECT_TRUE(bk::element(r, bk::kSplitFlag).bool_or(false));
  EXPECT_EQ(bk::text_element(r, bk::kBankMessage), "/VAT/23.00/IDC/5260250274/INV/FV/7/2026/TXT/Faktura FV/7/2026");
  EXPECT_EQ(bk::number_element(r, bk::kKind), 53);
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, TaxTransferIsKind71) {
  EditorCall c = call_of(true, true);
  fill_kind(3);
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  EXPECT_TRUE(shows("Identyfikator:N5260250274", 2));
  EXPECT_TRUE(shows("Symbol płatności:PIT4R", 2));
  const Value& r = c.record;
  EXPECT_TRUE(bk::element(r, bk::kSplitFlag).bool_or(false));
  EXPECT_EQ(bk::text_element(r, bk::kBankMessage), "/TI/N5260250274/OKR/26M12/SFP/PIT4R/TXT/Faktura FV/7/2026");
  EXPECT_EQ(bk::number_element(r, bk::kKind), 71);
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, TypedBankMessage) {
  EditorCall c = call_of(true, true);
  fill_kind(2);
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  EXPECT_TRUE(shows("Treść komunikatu bankowego: Zwrot kaucji za paletę", 2));
  const Value& r = c.record;
  EXPECT_TRUE(bk::element(r, bk::kSplitFlag).bool_or(false));
  EXPECT_EQ(xb::cp852_to_utf8(bk::text_element(r, bk::kBankMessage)), "Zwrot kaucji za paletę");
  EXPECT_EQ(bk::number_element(r, bk::kKind), 53);
  EXPECT_EQ(xb::cp852_to_utf8(c.bank_message), xb::cp852_to_utf8(xb::padr(xb::pl("Zwrot kaucji za paletę"), 60)));
}

TEST_F(EditorDialog, RecordsMatchTheGoldenFile) {
  std::string all;
  for (int kind : {1, 3, 2}) {
    EditorCall c = call_of(true, true);
    fill_kind(kind);
    EXPECT_TRUE(biz::transfer::PPMODIFY(c)) << kind;
    all += "kind " + std::to_string(kind) + "\n" + dump(c.record);
  }
  std::ifstream in(golden_path(), std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() != all) {
    std::ofstream(::testing::TempDir() + "/records.txt", std::ios::binary) << all;
    ADD_FAILURE() << "records differ from " << golden_path() << "; written: " << ::testing::TempDir() << "/records.txt";
  }
}

// The three records the dialog built exported through one standard
// (Multicash, whose writer carries the split payment, the tax transfer and
// the typed message with their codes), the file read back by Python's
// codecs against a golden file.
TEST_F(EditorDialog, RecordsExportedThroughMulticash) {
  Value run = Value::array();
  for (int kind : {1, 3, 2}) {
    EditorCall c = call_of(true, true);
    c.lines.payer_bank[2] = "11 1140 2004 0000 3002 0135";
    c.lines.payer_bank[3] = "5387";
    c.lines.recipient_bank[2] = "22 1020 1026 0000 1234 5678";
    c.lines.recipient_bank[3] = "9012";
    fill_kind(kind);
    ASSERT_TRUE(biz::transfer::PPMODIFY(c)) << kind;
    run.items().push_back(c.record);
  }
  const std::string out = root_ + "/eksport";
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  std::filesystem::create_directories(out);
  bk::ABANKINIT();
  bk::ABANKPUT(bk::bank_number(bk::text_element(run.items()[0], bk::kPayerAccount)), "Multicash", out);
  plat::set_test_clock(bk::testing::fixture_moment());
  // No one at the screen: the file is written without the name dialog.
  con::Console* screen = con::set_active_console(nullptr);
  const bk::WriteResult r = bk::PRZELMTC(bk::prepared_run(run), "");
  con::set_active_console(screen);
  plat::set_test_clock(0);
  EXPECT_EQ(r.outcome, bk::WriteOutcome::kWritten);
  EXPECT_EQ(r.count, 3);
  const std::vector<std::string> check = zv_test::command_lines(
      "/usr/bin/python3 " ZV_SOURCE_DIR "/tests/business/bank_formats/golden_check.py '" + out +
      "/L1612300.PLI' " EDITOR_GOLDEN_DIR "/multicash.txt cp852 2>&1");
  std::string text;
  for (const std::string& l : check) text += l + "\n";
  EXPECT_EQ(text, "");
  if (!text.empty())
    std::filesystem::copy_file(out + "/L1612300.PLI", ::testing::TempDir() + "/L1612300.PLI",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(EditorDialog, EveryFieldsRuleRefusesAnEmptyValue) {
  EditorCall c = call_of(true, true);
  kind_and_yes(1);
  past_amount();
  // The box on, an empty invoice number left with Enter: refused in place.
  keys({' ', K_ENTER, K_ENTER, kCapture, K_ENTER});
  text("FV/7/2026");
  // OK with the VAT amount and NIP never given: the dialog comes back at
  // its first field.
  keys({K_PGDN, kCapture, K_ENTER});
  past_amount();
  keys({K_ENTER, K_ENTER});  // the box, the invoice number
  // In the VAT amount 0 and an empty NIP are refused too.
  keys({K_ENTER, kCapture, K_ENTER});
  text("23");
  keys({K_ENTER, K_ENTER, kCapture, K_ENTER});
  text("5260250274");
  keys({K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 6u);
  EXPECT_TRUE(shows("Pole musi być wypełnione!", 2));
  EXPECT_TRUE(shows("Pole musi być wypełnione!", 3));
  EXPECT_TRUE(shows("Nr faktury, Kwota VAT, NIP", 3));
  EXPECT_TRUE(shows("Pole musi być wypełnione!", 4));
  EXPECT_TRUE(shows("Pole musi być wypełnione!", 5));
  EXPECT_TRUE(bk::element(c.record, bk::kSplitFlag).bool_or(false));
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, TaxFieldsAndMessageMustBeFilled) {
  for (int kind : {3, 2}) {
    screens_.clear();
    EditorCall c = call_of(true, true);
    kind_and_yes(kind);
    past_amount();
    if (kind == 2) keys({' ', K_ENTER});
    keys({K_PGDN, kCapture, K_ENTER, K_ESC});
    EXPECT_FALSE(biz::transfer::PPMODIFY(c)) << kind;
    ASSERT_EQ(screens_.size(), 3u) << kind;
    EXPECT_TRUE(shows("Pole musi być wypełnione!", 2)) << kind;
    EXPECT_EQ(backend_->pending(), 0u);
  }
}

TEST_F(EditorDialog, AmountInWordsFollowsTheTypedAmount) {
  EditorCall c = call_of(true, false);
  keys({kCapture, K_ENTER, kCapture});  // no kind question: split payments not allowed
  repeat(K_ENTER, kToDate + 1);
  text("1001.5");  // short of the last place: the cursor stays in the field
  keys({K_ENTER, K_UP, kCapture, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_TRUE(shows("Czy chcesz zmienić zawartość przelewu?", 0));
  EXPECT_TRUE(shows("Słownie: sto dwadzieścia trzy    45/100", 1));
  EXPECT_TRUE(shows("Słownie: jeden tysiąc jeden    50/100", 2));
  EXPECT_FALSE(shows("Podzielona", 2));
  EXPECT_EQ(c.lines.amount, 1001.5);
  EXPECT_EQ(bk::number_element(c.record, bk::kAmount), 1001.5);
}

TEST_F(EditorDialog, InvoiceNumberSkipsTheKindQuestionAndIsKept) {
  EditorCall c = call_of(true, true);
  c.record.items()[13] = Value("FV/5/2026");
  keys({kCapture, K_ENTER});
  past_amount();
  // Past the box the next field is the VAT amount: the invoice is not edited.
  keys({' ', K_ENTER});
  text("10");
  keys({K_ENTER});
  text("5260250274");
  keys({kCapture, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  EXPECT_TRUE(shows("Czy chcesz zmienić zawartość przelewu?", 0));
  EXPECT_TRUE(shows("Kwota VAT:         10.00", 1));
  EXPECT_EQ(bk::text_element(c.record, bk::kSplitInvoice), "FV/5/2026");
  EXPECT_TRUE(bk::element(c.record, bk::kSplitFlag).bool_or(false));
}

TEST_F(EditorDialog, CancelRebuildsTheRecordFromTheLinesAsTheyCame) {
  EditorCall c = call_of(true, true);
  c.record.items()[16] = Value(50.0);
  c.record.items()[17] = Value("EUR");
  c.record.items()[19] = Value(9.99);
  kind_and_yes(3);
  text("Inny płatnik");  // typed, then cancelled
  keys({K_ENTER, K_ESC});
  const std::vector<std::string> before = c.lines.payer_name;
  EXPECT_FALSE(biz::transfer::PPMODIFY(c));
  EXPECT_EQ(c.lines.payer_name, before);
  const Value& r = c.record;
  ASSERT_EQ(r.items().size(), 26u);
  EXPECT_EQ(xb::cp852_to_utf8(bk::text_element(r, bk::kPayerName)).substr(0, 24), "Firma Testowa Sp. z o.o.");
  EXPECT_EQ(bk::number_element(r, bk::kKind), 71);  // the kind chosen
  // Without the tax data the record is no split payment.
  EXPECT_FALSE(bk::element(r, bk::kSplitFlag).bool_or(true));
  EXPECT_EQ(bk::text_element(r, bk::kReference), "REF-1");
  EXPECT_EQ(bk::text_element(r, bk::kForeignCode), "KOD19");
  EXPECT_EQ(bk::number_element(r, bk::kProposedVat), 9.99);
  EXPECT_EQ(bk::text_element(r, bk::kCallerData), "DANE26");
  // The currency field is not offered while split payments are allowed.
  EXPECT_TRUE(bk::element(r, bk::kForeignAmount).is_nil());
  EXPECT_TRUE(bk::element(r, bk::kCurrency).is_nil());
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, CancelButtonAnswersFalse) {
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  text("Inny");
  repeat(K_DOWN, kToDate + 4);  // past the button "Treść przelewu" and OK
  keys({kCapture, K_ENTER});
  EXPECT_FALSE(biz::transfer::PPMODIFY(c));
  EXPECT_EQ(c.lines.payer_name[0], xb::pl("Firma Testowa Sp. z o.o."));
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, NoTaxTransferWhenTheCompanyReceives) {
  EditorCall c = call_of(false, true);
  keys({kCapture, K_ESC, K_RIGHT, K_ENTER});  // Esc keeps the first kind; "Nie"
  EXPECT_FALSE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("Za dokument  Dowolny przelew", 0));
  EXPECT_FALSE(shows("Przelew podatkowy", 0));
  EXPECT_EQ(bk::number_element(c.record, bk::kKind), 53);
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, NotAskedOrAnsweredNoOnlyRebuilds) {
  EditorCall c = call_of(Value(1).bool_or(false), false);
  c.own_bank = Value(1);  // neither side: no kind question, no pick lists
  c.ask = false;
  c.record.items()[16] = Value(50.0);
  c.record.items()[17] = Value("EUR");
  EXPECT_FALSE(biz::transfer::PPMODIFY(c));
  EXPECT_EQ(bk::number_element(c.record, bk::kKind), 53);
  EXPECT_EQ(bk::number_element(c.record, bk::kForeignAmount), 50.0);  // offered: kept
  EXPECT_EQ(bk::text_element(c.record, bk::kCurrency), "EUR");
  c.ask = true;
  keys({K_RIGHT, K_ENTER});  // "Nie"
  EXPECT_FALSE(biz::transfer::PPMODIFY(c));
  EXPECT_EQ(bk::number_element(c.record, bk::kAmount), 123.45);
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, CustomerFillsTheAccountLinesAndTheBankLines) {
  customer("DOST1", "Dostawca", "Materiałów", "Budowlanych SA",
           "PKO BP SA O/Warszawa 12 1020 1026 0000 1234 5678 9012");
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, 10);  // the recipient's first name line
  keys({K_TAB, kCapture, K_ENTER, kCapture, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 2u);
  EXPECT_TRUE(shows("Wykaz kontrahentów", 0));
  EXPECT_TRUE(shows("Symbol", 0));
  EXPECT_TRUE(shows("DOST1", 0));
  EXPECT_EQ(xb::cp852_to_utf8(c.lines.recipient_name[0]),
            xb::cp852_to_utf8(xb::padr(xb::pl("Dostawca Materiałów"), 30)));
  EXPECT_EQ(c.lines.recipient_name[1], xb::padr("Budowlanych SA", 30));
  const std::vector<std::string> bank = c.lines.recipient_bank;
  EXPECT_EQ(bank[0], xb::padr("PKO BP SA O/Warszawa", 30));
  EXPECT_EQ(bank[1], std::string(30, ' '));
  EXPECT_EQ(bank[2], xb::padr("12 1020 1026 0000 1234 5678", 30));
  EXPECT_EQ(bank[3], xb::padr("9012", 30));
  EXPECT_EQ(bk::text_element(c.record, bk::kRecipientAccount),
            xb::padr("12 1020 1026 0000 1234 5678", 30) + xb::padr("9012", 30));
}

TEST_F(EditorDialog, OwnAccountChosenForTheCompanysBankLines) {
  desks({{"BK1", true, "Bank Pierwszy Spółdzielczy", "11 1140 2004 0000 3002 0135 5387", " 5"},
         {"BK2", true, "Bank Drugi", "22 1020 1026 0000 1234 5678 9012", "12"}});
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, 6);  // the payer's first bank line
  keys({K_TAB, kCapture, K_ENTER, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("Wybierz rachunek bankowy:", 0));
  EXPECT_TRUE(shows("Nazwa banku", 0));
  EXPECT_TRUE(shows("Nr rachunku bankowego", 0));
  EXPECT_TRUE(shows("Bank Pierwszy Spółdzielczy", 0));
  EXPECT_FALSE(shows("Bank Drugi", 0));  // not the user's
  EXPECT_EQ(xb::cp852_to_utf8(c.lines.payer_bank[0]),
            xb::cp852_to_utf8(xb::padr(xb::pl("Bank Pierwszy Spółdzielczy"), 30)));
  EXPECT_EQ(c.lines.payer_bank[2], xb::padr("11 1140 2004 0000 3002 0135", 30));
  EXPECT_EQ(c.lines.payer_bank[3], xb::padr("5387", 30));
}

TEST_F(EditorDialog, OwnAccountListForAUserWithAllOrNone) {
  desks({{"BK1", true, "Bank Pierwszy", "11 1140 2004 0000 3002 0135 5387", " 5"},
         {"BK2", true, "Bank Drugi", "22 1020 1026 0000 1234 5678 9012", "12"}});
  // The administrator sees every account and picks the second.
  user(" 0", '5');
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, 6);
  keys({K_TAB, kCapture, K_DOWN, K_ENTER, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("Bank Pierwszy", 0));
  EXPECT_TRUE(shows("Bank Drugi", 0));
  EXPECT_EQ(c.lines.payer_bank[0], xb::padr("Bank Drugi", 30));
  EXPECT_EQ(c.lines.payer_bank[2], xb::padr("22 1020 1026 0000 1234 5678", 30));
  // A user listed nowhere: Tab shows nothing and the lines stay.
  user("44", '3');
  screens_.clear();
  c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, 6);
  keys({K_TAB, kCapture, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_FALSE(shows("Wybierz rachunek bankowy:", 0));
  EXPECT_TRUE(shows("Bank Firmy", 0));
  EXPECT_EQ(c.lines.payer_bank[0], xb::padr("Bank Firmy", 30));
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(EditorDialog, TitleDialogKeepsOrGivesBackTheLines) {
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, kToDate + 2);  // the button "Treść przelewu"
  keys({K_ENTER, kCapture});
  keys({K_ENTER});
  text("druga linia");
  keys({K_ESC});  // given back
  keys({K_ENTER});
  keys({K_ENTER});
  text("za grudzień");
  keys({K_PGDN, K_UP, K_PGDN});  // kept, then the transfer confirmed
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  for (const char* line : {"   ┌────────────┐", "   │ miejsce na │", "   │ stempel    │", "   └────────────┘"})
    EXPECT_TRUE(shows(line, 0)) << line;
  EXPECT_TRUE(shows("Treść przelewu", 0));
  EXPECT_EQ(xb::cp852_to_utf8(c.lines.title[1]), xb::cp852_to_utf8(xb::padr(xb::pl("za grudzień"), 62)));
  EXPECT_EQ(xb::cp852_to_utf8(bk::text_element(c.record, bk::kTitle)), "Faktura FV/7/2026 za grudzień       ");
  EXPECT_EQ(backend_->pending(), 0u);
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST_F(EditorDialog, CounterpartyAccountsOfTheChosenCustomer) {
  customer("DOST1", "Dostawca", "", "", "Bank Dostawcy 22 1020 1026 0000 1234 5678 9012");
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  ASSERT_TRUE(tables::ZEVAOPEN(259, {}, "AP"));
  dbf::WorkArea& a = area(259);
  for (const char* account : {"12 1020 1026 0000 1234 5678 9012", "11 2222"}) {
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("KLIENT", Value("DOST1")).is_ok());
    ASSERT_TRUE(a.put("RACHUNEK", Value(account)).is_ok());
  }
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
  tables::ZEVACLOSE(259);
  EditorCall c = call_of(true, false);
  keys({K_ENTER});
  repeat(K_ENTER, 10);         // the recipient's first name line
  keys({K_TAB, K_ENTER});      // the customer
  repeat(K_ENTER, 6);          // the recipient's first bank line
  keys({K_TAB, kCapture, K_DOWN, K_ENTER, K_PGDN});
  EXPECT_TRUE(biz::transfer::PPMODIFY(c));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("Rachunki DOST1", 0));
  // The accounts in the order of customer and account; the second chosen,
  // whole over the two account lines.
  EXPECT_EQ(c.lines.recipient_bank[2], xb::padr("12 1020 1026 0000 1234 5678", 30));
  EXPECT_EQ(c.lines.recipient_bank[3], xb::padr("9012", 30));
  EXPECT_EQ(backend_->pending(), 0u);
}

}  // namespace
}  // namespace editor_test
