/*
 * Implements the cell grid as a row-major vector of cells, indexed r * cols + c. Single-cell
 * accessors clip to the grid, and the rectangle operations (fill, scroll, box) clamp their corners
 * first. save, restore and blit copy rectangles between grids. SavedRect converts to and from a
 * two-bytes-per-cell string, and the text output converts each row's CP852 bytes to UTF-8.
 */
#include "console/cell_grid.h"

#include <algorithm>
#include <cstdlib>

#include "xbase/cp852.h"

namespace con {

const std::string kFrameSingle = xb::pl("┌─┐│┘─└│");
const std::string kFrameDouble = xb::pl("╔═╗║╝═╚║");

std::string SavedRect::bytes() const {
  std::string s;
  // Two bytes per cell: the character, then the attribute.
  s.reserve(cells.size() * 2);
  for (Cell c : cells) {
    s += char(c.ch);
    s += char(c.attr);
  }
  return s;
}

SavedRect SavedRect::from_bytes(int top, int left, int bottom, int right, std::string_view bytes) {
  SavedRect r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  // An inverted rectangle becomes an empty one (rows() and cols() both 0) with no cells.
  if (bottom < top || right < left) {
    r.bottom = top - 1;
    r.right = left - 1;
    return r;
  }
  size_t n = size_t(r.rows()) * size_t(r.cols());
  r.cells.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // A cell is taken only when both of its bytes are present; cells past a short string keep the
    // default blank white-on-black.
    if (2 * i + 1 < bytes.size()) r.cells[i] = Cell{uint8_t(bytes[2 * i]), Attr(bytes[2 * i + 1])};
  }
  return r;
}

CellGrid::CellGrid(int rows, int cols, Cell fill) { resize(rows, cols, fill); }

void CellGrid::resize(int rows, int cols, Cell fill) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  // The overlap is copied before rows_ and cols_ change, because at() still has to index the old
  // layout.
  std::vector<Cell> cells(size_t(rows) * size_t(cols), fill);
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) cells[size_t(r) * cols + c] = at(r, c);
  rows_ = rows;
  cols_ = cols;
  cells_ = std::move(cells);
}

Cell CellGrid::at(int r, int c) const {
  if (!contains(r, c)) return Cell{};
  return cells_[size_t(r) * cols_ + c];
}

void CellGrid::set(int r, int c, Cell cell) {
  if (contains(r, c)) cells_[size_t(r) * cols_ + c] = cell;
}

int CellGrid::write(int r, int c, std::string_view cp852, Attr a) {
  for (char ch : cp852) {
    set(r, c, Cell{uint8_t(ch), a});
    ++c;
  }
  return c;
}

void CellGrid::fill(int top, int left, int bottom, int right, uint8_t ch, Attr a) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  // After clamping, a rectangle wholly outside the grid gives an empty loop range, so nothing is
  // written.
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[size_t(r) * cols_ + c] = Cell{ch, a};
}

void CellGrid::scroll(int top, int left, int bottom, int right, int rows, int cols, Attr a) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (top > bottom || left > right) return;
  int h = bottom - top + 1, w = right - left + 1;
  // A shift of the whole height or width or more leaves nothing to keep, so the rectangle is just
  // blanked.
  if ((rows == 0 && cols == 0) || std::abs(rows) >= h || std::abs(cols) >= w) {
    fill(top, left, bottom, right, ' ', a);
    return;
  }
  // A copy is taken first, because moving cells in place would overwrite cells not yet read.
  SavedRect s = save(top, left, bottom, right);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      // Destination (r, c) takes source (r + rows, c + cols). With rows = 1, row 0 gets old row 1
      // and the last row (sr = h) becomes a blank.
      int sr = r + rows, sc = c + cols;
      Cell cell{' ', a};
      if (sr >= 0 && sr < h && sc >= 0 && sc < w) cell = s.cells[size_t(sr) * w + sc];
      cells_[size_t(top + r) * cols_ + left + c] = cell;
    }
  }
}

void CellGrid::box(int top, int left, int bottom, int right, std::string_view frame, Attr a) {
  if (bottom < top || right < left) return;
  // Only a frame of 9 or more characters supplies a fill character; anything past the ninth is
  // dropped and a short frame is padded with blanks.
  std::string f(frame.substr(0, std::min<size_t>(frame.size(), 9)));
  bool has_fill = f.size() == 9;
  f.resize(9, ' ');
  auto ch = [&](int i) { return uint8_t(f[size_t(i)]); };
  // The inside is filled only when it is at least one cell each way (three rows and three columns
  // overall).
  if (has_fill && bottom - top >= 2 && right - left >= 2) fill(top + 1, left + 1, bottom - 1, right - 1, ch(8), a);
  for (int c = left + 1; c < right; ++c) {
    set(top, c, Cell{ch(1), a});
    set(bottom, c, Cell{ch(5), a});
  }
  for (int r = top + 1; r < bottom; ++r) {
    set(r, left, Cell{ch(7), a});
    set(r, right, Cell{ch(3), a});
  }
  set(top, left, Cell{ch(0), a});
  set(top, right, Cell{ch(2), a});
  set(bottom, right, Cell{ch(4), a});
  set(bottom, left, Cell{ch(6), a});
}

SavedRect CellGrid::save(int top, int left, int bottom, int right) const {
  SavedRect s;
  s.top = top;
  s.left = left;
  // An inverted request becomes an empty rectangle, with bottom at top - 1.
  s.bottom = std::max(bottom, top - 1);
  s.right = std::max(right, left - 1);
  s.cells.reserve(size_t(std::max(s.rows(), 0)) * size_t(std::max(s.cols(), 0)));
  for (int r = top; r <= s.bottom; ++r)
    for (int c = left; c <= s.right; ++c) s.cells.push_back(at(r, c));
  return s;
}

void CellGrid::restore(int top, int left, const SavedRect& s) {
  int w = s.cols();
  for (int r = 0; r < s.rows(); ++r)
    for (int c = 0; c < w; ++c) set(top + r, left + c, s.cells[size_t(r) * w + c]);
}

void CellGrid::blit(int top, int left, const CellGrid& src) {
  for (int r = 0; r < src.rows(); ++r) {
    int dr = top + r;
    if (dr < 0 || dr >= rows_) continue;
    for (int c = 0; c < src.cols(); ++c) {
      int dc = left + c;
      // Only cells landing inside this grid are copied; the rest of src is skipped.
      if (dc >= 0 && dc < cols_) cells_[size_t(dr) * cols_ + dc] = src.cells_[size_t(r) * src.cols_ + c];
    }
  }
}

std::string CellGrid::row_text(int r) const {
  std::string bytes;
  bytes.reserve(size_t(cols_));
  for (int c = 0; c < cols_; ++c) bytes += char(at(r, c).ch);
  return xb::cp852_to_utf8(bytes, true);
}

std::string CellGrid::text() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    if (r) s += '\n';
    s += row_text(r);
  }
  return s;
}

}  // namespace con
