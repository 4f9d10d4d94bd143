// Console, the window stack: construction, the main window and screen
// mode, opening, closing and selecting windows, and the active console.
// Drawing is in console_draw.cpp, input in console_input.cpp.
#include "console/console.h"

#include <algorithm>
#include <cassert>

#include "console/internal/window.h"

namespace con {
namespace {

// The console set_active_console installed; a console's destructor clears it when it is the one
// installed.
Console* g_active = nullptr;

}  // namespace

Console::Console(std::unique_ptr<Backend> backend, int rows, int cols)
    : backend_(std::move(backend)), rows_(rows), cols_(cols) {
  assert(backend_);
  auto main = std::make_unique<Window>();
  // The main window is always windows_[0], sized to the whole screen and filled with blanks in the
  // standard colour.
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

// close_window and select_window keep current_ naming an open window, which is what the assert
// relies on.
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
  // Sizes are raised to at least 1 so the main grid is never empty.
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  // The main window keeps the overlapping cells; new cells are blanks in the current standard
  // colour.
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
  // The frame colour is fixed at opening, so later set_color calls do not change it.
  w->frame_attr = spec.frame_attr.value_or(colors_.standard());
  w->font_height = spec.font_height;
  w->font_width = spec.font_width;
  w->grid = CellGrid(std::max(spec.rows, 1), std::max(spec.cols, 1), Cell{' ', colors_.standard()});
  // A negative position centres the window: an outer size of 12 on 25 rows gives 6. A window that
  // overflows is pulled back, so position 20 with size 12 gives 13. A window larger than the
  // screen goes to 0.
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
  // windows_ is in open order and the main window is never erased, so back() exists and is the
  // newest remaining window.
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
  // Two passes list the windows without on_top first, then those with it, each in open order,
  // matching the stacking the screen is composed in.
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

// This is a last index, so a 25-row drawing area answers 24.
int Console::max_row() const { return cur().grid.rows() - 1; }
int Console::max_col() const { return cur().grid.cols() - 1; }

// --- the active console ------------------------------------------------------------

Console& active_console() {
  assert(g_active);
  return *g_active;
}

bool has_active_console() { return g_active != nullptr; }

Console* set_active_console(Console* c) {
  // The previous console is answered so a caller can put it back afterwards.
  Console* old = g_active;
  g_active = c;
  return old;
}

}  // namespace con
