// Argument checks shared by the files that register built-in functions
// (the readers with defaults are the runtime's own, xbase/args.h).
#pragma once

#include <cmath>
#include <string>

#include "xbase/args.h"
#include "xbase/error.h"
#include "xbase/value.h"

namespace xb::builtin {

// An argument error of function `fn`; answers the handler's substitute.
inline Value bad(const char* fn, Args a) {
  Error e;
  e.gen_code = kGenArg;
  e.operation = fn;
  e.description = "Argument error";
  e.args.assign(a.begin(), a.end());
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

inline bool is_s(Args a, size_t i) { return arg(a, i).is_str(); }
inline bool is_n(Args a, size_t i) { return arg(a, i).is_num(); }
inline bool is_d(Args a, size_t i) { return arg(a, i).is_date(); }
// An optional numeric argument: absent (NIL) or a number.
inline bool opt_n(Args a, size_t i) { return arg(a, i).is_nil() || arg(a, i).is_num(); }
inline const std::string& s(Args a, size_t i) { return arg(a, i).str(); }
inline Value integer(long v) { return Value(v); }

// Registration of the array and file functions (builtins_arrays.cpp).
void define_arrays();
void define_files();

}  // namespace xb::builtin
