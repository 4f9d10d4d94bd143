// The account checks on real tables: F_KONO in the register and in the
// chart, KONTR_KONT against the dictionaries, SPR_KSO adding a missing
// account, RP_PL/ZMIEN_STRUKT spreading type and structure, VALEDIT keys.
#include <gtest/gtest.h>

#include "chart_check_fixture.h"

namespace fk {
namespace {

using xb::Value;

class ChartCheckTest : public fk_test::ChartFixture {};

TEST_F(ChartCheckTest, FKonoInTheRegister) {
  register_accounts({{"2000000000000", "Rozrachunki"}, {"1000000000000", "Kasa"}});
  open_all();
  select("KSO");
  struct Case {
    const char* typed;
    int mode;
    bool ok;
    const char* after;    // the account afterwards
    const char* message;  // "-" none
  } cases[] = {
      {"", 1, false, "", "-"},
      {"   ", 1, false, "   ", "-"},
      {"1 0", 1, false, "1 0", "-"},
      {"10-1", 1, false, "10-1", "-"},
      {"10.1", 1, false, "10.1", "-"},
      {"10+", 1, false, "10+", "-"},
      {"300", 1, true, "3000000000000", "-"},
      {"2", 1, false, "2000000000000", "Duplikat!!!  2000000000000"},
      {" 1 ", 1, false, "1000000000000", "Duplikat!!!  1000000000000"},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    std::string acc = c.typed;
    EXPECT_EQ(F_KONO(acc, 13, c.mode), c.ok) << c.typed;
    EXPECT_EQ(acc, c.after) << c.typed;
    EXPECT_EQ(last_alert(), c.message) << c.typed;
  }
  // Edited on its own record it is no duplicate; edited on another it is.
  ASSERT_TRUE(area_of("KSO")->set_order(1));
  ASSERT_TRUE(area_of("KSO")->go_top());  // 1000000000000
  std::string acc = "1";
  EXPECT_TRUE(F_KONO(acc, 13, 2));
  acc = "2";
  EXPECT_FALSE(F_KONO(acc, 13, 2));
  EXPECT_EQ(area_of("KSO")->recno(), 2u) << "the record pointer is put back";
}

// Accounts of the chart are stored as typed: a duplicate is found by the
// trimmed text, and an account longer than its synthetic's pattern is
// refused with the allowed length right-aligned in two characters.
TEST_F(ChartCheckTest, FKonoInTheChart) {
  chart({{"201", "Rozrachunki", "###-##-###"}, {"20101", "Odbiorcy", "###-##-###"}, {"202", "Dostawcy", ""}});
  open_all();
  select("DEFPLK");
  dbf::WorkArea& a = *area_of("DEFPLK");
  ASSERT_TRUE(a.go_to(1));  // the synthetic 201 is being edited
  struct Case {
    const char* typed;
    int mode;
    bool ok;
    const char* message;
  } cases[] = {
      {"20101", 1, false, "Duplikat!!!  20101"},
      {"2010", 1, true, "-"},
      {"20101001", 1, true, "-"},
      {"201010011", 1, false, "To konto ma już zdefiniowaną długość -  8 znaków !"},
      {"201", 2, true, "-"},
      {"202", 2, false, "Duplikat!!!  202"},
      {"2020000000001", 1, true, "-"},  // 202 has no pattern: no limit
  };
  for (const Case& c : cases) {
    alerts_.clear();
    std::string acc = c.typed;
    EXPECT_EQ(F_KONO(acc, 13, c.mode), c.ok) << c.typed;
    EXPECT_EQ(acc, c.typed) << "the chart keeps the account as typed";
    EXPECT_EQ(last_alert(), c.message) << c.typed;
    EXPECT_EQ(a.recno(), 1u) << c.typed;
  }
  // A record with a shorter pattern of its own limits to that length.
  ASSERT_TRUE(a.go_to(2));
  ASSERT_TRUE(a.put("STRUKT", Value("###-##")));
  ASSERT_TRUE(a.commit());
  std::string acc = "201011";
  EXPECT_FALSE(F_KONO(acc, 13, 2));
  EXPECT_EQ(last_alert(), "To konto ma już zdefiniowaną długość -  5 znaków !");
  EXPECT_EQ(too_long_message(12), xb::pl("To konto ma już zdefiniowaną długość - 12 znaków !"));
}

TEST_F(ChartCheckTest, KontrKontAgainstTheDictionaries) {
  chart({{"201", "Rozrachunki", "###-####-######"}, {"202", "Inne", ""}, {"203", "Koszty", ""}});
  dictionaries();
  open_all();
  struct Case {
    const char* account;
    bool ok;
    const char* message;
  } cases[] = {
      {"2010001000000", true, "-"},
      {"2010003", true, "-"},                 // stored under a lower-case identifier
      {"201   1", true, "-"},                 // blanks become "0"
      {"2010002000000", false, "Nieprawidłowe konto ! - Brak subkonta 0002 w słowniku KLIENCI !"},
      {"2020001000000", false, "Brak definicji słownika XX !; Należy zdefiniować taki słownik !"},
      {"2039999000000", true, "-"},           // MK need not exist
      {"3000000000000", true, "-"},           // no declarations
  };
  for (const Case& c : cases) {
    alerts_.clear();
    EXPECT_EQ(KONTR_KONT(false, std::string(c.account)), c.ok) << c.account;
    EXPECT_EQ(last_alert(), c.message) << c.account;
  }
  // Collect mode: the missing code listed once, the check goes on.
  std::vector<std::string> list;
  alerts_.clear();
  EXPECT_TRUE(KONTR_KONT(true, std::string("2010002000000"), &list));
  EXPECT_TRUE(KONTR_KONT(true, std::string("2010002000000"), &list));
  EXPECT_TRUE(KONTR_KONT(true, std::string("2010001000000"), &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], " 201-0002-000000 0002       KL");  // the whole account in dashed form
  EXPECT_TRUE(alerts_.empty());
  // The active field is checked only when it is a debit or credit account.
  entry_form().active_name = "r_kontow";
  entry_form().active_value = "2010002000000";
  EXPECT_FALSE(KONTR_KONT(false));
  entry_form().active_name = "r_opis";
  EXPECT_TRUE(KONTR_KONT(false));
}

// A synthetic longer than the four characters SYNT holds has no segment
// declarations: nothing is checked.
TEST_F(ChartCheckTest, KontrKontWithALongSynthetic) {
  dictionaries();
  open_all();
  set_var("MEMSYNT", Value(5));
  EXPECT_TRUE(KONTR_KONT(false, std::string("2010002000000")));
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ChartCheckTest, SprKsoAddsAMissingAccount) {
  chart({{"201", "Rozrachunki", "###-####-######"}, {"990", "Pozabilansowe", "", "", "T"}});
  dictionaries();
  register_accounts({{"1000000000000", "Kasa"}});
  open_all();
  std::string name;

  // The check switched off, and an account already registered.
  set_var("MEMKSO", Value(false));
  EXPECT_TRUE(SPR_KSO("555", 5, 10, &name));
  set_var("MEMKSO", Value(true));
  EXPECT_TRUE(SPR_KSO("1", 5, 10, &name));
  EXPECT_TRUE(alerts_.empty());

  // A dictionary code missing: refused before any question.
  EXPECT_FALSE(SPR_KSO("2010002", 5, 10, &name));
  EXPECT_EQ(alerts_.size(), 1u);

  // "NIE": false, nothing written.
  alerts_.clear();
  answers_ = {2};
  EXPECT_FALSE(SPR_KSO("9901", 5, 10, &name));
  EXPECT_EQ(last_alert(), "Brak konta \"9901000000000\" w KSO.  Czy dopisać do KSO ? ");
  // "TAK" and Esc on the name: "Rezygnacja.", false.
  answers_ = {1};
  backend_->text("Zz");
  backend_->key(con::K_ESC);
  EXPECT_FALSE(SPR_KSO("9901", 5, 10, &name));
  EXPECT_NE(console_->screen_row(24).find("Rezygnacja."), std::string::npos);
  EXPECT_EQ(area_of("KSO")->reccount(), 1u);

  // "TAK" with a name: the account added, off-balance from the chart.
  answers_ = {1};
  backend_->text("Weksle obce");
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(SPR_KSO("9901", 5, 10, &name));
  EXPECT_EQ(std::string(xb::rtrim(name)), "Weksle obce");
  // A synthetic missing from the chart is added with the default pattern.
  answers_ = {1};
  name.clear();
  backend_->text("Bank");
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(SPR_KSO("1310", 5, 10, &name));
  EXPECT_EQ(rows_of("KSO.DBF", {"KONTO", "NAZWA", "POZABILANS"}),
            (std::vector<std::string>{"1000000000000|Kasa|", "9901000000000|Weksle obce|T",
                                      "1310000000000|Bank|"}));
  EXPECT_EQ(rows_of("DEFPLK.DBF", {"KONTO", "NAZWA", "STRUKT"}),
            (std::vector<std::string>{"201|Rozrachunki|###-####-######", "990|Pozabilansowe|",
                                      "131||###-##-###-#####"}));
  // The record pointers are put back.
  EXPECT_TRUE(SPR_KSO("131", 5, 10, &name));
  // Called where there is no screen (a check run by the posting code).
  con::Console* screen = con::set_active_console(nullptr);
  const bool headless = SPR_KSO("131", 5, 10, &name);
  set_var("MEMKSO", Value(false));
  const bool off = SPR_KSO("555", 5, 10, &name);
  con::set_active_console(screen);
  EXPECT_TRUE(headless);
  EXPECT_TRUE(off);
}

// The type goes to the accounts beginning with the synthetic and no
// others; the pattern of a first-level account goes to all its accounts;
// a sub-account written gets its first-level pattern on itself.
TEST_F(ChartCheckTest, TypeAndPatternSpreadToSubAccounts) {
  chart({{"201", "R", "###-####-######"},
         {"20100", "a", ""},
         {"2010001", "b", ""},
         {"20", "krótsze", ""},
         {"202", "inne", "###-##"},
         {"2021", "c", ""}});
  open_all();
  dbf::WorkArea& a = *area_of("DEFPLK");
  ASSERT_TRUE(a.set_order(1));
  ASSERT_TRUE(a.seek(Value("201"), false));
  ChartEntry e{"201", "Rozrachunki", "000-00", 5, std::string("R")};
  ASSERT_TRUE(RP_PL(e, "A"));
  // A sub-account of 202 written: its own record gets 202's pattern.
  ASSERT_TRUE(a.seek(Value("2021"), false));
  ChartEntry sub{"2021", "c", "0000-0000", 8, std::nullopt};
  ASSERT_TRUE(RP_PL(sub, "A"));
  EXPECT_EQ(rows_of("DEFPLK.DBF", {"KONTO", "TYP_K", "STRUKT"}),
            (std::vector<std::string>{"201|R|###-##", "20100|R|###-##", "2010001|R|###-##", "20||",
                                      "202||###-##", "2021||###-##"}));
}

TEST_F(ChartCheckTest, ValeditKeys) {
  struct Case {
    const char* start;
    std::vector<int> keys;  // codes; 0 marks a typed "x"
    const char* result;
    int last;
  } cases[] = {
      {"abc  ", {'x', con::K_ENTER}, "xabc ", con::K_ENTER},
      {"abc  ", {'x', con::K_ESC}, "abc  ", con::K_ESC},
      {"abc  ", {'x', 21, con::K_DOWN}, "abc  ", con::K_DOWN},
      {"abc  ", {con::K_END, 'd', con::K_UP}, "abcd ", con::K_UP},
      {"abc  ", {con::K_INS, 'x', con::K_PGDN}, "xbc  ", con::K_PGDN},
      {"abc  ", {con::K_RIGHT, con::K_CTRL_Y, con::K_CTRL_W}, "a    ", con::K_CTRL_W},
      {"ab cd", {con::K_DEL, con::K_CTRL_HOME}, "b cd ", con::K_CTRL_HOME},
      {"ab cd", {20, con::K_PGUP}, "cd   ", con::K_PGUP},
      {"ab cd", {con::K_CTRL_RIGHT, con::K_BS, con::K_ENTER}, "abcd ", con::K_ENTER},
  };
  for (const Case& c : cases) {
    ui::READINSERT(true);
    for (int k : c.keys) backend_->key(k);
    EXPECT_EQ(VALEDIT(3, 4, std::string(c.start), "", ""), c.result) << c.start << " " << c.keys.size();
    EXPECT_EQ(console_->last_key(), c.last);
  }
  // Numbers: "." moves to the decimals.
  ui::READINSERT(false);
  backend_->text("12.5");
  backend_->key(con::K_ENTER);
  EXPECT_DOUBLE_EQ(VALEDIT(3, 4, Value(0.0), "9999.99", "").num_or(-1), 12.5);
  EXPECT_EQ(value_edit_action('a'), std::nullopt);
}

}  // namespace
}  // namespace fk
