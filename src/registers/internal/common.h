// What every file of the registers reaches the same way: the console, the
// work areas, the user's rights, the mouse buttons the application chose,
// and the state a file keeps for the whole process.  Internal to
// src/registers.
#pragma once

#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/work_areas.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace reg::internal {

inline con::Console& console() { return con::active_console(); }
inline dbf::WorkAreas* areas() { return dbf::WorkAreas::installed(); }

// The user's right at `level` (USER_RIGHT); granted where the program
// defines no rights.
inline bool user_right(int level) {
  if (!xb::routines::exists(xb::rn::USER_RIGHT)) return true;
  std::vector<xb::Value> args = {xb::Value(level)};
  return xb::routines::call(xb::rn::USER_RIGHT, xb::Args(args.data(), args.size())).bool_or(false);
}

// Whether the last key the console read was Esc (an entry given up).
inline bool last_key_esc() { return console().last_key() == con::K_ESC; }

// The mouse code the application set in variable `var` (DODMOUSEBTN, ...),
// else `dflt`.
inline int mouse_code(const char* var, int dflt) {
  const xb::Value* v = xb::memvar::find(var);
  return v && v->is_num() ? int(v->num()) : dflt;
}

// The one `T` of the process, made when first asked for.
template <class T>
T& state() {
  static T s;
  return s;
}

}  // namespace reg::internal
