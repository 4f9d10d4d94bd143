// Message boxes of the session services, shown through MYALERT by name so
// that a replacement of the message box (or a test double) sees every text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/routines.h"
#include "xbase/value.h"
#include "xbase/routine_names.h"

namespace session {

// The text with one confirmation button, or with `buttons`; answers the
// chosen button's position, 0 on Esc.
inline int message(std::string_view text, const std::vector<std::string>& buttons = {}) {
  xb::Value list;
  if (!buttons.empty()) {
    list = xb::Value::array();
    for (const std::string& b : buttons) list.items().push_back(xb::Value(b));
  }
  // Built at their final size: growing a one-element vector of values makes
  // GCC 12 at -O3 warn of an overflow that cannot happen.
  std::vector<xb::Value> args = buttons.empty() ? std::vector<xb::Value>{xb::Value(text)}
                                                : std::vector<xb::Value>{xb::Value(text), list};
  return int(xb::routines::call(xb::rn::MYALERT, xb::Args(args.data(), args.size())).num_or(0));
}

}  // namespace session
