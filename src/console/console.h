// Console: the screen model, the window stack and keyboard/mouse input of
// the program, over one back end (terminal or headless).
//
// Screen: the main window covers the whole screen, 25x80 or 50x80 (set_mode).
// Windows are opened over it; each has its own cell contents, cursor
// position and optional frame with a title, and stays on the stack until it
// is closed.  The displayed screen is composed from the main window and the
// open windows in stacking order (on-top windows above the others, newer
// above older), so closing a window shows what was under it without anyone
// redrawing.
//
// Current window: all drawing, the cursor, max_row()/max_col() and the
// window-relative mouse positions refer to the current window's drawing area
// (inside its frame).  Opening a window makes it current; closing the
// current window makes the newest remaining one current.  Drawing clips to
// the drawing area; positions outside it are ignored.
//
// Colour: one current colour setting (five parts, see color.h) for
// the whole console.  Text and fills without an explicit attribute use its
// standard part.
//
// Refresh: drawing changes only the model.  The display is refreshed once
// when the outermost batch ends (begin_update/end_update, nestable), before
// every key read, on flush(), and, outside batches, at most every 50 ms of
// the back end's clock while drawing goes on without reading keys.  So a
// whole screen drawn between two key reads reaches the display in one
// refresh.
//
// Input: read_key takes the keyboard buffer first (keys the program pushed
// and keys already peeked by next_key), then the back end.  Events outside
// the event mask, and mouse events outside the topmost modal window, are
// dropped.  Key bindings are NOT applied here; see key_bindings.h.  Every
// read and poll is a safe point for a requested end of the run
// (signals.h): the end handler runs there, and afterwards reads answer Esc.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/cell_grid.h"
#include "console/color.h"
#include "console/key_bindings.h"
#include "console/keys.h"

