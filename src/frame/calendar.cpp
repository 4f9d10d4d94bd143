/*
 * Date arithmetic for period bounds, the Polish working-day count and the script routines. Most
 * bounds rebuild a date from the year, month and day through xb::make_date or xb::end_of_month.
 * register_calendar wraps each one for scripts.
 */
#include "frame/calendar.h"

#include "xbase/dates.h"
#include "xbase/routines.h"

namespace frame {
namespace {

using xb::Date;

// Shifts by whole days on the day number jd; an empty date stays empty, which is how BEGINWEEK and
// ENDWEEK pass empty input through.
Date plus(Date d, int days) { return d.empty() ? d : Date{d.jd + days}; }

}  // namespace

Date BEGINMONTH(Date d) { return d.empty() ? d : xb::make_date(xb::year(d), xb::month(d), 1); }
Date ENDMONTH(Date d) { return xb::end_of_month(d); }
Date BEGINWEEK(Date d) { return plus(d, -(xb::dow(d) - 1)); }
// With Sunday as 1, a Wednesday (4) moves 6 - 4 = 2 days to the Friday; a Saturday (7) is returned
// unchanged.
Date ENDWEEK(Date d) { return xb::dow(d) == 7 ? d : plus(d, 6 - xb::dow(d)); }

Date BEGINKWART(Date d) {
  if (d.empty()) return d;
  // Month 5 gives (5 - 1) / 3 * 3 + 1 = 4, the first month of its quarter; ENDKWART adds 3 instead
  // of 1, reaching month 6 and then its last day.
  return xb::make_date(xb::year(d), (xb::month(d) - 1) / 3 * 3 + 1, 1);
}

Date ENDKWART(Date d) {
  if (d.empty()) return d;
  return xb::end_of_month(xb::make_date(xb::year(d), (xb::month(d) - 1) / 3 * 3 + 3, 1));
}

Date BOD(Date d) {
  if (d.empty()) return d;
  int day = xb::day(d);
  return xb::make_date(xb::year(d), xb::month(d), day <= 10 ? 1 : day <= 20 ? 11 : 21);
}

Date EOD(Date d) {
  if (d.empty()) return d;
  int day = xb::day(d);
  // Day 25 falls in the last period, which ends on the month's last day; day 15 gives 20 and day 3
  // gives 10.
  if (day > 20) return xb::end_of_month(d);
  return xb::make_date(xb::year(d), xb::month(d), day <= 10 ? 10 : 20);
}

xb::Value DATALL(const xb::Value& d, const xb::Value& format) {
  if (d.is_str()) return d;
  if (!d.is_date()) return xb::Value("");
  std::string picture = format.is_str() && !format.str().empty() ? format.str() : "yyyy.mm.dd";
  return xb::Value(xb::dtoc(d.date(), picture, true));
}

Date easter_sunday(int y) {
  // The anonymous Gregorian algorithm (Meeus/Jones/Butcher).
  int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return xb::make_date(y, month, day);
}

bool is_polish_holiday(Date d) {
  if (d.empty()) return false;
  static constexpr int kFixed[][2] = {{1, 1}, {1, 6}, {5, 1}, {5, 3}, {8, 15},
                                      {11, 1}, {11, 11}, {12, 25}, {12, 26}};
  int m = xb::month(d), day = xb::day(d);
  for (const auto& f : kFixed)
    if (f[0] == m && f[1] == day) return true;
  Date easter = easter_sunday(xb::year(d));
  return d == plus(easter, 1) || d == plus(easter, 60);
}

int KOLDNIROB(Date d) {
  if (d.empty()) return 0;
  int count = 0;
  // Walks each day from 1 January, recomputing Easter for every day; for 3 January 2024 the 1st is
  // a holiday and the 2nd and 3rd are weekdays, giving 2.
  for (Date x = xb::make_date(xb::year(d), 1, 1); x <= d; x = plus(x, 1)) {
    int w = xb::dow(x);
    if (w != 1 && w != 7 && !is_polish_holiday(x)) ++count;
  }
  return count;
}

void register_calendar() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::Value;
  auto date_fn = [](Date (*fn)(Date)) {
    return [fn](Args a) -> Value {
      const Value& v = xb::arg(a, 0);
      // A first argument that is not a date gives an empty date without calling the bound.
      return v.is_date() ? Value(fn(v.date())) : Value(Date{});
    };
  };
  r::define("BEGINMONTH", date_fn(BEGINMONTH));
  r::define("ENDMONTH", date_fn(ENDMONTH));
  r::define("BEGINWEEK", date_fn(BEGINWEEK));
  r::define("ENDWEEK", date_fn(ENDWEEK));
  r::define("BEGINKWART", date_fn(BEGINKWART));
  r::define("ENDKWART", date_fn(ENDKWART));
  r::define("BOD", date_fn(BOD));
  r::define("EOD", date_fn(EOD));
  r::define("DATALL", [](Args a) { return DATALL(xb::arg(a, 0), xb::arg(a, 1)); });
  r::define("KOLDNIROB", [](Args a) {
    const Value& v = xb::arg(a, 0);
    return Value(v.is_date() ? KOLDNIROB(v.date()) : 0);
  });
}

}  // namespace frame
