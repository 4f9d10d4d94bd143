#include "frame/internal/services.h"

#include "console/console.h"
#include "xbase/routines.h"

namespace frame {

struct ScreenKeeper::Saved {
  con::WindowId window;
  con::SavedRect rect;
  int row, col;
};

ScreenKeeper::ScreenKeeper() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  saved_ = std::make_unique<Saved>(
      Saved{c.current_window(), c.save(0, 0, c.max_row(), c.max_col()), c.row(), c.col()});
}

ScreenKeeper::~ScreenKeeper() {
  if (!saved_ || !con::has_active_console()) return;
  con::Console& c = con::active_console();
  if (!c.window_exists(saved_->window)) return;
  con::WindowId was = c.select_window(saved_->window);
  c.restore(saved_->rect);
  c.set_pos(saved_->row, saved_->col);
  c.select_window(was);
}

int ask_user(const std::string& text, const xb::Value& buttons) { return xb::routines::alert(text, buttons); }

xb::Value call_hook(xb::RoutineName name, xb::Args args) {
  return xb::routines::define_hook(name, xb::RoutineFn(xb::routines::no_answer))->call(args);
}

}  // namespace frame
