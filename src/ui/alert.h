// MYALERT: the one message box of the system, in six forms chosen by its
// arguments (see MYALERT below), each in its own modal dialog window.
//
// Element forms of button and item lists: a non-empty text; an array whose
// first element is a non-empty text; an array whose first element is a
// block giving a non-empty text when called with the element.  Any other
// element is not shown but keeps its place, so answers are always positions
// in the caller's array.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "xbase/value.h"

namespace ui {

// Layout of a message box (MYALERTBOX).
struct AlertBoxRequest {
  std::string text;         // ";" starts a new line
  bool dialog = false;      // dialog or timed form (tall layout)
  int k = 0;                // rows of the area under the text
  int w = 0;                // minimum width of that area
  int row = -1, col = -1;   // window position; negative: centred
  std::string footer;
  bool trim = true;
  int align = 0;            // 0 centred, 1 right, 2 left
  bool title_bar = true, on_top = false;
};
struct AlertBox {
  con::WindowId window = 0;
  int n = 0, k = 0;                            // text lines and area rows kept
  int area_top = 0, area_left = 0, area_right = 0, area_bottom = 0;
  int width = 0;                               // W: content width
};
// Opens the window (DLGALERTPROLOG) and draws the text and footer.
AlertBox MYALERTBOX(const AlertBoxRequest& r);

// MYALERT (text, answers, footer, start, choice, help, row, col, keep, trim,
// align, titlebar, ontop) with the runtime's arguments; the multi-choice
// marks come back through argument 5 (index 4).
xb::Value MYALERT(xb::Args args);

// Convenience forms for C++ callers.
int alert(std::string_view text);                                    // one button
int alert(std::string_view text, const std::vector<std::string>& buttons, int start = 1);
int alert_wait(std::string_view text, double seconds);               // timed
int alert_choice(std::string_view text, const std::vector<std::string>& items, int start = 1);

// The shown label of a list element, or "" when it is not shown.
std::string element_label(const xb::Value& element);

// Mark strings of the multi-choice form.
extern const char kAllMark[];  // code 1, "÷", code 2
std::string mark_text(const xb::Value& v);
xb::Value PURECHOOSED(std::string_view marks, const xb::Value& value);
bool CHOOSED(std::string_view marks, const xb::Value& value);
xb::Value CHOOSER(const xb::Value& marks, const xb::Value& items, const xb::Value& title, const xb::Value& all);

void register_alert();

}  // namespace ui
