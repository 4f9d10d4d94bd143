// The console window's placement per module, kept in the registry value
// HKCU\Software\ZUREREZ\WINDOWS\<name> (name = the module name by default)
// as the typed text of a 7-item record: left edge and top edge in pixels,
// font name, font height, font width, font weight, font quality.
//
// On a terminal the placement is recorded, not applied: the program keeps
// the placement of its window for the run (window_placement()), saves it
// and reads it back, and the terminal stays as it is.  The desktop is the
// screen in pixels of the default character cell (8 x 16), so a window
// filling it is at (0, 0) with a font 8 wide and 16 high.
#pragma once

#include <string>

#include "xbase/value.h"

namespace session {

inline constexpr char kWindowsKey[] = "Software\\ZUREREZ\\WINDOWS";
inline constexpr int kCellWidth = 8, kCellHeight = 16;

struct WindowPlacement {
  int left = 0, top = 0;  // pixels
  std::string font = "Terminal";
  int font_height = kCellHeight, font_width = kCellWidth;
  int font_weight = 400, font_quality = 0;
};

// The placement of the console window for this run.
WindowPlacement& window_placement();

// SETWINPROPERTY: writes the placement record under `name` (the module
// name when empty); answers the registry write's success.
bool SETWINPROPERTY(const std::string& name = {});
// GETWINPROPERTY: restores the placement stored under `name` (the module
// name when empty): a valid font (item 3 a text, items 4-7 numbers) is
// taken, else the default font; a position inside the desktop is taken,
// else (0, 0).  Answers the stored record, NIL when there is none.
xb::Value GETWINPROPERTY(const std::string& name = {});

void register_window_placement();

}  // namespace session
