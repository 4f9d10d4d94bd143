/*
 * Turns period texts and short date texts into dates, placing two-digit years through the century
 * window of the epoch setting.
 */
#include "tables/period_dates.h"

#include <cctype>

#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

// Two digits exactly, else -1.
int two_digits(std::string_view s) {
  if (s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s[1])))
    return -1;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

// A two-digit year through the window starting at the epoch.
int window_year(int yy) {
  int epoch = xb::settings().epoch;
  // Example: epoch 1950 maps 50 to 1950 and 49 to 2049.
  int y = (epoch / 100) * 100 + yy;
  if (y < epoch) y += 100;
  return y;
}

}  // namespace

std::string LAST_DAY(std::string_view year, std::string_view month) {
  int y = int(xb::val(year).v);
  int m = int(xb::val(month).v);
  if (m == 4 || m == 6 || m == 9 || m == 11) return "30";
  // Every year divisible by 4 counts as leap, and a month outside 1 to 12 gives "31".
  if (m == 2) return y % 4 == 0 ? "29" : "28";
  return "31";
}

xb::Date WEZ_DATA(std::string_view period) {
  std::string mm = xb::right(period, 2);
  // String comparison caps any two characters above "12", digits or not, at "12" before they are
  // checked.
  if (mm > std::string("12")) mm = "12";
  int yy = two_digits(xb::substr(period, 3, 2));
  int m = two_digits(mm);
  if (yy < 0 || m < 0) return {};
  int d = int(xb::val(LAST_DAY(xb::left(period, 4), mm)).v);
  return xb::make_date(window_year(yy), m, d);
}

xb::Date WST_DATA(std::string_view text) {
  if (text.size() < 6) return {};
  // Only texts starting with 9 or 0 pass, and the windowed year must lie between 1990 and 2009,
  // else the date is empty.
  if (text[0] != '9' && text[0] != '0') return {};
  int yy = two_digits(text.substr(0, 2));
  int m = two_digits(text.substr(2, 2));
  int d = two_digits(text.substr(4, 2));
  if (yy < 0 || m < 0 || d < 0) return {};
  xb::Date date = xb::make_date(window_year(yy), m, d);
  int y = xb::year(date);
  if (date.empty() || y < 1990 || y > 2009) return {};
  return date;
}

}  // namespace tables
