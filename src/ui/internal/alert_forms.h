// The forms of MYALERT, each run inside the message-box frame; arguments
// are MYALERT's.
#pragma once

#include <vector>

#include "ui/alert.h"

namespace ui::internal {

AlertBoxRequest request_from(xb::Args a);
int run_buttons(xb::Args a, const std::vector<xb::Value>& buttons);
int run_timed(xb::Args a, double seconds);
int run_dialog(xb::Args a, const std::vector<xb::Value>& elements);
int run_single_choice(xb::Args a, const std::vector<xb::Value>& items);
// Writes the new marks back into argument index 4 when accepted.
int run_multi_choice(xb::Args a, const std::vector<xb::Value>& items);

}  // namespace ui::internal
