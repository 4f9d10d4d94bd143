#include "console/console.h"

#include <algorithm>
#include <cassert>

namespace con {
namespace {

// Outside batches, drawing that goes on without key reads reaches the
// display after this long.
constexpr double kLazyRefresh = 0.05;

Console* g_active = nullptr;

}  // namespace

// A window: its placement, decoration and contents.  `top`/`left` are the
// screen position of the outer corner (the frame, when there is one); the
// drawing area starts one cell further in when framed.  The cursor is kept
// per window in drawing-area coordinates.
struct Console::Window {
  WindowId id = kMainWindow;
  int top = 0, left = 0;
  std::string title, tag;
  bool modal = false, on_top = false, frame = false;
  Attr frame_attr = 0;
  int font_height = 0, font_width = 0;
  CellGrid grid;
  int crow = 0, ccol = 0;

  int area_top() const { return top + (frame ? 1 : 0); }
  int area_left() const { return left + (frame ? 1 : 0); }
  int outer_rows() const { return grid.rows() + (frame ? 2 : 0); }
  int outer_cols() const { return grid.cols() + (frame ? 2 : 0); }
  bool outer_contains(int r, int c) const {
    return r >= top && c >= left && r < top + outer_rows() && c < left + outer_cols();
  }
};

Console::Console(std::unique_ptr<Backend> backend, int rows, int cols)
    : backend_(std::move(backend)), rows_(rows), cols_(cols) {
  assert(backend_);
  auto main = std::make_unique<Window>();
  main->grid = CellGrid(rows_, cols_, Cell{' ', colors_.standard()});
  windows_.push_back(std::move(main));
}

Console::~Console() {
  if (g_active == this) g_active = nullptr;
}

Console::Window* Console::find(WindowId id) {
  for (auto& w : windows_)
    if (w->id == id) return w.get();
  return nullptr;
}

const Console::Window* Console::find(WindowId id) const {
  for (const auto& w : windows_)
    if (w->id == id) return w.get();
  return nullptr;
}

Console::Window& Console::cur() {
  Window* w = find(current_);
  assert(w);
  return *w;
}

const Console::Window& Console::cur() const {
  const Window* w = find(current_);
  assert(w);
  return *w;
}

// --- screen mode and main window -------------------------------------------

void Console::set_mode(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  windows_[0]->grid.resize(rows_, cols_, Cell{' ', colors_.standard()});
  touch();
}

void Console::set_title(std::string_view cp852) {
  title_ = std::string(cp852);
  backend_->set_title(title_);
}

// --- windows -------------------------------------------------------------------

WindowId Console::open_window(const WindowSpec& spec) {
  auto w = std::make_unique<Window>();
  w->id = next_id_++;
  w->title = spec.title;
  w->tag = spec.tag;
  w->modal = spec.modal;
  w->on_top = spec.on_top;
  w->frame = spec.frame;
  w->frame_attr = spec.frame_attr.value_or(colors_.standard());
  w->font_height = spec.font_height;
  w->font_width = spec.font_width;
  w->grid = CellGrid(std::max(spec.rows, 1), std::max(spec.cols, 1), Cell{' ', colors_.standard()});
  auto place = [](int pos, int size, int screen) {
    if (pos < 0) return std::max((screen - size) / 2, 0);
    if (pos + size > screen) return std::max(screen - size, 0);
    return pos;
  };
  w->top = place(spec.top, w->outer_rows(), rows_);
  w->left = place(spec.left, w->outer_cols(), cols_);
  current_ = w->id;
  windows_.push_back(std::move(w));
  touch();
  return current_;
}

void Console::close_window(WindowId id) {
  if (id == kMainWindow) return;
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const auto& w) { return w->id == id; });
  if (it == windows_.end()) return;
  windows_.erase(it);
  if (current_ == id) current_ = windows_.back()->id;
  touch();
}

WindowId Console::select_window(WindowId id) {
  WindowId old = current_;
  if (find(id)) {
    current_ = id;
    touch();
  }
  return old;
}

bool Console::window_exists(WindowId id) const { return find(id) != nullptr; }

std::optional<WindowInfo> Console::window_info(WindowId id) const {
  const Window* w = find(id);
  if (!w) return std::nullopt;
  WindowInfo i;
  i.id = w->id;
  i.top = w->area_top();
  i.left = w->area_left();
  i.rows = w->grid.rows();
  i.cols = w->grid.cols();
  i.title = w->title;
  i.tag = w->tag;
  i.modal = w->modal;
  i.on_top = w->on_top;
  i.frame = w->frame;
  i.font_height = w->font_height;
  i.font_width = w->font_width;
  return i;
}

std::vector<WindowId> Console::window_stack() const {
  std::vector<WindowId> ids{kMainWindow};
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 1; i < windows_.size(); ++i)
      if (windows_[i]->on_top == (pass == 1)) ids.push_back(windows_[i]->id);
  return ids;
}

std::vector<WindowId> Console::windows_tagged(std::string_view tag) const {
  std::vector<WindowId> ids;
  for (const auto& w : windows_)
    if (w->id != kMainWindow && w->tag == tag) ids.push_back(w->id);
  return ids;
}

void Console::set_window_title(WindowId id, std::string_view cp852) {
  if (Window* w = find(id)) {
    w->title = std::string(cp852);
    touch();
  }
}

int Console::max_row() const { return cur().grid.rows() - 1; }
int Console::max_col() const { return cur().grid.cols() - 1; }

// --- colour ------------------------------------------------------------------------

std::string Console::set_color(std::string_view text) {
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
  w.ccol = w.grid.write(row, col, cp852, a);
  touch();
}

