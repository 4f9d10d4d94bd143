// The account entry window on real tables, through the headless console:
// its layout on the screen, an account built segment by segment with its
// name, Esc leaving everything as it was, the check loop of WPISZ_SYNT and
// PgUp back to the synthetic, the window's look-up of a segment and the
// before-field rules.
#include <gtest/gtest.h>

#include "chart_check_fixture.h"
#include "console/headless_backend.h"
#include "fk/accounts/account_entry.h"
#include "fk/accounts/account_lookups.h"
#include "fk/accounts/analytic_segments.h"
#include "fk/shell/placeholders.h"
#include "ui/get_ext.h"

namespace fk {
namespace {

using xb::Value;

class EntryWindowTest : public fk_test::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    register_account_lookups();
    chart({{"201", "Rozrachunki", "###-####-######"}, {"203", "Koszty", ""}, {"300", "Zakupy", ""}});
    register_accounts({{"2010001000000", "Kowalski - rozrachunki"}, {"3000000000007", "Zakup siedem"},
                       {"3000000000012", "Zakup dwanascie"}, {"4000000000000", "Inne"}});
    dictionaries();
    open_all();
    select("KSO");
    // Typing overwrites the zeros of a segment; a full field moves on.
    ui::READINSERT(false);
  }
  // Every row of the screen from `first` to `last`.
  std::string rows(int first, int last) {
    std::string out;
    for (int r = first; r <= last; ++r) out += screen_row(r) + "\n";
    return out;
  }
};

TEST_F(EntryWindowTest, WindowShowsTheAccountSegmentBySegment) {
  std::string account = "2010001000000", name;
  // Display mode waits for a key; the script ends there, the window shown.
  EXPECT_THROW(XWPISZ_KON(19, "@R ###-####-######", false, 13, 0, account, name), con::ScriptEnded);
  const std::string shown = rows(8, 14);
  EXPECT_NE(shown.find("KONTO            NAZWA"), std::string::npos) << shown;
  EXPECT_NE(screen_row(10).find("201              Rozrachunki"), std::string::npos) << shown;
  // The segment's code at its place after the synthetic, its description
  // from the dictionary (two fields of 28 columns: the window widens to 78).
  EXPECT_NE(screen_row(11).find("201-0001......   Kowalski Jan                 Kraków"), std::string::npos) << shown;
  EXPECT_NE(screen_row(13).find("201-0001-000000  Kowalski - rozrachunki"), std::string::npos) << shown;
  // A double frame from row 8 to row 14, columns 1 to 78.
  auto trimmed = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
  EXPECT_EQ(trimmed(screen_row(8)).rfind("╔", 0), 0u) << shown;
  EXPECT_EQ(screen_row(8).size() - screen_row(8).rfind("╗"), 3u) << shown;  // the last column
  EXPECT_EQ(trimmed(screen_row(14)).rfind("╚", 0), 0u) << shown;
  EXPECT_EQ(screen_row(7), "");
  EXPECT_EQ(screen_row(15), "");
}

TEST_F(EntryWindowTest, WindowStaysOnTheScreen) {
  // A window asked for at column 60 moves left so its right edge is on the
  // screen.
  std::string account = "2010001000000", name;
  EXPECT_THROW(XWPISZ_KON(60, "@R ###-####-######", false, 13, 0, account, name), con::ScriptEnded);
  const std::string top = screen_row(8);
  EXPECT_NE(top.find("╔"), std::string::npos) << rows(8, 14);
  EXPECT_NE(top.find("╗"), std::string::npos) << rows(8, 14);
  EXPECT_NE(screen_row(13).find("201-0001-000000"), std::string::npos) << rows(8, 14);
}

