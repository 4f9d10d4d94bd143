// The table layer's few contacts with the user: message boxes and progress
// boxes of the toolkit (called by name, so the program or a test provides
// them), the status line (bottom row of the main window) and the pause
// between attempts while waiting for a file or a lock.
//
// Without a console (batch runs, tests without one) the status line is not
// drawn, a message box answers 0 (Esc) and the pause sleeps.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_grid.h"
#include "console/screen_keeper.h"

namespace tables {

// MYALERT(text, buttons): the chosen button's position, 0 on Esc.  Without
// buttons the box shows `button` alone (default "Naciśnij ENTER lub ESC").
int alert(std::string_view text, const std::vector<std::string>& buttons = {});
// A box with the single button `button`.
int alert_button(std::string_view text, std::string_view button);

// Progress box ODOMETER1(title, text, total, done); nothing when the
// toolkit is not present.
void progress(std::string_view title, std::string_view text, uint64_t total, uint64_t done);

// The bottom row of the main window, saved and put back.
class BottomRow {
 public:
  BottomRow();
  ~BottomRow();
  BottomRow(const BottomRow&) = delete;
  BottomRow& operator=(const BottomRow&) = delete;

 private:
  std::optional<con::ScreenKeeper> saved_;
};

// The screen of a long job's progress boxes, saved and put back so that
// they leave nothing behind: the whole current window, where the toolkit
// draws its boxes (a dialog's, when the job runs from one), and the whole
// main window, whose bottom row the job uses as the status line.
class SavedScreen {
 public:
  SavedScreen();
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  std::optional<con::ScreenKeeper> main_;
  std::optional<con::ScreenKeeper> current_;  // another window than the main one
};

// Writes `text` (CP852) centred on the bottom row, or blanks it.
void status_line(std::string_view text);
void clear_status_line();

// Waits up to `seconds` for a key and answers it (0 on none).  The key is
// taken from the keyboard; callers that only wait put it back themselves.
using PauseFn = std::function<int(double seconds)>;
int pause_for_key(double seconds);
// A short tone (the pause between two lock attempts).
void wait_tone();
// Replaces the pause (tests that need a second process to move between
// attempts); answers the previous one.  An empty function restores the
// default.
PauseFn set_pause(PauseFn fn);
// A waiting key taken from the keyboard buffer without waiting (0: none).
int take_waiting_key();

}  // namespace tables
