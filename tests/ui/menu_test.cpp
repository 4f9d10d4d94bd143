// VACHOICE and HACHOICE through the headless console.
#include <gtest/gtest.h>

#include "ui/menu.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace ui {
namespace {

using con::K_DOWN;
using con::K_ENTER;
using con::K_ESC;
using con::K_F10;
using con::K_UP;
using xb::pl;
using xb::Value;

class MenuTest : public testing::UiTest {
 protected:
  Value labels(std::vector<const char*> utf8) {
    Value a = Value::array();
    for (const char* s : utf8) a.items().push_back(Value(pl(s)));
    return a;
  }
};

TEST_F(MenuTest, VerticalListAnswersCallerPositions) {
  struct Case {
    std::vector<int> keys;
    int initial, answer;
  } cases[] = {
      {{K_DOWN, K_ENTER}, 1, 3},   // second shown item is the caller's third
      {{K_ENTER}, 2, 1},           // a blanked initial position starts at the first shown
      {{K_UP, K_ENTER}, 1, 3},     // Up on the first goes to the last
      {{K_DOWN, K_DOWN, K_ENTER}, 1, 1},  // Down on the last goes to the first
      {{'z'}, 1, 3},               // first letter chooses at once, any case
      {{'K'}, 3, 1},
      {{'x', K_ENTER}, 1, 1},      // no match: stays
      {{K_ESC}, 3, 0},
  };
  for (const Case& tc : cases) {
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(VACHOICE(3, 2, labels({"Kontrole", "", "Zakończenie"}), tc.initial, Value(), nullptr), tc.answer);
  }
}

TEST_F(MenuTest, FrameTitleAndInactiveRedraw) {
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_DOWN);
  script().key(K_ENTER);
  Value helps = Value::array({Value("H1")});
  EXPECT_EQ(VACHOICE(3, 2, labels({"1 Pierwsza", "2 Druga"}), 1, Value("Bardzo dlugi tytul"), &helps), 2);
  EXPECT_EQ(helps.items().size(), 2u);  // resized to the labels
  std::vector<std::string> active = snapshots_.at(0);
  // Double frame while active; the title cut to width - 2 = 8 characters.
  EXPECT_NE(active[3].find("╔"), std::string::npos);
  EXPECT_EQ(rows(3, 3)[0].find("╔"), std::string::npos);
  EXPECT_NE(active[3].find(" Bardzo d "), std::string::npos);
  EXPECT_NE(active[4].find("║ 1 Pierwsza ║"), std::string::npos);
  // After the choice: a single frame stays, the chosen item in C_I.
  std::vector<std::string> after = rows(3, 6);
  EXPECT_NE(after[0].find("┌"), std::string::npos);
  EXPECT_NE(after[2].find("│ 2 Druga    │"), std::string::npos);
  EXPECT_EQ(con().attr_at(5, 4), color_attr("C_I"));
  EXPECT_EQ(con().attr_at(4, 4), color_attr("C_R"));
}

TEST_F(MenuTest, KeyQueueFeedsSuccessiveLists) {
  SETKBUFFER(Value("12"));
  EXPECT_EQ(VACHOICE(3, 2, labels({"1 A", "2 B"}), 1, Value(), nullptr), 1);
  EXPECT_EQ(VACHOICE(3, 2, labels({"1 A", "2 B"}), 1, Value(), nullptr), 2);
  EXPECT_EQ(key_queue_text(), "");
}

TEST_F(MenuTest, HorizontalBar) {
  script().key(con::K_RIGHT);
  script().key(K_ENTER);
  EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "", "Edycja", "Widok"}), 1, nullptr), 3);
  EXPECT_NE(rows(0, 0)[0].find("Plik  Edycja  Widok"), std::string::npos);
  script().key('w');
  EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "", "Edycja", "Widok"}), 1, nullptr), 4);
  script().key(K_ESC);
  EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "Edycja"}), 1, nullptr), 0);
  // A label that does not fit in 81 - column is left out.
  script().key(K_ENTER);
  EXPECT_EQ(HACHOICE(0, 70, 1, labels({"Abcdefgh", "Xyzuvwabcd", "Q"}), 2, nullptr), 1);
}

