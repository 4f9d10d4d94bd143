/*
 * Draws the boxed progress frame of a run and refreshes its counters. The constructor draws the
 * labels and the total at once. show keeps the month, journal and ordinal it is given and repaints
 * the counters at most once per interval, redrawing the whole frame first if it was hidden. hide
 * and the destructor release the saved area, which puts back what lay under the frame.
 */
#include "fk/maintenance/run_frame.h"

#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace fk {

namespace {
constexpr int kFrameTop = 18, kFrameLeft = 46, kFrameBottom = 23, kFrameRight = 78;
constexpr auto kInterval = std::chrono::milliseconds(200);
}  // namespace

RunFrame::RunFrame(int mode, uint64_t total) : c_(con::active_console()), mode_(mode), total_(total) { draw(); }

RunFrame::~RunFrame() { hide(); }

void RunFrame::draw() {
  saved_.emplace(c_, kFrameTop, kFrameLeft, kFrameBottom, kFrameRight + 1);
  saved_->also_on_error();  // the frame never outlives its run
  c_.box(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, con::kFrameDouble + " ");
  c_.say(kFrameTop + 1, kFrameLeft + 1,
         mode_ == 4   ? xb::pl("Przeliczany miesiąc:      ")
         : mode_ == 5 ? xb::pl("Sprawdzany miesiąc:      ")
                      : xb::pl("Przenumerowywany miesiąc: "));
  c_.say(kFrameTop + 2, kFrameLeft + 1, "Dziennik: ");
  c_.say(kFrameTop + 3, kFrameLeft + 1, "Nr pozycji dziennika:");
  c_.say(kFrameTop + 4, kFrameLeft + 1, "rekord:");
  c_.say(kFrameTop + 4, 69, "/");
  c_.say(kFrameTop + 4, 70, std::to_string(total_));
}

void RunFrame::hide() { saved_.reset(); }

// A month of 0, an empty journal or a negative ordinal keeps the value shown before, so callers
// may pass only the record count.
void RunFrame::show(uint64_t records, int month, std::string_view journal, int64_t ordinal, bool force) {
  if (month > 0) month_ = month;
  if (!journal.empty()) journal_ = std::string(journal);
  if (ordinal >= 0) ordinal_ = ordinal;
  const auto now = std::chrono::steady_clock::now();
  // A hidden frame is never throttled, so the first count after hide redraws at once.
  if (!force && saved_ && now - last_ < kInterval) return;
  last_ = now;
  if (!saved_) draw();
  if (month_ > 0) c_.say(kFrameTop + 1, 73, xb::padl(std::to_string(month_), 2, '0'));
  if (!journal_.empty()) c_.say(kFrameTop + 2, 57, xb::padr(journal_, 3));
  if (ordinal_ >= 0) c_.say(kFrameTop + 3, 69, xb::padl(std::to_string(ordinal_), 8));
  c_.say(kFrameTop + 4, 55, xb::padl(std::to_string(records), 13));
}

void RunFrame::finish() { show(total_, 0, {}, -1, true); }

}  // namespace fk
