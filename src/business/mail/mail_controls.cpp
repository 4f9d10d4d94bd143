/*
 * Builds the controls of the mail dialogs on the ui layer. mail_entry binds the field by reference
 * to the caller's Value, which must therefore outlive the dialog, and mail_button wraps a plain
 * action in a block that answers NIL. show_fields_again redraws the running read's fields after
 * such an action changed a bound value.
 */
#include "business/mail/mail_controls.h"

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "ui/read_modal.h"

namespace biz {

using xb::Value;

ui::BGetPtr mail_entry(Value& place, int row, int col, const std::string& prompt, const char* picture,
                       xb::BlockPtr valid, xb::BlockPtr pre) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = "MAIL";
  s.picture = picture;
  s.prompt = prompt;
  s.row = row;
  s.col = col;
  s.valid = std::move(valid);
  s.when = std::move(pre);
  return ui::ALERTGET(s);
}

ui::BGetPtr mail_button(int row, int col, const std::string& label, std::function<void()> action,
                        xb::BlockPtr pre, int kind, xb::BlockPtr label_block) {
  ui::ButtonSpec s;
  s.row = row;
  s.col = col;
  s.kind = kind;
  // A label block, when given, is used instead of the fixed label.
  s.label = label_block ? Value(label_block) : Value(label);
  s.action = xb::make_block([action = std::move(action)](xb::Args) {
    action();
    return Value();
  });
  s.when = std::move(pre);
  return ui::BUTTONNEW(s);
}

void show_fields_again() {
  // Without an active console nothing is drawn.
  if (!con::has_active_console()) return;
  for (const con::GetPtr& g : ui::read_fields()) g->display(con::active_console());
}

}  // namespace biz
