// Settlement documents and interest notes inserted on real tables, the
// note's change, the display id and the state of a cash document.
#include "settlement_fixture.h"
#include "session/users.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include <filesystem>

#include "xbase/strfun.h"

namespace settlement_test {
namespace {

// Fixture for the document inserts: the id table is created and closed again, so only the document
// table 65 stays open when each test starts.
class SettlementDocs : public SettlementTest {
 protected:
  // Table 64 is opened once to create it if missing and then closed, because DO_NEW fails when the
  // id table file is absent and opens it itself when needed.
  void SetUp() override {
    SettlementTest::SetUp();
    ASSERT_TRUE(open_shared(64));
    tables::ZEVACLOSE(64);
    ASSERT_TRUE(open_shared(65));
  }
  // The customer table as installations hold it (with KLIENT), one customer.
  void customers(const std::string& code) {
    tables::TableDesc d = *tables::ZEVAFILE(33);
    std::vector<dbf::FieldDef> f = {{"KLIENT", 'C', 15, 0}, {"MIASTO", 'C', 25, 0}};
    // A one-row customer table whose KLIENT holds `code`, which the payer lookup of DOFADD reads.
    make_table("KLIENCI.DBF", f, {{xb::Value(code), xb::Value("Kraków")}});
  }
  // Builds the 23 arguments DOFADD takes: slot 2 is the customer, 3 the payer and 4 the kind; the
  // slots left unset stay nil.
  std::vector<xb::Value> invoice(const char* kind, const char* customer, const char* payer) {
    std::vector<xb::Value> v(23);
    v[0] = "001";
    v[1] = "FV/1/2026";
    v[2] = customer;
    v[3] = payer;
    v[4] = kind;
    v[5] = xb::make_date(2026, 12, 1);
    v[6] = xb::make_date(2026, 12, 15);
    v[7] = 123.45;
    v[8] = "PLN";
    v[9] = 1.0;
    v[12] = xb::pl("Zakup usług");
    return v;
  }
  // Character fields come back blank-padded, so they are right-trimmed before they are compared.
  std::string text(const char* f) { return std::string(xb::rtrim(field(65, f).str_or())); }
};

TEST_F(SettlementDocs, InvoiceDocumentAndItsPayer) {
  customers("PLATNIK");
  struct Case {
    const char* kind;
    xb::Value keep;  // MOBNAKL
    bool added;
    const char* klient;
    const char* platnik;
  } cases[] = {
      {"FA", xb::Value(), true, "PLATNIK", "ODBIORCA"},       // absent: the payer rule applies
      {"FA", xb::Value(true), true, "ODBIORCA", ""},          // the module keeps the customer
      {"FU", xb::Value(), true, "ODBIORCA", ""},              // not a purchase kind
      {"KP", xb::Value(), false, "", ""},                     // a cash kind is no invoice
      {"XX", xb::Value(), false, "", ""},
  };
  // Each accepted document appends one record and a refused kind appends none, so the record count
  // is checked after every case.
  uint32_t records = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A nil `keep` releases MOBNAKL, so the variable is absent rather than false.
    if (c.keep.is_nil()) {
      xb::memvar::release("MOBNAKL");
    } else {
      xb::memvar::make_public("MOBNAKL") = c.keep;
    }
    // When the payer rule applies, the payer found in KLIENCI takes KLIENT and the recipient
    // ODBIORCA moves to PLATNIK; in every other accepted case KLIENT keeps ODBIORCA and PLATNIK
    // stays blank.
    EXPECT_EQ(biz::DOFADD(invoice(c.kind, "ODBIORCA", "PLATNIK")), c.added);
    if (c.added) ++records;
    EXPECT_EQ(area(65).reccount(), records);
    if (!c.added) continue;
    EXPECT_EQ(text("KLIENT"), c.klient);
    EXPECT_EQ(text("PLATNIK"), c.platnik);
    EXPECT_EQ(field(65, "WARTOSC").num(), 123.45);
    EXPECT_EQ(text("TRESC"), xb::pl("Zakup usług"));
    // A new invoice is linked to no other document: its DOKIDZAL holds the "no id" bytes.
    EXPECT_EQ(std::string(area(65).field_raw(area(65).field_pos("DOKIDZAL"))), biz::no_id());
    EXPECT_FALSE(area(65).record_locked(area(65).recno()));
  }
}

// Without the customer table the payer is not looked up, and the user is told.
TEST_F(SettlementDocs, MissingCustomerTableIsNotCreated) {
  // Without KLIENCI.DBF the insert still succeeds with the customer as given, and the missing
  // table is reported instead of created.
  EXPECT_TRUE(biz::DOFADD(invoice("FA", "ODBIORCA", "PLATNIK")));
  EXPECT_EQ(text("KLIENT"), "ODBIORCA");
  EXPECT_FALSE(exists("KLIENCI.DBF"));
  EXPECT_FALSE(alerts_.empty());
}

TEST_F(SettlementDocs, InterestNoteAndItsChange) {
  std::vector<xb::Value> note(13);
  note[0] = "001";
  note[1] = "NO/1";
  note[2] = "NO";
  note[3] = "ODBIORCA";
  note[8] = 10.0;
  // A note whose kind is FA instead of NO is refused.
  EXPECT_FALSE(biz::DONADD([&] { auto n = note; n[2] = "FA"; return n; }()));
  ASSERT_TRUE(biz::DONADD(note));
  EXPECT_EQ(text("ORYGINAL"), "NO/1");
  const std::string note_id(area(65).field_raw(area(65).field_pos("DOKID")));
  // DONMODI finds the note by its raw DOKID bytes, writes the new value and stamps today's date.
  EXPECT_TRUE(biz::DONMODI(note_id, 25));
  EXPECT_EQ(field(65, "WARTOSC").num(), 25);
  EXPECT_EQ(field(65, "DATA").date(), xb::today());
  EXPECT_FALSE(area(65).record_locked(area(65).recno())) << "committed and unlocked";
  // Setting ROZLICZONE to 5 makes the note partly settled, and after that DONMODI must refuse to
  // change it.
  ASSERT_TRUE(area(65).lock_record().is_ok());
  ASSERT_TRUE(area(65).put("ROZLICZONE", xb::Value(5.0)).is_ok());
  ASSERT_TRUE(area(65).commit().is_ok());
  ASSERT_TRUE(area(65).unlock().is_ok());
  EXPECT_FALSE(biz::DONMODI(note_id, 30));
  // The failed lookup of an unknown id may move the record pointer, so the note's record is kept
  // and returned to before its value is checked.
  const uint32_t note_rec = area(65).recno();
  EXPECT_FALSE(biz::DONMODI(id(0, 0, 0, 9, 9), 30));
  ASSERT_TRUE(area(65).go_to(note_rec).is_ok());
  EXPECT_EQ(alerts_, (std::vector<std::string>{"Dokument rozliczony, zmiana noty niemożliwa.", "Brak noty odsetkowej."}));
  EXPECT_EQ(field(65, "WARTOSC").num(), 25);
}

TEST_F(SettlementDocs, DisplayIdAndCashState) {
  ASSERT_TRUE(biz::DO_NEW());
  dbf::WorkArea& a = area(65);
  ASSERT_TRUE(a.put("RODZAJ", xb::Value("KP")).is_ok());
  ASSERT_TRUE(a.put("IDENT", xb::Value("k01012")).is_ok());
  ASSERT_TRUE(a.put("RAPORTLP", xb::Value(7.0)).is_ok());
  ASSERT_TRUE(a.put("DOKUMENT", xb::Value("KP/7")).is_ok());
  // For a cash kind the short id is IDENT through the picture, where each "!" upper-cases a
  // character, then RAPORTLP zero-padded to six digits; k01012 with report 7 gives "K01/012" …
  // "000007", padded to 21.
  EXPECT_EQ(biz::IDDOKUM(false), xb::padr(xb::transform(xb::Value("k01012"), "@R !!!/!!!!!!!/") + "000007", 21));
  EXPECT_EQ(biz::IDDOKUM(false).substr(0, 8), "K01/012 ");
  EXPECT_EQ(biz::IDDOKUM(true).size(), 47u);
  // A blank UZ_ZAMYK gives state 8, and once " 1" is stored the state is 0.
  EXPECT_EQ(biz::ALLOWKOBR(xb::Value()), 8);
  ASSERT_TRUE(a.put("UZ_ZAMYK", xb::Value(" 1")).is_ok());
  EXPECT_EQ(biz::ALLOWKOBR(xb::Value()), 0);
  ASSERT_TRUE(a.put("RODZAJ", xb::Value("FA")).is_ok());
  ASSERT_TRUE(a.put("ORYGINAL", xb::Value("F 12/2026")).is_ok());
  // For a non-cash kind the short id is IDENT, a blank and DOKUMENT padded to 14; the long id uses
  // ORYGINAL padded to 40, which is 6+1+40 = 47 characters.
  EXPECT_EQ(biz::IDDOKUM(false), "k01012 " + xb::padr("KP/7", 14));
  EXPECT_EQ(biz::IDDOKUM(true), "k01012 " + xb::padr("F 12/2026", 40));
  // The record DO_NEW appended is still held, so it is committed and unlocked here.
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
}

}  // namespace
}  // namespace settlement_test

