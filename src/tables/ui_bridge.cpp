/*
 * Connects the table layer to the message and progress routines, which are called by name, and to
 * the active console. Every drawing goes through on_main_window: it makes the main window current,
 * draws, then makes the previous window current again, and it does nothing when there is no
 * console. The pause between attempts is a replaceable function kept in a function-local static.
 * When that function is empty, pause_for_key reads a key from the console or sleeps. BottomRow and
 * SavedScreen hold screen regions in ScreenKeeper members and release them only when no console
 * remains at destruction.
 */
#include "tables/ui_bridge.h"

#include <chrono>
#include <thread>

#include "console/console.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

// Empty until set_pause stores a function; an empty holder selects the console or sleep path in
// pause_for_key.
PauseFn& pause_fn() {
  static PauseFn fn;
  return fn;
}

// Runs `f` with the main window current (the status line belongs to it).
template <class F>
void on_main_window(F f) {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  // The previous window is reselected afterwards, so a caller drawing in a dialog window keeps
  // that dialog current after the status line changes.
  con::WindowId prev = c.select_window(con::kMainWindow);
  f(c);
  c.select_window(prev);
}

}  // namespace

int alert(std::string_view text, const std::vector<std::string>& buttons) {
  // With no buttons the routine's one-argument form is called, so the box shows its own default
  // button.
  if (buttons.empty()) return xb::routines::alert(text);
  return xb::routines::alert(text, xb::Value::array(std::vector<xb::Value>(buttons.begin(), buttons.end())));
}

int alert_button(std::string_view text, std::string_view button) {
  return alert(text, {std::string(button)});
}

void progress(std::string_view title, std::string_view text, uint64_t total, uint64_t done) {
  // Without a user interface the progress is not shown.
  static const xb::routines::Hook odometer(xb::rn::ODOMETER1, [](xb::Args) { return xb::Value(); });
  odometer({std::string(title), std::string(text), double(total), double(done)});
}

BottomRow::BottomRow() {
  // Only the last row is kept: from column 0 of max_row to max_col.
  on_main_window([this](con::Console& c) { saved_.emplace(c, c.max_row(), 0, c.max_row(), c.max_col()); });
}

// The keepers put the cells back into the main window they were taken
// from; without a console any more there is nothing to put back.
BottomRow::~BottomRow() {
  if (saved_ && !con::has_active_console()) saved_->release();
}

SavedScreen::SavedScreen() {
  // The current window is saved separately only when it is not the main one; otherwise main_
  // already covers it.
  if (con::has_active_console() && con::active_console().current_window() != con::kMainWindow)
    current_.emplace(con::active_console());
  on_main_window([this](con::Console& c) { main_.emplace(c); });
}

SavedScreen::~SavedScreen() {
  // While a console exists nothing is done here and the keepers are simply destroyed as members.
  if (con::has_active_console()) return;
  for (std::optional<con::ScreenKeeper>* k : {&current_, &main_})
    if (*k) (*k)->release();
}

void status_line(std::string_view text) {
  on_main_window([text](con::Console& c) {
    int r = c.max_row();
    int cols = c.max_col() + 1;
    c.clear(r, 0, r, c.max_col());
    // Centring example: 80 columns and a 20-character text give column 30; a text wider than the
    // row starts at column 0.
    int col = std::max(0, (cols - int(text.size())) / 2);
    c.write_at(r, col, text);
    c.flush();
  });
}

void clear_status_line() {
  on_main_window([](con::Console& c) { c.clear(c.max_row(), 0, c.max_row(), c.max_col()); });
}

int pause_for_key(double seconds) {
  // A replacement pause always wins, even when a console exists.
  if (pause_fn()) return pause_fn()(seconds);
  if (con::has_active_console()) return con::active_console().read_key(seconds).code;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 0;
}

void wait_tone() {
  // No tone while a replacement pause is set, so replaced waits stay silent.
  if (con::has_active_console() && !pause_fn()) con::active_console().tone(200, 0.28);
}

PauseFn set_pause(PauseFn fn) {
  // The old function is moved out and the holder is reassigned at once; passing an empty function
  // brings back the default path.
  PauseFn prev = std::move(pause_fn());
  pause_fn() = std::move(fn);
  return prev;
}

int take_waiting_key() {
  if (!con::has_active_console()) return 0;
  con::Console& c = con::active_console();
  // next_key only looks at the buffer; code 0 means no key is waiting, and read_key(0) then takes
  // the waiting key out.
  if (c.next_key().code == 0) return 0;
  return c.read_key(0).code;
}

}  // namespace tables
