// The look-up list over a real indexed table: incremental search in PL852
// order, the Tab callback, Ctrl+PgUp/PgDn, the mouse, an empty scope and a
// short scope.
#include "registers/lookup_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.h"
#include "registers/list_context.h"
#include "registers/register_fixture.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "ui/colors.h"
#include "ui/dropdown.h"
#include "xbase/strfun.h"

namespace reg {
namespace {

using xb::Value;

class LookupTest : public testing::RegisterTest {
 protected:
  // Defines DS_KODY, the line routine the tests' lists call, taking the screen row as argument 0;
  // the highlight test redefines it under the same name to record each draw.
  LookupTest() {
    // The line routine: the name at the list's left column.
    xb::routines::define("DS_KODY", [this](xb::Args a) {
      // Column 11 is one right of the list's left edge (10), which holds the current line's mark
      // ('>').
      con().write_at(int(xb::arg(a, 0).num_or(0)), 11, field_text(areas_.selected_area(), "NAZWA"));
      return Value();
    });
  }
  // Names whose PL852 order differs from their byte order.
  dbf::WorkArea& names() {
    std::vector<std::pair<std::string, std::string>> rows;
    const char* list[] = {"ŻABA", "LAS", "ŁAN", "ALA", "ĄBC", "ŁOŚ", "BABA", "ĆMA", "CEL", "ZEBRA", "DOM"};
    int n = 0;
    // Keys run "1" to "11" in list order; xb::pl gives each name in the table's encoding, which
    // current() turns back to UTF-8.
    for (const char* name : list) rows.push_back({std::to_string(++n), xb::pl(name)});
    return table(rows, "NAZWA");
  }
  // The list's lines take rows 3 to 8; the frame's bottom line, row 9, carries the five-character
  // search field from column 10.
  LookupSpec spec() {
    LookupSpec s;
    s.top = 3;
    s.left = 10;
    s.bottom = 8;
    s.right = 40;
    s.name = "KODY";
    s.search = true;
    s.handler = "Szuklit";
    s.search_length = 5;
    s.search_column = 10;
    return s;
  }
  // Trailing blanks are trimmed, so the UTF-8 result compares straight with the literals in the
  // tests.
  std::string current(dbf::WorkArea& a) { return xb::cp852_to_utf8(std::string(xb::rtrim(field_text(a, "NAZWA")))); }
};

TEST_F(LookupTest, TypedLettersSeekInPolishOrderAndAWrongLetterIsRefused) {
  struct Case {
    const char* typed;  // UTF-8
    std::vector<int> then;
    const char* chosen;
    int tones;
  } cases[] = {
      {"ł", {}, "ŁAN", 0},
      {"łO", {}, "ŁOŚ", 0},
      {"łO", {con::K_BS}, "ŁAN", 0},
      {"l", {}, "LAS", 0},
      {"ż", {}, "ŻABA", 0},
      {"ć", {}, "ĆMA", 0},
      {"ą", {}, "ĄBC", 0},
      {"bq", {}, "BABA", 1},
      {"z", {con::K_DOWN}, "ŻABA", 0},
  };
  // Each case closes the areas and deletes KODY.DBF and KODY.NTX before rebuilding, so every case
  // starts on a new table whose record pointer has not been moved by an earlier case.
  for (const Case& c : cases) {
    areas_.close_all();
    std::filesystem::remove(dir_.file("KODY.DBF"));
    std::filesystem::remove(dir_.file("KODY.NTX"));
    dbf::WorkArea& a = names();
    // Tones are counted from here, so only the ones this case causes are checked. In "bq", 'b'
    // finds BABA, no name follows "B" with 'q', so one tone sounds and BABA stays; in "z", Down
    // from ZEBRA gives ŻABA because PL852 puts Ż after Z.
    const int tones = script().tone_count();
    script().text(c.typed);
    for (int k : c.then) script().key(k);
    script().key(con::K_ENTER);
    EXPECT_EQ(EWIDTAB(spec()), 1) << c.typed;
    EXPECT_EQ(current(a), c.chosen) << c.typed;
    EXPECT_EQ(script().tone_count() - tones, c.tones) << c.typed;
  }
}

// The F10 snapshot is taken while the list is open; after Esc the live screen must show the text
// the list covered and none of the list.
TEST_F(LookupTest, SearchTextShowsWhileTypingAndTheScreenComesBack) {
  names();
  con().write_at(5, 20, "pod spodem");
  capture_on(con::K_F10);
  script().text("łO");
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(EWIDTAB(spec()), 0);
  const std::string shown = snapshot();
  EXPECT_NE(shown.find("ŁO"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ŁOŚ"), std::string::npos) << shown;
  EXPECT_NE(con().screen_row(5).find("pod spodem"), std::string::npos);
  EXPECT_EQ(con().screen_text().find("ŁOŚ"), std::string::npos);
}

TEST_F(LookupTest, EmptiedSearchTextGivesBackWhatTheFieldCovered) {
  names();
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().text("ł");
  script().key(con::K_F10);
  script().key(con::K_BS);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(EWIDTAB(spec()), 0);
  // The field is on the row below the list (the frame's bottom line).
  const std::string before = snapshots_.at(0).at(9), typed = snapshots_.at(1).at(9), emptied = snapshots_.at(2).at(9);
  EXPECT_NE(typed.find("Ł"), std::string::npos) << typed;
  EXPECT_EQ(emptied, before);
}

TEST_F(LookupTest, AnErrorInTheListLeavesItOnTheScreenForTheErrorHandler) {
  names();
  con().write_at(5, 20, "pod spodem");
  // F9 raises ErrorBreak from inside the list, after Down has moved it.
  con().bindings().bind(con::K_F9, xb::make_block([](xb::Args) -> Value { throw xb::ErrorBreak(xb::Error{}); }));
  script().key(con::K_DOWN);
  script().key(con::K_F9);
  EXPECT_THROW(EWIDTAB(spec()), xb::ErrorBreak);
  const std::string shown = con().screen_text();
  // The list is not cleared when the error leaves, so the covered text is still hidden and the
  // list's lines still show.
  EXPECT_EQ(shown.find("pod spodem"), std::string::npos) << shown;
  EXPECT_NE(shown.find("BABA"), std::string::npos) << shown;
  // A list started afterwards runs and gives the screen back.
  script().key(con::K_ESC);
  EXPECT_EQ(EWIDTAB(spec()), 0);
}

TEST_F(LookupTest, CurrentLineIsDrawnInTheHighlightColourWithItsMark) {
  names();
  struct Draw {
    int row;
    bool highlight;
    con::Attr attr;
    uint8_t mark;
  };
  std::vector<Draw> draws;
  // Argument 2 of the line routine says whether the line is the current one; the colour and the
  // cell at column 10 are read while it draws.
  xb::routines::define("DS_KODY", [&](xb::Args a) {
    const int row = int(xb::arg(a, 0).num_or(0));
    draws.push_back({row, xb::arg(a, 2).bool_or(false), con().standard_attr(), con().cell(row, 10).ch});
    return Value();
  });
  script().key(con::K_DOWN);
  script().key(con::K_ESC);
  EXPECT_EQ(EWIDTAB(spec()), 0);
  int highlighted = 0;
  for (const Draw& d : draws) {
    if (!d.highlight) {
      EXPECT_NE(d.attr, ui::color_attr("C_1")) << d.row;
      continue;
    }
    ++highlighted;
    EXPECT_EQ(d.attr, ui::color_attr("C_1")) << d.row;
    EXPECT_EQ(d.mark, '>') << d.row;
  }
  // With ALA current at first and ĄBC after Down, two highlighted draws occur and no other draw
  // uses C_1.
  EXPECT_EQ(highlighted, 2);  // the first line, then the second after Down
}

TEST_F(LookupTest, TabCallbackGetsTheListVariablesAndMayNarrowTheScope) {
  dbf::WorkArea& a = names();
  LookupSpec s = spec();
  int called = 0;
  // The block gets 15 arguments; replacing argument 4 with a block that answers "Ł" narrows the
  // list to names starting with Ł, so the later End lands on ŁOŚ and LAS is no longer shown.
  s.tab = Value(xb::make_block([&](xb::Args args) {
    ++called;
    EXPECT_EQ(args.size(), 15u);
    EXPECT_EQ(args[0].num(), 3);   // X_WP
    EXPECT_EQ(args[6].str(), "KODY");
    args[4] = Value(xb::make_block([](xb::Args) { return Value(xb::pl("Ł")); }));
    return Value();
  }));
  capture_on(con::K_F10);
  script().key(con::K_END);
  script().key(con::K_TAB);
  script().key(con::K_F10);
  script().key(con::K_END);
  script().key(con::K_ENTER);
  EXPECT_EQ(EWIDTAB(s), 1);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(current(a), "ŁOŚ");
  const std::string shown = snapshot();
  EXPECT_NE(shown.find("ŁAN"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("LAS"), std::string::npos) << shown;
}

TEST_F(LookupTest, CtrlPgUpAndCtrlPgDnGoToTheFirstAndLastRecord) {
  dbf::WorkArea& a = names();
  struct Case {
    bool search;
    std::vector<int> keys;
    const char* chosen;
  } cases[] = {
      {false, {con::K_CTRL_PGDN}, "ŻABA"},
      {false, {con::K_CTRL_PGDN, con::K_CTRL_PGUP}, "ALA"},
      {true, {'d', con::K_CTRL_PGUP}, "ALA"},
      {true, {'d', con::K_CTRL_PGUP, 'b'}, "BABA"},  // the search text was dropped
      {true, {'a', con::K_CTRL_PGDN}, "ŻABA"},
  };
  // All cases share one table, so each rewinds it with go_top before its keys run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    LookupSpec s = spec();
    s.search = c.search;
    // A list without search runs with no handler name.
    if (!c.search) s.handler.clear();
    ASSERT_TRUE(a.go_top().is_ok());
    for (int k : c.keys) script().key(k);
    script().key(con::K_ENTER);
    EXPECT_EQ(EWIDTAB(s), 1);
    EXPECT_EQ(current(a), c.chosen);
  }
}

TEST_F(LookupTest, DoubleClickChoosesTheClickedRecordAndClickMovesThere) {
  dbf::WorkArea& a = names();
  LookupSpec s = spec();
  s.search = false;
  s.handler.clear();
  // The first line is row 3, so with ALA at the top row 5 is BABA; Down gives CEL, and the
  // double-click on row 4 chooses ĄBC.
  script().mouse(con::K_LBUTTONDOWN, 5, 15);  // third line
  script().key(con::K_DOWN);
  script().mouse(con::K_LDBLCLK, 4, 15);      // second line
  EXPECT_EQ(EWIDTAB(s), 1);
  EXPECT_EQ(current(a), "ĄBC");
  // The second list opens with ĄBC on row 3, so BABA, CEL and ĆMA follow on rows 4 to 6 and this
  // click makes ĆMA current.
  script().mouse(con::K_LBUTTONDOWN, 6, 15);
  script().key(con::K_ENTER);
  EXPECT_EQ(EWIDTAB(s), 1);
  EXPECT_EQ(current(a), "ĆMA");  // the list opened on ĄBC, its first line
}

TEST_F(LookupTest, EmptyScopeSaysSoAndShortScopeShrinksTheFrame) {
  dbf::WorkArea& a = names();
  // Record 2 is current before the empty scope, so the test can see the list leave the record
  // pointer where it was.
  ASSERT_TRUE(a.go_to(2).is_ok());
  LookupSpec s = spec();
  // No name starts with "X": the list answers 0 at once and shows its "Brak pozycji." message
  // instead of opening.
  s.scope = Value(xb::make_block([](xb::Args) { return Value("X"); }));
  EXPECT_EQ(EWIDTAB(s), 0);
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_NE(con().screen_text().find("Brak pozycji."), std::string::npos);
  s.scope = Value(xb::make_block([](xb::Args) { return Value(xb::pl("Ł")); }));
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(EWIDTAB(s), 0);
  // Two records: the frame closes under the second line (row 5).
  EXPECT_NE(snapshots_.at(0).at(5).find("└"), std::string::npos) << snapshot();
  EXPECT_EQ(snapshots_.at(0).at(9).find("└"), std::string::npos) << snapshot();
}

}  // namespace
}  // namespace reg

namespace reg {
namespace {

// The table hints of entry fields run in the look-up list once the register
// layer is there: typed letters search, the caller's key actions still work.
TEST_F(LookupTest, TableHintRunsInTheLookupListWithSearchAndKeyActions) {
  // A table of 30 records whose KOD is read as five digits, so typed "00017" seeks record 17.
  dbf::WorkArea& a = numbered(30);
  ui::HintList h;
  h.line = xb::make_block([this](xb::Args) {
    return Value(field_text(areas_.selected_area(), "KOD") + " " + field_text(areas_.selected_area(), "NAZWA"));
  });
  h.header = "Kod   Nazwa";
  h.order = 1;
  h.search_length = 5;
  h.search_column = 1;
  h.always_list = true;
  int tabs = 0;
  // Each key action gets its arguments by reference: the Tab action changes argument 1, the list
  // title; the F3 action sets argument 2 to false.
  h.keys = Value::array({Value::array({Value(con::K_TAB), Value(xb::make_block([&](xb::Args args) {
                                         ++tabs;
                                         args[1] = Value("Inny tytul");
                                         return Value();
                                       }))}),
                         Value::array({Value(con::K_F3), Value(xb::make_block([](xb::Args args) {
                                         args[2] = Value(false);
                                         return Value();
                                       }))})});
  script().text("00017");
  script().key(con::K_TAB);
  script().key(con::K_ENTER);
  EXPECT_EQ(ui::MYDBLIST(h), ui::kHintChosen);
  EXPECT_EQ(a.recno(), 17u);
  EXPECT_EQ(tabs, 1);
  // Record 5 is made current first so the test can see the cancelled list put it back, even after
  // Down moved within the list.
  ASSERT_TRUE(a.go_to(5).is_ok());
  script().key(con::K_DOWN);
  script().key(con::K_F3);  // the action closes the list as Esc does
  EXPECT_EQ(ui::MYDBLIST(h), ui::kHintCancelled);
  EXPECT_EQ(a.recno(), 5u);
  // Keys from h.keys are bound only while the list runs; none outlasts it.
  EXPECT_FALSE(con().bindings().bound(con::K_F3));
}

}  // namespace
}  // namespace reg
