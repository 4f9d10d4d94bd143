// The account list's start and end around the balance card, the
// trial-posting folder check and journal ordinals, on real files.
#include <filesystem>

#include "fk/accounts/accounts.h"
#include "fk/data/balances.h"
#include "fk/fk_fixture.h"
#include "fk/data/months.h"
#include "fk/settings/parameters.h"
#include "fk/posting/posting.h"
#include "fk/shell/register_all.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using xb::Value;

class Posting : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    fk::register_parameters();
    fk::register_posting();
    xb::routines::define("GCFGNS", [](xb::Args) { return Value("FK"); });
    xb::memvar::make_public("FKARCHIWUM") = Value(false);
    xb::memvar::make_public("ARCHROK") = Value("202304");
    xb::memvar::make_public("MEMMC") = Value("202304");
    xb::memvar::make_public("MEMMM") = Value("05");
    xb::memvar::make_public("MEMWAR") = Value("@E 9,999.99");
    xb::memvar::make_public("MEMSYNT") = Value(3);
  }
  void write_mem(const std::string& name, const std::vector<frame::MemRecord>& vars) {
    ASSERT_TRUE(plat::write_file_atomic(host(name), frame::encode_mem(vars)).is_ok());
  }
  std::string text(const char* name) { return xb::memvar::find(name)->str_or(); }
  // The widths of a template with catalogue amounts, and an empty KSO.
  void balance_card() {
    std::vector<dbf::FieldDef> f = template_fields();
    for (dbf::FieldDef& d : f)
      if (d.name == "WARTOSC") d.len = 17;
    make_table("FKWZOR.DBF", f);
    ASSERT_TRUE(fk::LOAD_DL_X(Value(), Value(kData)));
    ASSERT_TRUE(areas_->close(125).is_ok());
    ASSERT_TRUE(fk::CREATE_KSO());
  }
  // A table of `fields` at `area` with orders on `keys`, filled with `rows`.
  dbf::WorkArea& ordinal_table(int area, const char* alias,
                               const std::vector<dbf::FieldDef>& fields, const std::vector<const char*>& keys,
                               const std::vector<std::vector<Value>>& rows) {
    std::string path = host(std::string(alias) + ".DBF");
    EXPECT_TRUE(dbf::Table::create(path, fields).is_ok());
    EXPECT_TRUE(areas_->use(area, path, alias, dbf::OpenMode{}).is_ok());
    dbf::WorkArea& a = *areas_->area(area);
    for (const std::vector<Value>& row : rows) {
      EXPECT_TRUE(a.append_blank().is_ok());
      for (size_t i = 0; i < row.size(); ++i) EXPECT_TRUE(a.put(fields[i].name, row[i]).is_ok());
    }
    EXPECT_TRUE(a.commit().is_ok());
    for (const char* key : keys) {
      dbf::IndexSpec spec;
      spec.file = host(std::string(alias) + std::to_string(a.order_count()) + ".NTX");
      spec.key = key;
      EXPECT_TRUE(a.create_order(spec).is_ok());
    }
    return a;
  }
  void account_hint_walk();
  // F12 pressed in a screen appends the whole screen's text to `screens`.
  void capture_screens(std::vector<std::string>& screens) {
    console_->bindings().bind(con::K_F12, xb::make_block([this, &screens](xb::Args) {
      std::string all;
      for (int r = 0; r < 25; ++r) all += console_->screen_row(r) + "\n";
      screens.push_back(all);
      return Value();
    }));
  }
  static std::string text_of(dbf::WorkArea& a, const char* f) {
    Value v;
    EXPECT_TRUE(a.get(f, v).is_ok());
    return std::string(xb::rtrim(v.str_or()));
  }
};

