// The program's registry services over the file-backed registry
// (platform/registry.h): the keys under HKCU\Software\ZUREREZ, registry
// paths "ROOT\key\...\last" (a trailing backslash names the default value),
// open-key handles for the primitives, the clean-up of stale launcher
// session keys and the message on a failed registry write.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

inline constexpr const char* kZurerezKey = "Software\\ZUREREZ";

// The default value of HKCU\Software\ZUREREZ\<name>\ .
bool REGADDKEY(const std::string& name, const std::string& value);
std::string REGREADKEY(const std::string& name);
bool REGCLEARKEY(const std::string& name);

void register_registry_services();

}  // namespace frame
