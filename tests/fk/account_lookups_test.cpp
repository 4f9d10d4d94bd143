// Look-ups of account fields on real tables: contra accounts, invoice
// identifiers of the package (through the work table IDFAK), the document header
// of a form and the account an entry starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "chart_check_fixture.h"
#include "common/current_dir.h"
#include "console/headless_backend.h"
#include "fk/accounts/account_entry.h"
#include "fk/accounts/account_lookups.h"
#include "fk/data/fk_areas.h"
#include "fk/posting/invoice_ids.h"
#include "fk/shell/named_routines.h"
#include "fk/accounts/dictionary_lists.h"
#include "registers/lookup_list.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/routines.h"
#include "xbase/dates.h"

namespace fk {
namespace {

using xb::Value;

class LookupsTest : public fk_test::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    reg::register_lookup_list();
    register_named_routines();
  }
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) out.insert(e.path().filename());
    return out;
  }
  // An entry field over `place`.
  ui::BGetPtr field(Value& place, const char* name = "KONTO") { return ui::GETNEW(1, 1, con::ref_binding(place), name); }
  // The rows of the screen while a list waits for a key that never comes.
  template <class F>
  std::string shown_by(F run) {
    EXPECT_THROW(run(), con::ScriptEnded);
    std::string out;
    for (int r = 0; r <= 24; ++r) out += screen_row(r) + "\n";
    return out;
  }
  static std::string text(const Value& v) { return std::string(xb::rtrim(v.str_or())); }
};

TEST_F(LookupsTest, ContraAccounts) {
  ASSERT_TRUE(CREATE_KONP());
  complete({128});
  std::string field = "abc";
  set_var("MEMKONTP", Value(false));
  EXPECT_TRUE(K_PRZEC(field, "201"));
  EXPECT_EQ(field, "abc");

  set_var("MEMKONTP", Value(true));
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, std::string(13, ' '));
  EXPECT_EQ(last_alert(), "Brak kont przeciwstawnych.");
  areas_->close_all();

  append("KONTAP.DBF", {{{"KONTO", Value("2010000000000")}, {"KONTO1", Value("7000000000000")}},
                        {{"KONTO", Value("2020000000000")}, {"KONTO1", Value("8000000000000")}},
                        {{"KONTO", Value("2010000000000")}, {"KONTO1", Value("7010000000000")}}});
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  field = "abc";
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, "7010000000000");
  backend_->key(con::K_ESC);
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, std::string(13, ' '));
}

