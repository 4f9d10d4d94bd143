// Ticker: true at most every tenth of a second of the console's clock, for
// the Esc poll and the status line of long runs (never per record).
#pragma once

#include "console/console.h"

namespace rpt::internal {

class Ticker {
 public:
  bool due() {
    if (!con::has_active_console()) return false;
    double now = con::active_console().now();
    if (now < next_) return false;
    next_ = now + 0.1;
    return true;
  }

 private:
  double next_ = -1;
};

}  // namespace rpt::internal
