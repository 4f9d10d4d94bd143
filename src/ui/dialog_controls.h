// Small builders of dialog controls for the toolkit's own dialogs and the
// layers above: a check box and a drop-down over a shared state value and
// MYALERT's dialog form with OK and Cancel under the fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/value.h"

namespace ui {

// The value a dialog control edits in place.
using DialogState = std::shared_ptr<xb::Value>;

// A check box "[X]"/"[ ]" after `prompt` (row and column in the dialog,
// help key `name`); Space or a click toggles `state`.
BGetPtr check_box(int row, int col, const char* name, std::string prompt, const DialogState& state,
                  xb::BlockPtr when = {});

// A drop-down "[label]v" after `prompt` over `list` (DDARNEW/DDARADD);
// Space, Tab or a click opens the list and the chosen value goes to
// `state`.
BGetPtr drop_down(int row, int col, const char* name, std::string prompt, const xb::Value& list,
                  const DialogState& state);

// A line of text `text` (shown as it is) at `row` and `col` of the dialog;
// the focus passes it by.
BGetPtr static_text(int row, int col, std::string text);

// MYALERT's dialog form titled `title` over `fields` with OK and Cancel on
// the row two below `last_row` (OK at `ok_col`); true when confirmed.
bool run_ok_cancel_dialog(const std::string& title, std::vector<BGetPtr> fields, int last_row, int ok_col);

// Ends the running dialog from a button's action (`a` as the action got it,
// the button first): the read stops at once instead of waiting for another
// key, which READKILL alone would leave it doing.
void end_dialog_from_button(xb::Args a);

}  // namespace ui
