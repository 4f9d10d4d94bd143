// VALEDIT: one entry field edited in place, outside any form, by a fixed
// key table (value_edit_action).  The value is answered; the caller tells
// Esc from the last key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace fk {

enum class EditAction {
  kFinish,        // keep the edited value
  kEscape,        // give back the value the edit started with
  kUndo,          // the field's value back in the buffer
  kToggleInsert,
  kHome, kEnd, kLeft, kRight, kWordLeft, kWordRight,
  kBackSpace, kDelete, kDeleteWord, kDeleteToEnd,
};
// The action of a key; nullopt for a key that types (32-255) or that the
// editor ignores.
std::optional<EditAction> value_edit_action(int key);

// Edits `value` at (row, col) with `picture`; `colour` ("" default) is used
// for both the normal and the selected state.  Without a console the value
// comes back unchanged.
xb::Value VALEDIT(int row, int col, const xb::Value& value, std::string_view picture, std::string_view colour);
inline std::string VALEDIT(int row, int col, const std::string& value, std::string_view picture,
                           std::string_view colour) {
  return VALEDIT(row, col, xb::Value(value), picture, colour).str_or(value);
}

void register_value_edit();

}  // namespace fk
