// Dates as Julian day numbers (Fliegel and Van Flandern's conversion).
#include "xbase/dates.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "xbase/cp852.h"
#include "xbase/settings.h"

namespace xb {
namespace {

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; make_date checks it before calling.
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One field of a date picture: which part and how many characters.
struct Field {
  char part;  // 'y', 'm' or 'd'
  int width;
};

// Splits a picture into runs of y, m or d, case-folded by | 0x20, and skips every other character:
// "DD.MM.YYYY" gives {d,2}, {m,2}, {y,4}.
std::vector<Field> picture_fields(std::string_view picture) {
  std::vector<Field> out;
  for (size_t i = 0; i < picture.size();) {
    char c = char(picture[i] | 0x20);
    if (c == 'y' || c == 'm' || c == 'd') {
      size_t j = i;
      while (j < picture.size() && char(picture[j] | 0x20) == c) ++j;
      out.push_back({c, int(j - i)});
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

// Writes the last width digits of v from right to left, so 2024 at width 2 gives "24"; blank
// writes width spaces instead.
void put_digits(std::string& out, int v, int width, bool blank) {
  std::string d(size_t(width), ' ');
  for (int i = width - 1; i >= 0 && !blank; --i, v /= 10) d[size_t(i)] = char('0' + v % 10);
  out += d;
}

}  // namespace

// January and February count as months 10 and 11 of the previous year, which puts the leap day at
// the year's end. For 2000-01-01: a = 1, yy = 6799, mm = 10, giving Julian day 2451545.
Date make_date(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return {};
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return Date{d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045};
}

bool split_date(Date date, int& y, int& m, int& d) {
  if (date.empty()) {
    y = m = d = 0;
    return false;
  }
  // The inverse of make_date: 2451545 splits back to 2000, 1, 1.
  int a = date.jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
  return true;
}

int year(Date d) {
  int y, m, dd;
  split_date(d, y, m, dd);
  return y;
}
int month(Date d) {
  int y, m, dd;
  split_date(d, y, m, dd);
  return m;
}
int day(Date d) {
  int y, m, dd;
  split_date(d, y, m, dd);
  return dd;
}
// Julian day 2451545, a Saturday, gives (2451546 % 7) + 1 = 7.
int dow(Date d) { return d.empty() ? 0 : (d.jd + 1) % 7 + 1; }

Date today() {
  plat::LocalTime t = plat::local_now();
  return make_date(t.year, t.month, t.day);
}

std::string dtoc(Date d) { return dtoc(d, settings().date_format, settings().century); }
Date ctod(std::string_view s) { return ctod(s, settings().date_format, settings().epoch); }

std::string dtoc(Date date, std::string_view picture, bool century) {
  int y, m, d;
  bool blank = !split_date(date, y, m, d);
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    char c = char(picture[i] | 0x20);
    if (c != 'y' && c != 'm' && c != 'd') {
      out += picture[i++];
      continue;
    }
    size_t j = i;
    while (j < picture.size() && char(picture[j] | 0x20) == c) ++j;
    int width = int(j - i);
    // A run of four or more y, or the century setting, shows four digits; otherwise the year is
    // cut to two, so 2024 under "yy" shows "24".
    if (c == 'y') put_digits(out, width >= 4 || century ? y : y % 100, width >= 4 || century ? 4 : 2, blank);
    else put_digits(out, c == 'm' ? m : d, 2, blank);
    i = j;
  }
  return out;
}

Date ctod(std::string_view s, std::string_view picture, int epoch) {
  // The picture's fields are worked out again only when the picture
  // changes; the group list keeps its room between calls.
  thread_local std::string last_picture;
  // Each thread starts with the fields of an empty picture and works them out again only when the
  // picture differs from the last one seen.
  thread_local std::vector<Field> fields = picture_fields(last_picture);
  if (picture != last_picture) {
    last_picture.assign(picture);
    fields = picture_fields(picture);
  }
  // Digit groups of the text, separated by anything else.
  thread_local std::vector<std::string_view> groups;
  groups.clear();
  for (size_t i = 0; i < s.size();) {
    if (!is_digit(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && is_digit(s[j])) ++j;
    groups.push_back(s.substr(i, j - i));
    i = j;
  }
  // Text without digits gives the empty date.
  if (groups.empty()) return {};
  // A text without separators ("240115") splits by the picture's widths.
  if (groups.size() == 1 && fields.size() > 1) {
    // Splitting follows the picture: a year field takes 4 digits when the text has at least 8 or
    // the run is yyyy, and any other field takes 2. "15012024" under "dd.mm.yyyy" gives 15, 01 and
    // 2024.
    std::string_view all = groups[0];
    groups.clear();
    size_t pos = 0;
    for (const Field& f : fields) {
      size_t w = f.part == 'y' && all.size() >= 8 ? 4 : size_t(f.width == 4 ? 4 : 2);
      // When the digits run out, the later fields stay 0, which make_date rejects.
      if (pos >= all.size()) break;
      groups.push_back(all.substr(pos, w));
      pos += w;
    }
  }
  int y = 0, m = 0, d = 0;
  for (size_t k = 0; k < fields.size() && k < groups.size(); ++k) {
    int v = 0;
    // At most six digits of a group are read, so v stays below one million and fits an int.
    for (char c : groups[k].substr(0, 6)) v = v * 10 + (c - '0');
    if (fields[k].part == 'y') {
      y = v;
      // A one- or two-digit year is placed in the window: with epoch 1950, 24 becomes 1924, which
      // is below the epoch and so becomes 2024, while 75 becomes 1975.
      if (groups[k].size() <= 2) {
        y += epoch / 100 * 100;
        if (y < epoch) y += 100;
      }
    } else if (fields[k].part == 'm') {
      m = v;
    } else {
      d = v;
    }
  }
  // An impossible date such as 31 February gives the empty date.
  return make_date(y, m, d);
}

std::string dtos(Date date) {
  int y, m, d;
  if (!split_date(date, y, m, d)) return std::string(8, ' ');
  std::string out;
  put_digits(out, y, 4, false);
  put_digits(out, m, 2, false);
  put_digits(out, d, 2, false);
  return out;
}

Date date_from_dtos(std::string_view s) {
  // Only the first 8 characters are read and each must be a digit; anything after them is ignored.
  if (s.size() < 8) return {};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (!is_digit(s[size_t(i)])) return {};
    v[i] = s[size_t(i)] - '0';
  }
  return make_date(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

std::string cmonth(Date d) {
  static const char* kNames[] = {"Styczeń", "Luty",     "Marzec",      "Kwiecień",
                                 "Maj",     "Czerwiec", "Lipiec",      "Sierpień",
                                 "Wrzesień", "Październik", "Listopad", "Grudzień"};
  int m = month(d);
  // The names are UTF-8 literals that pl() converts to CP852.
  return m == 0 ? std::string() : pl(kNames[m - 1]);
}

std::string cdow(Date d) {
  static const char* kNames[] = {"Niedziela", "Poniedziałek", "Wtorek", "Środa",
                                 "Czwartek",  "Piątek",       "Sobota"};
  int w = dow(d);
  return w == 0 ? std::string() : pl(kNames[w - 1]);
}

Date end_of_month(Date date) {
  int y, m, d;
  if (!split_date(date, y, m, d)) return date;
  return make_date(y, m, days_in_month(y, m));
}

Date add_months(Date date, int n) {
  int y, m, d;
  if (!split_date(date, y, m, d)) return date;
  // Counting months from year 0 lets n carry across years: 2024-01-31 plus 1 gives total 24289,
  // which is February 2024, and the day clamps to 29.
  int total = y * 12 + (m - 1) + n;
  int ny = total / 12, nm = total % 12 + 1;
  // A result outside years 1 to 9999 gives the empty date.
  if (ny < 1 || ny > 9999) return {};
  return make_date(ny, nm, std::min(d, days_in_month(ny, nm)));
}

}  // namespace xb