// Both shapes over the same labels: the vertical list at (3, 2), the bar on
// row 0.  Answers the caller's position.
enum class Shape { Vertical, Bar };

int run_shape(Shape shape, const Value& labels, int initial, Value* helps) {
  if (shape == Shape::Vertical) return VACHOICE(3, 2, labels, initial, Value(), helps);
  return HACHOICE(0, 0, 2, labels, initial, helps);
}

TEST_F(MenuTest, KeysMoveAlikeInBothShapes) {
  struct Case {
    std::vector<int> keys;
    int initial, answer;
  } cases[] = {
      {{con::K_PGDN, K_ENTER}, 1, 5},   // PgDn: the last item, not chosen yet
      {{con::K_PGUP, K_ENTER}, 5, 1},   // PgUp: the first
      {{con::K_END, K_UP, K_ENTER}, 1, 4},
      {{con::K_HOME, con::K_LEFT, K_ENTER}, 4, 5},  // Left on the first goes to the last
      {{con::K_RIGHT, K_ENTER}, 5, 1},
      {{con::K_MWBACKWARD, K_ENTER}, 1, 3},          // wheel down: next shown item
      {{1101, K_ENTER}, 4, 4},                       // a key that does nothing
      {{con::K_PGDN, K_ESC}, 1, 0},
  };
  for (Shape shape : {Shape::Vertical, Shape::Bar}) {
    for (const Case& tc : cases) {
      for (int k : tc.keys) script().key(k);
      EXPECT_EQ(run_shape(shape, labels({"Plik", "", "Edycja", "Widok", "Koniec"}), tc.initial, nullptr), tc.answer)
          << (shape == Shape::Bar ? "bar" : "vertical") << ", first key " << tc.keys[0];
    }
  }
}

TEST_F(MenuTest, HintLineAndHelpEditingInBothShapes) {
  std::vector<std::string> loaded, edited;
  xb::routines::define("GETHELPITEM", [&loaded](xb::Args a) {
    loaded.push_back(xb::arg(a, 0).str_or());
    return Value("rekord " + xb::arg(a, 0).str_or());
  });
  xb::routines::define("DISPHELPLINE", [this](xb::Args a) {
    con().write_at(con().max_row(), 0, "HINT " + xb::arg(a, 0).str_or());
    return Value();
  });
  xb::routines::define("EDITHELP", [&edited](xb::Args a) {
    edited.push_back(xb::arg(a, 0).str_or());
    return Value();
  });
  capture_on(K_F10);
  for (Shape shape : {Shape::Vertical, Shape::Bar}) {
    snapshots_.clear();
    loaded.clear();
    edited.clear();
    Value helps = Value::array({Value(" POMOC_A "), Value(), Value("POMOC_C"), Value("POMOC_D")});
    // The hint shows only while no key is waiting; items passed over with
    // keys typed ahead read no help record.
    script().pause(0.1);
    script().key(K_F10);
    script().key(con::K_RIGHT);
    script().key(con::K_RIGHT);
    script().pause(0.1);
    script().key(K_F10);
    script().key(con::K_SH_F1);
    script().key(K_F10);
    script().key(K_ENTER);
    EXPECT_EQ(run_shape(shape, labels({"Pierwsza", "", "Trzecia", "Czwarta"}), 1, &helps), 4);
    ASSERT_EQ(snapshots_.size(), 3u);
    EXPECT_EQ(snapshots_[0].back(), "HINT rekord POMOC_A");  // trimmed identifier
    EXPECT_EQ(snapshots_[1].back(), "HINT rekord POMOC_D");
    EXPECT_EQ(snapshots_[2].back(), "HINT rekord POMOC_D");  // shown again after the edit
    EXPECT_EQ(loaded, (std::vector<std::string>{"POMOC_A", "POMOC_D", "POMOC_D"}));
    EXPECT_EQ(edited, std::vector<std::string>{"POMOC_D"});
    EXPECT_EQ(rows(24, 24)[0], "");  // the bottom row is put back
  }
}

