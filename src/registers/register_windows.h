// Register windows: a register chosen from the "F-Spec" menu of a register
// with a menu bar opens in a console window of its own, 24 rows by 79
// columns with its drawing area at row 1, column 1 and the register's
// title on its frame.
//
// One process runs one register at a time: a register window runs inside
// the action that requested it, and the windows running form a chain, the
// newest on top.  Each window keeps its own work-area positions: the work
// areas (file, indexes, order, record, alias) of whatever ran below are
// saved when a window starts and put back when it ends or steps aside, so
// neither sees the other's record or order.
//
// "Aktywne ewidencje" lists the open windows.  Choosing one brings it to
// the top: a window lower in the chain comes back as the windows above it
// step aside (their registers end, their positions are kept and they stay
// in the list); a window that stepped aside starts again over the current
// one with its work areas and its record and line as it left them.  Esc in
// a window's register closes the window.
//
// A window's placement is kept per title in the registry
// (HKCU\Software\ZUREREZ\WINDOWS\<title>, the console window's record).
//
// A window that cannot be opened tells why (no action for the key, a title
// missing, a table of its work areas that cannot be opened again: named in
// the message); it never silently does nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/value.h"

namespace dbf {
class Driver;
}

namespace reg {

struct SavedArea {
  int area = 0;
  uint32_t recno = 0;
  int order = 0;
  std::string alias, file;
  std::vector<std::string> indexes;
  bool shared = true, readonly = false;
  dbf::Driver* driver = nullptr;  // the table's driver (nullptr: the default)
};
struct SavedAreas {
  std::vector<SavedArea> areas;
  int current = 0;
};

// MTSAVEAREAS: every work area with a table open, and the current one.
SavedAreas MTSAVEAREAS();
// MTRESTAREAS: reopens the areas that are no longer open as saved (file,
// indexes, alias, mode), puts every order and record back and selects the
// saved current area.  Stops at the first table that cannot be opened
// again or put back on its order and record: answers false and names it in
// `*failed` (CP852).
bool MTRESTAREAS(const SavedAreas& saved, std::string* failed = nullptr);
// MTRESTAREA: repositions one saved area (by number or alias); false when
// it was not saved or is not open.  A failed move goes to the error handler
// (dbf::checked).
bool MTRESTAREA(const SavedAreas& saved, const xb::Value& area);
xb::Value saved_areas_value(const SavedAreas& s);
SavedAreas saved_areas_from(const xb::Value& v);

// EWGRDOMT: a numeric key takes the action and title (the label without
// trailing full stops) from the action dictionary.  A title whose window
// is open brings it to the top; otherwise a window is started.  Answers
// whether the window ran or came to the top (the user was told why not).
bool EWGRDOMT(const xb::Value& key, const xb::Value& action = {}, const xb::Value& title = {});
// MASTERMTEWID: the body of a register window: the window, its work areas
// reopened and placed (the action does not run when one cannot be opened
// again), its placement, the action, the placement saved, the window
// closed.  Answers whether the action ran.
bool MASTERMTEWID(const xb::Value& action, const std::string& title, const SavedAreas& areas);
// SETRUNEWIDMT: a callback that opens the register of an action item
// (REDACTHOTACT) in its own window.
xb::Value SETRUNEWIDMT(const xb::Value& item);
// CHECKMTEWID: the titles (CP852) of the register windows open now.
xb::Value CHECKMTEWID();
// "Aktywne ewidencje": the open windows; the chosen one comes to the top.
// False when there is none or the user gave up.
bool MTAKTYWNE();

// For the registers' loops: whether the running register must end now
// because another window was asked to the top, and where a register that
// starts again in its window left its list (answered once).
bool window_leave_requested();
void note_window_line(int line);
struct WindowResume {
  int line = 0;
  SavedAreas areas;  // the window's areas as it left them
};
std::optional<WindowResume> take_window_resume();
// The window the current register runs in ("" for none).
std::string current_window_title();

// Forgets every window (tests; the end of a run).
void reset_register_windows();

void register_register_windows();

}  // namespace reg
