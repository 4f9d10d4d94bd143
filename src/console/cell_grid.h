// CellGrid: a rectangle of screen cells, each one CP852 byte and one
// attribute.  Every window keeps one as its contents; the composed screen is
// another.  All drawing here clips to the grid: coordinates outside it are
// ignored, never an error.  Rows and columns count from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/color.h"

namespace con {

struct Cell {
  uint8_t ch = ' ';
  Attr attr = make_attr(kWhite, kBlack);
  friend bool operator==(Cell, Cell) = default;
};

// The two frames of the system, eight CP852 box characters each in the order
// top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
// ("┌─┐│┘─└│" and "╔═╗║╝═╚║").  A ninth character, when given to a box,
// fills the inside.
extern const std::string kFrameSingle;
extern const std::string kFrameDouble;

// Saved contents of a rectangle (characters and attributes).  The fields are
// for the console and for the runtime's string form; callers treat the value
// as opaque and hand it back to Console::restore.
struct SavedRect {
  int top = 0, left = 0, bottom = -1, right = -1;  // where it was taken
  std::vector<Cell> cells;                         // row by row
  int rows() const { return bottom - top + 1; }
  int cols() const { return right - left + 1; }
  bool empty() const { return cells.empty(); }

  // The runtime's string form: two bytes per cell (character, attribute),
  // row by row, as the screen-save routines hand it to programs.
  std::string bytes() const;
  static SavedRect from_bytes(int top, int left, int bottom, int right, std::string_view bytes);
};

class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int rows, int cols, Cell fill = {});

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool contains(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }

  Cell at(int r, int c) const;  // a blank cell outside the grid
  void set(int r, int c, Cell cell);
  Cell* row_ptr(int r) { return &cells_[size_t(r) * cols_]; }
  const Cell* row_ptr(int r) const { return &cells_[size_t(r) * cols_]; }

  // Writes text from (r, c) on one row, clipped at the right edge; answers
  // the column after the last character written (or that would have been).
  int write(int r, int c, std::string_view cp852, Attr a);
  // Fills the rectangle (inclusive corners, clipped) with one character.
  void fill(int top, int left, int bottom, int right, uint8_t ch, Attr a);
  // Scrolls the rectangle's contents: `rows` > 0 moves them up, < 0 down;
  // `cols` > 0 moves left, < 0 right.  Vacated cells become blanks in `a`;
  // both 0 clears the rectangle.
  void scroll(int top, int left, int bottom, int right, int rows, int cols, Attr a);
  // Draws a frame (8 characters, see kFrameSingle) on the rectangle's edges
  // and, when a ninth character is given, fills the inside with it.  A frame
  // shorter than 8 characters is padded with blanks.
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr a);

  SavedRect save(int top, int left, int bottom, int right) const;
  // Puts saved cells back with their top-left corner at (top, left), clipped.
  void restore(int top, int left, const SavedRect& s);
  // Copies `src` onto this grid with its (0,0) at (top, left), clipped.
  void blit(int top, int left, const CellGrid& src);
  void resize(int rows, int cols, Cell fill = {});

  // The grid as UTF-8 text, one line per row joined with '\n' (no trailing
  // newline), control bytes shown as their screen glyphs, trailing blanks
  // kept so columns line up.
  std::string text() const;
  std::string row_text(int r) const;

  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace con
