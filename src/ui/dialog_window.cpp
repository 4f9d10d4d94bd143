/*
 * Opens and closes console windows for dialogs and keeps the dialog stack of DLGALERTPROLOG and
 * DLGALERTEPILOG. open_dialog_window turns a DialogWindowSpec into a console WindowSpec and
 * applies a colour, and close_dialog_window undoes it. The prolog and epilog wrap those two calls
 * with a push and a pop of the stack. DialogFrame saves console state in its member initialisers
 * and puts it back in its destructor. The routine registration maps script arguments onto the
 * spec, with a non-numeric row or column meaning centred.
 */
#include "ui/dialog_window.h"

#include "ui/colors.h"
#include "ui/internal/args.h"

namespace ui {
namespace {

using internal::console;
using xb::Value;

// The console window opened by the prolog and the colour string that was in force before it
// opened.
struct StackEntry {
  con::WindowId window;
  std::string old_color;
};

std::vector<StackEntry>& dialog_stack() {
  static std::vector<StackEntry> stack;
  return stack;
}

// Used when the current window reports no font size, either because it has no info or because the
// value is 0.
constexpr int kDefaultFontHeight = 16, kDefaultFontWidth = 8;

}  // namespace

std::vector<Value>& help_list() {
  static std::vector<Value> list;
  return list;
}

con::WindowId open_dialog_window(const DialogWindowSpec& spec, std::string* old_color) {
  con::Console& c = console();
  auto cur = c.window_info(c.current_window());
  int fh = cur && cur->font_height ? cur->font_height : kDefaultFontHeight;
  int fw = cur && cur->font_width ? cur->font_width : kDefaultFontWidth;
  con::WindowSpec w;
  w.top = spec.row < 0 ? con::kCentre : spec.row;
  w.left = spec.col < 0 ? con::kCentre : spec.col;
  // height and width are the last row and column indexes of the drawing area, so the window holds
  // one more of each; height 1 gives 2 rows.
  w.rows = spec.height + 1;
  w.cols = spec.width + 1;
  // A centred window one column narrower than the screen would leave the
  // last column unpainted (what is under it showing through at the edge):
  // it takes the whole width.
  if (w.left == con::kCentre && w.cols + (w.frame ? 2 : 0) == c.screen_cols() - 1) ++w.cols;
  w.frame = spec.title_bar;
  w.title = spec.title_bar ? spec.title : std::string();
  w.tag = "ID_W_DLG";
  w.modal = spec.modal;
  w.on_top = spec.on_top;
  w.font_height = fh;
  // A window wider than 80 columns keeps the pixel width of 80 columns with
  // a narrower font (recorded only: the screen clips it).
  w.font_width = spec.width > 80 && !spec.keep_width ? 80 * fw / spec.width : fw;
  // A non-string colour falls back to C_K. An empty result leaves the frame attribute and the
  // console colour unchanged.
  std::string colour = spec.color.is_str() ? spec.color.str() : color_var("C_K");
  std::string old = c.color();
  if (!colour.empty()) {
    // The string is parsed onto a copy of the current colour spec, so parts it omits keep their
    // current values; only the standard attribute is used for the frame.
    con::ColorSpec parsed = c.colors();
    parsed.apply(colour);
    w.frame_attr = parsed.standard();
  }
  con::WindowId id = c.open_window(w);
  // The colour is set after the window opens, so the clear below paints the new window's area in
  // it.
  if (!colour.empty()) c.set_color(colour);
  c.clear_window();
  c.set_pos(0, 0);
  if (old_color) *old_color = old;
  return id;
}

void close_dialog_window(con::WindowId id, const std::string* old_color) {
  con::Console& c = console();
  // The last event is saved before closing because closing the window may change the last key. It
  // is put back only if the key differs, so the key that ended the dialog stays visible to the
  // caller.
  con::KeyEvent last = c.last_event();
  c.close_window(id);
  if (c.last_key() != last.code) c.set_last_key(last.code, last.mods);
  if (old_color) c.set_color(*old_color);
}

con::WindowId DLGALERTPROLOG(const DialogWindowSpec& spec) {
  std::string old;
  con::WindowId id = open_dialog_window(spec, &old);
  dialog_stack().push_back({id, old});
  return id;
}

void DLGALERTEPILOG() {
  auto& stack = dialog_stack();
  if (stack.empty()) return;
  // Copied before the pop, because pop_back destroys the element the reference pointed to.
  StackEntry e = stack.back();
  stack.pop_back();
  close_dialog_window(e.window, &e.old_color);
}

size_t dialog_depth() { return dialog_stack().size(); }

// The member initialisers save state in declaration order. bottom_ stores the bottom row before
// the body clears it, and set_event_mask both enables every event and answers the caller's mask
// for the destructor.
DialogFrame::DialogFrame()
    : c_(console()), row_(c_.row()), col_(c_.col()), color_(c_.color()), shape_(c_.cursor_shape()),
      bottom_(c_, c_.max_row(), 0, c_.max_row(), c_.max_col()), window_(c_.current_window()),
      mask_(c_.set_event_mask(con::INKEY_ALL)) {
  std::string k = color_var("C_K");
  if (!k.empty()) c_.set_color(k);
  c_.set_cursor(con::CursorShape::None);
  int last = c_.max_row();
  c_.clear(last, 0, last, c_.max_col());
  // The frame keeps the caller's help list and leaves help_list with the frame's own empty vector,
  // so each box starts with no help entries.
  help_.swap(help_list());
}

DialogFrame::~DialogFrame() {
  // Swapping back restores the caller's list and drops this box's entries. bottom_ is destroyed
  // after the body runs, so the bottom row is repainted last.
  help_list().swap(help_);
  c_.select_window(window_);
  c_.set_cursor(shape_);
  c_.set_color(color_);
  c_.set_pos(row_, col_);
  c_.set_event_mask(mask_);  // the caller's events (a read in progress keeps its mouse)
}

void register_dialog_window() {
  using internal::bool_arg;
  using internal::int_arg;
  using xb::Args;
  xb::routines::define("DLGALERTPROLOG", [](Args a) {
    DialogWindowSpec s;
    // A missing or non-numeric row or column becomes -1, which open_dialog_window turns into a
    // centred position.
    s.row = xb::arg(a, 0).is_num() ? int_arg(a, 0) : -1;
    s.col = xb::arg(a, 1).is_num() ? int_arg(a, 1) : -1;
    s.height = int_arg(a, 2, 1);
    s.width = int_arg(a, 3, 1);
    s.color = xb::arg(a, 4);
    s.title_bar = bool_arg(a, 5, true);
    s.title = internal::str_arg(a, 6, "Win ZEVA");
    s.resizable = bool_arg(a, 7, false);
    s.modal = bool_arg(a, 8, true);
    s.on_top = bool_arg(a, 9, false);
    s.keep_width = bool_arg(a, 10, false);
    return Value(DLGALERTPROLOG(s));
  });
  xb::routines::define("DLGALERTEPILOG", [](Args) { DLGALERTEPILOG(); return Value(); });
}

}  // namespace ui
