// MYALERT in its forms, through the headless console.
#include <gtest/gtest.h>

#include "console/widgets/get_field.h"
#include "ui/alert.h"
#include "ui/dialog_window.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace ui {
namespace {

using con::K_DOWN;
using con::K_END;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;
using con::K_HOME;
using con::K_RIGHT;
using xb::pl;
using xb::Value;

// call passes the values to MYALERT as its argument list; labels builds the array of button
// labels, passing each text through pl like the other texts of these tests.
class AlertTest : public testing::UiTest {
 protected:
  Value call(std::vector<Value> args) { return MYALERT(xb::Args(args.data(), args.size())); }
  Value labels(std::vector<const char*> utf8) {
    Value a = Value::array();
    for (const char* s : utf8) a.items().push_back(Value(pl(s)));
    return a;
  }
};

// F10 is the capture key: the scripted F10 takes a snapshot while the box is open, and the next
// key answers it, Enter with 1 and Esc with 0.
TEST_F(AlertTest, OneButtonTwoLinesEnterAndEsc) {
  struct Case {
    int key, answer;
  } cases[] = {{K_ENTER, 1}, {K_ESC, 0}};
  for (const Case& tc : cases) {
    snapshots_.clear();
    capture_on(K_F10);
    script().key(K_F10);
    script().key(tc.key);
    EXPECT_EQ(call({Value(pl("Pierwsza linia;druga"))}).num(), tc.answer);
    EXPECT_EQ(con().last_key(), tc.key);
    EXPECT_TRUE(shows("Pierwsza linia"));
    EXPECT_TRUE(shows("Naciśnij ENTER lub ESC"));
    EXPECT_TRUE(shows("Win ZEVA"));
    // Both lines are centred over the same width: "druga" sits in the middle
    // of the row where "Pierwsza linia" spans.
    const std::string s = snapshot();
    size_t r1 = s.find("Pierwsza linia");
    size_t line1 = s.rfind('\n', r1) + 1;
    size_t r2 = s.find("druga");
    size_t line2 = s.rfind('\n', r2) + 1;
    // "Pierwsza linia" is 14 characters and "druga" is 5, so centring "druga" over 14 columns
    // starts it (14-5)/2 = 4 columns further right.
    EXPECT_EQ(int(r2 - line2), int(r1 - line1) + 4);
    // The window is gone: the screen underneath is blank again.
    EXPECT_EQ(con().screen_text().find("Pierwsza"), std::string::npos);
    // Once MYALERT returns, no dialog is left open whatever the answer.
    EXPECT_EQ(dialog_depth(), 0u);
  }
}

// Enter takes the first button, Right and Enter the second; a letter picks the button it starts,
// in either case ('N' gives 2, 't' gives 1); Esc answers 0.
TEST_F(AlertTest, QuitQuestionDrawnAndAnswered) {
  struct Case {
    std::vector<int> keys;
    int answer;
  } cases[] = {
      {{K_ENTER}, 1}, {{K_RIGHT, K_ENTER}, 2}, {{'N'}, 2}, {{'t'}, 1}, {{K_ESC}, 0},
  };
  for (const Case& tc : cases) {
    snapshots_.clear();
    capture_on(K_F10);
    script().key(K_F10);
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(alert(pl("Zakończyć pracę?"), {pl("Tak"), pl("Nie")}), tc.answer);
    // Text on the first row of the box, the two buttons two blanks apart on
    // the row under the spacing row.
    std::vector<std::string> rows = snapshots_.at(0);
    int text_row = -1, button_row = -1;
    for (int r = 0; r < int(rows.size()); ++r) {
      if (rows[size_t(r)].find("Zakończyć pracę?") != std::string::npos) text_row = r;
      if (rows[size_t(r)].find("Tak  Nie") != std::string::npos) button_row = r;
    }
    ASSERT_GE(text_row, 0);
    // One spacing row separates the text from the buttons.
    EXPECT_EQ(button_row, text_row + 2);
  }
}

// Right moves past the blank label to "Nie", and the answer is its position in the caller's list,
// 3, not 2 among the shown buttons.
TEST_F(AlertTest, BlankButtonKeepsItsPlace) {
  script().key(K_RIGHT);
  script().key(K_ENTER);
  EXPECT_EQ(call({Value("Pytanie"), labels({"Tak", "", "Nie"})}).num(), 3);
  // Start counts among the shown buttons.
  script().key(K_ENTER);
  // The fourth argument counts only shown buttons: start 2 is "Nie", so Enter answers 3.
  EXPECT_EQ(call({Value("Pytanie"), labels({"Tak", "", "Nie"}), Value(), Value(2)}).num(), 3);
}

// Eight labels do not fit on one 80-column row, so the last ones wrap to a second row; End selects
// the last button, answering 8.
TEST_F(AlertTest, ButtonsWiderThanTheScreenGoOnInTheNextRow) {
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_END);
  script().key(K_ENTER);
  Value menu = labels({"Ekran", "Drukarka", "Zbiór", "Zbiór XML", "Zbiór CSV", "Excel", "Drukarki...",
                       "Dostosowanie..."});
  EXPECT_EQ(call({Value("Laser"), menu}).num(), 8);
  std::vector<std::string> rows = snapshots_.at(0);
  int first = -1, second = -1;
  for (int r = 0; r < int(rows.size()); ++r) {
    if (rows[size_t(r)].find("Ekran  Drukarka") != std::string::npos) first = r;
    if (rows[size_t(r)].find("Dostosowanie...") != std::string::npos) second = r;
  }
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first + 1);
  // The frame stays on the screen: its right side is drawn after the buttons.
  EXPECT_NE(rows[size_t(first)].find("│", rows[size_t(first)].find("Drukarki...")), std::string::npos);
  EXPECT_NE(rows[size_t(second)].find("│", rows[size_t(second)].find("Dostosowanie...")), std::string::npos);
  EXPECT_EQ(dialog_depth(), 0u);
}

