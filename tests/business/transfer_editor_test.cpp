// The transfer record the editor builds (ARRTOPRZ, the preparation and the
// rebuilding after the dialog) and the own bank accounts a user may use
// (ALLOWKAMOD over the desk table KASY).
#include <gtest/gtest.h>

#include "business/bank/transfer.h"
#include "business/transfer_editor/own_accounts.h"
#include "transfer_editor_fixture.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace editor_test {
namespace {

namespace tr = biz::transfer;
namespace bk = biz::bank;

tr::Lines lines() {
  tr::Lines l;
  l.payer_name = {"Firma Testowa Sp. z o.o.", "", "", "", "ul. Prosta 1", "00-001 Warszawa"};
  l.payer_bank = {"Bank Firmy", "", "11 1140 2004 0000 3002 0135", "5387"};
  l.recipient_name = {"Dostawca SA", "", "", "", "ul. Krzywa 2", ""};
  l.recipient_bank = {"Bank Dostawcy", "", "22 1020 1026 0000 1234 5678", "9012"};
  l.title = {"Faktura FV/1/2026", "  za towar  "};
  l.amount = 123.45;
  l.date = Value(xb::make_date(2026, 12, 16));
  return l;
}

std::string pad30(const std::string& a, const std::string& b) { return xb::padr(a, 30) + xb::padr(b, 30); }

// ARRTOPRZ pairs the input lines into 30-character halves. The payer name's first four lines give
// two pairs, 120 characters in all. Lines five and six become the address, and a bank's lines
// three and four become its account. The record always has 26 elements.
TEST(EditorRecord, LinesJoinedInThirtiesAndTitleLinesTrimmed) {
  tr::SplitData s;
  // A default SplitData is passed. Checks 189 to 191 show that it yields a logical false split
  // flag and a NIL bank message.
  const Value r = tr::ARRTOPRZ(lines(), Value("REF"), s);
  ASSERT_EQ(r.items().size(), 26u);
  EXPECT_EQ(bk::text_element(r, bk::kPayerBank), pad30("Bank Firmy", ""));
  EXPECT_EQ(bk::text_element(r, bk::kPayerName), pad30("Firma Testowa Sp. z o.o.", "") + pad30("", ""));
  EXPECT_EQ(bk::text_element(r, bk::kPayerAddress), pad30("ul. Prosta 1", "00-001 Warszawa"));
  EXPECT_EQ(bk::text_element(r, bk::kPayerAccount), pad30("11 1140 2004 0000 3002 0135", "5387"));
  EXPECT_EQ(bk::text_element(r, bk::kRecipientAddress), pad30("ul. Krzywa 2", ""));
  EXPECT_EQ(bk::text_element(r, bk::kRecipientAccount), pad30("22 1020 1026 0000 1234 5678", "9012"));
  EXPECT_EQ(bk::number_element(r, bk::kAmount), 123.45);
  // The second title line loses its surrounding spaces before it is joined to the first with one
  // space. The trailing spaces are what ARRTOPRZ leaves after that text, as this string fixes
  // them.
  EXPECT_EQ(bk::text_element(r, bk::kTitle), "Faktura FV/1/2026 za towar       ");
  EXPECT_EQ(bk::text_element(r, bk::kReference), "REF");
  EXPECT_TRUE(bk::element(r, bk::kSplitFlag).is_bool());
  EXPECT_FALSE(bk::element(r, bk::kSplitFlag).bool_or(true));
  EXPECT_TRUE(bk::element(r, bk::kBankMessage).is_nil());
}

// Element 16 and 24 by the split flag and what is filled.
struct SplitCase {
  const char* what;
  // A Value rather than a bool, so that a non-logical flag (the last case) can be tried.
  Value flag;
  double vat;
  // NIP used in the generated message. A blank NIP gives an empty IDC part and no split.
  const char* nip;
  const char* invoice;
  // Tax form. When filled, the message switches to the TI/OKR/SFP layout built from tax_id, period
  // and the trimmed form.
  const char* form;
  // Typed bank message. When not blank, its trimmed text replaces the generated one.
  const char* message;
  bool split;        // element 16
  const char* text;  // element 24; nullptr: NIL
};

// As the cases show, the split flag ends true only for a logical true flag together with a VAT
// amount, a NIP and an invoice, or with a tax form, or with a typed message. The bank message is
// NIL whenever the flag is off or not a logical. The VAT is written with two decimals, so 23
// becomes "23.00".
TEST(EditorRecord, SplitFlagAndBankMessage) {
  const std::vector<SplitCase> cases = {
      {"split payment", Value(true), 23, "5260250274", "FV/1/2026", "", "", true,
       "/VAT/23.00/IDC/5260250274/INV/FV/1/2026/TXT/Faktura FV/1/2026 za towar"},
      {"no NIP", Value(true), 23, "   ", "FV/1/2026", "", "", false,
       "/VAT/23.00/IDC//INV/FV/1/2026/TXT/Faktura FV/1/2026 za towar"},
      {"no VAT amount", Value(true), 0, "5260250274", "FV/1/2026", "", "", false,
       "/VAT/0.00/IDC/5260250274/INV/FV/1/2026/TXT/Faktura FV/1/2026 za towar"},
      {"no invoice", Value(true), 23, "5260250274", "", "", "", false,
       "/VAT/23.00/IDC/5260250274/INV//TXT/Faktura FV/1/2026 za towar"},
      {"tax transfer", Value(true), 0, "", "", "PIT4R ", "", true,
       "/TI/N5260250274/OKR/26M12/SFP/PIT4R/TXT/Faktura FV/1/2026 za towar"},
      {"typed message", Value(true), 23, "5260250274", "FV/1/2026", "PIT4R", "  Zwrot kaucji  ", true, "Zwrot kaucji"},
      {"blank message", Value(true), 0, "", "", "", "      ", false,
       "/VAT/0.00/IDC//INV//TXT/Faktura FV/1/2026 za towar"},
      {"flag off", Value(false), 23, "5260250274", "FV/1/2026", "PIT4R", "Zwrot", false, nullptr},
      {"flag not a logical", Value(1), 23, "5260250274", "FV/1/2026", "", "", false, nullptr},
  };
  // Each case starts from a fresh SplitData with the same tax_id and period, so only the listed
  // fields differ between cases.
  for (const SplitCase& c : cases) {
    tr::SplitData s;
    s.flag = c.flag;
    s.vat = Value(c.vat);
    s.nip = c.nip;
    s.invoice = c.invoice;
    s.form = c.form;
    s.tax_id = "N5260250274";
    s.period = "26M12";
    s.message = c.message;
    // A NIL reference, since these cases look only at the split elements.
    const Value r = tr::ARRTOPRZ(lines(), Value(), s);
    // The fallback is the opposite of the expected value, so an element that is not a logical
    // fails the check instead of passing by default.
    EXPECT_EQ(bk::element(r, bk::kSplitFlag).bool_or(!c.split), c.split) << c.what;
    if (c.text == nullptr)
      EXPECT_TRUE(bk::element(r, bk::kBankMessage).is_nil()) << c.what;
    else
      EXPECT_EQ(bk::text_element(r, bk::kBankMessage), c.text) << c.what;
    // The split fields are copied as given, even when the flag is off. "   " stays three spaces,
    // and "PIT4R " keeps its trailing space here although the message trims it.
    EXPECT_EQ(bk::number_element(r, bk::kSplitVat), c.vat) << c.what;
    EXPECT_EQ(bk::text_element(r, bk::kSplitNip), c.nip) << c.what;
    EXPECT_EQ(bk::text_element(r, bk::kSplitInvoice), c.invoice) << c.what;
    EXPECT_EQ(bk::text_element(r, bk::kTaxForm), c.form) << c.what;
  }
}

// Uses the full EditorTest set-up because prepare reads the document table's field widths.
class EditorPrepare : public EditorTest {};

// Elements here are counted from 1, so items[19] is element 20, the proposed VAT amount, and
// items[12] is element 13.
TEST_F(EditorPrepare, StartingValuesFromTheRecordAndTheDocumentsWidths) {
  Value rec = Value::array_of_size(26);
  rec.items()[11] = Value("REF");
  rec.items()[12] = Value(10.0);
  rec.items()[14] = Value("526");
  rec.items()[16] = Value(100.0);
  rec.items()[17] = Value("EUR");
  rec.items()[18] = Value("K19");
  rec.items()[19] = Value(23.456);
  rec.items()[25] = Value("D26");
  tr::Start st = tr::prepare(rec);
  // The document table's ORYGINAL (40) and NIP (14), not open.
  EXPECT_EQ(st.split.invoice, std::string(40, ' '));
  // The NIP from items[14] is padded to the document table's NIP width of 14.
  EXPECT_EQ(st.split.nip, xb::padr("526", 14));
  // 23.456 is rounded to two decimals, giving 23.46.
  EXPECT_DOUBLE_EQ(st.split.vat.num(), 23.46);
  EXPECT_EQ(st.split.message, std::string(60, ' '));
  EXPECT_EQ(st.reference.str_or(), "REF");
  EXPECT_EQ(st.currency, "EUR");
  EXPECT_TRUE(st.split.flag.bool_or(false));  // a proposed VAT amount
  // Element 20 of 0: the VAT amount is element 13; element 12 of a
  // shorter record is not kept.
  rec.items()[19] = Value(0.0);
  // With element 20 at 0, the VAT amount falls back to element 13 (10.0), and items[13] supplies
  // the invoice.
  rec.items()[13] = Value("FV/9");
  Value shorter = rec;
  shorter.items().resize(25);
  st = tr::prepare(shorter);
  EXPECT_EQ(st.split.vat.num(), 10.0);
  // A given invoice comes back as given, "FV/9", not padded to 40 as the blank one was.
  EXPECT_EQ(st.split.invoice, "FV/9");
  EXPECT_TRUE(st.reference.is_nil());
  // The flag stays false even though the VAT amount is 10, because the proposal in element 20 is
  // 0.
  EXPECT_FALSE(st.split.flag.bool_or(true));
}

// As the cases show, MOBPRZMPP decides the flag this way: NIL or 3 turns it on only for a proposed
// VAT above 0, 1 always turns it off, and 2 always turns it on.
TEST_F(EditorPrepare, MobprzmppSetsTheStartingSplitFlag) {
  // {setting (NIL: this tool has none), proposed VAT, flag}
  const std::vector<std::tuple<Value, double, bool>> cases = {
      {Value(), 0, false}, {Value(), 5, true}, {Value(1), 5, false}, {Value(2), 0, true}, {Value(3), 0, false},
      {Value(3), 5, true}};
  for (const auto& [setting, vat, flag] : cases) {
    // Released before every case so that the previous case's setting cannot leak into this one.
    xb::memvar::release("MOBPRZMPP");
    if (!setting.is_nil()) xb::memvar::make_public("MOBPRZMPP") = setting;
    EXPECT_EQ(tr::initial_split_flag(Value(vat)), flag) << setting.num_or(0) << " " << vat;
  }
  // Released again so that later tests see no setting.
  xb::memvar::release("MOBPRZMPP");
}

// The kind chooses element 10's code: 71 for a tax transfer, and 53 both for a document transfer
// and for no kind. Elements 12, 19, 20 and 26 come from the prepared start, not from the lines.
TEST_F(EditorPrepare, RebuildKeepsTheCallersElementsAndSetsTheKind) {
  Value rec = Value::array_of_size(26);
  rec.items()[11] = Value("REF");
  rec.items()[16] = Value(100.0);
  rec.items()[17] = Value("EUR");
  rec.items()[18] = Value("K19");
  rec.items()[19] = Value(7.0);
  rec.items()[25] = Value("D26");
  const tr::Start st = tr::prepare(rec);
  for (const auto& [kind, offered, code] : std::vector<std::tuple<tr::Kind, bool, int>>{
           {tr::kTaxTransfer, false, 71}, {tr::kForDocument, true, 53}, {tr::kNoKind, false, 53}}) {
    // The prepared split data is passed back unchanged, as if the dialog had altered nothing.
    const Value r = tr::rebuild(lines(), st, st.split, kind, offered);
    ASSERT_EQ(r.items().size(), 26u);
    EXPECT_EQ(bk::number_element(r, bk::kKind), code);
    EXPECT_EQ(bk::text_element(r, bk::kReference), "REF");
    EXPECT_EQ(bk::text_element(r, bk::kForeignCode), "K19");
    EXPECT_EQ(bk::number_element(r, bk::kProposedVat), 7.0);
    EXPECT_EQ(bk::text_element(r, bk::kCallerData), "D26");
    // The foreign amount and the currency are filled only when offered. Otherwise the currency is
    // empty.
    EXPECT_EQ(bk::element(r, bk::kForeignAmount).is_num(), offered);
    EXPECT_EQ(bk::text_element(r, bk::kCurrency), offered ? "EUR" : "");
  }
}

// ALLOWKAMOD over a desk table with the list of users.
class OwnAccounts : public EditorTest {
 protected:
  // The UZYTK text is read in two-character user numbers, as the cases below show: " 5 7" admits "
  // 5" and " 7". BK3 is inactive and KA1 is a cash desk, not a bank.
  void with_users() {
    desks({{"BK1", true, "Bank Pierwszy", "11 1140 2004 0000 3002 0135 5387", " 5 7"},
           {"BK2", true, "Bank Drugi", "22 1020 1026 0000 1234 5678 9012", "12"},
           {"BK3", true, "Bank Zamknięty", "33 1020 0000 0000 0000 0000 0001", " 5", false},
           {"KA1", false, "Kasa główna", "", " 5"}});
  }
  // Answers "tak" when allowed, or else the refusal message converted from CP852 so that it can be
  // compared with UTF-8 literals.
  std::string allowed(const char* code) {
    std::string message;
    return biz::transfer::ALLOWKAMOD(code, &message) ? "tak" : xb::cp852_to_utf8(message);
  }
  // The codes of own_accounts in the order it returns them.
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const tr::OwnAccount& o : tr::own_accounts()) out.push_back(o.code);
    return out;
  }
};

