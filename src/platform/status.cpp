#include "platform/status.h"

#include <cstring>

namespace plat {

std::string Status::to_string() const {
  if (is_ok()) return "OK";
  return std::string(std::strerror(err_)) + ": " + path_ + " (DOS " + std::to_string(dos_code()) + ")";
}

}  // namespace plat
