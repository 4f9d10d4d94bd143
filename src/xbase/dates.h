// Calendar dates: Julian day numbers (0 = the empty date), the date
// picture of DTOC/CTOD and the two-digit-year window.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace xb {

// The date of a valid Gregorian year-month-day (years 1-9999), else the
// empty date.
Date make_date(int y, int m, int d);
// Splits a date; answers false (all zero) for the empty date.
bool split_date(Date d, int& y, int& m, int& dd);

int year(Date d);   // 0 for the empty date
int month(Date d);
int day(Date d);
int dow(Date d);    // 1 = Sunday .. 7 = Saturday; 0 for the empty date

// Today by the local clock.
Date today();

// DTOC/CTOD under settings().date_format, century and epoch.  The picture
// letters are y, m, d; "yy" shows two digits unless the century is on.
// CTOD reads digits in the picture's order, any non-digit separates;
// a two-digit year takes the century that puts it in [epoch, epoch+99];
// a blank or invalid text gives the empty date.  An empty date shows as the
// picture with blanks for digits ("  .  .  ").
std::string dtoc(Date d);
Date ctod(std::string_view s);
// The same under an explicit picture (tests, exports).
std::string dtoc(Date d, std::string_view picture, bool century);
Date ctod(std::string_view s, std::string_view picture, int epoch);

// DTOS: "YYYYMMDD", 8 blanks for the empty date.  STOD is date_from_dtos
// (named apart from std::stod, which argument lookup would pick for a
// std::string): the reverse; a blank or invalid text gives the empty date.
std::string dtos(Date d);
Date date_from_dtos(std::string_view s);

// Polish month and weekday names (CP852), "" for the empty date / out of range.
std::string cmonth(Date d);
std::string cdow(Date d);

// The last day of the month of `d` (empty stays empty).
Date end_of_month(Date d);
// `d` moved by `n` months, the day clamped to the target month's length.
Date add_months(Date d, int n);

}  // namespace xb
