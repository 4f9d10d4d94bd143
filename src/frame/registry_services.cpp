/*
 * Reads and writes single strings kept under the program's own registry key for the current user.
 * Each name is a subkey under kZurerezKey, and its text is stored as that subkey's default value,
 * the value with an empty name. REGCLEARKEY removes the subkey together with everything below it.
 * register_registry_services exposes the three routines by name, turning missing arguments into
 * empty strings.
 */
#include "frame/registry_services.h"

#include "platform/registry.h"
#include "xbase/routines.h"

namespace frame {
namespace {

namespace registry = plat::registry;
using xb::Args;
using xb::arg;
using xb::Value;

// For example "X" becomes "Software\ZUREREZ\X".
std::string zurerez(const std::string& name) { return std::string(kZurerezKey) + "\\" + name; }

}  // namespace

bool REGADDKEY(const std::string& name, const std::string& value) {
  return registry::set_value(registry::Root::kCurrentUser, zurerez(name), "", value).is_ok();
}

std::string REGREADKEY(const std::string& name) {
  // A missing key or value reads as an empty string, so an empty stored text and no entry look the
  // same.
  return registry::get_value(registry::Root::kCurrentUser, zurerez(name), "").value_or("");
}

bool REGCLEARKEY(const std::string& name) {
  // The true flag deletes the whole subtree, not only an empty key.
  return registry::delete_key(registry::Root::kCurrentUser, zurerez(name), true).is_ok();
}

void register_registry_services() {
  namespace r = xb::routines;
  r::define("REGADDKEY", [](Args a) { return Value(REGADDKEY(arg(a, 0).str_or(), arg(a, 1).str_or())); });
  r::define("REGREADKEY", [](Args a) { return Value(REGREADKEY(arg(a, 0).str_or())); });
  r::define("REGCLEARKEY", [](Args a) { return Value(REGCLEARKEY(arg(a, 0).str_or())); });
}

}  // namespace frame
