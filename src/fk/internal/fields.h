// Field and screen helpers that several FK files use the same way; one
// definition each, so that files compiled together in a batch share them.
// Header-only.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/value.h"

namespace fk {

// The field's value as a number (0 when it has none or is not a number).
inline double field_number(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  return a.get(name, v) ? v.num_or(0) : 0;
}

// The stored text of the field without its leading and trailing blanks.
inline std::string trimmed_field(dbf::WorkArea& a, std::string_view name) {
  return std::string(xb::alltrim(raw_field(a, name)));
}

// The selected work area, or nullptr when none is selected.
inline dbf::WorkArea* selected_area() {
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  int n = w ? w->selected() : 0;
  return n > 0 ? w->area(n) : nullptr;
}

// The console's last key, 0 without a console.
inline int last_key() { return con::has_active_console() ? con::active_console().last_key() : 0; }

// Whether the console's last key was Esc (never without a console).
inline bool last_key_esc() { return last_key() == con::K_ESC; }

// The entry field handed as the first argument of a routine, or nullptr.
inline con::GetField* field_arg(xb::Args a, size_t n = 0) {
  if (n < a.size() && a[n].is_object())
    if (auto g = std::dynamic_pointer_cast<con::GetField>(a[n].object())) return g.get();
  return nullptr;
}

}  // namespace fk