TEST_F(Posting, StartfkReadsTheYearsFileAndPutsTheSettingsBack) {
  balance_card();
  answers_.push_back(1);  // the catalogue's wider name fields: upgrade
  // No parameter file: KSO opens but the answer is false.
  EXPECT_FALSE(fk::STARTFK());
  EXPECT_GT(areas_->find_alias("KSO"), 0);
  fk::ENDFK();
  write_mem("FKmem.mem", {{"MEMWAR", Value("999,999.99")}, {"MEMMM", Value("07")}, {"MEMSYNT", Value(5)},
                          {"MEMNOWA", Value(true)}});
  ASSERT_TRUE(fk::STARTFK());
  EXPECT_GT(areas_->find_alias("KSO"), 0);
  EXPECT_EQ(text("MEMWAR"), "@E 9,999.99");
  EXPECT_EQ(text("MEMMM"), "05");
  EXPECT_EQ(num("MEMSYNT"), 3);
  EXPECT_FALSE(xb::memvar::exists("MEMNOWA"));
  fk::ENDFK();
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
  EXPECT_EQ(text("MEMMM"), "05");
}

TEST_F(Posting, TrialFolderMustBeCompleteAndOfTheSameMonth) {
  std::filesystem::create_directory(host("PROBA"));
  backend_->key(con::K_ENTER);
  EXPECT_FALSE(fk::PROBAOK());
  for (const char* f : {"RDZIENN.DBF", "KOSZTY.DBF", "OBRMC.DBF", "KSO.DBF"}) make_table("PROBA/" + std::string(f), {{"X", 'C', 1, 0}});
  write_mem("PROBA/PRO.MEM", {{"PROMM", Value("05")}, {"MEMMM", Value("09")}});
  EXPECT_TRUE(fk::PROBAOK());
  EXPECT_EQ(text("MEMMM"), "05");  // only the PRO* names are taken
  write_mem("PROBA/PRO.MEM", {{"PROMM", Value("04")}});
  backend_->key(con::K_ENTER);  // "Rezygnacja"
  EXPECT_FALSE(fk::PROBAOK());
  backend_->key(con::K_RIGHT);
  backend_->key(con::K_ENTER);  // "Kontynuacja"
  EXPECT_TRUE(fk::PROBAOK());
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(Posting, LastOrdinalOfAJournal) {
  std::string path = host("OBRROCZ.DBF");
  std::vector<dbf::FieldDef> f = {{"DZIENNIK", 'C', 3, 0}, {"MM", 'C', 2, 0}, {"LP", 'C', 6, 0}, {"KOL_POZ", 'N', 4, 0}};
  ASSERT_TRUE(dbf::Table::create(path, f).is_ok());
  ASSERT_TRUE(areas_->use(134, path, "OBRROCZ", dbf::OpenMode{}).is_ok());
  dbf::WorkArea& a = area(134);
  for (auto [dz, mm, lp] : {std::tuple{"DZ ", "03", "    12"}, {"DZ ", "03", "     4"}, {"DZ ", "05", "    20"},
                            {"KA ", "05", "     7"}, {"DZ ", "06", "    21"}}) {
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("DZIENNIK", Value(dz)).is_ok());
    ASSERT_TRUE(a.put("MM", Value(mm)).is_ok());
    ASSERT_TRUE(a.put("LP", Value(lp)).is_ok());
  }
  ASSERT_TRUE(a.commit().is_ok());
  for (const char* key : {"DZIENNIK", "MM", "LP", "DZIENNIK+MM+LP+STR(KOL_POZ,4)"}) {
    dbf::IndexSpec spec;
    spec.file = host(std::string("OR") + std::to_string(a.order_count()) + ".NTX");
    spec.key = key;
    ASSERT_TRUE(a.create_order(spec).is_ok());
  }
  struct Case {
    const char* journal;
    const char* month;
    bool annual;
    int last;
  } cases[] = {
      {"DZ ", "03", false, 12}, {"DZ ", "05", false, 20}, {"KA ", "05", true, 7},
      {"DZ ", "04", false, 0},  {"DZ ", "04", true, 12},  // annual numbering: the month before
      {"KA ", "03", true, 0},   {"XX ", "05", true, 0},   {"DZ ", "01", true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fk::POB_OSTP(c.journal, c.month, c.annual), c.last) << c.journal << c.month;
}

TEST_F(Posting, SyntheticAccountsOfTheBalanceCardGoToTheChart) {
  balance_card();
  ASSERT_TRUE(fk::CREATE_DEFP());
  answers_ = {1, 1};  // the catalogue's structures of both tables
  ASSERT_TRUE(fk::OPENKSO());
  dbf::WorkArea& kso = area(areas_->find_alias("KSO"));
  for (auto [konto, nazwa] : {std::pair{"2010000", "Kasa"}, {"2010100", "Kasa walutowa"}, {"3010001", "Materialy"},
                              {"4000000", "Koszty"}, {"4000100", "Koszty biura"}}) {
    ASSERT_TRUE(kso.append_blank().is_ok());
    ASSERT_TRUE(kso.put("KONTO", Value(konto)).is_ok());
    ASSERT_TRUE(kso.put("NAZWA", Value(nazwa)).is_ok());
  }
  ASSERT_TRUE(kso.commit().is_ok());
  tables::ZEVACLOSE(std::string("KSO"));
  ASSERT_TRUE(fk::OPENDEFP());
  dbf::WorkArea& chart = area(areas_->find_alias("DEFPLK"));
  ASSERT_TRUE(chart.append_blank().is_ok());
  ASSERT_TRUE(chart.put("KONTO", Value("201")).is_ok());
  ASSERT_TRUE(chart.put("NAZWA", Value("srodki pieniezne")).is_ok());
  ASSERT_TRUE(chart.commit().is_ok());

  ASSERT_TRUE(fk::PRZEP_KSO(false));
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
  ASSERT_EQ(chart.reccount(), 3u);
  std::vector<std::string> got;
  for (uint32_t r = 2; r <= 3; ++r) {
    ASSERT_TRUE(chart.go_to(r).is_ok());
    got.push_back(text_of(chart, "KONTO") + "|" + text_of(chart, "NAZWA") + "|" + text_of(chart, "SKROT"));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"301||SRODK002", "400|Koszty|SRODK002"}));
}

