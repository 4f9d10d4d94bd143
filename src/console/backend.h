// Backend: what the console needs from a display and an input source.
//
// The console owns the screen model and composes the windows; a back end
// only shows a finished screen and delivers raw input events.  Two exist:
// the ncurses terminal (terminal_backend.h) and the headless one for tests
// (headless_backend.h).  A back end is used by one Console at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/cell_grid.h"
#include "console/keys.h"

namespace con {

// Cursor shapes of the runtime (SETCURSOR): none hides the cursor.
enum class CursorShape : int { None = 0, Normal = 1, Insert = 2, Full = 3, HalfTop = 4 };

struct CursorState {
  int row = 0, col = 0;  // screen position
  CursorShape shape = CursorShape::Normal;
  bool visible() const { return shape != CursorShape::None; }
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Monotonic time in seconds, for key time-outs and timed messages.  The
// headless back end's clock only moves when a script or a test advances it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows `screen` (the composed screen, rows x cols of the console's mode)
  // with the cursor.  One call is one refresh of the display; the console
  // calls it only when something changed.
  virtual void present(const CellGrid& screen, const CursorState& cursor) = 0;

  // The next raw input event, waiting at most until the clock reaches
  // `deadline` (nullopt: no limit).  Answers an event with code 0 on
  // time-out.  Mouse events carry screen positions and modifier flags only;
  // the console fills in the window-relative positions.
  virtual KeyEvent wait_event(std::optional<double> deadline) = 0;

  // The main window's title (CP852).
  virtual void set_title(std::string_view cp852) = 0;
  // A tone of `hz` for `seconds` (a terminal can only beep).
  virtual void tone(double hz, double seconds) = 0;

  // Leaves the display to another program started meanwhile (the terminal
  // put back as it was before this program) and takes it back; the next
  // present() redraws everything.
  virtual void suspend() {}
  virtual void resume() {}

  virtual const Clock& clock() const = 0;
  double now() const { return clock().now(); }
};

}  // namespace con
