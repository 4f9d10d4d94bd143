// Small helpers of the FK routines for the settings variables and for
// routines reached by name.  Header-only; nothing here keeps state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/value.h"
#include "xbase/routine_names.h"

namespace fk {

// Calls routine `name` by name with copies of `args`.
inline xb::Value call(xb::RoutineName name, std::vector<xb::Value> args = {}) {
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

// Calls routine `name` when it is defined; otherwise answers `absent`.
inline xb::Value call_if(xb::RoutineName name, std::vector<xb::Value> args = {},
                         xb::Value absent = {}) {
  if (!xb::routines::exists(name)) return absent;
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

// The visible variable's text, "" when it is missing or not text.
inline std::string var_text(std::string_view name) {
  const xb::Value* v = xb::memvar::find(name);
  return v && v->is_str() ? v->str() : std::string();
}

// The visible variable's value, NIL when it is missing.
inline xb::Value var_value(std::string_view name) {
  const xb::Value* v = xb::memvar::find(name);
  return v ? *v : xb::Value();
}

// The visible numeric variable as a whole number, `dflt` when it is missing
// or not a number.
inline int var_int(std::string_view name, int dflt = 0) {
  const xb::Value* v = xb::memvar::find(name);
  return v && v->is_num() ? int(v->num()) : dflt;
}

// True only for a logical variable holding true.
inline bool var_true(std::string_view name) {
  const xb::Value* v = xb::memvar::find(name);
  return v && v->is_bool() && v->boolean();
}

inline void set_var(std::string_view name, xb::Value v) { xb::memvar::assign(name, std::move(v)); }

// A folder as text with its closing separator.
inline std::string with_separator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += '\\';
  return folder;
}

// SETARCH(key) with its closing separator: the folder of the year worked on.
inline std::string year_folder(std::string_view key) {
  return with_separator(call("SETARCH", {xb::Value(key)}).str_or());
}

// The module symbol ("FK"), which names the module's files.
inline std::string module_symbol() { return call(xb::rn::GCFGNS).str_or(); }

}  // namespace fk
