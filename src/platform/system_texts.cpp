/*
 * Reads environment variables and the host name, converting each through program_name.
 */
#include "platform/system_texts.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"

namespace plat {

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? program_name(v) : std::string();
}

std::string computer_name() {
  for (const char* n : {"COMPUTERNAME", "HOSTNAME"})
    if (std::string v = env_text(n); !v.empty()) return v;
  char host[256] = {};
  // Holding back one byte keeps a terminating zero when a long name is cut.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return program_name(host);
}

}  // namespace plat
