// ScreenKeeper and the modal key loop: the two things every screen that
// shows something for a while and then goes away needs.
//
// ScreenKeeper saves a rectangle of the current window (by default the
// whole window) when it is made and puts it back when its scope ends.  A
// scope left by an exception (a raised error, a run ended from outside)
// leaves what it shows, so the error's box or the end of work draws over
// the screen the user was looking at; `also_on_error()` puts it back on
// that way out too (a frame that must never outlive its run).  The cells go
// back into the window they were taken from, even when another window is
// current by then, and nowhere when that window has been closed.
// `release()` keeps what is on the screen now (a screen that is meant to
// stay); `restore()` puts the cells back at once and keeps them for the end
// of the scope as well.
//
// run_modal is the one key loop of a modal screen: before each key it draws
// (when asked), reads a key (the console's own read or the caller's reader,
// which may apply key bindings), and hands it to the caller.  The caller
// answers whether the screen goes on or ends; an end is final only when the
// validation (when given) agrees, otherwise the loop goes on.
#pragma once

#include <exception>
#include <functional>
#include <optional>

#include "console/console.h"

namespace con {

class ScreenKeeper {
 public:
  // The whole drawing area of the current window.
  explicit ScreenKeeper(Console& c);
  ScreenKeeper(Console& c, int top, int left, int bottom, int right);
  ~ScreenKeeper();
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;

  // What is on the screen stays; nothing is put back at the end.
  void release() { kept_ = false; }
  // Puts the cells back also when the scope is left by an exception.
  void also_on_error() { on_error_ = true; }
  // Puts the saved cells back now (they are put back again at the end
  // unless released).
  void restore();
  const SavedRect& saved() const { return saved_; }

 private:
  Console& con_;
  WindowId window_;
  SavedRect saved_;
  bool kept_ = true;
  bool on_error_ = false;
  int unwinding_;  // exceptions in flight when the screen was saved
};

enum class Turn { Go, End };

struct ModalLoop {
  // Draws before each key read (optional).
  std::function<void()> draw;
  // Reads the next key (optional; default: the console's read_key with
  // `timeout`).
  std::function<KeyEvent()> read;
  // What the key does; required.
  std::function<Turn(const KeyEvent&)> on_key;
  // Asked when on_key answers End: false keeps the screen going.
  std::function<bool()> may_end;
  // Seconds a default read waits (nullopt: without limit); on time-out the
  // key handed over has code 0.
  std::optional<double> timeout;
};

// Runs the loop until an end passes its validation.
void run_modal(Console& c, const ModalLoop& loop);

}  // namespace con
