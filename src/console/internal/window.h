// The window record behind Console's window stack, shared by the parts of
// the console (window stack, drawing, input) and nothing else.
//
// A window: its placement, decoration and contents.  `top`/`left` are the
// screen position of the outer corner (the frame, when there is one); the
// drawing area starts one cell further in when framed.  The cursor is kept
// per window in drawing-area coordinates.
#pragma once

#include <string>

#include "console/console.h"

namespace con {

struct Console::Window {
  WindowId id = kMainWindow;
  int top = 0, left = 0;
  std::string title, tag;
  bool modal = false, on_top = false, frame = false;
  Attr frame_attr = 0;
  int font_height = 0, font_width = 0;
  CellGrid grid;
  int crow = 0, ccol = 0;

  int area_top() const { return top + (frame ? 1 : 0); }
  int area_left() const { return left + (frame ? 1 : 0); }
  int outer_rows() const { return grid.rows() + (frame ? 2 : 0); }
  int outer_cols() const { return grid.cols() + (frame ? 2 : 0); }
  bool outer_contains(int r, int c) const {
    return r >= top && c >= left && r < top + outer_rows() && c < left + outer_cols();
  }
};

}  // namespace con
