// Rounding and tolerant comparison of amounts held as numbers.
#pragma once

#include "xbase/value.h"

namespace frame {

// `v` rounded half away from zero to `decimals` places, counting a scaled
// fraction within 0.000005 of a whole unit as that unit (so 2.675 gives
// 2.68 although it has no exact binary form).  Negative `decimals` round to
// tens, hundreds ...; more than 16 count as 16.  The result shows
// `decimals` decimals.
xb::Value XROUND(double v, int decimals);

// a = b, a > b, a >= b after both were rounded to `decimals` places by the
// runtime's rounding rule (0 when `decimals` is 0 or negative), compared
// exactly as `xb::Amount`s (up to 9 places).
bool EQ(double a, double b, int decimals = 2);
bool GT(double a, double b, int decimals = 2);
bool GE(double a, double b, int decimals = 2);

}  // namespace frame