void Console::out(std::string_view cp852) { out(cp852, standard_attr()); }

void Console::out(std::string_view cp852, Attr a) {
  Window& w = cur();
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
  touch();
  return old;
}

// --- refresh -----------------------------------------------------------------------

void Console::begin_update() { ++batch_; }

void Console::end_update() {
  assert(batch_ > 0);
  if (batch_ > 0 && --batch_ == 0) present_if_dirty();
}

void Console::flush() { present_if_dirty(); }

void Console::touch() {
  if (!dirty_) {
    dirty_ = true;
    dirty_since_ = backend_->now();
    return;
  }
  if (batch_ == 0 && backend_->now() - dirty_since_ >= kLazyRefresh) present_if_dirty();
}

void Console::present_if_dirty() {
  if (!dirty_) return;
  backend_->present(screen(), screen_cursor());
  ++refreshes_;
  dirty_ = false;
}

// --- composed screen ---------------------------------------------------------------

CellGrid Console::screen() const {
  CellGrid s = windows_[0]->grid;
  for (WindowId id : window_stack()) {
    if (id == kMainWindow) continue;
    const Window& w = *find(id);
    if (w.frame) {
      int bottom = w.top + w.outer_rows() - 1, right = w.left + w.outer_cols() - 1;
      s.box(w.top, w.left, bottom, right, kFrameSingle, w.frame_attr);
      if (!w.title.empty() && w.outer_cols() > 4) {
        std::string t = " " + w.title + " ";
        if (int(t.size()) > w.outer_cols() - 2) t.resize(size_t(w.outer_cols() - 2));
        s.write(w.top, w.left + (w.outer_cols() - int(t.size())) / 2, t, w.frame_attr);
      }
    }
    s.blit(w.area_top(), w.area_left(), w.grid);
  }
  return s;
}

std::string Console::screen_text() const { return screen().text(); }

std::string Console::screen_row(int row) const { return screen().row_text(row); }

Cell Console::screen_cell(int row, int col) const { return screen().at(row, col); }

std::string Console::window_text(WindowId id) const {
  const Window* w = find(id);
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
  bool inside = w.grid.contains(w.crow, w.ccol) && c.row < rows_ && c.col < cols_;
  if (!inside) c.shape = CursorShape::None;
  return c;
}

// --- input -------------------------------------------------------------------------

KeyEvent Console::with_window_pos(KeyEvent e) const {
  const Window& w = cur();
  if (!e.is_mouse()) {
    e.row = mouse_row_;
    e.col = mouse_col_;
  }
  e.wrow = e.row - w.area_top();
  e.wcol = e.col - w.area_left();
  return e;
}

bool Console::accepted(const KeyEvent& e) const {
  if (!(event_class(e.code) & mask_)) return false;
  if (!e.is_mouse()) return true;
  // Mouse events outside the topmost modal window go nowhere.
  std::vector<WindowId> stack = window_stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const Window& w = *find(*it);
    if (w.id != kMainWindow && w.modal) return w.outer_contains(e.row, e.col);
  }
  return true;
}

KeyEvent Console::read_key(std::optional<double> timeout) {
  present_if_dirty();
  std::optional<double> deadline;
  if (timeout) deadline = backend_->now() + std::max(*timeout, 0.0);
  for (;;) {
    KeyEvent e;
    if (!buffer_.empty()) {
      e = buffer_.front();
      buffer_.pop_front();
    } else {
      e = backend_->wait_event(deadline);
      if (e.none()) return e;
    }
    if (e.is_mouse()) {
      mouse_row_ = e.row;
      mouse_col_ = e.col;
    }
    if (!accepted(e)) continue;
    last_ = with_window_pos(e);
    return last_;
  }
}

int Console::inkey(std::optional<double> seconds) {
  std::optional<double> timeout = 0.0;
  if (seconds) timeout = *seconds > 0 ? seconds : std::nullopt;
  return read_key(timeout).code;
}

KeyEvent Console::next_key() {
  for (;;) {
    if (buffer_.empty()) {
      KeyEvent e = backend_->wait_event(backend_->now());
      if (e.none()) return e;
      buffer_.push_back(e);
    }
    const KeyEvent& e = buffer_.front();
    if (accepted(e)) return with_window_pos(e);
    buffer_.pop_front();
  }
}

void Console::set_last_key(int code, uint8_t mods) {
  last_ = KeyEvent{};
  last_.code = code;
  last_.mods = mods;
  last_ = with_window_pos(last_);
}

void Console::push_key(int code, uint8_t mods) {
  KeyEvent e;
  e.code = code;
  e.mods = mods;
  buffer_.push_back(e);
}

void Console::push_event(const KeyEvent& e) { buffer_.push_back(e); }

void Console::push_text(std::string_view cp852) {
  for (char c : cp852)
    if (c != '\0') push_key(uint8_t(c));
}

void Console::keyboard(std::string_view cp852) {
  clear_keys();
  push_text(cp852);
}

void Console::clear_keys() { buffer_.clear(); }

int Console::set_event_mask(int mask) {
  int old = mask_;
  mask_ = mask;
  return old;
}

int Console::mouse_row() const { return mouse_row_ - cur().area_top(); }
int Console::mouse_col() const { return mouse_col_ - cur().area_left(); }

// --- the active console ------------------------------------------------------------

Console& active_console() {
  assert(g_active);
  return *g_active;
}

bool has_active_console() { return g_active != nullptr; }

Console* set_active_console(Console* c) {
  Console* old = g_active;
  g_active = c;
  return old;
}

}  // namespace con