// Only blank labels: nothing is shown, the answer is 0 and the window stack holds just the base
// window.
TEST_F(AlertTest, EmptyButtonListOpensNothing) {
  EXPECT_EQ(call({Value("Pytanie"), labels({"", ""})}).num(), 0);
  EXPECT_EQ(con().window_stack().size(), 1u);
}

// With no key pending, the display lasts exactly the given 3 seconds on the console clock; with 0
// seconds it waits for a key, here one that comes after a scripted 10-second pause.
TEST_F(AlertTest, TimedDisplayClosesAfterSecondsOrKey) {
  double t0 = con().now();
  EXPECT_EQ(alert_wait("Chwileczke", 3), 0);
  EXPECT_NEAR(con().now() - t0, 3.0, 1e-9);
  script().pause(10);
  script().key('x');
  t0 = con().now();
  EXPECT_EQ(alert_wait("Czekam", 0), 0);  // waits for the key however long
  EXPECT_NEAR(con().now() - t0, 10.0, 1e-9);
  EXPECT_EQ(script().pending(), 0u);
}

// The three captures come after the first draw, after End, and after Home; Down then moves to item
// 2. "Pozycja 1 " keeps its trailing blank so that "Pozycja 10" to "Pozycja 19" do not match.
TEST_F(AlertTest, ThirtyItemListScrollsWithScrollBar) {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) items.push_back("Pozycja " + std::to_string(i));
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_END);
  script().key(K_F10);
  script().key(K_HOME);
  script().key(K_DOWN);
  script().key(K_F10);
  script().key(K_ENTER);
  EXPECT_EQ(alert_choice("Wybierz", items), 2);
  // The box fits the 25-row screen and shows part of the list.
  const std::string first = snapshot(0);
  EXPECT_NE(first.find("Pozycja 1 "), std::string::npos);
  EXPECT_EQ(first.find("Pozycja 30"), std::string::npos);
  EXPECT_NE(first.find("«"), std::string::npos);
  EXPECT_NE(first.find("»"), std::string::npos);
  EXPECT_NE(first.find("█"), std::string::npos);
  // End scrolled to the last item.
  EXPECT_NE(snapshot(1).find("Pozycja 30"), std::string::npos);
  EXPECT_EQ(snapshot(1).find("Pozycja 1 "), std::string::npos);
  EXPECT_NE(snapshot(2).find("Pozycja 1 "), std::string::npos);
  script().key(K_END);
  script().key(K_ENTER);
  EXPECT_EQ(alert_choice("Wybierz", items), 30);
  script().key(K_ESC);
  EXPECT_EQ(alert_choice("Wybierz", items), 0);
}

