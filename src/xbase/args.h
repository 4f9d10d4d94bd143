// Reading a routine's arguments in C++: a missing or ill-typed argument
// takes the routine's default, so a wrapper never fails on what the caller
// left out.  Every layer's routine wrappers use these.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace xb {

// A whole number: the argument truncated toward zero and held within
// +-1e9 (two such values still add up inside an int), or `dflt` when it is
// not a finite number.
inline int int_arg(Args a, size_t i, int dflt = 0) {
  const Value& v = arg(a, i);
  if (!v.is_num() || !std::isfinite(v.num())) return dflt;
  double d = std::trunc(v.num());
  if (d > 1e9) return 1000000000;
  if (d < -1e9) return -1000000000;
  return int(d);
}

// The same for counts and positions that may pass an int: held within
// +-2^53, the whole numbers a double keeps exactly.
inline long long_arg(Args a, size_t i, long dflt = 0) {
  const Value& v = arg(a, i);
  if (!v.is_num() || !std::isfinite(v.num())) return dflt;
  constexpr double kMax = 9007199254740992.0;
  return long(std::clamp(std::trunc(v.num()), -kMax, kMax));
}

inline double num_arg(Args a, size_t i, double dflt = 0) { return arg(a, i).num_or(dflt); }

inline std::string str_arg(Args a, size_t i, std::string_view dflt = {}) { return arg(a, i).str_or(dflt); }

inline bool bool_arg(Args a, size_t i, bool dflt = false) { return arg(a, i).bool_or(dflt); }

// A logical argument the caller may leave out (NIL or another type).
inline std::optional<bool> opt_bool_arg(Args a, size_t i) {
  const Value& v = arg(a, i);
  return v.is_bool() ? std::optional<bool>(v.boolean()) : std::nullopt;
}

inline Date date_arg(Args a, size_t i, Date dflt = {}) {
  const Value& v = arg(a, i);
  return v.is_date() ? v.date() : dflt;
}

// Writes `v` back into a by-reference argument the caller passed.
inline void set_ref(Args a, size_t i, Value v) {
  if (i < a.size()) a[i] = std::move(v);
}

}  // namespace xb