TEST_F(OwnAccounts, UsersListedInTheDeskEntry) {
  with_users();
  struct Case {
    const char* user;
    char level3;
    const char* code;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {" 5", '3', "BK1", "tak"},
      {" 7", '3', "BK1", "tak"},
      {" 5", '3', "BK2", "Brak uprawnień do kasy"},  // not listed
      {"12", '3', "BK2", "tak"},
      {"12", '3', "BK1", "Brak uprawnień do kasy"},  // "5 " of " 5 7" is no user number
      {" 1", '3', "BK2", "Brak uprawnień do kasy"},
      {" 5", '3', "BK3", "Nieaktywna kasa lub rachunek bankowy"},
      {" 5", '3', "KA1", "tak"},  // a cash desk of the code
      {" 5", '3', "XYZ", "Brak kasy w kartotece"},
      {" 5", '3', "", "Brak kasy w kartotece"},
      {" 0", '5', "BK2", "tak"},  // the built-in administrator
      {"33", '0', "BK2", "tak"},  // rights level 0 in module 3
      {" 0", '5', "BK3", "Nieaktywna kasa lub rachunek bankowy"},
  };
  // Each case sets its own user, so the outcome depends only on that case's user number, rights
  // level and desk code. User " 0" and a module-3 level of 0 pass the user list, but not the
  // inactive check.
  for (const Case& c : cases) {
    user(c.user, c.level3);
    EXPECT_EQ(allowed(c.code), c.answer) << "'" << c.user << "' " << c.code;
  }
}