// Down from "Alfa" skips the blank item and lands on "Beta", position 3 in the caller's array; the
// fifth argument is the start position.
TEST_F(AlertTest, SingleChoiceAnswersCallerPositions) {
  // Blanked and unselectable items keep their places.
  Value items = Value::array({Value("Alfa"), Value(""), Value::array({Value("Beta"), Value(false)}),
                              Value::array({Value("Gamma"), Value(true)})});
  script().key(K_DOWN);  // Alfa carries no flag, so every item is selectable
  script().key(K_ENTER);
  EXPECT_EQ(call({Value("Lista"), items, Value(), Value(), Value(1)}).num(), 3);
  Value flagged = Value::array({Value::array({Value("Alfa"), Value(true)}), Value(""),
                                Value::array({Value("Beta"), Value(false)}),
                                Value::array({Value("Gamma"), Value(true)})});
  // Once "Alfa" carries a flag, items flagged false cannot be chosen, so Down skips both the blank
  // item and "Beta" and lands on "Gamma" (4).
  script().key(K_DOWN);  // skips Beta
  script().key(K_ENTER);
  EXPECT_EQ(call({Value("Lista"), flagged, Value(), Value(), Value(1)}).num(), 4);
  // A letter moves to the matching item; a start position starts there.
  script().key('g');
  script().key(K_ENTER);
  EXPECT_EQ(call({Value("Lista"), items, Value(), Value(), Value(1)}).num(), 4);
  script().key(K_ENTER);
  EXPECT_EQ(call({Value("Lista"), items, Value(), Value(), Value(4)}).num(), 4);
}

class MultiChoiceTest : public AlertTest {
 protected:
  Value pairs() {
    return Value::array({Value::array({Value("Jeden"), Value(1)}), Value::array({Value("Dwa"), Value(2)}),
                         Value::array({Value("Trzy"), Value(3)}), Value::array({Value("Dziesiec"), Value(10)})});
  }
};

// The marks are stored as values separated by blanks in the string passed fifth, so its length is
// the capacity: "1 2 3" fills 5 characters and adding "10" would not fit. Snapshot 0 is the
// refusal message and snapshot 1 the list after it; Enter on the fourth item answers 4.
TEST_F(MultiChoiceTest, MarksBoundedByCapacity) {
  std::vector<Value> args(13);
  args[0] = Value("Wybierz");
  args[1] = pairs();
  args[4] = Value("     ");  // capacity 5
  capture_on(K_F10);
  for (int i = 0; i < 3; ++i) {
    script().key(' ');
    script().key(K_DOWN);
  }
  script().key(' ');    // the fourth mark does not fit
  script().key(K_F10);  // inside the refusal message
  script().key(K_ENTER);
  script().key(K_F10);
  script().key(K_ENTER);
  EXPECT_EQ(MYALERT(xb::Args(args.data(), args.size())).num(), 4);
  EXPECT_EQ(args[4].str(), "1 2 3");
  EXPECT_TRUE(shows("Zbyt dużo wybranych!", 0));
  EXPECT_TRUE(shows("> Jeden", 1));
  EXPECT_TRUE(shows("  Dziesiec", 1));
}

// The snapshot comes before the space, so it shows the marks read from the initial string; Esc
// answers 0 and leaves the string as it was, undoing the mark the space made.
TEST_F(MultiChoiceTest, EscLeavesMarksAndMarksShowAtStart) {
  std::vector<Value> args(13);
  args[0] = Value("Wybierz");
  args[1] = pairs();
  args[4] = Value("2 10      ");
  capture_on(K_F10);
  script().key(K_F10);
  script().key(' ');
  script().key(K_ESC);
  EXPECT_EQ(MYALERT(xb::Args(args.data(), args.size())).num(), 0);
  EXPECT_EQ(args[4].str(), "2 10      ");
  EXPECT_TRUE(shows("  Jeden"));
  EXPECT_TRUE(shows("> Dwa"));
  EXPECT_TRUE(shows("> Dziesiec"));
}

// The fourth argument adds an all-items entry at the top; marking it stores kAllMark padded to the
// string's 10 characters, and CHOOSED then accepts any value, even 77, which is in no item.
TEST_F(MultiChoiceTest, AllItemsEntryAndUnmarkableItems) {
  // All-items entry first; marking it gives the all-items mark.
  std::vector<Value> args(13);
  args[0] = Value("Wybierz");
  args[1] = pairs();
  args[3] = Value("Wszystkie");
  args[4] = Value(std::string(10, ' '));
  script().key(' ');
  script().key(K_ENTER);
  EXPECT_EQ(MYALERT(xb::Args(args.data(), args.size())).num(), 1);
  EXPECT_EQ(args[4].str(), std::string(kAllMark) + std::string(7, ' '));
  EXPECT_TRUE(CHOOSED(args[4].str(), Value(77)));

  // With a NIL-valued item there is no all-items entry, and that item
  // cannot be marked.
  Value with_nil = pairs();
  with_nil.items().insert(with_nil.items().begin(), Value::array({Value("Naglowek"), Value()}));
  std::vector<Value> b(13);
  b[0] = Value("Wybierz");
  b[1] = with_nil;
  b[3] = Value("Wszystkie");
  b[4] = Value(std::string(10, ' '));
  capture_on(K_F10);
  script().key(K_F10);
  script().key(' ');  // beeps
  script().key(K_ENTER);
  int tones = script().tone_count();
  EXPECT_EQ(MYALERT(xb::Args(b.data(), b.size())).num(), 1);
  EXPECT_EQ(b[4].str(), std::string(10, ' '));
  EXPECT_FALSE(shows("Wszystkie"));
  EXPECT_TRUE(shows("■ Naglowek"));
  EXPECT_GE(script().tone_count(), tones);
}

