/*
 * Builds dialog controls as button gets through BUTTONNEW from a ButtonSpec. A shared state value
 * is captured by both the label block and the action block, so every redraw reads what the last
 * action wrote. run_ok_cancel_dialog appends OK and Cancel buttons and hands all the gets to
 * MYALERT's array form. end_dialog_from_button lets a button's action stop the read that is
 * running.
 */
#include "ui/dialog_controls.h"

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "ui/alert.h"
#include "ui/dropdown.h"
#include "ui/read_modal.h"

namespace ui {

using xb::Value;

BGetPtr check_box(int row, int col, const char* name, std::string prompt, const DialogState& state,
                  xb::BlockPtr when) {
  ButtonSpec s;
  s.kind = kCheckBox;
  s.row = row;
  s.col = col;
  s.help = name;
  s.when = std::move(when);
  // Only the starting value is copied into the spec; later changes reach the button through the
  // action, which also updates its kControlValue slot.
  s.value = *state;
  // Re-evaluated on every redraw, so the box follows `state` after each toggle.
  s.label = Value(xb::BlockPtr(xb::make_block([state](xb::Args) {
    return Value(state->bool_or(false) ? "[X]" : "[ ]");
  })));
  // The action receives the button as its first argument; when that is a get, its control value is
  // kept in step with `state`.
  s.action = xb::make_block([state](xb::Args a) {
    *state = Value(!state->bool_or(false));
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) ext_slot(*g, kControlValue, *state);
    return Value();
  });
  BGetPtr g = BUTTONNEW(s);
  ext_slot(*g, kPrompt, Value(std::move(prompt)));
  return g;
}

BGetPtr drop_down(int row, int col, const char* name, std::string prompt, const Value& list,
                  const DialogState& state) {
  // A get/set block over `state`: called with no argument or with nil it only answers the value,
  // so nil can never be stored through it.
  auto value = xb::make_block([state](xb::Args a) {
    if (!a.empty() && !a[0].is_nil()) *state = a[0];
    return *state;
  });
  ButtonSpec s;
  s.kind = kDropDown;
  s.row = row;
  s.col = col;
  s.help = name;
  s.label = Value(xb::BlockPtr(xb::make_block([list, value](xb::Args) { return Value(DDARDISPLAY(list, value)); })));
  s.action = xb::make_block([list, value](xb::Args a) {
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) DDAREDIT(*g, list, value);
    return Value();
  });
  BGetPtr g = BUTTONNEW(s);
  ext_slot(*g, kPrompt, Value(std::move(prompt)));
  return g;
}

bool run_ok_cancel_dialog(const std::string& title, std::vector<BGetPtr> fields, int last_row, int ok_col) {
  // Both buttons sit two rows below the last field, with Cancel eight columns right of OK; for
  // ok_col 10 and last_row 5 they go to row 7, columns 10 and 18.
  fields.push_back(BUTTONOK({}, "", last_row + 2, ok_col));
  fields.push_back(BUTTONCANCEL({}, "", last_row + 2, ok_col + 8));
  Value list = Value::array();
  for (const BGetPtr& g : fields) list.items().push_back(Value(xb::ObjectPtr(g)));
  std::vector<Value> args = {Value(title), list};
  // Only an answer of exactly 1 counts as confirmed; any other number, or a non-numeric answer
  // read as 0, gives false.
  return MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 1;
}

BGetPtr static_text(int row, int col, std::string text) {
  ButtonSpec s;
  s.kind = kStaticText;
  s.row = row;
  s.col = col;
  s.label = xb::Value(xb::make_block([text = std::move(text)](xb::Args) { return xb::Value(text); }));
  return BUTTONNEW(s);
}

void end_dialog_from_button(xb::Args a) {
  // READKILL comes first; the escape exit state then makes the current get leave its key loop at
  // once.
  READKILL();
  if (!a.empty() && a[0].is_object())
    if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) g->set_exit_state(con::GE_ESCAPE);
}

}  // namespace ui
