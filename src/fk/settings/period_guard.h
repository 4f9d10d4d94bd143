// The period guard: the year start MEMMC and the posting month MEMMM are
// checked against their control copy (CHK_MC, CHK_MM in module symbol +
// "mem2.mem").  When either differs, a user with rights level 4 confirms
// the right values twice in a dialog; both files are then written.
#pragma once

#include "xbase/value.h"

namespace fk {

// SPR_ROKF(start, control start, month, control month): true when work may
// go on.  False, with nothing written, when the user lacks the rights,
// leaves the dialog, or one of the two files is missing.
bool SPR_ROKF(const xb::Value& start, const xb::Value& control_start, const xb::Value& month,
              const xb::Value& control_month);

// MA_UPRAWN(level): USER_RIGHT(level), with a message when false.
bool MA_UPRAWN(const xb::Value& level);

void register_period_guard();

}  // namespace fk
