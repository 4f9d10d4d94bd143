// The two dialogs of the login services: the masked password box and a
// small form of labelled entry fields, both in modal dialog windows of the
// toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/widgets/get_field.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "xbase/value.h"

namespace session {

// H_GETBOXED: a modal window 5 rows high and max(length, prompt length) + 2
// wide, centred (top row = half the screen height - 4), in C_K; the prompt
// on row 1 and one "*" per typed character on row 3 in C_I1, padded to
// `length`.  Characters 32-254 except 127 are taken while fewer than
// `length` were typed (blanks go to the end, so they never count);
// Backspace removes the last one; F1 shows the help of `help_key`; Esc
// answers nothing, Enter the text without leading and trailing blanks.
// The typed text is scrubbed from the box's own memory before it returns.
std::optional<std::string> H_GETBOXED(const std::string& prompt, const std::string& help_key, int length = 11);

// A form titled `title` with one labelled field per row (a row without a
// field is a display line); answers false on Esc.  Fields keep their
// bindings; positions are set here.
struct FormRow {
  std::string label;  // CP852
  std::shared_ptr<con::GetField> field;
};
bool field_form(const std::string& title, const std::vector<FormRow>& rows);

// The value a dialog control edits in place.
using DialogState = ui::DialogState;
// A check box "[X]"/"[ ]" after `prompt` (row and column in the dialog);
// Space or a click toggles `state`.
ui::BGetPtr check_box(int row, int col, const char* name, std::string prompt, const DialogState& state,
                      xb::BlockPtr when = {});
// MYALERT's dialog form titled `title` over `fields` with OK and Cancel on
// the row after the last one (`ok_col`); true when confirmed.
bool run_dialog(const std::string& title, std::vector<ui::BGetPtr> fields, int last_row, int ok_col);

}  // namespace session
