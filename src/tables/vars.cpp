/*
 * Looks up a memory variable by name and answers its text or number only when the value has that
 * type; otherwise it answers nothing or the given default.
 */
#include "tables/vars.h"

#include "xbase/memvar.h"

namespace tables {

std::optional<std::string> var_text(std::string_view name) {
  const xb::Value* v = xb::memvar::find(name);
  if (v == nullptr || !v->is_str()) return std::nullopt;
  return v->str();
}

double var_number(std::string_view name, double dflt) {
  const xb::Value* v = xb::memvar::find(name);
  return v != nullptr && v->is_num() ? v->num() : dflt;
}

}  // namespace tables