TEST_F(Posting, TestScreenSumsTheCallbacksOverARange) {
  balance_card();
  answers_ = {1};  // the catalogue's structure of KSO
  ASSERT_TRUE(fk::OPENKSO());
  dbf::WorkArea& kso = area(areas_->find_alias("KSO"));
  for (auto [konto, wn13] : {std::pair{"2010000", 1.25}, {"2010100", 2.5}, {"3010000", 100.0}}) {
    ASSERT_TRUE(kso.append_blank().is_ok());
    ASSERT_TRUE(kso.put("KONTO", Value(konto)).is_ok());
    ASSERT_TRUE(kso.put("BOWN", Value(10.0)).is_ok());
    ASSERT_TRUE(kso.put("WN13", Value(wn13)).is_ok());
  }
  ASSERT_TRUE(kso.commit().is_ok());
  tables::ZEVACLOSE(std::string("KSO"));
  ui::register_read_modal();
  std::vector<std::string> screens;
  capture_screens(screens);
  // Month 14 builds no field name: refused, the dialog comes back.
  backend_->text("201");
  backend_->key(con::K_ENTER);
  backend_->key(con::K_ENTER);
  backend_->text("14");
  backend_->key(con::K_ENTER);  // the read lets the refused field go on a second try
  backend_->key(con::K_F12);
  backend_->key(con::K_ENTER);
  backend_->text("201");
  backend_->key(con::K_ENTER);
  backend_->key(con::K_ENTER);  // the end account starts as the start one
  backend_->text("13");  // a full field ends the dialog
  backend_->key(con::K_F12);
  backend_->key(con::K_ENTER);
  backend_->key(con::K_ESC);
  fk::TESTSUM();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("1-13"), std::string::npos) << screens[0];
  screens.erase(screens.begin());
  EXPECT_NE(screens[0].find("wynik:"), std::string::npos) << screens[0];
  // Each line: the callback's name and the sum over 201..., 17 wide.
  for (auto [label, sum] : {std::pair{"daj_saldo  ", "23.75"}, {"daj_narWN  ", "0.00"}, {"daj_miesWN ", "3.75"},
                            {"daj_BOWN   ", "20.00"}, {"daj_BOMA   ", "0.00"}})
    EXPECT_NE(screens[0].find(label + xb::padl(sum, 17)), std::string::npos) << label << "\n" << screens[0];
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
}

