// Period-date functions of the finance dictionary: month lengths, the last
// day of a posting period, and the date at the head of an entry text.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace tables {

// Days of the month as a two-character text ("28".."31").  Both arguments
// are texts read as numbers.  February has 29 days in every year divisible
// by 4 (no century rule, as the family's programs always counted); any month
// number other than 2, 4, 6, 9, 11 (invalid ones included) has 31.
std::string LAST_DAY(std::string_view year, std::string_view month);

// The last day of period "YYYYMM"; a month above "12" counts as 12 (the
// closing periods 13 and 14 end on 31 December).  The year comes from the
// third and fourth characters through the two-digit-year window.  Empty
// date when the text does not make a date.
xb::Date WEZ_DATA(std::string_view period);

// The date written "YYMMDD" at the start of `text`, when it is a valid date
// in 1990-2009; else the empty date.
xb::Date WST_DATA(std::string_view text);

}  // namespace tables
