// The frame of a renumbering or register run on rows 18-23, columns 46-78:
// the month, the journal, the ordinal and the records read out of the
// total.  The counters are redrawn on a timer (about five times a second),
// not per record, so a run over millions of records spends no time on the
// screen.  The frame owns its area: it is blanked when the frame is drawn
// and comes back when the frame is hidden (before any question of the run)
// or goes; a counter drawn after hiding draws the frame again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_keeper.h"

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
  // The end of the work: every record of the total counted, drawn at once.
  void finish();
  // The area under the frame back (the frame may be drawn again).
  void hide();

 private:
  void draw();

  con::Console& c_;
  int mode_;
  uint64_t total_;
  std::optional<con::ScreenKeeper> saved_;
  std::chrono::steady_clock::time_point last_{};
  int month_ = 0;
  std::string journal_;
  int64_t ordinal_ = -1;
};

}  // namespace fk