TEST_F(EntryWindowTest, SegmentsAndNameMakeTheAccount) {
  // 203: a free segment of two at 4, then MIEJSCA (need not exist) at 6.
  backend_->text("12");          // a full field moves on
  backend_->text("10");
  backend_->key(con::K_ENTER);  // the name its default
  std::string account = "203", name;
  EXPECT_TRUE(XWPISZ_KON(19, "@R ###-##-##-######", true, 13, 1, account, name));
  EXPECT_EQ(account, "2031210000000");
  EXPECT_EQ(std::string(xb::rtrim(xb::cp852_to_utf8(name))), "Koszty-Hala");
  EXPECT_EQ(var_text("R_KONTO"), "2031210000000");
  EXPECT_TRUE(alerts_.empty()) << ::testing::PrintToString(alerts_);

  // Esc leaves the account and the name as they were.
  backend_->text("77");
  backend_->key(con::K_ESC);
  std::string before = account, old_name = name;
  EXPECT_FALSE(XWPISZ_KON(19, "@R ###-##-##-######", true, 13, 1, account, name));
  EXPECT_EQ(account, before);
  EXPECT_EQ(name, old_name);
}

TEST_F(EntryWindowTest, MissingCodeAddedInTheWindow) {
  // 201 takes KLIENCI (must exist): 0002 is missing, added on request.
  backend_->text("0002");
  backend_->key(con::K_CTRL_Y);  // the chart's name offered is cleared
  backend_->text("Nowy klient");
  backend_->key(con::K_ENTER);
  answers_ = {1};
  std::string account = "201", name;
  EXPECT_TRUE(XWPISZ_KON(19, "@R ###-####-######", true, 13, 2, account, name));
  EXPECT_EQ(account, "2010002000000");
  EXPECT_EQ(last_alert(), "UWAGA. Brak subkonta w słowniku KLIENCI !;Wymagane jest subkonto ze słownika !");
  EXPECT_EQ(std::string(xb::rtrim(name)), "Nowy klient");
  const std::vector<std::string> entries = rows_of("SLOWNIKI.DBF", {"IDENT", "SUBKONTO"});
  EXPECT_NE(std::find(entries.begin(), entries.end(), "KLIENCI|0002"), entries.end())
      << ::testing::PrintToString(entries);
}

TEST_F(EntryWindowTest, LookupOfADictionarySegment) {
  // Tab on the segment opens the dictionary; the code picked is typed in
  // and accepted.
  backend_->key(con::K_TAB);
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);  // 0003 Nowak Anna
  backend_->key(con::K_ENTER);  // the name field
  std::string account = "201", name;
  EXPECT_TRUE(XWPISZ_KON(19, "@R ###-####-######", true, 13, 2, account, name));
  EXPECT_EQ(account, "2010003000000");
  EXPECT_TRUE(alerts_.empty()) << ::testing::PrintToString(alerts_);
}

TEST_F(EntryWindowTest, LookupOfAFreeSegmentListsTheAnalyticAccounts) {
  // 300 has no declarations: one free segment; Tab lists its accounts of
  // KSO by their analytic part.
  backend_->key(con::K_TAB);
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);  // 0000000012
  backend_->key(con::K_ENTER);  // accepted
  backend_->key(con::K_ENTER);  // the name
  std::string account = "300", name;
  EXPECT_TRUE(XWPISZ_KON(19, "@R ###-##-###-#####", true, 13, 2, account, name));
  EXPECT_EQ(account, "3000000000012");
}

