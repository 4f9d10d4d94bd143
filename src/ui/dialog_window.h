// Modal dialog windows of the toolkit and the frame every message box runs
// in.
//
// Dialog stack: one entry per window opened by DLGALERTPROLOG, newest last,
// each remembering the colour in force before it; DLGALERTEPILOG closes the
// newest.  Windows are console windows over the current one, so closing one
// shows the screen underneath as it was.
//
// Help list: the {help key, help record} pairs of the message box being
// shown; each box starts an empty list and gives the previous one back when
// it closes (DialogFrame).
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "xbase/value.h"

namespace ui {

struct DialogWindowSpec {
  int row = -1, col = -1;        // window's top-left; negative: centred
  int height = 1, width = 1;     // last row and column of the drawing area
  xb::Value color;               // a colour string; else C_K
  bool title_bar = true;
  std::string title = "Win ZEVA";
  bool resizable = false, modal = true, on_top = false, keep_width = false;
};

// DLGALERTPROLOG: opens the window, makes it current, sets its colour and
// pushes it on the dialog stack; answers the console window id.
con::WindowId DLGALERTPROLOG(const DialogWindowSpec& spec);
// DLGALERTEPILOG: closes the newest dialog window and restores the colour
// and the last key that ended the dialog.
void DLGALERTEPILOG();
size_t dialog_depth();

// The window of DLGALERTPROLOG without the dialog stack, for the other
// window stacks of the toolkit (drop-down lists, browses): answers the
// window id and the colour in force before.  close_dialog_window destroys
// it, makes the key that ended it the last key again and, given one, puts
// the colour back.
con::WindowId open_dialog_window(const DialogWindowSpec& spec, std::string* old_color);
void close_dialog_window(con::WindowId id, const std::string* old_color);

// The help list of the open message box.
std::vector<xb::Value>& help_list();

// The common frame of every message box: saves the cursor, colour (then
// C_K), cursor shape (then hidden), the bottom row and the help list (then
// an empty one), clears the bottom row; enables every input event.  The
// destructor restores all of them.
class DialogFrame {
 public:
  DialogFrame();
  ~DialogFrame();
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

 private:
  con::Console& c_;
  int row_, col_;
  std::string color_;
  con::CursorShape shape_;
  con::ScreenKeeper bottom_;  // the bottom row, put back when the frame goes
  con::WindowId window_;
  std::vector<xb::Value> help_;
  int mask_;
};

void register_dialog_window();

}  // namespace ui
