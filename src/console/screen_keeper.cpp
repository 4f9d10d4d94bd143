/*
 * Saves screen cells and puts them back, and runs a modal screen's draw, read and handle loop; the
 * keeper records the window and the exceptions in flight when made, so its destructor can tell a
 * normal scope end from unwinding.
 */
#include "console/screen_keeper.h"

namespace con {

ScreenKeeper::ScreenKeeper(Console& c) : ScreenKeeper(c, 0, 0, c.max_row(), c.max_col()) {}

ScreenKeeper::ScreenKeeper(Console& c, int top, int left, int bottom, int right)
    : con_(c),
      window_(c.current_window()),
      saved_(c.save(top, left, bottom, right)),
      unwinding_(std::uncaught_exceptions()) {}

ScreenKeeper::~ScreenKeeper() {
  // An exception thrown after construction raises the count above unwinding_, so the cells stay
  // unless also_on_error was called.
  if (kept_ && (on_error_ || std::uncaught_exceptions() <= unwinding_)) restore();
}

void ScreenKeeper::restore() {
  if (!con_.window_exists(window_)) return;
  // The saved window is current only for the restore; the one current before is selected again.
  const WindowId was = con_.select_window(window_);
  con_.restore(saved_);
  con_.select_window(was);
}

void run_modal(Console& c, const ModalLoop& loop) {
  for (;;) {
    if (loop.draw) loop.draw();
    const KeyEvent k = loop.read ? loop.read() : c.read_key(loop.timeout);
    if (loop.on_key(k) == Turn::End && (!loop.may_end || loop.may_end())) return;
  }
}

}  // namespace con
