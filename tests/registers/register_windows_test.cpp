// Register windows: two registers open in windows of their own, each with
// its own record and order; asking for an open one brings it to the top,
// the list "Aktywne ewidencje" brings one back that stepped aside;
// CHECKMTEWID answers the windows open; a window that cannot open tells
// why; the placement is kept per title.
#include "registers/register_windows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "menu_fixture.h"
#include "platform/registry.h"
#include "session/end_of_work.h"
#include "session/window_placement.h"
#include "xbase/routine_names.h"

namespace reg {
namespace {

using xb::Value;

class RegisterWindowsTest : public testing::MenuTest {
 protected:
  RegisterWindowsTest() {
    plat::registry::set_folder(dir_.file("reg"));
    // F5: the register in code order; F6: in name order from the top.
    dict_add(Dict::Actions, Value(-4), block([this] {
               MTEWIDENGR(spec(), true);
               return Value();
             }),
             Value("Kody"), Value(), Value(), Value());
    dict_add(Dict::Actions, Value(-5), block([this] {
               EXPECT_TRUE(areas_.area(1)->set_order(2).is_ok());
               EXPECT_TRUE(areas_.area(1)->go_top().is_ok());
               MTEWIDENGR(spec(), true);
               return Value();
             }),
             Value("Nazwy"), Value(), Value(), Value());
    // At every capture: record, order, the window on top, the open windows.
    record([this] {
      std::string open;
      const Value titles = CHECKMTEWID();
      for (const Value& t : titles.items()) open += (open.empty() ? "" : ",") + t.str();
      return std::to_string(areas_.area(1)->order_number()) + " [" + current_window_title() + "] {" + open + "}";
    });
  }
  ~RegisterWindowsTest() override { plat::registry::set_folder({}); }
};

TEST_F(RegisterWindowsTest, TwoWindowsKeepTheirOwnAreasAndTheListBringsTheFirstBack) {
  script().key(con::K_F5);         // window "Kody"
  script().key('n');               // the page's foot: record 10
  for (int i = 0; i < 4; ++i) script().key(con::K_DOWN);
  script().key(kCapture);          // 0: record 14 in code order
  script().key(con::K_F6);         // window "Nazwy" over it
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key(kCapture);          // 1: "Nazwa 11" in name order
  script().key(con::K_F5);         // "Kody" is open: it comes to the top
  script().key(kCapture);          // 2: Kody again, its record and order
  script().key(con::K_ESC);        // closes "Kody"
  script().key(kCapture);          // 3: the first register, "Nazwy" open aside
  script().key(con::alt_letter('f'), con::kModAlt);
  script().key(con::K_END);
  script().key(con::K_ENTER);      // "Aktywne ewidencje"
  script().key(con::K_ENTER);      // "Nazwy", the only one
  script().key(kCapture);          // 4: Nazwy back at its record and line
  script().key(con::K_ESC);
  script().key(kCapture);          // 5: no window open
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), true);
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_EQ(seen_[0], "14 1 [Kody] {Kody}");
  EXPECT_EQ(seen_[1], "11 2 [Nazwy] {Kody,Nazwy}");
  EXPECT_EQ(seen_[2], "14 1 [Kody] {Kody,Nazwy}");
  EXPECT_EQ(seen_[3], "1 1 [] {Nazwy}");
  EXPECT_EQ(seen_[4], "11 2 [Nazwy] {Nazwy}");
  EXPECT_EQ(seen_[5], "1 1 [] {}");
  // The window's title on its frame; its menu line under it; the current
  // record on the last line of its page (row 1 + 3 + 9).
  EXPECT_NE(snapshots_[2][0].find("Kody"), std::string::npos) << snapshot(2);
  EXPECT_EQ(snapshots_[2][1].find("Szukaj"), 3u) << snapshot(2);  // after the frame's "│"
  EXPECT_NE(snapshots_[2][13].find(">00014 Nazwa 14"), std::string::npos) << snapshot(2);
  EXPECT_NE(snapshots_[4][0].find("Nazwy"), std::string::npos) << snapshot(4);
  EXPECT_NE(snapshots_[4][6].find("00011 Nazwa 11"), std::string::npos) << snapshot(4);
  EXPECT_EQ(CHECKMTEWID().items().size(), 0u);
  // The end of work and a change of data set ask the same by name.
  EXPECT_TRUE(xb::routines::call(xb::rn::CHECKMTEWID).is_array());
}

TEST_F(RegisterWindowsTest, EndOfWorkListsTheOpenWindowsAndBringsOneBack) {
  constexpr int kEnd = -37;  // Alt+F8: the end of work asked from the first register
  std::vector<bool> ended;
  con().bindings().bind(kEnd, xb::make_block([&](xb::Args) {
    ended.push_back(session::KONIECPRACY());
    return Value();
  }));
  script().key(con::K_F5);    // "Kody"
  script().key(con::K_F6);    // "Nazwy" over it
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);  // "Nazwa 11"
  script().key(con::K_F5);    // "Kody" to the top, "Nazwy" aside
  script().key(con::K_ESC);   // "Kody" closed
  script().key(kEnd);         // the end of work lists "Nazwy" ...
  script().key(kCapture);     // 0: the list
  script().key(con::K_ENTER); // ... and brings it back
  script().key(kCapture);     // 1: "Nazwy" at its record
  script().key(con::K_ESC);   // closed: the end of work still says no
  script().key(kEnd);         // nothing open: the question of the end
  script().key(con::K_ESC);   // "Nie"
  script().key(con::K_ESC);
  MTEWIDENGR(spec(), true);
  EXPECT_EQ(ended, (std::vector<bool>{false, false}));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_NE(snapshot(0).find("należy zamknąć"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("Nazwy"), std::string::npos) << snapshot(0);
  EXPECT_EQ(seen_[1], "11 2 [Nazwy] {Nazwy}");
  EXPECT_EQ(CHECKMTEWID().items().size(), 0u);
}