// With no UZYTK field, a user at level 3 is refused, while both the built-in administrator and a
// level-0 user may use the desk.
TEST_F(OwnAccounts, WithoutTheFieldOnlyTheAdministratorsMay) {
  desks({{"BK1", true, "Bank Pierwszy", "11 1140 2004 0000 3002 0135 5387"}});
  user(" 5", '3');
  EXPECT_EQ(allowed("BK1"), "Brak uprawnień do kasy");
  EXPECT_TRUE(codes().empty());
  user(" 0", '5');
  EXPECT_EQ(allowed("BK1"), "tak");
  user(" 9", '0');
  EXPECT_EQ(codes(), std::vector<std::string>{"BK1"});
}

TEST_F(OwnAccounts, TheListHoldsTheActiveBankAccountsTheUserMayUse) {
  with_users();
  user(" 7", '3');
  EXPECT_EQ(codes(), std::vector<std::string>{"BK1"});  // one
  user(" 0", '5');
  // The administrator gets every active bank account. BK3 is inactive and KA1 is a cash desk.
  EXPECT_EQ(codes(), (std::vector<std::string>{"BK1", "BK2"}));  // all (BK3 closed, KA1 a cash desk)
  user("44", '3');
  EXPECT_TRUE(codes().empty());  // none: nothing is shown either
  // The capture key is queued before the call. Had a dialog waited for keys it would have consumed
  // it, so the one key still pending shows that nothing was shown.
  keys({kCapture});
  EXPECT_FALSE(tr::choose_own_account().has_value());
  EXPECT_EQ(backend_->pending(), 1u);
  // The lambda switches to user " 5" and takes that user's first account, BK1.
  const tr::OwnAccount one = [this] {
    user(" 5", '3');
    return tr::own_accounts().at(0);
  }();
  // The bank name comes back in CP852, the form xb::pl stored it in.
  EXPECT_EQ(xb::cp852_to_utf8(one.bank_name), "Bank Pierwszy");
  EXPECT_EQ(one.currency, "PLN");
  EXPECT_EQ(one.account, "11 1140 2004 0000 3002 0135 5387");
}