TEST_F(EntryWindowTest, SyntheticEntryRepeatsUntilTheCheckAccepts) {
  int calls = 0;
  AccountCheck check = [&](std::string& acc) {
    ++calls;
    return acc != "2031200000000";
  };
  // First 12/00: refused by the check; then 12/10: accepted.
  backend_->text("12");
  backend_->text("00");
  answers_ = {3};  // 00 is not in MIEJSCA: kept
  backend_->key(con::K_ENTER);
  backend_->key(con::K_ENTER);  // the check refuses: the window again
  backend_->text("10");
  backend_->key(con::K_ENTER);
  std::string account = "203", name;
  EXPECT_TRUE(WPISZ_SYNT(account, 19, check, "@R ###-##-##-######", 1, name, false));
  EXPECT_EQ(account, "2031210000000");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(entry_form().active_value, "2031210000000");

  // PgUp goes back to the synthetic: 201 typed there opens its window.
  backend_->key(con::K_PGUP);
  backend_->text("201");
  backend_->key(con::K_ENTER);
  backend_->text("0001");
  backend_->key(con::K_ENTER);
  account = "203";
  EXPECT_TRUE(WPISZ_SYNT(account, 19, {}, "@R ###-####-######", 1, name, false));
  EXPECT_EQ(account, "2010001000000");

  // Esc ends it: false.
  backend_->key(con::K_ESC);
  account = "203";
  EXPECT_FALSE(WPISZ_SYNT(account, 19, {}, "@R ###-##-##-######", 1, name, false));
  EXPECT_EQ(account, "203");
  // WPISZ_KON told to skip answers true at once.
  EXPECT_TRUE(WPISZ_KON(account, 19, {}, "", 1, name, true, false));
}

TEST_F(EntryWindowTest, BeforeFieldRules) {
  EntryWindow win;
  win.load("2031210000000", 13);
  win.picture = "@R ###-##-##-######";
  win.chart_name = "Koszty";
  // SKOK2: the segment values on the summary row; Esc refuses.
  console_->set_last_key(con::K_ENTER);
  EXPECT_TRUE(SKOK2(win, 2));
  EXPECT_EQ(screen_row(win.summary_row(), win.column).substr(0, 9), "    12 10");
  console_->set_last_key(con::K_ESC);
  EXPECT_FALSE(SKOK2(win, 1));

  // PRZESKOK: the name from the chart and the segments in add mode, from
  // the chart alone in other modes; Esc or a cleared PISZ_NAZ skips it.
  console_->set_last_key(con::K_ENTER);
  win.mode = 1;
  EXPECT_TRUE(PRZESKOK(win, nullptr, false));
  EXPECT_EQ(std::string(xb::rtrim(win.name)), "Koszty-Hala");
  win.name.clear();
  win.mode = 2;
  EXPECT_TRUE(PRZESKOK(win, nullptr, false));
  EXPECT_EQ(std::string(xb::rtrim(win.name)), "Koszty");
  entry_form().pisz_naz = false;
  EXPECT_FALSE(PRZESKOK(win, nullptr, false));
  EXPECT_TRUE(PRZESKOK(win, nullptr, true));

  // SKOK1: Up refuses; Shift+F2 on r_kontow with the synthetic alone types
  // Enter ahead.
  console_->set_last_key(con::K_UP);
  EXPECT_FALSE(SKOK1());
  entry_form().active_name = "r_kontow";
  entry_form().active_value = "201";
  console_->set_last_key(con::function_key(2, true));
  EXPECT_TRUE(SKOK1());
  EXPECT_EQ(console_->read_key().code, con::K_ENTER);
}

TEST_F(EntryWindowTest, InfoListAndTheSegmentUnderTheCursor) {
  const AccountInfo inf = TWORZ_INF("2010001000000", 13, true);
  ASSERT_TRUE(inf.ok);
  ASSERT_EQ(inf.rows.size(), 5u);
  EXPECT_EQ(inf.rows[0].text, "2010001......");
  EXPECT_EQ(std::string(xb::rtrim(inf.chart_name)), "Rozrachunki");
  EXPECT_EQ(std::string(xb::rtrim(inf.register_name)), "Kowalski - rozrachunki");
  // POD_SLOW: a code of the segment starting under the cursor written there.
  std::string account = "2010000000000";
  int cursor = 4;
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_TRUE(POD_SLOW(account, cursor, true));
  EXPECT_EQ(account, "2010003000000");
  EXPECT_EQ(cursor, 8);
  cursor = 5;  // no segment starts there
  EXPECT_FALSE(POD_SLOW(account, cursor, true));
}

}  // namespace
}  // namespace fk
