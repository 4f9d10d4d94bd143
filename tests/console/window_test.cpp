// The window stack: placement, relative drawing, compositing and closing.
#include <gtest/gtest.h>

#include "console/headless_fixture.h"

namespace con {
namespace {

using testing::HeadlessTest;
using xb::pl;
using Lines = std::vector<std::string>;

// Every test gets a fresh console from HeadlessTest through con(). The helper open() only fills a
// WindowSpec, so the placement rules live entirely in the console.
class Windows : public HeadlessTest {
 protected:
  // The title goes through pl before it is stored. The frame defaults to true, so each window gets
  // a border unless the last argument says otherwise.
  WindowId open(int top, int left, int rows, int cols, std::string title = "", bool frame = true) {
    WindowSpec s;
    s.top = top;
    s.left = left;
    s.rows = rows;
    s.cols = cols;
    s.title = pl(title);
    s.frame = frame;
    return con().open_window(s);
  }
};

// A framed window at (2, 10) draws inside its border, so its drawing area starts at screen (3,
// 11).
TEST_F(Windows, DrawingAndLimitsAreRelativeToTheCurrentWindow) {
  WindowId w = open(2, 10, 3, 12, "Okno");
  EXPECT_EQ(con().current_window(), w);
  // The limits are the last valid relative indexes: 3 rows give 2 and 12 columns give 11.
  EXPECT_EQ(con().max_row(), 2);
  EXPECT_EQ(con().max_col(), 11);
  con().write_at(0, 0, pl("Łódź"));
  con().write_at(2, 8, "123456");  // clipped at the window's edge
  con().write_at(5, 0, "poza");    // outside: ignored
  // The border spans screen columns 10 to 23, with the title set into the top edge. "123456"
  // written at column 8 of a 12-column area keeps only columns 8 to 11, which is "1234".
  EXPECT_EQ(rows(2, 6), (Lines{"          ┌─── Okno ───┐", "          │Łódź        │",
                                "          │            │", "          │        1234│",
                                "          └────────────┘"}));
  // window_text gives the drawing area row by row, padded to the full width and joined by
  // newlines. The expected text is converted from CP852 to UTF-8 before comparing.
  EXPECT_EQ(con().window_text(w), xb::cp852_to_utf8(pl("Łódź        \n            \n        1234")));
  EXPECT_EQ(con().window_cell(w, 2, 8).ch, '1');
  EXPECT_EQ(con().window_cell(w, 2, 8).attr, con().standard_attr());
  auto info = con().window_info(w);
  ASSERT_TRUE(info);
  // window_info reports the drawing area's origin, one past the frame: 2+1 and 10+1.
  EXPECT_EQ(info->top, 3);
  EXPECT_EQ(info->left, 11);
}

// Each screen row r is filled with 'a'+r, so row 3 holds 'd' and row 4 holds 'e'. The snapshots
// taken before each open must match exactly after the matching close.
TEST_F(Windows, NestedWindowsCloseToWhatWasUnder) {
  for (int r = 0; r < 25; ++r) con().write_at(r, 0, std::string(80, char('a' + r % 26)));
  CellGrid main_only = con().screen();
  WindowId outer = open(1, 1, 6, 30, "Zewnętrzne");
  con().clear_window();
  con().write_at(0, 0, "outer");
  CellGrid with_outer = con().screen();
  WindowId inner = open(3, 5, 2, 10);
  con().write_at(0, 0, "inner");
  // Reading row 3: the background sits at column 0 and the outer border at column 1. The inner
  // frame spans columns 5 to 16, the outer interior runs to column 31, the outer right border is
  // at column 32, and 47 background cells follow.
  EXPECT_EQ(rows(3, 4), (Lines{"d│   ┌──────────┐" + std::string(15, ' ') + "│" + std::string(47, 'd'),
                                "e│   │inner     │" + std::string(15, ' ') + "│" + std::string(47, 'e')}));

  con().close_window(inner);
  EXPECT_EQ(con().current_window(), outer);
  EXPECT_EQ(con().screen(), with_outer);
  con().close_window(outer);
  EXPECT_EQ(con().current_window(), kMainWindow);
  EXPECT_EQ(con().screen(), main_only);
}

// Two frameless windows overlap: a covers rows 0-2 and columns 0-9, and b, opened later and so on
// top, covers rows 1-3 and columns 5-14.
TEST_F(Windows, DrawingInAWindowUnderneathShowsThroughOnlyWhereUncovered) {
  WindowId a = open(0, 0, 3, 10, "", false);
  WindowId b = open(1, 5, 3, 10, "", false);
  con().select_window(a);
  con().write_at(1, 0, "AAAAAAAAAA");
  // On screen row 1, b hides columns 5 to 9, so only five of a's characters show.
  EXPECT_EQ(rows(1, 1)[0], "AAAAA");
  // Closing b reveals all ten, so a kept its hidden cells. Selecting a did not raise it above b.
  con().close_window(b);
  EXPECT_EQ(rows(1, 1)[0], "AAAAAAAAAA");
  EXPECT_EQ(con().current_window(), a);
}

TEST_F(Windows, CentredAndClampedPlacement) {
  // kCentre centres the 7 x 22 outer frame on the 25 x 80 screen, giving a frame at (9, 29). The
  // reported drawing area is one further in.
  WindowId c = open(kCentre, kCentre, 5, 20);  // outer 7 x 22
  auto ci = con().window_info(c);
  EXPECT_EQ(ci->top, (25 - 7) / 2 + 1);
  EXPECT_EQ(ci->left, (80 - 22) / 2 + 1);

  // A frame at row 22 would end past row 24, so it is pulled back to (18, 58), and the area starts
  // at (19, 59).
  WindowId d = open(22, 70, 5, 20);  // would run off the screen: moved back
  auto di = con().window_info(d);
  EXPECT_EQ(di->top, 25 - 7 + 1);
  EXPECT_EQ(di->left, 80 - 22 + 1);

  // The logical width stays 100 (max_col 99) while the screen stays 80 columns wide. The write at
  // column 95 falls beyond the screen.
  WindowId e = open(0, 0, 3, 100, "", false);  // wider than the screen: clipped
  EXPECT_EQ(con().max_col(), 99);
  con().write_at(0, 95, "xyz");
  EXPECT_EQ(con().window_info(e)->left, 0);
  EXPECT_EQ(con().screen().cols(), 80);
}

// The on_top window is opened first, yet it stays above the later ordinary window. window_stack
// lists windows from the bottom up.
TEST_F(Windows, OnTopWindowsStayAbove) {
  WindowSpec top;
  top.top = 0;
  top.left = 0;
  top.rows = 1;
  top.cols = 5;
  top.frame = false;
  top.on_top = true;
  WindowId t = con().open_window(top);
  con().write_at(0, 0, "TOP");
  WindowId later = open(0, 0, 1, 10, "", false);
  con().write_at(0, 0, "later-----");
  // t covers columns 0-4 ("TOP" plus two blanks), and the later window shows only in columns 5-9.
  EXPECT_EQ(rows(0, 0)[0], "TOP  -----");
  EXPECT_EQ(con().window_stack(), (std::vector<WindowId>{kMainWindow, later, t}));
}

// Each window keeps its own cursor. The window framed at (2, 2) draws from (3, 3), so relative (1,
// 1) is screen (4, 4). Closing it brings back the main window's (10, 10).
TEST_F(Windows, CursorIsPerWindow) {
  con().set_pos(10, 10);
  open(2, 2, 5, 5);
  con().set_pos(1, 1);
  EXPECT_EQ(con().screen_cursor().row, 4);
  EXPECT_EQ(con().screen_cursor().col, 4);
  con().close_window(con().current_window());
  EXPECT_EQ(con().row(), 10);
  EXPECT_EQ(con().screen_cursor().row, 10);
}

// A spec that sets no placement still opens. A window is modal unless its spec says otherwise.
TEST_F(Windows, TagsTitlesAndFlagsAreKept) {
  WindowSpec s;
  s.rows = 2;
  s.cols = 8;
  s.tag = "ID_W_DLG";
  s.title = "Win ZEVA";
  s.font_width = 7;
  WindowId w = con().open_window(s);
  EXPECT_EQ(con().windows_tagged("ID_W_DLG"), std::vector<WindowId>{w});
  auto info = con().window_info(w);
  EXPECT_TRUE(info->modal);
  EXPECT_EQ(info->font_width, 7);
  con().set_window_title(w, "Nowy");
  EXPECT_EQ(con().window_info(w)->title, "Nowy");
  con().close_window(kMainWindow);  // the main window cannot be closed
  EXPECT_TRUE(con().window_exists(kMainWindow));
}

// The non-modal framed window at (5, 10) draws from (6, 11), so the click at screen (7, 15) is
// window (1, 4). Events come out in the order they were scripted.
TEST_F(Windows, MouseEventsCarryScreenAndWindowPositions) {
  con().set_event_mask(INKEY_ALL);
  WindowSpec s;
  s.top = 5;
  s.left = 10;
  s.rows = 5;
  s.cols = 20;
  s.modal = false;
  con().open_window(s);
  script().mouse(K_LBUTTONDOWN, 7, 15, kModCtrl);
  script().key(K_ENTER);
  KeyEvent m = con().read_key();
  EXPECT_EQ(m.code, K_LBUTTONDOWN);
  EXPECT_EQ(m.mods, kModCtrl);
  EXPECT_EQ(m.row, 7);
  EXPECT_EQ(m.col, 15);
  EXPECT_EQ(m.wrow, 1);  // drawing area starts at (6, 11)
  EXPECT_EQ(m.wcol, 4);
  // mouse_row is relative to the window, while mouse_screen_col is absolute.
  EXPECT_EQ(con().mouse_row(), 1);
  EXPECT_EQ(con().mouse_screen_col(), 15);
  EXPECT_EQ(con().read_key().code, K_ENTER);
}

// The click at (0, 0) falls outside the modal window and is dropped. The first event read is
// therefore the click at (6, 12), which is window (0, 1).
TEST_F(Windows, ModalWindowDropsClicksOutsideIt) {
  con().set_event_mask(INKEY_ALL);
  open(5, 10, 3, 10);  // modal by default
  script().mouse(K_LBUTTONDOWN, 0, 0);
  script().mouse(K_LBUTTONDOWN, 6, 12);
  KeyEvent m = con().read_key();
  EXPECT_EQ(m.row, 6);
  EXPECT_EQ(m.wrow, 0);
  EXPECT_EQ(m.wcol, 1);
}

TEST_F(Windows, ActiveConsoleIsInstalledAndRemoved) {
  set_active_console(&con());
  EXPECT_EQ(&active_console(), &con());
  // Resetting the fixture's owner destroys the console, and destruction uninstalls it.
  console_.reset();  // a destroyed console is never left installed
  EXPECT_FALSE(has_active_console());
}

}  // namespace
}  // namespace con
