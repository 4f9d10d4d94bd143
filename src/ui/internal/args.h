// Helpers shared by the toolkit's routine wrappers: the runtime's argument
// readers, optional calls into other subsystems, the active console.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_bindings.h"
#include "console/widgets/get_field.h"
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
using xb::routines::call_if_defined;

inline con::Console& console() { return con::active_console(); }

// A key bound in the console's key bindings (SET KEY) runs its block with
// the name of the list it was pressed in; answers whether one ran.
inline bool run_bound_key(int code, const char* proc) {
  xb::BlockPtr hot = console().bindings().find(code);
  if (!hot) return false;
  std::vector<xb::Value> args = {xb::Value(proc), xb::Value(0), xb::Value("")};
  hot->call(xb::Args(args.data(), args.size()));
  return true;
}

// The block of the caller's key actions ({key code, block} pairs) for
// `code`, or null when the key has none.
inline const xb::Value* key_action(const xb::Value& actions, int code) {
  if (!actions.is_array()) return nullptr;
  for (const xb::Value& e : actions.items())
    if (e.is_array() && e.items().size() >= 2 && e.items()[0].is_num() && int(e.items()[0].num()) == code)
      return &e.items()[1];
  return nullptr;
}

// The entry field passed as argument `i`, or null when it is none.
inline con::GetField* field_arg(xb::Args a, size_t i) {
  const xb::Value& v = xb::arg(a, i);
  if (!v.is_object()) return nullptr;
  return dynamic_cast<con::GetField*>(v.object().get());
}

}  // namespace ui::internal
