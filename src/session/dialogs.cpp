/*
 * Implements the masked password box, the labelled field form and two thin pass-throughs to the
 * toolkit's check box and OK/Cancel dialog. H_GETBOXED runs its own key loop inside a window
 * opened by DLGALERTPROLOG and closed by DLGALERTEPILOG. field_form sizes a MYALERTBOX to its
 * widest row, places each field and reads them through READMODAL when that routine is defined,
 * otherwise through the console reader. Help texts and hints go through routines reached by name,
 * so without the help service F1 and the hint line do nothing.
 */
#include "session/dialogs.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/get_reader.h"
#include "session/table_scope.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "ui/colors.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_window.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

using xb::routines::call_if_defined;

// When DISPHELPTEXT is not defined the call does nothing, so F1 is harmless without the help
// service.
void show_help(const std::string& key) { call_if_defined(xb::rn::DISPHELPTEXT, {Value(key)}); }

// The hint of the help key on the bottom line, when the help service is
// present.
void show_hint(const std::string& key) {
  // Both routines must exist; a nil item from GETHELPITEM means the key has no hint and the bottom
  // line is left as it is.
  if (!xb::routines::exists(xb::rn::GETHELPITEM) || !xb::routines::exists(xb::rn::DISPHELPLINE)) return;
  Value item = call_if_defined(xb::rn::GETHELPITEM, {Value(key)});
  if (!item.is_nil()) call_if_defined(xb::rn::DISPHELPLINE, {item});
}

}  // namespace

std::optional<std::string> H_GETBOXED(const std::string& prompt, const std::string& help_key, int length) {
  // A zero or negative length falls back to 11 characters.
  if (length <= 0) length = 11;
  con::Console& c = con::active_console();
  ui::DialogFrame frame;
  ui::DialogWindowSpec spec;
  spec.height = 4;  // rows 0-4
  // Example: length 11 and a 20-character prompt give width 21; the prompt starts at column 1 and
  // ends at column 20.
  spec.width = std::max(length, int(prompt.size())) + 1;  // columns 0 to width
  spec.row = c.screen_rows() / 2 - 4;
  spec.col = -1;  // centred
  spec.color = Value(ui::color_var("C_K"));
  ui::DLGALERTPROLOG(spec);
  c.write_at(1, 1, prompt);
  show_hint(help_key);
  const unsigned char entry = ui::color_attr("C_I1", 0);
  // A blank is only counted, never stored, so the answer holds no blanks anywhere; each blank
  // still takes a star and a place of the length limit, and Backspace removes counted blanks
  // before stored characters.
  std::string typed;  // non-blank characters, blanks counted apart
  int blanks = 0;
  std::optional<std::string> answer;
  for (;;) {
    // Redrawn every turn: the stars are padded to `length` with blanks so a removed star is
    // erased, and the cursor sits after the last star.
    c.write_at(3, 1, xb::padr(std::string(typed.size() + size_t(blanks), '*'), length), entry);
    c.set_pos(3, 1 + int(typed.size()) + blanks);
    int key = c.inkey(0);
    if (key == con::K_ESC) break;
    if (key == con::K_ENTER) {
      answer = std::string(xb::alltrim(typed));
      break;
    }
    if (key == con::K_F1) {
      show_help(help_key);
    } else if (key == con::K_BS) {
      if (blanks > 0) --blanks;
      else if (!typed.empty()) typed.pop_back();
    } else if (key >= 32 && key <= 254 && key != 127 && int(typed.size()) + blanks < length) {
      if (key == ' ') ++blanks;
      else typed.push_back(char(key));
    }
  }
  // Runs whichever key ended the loop, before the window is closed.
  scrub(typed);
  ui::DLGALERTEPILOG();
  return answer;
}

bool field_form(const std::string& title, const std::vector<FormRow>& rows) {
  con::Console& c = con::active_console();
  ui::DialogFrame frame;
  int width = 0;
  // The width is the widest label plus its field; a display line adds only its label.
  for (const FormRow& r : rows) width = std::max(width, int(r.label.size()) + (r.field ? r.field->width() : 0));
  ui::AlertBoxRequest req;
  req.text = title;
  req.dialog = true;
  req.k = int(rows.size());
  req.w = width;
  req.align = 0;
  ui::AlertBox box = ui::MYALERTBOX(req);
  std::vector<con::GetPtr> fields;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each form row takes the next row of the box's area; the field starts right after its label.
    int row = box.area_top + int(i);
    c.write_at(row, box.area_left, rows[i].label);
    // A display line is only written and is kept out of the list that is read.
    if (!rows[i].field) continue;
    rows[i].field->set_pos(row, box.area_left + int(rows[i].label.size()));
    rows[i].field->display(c);
    fields.push_back(rows[i].field);
  }
  c.set_cursor(con::CursorShape::Normal);
  if (xb::routines::exists(xb::rn::READMODAL)) {
    Value list = Value::array();
    // READMODAL receives the fields as objects in one array; the console reader takes the same
    // fields otherwise.
    for (auto& g : fields) list.items().push_back(Value(xb::ObjectPtr(g)));
    call_if_defined(xb::rn::READMODAL, {list});
  } else {
    con::read_fields(c, fields);
  }
  // Only the key that ended the read decides: Esc cancels, any other ending confirms.
  bool confirmed = c.last_key() != con::K_ESC;
  ui::DLGALERTEPILOG();
  return confirmed;
}

ui::BGetPtr check_box(int row, int col, const char* name, std::string prompt, const DialogState& state,
                      xb::BlockPtr when) {
  return ui::check_box(row, col, name, std::move(prompt), state, std::move(when));
}

bool run_dialog(const std::string& title, std::vector<ui::BGetPtr> fields, int last_row, int ok_col) {
  return ui::run_ok_cancel_dialog(title, std::move(fields), last_row, ok_col);
}

}  // namespace session