TEST_F(LookupsTest, InvoiceIdentifiersOfThePackage) {
  // The package's catalogue widths: amounts 17, deliveries 14.
  std::vector<dbf::FieldDef> widths = template_fields();
  for (dbf::FieldDef& d : widths) {
    if (d.name == "WARTOSC") d.len = 17;
    if (d.name == "DOSTAWA") d.len = 14;
  }
  std::filesystem::remove(host("FKWZOR.DBF"));
  make_table("FKWZOR.DBF", widths);
  ASSERT_TRUE(LOAD_DL_X(Value(), Value(kData)));
  ASSERT_TRUE(areas_->close(125).is_ok());
  ASSERT_TRUE(OPENPACZ(Value(), {}, {}, kData)) << ::testing::PrintToString(alerts_);  // created whole
  areas_->close_all();
  const Value day(xb::date_from_dtos("20240301"));  // no date to repair on the open
  append("PACZKA.DBF", {{{"FAKTURA", Value("F/2")}, {"DATA_K", day}}, {{"FAKTURA", Value("F/1")}, {"DATA_K", day}},
                        {{"FAKTURA", Value("")}, {"DATA_K", day}}, {{"FAKTURA", Value("F/2")}, {"DATA_K", day}}});
  ASSERT_TRUE(OPENPACZ(Value(), {}, {}, kData)) << ::testing::PrintToString(alerts_);
  // The work table IDFAK is made in the current folder.
  std::filesystem::create_directories(root_ + "/ROBOCZY");
  zv_test::CurrentDir work(root_ + "/ROBOCZY");
  std::string field;
  set_var("MEMFAK", Value(false));
  EXPECT_EQ(SZUKIDEN(field), "");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ROBOCZY/IDFAK.DBF"));
  set_var("MEMFAK", Value(true));
  dbf::WorkArea& package = *area_of("PACZKA");
  ASSERT_TRUE(package.go_to(3));
  const int order = package.order_number();
  const std::set<std::string> before = files();
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(std::string(xb::rtrim(SZUKIDEN(field))), "F/2");
  EXPECT_EQ(std::string(xb::rtrim(field)), "F/2");
  EXPECT_EQ(files(), before) << "the package's folder is not touched";
  EXPECT_EQ(package.recno(), 3u);
  EXPECT_EQ(package.order_number(), order);
  // IDFAK holds each identifier once, in its index's order, and is closed.
  EXPECT_EQ(area_of("IDFAK"), nullptr);
  {
    ASSERT_TRUE(areas_->use(503, root_ + "/ROBOCZY/IDFAK.DBF", "IDFAK", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& ids = *areas_->area(503);
    std::vector<std::string> kept;
    for (bool at = ids.go_top().is_ok(); at && !ids.eof(); at = ids.skip(1).is_ok())
      kept.emplace_back(xb::rtrim(raw_field(ids, "FAKTURA")));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"F/1", "F/2"}));
    EXPECT_TRUE(areas_->close(503).is_ok());
  }
  EXPECT_TRUE(std::filesystem::exists(root_ + "/ROBOCZY/IDFAK.NTX"));
  backend_->key(con::K_ESC);
  EXPECT_EQ(SZUKIDEN(field), "");
  EXPECT_EQ(area_of("IDFAK"), nullptr);
  // By name: OPENIDFA opens the work table SZUKIDEN left.
  Value mode("E");
  EXPECT_TRUE(xb::routines::call("OPENIDFA", xb::Args(&mode, 1)).bool_or(false));
  ASSERT_NE(area_of("IDFAK"), nullptr);
  EXPECT_EQ(area_of("IDFAK")->reccount(), 2u);
}

TEST_F(LookupsTest, DocumentHeaderWithoutAHeaderTakesThePostingMonthsEnd) {
  struct Case {
    const char* start;
    const char* month;
    const char* day;
  } cases[] = {{"202401", "03", "20240331"}, {"202307", "08", "20240229"}, {"202307", "01", "20230731"}};
  for (const Case& c : cases) {
    set_var("MEMMC", Value(c.start));
    set_var("MEMMM", Value(c.month));
    std::vector<Value> form(3);
    EXPECT_TRUE(POB_NAG(form, "PK 1"));
    ASSERT_EQ(form.size(), 10u);
    EXPECT_EQ(xb::dtos(form[6].date()), c.day) << c.start << "/" << c.month;
    EXPECT_EQ(xb::dtos(form[8].date()), c.day);
    EXPECT_TRUE(form[7].is_nil());
  }
}

TEST_F(LookupsTest, AccountAnEntryStartsFrom) {
  register_accounts({{"1000000000000", "Kasa"}});
  open_all();
  select("KSO");
  EXPECT_EQ(WEZ_KONTO(Value("x")), "1000000000000");
  entry_form().fk_fun = "D";
  entry_form().active_name = "R_KONTO";
  entry_form().active_value = "2020";
  EXPECT_EQ(WEZ_KONTO(Value("x")), "2020");
  EXPECT_EQ(WEZ_KONTO(Value("")), "1000000000000");
  entry_form().fk_fun = "";
  EXPECT_EQ(WEZ_KONTO(Value("x")), "1000000000000");
}

}  // namespace
}  // namespace fk

