// The values a writer writes straight into a line (format_rules.h): digits
// and dates at a pointer, without a string between.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "business/bank/formats/shared/format_rules.h"

namespace biz::bank {

namespace {

// The days of the years 1-9999 as day numbers: their dates come from the
// arithmetic below; any other day number goes the general way.
constexpr int32_t kFirstDay = 1721426;  // 1 January 1
constexpr int32_t kLastDay = 5373484;   // 31 December 9999

struct YearMonthDay {
  unsigned y, m, d;
};

// The date of day number `jd` (kFirstDay..kLastDay), counted from 1 March
// of year 0 so a leap day ends its year: the century and the day in it,
// the year in the century and the day in the year, then the month and the
// day from the day in the year, each step a multiply and a shift.
inline YearMonthDay date_of(int32_t jd) {
  const uint32_t n = uint32_t(jd - 1721120);  // days since 1 March of year 0
  const uint32_t n1 = 4 * n + 3;
  const uint32_t century = n1 / 146097;
  const uint32_t in_century = n1 % 146097 / 4;
  const uint64_t p = uint64_t(2939745) * (4 * in_century + 3);
  const uint32_t year_in_century = uint32_t(p >> 32);
  const uint32_t day_in_year = uint32_t(p) / 2939745 / 4;
  const uint32_t n3 = 2141 * day_in_year + 197913;
  const uint32_t month = n3 >> 16;
  const uint32_t day = (n3 & 0xffff) / 2141 + 1;
  const uint32_t january_on = day_in_year >= 306 ? 1 : 0;  // January and February end the count's year
  return {100 * century + year_in_century + january_on, january_on ? month - 12 : month, day};
}

}  // namespace

char* digits_to(char* w, int64_t v, size_t width) {
  if (v >= 0 && v < 100000000 && width >= 5 && width <= 8) {
    // The last `width` of the 8 digits (room for 20: the word is stored whole).
    const uint64_t text = eight_digits(uint64_t(v)) >> (8 * (8 - width));
    std::memcpy(w, &text, 8);
    return w + width;
  }
  if (v >= 0) {
    // The last `width` digits, zeros in front of a shorter number.
    digits_before(w + width, uint64_t(v), unsigned(width));
    return w + width;
  }
  // A negative number as its text with the sign, zero-padded the same way
  // (`zero_padded`).
  char text[24];
  const size_t n = size_t(number_to(text, v) - text);
  if (n >= width) {
    std::memcpy(w, text + n - width, width);
  } else {
    std::memset(w, '0', width - n);
    std::memcpy(w + width - n, text, n);
  }
  return w + width;
}

DatePicture DatePicture::of(std::string_view picture) {
  DatePicture p;
  p.picture_ = std::string(picture);
  p.size_ = picture.size();
  if (picture.size() > kMost) return p;
  bool simple = true;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == c) ++n;
    const bool digits = c == 'Y' || c == 'M' || c == 'D';
    std::memset(p.digits_ + i, digits ? '0' : c, n);
    std::memset(p.blanks_ + i, digits ? ' ' : c, n);
    int* const at = c == 'Y' ? &p.year_at_ : c == 'M' ? &p.month_at_ : c == 'D' ? &p.day_at_ : nullptr;
    if (at != nullptr) {
      // Each part once, the year in 2 or 4 digits, the month and the day in 2.
      simple = simple && *at < 0 && (c == 'Y' ? n == 2 || n == 4 : n == 2);
      *at = int(i);
      if (c == 'Y') p.year_width_ = int(n);
    }
    i += n;
  }
  p.simple_ = simple;
  return p;
}

// The date the general way (`date_text`), for a picture that is not simple
// or a day number outside the years 1-9999.
char* date_slowly_to(char* w, const xb::Value& date, const DatePicture& picture) {
  const std::string text = date_text(date, picture.picture_);
  if (!text.empty()) std::memcpy(w, text.data(), text.size());
  return w + text.size();
}

char* date_to(char* w, const xb::Value& date, const DatePicture& picture) {
  if (!picture.simple_) return date_slowly_to(w, date, picture);
  const size_t n = picture.size_;
  const int32_t jd = date.is_date() ? date.date().jd : 0;
  const bool known = jd >= kFirstDay && jd <= kLastDay;
  if (!known && jd != 0) return date_slowly_to(w, date, picture);
  const char* const from = known ? picture.digits_ : picture.blanks_;
  // The picture's bytes: two 8-byte copies for 8-16 of them (the usual).
  if (n >= 8 && n <= 16) {
    std::memcpy(w, from, 8);
    std::memcpy(w + n - 8, from + n - 8, 8);
  } else if (n != 0) {
    std::memcpy(w, from, n);
  }
  if (known) {
    const YearMonthDay ymd = date_of(jd);
    if (picture.year_at_ >= 0) {
      char* const y = w + picture.year_at_;
      if (picture.year_width_ == 4) {
        two_digits_to(two_digits_to(y, ymd.y / 100), ymd.y % 100);
      } else {
        two_digits_to(y, ymd.y % 100);
      }
    }
    if (picture.month_at_ >= 0) two_digits_to(w + picture.month_at_, ymd.m);
    if (picture.day_at_ >= 0) two_digits_to(w + picture.day_at_, ymd.d);
  }
  return w + n;
}

}  // namespace biz::bank