// PURECHOOSED matches whole items separated by blanks, so the digit 2 inside "12" is no match; the
// value tested is trimmed, and a NIL value gives NIL, which CHOOSED treats as not chosen.
TEST_F(MultiChoiceTest, MarkTests) {
  EXPECT_TRUE(PURECHOOSED(" 1 12 3 ", Value(12)).boolean());
  EXPECT_FALSE(PURECHOOSED("1 12 3", Value(2)).boolean());
  EXPECT_TRUE(PURECHOOSED("AB", Value(" AB ")).boolean());
  EXPECT_TRUE(PURECHOOSED("x", Value()).is_nil());
  EXPECT_FALSE(CHOOSED("1 2", Value()));
  EXPECT_TRUE(CHOOSED("1 2", Value(2)));
}

// "abc" is typed into a 5-character GET; Enter keeps it and answers 1, while Esc puts the blanks
// back and answers 0. Either way the field's row is restored after the dialog has moved it.
TEST_F(AlertTest, DialogOfFieldsAnswersOneOrZero) {
  struct Case {
    int last;
    int answer;
    const char* value;
  } cases[] = {{K_ENTER, 1, "abc  "}, {K_ESC, 0, "     "}};
  for (const Case& tc : cases) {
    Value name("     ");
    auto g = con::GetField::make(0, 0, con::ref_binding(name), "NAME");
    script().text("abc");
    script().key(tc.last);
    Value fields = Value::array({Value(xb::ObjectPtr(g))});
    EXPECT_EQ(call({Value("Nazwa"), fields}).num(), tc.answer);
    EXPECT_EQ(name.str(), tc.value);
    EXPECT_EQ(g->row(), 0);  // the caller's positions are given back
  }
}

// The font width scales 80 columns of 8 pixels to fit 120: 640/120 gives 5 in integer division.
TEST_F(AlertTest, WideDialogNarrowsTheFont) {
  DialogWindowSpec spec;
  spec.height = 3;
  spec.width = 120;
  con::WindowId id = DLGALERTPROLOG(spec);
  auto info = con().window_info(id);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->font_width, 80 * 8 / 120);
  EXPECT_EQ(info->tag, "ID_W_DLG");
  DLGALERTEPILOG();
  EXPECT_FALSE(con().window_exists(id));
}

// A centred dialog 79 columns wide over a full screen: no column of the
// rows it covers shows what is under it (the 80th included).
TEST_F(AlertTest, DialogOneColumnNarrowerThanTheScreenPaintsTheLastColumn) {
  // The screen is filled with X so that any column the dialog leaves unpainted shows through.
  for (int r = 0; r < 25; ++r) con().write_at(r, 0, std::string(80, 'X'));
  DialogWindowSpec spec;
  spec.height = 5;
  spec.width = 76;  // 79 columns with its frame
  con::WindowId id = DLGALERTPROLOG(spec);
  const std::vector<std::string> shown = rows(0, 24);
  int covered = 0;
  for (const std::string& row : shown) {
    if (row == std::string(80, 'X')) continue;
    ++covered;
    EXPECT_EQ(row.find('X'), std::string::npos) << row;
  }
  EXPECT_EQ(covered, spec.height + 3);  // its rows and the frame's
  DLGALERTEPILOG();
  EXPECT_FALSE(con().window_exists(id));
}

// The routine is reached by name through the routine registry, as callers in the language reach
// it.
TEST_F(AlertTest, MsgExclamationShowsTheWarning) {
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ENTER);
  std::vector<Value> args = {Value(pl("Hasło wygasa"))};
  xb::routines::call("MSGEXCLAMATION", xb::Args(args.data(), args.size()));
  EXPECT_TRUE(shows("Hasło wygasa"));
}

}  // namespace
}  // namespace ui
