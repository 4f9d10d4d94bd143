// The controls the two mail dialogs are made of: an entry field over a
// value, a button running an action, and the fields shown again after a
// button changed a value.
#pragma once

#include <functional>
#include <string>

#include "ui/get_ext.h"
#include "xbase/value.h"

namespace biz {

// An entry field over `place` with its prompt; `valid` checks it before it
// is left, `pre` says whether it may be entered.
ui::BGetPtr mail_entry(xb::Value& place, int row, int col, const std::string& prompt, const char* picture,
                       xb::BlockPtr valid = {}, xb::BlockPtr pre = {});
// A control of `kind` (a push button unless said) with `label` (or the
// text `label_block` answers) that runs `action`.
ui::BGetPtr mail_button(int row, int col, const std::string& label, std::function<void()> action,
                        xb::BlockPtr pre = {}, int kind = ui::kPushButton, xb::BlockPtr label_block = {});
// Every field of the running dialog shown again.
void show_fields_again();

}  // namespace biz
