/*
 * Draws a double-framed progress box on screen rows 18 to 23 for a long run, labels it by mode and
 * prints the record total once. show() redraws the month, journal, ordinal and record count at
 * most once per 200 ms unless forced. The destructor puts back the screen region saved in the
 * constructor.
 */
#include "fk/run_frame.h"

#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace fk {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(200);
}

RunFrame::RunFrame(int mode, uint64_t total) : c_(con::active_console()), saved_(c_.save(18, 46, 23, 79)) {
  c_.box(18, 46, 23, 78, con::kFrameDouble);
  c_.say(19, 47, mode == 4   ? xb::pl("Przeliczany miesiąc:      ")
                 : mode == 5 ? xb::pl("Sprawdzany miesiąc:      ")
                             : xb::pl("Przenumerowywany miesiąc: "));
  c_.say(20, 47, "Dziennik: ");
  c_.say(21, 47, "Nr pozycji dziennika:");
  c_.say(22, 47, "rekord:");
  c_.say(22, 69, "/");
  c_.say(22, 70, std::to_string(total));
}

RunFrame::~RunFrame() { c_.restore(saved_); }

void RunFrame::show(uint64_t records, int month, std::string_view journal, int64_t ordinal, bool force) {
  const auto now = std::chrono::steady_clock::now();
  // A skipped call leaves older counts on the screen, so only a forced call makes sure the final
  // figures appear.
  if (!force && now - last_ < kInterval) return;
  last_ = now;
  if (month > 0) c_.say(19, 73, xb::padl(std::to_string(month), 2, '0'));
  if (!journal.empty()) c_.say(20, 57, xb::padr(journal, 3));
  if (ordinal >= 0) c_.say(21, 69, xb::padl(std::to_string(ordinal), 8));
  c_.say(22, 55, xb::padl(std::to_string(records), 13));
}

}  // namespace fk
