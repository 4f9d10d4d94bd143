// Screen routines and information keys of the FK modules.
#include <gtest/gtest.h>

#include <regex>

#include "fk/shell/info_keys.h"
#include "fk/shell/shell.h"
#include "fk/shell_fixture.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using con::K_ESC;
using con::K_F10;
using xb::Value;

class InfoKeysTest : public testing::ShellTest {};

TEST_F(InfoKeysTest, WhereChar) {
  struct Case {
    const char* text;
    int pos;
  } cases[] = {{"123", 4}, {"12A3", 3}, {"", 1}, {"A", 1}};
  for (const Case& tc : cases) EXPECT_EQ(WHERE_CHAR(tc.text), tc.pos) << tc.text;
}

TEST_F(InfoKeysTest, YesNoKey) {
  struct Case {
    std::vector<int> keys;
    bool answer;
  } cases[] = {{{con::K_ENTER}, true}, {{'t'}, true}, {{'x', 'N'}, false}, {{con::K_ESC, 'T'}, true}};
  for (const Case& tc : cases) {
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(GET_TN(), tc.answer);
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST_F(InfoKeysTest, BottomNoticeSkipsEmptyLinesAndTimesOut) {
  xb::memvar::make_public("PRNPRZER") = Value(2);
  double t0 = con().now();
  TB_UWAGA("a;;b", -1, 1);
  EXPECT_NEAR(con().now() - t0, 2.1, 1e-9);
  // What the display showed while the notice waited for the key.
  script().key(' ');
  TB_UWAGA("a;;b", 0, 1);
  grids_.push_back(script().shown());
  EXPECT_EQ(cells(0, 21, 0, 1), "┌");
  EXPECT_EQ(cells(0, 22, 1, 78).find_first_not_of(' '), 38u);  // "a" centred in 78 columns from column 1
  EXPECT_EQ(cells(0, 23, 39, 1), "b");
  EXPECT_EQ(cells(0, 24, 0, 1), "└");
  EXPECT_EQ(con().screen_text().find("└"), std::string::npos);  // restored
}

TEST_F(InfoKeysTest, InformationKeysAreBound) {
  INST_BAJERY();
  for (int n : {5, 6, 7}) EXPECT_TRUE(con().bindings().bound(con::function_key(n, false, false, true)));
  xb::memvar::make_public("WERSJA_TB") = Value("6.0");
  script().key(' ');
  con().bindings().find(con::function_key(5, false, false, true))->call({});
  grids_.push_back(script().shown());
  EXPECT_NE(cells(0, 3, 2, 76).find("Szczegółowa wersja modułu : 6.0"), std::string::npos);
  EXPECT_NE(cells(0, 5, 2, 76).find("Brak specjalnych informacji."), std::string::npos);
}

// Alt+F6 inside a sub-menu of the running tool: the routines run from C++
// are on the call stack, and the key lists them from the second caller on.
TEST_F(InfoKeysTest, CallersKeyListsTheRunningRoutines) {
  std::vector<std::string> stack;
  con().bindings().bind(K_F10, xb::make_block([&stack](xb::Args) {
    stack = xb::call_stack();
    return Value();
  }));
  script().key('1');    // top menu: "1 Kontrole bazy danych"
  script().key('1');    // "1 Kontrola strony WN i MA"
  script().key(K_F10);
  script().key(K_ESC);  // back out of both sub-menus
  script().key(K_ESC);
  script().key(K_ESC);  // the top menu's first entry ends the work
  OLMAR();
  EXPECT_EQ(stack, (std::vector<std::string>{"VACHOICE", "K_STR", "KOBD", "MENUSPR", "OLMAR"}));

  INST_BAJERY();
  script().key(' ');
  {
    xb::CallFrame olmar("OLMAR"), menu("MENUSPR"), list("VACHOICE");
    con().bindings().find(con::function_key(6, false, false, true))->call({});
  }
  grids_.push_back(script().shown());
  EXPECT_EQ(cells(0, 3, 6, 20), " VACHOICE    :    0 ");
  EXPECT_EQ(cells(0, 4, 6, 20), " MENUSPR     :    0 ");
  EXPECT_EQ(cells(0, 5, 6, 20), " OLMAR       :    0 ");
  EXPECT_EQ(cells(0, 6, 6, 20), std::string(20, ' '));
}

TEST_F(InfoKeysTest, MemoryRowShowsWhatTheSystemReports) {
  struct Case {
    std::optional<plat::MemoryFigures> figures;
    const char* row;
  } cases[] = {
      {plat::MemoryFigures{99999, 999}, "Pamięć :  Ogólnie 99999 KB   Najw. blok 999 KB   DOS= nie dotyczy"},
      {plat::MemoryFigures{8123456, 8123456}, "Pamięć :  Ogólnie  7933 MB   Najw. blok   8 GB   DOS= nie dotyczy"},
      {plat::MemoryFigures{100000, 1000}, "Pamięć :  Ogólnie    98 MB   Najw. blok   1 MB   DOS= nie dotyczy"},
      {std::nullopt, "Pamięć :  system nie podaje wielkości wolnej pamięci"},
  };
  for (const Case& c : cases) EXPECT_EQ(memory_line(c.figures), xb::pl(c.row));

  // The box on this machine: real figures in the pictures, or the notice.
  script().key(' ');
  DISP_LAY_W();
  grids_.push_back(script().shown());
  std::string row = cells(0, 8, 4, 70);
  if (plat::memory_figures())
    EXPECT_TRUE(std::regex_search(row, std::regex("^Pamięć :  Ogólnie [ 0-9]{5} [KMGT]B   Najw\\. blok [ 0-9]{3} "
                                                  "[KMGT]B   DOS= nie dotyczy")))
        << row;
  else
    EXPECT_NE(row.find("system nie podaje"), std::string::npos) << row;
}

TEST_F(InfoKeysTest, RowSaveAndCodes) {
  con().write_at(24, 0, "dol");
  std::string saved = CLEAR24(Value(), -1);
  EXPECT_EQ(rows(24, 24)[0], "");
  LINIA24(Value(saved), -1);
  EXPECT_EQ(rows(24, 24)[0], "dol");
  EXPECT_EQ(DEKOD(KOD("Ab\xA5")), "Ab\xA5");
}

TEST_F(InfoKeysTest, ScreenSwitch) {
  SWITCH5025();
  EXPECT_EQ(con().screen_rows(), 50);
  SWITCH5025();
  EXPECT_EQ(con().screen_rows(), 25);
}

}  // namespace
}  // namespace fk