namespace settlement_test {
namespace {

class SettlementLookUps : public SettlementTest {
 protected:
  // The user list read by USERID is cached, so it is dropped here so that no later test sees it.
  void TearDown() override {
    biz::forget_users();
    SettlementTest::TearDown();
  }
};

TEST_F(SettlementLookUps, CustomerAccounts) {
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  // Before table 259 exists there are no accounts at all.
  EXPECT_FALSE(biz::GETNRRACH("K1"));
  ASSERT_TRUE(tables::ZEVAOPEN(259, {}, "AP"));
  dbf::WorkArea& a = area(259);
  for (const auto& [k, r] : std::vector<std::pair<const char*, const char*>>{
           {"K1", "12 1020 1026 0000 1234 5678 9012"}, {"K2", "99"}, {"K1", "11 2222"}}) {
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("KLIENT", xb::Value(k)).is_ok());
    ASSERT_TRUE(a.put("RACHUNEK", xb::Value(r)).is_ok());
  }
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
  tables::ZEVACLOSE(259);
  const std::optional<std::vector<std::string>> k1 = biz::GETNRRACH("K1");
  ASSERT_TRUE(k1);
  // K1 has two accounts; "11 2222" comes back first, ahead of the account appended before it.
  ASSERT_EQ(k1->size(), 2u);
  EXPECT_EQ(std::string(xb::alltrim((*k1)[0])), "11 2222");
  EXPECT_FALSE(biz::GETNRRACH("K3"));
  EXPECT_FALSE(area(259).in_use()) << "closed again when opened here";
  // The pick list as the user sees it: its title, then the two accounts.
  std::string shown;
  // While the pick list waits for keys, F12 copies the screen. The queued keys F12, Down and Enter
  // take that copy, move to the second entry and choose it.
  console_->bindings().bind(con::K_F12, xb::make_block([&](xb::Args) {
    shown = console_->screen_text();
    return xb::Value();
  }));
  backend_->key(con::K_F12);
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(biz::DISPNRRACH("K1"), "12 1020 1026 0000 1234 5678 9012");
  const size_t title = shown.find("Rachunki K1");
  EXPECT_NE(title, std::string::npos) << shown;
  EXPECT_LT(title, shown.find("11 2222")) << shown;
  EXPECT_LT(shown.find("11 2222"), shown.find("12 1020 1026 0000 1234 5678 9012")) << shown;
  EXPECT_EQ(console_->screen_text().find("Rachunki K1"), std::string::npos) << "the list is gone";
  EXPECT_EQ(biz::DISPNRRACH("K3"), "");
  EXPECT_EQ(alerts_.back(), "Brak rachunków dla K3");
}

TEST_F(SettlementLookUps, UserIdentifiers) {
  // Without a user table the identifier is empty.
  EXPECT_EQ(biz::USERID(xb::Value("1")), "") << "no user table";
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  ASSERT_TRUE(tables::ZEVAOPEN(3, {}, "AP"));
  dbf::WorkArea& a = area(3);
  ASSERT_TRUE(a.append_blank().is_ok());
  ASSERT_TRUE(a.put("NR_UZYTK", xb::Value(" 1")).is_ok());
  ASSERT_TRUE(a.put("IDENT", xb::Value("ANNA")).is_ok());
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
  // The cache is dropped so that the record just written is read.
  biz::forget_users();
  // The number "1 " matches the stored " 1", so blanks around the number do not count.
  EXPECT_EQ(std::string(xb::alltrim(biz::USERID(xb::Value("1 ")))), "ANNA");
  const size_t width = biz::USERID(xb::Value("1")).size();
  // An unknown number gives as many "?" characters as a known identifier has.
  EXPECT_EQ(biz::USERID(xb::Value("7")), std::string(width, '?'));
  // A user added later is found: an unknown number reads the list again.
  ASSERT_TRUE(a.append_blank().is_ok());
  ASSERT_TRUE(a.put("NR_UZYTK", xb::Value(" 7")).is_ok());
  ASSERT_TRUE(a.put("IDENT", xb::Value("JAN")).is_ok());
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
  EXPECT_EQ(std::string(xb::alltrim(biz::USERID(xb::Value(7.0)))), "JAN");
}

// The cash module's rights level is the current user's level in module 3,
// whichever module the program runs as: a blank is the full right (0), a
// digit its level, anything else or a rights text too short no access (6).
TEST_F(SettlementLookUps, CashRightsLevelOfTheUser) {
  const struct {
    std::string rights;
    int level;
  } cases[] = {
      {"002000", 2}, {"00 000", 0}, {"00 ", 6},  // a trailing blank is not a position
      {"  9", 6},    {"11X1", 6},   {"00", 6},  {"", 6}, {"6660", 6}, {"3345", 4},
  };
  // The program runs as module 4, yet the level must come from the rights for module 3.
  session::USER_SYSTEM(4);
  for (const auto& c : cases) {
    xb::Value user = session::initial_user_record();
    // Slot 4 of the user record holds the rights text that RKB_USER_LEVEL reads; "3345" has "4" at
    // its third position, so its level is 4.
    user.items()[4] = xb::Value(c.rights);
    session::H_SETGET(user);
    EXPECT_EQ(biz::RKB_USER_LEVEL(), c.level) << c.rights;
    // The routine called by name must agree with the direct call; -1 stands for a result that is
    // not a number.
    EXPECT_EQ(xb::routines::call(xb::RoutineName("RKB_USER_LEVEL"), {}).num_or(-1), double(biz::RKB_USER_LEVEL()))
        << c.rights;
  }
  // The initial user record and module 0 are restored so that later tests are not affected.
  session::H_SETGET(session::initial_user_record());
  session::USER_SYSTEM(0);
}

}  // namespace
}  // namespace settlement_test
