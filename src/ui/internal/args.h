// Argument helpers shared by the toolkit's routine wrappers: a missing or
// ill-typed argument takes the routine's default.
#pragma once

#include <cmath>
#include <string>

#include "console/console.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace ui::internal {

inline int int_arg(xb::Args a, size_t i, int dflt = 0) {
  const xb::Value& v = xb::arg(a, i);
  if (!v.is_num() || !std::isfinite(v.num())) return dflt;
  double d = std::trunc(v.num());
  if (d > 1e6) return 1000000;
  if (d < -1e6) return -1000000;
  return int(d);
}

inline std::string str_arg(xb::Args a, size_t i, std::string dflt = {}) {
  const xb::Value& v = xb::arg(a, i);
  return v.is_str() ? v.str() : dflt;
}

inline bool bool_arg(xb::Args a, size_t i, bool dflt) {
  const xb::Value& v = xb::arg(a, i);
  return v.is_bool() ? v.boolean() : dflt;
}

// Writes `v` back into a by-reference argument the caller passed.
inline void set_ref(xb::Args a, size_t i, xb::Value v) {
  if (i < a.size()) a[i] = std::move(v);
}

// Calls a routine of another subsystem by name when it is defined; answers
// NIL when it is not (services such as the help table are optional here).
inline xb::Value call_if_defined(std::string_view name, std::vector<xb::Value> args = {}) {
  if (!xb::routines::exists(name)) return {};
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

inline con::Console& console() { return con::active_console(); }

}  // namespace ui::internal