TEST_F(Posting, NextJournalOrdinalOfThePostedRecord) {
  const std::vector<dbf::FieldDef> turnover = {{"MM", 'C', 2, 0}, {"DZIENNIK", 'C', 3, 0}, {"LP", 'C', 6, 0},
                                               {"KOL_POZ", 'N', 4, 0}};
  const char* by_month = "MM+DZIENNIK+LP+STR(KOL_POZ,4)";
  ordinal_table(133, "OBRMC", turnover, {"MM", "MM", by_month},
                {{Value("05"), Value("DZ "), Value("    10")}, {Value("05"), Value("DZ "), Value("     3")},
                 {Value("05"), Value("XX "), Value("     5")}});
  ordinal_table(134, "OBRROCZ", turnover,
                {"MM", "MM", by_month, "DZIENNIK+MM+LP+STR(KOL_POZ,4)"},
                {{Value("05"), Value("DZ "), Value("    12")}, {Value("04"), Value("KA "), Value("     7")}});
  dbf::WorkArea& work = ordinal_table(137, "ROBMC",
                                      {{"DZIENNIK", 'C', 3, 0}, {"NRDOW", 'C', 10, 0}, {"NR_POZ", 'N', 6, 0}}, {},
                                      {{Value("DZ "), Value("D1"), Value(1.0)}, {Value("DZ "), Value("D2"), Value(2.0)},
                                       {Value("KA "), Value("D3"), Value(3.0)}, {Value("XX "), Value("D4"), Value(2.0)},
                                       {Value("BK "), Value("D5"), Value(9.0)}});
  struct Step {
    uint32_t record;
    bool annual;
    bool fresh_list;
    const char* ordinal;
  } steps[] = {
      {1, false, false, "    13"},  // the larger of the month's last (10) and the year's last (12), plus one
      {1, false, false, "    13"},  // the same item again: the same ordinal
      {2, false, false, "    14"},  // the next item of the listed journal
      {4, false, false, "     5"},  // an item already listed (under DZ): the group's last, not plus one
      {3, true, false, "     8"},   // no group in the month: annual numbering from April's last (7)
      {3, false, true, "     1"},   // without annual numbering: the first
      {5, true, true, "     1"},    // a journal with no record anywhere
  };
  Value list;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.record);
    if (st.fresh_list) list = Value();
    ASSERT_TRUE(work.go_to(st.record).is_ok());
    EXPECT_EQ(fk::WEZ_LP(list, "05", st.annual), st.ordinal);
  }
  // The list holds {journal, document, item, ordinal} of the last item per journal.
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items()[0].items()[0].str_or(), "BK ");
  EXPECT_EQ(list.items()[0].items()[3].num_or(0), 1);
}