namespace fk {
namespace {

TEST_F(LookupsTest, AccountsOfKsoWithTheirBalances) {
  register_accounts({{"2010001000000", "Kowalski"}, {"2010003000000", "Nowak"}, {"4010000000000", "Amortyzacja"},
                     {"4900000000000", "Rozliczenie kosztow"}, {"4950000000000", "Inne koszty"}});
  areas_->close_all();
  ASSERT_TRUE(areas_->use(900, host("KSO.DBF"), "FILL", dbf::OpenMode{false, false}).is_ok());
  ASSERT_TRUE(areas_->area(900)->go_to(1));
  ASSERT_TRUE(areas_->area(900)->put("BOWN", Value(10.5)).is_ok());
  ASSERT_TRUE(areas_->close(900).is_ok());
  drop_indexes();
  set_var("MEMWAR", Value("@E 9,999.99"));
  open_all();
  select("SLOWDEF");
  Value place(std::string("201"));
  auto g = field(place);
  // The accounts beginning with what the field holds, with name and balance.
  const std::string list = shown_by([&] { TAB_KONT(*g); });
  EXPECT_NE(list.find("2010001000000 Kowalski"), std::string::npos) << list;
  EXPECT_NE(list.find("10,50"), std::string::npos) << list;
  EXPECT_NE(list.find("2010003000000 Nowak"), std::string::npos) << list;
  EXPECT_EQ(list.find("4010000000000"), std::string::npos) << list;
  EXPECT_NE(list.find(" Konto"), std::string::npos) << list;
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(TAB_KONT(*g));
  EXPECT_EQ(text(place), "2010003000000");
  EXPECT_EQ(areas_->selected(), area_of("SLOWDEF")->number());
  // Esc: the field as it was.
  backend_->key(con::K_ESC);
  EXPECT_FALSE(TAB_KONT(*g));
  EXPECT_EQ(text(place), "2010003000000");
  // Typed digits seek on from the prefix.
  place = Value(std::string("201"));
  backend_->text("0003");
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(TAB_KONT(*g));
  EXPECT_EQ(text(place), "2010003000000");
  // A cost-account field (help FKP_KO4) never lists the 490 accounts.
  place = Value(std::string("4"));
  ui::ext_slot(*g, ui::kHelpName, Value("FKP_KO4"));
  const std::string costs = shown_by([&] { TAB_KONT(*g); });
  EXPECT_EQ(costs.find("4900000000000"), std::string::npos) << costs;
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(TAB_KONT(*g));
  EXPECT_EQ(text(place), "4950000000000");
}

TEST_F(LookupsTest, SettlementIdentifiersOfTheSettlementAccount) {
  ASSERT_TRUE(CREATE_ROZL());
  complete({138});
  chart({{"201", "Odbiorcy", "", "R"}, {"202", "Dostawcy", "", "R"}, {"700", "Sprzedaz", "", "Z"}});
  auto row = [](const char* konto, const char* id, const char* side, double amount, const char* text) {
    return Row{{"KONTO", Value(konto)}, {"FAKTURA", Value(id)}, {"STR", Value(side)}, {"WARTOSC", Value(amount)},
               {"TRESC", Value(text)}};
  };
  append("ROZLICZ.DBF", {row("2010001000000", "F/1", "W", 100, "Faktura 1"), row("2010001000000", "F/2", "M", 50, "Zaplata"),
                         row("2020000000000", "G/1", "W", 7, "Inna")});
  set_var("MEMWAR", Value("@E 99,999.99"));
  open_all();
  Value place(std::string("X"));
  auto g = field(place, "FAKTURA");
  // Neither account settles: nothing is listed.
  EXPECT_TRUE(SZUKFAK(*g, "7000000000000", "7000000000000"));
  EXPECT_EQ(text(place), "X");
  // The debit account settles: only its identifiers, the amount on its side.
  const std::string list = shown_by([&] { SZUKFAK(*g, "2010001000000", "7000000000000"); });
  EXPECT_NE(list.find("Podpowiedź z rozrachunków dla konta 2010001000000."), std::string::npos) << list;
  EXPECT_NE(list.find("Ident.rozrach."), std::string::npos) << list;
  // The amount under "Kwota WN", or under "Kw. MA" for a credit row.
  const std::string heading = screen_row(6);
  const size_t wn = heading.find("Kwota WN"), ma = heading.find("Kw. MA");
  ASSERT_NE(wn, std::string::npos) << list;
  auto cell = [&](int row, size_t from, size_t width) { return std::string(xb::alltrim(screen_row(row).substr(from, width))); };
  EXPECT_EQ(cell(7, wn, 8), "100,00") << list;
  EXPECT_EQ(cell(7, ma, 8), "") << list;
  EXPECT_EQ(cell(8, wn, 8), "") << list;
  EXPECT_EQ(cell(8, ma, 8), "50,00") << list;
  EXPECT_NE(screen_row(7).find("F/1"), std::string::npos) << list;
  EXPECT_NE(screen_row(8).find("F/2"), std::string::npos) << list;
  EXPECT_NE(screen_row(8).find("Zaplata"), std::string::npos) << list;
  EXPECT_EQ(list.find("G/1"), std::string::npos) << list;
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(SZUKFAK(*g, "2010001000000", "7000000000000"));
  EXPECT_EQ(text(place), "F/2");
  // Both settle: the list is not limited to one account.
  const std::string both = shown_by([&] { SZUKFAK(*g, "2010001000000", "2020000000000"); });
  EXPECT_NE(both.find("G/1"), std::string::npos) << both;
  EXPECT_NE(both.find("F/1"), std::string::npos) << both;
}

TEST_F(LookupsTest, DocumentsOfThePackage) {
  set_var("DIR_PACZ", Value(kData));
  ASSERT_TRUE(CREATE_PKDOW(kData));
  append("DOW_PK.DBF", {{{"NRDOW", Value("PK 1")}, {"DATA_DOW", Value(xb::date_from_dtos("20240305"))}},
                        {{"NRDOW", Value("PK 2")}, {"DATA_DOW", Value(xb::date_from_dtos("20240307"))}}});
  Value place(std::string(""));
  auto g = field(place, "NRDOW");
  const std::string list = shown_by([&] { TAB_DOW(*g); });
  EXPECT_NE(list.find("DOWÓD"), std::string::npos) << list;
  EXPECT_NE(list.find("PK 2"), std::string::npos) << list;
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(TAB_DOW(*g));
  EXPECT_EQ(text(place), "PK 2");
  // A list field: the empty document-number element receives it.
  Value pa = Value::array({Value(""), Value("x")});
  auto p = field(pa, "PA");
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(TAB_DOW(*p));
  EXPECT_EQ(text(pa.items()[0]), "PK 1");
  EXPECT_EQ(text(pa.items()[1]), "x");
  // As the check of a range bound (by name): a document of the package
  // passes without the list, and Esc on the list never refuses the field.
  register_account_lookups();
  place = Value(std::string("PK 2"));
  std::vector<Value> args = {Value(std::static_pointer_cast<xb::Object>(g))};
  EXPECT_TRUE(xb::routines::call("TAB_DOW", xb::Args(args.data(), args.size())).boolean());
  EXPECT_EQ(backend_->pending(), 0u);
  place = Value(std::string("PK 9"));
  backend_->key(con::K_ESC);
  EXPECT_TRUE(xb::routines::call("TAB_DOW", xb::Args(args.data(), args.size())).boolean());
  EXPECT_EQ(text(place), "PK 9");
}

TEST_F(LookupsTest, DictionaryIdentifiersAndDefinitions) {
  dictionaries();
  open_all();
  const std::vector<std::string> es = ROBES();
  ASSERT_EQ(es.size(), 3u) << ::testing::PrintToString(es);
  EXPECT_EQ(xb::cp852_to_utf8(es[0]), "NOWY SŁOWN");
  EXPECT_EQ(std::string(xb::rtrim(es[1])), "KLIENCI");  // "klienci" is the same dictionary
  EXPECT_EQ(std::string(xb::rtrim(es[2])), "MIEJSCA");
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(std::string(xb::rtrim(WYB_SLOW(es, 5))), "KLIENCI");
  backend_->key(con::K_ESC);
  EXPECT_EQ(WYB_SLOW(es, 5), "");
  const std::vector<DefinitionRow> ts = ROBTS(true);
  ASSERT_EQ(ts.size(), 4u);
  EXPECT_EQ(std::string(xb::rtrim(ts[0].ident)), "KLIENCI");
  EXPECT_EQ(std::string(xb::rtrim(ts[0].code)), "KL");
  EXPECT_EQ(xb::cp852_to_utf8(ts[3].name), "<< NOWA DEFINICJA SŁOWNIKA >> ");
  EXPECT_EQ(ts[3].ident, "NOWY$$$$$$");
  EXPECT_EQ(ts[3].code, "S$$$$$$$");
  EXPECT_EQ(ROBTS(false).size(), 3u);
}

TEST_F(LookupsTest, AccountFieldsOfTheDocumentForm) {
  chart({{"201", "Rozrachunki", "###-####-######"}});
  register_accounts({{"2010001000000", "Kowalski"}});
  dictionaries();
  open_all();
  select("KSO");
  ui::READINSERT(false);
  // The full program's account search records what it was given; the
  // empty placeholder is back after the test.
  auto log = std::make_shared<std::vector<std::string>>();
  xb::routines::define("SZUKKONTO", [log](xb::Args a) {
    log->push_back(xb::str_arg(a, 1));
    return Value();
  });
  struct Placeholder {
    ~Placeholder() { xb::routines::define("SZUKKONTO", [](xb::Args) { return Value(); }); }
  } placeholder;
  const std::vector<std::string>& searched = *log;
  Value place(std::string("201"));
  auto g = field(place, "R_KONTOW");
  // Tab: the account search with the typed text.
  console_->set_last_key(con::K_TAB);
  EXPECT_TRUE(POD_KWN(*g, 1, 19));
  EXPECT_EQ(searched, std::vector<std::string>{"201"});
  // Otherwise the entry window, its account checked by F_KONO: a duplicate
  // of KSO is refused and the window opens again.
  console_->set_last_key(con::K_ALT_F1);
  backend_->text("0001");
  backend_->key(con::K_ENTER);
  backend_->text("0003");
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(POD_KWN(*g, 1, 19));
  EXPECT_EQ(last_alert(), "Duplikat!!!  2010001000000");
  EXPECT_EQ(text(place), "2010003000000");
  // The credit field: Tab gives the contra accounts (none without
  // MEMKONTP), Alt+F1 the window.
  set_var("MEMKONTP", Value(false));
  console_->set_last_key(con::K_TAB);
  EXPECT_TRUE(POD_KMA(*g, 1, 19));
  EXPECT_EQ(text(place), "2010003000000");
  EXPECT_EQ(searched.size(), 2u);  // POP_KONT after Tab searches
  // The cost field outside the form: the search.
  EXPECT_TRUE(POD_K4(*g, 1, 19, false));
  EXPECT_EQ(searched.size(), 3u);
}

TEST_F(LookupsTest, CustomersOfTheCustomerTable) {
  Value place(std::string("X-1"));
  auto g = field(place, "R_KONTO");
  // No customer table open: "", the field as it was.
  EXPECT_EQ(YPBEZ_SLOW(*g), "");
  make_table("KLIENCI.DBF", {{"KLIENT", 'C', 10, 0}, {"NUMER_K", 'C', 15, 0}, {"NAZWA1", 'C', 30, 0}},
             {{Value("ALFA"), Value("201-0001"), Value("Alfa sp. z o.o.")},
              {Value("BETA"), Value("201-0002"), Value("Beta S.A.")}});
  ASSERT_TRUE(areas_->use(60, host("KLIENCI.DBF"), "KL", dbf::OpenMode{false, false}).is_ok());
  set_var("R_NAZWA", Value(""));
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(std::string(xb::rtrim(YPBEZ_SLOW(*g))), "2010002");
  EXPECT_EQ(text(place), "201-0002");
  EXPECT_EQ(var_text("R_NAZWA"), xb::padr("Beta S.A.", 40));
  // Esc: the field's own text without "-".
  backend_->key(con::K_ESC);
  EXPECT_EQ(std::string(xb::rtrim(YPBEZ_SLOW(*g))), "2010002");
}

TEST_F(LookupsTest, SyntheticSearchOfTheEntryWindow) {
  // The full program's synthetic search is an empty placeholder: the
  // synthetic stays and Enter is typed ahead; after Esc nothing is.
  xb::routines::define("SZUKKSYNT", [](xb::Args) { return Value(); });
  std::string synt = "201";
  console_->set_last_key(con::K_F2);
  EXPECT_TRUE(WEZ_SPIS(nullptr, synt, 19, true));
  EXPECT_EQ(synt, "201");
  EXPECT_EQ(var_text("X_SZUK"), "201");
  EXPECT_EQ(console_->read_key().code, con::K_ENTER);
  console_->set_last_key(con::K_ESC);
  EXPECT_FALSE(WEZ_SPIS(nullptr, synt, 19, true));
  EXPECT_EQ(backend_->pending(), 0u);
}

}  // namespace
}  // namespace fk
