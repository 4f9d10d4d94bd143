// The amount in Polish words, as transfer forms and cash documents print it.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace biz {

// SLOWNIE: the words of the integer part, two blanks, the two decimal
// digits and "/100" ("jeden tysiąc jeden    00/100"; CP852 text).  The
// integer part is read in groups of three digits from the units up; a group
// of zeros leaves one blank where its words would stand.  Anything that is
// not a number, a negative amount and one of 10,000,000,000 or more (which
// no longer fits the 13 characters the amount is written in) give "0".
std::string SLOWNIE(const xb::Value& amount);
std::string SLOWNIE(double amount);

// TRANSFDEC: the number in the picture (TRANSFORM); with `comma` every
// comma of the result becomes a full stop and the decimal point a comma
// (1,234.56 becomes 1.234,56).
std::string TRANSFDEC(const xb::Value& number, std::string_view picture, bool comma);

}  // namespace biz