// The account hint walked through with keys: the account order, Tab to the
// name order, the first record, Enter.
void Posting::account_hint_walk() {
  balance_card();
  answers_ = {1};  // the catalogue's structure of KSO
  ASSERT_TRUE(fk::OPENKSO());
  dbf::WorkArea& kso = area(areas_->find_alias("KSO"));
  const int account_width = int(kso.field(kso.field_pos("KONTO"))->len());
  const std::string picture = "@E 9,999.99";
  const int name_width = 63 - account_width - int(picture.size());
  const std::string long_name(size_t(name_width + 5), 'Z');
  struct Account {
    const char* konto;
    std::string name;
    double opening;
  } accounts[] = {{"2010000", long_name, 10.0}, {"1300000", "Rachunek bankowy", 0.0}, {"4000000", "Amortyzacja", 0.0}};
  for (const Account& acc : accounts) {
    ASSERT_TRUE(kso.append_blank().is_ok());
    ASSERT_TRUE(kso.put("KONTO", Value(acc.konto)).is_ok());
    ASSERT_TRUE(kso.put("NAZWA", Value(acc.name)).is_ok());
    ASSERT_TRUE(kso.put("BOWN", Value(acc.opening)).is_ok());
  }
  ASSERT_TRUE(kso.commit().is_ok());
  tables::ZEVACLOSE(std::string("KSO"));
  write_mem("FKmem.mem", {{"MEMWAR", Value(picture)}, {"MEMMM", Value("05")}});
  std::vector<std::string> screens;
  capture_screens(screens);
  auto account = [&](const char* konto) { return xb::padr(konto, size_t(account_width)); };
  // The screen shows the CP852 texts in UTF-8.
  auto at = [&](const std::string& screen, const std::string& what) {
    return screen.find(xb::cp852_to_utf8(what));
  };

  // With balances: the account order, then Tab to the name order; the
  // first by name is taken into the field.
  Value place(std::string(size_t(account_width), ' '));
  ui::BGetPtr g = ui::GETNEW(1, 1, con::ref_binding(place), "KONTO");
  for (int k : {con::K_F12, con::K_TAB, con::K_CTRL_PGUP, con::K_F12, con::K_ENTER}) backend_->key(k);
  EXPECT_TRUE(fk::KSOKONTO(*g, true));
  EXPECT_EQ(place.str_or(), account("4000000"));
  ASSERT_EQ(screens.size(), 2u);
  const std::string& by_account = screens[0];
  EXPECT_NE(at(by_account, xb::pl("»Konto«")), std::string::npos) << by_account;
  EXPECT_NE(at(by_account, xb::pl("Tab zmiana uporządkowania")), std::string::npos) << by_account;
  EXPECT_NE(at(by_account, xb::padr("Kolumna", size_t(std::max(account_width, 7))) + " " +
                               xb::padr("Nazwa", size_t(name_width)) + " " + xb::padl("Saldo", 8)),
            std::string::npos)
      << by_account;
  // The long name cut with "...", the balance through May in the picture.
  EXPECT_NE(at(by_account, account("2010000") + " " + std::string(size_t(name_width - 3), 'Z') + "... " +
                               xb::padl("10,00", 8)),
            std::string::npos)
      << by_account;
  EXPECT_NE(at(by_account, account("1300000") + " " + xb::padr("Rachunek bankowy", size_t(name_width)) + " " +
                               xb::padl("0,00", 8)),
            std::string::npos)
      << by_account;
  EXPECT_LT(at(by_account, account("1300000")), at(by_account, account("2010000")));
  EXPECT_LT(at(by_account, account("2010000")), at(by_account, account("4000000")));
  const std::string& by_name = screens[1];
  EXPECT_NE(at(by_name, xb::pl("»Nazwa«")), std::string::npos) << by_name;
  EXPECT_LT(at(by_name, account("4000000")), at(by_name, account("1300000")));
  EXPECT_LT(at(by_name, account("1300000")), at(by_name, account("2010000")));
  EXPECT_EQ(areas_->find_alias("KSO"), 0);  // opened for the list only

  // Without balances: no amount column; Esc leaves the field as it was.
  screens.clear();
  for (int k : {con::K_F12, con::K_ESC}) backend_->key(k);
  place = Value(std::string(size_t(account_width), ' '));
  EXPECT_FALSE(fk::KSOKONTO(*g, false));
  EXPECT_EQ(place.str_or(), std::string(size_t(account_width), ' '));
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(at(screens[0], account("1300000") + " " + xb::padr("Rachunek bankowy", size_t(name_width)) + " "),
            std::string::npos)
      << screens[0];
  EXPECT_EQ(at(screens[0], "Saldo"), std::string::npos) << screens[0];
  EXPECT_EQ(at(screens[0], "0,00"), std::string::npos) << screens[0];
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(Posting, AccountHintListsAccountsAndSwitchesOrderOnTab) { account_hint_walk(); }

// As the tool runs it: every layer registered, so the hint's list is the
// register layer's look-up list.
class PostingInTheTool : public Posting {
 protected:
  void SetUp() override {
    fk::register_everything();
    Posting::SetUp();
  }
};

TEST_F(PostingInTheTool, AccountHintListsAccountsAndSwitchesOrderOnTab) { account_hint_walk(); }

}  // namespace
}  // namespace fk_test
