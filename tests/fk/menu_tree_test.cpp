// The menu tree through OLMAR on the headless console.
#include <gtest/gtest.h>

#include "fk/shell/menu_tree.h"
#include "fk/shell/placeholders.h"
#include "fk/shell/shell.h"
#include "fk/shell_fixture.h"

namespace fk {
namespace {

using con::K_ESC;
using con::K_F10;
using xb::Value;

const std::vector<std::string> kTopAll = {
    "0 Zakończenie pracy modułu",      "1 Kontrole bazy danych",          "2 Funkcje techniczne zbiorów",
    "3 Zmiany instalacyjne",           "4 Wybór oddziału/zestawu danych", "5 Wybór roku-bieżący/archiwalny",
    "6 Naliczanie KSO",                "7 Odtwarzanie definicji rodzaju konta", "I Informacja o module",
};

class MenuTreeTest : public testing::ShellTest {};

// F10 captures the screen while the top box is up, so exactly one grid is expected, with its
// corner at row 3, column 2.
TEST_F(MenuTreeTest, TopMenuWithRightsAndEscEndsWork) {
  grab_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);  // runs the first entry: KONIECPRACY
  OLMAR();
  ASSERT_EQ(grids_.size(), 1u);
  expect_box(0, 3, 2, kTopAll);
  EXPECT_EQ(calls("KONIECPRACY"), 1u);
  EXPECT_EQ(calls("STARTER"), 2u);  // the second call ends the program
  EXPECT_EQ(call_args("SETDRVRGET", 0).size(), 2u);  // ("00_FIN", true)
  EXPECT_EQ(call_args("SETDRVRGET", 0)[0].str(), "00_FIN");
  EXPECT_TRUE(call_args("SETDRVRGET", 0)[1].boolean());
  // Title in the header, module name first.
  EXPECT_NE(cells(0, 0, 0, 80).find("QZ - F I N A N S E"), std::string::npos);
  // The first eight header cells hold the module name and a space, ahead of the title.
  EXPECT_EQ(cells(0, 0, 0, 8), "VAZODID ");
}

TEST_F(MenuTreeTest, TopMenuWithoutRights) {
  rights(false);
  grab_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);
  OLMAR();
  expect_box(0, 3, 2, {"0 Zakończenie pracy modułu", "I Informacja o module"});
}

// GCFGNSS is given VAZODID so that the question names this module. Enter takes the highlighted
// "Tak" and answers true, while 'n' and Esc both answer false. The snapshots are cleared in each
// case so that only that run's screens are searched.
TEST_F(MenuTreeTest, DefaultEndOfWorkAsksTheQuestion) {
  std::vector<Value> name = {Value("VAZODID")};
  xb::routines::call("GCFGNSS", xb::Args(name.data(), 1));
  struct Case {
    std::vector<int> keys;
    bool answer;
  } cases[] = {{{con::K_ENTER}, true}, {{'n'}, false}, {{K_ESC}, false}};
  for (const Case& tc : cases) {
    snapshots_.clear();
    capture_on(K_F10);
    script().key(K_F10);
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(end_of_work_question(), tc.answer);
    EXPECT_TRUE(shows("Koniec pracy modułu VAZODID ?"));
    EXPECT_TRUE(shows("Tak  Nie"));
  }
}

// When USER_RIGHT denies rights, USER_STR decides: " 0" with a leading space counts as the
// administrator number, but "0" does not.
TEST_F(MenuTreeTest, AdministratorNumberCountsAsRights) {
  answer("USER_RIGHT", {Value(false)});
  answer("USER_STR", {Value(" 0")});
  EXPECT_TRUE(right_r5());
  answer("USER_STR", {Value("0")});
  EXPECT_FALSE(right_r5());
}

// KONIECPRACY answers false and then true, so the first Esc is refused and the menu stays up, and
// the second Esc ends the work.
TEST_F(MenuTreeTest, ExitRefusedKeepsTheMenu) {
  answer("KONIECPRACY", {Value(false), Value(true)});
  script().key(K_ESC);
  script().key(K_ESC);
  OLMAR();
  EXPECT_EQ(calls("KONIECPRACY"), 2u);
}

// row and col are the expected top-left corner of the box that the keys open.
struct SubMenuCase {
  const char* name;
  std::vector<int> keys;  // from the top menu
  int row, col;
  std::vector<std::string> labels;
};

