// The screen keeper puts back what it saved on every way out, in the window
// it came from; the modal loop ends only when the end passes validation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/headless_fixture.h"
#include "console/screen_keeper.h"

namespace con {
namespace {

using testing::HeadlessTest;
using Lines = std::vector<std::string>;

class Keeper : public HeadlessTest {
 protected:
  void paint() {
    for (int r = 0; r < 25; ++r) con().write_at(r, 0, std::string(80, char('a' + r)));
  }
};

TEST_F(Keeper, PutsBackAtTheEndOfItsScopeUnlessReleased) {
  paint();
  const CellGrid before = con().screen();
  {
    ScreenKeeper keep(con(), 2, 3, 4, 10);
    con().clear(0, 0, 24, 79);
  }
  EXPECT_EQ(rows(2, 2), (Lines{"   " + std::string(8, 'c')}));
  paint();
  {
    ScreenKeeper keep(con());
    con().clear(0, 0, 24, 79);
    keep.release();
  }
  EXPECT_EQ(rows(0, 0), (Lines{""}));
  paint();
  {
    ScreenKeeper keep(con());
    con().clear(0, 0, 24, 79);
    keep.restore();
    EXPECT_EQ(con().screen().text(), before.text());
    con().clear(0, 0, 24, 79);
  }
  EXPECT_EQ(con().screen().text(), before.text());
}

// A scope left by an error leaves its screen for the error's box, unless the
// keeper is told to put it back on that way out too.
TEST_F(Keeper, AScopeLeftByAnErrorKeepsItsScreenUnlessAskedOtherwise) {
  for (bool also_on_error : {false, true}) {
    paint();
    const CellGrid before = con().screen();
    try {
      ScreenKeeper keep(con());
      if (also_on_error) keep.also_on_error();
      con().clear(0, 0, 24, 79);
      throw std::runtime_error("przerwane");
    } catch (const std::runtime_error&) {
      // A keeper made while the error is handled works as anywhere else.
      ScreenKeeper inner(con(), 0, 0, 0, 9);
      con().write_at(0, 0, "komunikat");
    }
    if (also_on_error)
      EXPECT_EQ(con().screen().text(), before.text());
    else
      EXPECT_EQ(rows(0, 1), (Lines{"", ""}));
  }
}

TEST_F(Keeper, RestoresIntoItsOwnWindowAndNotIntoAClosedOne) {
  paint();
  WindowSpec s;
  s.top = 5;
  s.left = 5;
  s.rows = 3;
  s.cols = 10;
  const WindowId w = con().open_window(s);
  con().write_at(0, 0, "okno");
  {
    ScreenKeeper keep(con());
    con().clear_window();
    con().select_window(kMainWindow);
  }
  EXPECT_EQ(con().current_window(), kMainWindow);
  EXPECT_EQ(con().window_cell(w, 0, 0).ch, 'o');
  {
    con().select_window(w);
    ScreenKeeper keep(con());
    con().close_window(w);
  }
  EXPECT_FALSE(con().window_exists(w));
}

TEST_F(Keeper, ModalLoopEndsOnlyWhenTheEndIsValid) {
  for (int k : {int('a'), K_ESC, int('b'), K_ENTER, K_ESC}) con().push_key(k);
  std::string seen;
  int draws = 0, asked = 0;
  ModalLoop loop;
  loop.draw = [&] { ++draws; };
  loop.on_key = [&](const KeyEvent& k) {
    seen += k.code == K_ESC ? 'E' : k.code == K_ENTER ? 'N' : char(k.code);
    return k.code == K_ESC || k.code == K_ENTER ? Turn::End : Turn::Go;
  };
  loop.may_end = [&] { return ++asked == 2; };
  run_modal(con(), loop);
  EXPECT_EQ(seen, "aEbN");
  EXPECT_EQ(draws, 4);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(con().buffered_keys(), 1u);
}

}  // namespace
}  // namespace con
