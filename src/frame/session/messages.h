// Message boxes of the session services, shown through MYALERT by name so
// that a replacement of the message box (or a test double) sees every text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/routines.h"
#include "xbase/value.h"

namespace frame::session {

// The text with one confirmation button, or with `buttons`; answers the
// chosen button's position, 0 on Esc.
inline int message(std::string_view text, const std::vector<std::string>& buttons = {}) {
  std::vector<xb::Value> args = {xb::Value(text)};
  if (!buttons.empty()) {
    xb::Value list = xb::Value::array();
    for (const std::string& b : buttons) list.items().push_back(xb::Value(b));
    args.push_back(list);
  }
  return int(xb::routines::call("MYALERT", xb::Args(args.data(), args.size())).num_or(0));
}

}  // namespace frame::session