// Each level sits one row lower and ten columns to the right of its parent: the top menu is at
// 3,2, the first level at 4,12 and the second at 5,22.
TEST_F(MenuTreeTest, SubMenusOneRowLowerAndTenColumnsRight) {
  const SubMenuCase cases[] = {
      {"KOBD", {'1'}, 4, 12,
       {"0 Powrót", "1 Kontrola strony WN i MA", "2 Kontrola spójności zbiorów", "3 Kontrola duplikatów w KSO"}},
      {"K_STR", {'1', '1'}, 5, 22,
       {"0 Powrót", "1 KSO   - kartoteka sald i obr.", "2 OBRMC - obroty miesięczne", "3 OBRROCZ - obroty roczne"}},
      {"K_SP_ZB", {'1', '2'}, 5, 22,
       {"0 Powrót", "1 Kontrola KSO i OBRROCZ", "3 Kontrola RDZIENN z OBRMC i OBRROCZ"}},
      {"FTECHZB", {'2'}, 4, 12,
       {"0 Powrót", "1 Indeksowanie zbiorów", "2 Reorganizacja zbiorów", "3 Sortowanie zbiorów"}},
      {"SORTOW", {'2', '3'}, 5, 22,
       {"0 Powrót", "1 Zbiór OBRMC", "2 Zbiór OBRROCZ", "3 Zbiór KSO", "4 Zbiór ROZLICZ"}},
      {"ZM_INST", {'3'}, 4, 12,
       {"0 Powrót", "1 Przenumerowanie numerów pozycji dowodów", "2 Zmiana sposobu numeracji dzienników",
        "3 Przenumerowanie dzienników", "4 Parametry stanowiska", "5 Parametry wydruków"}},
  };
  for (const SubMenuCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    grids_.clear();
    answer("STARTER", {Value(true), Value(false)});
    grab_on(K_F10);
    for (int k : tc.keys) script().key(k);
    script().key(K_F10);
    // Escape is pressed once per open submenu to climb back, plus one more at the top, which runs
    // entry 0 and ends the work.
    for (size_t i = 0; i <= tc.keys.size(); ++i) script().key(K_ESC);  // back up to the top, then end
    OLMAR();
    ASSERT_EQ(grids_.size(), 1u);
    expect_box(0, tc.row, tc.col, tc.labels);
    // No keys left over shows that the script matched the menus exactly.
    EXPECT_EQ(script().pending(), 0u);
  }
}

// Each key path must reach its routine once, and where an argument is given it must be the first
// one passed.
TEST_F(MenuTreeTest, SubMenuEntriesRunTheirOperations) {
  struct Case {
    std::vector<int> keys;
    const char* routine;
    const char* arg;
  } cases[] = {
      {{'1', '1', '1'}, "K_STR1", nullptr}, {{'1', '1', '3'}, "K_STR3", nullptr},
      {{'1', '2', '3'}, "K_SP3", nullptr},  {{'1', '3'}, "DUPKSO", nullptr},
      {{'2', '1'}, "OBSL_ZB", "I"},         {{'2', '2'}, "OBSL_ZB", "R"},
      {{'2', '3', '4'}, "SORT_ZB", "ROZLICZ"}, {{'3', '2'}, "UST_NUM", nullptr},
      {{'6'}, "NALKSO", nullptr},           {{'7'}, "REPOZABILANS", nullptr},
      {{'i'}, "GCFGINFO", nullptr},         {{'3', '4'}, "SETUPN", nullptr},
      {{'3', '5'}, "SETUPD", nullptr},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.routine);
    answer(tc.routine, {Value()});
    answer("STARTER", {Value(true), Value(false)});
    for (int k : tc.keys) script().key(k);
    // The last key runs an entry and leaves its menu open, so one Esc per key climbs out and ends
    // at the top.
    for (size_t i = 0; i < tc.keys.size(); ++i) script().key(K_ESC);
    OLMAR();
    ASSERT_EQ(calls(tc.routine), 1u);
    if (tc.arg) { EXPECT_EQ(call_args(tc.routine, 0).at(0).str(), tc.arg); }
  }
}

TEST_F(MenuTreeTest, WithoutRightsSubMenusShowOnlyReturn) {
  rights(false);
  struct Case {
    int (*fn)(bool, int, int, int);
  } cases[] = {{KOBD}, {K_STR}, {K_SP_ZB}, {FTECHZB}, {SORTOW}, {ZM_INST}, {K_PLK}};
  for (const Case& tc : cases) {
    grids_.clear();
    grab_on(K_F10);
    script().key(K_F10);
    script().key(K_ESC);
    EXPECT_EQ(tc.fn(false, 1, 3, 2), 1);
    expect_box(0, 4, 12, {"0 Powrót"});
  }
}

TEST_F(MenuTreeTest, ChartOfAccountsMenuIsCompleteButUnreached) {
  grab_on(K_F10);
  script().key(K_F10);
  script().key('1');  // K_PLK1 does nothing
  script().key(K_ESC);
  // K_PLK is given 2 in place of 1, yet its box is still expected at 4,12. After '1' runs its
  // first entry, the menu stays up until Esc.
  EXPECT_EQ(K_PLK(false, 2, 3, 2), 1);
  expect_box(0, 4, 12, {"0 Powrót", "1 Kontrola spójności zbioru słowników", "2 Kontrola podziału konta w DEFPLK"});
}

TEST_F(MenuTreeTest, GlobalKeyClearingWskKonOnlyRedraws) {
  int runs = 0;
  answer("NALKSO", {Value()});
  // A global key clears WSK_KON and pushes Enter: the menu redraws without
  // running the current entry.
  con().bindings().bind(con::K_F9, xb::make_block([this, &runs](xb::Args) {
    ++runs;
    xb::memvar::assign("WSK_KON", Value(false));
    con().push_key(con::K_ENTER);
    return Value();
  }));
  // Down leaves the first entry. F9 then pushes Enter with WSK_KON false, so nothing runs. The
  // final Esc ends through KONIECPRACY once.
  script().key(con::K_DOWN);
  script().key(con::K_F9);
  script().key(K_ESC);
  OLMAR();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(calls("KONIECPRACY"), 1u);
}

}  // namespace
}  // namespace fk
