// Console, drawing: colour, text and box output into the current window,
// the cursor, refresh batching and the screen composed from the window stack.
#include "console/console.h"

#include <algorithm>
#include <cassert>

#include "console/internal/window.h"

namespace con {
namespace {

// Outside batches, drawing that goes on without key reads reaches the
// display after this long.
constexpr double kLazyRefresh = 0.05;

}  // namespace

// --- colour ------------------------------------------------------------------------

std::string Console::set_color(std::string_view text) {
  // Answers the colour text in force before `text` is applied, so a caller can keep it and set it
  // again later.
  std::string old = colors_.text();
  colors_.apply(text);
  return old;
}

// --- drawing -----------------------------------------------------------------------

void Console::write_at(int row, int col, std::string_view cp852) { write_at(row, col, cp852, standard_attr()); }

void Console::write_at(int row, int col, std::string_view cp852, Attr a) {
  cur().grid.write(row, col, cp852, a);
  touch();
}

void Console::say(int row, int col, std::string_view cp852) { say(row, col, cp852, standard_attr()); }

void Console::say(int row, int col, std::string_view cp852, Attr a) {
  Window& w = cur();
  w.crow = row;
  // The cursor lands on `row`, at the column that grid.write answers.
  w.ccol = w.grid.write(row, col, cp852, a);
  touch();
}

void Console::out(std::string_view cp852) { out(cp852, standard_attr()); }

void Console::out(std::string_view cp852, Attr a) {
  Window& w = cur();
  // Writes at the window's own cursor through say(), so the cursor is updated the same way there.
  say(w.crow, w.ccol, cp852, a);
}

void Console::fill(int top, int left, int bottom, int right, uint8_t ch, Attr a) {
  cur().grid.fill(top, left, bottom, right, ch, a);
  touch();
}

void Console::clear(int top, int left, int bottom, int right) { clear(top, left, bottom, right, standard_attr()); }

void Console::clear(int top, int left, int bottom, int right, Attr a) { fill(top, left, bottom, right, ' ', a); }

void Console::clear_window() {
  Window& w = cur();
  // Bounds are inclusive, so the last row and column are rows()-1 and cols()-1. The cursor then
  // goes back to the top-left corner of the drawing area.
  w.grid.fill(0, 0, w.grid.rows() - 1, w.grid.cols() - 1, ' ', standard_attr());
  w.crow = w.ccol = 0;
  touch();
}

void Console::scroll(int top, int left, int bottom, int right, int rows, int cols) {
  cur().grid.scroll(top, left, bottom, right, rows, cols, standard_attr());
  touch();
}

void Console::box(int top, int left, int bottom, int right, std::string_view frame) {
  box(top, left, bottom, right, frame, standard_attr());
}

void Console::box(int top, int left, int bottom, int right, std::string_view frame, Attr a) {
  cur().grid.box(top, left, bottom, right, frame, a);
  touch();
}

SavedRect Console::save(int top, int left, int bottom, int right) const {
  return cur().grid.save(top, left, bottom, right);
}

// Puts the rectangle back at the corner it was saved from.
void Console::restore(const SavedRect& saved) { restore(saved.top, saved.left, saved); }

void Console::restore(int top, int left, const SavedRect& saved) {
  cur().grid.restore(top, left, saved);
  touch();
}

Cell Console::cell(int row, int col) const { return cur().grid.at(row, col); }

// --- cursor ------------------------------------------------------------------------

void Console::set_pos(int row, int col) {
  Window& w = cur();
  w.crow = row;
  w.ccol = col;
  touch();
}

int Console::row() const { return cur().crow; }
int Console::col() const { return cur().ccol; }

CursorShape Console::set_cursor(CursorShape shape) {
  CursorShape old = shape_;
  shape_ = shape;
  // The shape reaches the display only through present(), so changing it marks the screen dirty
  // just as drawing does.
  touch();
  return old;
}

// --- refresh -----------------------------------------------------------------------

void Console::begin_update() { ++batch_; }

void Console::end_update() {
  assert(batch_ > 0);
  // The assert catches an unmatched end in debug builds, and the guard stops the count going below
  // zero otherwise. Only the end that closes the outermost batch presents.
  if (batch_ > 0 && --batch_ == 0) present_if_dirty();
}

void Console::flush() { present_if_dirty(); }

void Console::touch() {
  // The first change after a present only marks the screen dirty and notes the time. Later changes
  // present once 0.05 s have passed since then, and only while no batch is open. Example: the
  // screen goes dirty at 1.00, a touch at 1.03 does nothing and a touch at 1.06 presents. Drawing
  // that stops in between shows at the next read_key, flush or outermost end_update.
  if (!dirty_) {
    dirty_ = true;
    dirty_since_ = backend_->now();
    return;
  }
  if (batch_ == 0 && backend_->now() - dirty_since_ >= kLazyRefresh) present_if_dirty();
}

void Console::present_if_dirty() {
  // A clean screen is not composed and the backend is not called.
  if (!dirty_) return;
  backend_->present(screen(), screen_cursor());
  ++refreshes_;
  dirty_ = false;
}

// --- composed screen ---------------------------------------------------------------

CellGrid Console::screen() const {
  // Starts from the main window's grid and paints every other window over it in stack order, so
  // later windows cover earlier ones.
  CellGrid s = windows_[0]->grid;
  for (WindowId id : window_stack()) {
    if (id == kMainWindow) continue;
    const Window& w = *find(id);
    if (w.frame) {
      // Inclusive corners of the outer rectangle, frame included.
      int bottom = w.top + w.outer_rows() - 1, right = w.left + w.outer_cols() - 1;
      s.box(w.top, w.left, bottom, right, kFrameSingle, w.frame_attr);
      // The title is centred on the top frame row with a space on each side, and cut to
      // outer_cols()-2 so the corners stay. Example: at outer width 20, "Data" becomes " Data " (6
      // cells), written at left + 7.
      if (!w.title.empty() && w.outer_cols() > 4) {
        std::string t = " " + w.title + " ";
        if (int(t.size()) > w.outer_cols() - 2) t.resize(size_t(w.outer_cols() - 2));
        s.write(w.top, w.left + (w.outer_cols() - int(t.size())) / 2, t, w.frame_attr);
      }
    }
    // Contents go inside the frame, at the drawing-area origin.
    s.blit(w.area_top(), w.area_left(), w.grid);
  }
  return s;
}

std::string Console::screen_text() const { return screen().text(); }

std::string Console::screen_row(int row) const { return screen().row_text(row); }

Cell Console::screen_cell(int row, int col) const { return screen().at(row, col); }

std::string Console::window_text(WindowId id) const {
  const Window* w = find(id);
  // An unknown id answers an empty string, and window_cell likewise answers a default Cell.
  return w ? w->grid.text() : std::string();
}

Cell Console::window_cell(WindowId id, int row, int col) const {
  const Window* w = find(id);
  return w ? w->grid.at(row, col) : Cell{};
}

CursorState Console::screen_cursor() const {
  const Window& w = cur();
  CursorState c;
  c.row = w.area_top() + w.crow;
  c.col = w.area_left() + w.ccol;
  c.shape = shape_;
  // The cursor is hidden when it lies outside the window's grid or beyond the screen's rows_ or
  // cols_.
  bool inside = w.grid.contains(w.crow, w.ccol) && c.row < rows_ && c.col < cols_;
  if (!inside) c.shape = CursorShape::None;
  return c;
}

}  // namespace con
