// Helpers shared by the toolkit's routine wrappers: the runtime's argument
// readers, optional calls into other subsystems, the active console.
#pragma once

#include <string>

#include "console/console.h"
#include "xbase/args.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace ui::internal {

using xb::bool_arg;
using xb::int_arg;
using xb::set_ref;
using xb::str_arg;

// Calls a routine of another subsystem by name when it is defined; answers
// NIL when it is not (services such as the help table are optional here).
inline xb::Value call_if_defined(std::string_view name, std::vector<xb::Value> args = {}) {
  if (!xb::routines::exists(name)) return {};
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

inline con::Console& console() { return con::active_console(); }

}  // namespace ui::internal
