// The frame of a renumbering or register run on rows 18-23, columns 46-78:
// the month, the journal, the ordinal and the records read out of the
// total.  The counters are redrawn on a timer (about five times a second),
// not per record, so a run over millions of records spends no time on the
// screen.  The region under the frame comes back when the frame goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace fk {

class RunFrame {
 public:
  // `mode` picks the first label (4: recount, 5: check, others: renumber).
  RunFrame(int mode, uint64_t total);
  ~RunFrame();
  RunFrame(const RunFrame&) = delete;
  RunFrame& operator=(const RunFrame&) = delete;

  // The counters of the moment; drawn when the last drawing is older than
  // the interval (or with `force`).
  void show(uint64_t records, int month = 0, std::string_view journal = {}, int64_t ordinal = -1,
            bool force = false);

 private:
  con::Console& c_;
  con::SavedRect saved_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace fk