TEST_F(RegisterWindowsTest, AWindowWhoseTableCannotBeOpenedAgainDoesNotRunItsAction) {
  const std::vector<dbf::FieldDef> f = {{"X", 'C', 3, 0}};
  ASSERT_TRUE(dbf::Table::create(dir_.file("INNE.DBF"), f).is_ok());
  ASSERT_TRUE(areas_.use(2, dir_.file("INNE.DBF"), "INNE", dbf::OpenMode{true, false}).is_ok());
  areas_.select(1);
  ASSERT_TRUE(areas_.area(1)->go_to(7).is_ok());
  const SavedAreas saved = MTSAVEAREAS();
  ASSERT_TRUE(areas_.close(2).is_ok());
  std::filesystem::rename(dir_.file("INNE.DBF"), dir_.file("INNE.OLD"));
  ASSERT_TRUE(areas_.area(1)->go_to(2).is_ok());
  bool ran = false;
  script().key(kCapture);  // the message
  script().key(con::K_ENTER);
  EXPECT_FALSE(MASTERMTEWID(block([&] {
                              ran = true;
                              return Value();
                            }),
                            "Inne", saved));
  EXPECT_FALSE(ran);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_NE(snapshot(0).find("nie zostało otwarte"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("INNE"), std::string::npos) << snapshot(0);
  EXPECT_EQ(CHECKMTEWID().items().size(), 0u);
  EXPECT_EQ(areas_.area(1)->recno(), 2u);  // the caller's position as it was
  EXPECT_EQ(con().window_stack().size(), 1u);
}

TEST_F(RegisterWindowsTest, ARequestedWindowOpensOrTheUserIsToldWhy) {
  dict_add(Dict::Actions, Value(-6), nothing(), Value("Zamknięta"), Value(), block([] { return Value(false); }),
           Value());
  dict_add(Dict::Actions, Value(-7), nothing(), Value("Bez prawa"), Value(2), Value(), Value());
  dict_add(Dict::Actions, Value(-8), Value(7), Value("Bez akcji"), Value(), Value(), Value());
  struct Case {
    int key;
    const char* told;
  };
  for (Case c : {Case{-9, "Nie ma ewidencji pod klawiszem F10"}, Case{-6, "jest w tej chwili niedostępna"},
                 Case{-7, "Brak uprawnień"}, Case{-8, "czynności do uruchomienia"}}) {
    SCOPED_TRACE(c.key);
    snapshots_.clear();
    script().key(kCapture);
    script().key(con::K_ENTER);
    EXPECT_FALSE(EWGRDOMT(Value(c.key)));
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_NE(snapshot(0).find(c.told), std::string::npos) << snapshot(0);
    EXPECT_EQ(CHECKMTEWID().items().size(), 0u);
  }
  // One that may open does: its action runs in a window of its own.
  std::optional<con::WindowInfo> inside;
  dict_add(Dict::Actions, Value(-3), block([&] {
             inside = con().window_info(con().current_window());
             return Value();
           }),
           Value("Otwarta....."), Value(), Value(), Value());
  EXPECT_TRUE(EWGRDOMT(Value(-3)));
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->title, "Otwarta");
  EXPECT_EQ(std::pair(inside->top, inside->left), std::pair(1, 1));
  EXPECT_EQ(std::pair(inside->rows, inside->cols), std::pair(24, 79));
}

TEST_F(RegisterWindowsTest, PlacementIsKeptPerTitle) {
  // On a screen of 50 rows a window of 24 may stand lower.
  con().set_mode(50, 80);
  const session::WindowPlacement kept = session::window_placement();
  session::window_placement().left = 0;
  session::window_placement().top = 10 * session::kCellHeight;
  ASSERT_TRUE(session::SETWINPROPERTY("Kody"));
  session::window_placement() = kept;
  std::vector<std::pair<int, int>> at;
  for (const char* title : {"Kody", "Nowe", "Kody"}) {
    EXPECT_TRUE(EWGRDOMT(Value(), block([&] {
                           const auto w = con().window_info(con().current_window());
                           at.push_back({w->top, w->left});
                           return Value();
                         }),
                         Value(title)));
  }
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{11, 1}, {1, 1}, {11, 1}}));
  // Each kept under its title; the console window's own placement is left
  // as it was.
  const Value nowe = session::GETWINPROPERTY("Nowe");
  ASSERT_TRUE(nowe.is_array());
  EXPECT_EQ(nowe.items()[1].num(), 0);
  EXPECT_EQ(session::GETWINPROPERTY("Kody").items()[1].num(), 10 * session::kCellHeight);
  session::window_placement() = kept;
}

}  // namespace
}  // namespace reg
