// Pick list and prompt menu through the headless console.
#include <gtest/gtest.h>

#include "console/headless_fixture.h"
#include "console/widgets/pick_list.h"
#include "console/widgets/prompt_menu.h"
#include "xbase/cp852.h"

namespace con {
namespace {

using xb::pl;

// Each test builds its own lists, feeds keys and mouse events through script() before calling
// run(), and reads the screen back with rows() and attr_at(); run() answers the chosen item
// counting from 1, or 0 when nothing is chosen.
class PickListTest : public testing::HeadlessTest {
 protected:
  // The nine towns are converted to CP852 with pl, and the tests rely on this order: Łódź is item
  // 3, Lublin 4, Warszawa 6, Zabrze 7, Żyrardów 8 and Źródła 9.
  std::vector<std::string> towns() {
    return {pl("Gdańsk"), pl("Kraków"), pl("Łódź"), pl("Lublin"), pl("Poznań"), pl("Warszawa"),
            pl("Zabrze"), pl("Żyrardów"), pl("Źródła")};
  }
};

TEST_F(PickListTest, FirstLetterChoiceWithPolishLetters) {
  struct Case {
    const char* typed;  // UTF-8
    int expected;
  } cases[] = {
      {"Ł", 3}, {"ł", 3}, {"Ż", 8}, {"ż", 8}, {"ź", 9}, {"l", 4}, {"z", 7}, {"k", 2},
  };
  // A letter goes to the first item that starts with it in either case, and Polish letters are
  // letters of their own. So "l" reaches Lublin (4), not Łódź (3), and "z" reaches Zabrze (7),
  // while "ż" gives 8 and "ź" gives 9.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.typed);
    PickList list(con(), 2, 10, 6, 25, towns());
    // With letter_selects on, a matching letter ends run() at once, so no Enter is scripted for
    // these cases.
    list.set_letter_selects(true);
    script().text(tc.typed);
    EXPECT_EQ(list.run(), tc.expected);
  }
}

TEST_F(PickListTest, LetterMovesWithoutChoosingByDefault) {
  PickList list(con(), 2, 10, 6, 25, towns());
  // Without letter_selects the letter only moves the bar to Żyrardów, and the Enter after it makes
  // the choice.
  script().text("ż");
  script().key(K_ENTER);
  EXPECT_EQ(list.run(), 8);
  // Scrolled so that the chosen item is on the last row of the rectangle.
  EXPECT_EQ(rows(2, 6)[4].substr(10), "Żyrardów");
  EXPECT_EQ(list.first_shown(), 4);
}

TEST_F(PickListTest, StartsAtTheGivenItemOnTheGivenRow) {
  PickList list(con(), 2, 10, 6, 25, towns());
  script().key(K_ENTER);
  // Item 8 is placed on row 2 of the window, counting from 0, so first_shown is 8 - 2 = 6 and the
  // item lands on screen row 2 + 2 = 4.
  EXPECT_EQ(list.run(8, 2), 8);
  EXPECT_EQ(list.first_shown(), 6);
  EXPECT_EQ(rows(4, 4)[0].substr(10), "Żyrardów");
  // The current item is drawn in the enhanced attribute.
  EXPECT_EQ(con().attr_at(4, 10), con().enhanced_attr());
}

TEST_F(PickListTest, MovesSkipItemsThatAreNotSelectable) {
  PickList list(con(), 0, 0, 9, 15, towns());
  // Only the first four items get flags here. Item 4 is marked selectable, so Down from item 1
  // passes over items 2 and 3 and stops on it.
  list.set_selectable({true, false, false, true});
  script().key(K_DOWN);   // Kraków and Łódź skipped
  script().key(K_ENTER);
  EXPECT_EQ(list.run(), 4);
  PickList again(con(), 0, 0, 9, 15, towns());
  again.set_selectable({true, false, false, true});
  script().text("ł");     // not selectable: no move
  script().key(K_UP);     // already first
  script().key(K_ENTER);
  EXPECT_EQ(again.run(), 1);
}

TEST_F(PickListTest, EscAndLeftAbort) {
  // Down runs first so the bar is off item 1, and each of the three keys still ends the run with 0
  // rather than with the current item.
  for (int key : {K_ESC, K_LEFT, K_RIGHT}) {
    PickList list(con(), 0, 0, 4, 15, towns());
    script().key(K_DOWN);
    script().key(key);
    EXPECT_EQ(list.run(), 0);
  }
}

TEST_F(PickListTest, PagingAndEnds) {
  struct Case {
    std::vector<int> keys;
    int expected;
  } cases[] = {
      {{K_PGDN}, 6}, {{K_PGDN, K_PGDN}, 9}, {{K_END}, 9}, {{K_END, K_HOME}, 1},
      {{K_END, K_DOWN}, 9}, {{K_CTRL_PGDN, K_PGUP}, 4},
  };
  // Each page key moves by the five visible rows and stops at the ends. PgDn goes from 1 to 6, and
  // a second PgDn stops at 9. End followed by Down stays on 9. Ctrl+PgDn reaches 9, and PgUp from
  // there gives 9 - 5 = 4.
  for (const Case& tc : cases) {
    PickList list(con(), 0, 0, 4, 15, towns());
    for (int k : tc.keys) script().key(k);
    script().key(K_ENTER);
    EXPECT_EQ(list.run(), tc.expected);
  }
}

TEST_F(PickListTest, KeyRoutineDecidesWithTheMode) {
  PickList list(con(), 0, 0, 4, 15, towns());
  std::vector<int> modes;
  // The routine records every mode it is called with, and its return value tells the list what to
  // do next.
  list.set_key_routine([&](PickList& p, int mode) {
    modes.push_back(mode);
    if (mode == AC_HITBOTTOM) return int(AC_ABORT);
    if (mode == AC_EXCEPT && p.last_key() == K_ENTER) return int(AC_SELECT);
    // A printable key answered with AC_GOTO moves the bar to the item starting with that key: "w"
    // reaches Warszawa, 6, and the Enter answered with AC_SELECT then returns it.
    if (mode == AC_EXCEPT && p.last_key() >= 32) return int(AC_GOTO);
    return int(AC_CONT);
  });
  script().text("w");      // AC_GOTO: Warszawa
  script().key(K_ENTER);   // AC_SELECT
  EXPECT_EQ(list.run(), 6);
  // Idle only while no key waits: the typed-ahead keys come straight on.
  EXPECT_EQ(modes, (std::vector<int>{AC_IDLE, AC_EXCEPT, AC_EXCEPT}));

  PickList again(con(), 0, 0, 4, 15, towns());
  // End puts the bar on item 9, Down then tries to go past it, and the list reports AC_HITBOTTOM
  // to the routine.
  again.set_key_routine([](PickList&, int mode) { return mode == AC_HITBOTTOM ? int(AC_ABORT) : int(AC_CONT); });
  script().key(K_END);
  script().key(K_DOWN);  // runs into the end: the routine aborts
  EXPECT_EQ(again.run(), 0);
}

TEST_F(PickListTest, RuntimeBlockAsKeyRoutine) {
  PickList list(con(), 0, 0, 4, 15, towns());
  std::vector<int> seen;
  // The block receives the mode as its first argument and the current item as its second. It is
  // called once idle on item 1 and once with AC_EXCEPT for Enter on item 2. Down moves the bar
  // without calling it, because seen holds only two entries.
  list.set_key_block(xb::make_block([&](xb::Args a) -> xb::Value {
    seen.push_back(int(a[1].num()));
    return a[0].num() == double(AC_EXCEPT) ? xb::Value(int(AC_SELECT)) : xb::Value(int(AC_CONT));
  }));
  script().key(K_DOWN);
  script().key(K_ENTER);
  EXPECT_EQ(list.run(), 2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(PickListTest, NothingSelectableAnswersZero) {
  PickList list(con(), 0, 0, 4, 15, towns());
  list.set_selectable(std::vector<bool>(9, false));
  // No key is scripted, so run() has to answer 0 without reading input once no item can be chosen.
  EXPECT_EQ(list.run(), 0);
}

TEST_F(PickListTest, MouseChoice) {
  con().set_event_mask(INKEY_ALL);
  PickList list(con(), 5, 10, 9, 25, towns());
  // The list's top row is 5, so a click on row 7 is its third row. A single click only moves the
  // bar, and Enter chooses.
  script().mouse(K_LBUTTONDOWN, 7, 12);  // third row: Łódź
  script().key(K_ENTER);
  EXPECT_EQ(list.run(), 3);
  PickList again(con(), 5, 10, 9, 25, towns());
  // A double click on row 8, the fourth row, chooses Lublin with no Enter.
  script().mouse(K_LDBLCLK, 8, 12);
  EXPECT_EQ(again.run(), 4);
  PickList outside(con(), 5, 10, 9, 25, towns());
  script().mouse(K_LDBLCLK, 12, 12);  // below the list: ignored
  script().key(K_ESC);
  EXPECT_EQ(outside.run(), 0);
}

TEST_F(PickListTest, BoundKeyRunsItsBlockAndTheListGoesOn) {
  int calls = 0;
  // The bound block captures the local calls by reference, which is why the binding is cleared
  // before the test ends.
  con().bindings().bind(K_F2, xb::make_block([&](xb::Args) -> xb::Value {
    ++calls;
    return {};
  }));
  PickList list(con(), 0, 0, 4, 15, towns());
  script().key(K_F2);
  script().key(K_ENTER);
  // The F2 block runs and the list goes on, so the Enter still chooses item 1.
  EXPECT_EQ(list.run(), 1);
  EXPECT_EQ(calls, 1);
  con().bindings().clear();
}

// --- prompt menu ----------------------------------------------------------------

class PromptMenuTest : public testing::HeadlessTest {
 protected:
  // The menu has four prompts on row 1 at columns 2, 12, 26 and 36, each with the message shown on
  // row 24 while it is current.
  PromptMenu menu() {
    PromptMenu m;
    m.add(1, 2, pl("Kontrole"), pl("Sprawdzenie sald"));
    m.add(1, 12, pl("Indeksowanie"), pl("Odtworzenie indeksów"));
    m.add(1, 26, pl("Łączenie"), pl("Łączenie zbiorów"));
    m.add(1, 36, pl("Zakończenie"), pl("Koniec pracy"));
    m.set_message_row(24, true);
    return m;
  }
};

TEST_F(PromptMenuTest, KeysHotKeysAndWrap) {
  struct Case {
    std::vector<int> keys;
    bool wrap;
    int expected;
  } cases[] = {
      {{K_ENTER}, false, 1},
      {{K_RIGHT, K_ENTER}, false, 2},
      {{K_LEFT, K_ENTER}, false, 1},
      {{K_LEFT, K_ENTER}, true, 4},
      {{K_END, K_RIGHT, K_ENTER}, true, 1},
      {{K_END, K_DOWN, K_ENTER}, false, 4},
      {{K_PGDN}, false, 1},
      {{'z'}, false, 4},
      {{0x88}, false, 3},  // "ł" in code page 852
      {{K_ESC}, false, 0},
  };
  // Left at the first prompt stays there without wrap and goes to 4 with wrap. Right at the end
  // wraps to 1 only with wrap on. PgDn returns the current prompt without Enter. A first letter,
  // "z" or the CP852 byte for "ł", chooses its prompt at once.
  for (const Case& tc : cases) {
    PromptMenu m = menu();
    m.set_wrap(tc.wrap);
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(m.run(con()), tc.expected);
  }
}

TEST_F(PromptMenuTest, ShowsTheCurrentPromptsMessage) {
  PromptMenu m = menu();
  script().key(K_RIGHT);
  script().key(K_RIGHT);
  script().key(K_ESC);
  // Esc ends the run, but the screen keeps how it was drawn with the third prompt current, and the
  // checks read that screen.
  m.run(con());
  EXPECT_EQ(rows(1, 1)[0], "  Kontrole  Indeksowanie  Łączenie  Zakończenie");
  // The message of Łączenie, 16 letters, starts at column 32 of row 24.
  EXPECT_EQ(rows(24, 24)[0], std::string(32, ' ') + "Łączenie zbiorów");
  EXPECT_EQ(con().attr_at(1, 26), con().enhanced_attr());
  EXPECT_EQ(con().attr_at(1, 2), con().standard_attr());
}

TEST_F(PromptMenuTest, MouseClickChooses) {
  con().set_event_mask(INKEY_ALL);
  PromptMenu m = menu();
  // Column 40 lies inside Zakończenie, which starts at 36. A single click chooses the prompt
  // directly.
  script().mouse(K_LBUTTONDOWN, 1, 40);
  EXPECT_EQ(m.run(con()), 4);
}

}  // namespace
}  // namespace con
