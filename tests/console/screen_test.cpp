// Drawing primitives and refresh coalescing, read back as screen text.
#include <gtest/gtest.h>

#include "console/headless_fixture.h"

namespace con {
namespace {

using testing::HeadlessTest;
using xb::pl;
using Lines = std::vector<std::string>;

class Screen : public HeadlessTest {};

// max_row and max_col are the last indexes, one less than the 25 by 80 size.
TEST_F(Screen, StartsAsBlank25By80) {
  EXPECT_EQ(con().max_row(), 24);
  EXPECT_EQ(con().max_col(), 79);
  CellGrid s = con().screen();
  EXPECT_EQ(s.rows(), 25);
  EXPECT_EQ(s.cols(), 80);
  EXPECT_EQ(con().screen_row(0), std::string(80, ' '));
}

// A character appended to the frame string fills the box's inside, as the "x" row shows.
TEST_F(Screen, BoxesWithSingleAndDoubleFramesAndFill) {
  con().box(0, 0, 3, 9, kFrameSingle);
  con().box(0, 10, 2, 15, kFrameDouble + "x");
  con().box(4, 0, 4, 3, kFrameSingle);  // one row: corners only at the ends
  EXPECT_EQ(rows(0, 4), (Lines{"┌────────┐╔════╗", "│        │║xxxx║", "│        │╚════╝", "└────────┘",
                                "└──┘"}));
}

// set_color sets the attribute for writes that give none. From column 76 only four of the six
// letters fit before column 79, and the rest are clipped.
TEST_F(Screen, WriteClipsAndUsesColours) {
  con().set_color("GR+/B");
  con().write_at(0, 76, pl("Zażółć"));
  con().write_at(1, 0, "abc", make_attr(kRed, kBrightWhite));
  EXPECT_EQ(con().screen_row(0).substr(76), "Zażó");
  EXPECT_EQ(con().attr_at(0, 77), make_attr(kYellow, kBlue));
  EXPECT_EQ(con().attr_at(1, 2), make_attr(kRed, kBrightWhite));
  // Cells hold code page 852 bytes; screen_row turns them back into UTF-8.
  EXPECT_EQ(con().screen_cell(0, 78).ch, 0xBE);  // "ż" in code page 852
  // The explicit attribute covers only the three written cells; column 3 keeps the initial white
  // on black.
  EXPECT_EQ(con().attr_at(1, 3), make_attr(kWhite, kBlack));
}

TEST_F(Screen, ControlByteGlyphsShowInTheDump) {
  // Bytes below 0x20 are stored as cells and dumped as their code page glyphs.
  con().write_at(0, 0, "\x10\x1f\x18\x19");
  EXPECT_EQ(rows(0, 0)[0], "►▼↑↓");
}

TEST_F(Screen, SayMovesTheCursorWriteAtDoesNot) {
  con().set_pos(5, 5);
  con().write_at(1, 1, "abc");
  EXPECT_EQ(con().row(), 5);
  EXPECT_EQ(con().col(), 5);
  // say leaves the cursor just past its text (3 + 4 = 7), and out continues from there.
  con().say(2, 3, "abcd");
  EXPECT_EQ(con().row(), 2);
  EXPECT_EQ(con().col(), 7);
  con().out("ef");
  EXPECT_EQ(rows(2, 2)[0], "   abcdef");
  EXPECT_EQ(con().col(), 9);
}

TEST_F(Screen, ScrollUpDownAndClear) {
  for (int r = 0; r < 4; ++r) con().write_at(r, 0, std::string(1, char('a' + r)) + "123");
  // Arguments are top, left, bottom, right and a row count. A positive count moves lines up, a
  // negative one moves them down, and zero clears the rectangle.
  con().scroll(0, 0, 3, 3, 1);
  EXPECT_EQ(rows(0, 3), (Lines{"b123", "c123", "d123", ""}));
  con().scroll(0, 0, 3, 3, -2);
  EXPECT_EQ(rows(0, 3), (Lines{"", "", "b123", "c123"}));
  // The rectangle starts at column 1, so the 'b' at column 0 stays and "123" shifts to "23".
  con().scroll(2, 1, 3, 3, 0, 1);  // left by one column inside the rectangle
  EXPECT_EQ(rows(2, 3), (Lines{"b23", "c23"}));
  con().scroll(0, 0, 3, 3, 0);
  EXPECT_EQ(rows(0, 3), (Lines{"", "", "", ""}));
}

TEST_F(Screen, SavedRegionRestoresCharactersAndAttributes) {
  con().write_at(3, 3, "ABCDEF", make_attr(kYellow, kRed));
  // The saved rectangle is 2 rows by 4 columns, so only "ABCD" comes back on row 3, and row 4's
  // blanks cover the frame's inside.
  SavedRect saved = con().save(3, 3, 4, 6);
  CellGrid before = con().screen();
  con().clear(0, 0, 24, 79, make_attr(kBlack, kWhite));
  con().box(2, 2, 5, 8, kFrameDouble);
  con().restore(saved);
  CellGrid after = con().screen();
  for (int r = 3; r <= 4; ++r)
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(after.at(r, c), before.at(r, c)) << r << "," << c;
  EXPECT_EQ(rows(3, 3)[0], "  ║ABCD ║");

  // Restored elsewhere and through the runtime's string form.
  SavedRect copy = SavedRect::from_bytes(0, 0, 1, 3, saved.bytes());
  con().restore(10, 20, copy);
  EXPECT_EQ(con().screen_row(10).substr(20, 4), "ABCD");
  EXPECT_EQ(con().attr_at(10, 21), make_attr(kYellow, kRed));
}

TEST_F(Screen, FiftyRowMode) {
  con().set_mode(50, 80);
  EXPECT_EQ(con().max_row(), 49);
  con().write_at(49, 0, "x");
  EXPECT_EQ(con().screen().rows(), 50);
  EXPECT_EQ(rows(49, 49)[0], "x");
}

// A whole screen drawn line by line reaches the display in one refresh, at
// the next key read, and the display shows exactly the model.
TEST_F(Screen, FullRedrawSendsOneRefresh) {
  // Flushing first sends any earlier change, so the count starts from a quiet display.
  con().flush();
  int before = script().present_count();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; c += 10) con().write_at(r, c, "0123456789", Attr(r * 7 + c));
  EXPECT_EQ(script().present_count(), before);
  script().key('x');
  con().read_key();
  EXPECT_EQ(script().present_count(), before + 1);
  EXPECT_EQ(script().shown(), con().screen());
  // Nothing changed: the next read sends nothing.
  script().key('y');
  con().read_key();
  EXPECT_EQ(script().present_count(), before + 1);
}

// Only the outermost UpdateBatch presents at its end; the inner one ending sends nothing.
TEST_F(Screen, NestedBatchesRefreshOnceAtTheOuterEnd) {
  con().flush();
  int before = script().present_count();
  {
    UpdateBatch outer(con());
    con().write_at(0, 0, "a");
    {
      UpdateBatch inner(con());
      con().write_at(1, 0, "b");
    }
    EXPECT_EQ(script().present_count(), before);
  }
  EXPECT_EQ(script().present_count(), before + 1);
  EXPECT_EQ(script().shown().row_text(1).substr(0, 1), "b");
}

TEST_F(Screen, LongDrawingWithoutKeyReadsStillShows) {
  con().flush();
  int before = script().present_count();
  con().write_at(0, 0, "a");
  // Advancing the headless clock lets the next write find its changes pending long enough, and it
  // presents them without a key read.
  script().advance(0.2);
  con().write_at(0, 1, "b");
  EXPECT_EQ(script().present_count(), before + 1);
  EXPECT_EQ(script().shown().row_text(0).substr(0, 2), "ab");
}

TEST_F(Screen, TitleGoesToTheBackEnd) {
  con().set_title(pl("Zestaw próbny"));
  EXPECT_EQ(script().shown_title(), pl("Zestaw próbny"));
  EXPECT_EQ(con().title(), pl("Zestaw próbny"));
}

TEST_F(Screen, CursorShapeAndPositionReachTheDisplay) {
  con().set_pos(3, 4);
  // set_cursor returns the previous shape. The shape and the position reach the back end only at
  // flush.
  EXPECT_EQ(con().set_cursor(CursorShape::None), CursorShape::Normal);
  con().flush();
  EXPECT_FALSE(script().shown_cursor().visible());
  con().set_cursor(CursorShape::Insert);
  con().flush();
  EXPECT_EQ(script().shown_cursor(), (CursorState{3, 4, CursorShape::Insert}));
}

}  // namespace
}  // namespace con