TEST_F(MenuTest, HotKeysGetTheCallerPosition) {
  std::vector<int> seen;
  con().bindings().bind(con::K_F2, xb::make_block([&seen](xb::Args a) {
    seen.push_back(int(xb::arg(a, 0).num_or(-1)));
    return Value();
  }));
  for (Shape shape : {Shape::Vertical, Shape::Bar}) {
    seen.clear();
    script().key(con::K_F2);
    script().key(con::K_DOWN);
    script().key(con::K_F2);
    script().key(K_ENTER);
    EXPECT_EQ(run_shape(shape, labels({"Plik", "", "Edycja"}), 1, nullptr), 3);  // the key stays in the menu
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  }
}

TEST_F(MenuTest, MouseInTheBar) {
  struct Case {
    int code, col;
    std::vector<int> then;
    int answer;
  } cases[] = {
      {con::K_LBUTTONDOWN, 13, {K_ENTER}, 4},  // "Widok" starts at column 14; the gap before it counts as it
      {con::K_LBUTTONDOWN, 15, {K_ENTER}, 4},
      {con::K_LBUTTONDOWN, 40, {K_ENTER}, 1},  // outside the bar: the current item stays
      {con::K_LDBLCLK, 2, {}, 1},              // double click in the bar chooses the current item
      {con::K_RDBLCLK, 2, {}, 0},              // double click of the other button: as Esc
  };
  for (const Case& tc : cases) {
    script().mouse(tc.code, 0, tc.col);
    for (int k : tc.then) script().key(k);
    EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "", "Edycja", "Widok"}), 1, nullptr), tc.answer)
        << tc.code << " at " << tc.col;
  }
}

TEST_F(MenuTest, BarScrollsItsRegisterWithTheMouse) {
  std::string log;
  int hit = 0;
  bool down_arrow = false, end_after_one = false;
  auto record = [&log](const char* what) {
    return [&log, what](xb::Args) {
      log += what;
      return Value();
    };
  };
  xb::routines::define("ZGAS_REK", record("("));
  xb::routines::define("ZAPL_REK", record(")"));
  xb::routines::define("LDOWN", record("D"));
  xb::routines::define("LUP", record("U"));
  xb::routines::define("MOUSEINDOWN", [&down_arrow](xb::Args) { return Value(down_arrow); });
  xb::routines::define("MOUSEINUP", [](xb::Args) { return Value(false); });
  xb::routines::define("EOF", [&log, &end_after_one](xb::Args) { return Value(end_after_one && !log.empty()); });
  Value seen_area;
  xb::routines::define("HITTEST", [&hit, &seen_area](xb::Args a) {
    seen_area = xb::arg(a, 0);
    EXPECT_EQ(xb::arg(a, 1).num_or(-1), 10);  // screen row and column of the click
    EXPECT_EQ(xb::arg(a, 2).num_or(-1), 30);
    EXPECT_EQ(xb::arg(a, 3).num_or(-1), 4);   // PR
    EXPECT_EQ(xb::arg(a, 4).num_or(-1), 2);   // X_LIN
    return Value(hit);
  });
  xb::memvar::make_public("PR") = Value(4);
  xb::memvar::make_public("X_LIN") = Value(2);
  Value area = Value::array({Value(3), Value(0), Value(20), Value(79)});
  struct Case {
    int hit;
    bool down_arrow, end_after_one;
    const char* log;
  } cases[] = {
      {2, false, false, "(D)(D)"},
      {-1, false, false, "(U)"},
      {3, false, true, "(D)"},   // stops at the end of the table
      {0, true, false, "(D)"},   // the scroll-down arrow
      {0, false, false, ""},     // no record row: the item under the mouse
  };
  for (const Case& c : cases) {
    log.clear();
    hit = c.hit;
    down_arrow = c.down_arrow;
    end_after_one = c.end_after_one;
    script().mouse(con::K_LBUTTONDOWN, 10, 30);
    script().key(K_ENTER);
    EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "Edycja"}), 1, nullptr, area), 1) << c.hit;
    EXPECT_EQ(log, c.log) << c.hit;
  }
  EXPECT_TRUE(seen_area.same(area));
  for (const char* n : {"ZGAS_REK", "ZAPL_REK", "LDOWN", "LUP", "MOUSEINDOWN", "MOUSEINUP", "EOF", "HITTEST"})
    xb::routines::define(n, [](xb::Args) { return Value(); });
}

