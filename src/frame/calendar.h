// Calendar routines: month, week, quarter and ten-day period bounds, the
// year.month.day text and the Polish working days of a year.
//
// An empty date gives an empty date.  Week days are numbered 1 Sunday to
// 7 Saturday.  Polish holidays: 1 and 6 January, 1 and 3 May, 15 August,
// 1 and 11 November, 25 and 26 December, and Easter Monday and Corpus
// Christi (Easter + 60 days), computed for every year.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

xb::Date BEGINMONTH(xb::Date d);
xb::Date ENDMONTH(xb::Date d);
xb::Date BEGINWEEK(xb::Date d);   // the Sunday on or before d
xb::Date ENDWEEK(xb::Date d);     // the Friday on or after d; a Saturday stays
xb::Date BEGINKWART(xb::Date d);
xb::Date ENDKWART(xb::Date d);
xb::Date BOD(xb::Date d);         // days 1-10, 11-20, 21-end
xb::Date EOD(xb::Date d);
// d as "yyyy.mm.dd" (or in `format`); a text is answered as it is; else "".
xb::Value DATALL(const xb::Value& d, const xb::Value& format);
// Easter Sunday of a Gregorian year.
xb::Date easter_sunday(int year);
bool is_polish_holiday(xb::Date d);
// Working days from 1 January of d's year to d inclusive.
int KOLDNIROB(xb::Date d);

void register_calendar();

}  // namespace frame