// Arguments are passed as Values. ALLOWKAMOD writes its message back into args[1], as into a
// by-reference parameter.
TEST_F(OwnAccounts, RoutinesReachedByName) {
  with_users();
  user(" 5", '3');
  std::vector<Value> args = {Value("BK2"), Value("")};
  EXPECT_FALSE(xb::routines::call("ALLOWKAMOD", args).bool_or(true));
  EXPECT_EQ(xb::cp852_to_utf8(args[1].str_or()), "Brak uprawnień do kasy");
  auto arr = [](std::vector<std::string> v) {
    Value a = Value::array();
    for (std::string& s : v) a.items().emplace_back(std::move(s));
    return a;
  };
  // ARRTOPRZ's arguments in order: payer name and bank, recipient name and bank, amount, title,
  // date, reference, VAT 2.3, NIP, invoice, four empty strings and the flag.
  args = {arr({"Firma", "", "", "", "", ""}), arr({"Bank", "", "11 2222", ""}), arr({"Dostawca", "", "", "", "", ""}),
          arr({"Bank D", "", "22 3333", ""}), Value(10.0), arr({"Tytul"}), Value(xb::make_date(2026, 12, 16)),
          Value("REF"), Value(2.3), Value("5260250274"), Value("FV/1"), Value(""), Value(""), Value(""), Value(""),
          Value(true)};
  const Value r = xb::routines::call("ARRTOPRZ", args);
  EXPECT_TRUE(bk::element(r, bk::kSplitFlag).bool_or(false));
  // The VAT 2.3 is written as "2.30".
  EXPECT_EQ(bk::text_element(r, bk::kBankMessage), "/VAT/2.30/IDC/5260250274/INV/FV/1/TXT/Tytul");
  // PPMODIFY not asked to show its dialog: the record comes back rebuilt
  // through the reference.
  args = {Value(true), arr({"Firma", "", "", "", "", ""}), arr({"Bank", "", "11 2222", ""}),
          arr({"Dostawca", "", "", "", "", ""}), arr({"Bank D", "", "22 3333", ""}), Value(10.0), arr({"Tytul"}),
          Value(xb::make_date(2026, 12, 16)), Value(true), Value(false), Value(true), Value(true), Value("999.99"),
          Value::array_of_size(26), Value(false), Value("")};
  // PPMODIFY returns false here. The 26-element array in args[13] is rebuilt in place, and
  // args[15] comes back 60 characters long.
  EXPECT_FALSE(xb::routines::call("PPMODIFY", args).bool_or(true));
  EXPECT_EQ(bk::number_element(args[13], bk::kKind), 53);
  // "11 2222" fills the first 30 characters, and the empty fourth bank line the second 30.
  EXPECT_EQ(bk::text_element(args[13], bk::kPayerAccount), xb::padr("11 2222", 30) + std::string(30, ' '));
  EXPECT_EQ(args[15].str_or().size(), 60u);
}

}  // namespace
}  // namespace editor_test
