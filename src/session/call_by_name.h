// Routines of other programs of the family (constants of
// xbase/routine_names.h), reached by name: a missing routine is a step a
// run without that program skips.
#pragma once

#include <string_view>
#include <vector>

#include "xbase/routines.h"
#include "xbase/value.h"

namespace frame::session {

// Calls routine `name` when it is registered; NIL otherwise.
inline xb::Value call_if_defined(std::string_view name, std::vector<xb::Value> args = {}) {
  if (!xb::routines::exists(name)) return {};
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

}  // namespace frame::session
