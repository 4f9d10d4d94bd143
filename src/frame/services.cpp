/*
 * Holds console state across a piece of work and provides the frame's message and hook shortcuts.
 * A ScreenKeeper records the current window, cursor position and screen cells when it is built.
 * Its destructor puts them back if the console still exists. ask_user routes texts to the alert
 * routine, and call_hook calls a named hook that answers nothing when no routine has been
 * installed for it.
 */
#include "frame/internal/services.h"

#include "console/console.h"
#include "console/screen_keeper.h"
#include "xbase/routines.h"

namespace frame {

// Everything needed for the restore lives in one heap block, so a keeper made without a console
// holds nothing at all.
struct ScreenKeeper::Saved {
  con::WindowId window;
  int row, col;
  con::ScreenKeeper screen;  // puts the cells back into `window`
};

// With no active console saved_ stays empty, and the destructor then does nothing.
ScreenKeeper::ScreenKeeper() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  saved_.reset(new Saved{c.current_window(), c.row(), c.col(), con::ScreenKeeper(c)});
}

ScreenKeeper::~ScreenKeeper() {
  if (!saved_) return;
  if (!con::has_active_console()) {
    // The cells are dropped without being restored, because the console they belong to no longer
    // exists.
    saved_->screen.release();  // the console is gone: nothing to put back
    return;
  }
  saved_->screen.restore();
  saved_->screen.release();
  con::Console& c = con::active_console();
  // The cells have already been restored. The cursor is put back only if the saved window still
  // exists. That window is selected just long enough to set the position, then the window that was
  // current is selected again.
  if (!c.window_exists(saved_->window)) return;
  con::WindowId was = c.select_window(saved_->window);
  c.set_pos(saved_->row, saved_->col);
  c.select_window(was);
}

int ask_user(const std::string& text, const xb::Value& buttons) { return xb::routines::alert(text, buttons); }

xb::Value call_hook(xb::RoutineName name, xb::Args args) {
  // define_hook returns the hook under that name, with the no-answer routine as its default, so
  // the call works even when nothing was installed.
  return xb::routines::define_hook(name, xb::RoutineFn(xb::routines::no_answer))->call(args);
}

}  // namespace frame