TEST_F(MenuTest, ContextMenuFromTheBar) {
  int runs = 0;
  auto block = xb::make_block([&runs](xb::Args) { ++runs; return Value(); });
  ADDCONTEXTMENU(Value::array({Value(5), Value(0), Value(10), Value(40)}),
                 Value::array({Value::array({Value("Kopiuj")}), Value::array({Value(block)})}));
  script().mouse(con::K_RBUTTONDOWN, 7, 10);
  script().key(K_ENTER);  // the context menu's only label
  script().key(K_ESC);
  EXPECT_EQ(HACHOICE(0, 0, 2, labels({"Plik", "Edycja"}), 1, nullptr), 0);
  EXPECT_EQ(runs, 1);
  CLEARCONTEXT(false);
}

TEST_F(MenuTest, MouseOverShownItems) {
  auto item = [](const char* label, int r, int c) { return Value::array({Value(label), Value(r), Value(c)}); };
  Value vertical = Value::array({item("Jeden", 1, 2), item("Dwa  ", 2, 2), item("Trzy ", 3, 2)});
  EXPECT_EQ(MOUSEMOVE(3, 10, 1, vertical, 5, 14), 2);
  EXPECT_EQ(MOUSEMOVE(3, 10, 1, vertical, 9, 14), 1);  // outside: current stays
  EXPECT_TRUE(MOUSEDBLCLICK(3, 10, 1, vertical, 6, 17));
  EXPECT_FALSE(MOUSEDBLCLICK(3, 10, 1, vertical, 6, 18));
  Value bar = Value::array({item("Plik", 0, 0), item("Edycja", 0, 5), item("Widok", 0, 12)});
  EXPECT_EQ(MOUSEMOVE(0, 0, 1, bar, 0, 7), 2);
  EXPECT_EQ(MOUSEMOVE(0, 0, 1, bar, 0, 16), 3);
}

TEST_F(MenuTest, ContextMenuRegistration) {
  Value area = Value::array({Value(1), Value(1), Value(5), Value(20)});
  int runs = 0;
  auto block = xb::make_block([&runs](xb::Args) { ++runs; return Value(); });
  ADDCONTEXTMENU(area, Value::array({Value::array({Value("Kopiuj")}), Value::array({Value(block)})}));
  ADDCONTEXTMENU(area, Value::array({Value::array({Value("Wklej")}), Value::array({Value(block)})}));
  EXPECT_EQ(SCANCOORD(area), 1);
  script().key(K_DOWN);
  script().key(K_ENTER);
  SCANCONTEXT(2, 3);
  EXPECT_EQ(runs, 1);
  SCANCONTEXT(10, 30);  // outside every area: nothing opens
  EXPECT_EQ(runs, 1);
  CLEARCONTEXT(false);
  EXPECT_EQ(SCANCOORD(area), 0);
  script().key(K_ENTER);
  ADDCONTEXTMENU(Value(1), Value::array());  // "Błędny pierwszy parametr."
  EXPECT_EQ(SCANCOORD(Value(1)), 0);
}

}  // namespace
}  // namespace ui