namespace con {

using WindowId = int;
constexpr WindowId kMainWindow = 0;
constexpr int kCentre = -1;  // position value: centre on the screen

struct WindowSpec {
  // Screen position of the window's outer top-left corner (the frame when it
  // has one); kCentre centres the window on that axis.  A window that would
  // not fit is moved back onto the screen; one larger than the screen keeps
  // its size and is clipped.
  int top = kCentre, left = kCentre;
  // Size of the drawing area (rows and columns, not last indexes).
  int rows = 1, cols = 1;
  std::string title;   // CP852; shown on the top frame line
  std::string tag;     // free identifier (e.g. "ID_W_DLG")
  bool modal = true;   // mouse events outside a modal window are dropped
  bool on_top = false; // stays above windows without the flag
  bool frame = true;   // single-line frame around the drawing area
  // Frame colour; nullopt: the standard colour current when opened.
  std::optional<Attr> frame_attr;
  // Recorded font of the window (a narrower font has no visual effect).
  int font_height = 0, font_width = 0;
};

struct WindowInfo {
  WindowId id = kMainWindow;
  int top = 0, left = 0;   // screen position of the drawing area's (0,0)
  int rows = 0, cols = 0;  // drawing area
  std::string title, tag;
  bool modal = false, on_top = false, frame = false;
  int font_height = 0, font_width = 0;
};

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> backend, int rows = 25, int cols = 80);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Backend& backend() { return *backend_; }

  // --- screen mode and main window -------------------------------------
  // Switches the screen to rows x cols (25x80 or 50x80); the main window
  // takes the new size keeping what fits.
  void set_mode(int rows, int cols);
  int screen_rows() const { return rows_; }
  int screen_cols() const { return cols_; }
  void set_title(std::string_view cp852);
  const std::string& title() const { return title_; }

  // --- windows ---------------------------------------------------------
  // Opens a window, makes it current and answers its id (> 0).
  WindowId open_window(const WindowSpec& spec);
  // Closes a window (not the main one; unknown ids are ignored).  The newest
  // remaining window becomes current when the closed one was.
  void close_window(WindowId id);
  // Makes a window current; answers the previous current one.  An unknown
  // id leaves the current window unchanged.
  WindowId select_window(WindowId id);
  WindowId current_window() const { return current_; }
  bool window_exists(WindowId id) const;
  std::optional<WindowInfo> window_info(WindowId id) const;
  // Open window ids from the bottom of the stack to the top (main first).
  std::vector<WindowId> window_stack() const;
  // Ids of open windows tagged `tag`, oldest first.
  std::vector<WindowId> windows_tagged(std::string_view tag) const;
  void set_window_title(WindowId id, std::string_view cp852);

  // Last row and column of the current window's drawing area.
  int max_row() const;
  int max_col() const;

  // --- colour ----------------------------------------------------------
  // Applies a colour string (see ColorSpec::apply) and answers the previous
  // setting as text, so `set_color(old)` restores it.
  std::string set_color(std::string_view text);
  std::string color() const { return colors_.text(); }
  const ColorSpec& colors() const { return colors_; }
  void set_colors(const ColorSpec& spec) { colors_ = spec; }
  Attr standard_attr() const { return colors_.standard(); }
  Attr enhanced_attr() const { return colors_.enhanced(); }

  // --- drawing (current window, clipped) -------------------------------
  // Writes text without moving the cursor.
  void write_at(int row, int col, std::string_view cp852);
  void write_at(int row, int col, std::string_view cp852, Attr a);
  // Writes text and leaves the cursor after it (the runtime's @ SAY).
  void say(int row, int col, std::string_view cp852);
  void say(int row, int col, std::string_view cp852, Attr a);
  // Writes at the cursor and advances it.
  void out(std::string_view cp852);
  void out(std::string_view cp852, Attr a);
  void fill(int top, int left, int bottom, int right, uint8_t ch, Attr a);
  // Blanks the rectangle in the standard colour (or `a`).
  void clear(int top, int left, int bottom, int right);
  void clear(int top, int left, int bottom, int right, Attr a);
  // Blanks the whole window in the standard colour; cursor to (0, 0).
  void clear_window();
  // Scrolls the rectangle (see CellGrid::scroll); vacated cells are blanks
  // in the standard colour.
  void scroll(int top, int left, int bottom, int right, int rows, int cols = 0);
  // A box with an 8-character frame (kFrameSingle, kFrameDouble) plus an
  // optional fill character, in the standard colour or `a`.
  void box(int top, int left, int bottom, int right, std::string_view frame);
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr a);
  // Saves a rectangle of the current window (characters and attributes).
  SavedRect save(int top, int left, int bottom, int right) const;
  // Puts it back where it was taken, or with its corner at (top, left).
  void restore(const SavedRect& saved);
  void restore(int top, int left, const SavedRect& saved);
  // Cell of the current window (for widgets that read what they drew).
  Cell cell(int row, int col) const;

  // --- cursor ------------------------------------------------------------
  void set_pos(int row, int col);
  int row() const;
  int col() const;
  // Sets the shape (None hides the cursor) and answers the previous one.
  CursorShape set_cursor(CursorShape shape);
  CursorShape cursor_shape() const { return shape_; }

  // --- refresh -----------------------------------------------------------
  void begin_update();
  void end_update();
  // Refreshes the display now when anything changed.
  void flush();

  // --- input -------------------------------------------------------------
  // Reads one event.  timeout: nullopt waits without limit, 0 only looks,
  // > 0 waits at most that many seconds.  Answers an event with code 0 on
  // time-out.  A non-zero event becomes the last key.
  KeyEvent read_key(std::optional<double> timeout = std::nullopt);
  // The runtime's INKEY: 0 waits without limit, > 0 that many seconds,
  // nullopt only looks.  Answers the code.
  int inkey(std::optional<double> seconds);
  // The next event without removing it (0 when none is waiting).
  KeyEvent next_key();
  int last_key() const { return last_.code; }
  const KeyEvent& last_event() const { return last_; }
  void set_last_key(int code, uint8_t mods = kModNone);

  // Keyboard buffer: pushed events are read before the back end's.
  void push_key(int code, uint8_t mods = kModNone);
  void push_event(const KeyEvent& e);
  // Every CP852 byte of the text as one key (NUL bytes are skipped).
  void push_text(std::string_view cp852);
  // Empties the buffer and pushes the text (the runtime's KEYBOARD).
  void keyboard(std::string_view cp852);
  // Empties the keyboard buffer (events not yet taken from the back end
  // stay there).
  void clear_keys();
  size_t buffered_keys() const { return buffer_.size(); }

  int set_event_mask(int mask);  // answers the previous mask
  // Work done while a key is awaited: `idle` runs every `period` seconds
  // of a key wait (never inside itself); an empty one stops it.
  void set_idle(std::function<void()> idle, double period = 0.2);
  // Another program gets the terminal until resume(), which redraws the
  // whole screen.
  void suspend();
  void resume();
  int event_mask() const { return mask_; }

  KeyBindings& bindings() { return bindings_; }

  // Position of the last mouse event: relative to the current window, and
  // on the screen.
  int mouse_row() const;
  int mouse_col() const;
  int mouse_screen_row() const { return mouse_row_; }
  int mouse_screen_col() const { return mouse_col_; }

  // --- time and sound ----------------------------------------------------
  double now() const { return backend_->now(); }
  void tone(double hz, double seconds) { backend_->tone(hz, seconds); }

  // --- the composed screen (what the display shows after a refresh) -------
  CellGrid screen() const;
  std::string screen_text() const;        // UTF-8, one line per row
  std::string screen_row(int row) const;  // UTF-8
  Cell screen_cell(int row, int col) const;
  Attr attr_at(int row, int col) const { return screen_cell(row, col).attr; }
  // A window's own drawing area as UTF-8 text (empty for an unknown id),
  // and one of its cells (a blank cell outside it).
  std::string window_text(WindowId id) const;
  Cell window_cell(WindowId id, int row, int col) const;
  // The cursor as it will be shown (screen position and shape; hidden when
  // it lies outside the current window's visible area).
  CursorState screen_cursor() const;
  int refresh_count() const { return refreshes_; }

 private:
  struct Window;
  Window* find(WindowId id);
  const Window* find(WindowId id) const;
  Window& cur();
  const Window& cur() const;
  void touch();
  void present_if_dirty();
  KeyEvent with_window_pos(KeyEvent e) const;
  std::optional<KeyEvent> end_requested();
  bool accepted(const KeyEvent& e) const;

  std::unique_ptr<Backend> backend_;
  int rows_, cols_;
  std::vector<std::unique_ptr<Window>> windows_;  // [0] main, then open order
  WindowId current_ = kMainWindow;
  WindowId next_id_ = 1;
  ColorSpec colors_;
  CursorShape shape_ = CursorShape::Normal;
  std::string title_;
  int batch_ = 0;
  bool dirty_ = true;
  double dirty_since_ = 0;
  int refreshes_ = 0;
  std::deque<KeyEvent> buffer_;
  std::function<void()> idle_;
  double idle_period_ = 0.2;
  bool in_idle_ = false;
  KeyEvent last_;
  int mask_ = INKEY_KEYBOARD;
  KeyBindings bindings_;
  int mouse_row_ = 0, mouse_col_ = 0;
};

// RAII batch: begin_update in the constructor, end_update in the destructor.
class UpdateBatch {
 public:
  explicit UpdateBatch(Console& c) : c_(c) { c_.begin_update(); }
  ~UpdateBatch() { c_.end_update(); }
  UpdateBatch(const UpdateBatch&) = delete;
  UpdateBatch& operator=(const UpdateBatch&) = delete;

 private:
  Console& c_;
};

// The program's console, for runtime routines that have no other way to
// reach it (MAXROW(), SETCOLOR() ...).  Installed by the program's start-up
// or by a test; active_console() must not be called while none is installed.
Console& active_console();
bool has_active_console();
// Installs `c` (null uninstalls) and answers the previous one.
Console* set_active_console(Console* c);

}  // namespace con
