#include "dbf/field_codec.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/numfmt.h"

namespace dbf {

namespace {

Status type_error(const Field& f) {
  return Status::error(xb::kGenDataType, xb::pl("Niezgodny typ danych pola ") + f.name());
}
Status width_error(const Field& f) {
  return Status::error(xb::kGenDataWidth, xb::pl("Wartość nie mieści się w polu ") + f.name());
}

// Right-aligns `digits` (already with sign and point) into `len` bytes.
bool place(std::string_view text, int len, char* dst) {
  if (int(text.size()) > len) return false;
  size_t pad = size_t(len) - text.size();
  std::memset(dst, ' ', pad);
  std::memcpy(dst + pad, text.data(), text.size());
  return true;
}

}  // namespace

bool format_number(double v, int len, int dec, char* dst) {
  if (!std::isfinite(v) || len <= 0 || dec < 0) return false;
  // A double tells apart every decimal of up to 15 significant digits, no
  // more: with 16 and more at the field's decimals (v * 10^dec from 10^15
  // up) the number written might not be the one meant, so it is refused,
  // never changed.
  if (std::fabs(v) * std::pow(10.0, dec) >= 1e15) return false;
  // Rounded by the runtime's one rule, as STR shows the number.
  int64_t scaled;
  if (xb::decimal_scaled(v, dec, &scaled)) return format_scaled(scaled, len, dec, dst);
  const xb::DecimalDigits d = xb::decimal_digits(v, dec);
  std::string text = d.int_digits;
  if (dec > 0) text += "." + d.frac_digits;
  if (d.negative) text.insert(text.begin(), '-');
  return place(text, len, dst);
}

bool format_scaled(int64_t v, int len, int dec, char* dst) {
  if (len <= 0 || dec < 0 || dec > 18) return false;
  bool neg = v < 0;
  uint64_t mag = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  // Digits from the right: decimals, the point, the integer part, the sign.
  char buf[48];
  char* p = buf + sizeof buf;
  for (int i = 0; i < dec; ++i, mag /= 10) *--p = char('0' + mag % 10);
  if (dec > 0) *--p = '.';
  do {
    *--p = char('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (neg && v != 0) *--p = '-';
  return place({p, size_t(buf + sizeof buf - p)}, len, dst);
}

namespace {

// Eight bytes at `p`, the first in the lowest byte.
inline uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Whether all eight bytes of `w` are the digits '0'..'9'.
inline bool eight_digits(uint64_t w) {
  return ((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
         0x3333333333333333ull;
}

// The number eight digit bytes spell (the first the most significant),
// combined pairwise in three multiplications.
inline uint64_t eight_value(uint64_t w) {
  w -= 0x3030303030303030ull;
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return w;
}

// The value of the up to 8 digits [b, e); `lo` <= b is the first byte that
// may be read (the digits are taken in one load ending at `e` when there is
// room before them).  False at a byte that is not a digit.
inline bool up_to_8_digits(const char* lo, const char* b, const char* e, uint64_t* out) {
  const size_t n = size_t(e - b);
  if (e - lo >= 8) {
    uint64_t w = load8(e - 8);
    if (n < 8) {  // the bytes before `b` read as '0'
      const uint64_t keep = n == 0 ? 0 : ~uint64_t(0) << (8 * (8 - n));
      w = (w & keep) | (0x3030303030303030ull & ~keep);
    }
    if (!eight_digits(w)) return false;
    *out = eight_value(w);
    return true;
  }
  uint64_t v = 0;
  for (const char* q = b; q < e; ++q) {
    unsigned d = unsigned(*q - '0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The common shape, as this engine and the family write it: blanks, an
// optional minus, digits, and (with decimals) a point and exactly `dec`
// digits at the end.  Answers false to let the general parser decide.  The
// leading blanks are passed eight at a time and the digits read eight at a
// time: a scan parses an amount in every record.
bool parse_scaled_fast(std::string_view t, int dec, int64_t* out) {
  const char* lo = t.data();
  const char* p = lo;
  const char* end = p + t.size();
  while (end - p >= 8) {
    const uint64_t w = load8(p) ^ 0x2020202020202020ull;
    if (w != 0) {
      p += std::countr_zero(w) / 8;
      break;
    }
    p += 8;
  }
  while (p < end && *p == ' ') ++p;
  const bool neg = p < end && *p == '-';
  if (neg) ++p;
  // Out of range scales go to the general parser (no pointer before the
  // text, no more than 18 digits whatever the scale).
  if (dec < 0 || dec > 8 || end - p < dec + 1) return false;
  const char* point = dec > 0 ? end - dec - 1 : end;
  if (p >= point || point - p > 18 - dec || (dec > 0 && *point != '.')) return false;
  uint64_t whole, frac = 0, high = 0;
  const char* mid = point - p > 8 ? point - 8 : p;
  if (mid - p > 8) return false;
  if (!up_to_8_digits(lo, mid, point, &whole) || !up_to_8_digits(lo, p, mid, &high)) return false;
  if (dec > 0 && !up_to_8_digits(lo, point + 1, end, &frac)) return false;
  const uint64_t v = ((high * 100000000ull + whole) * kPow10[dec]) + frac;
  *out = neg ? -int64_t(v) : int64_t(v);
  return true;
}

// The amount as nearly every field holds it (blanks, an optional minus,
// digits, a point and `dec` decimals, 1..4), read from its right end: the
// decimals and the point where they must be, the digits up to the first
// byte that is not one, the minus, then the blanks eight at a time.  A
// zero or a few digits cost a handful of steps; any other text answers
// false for the readers below.
inline bool parse_amount(std::string_view t, int dec, int64_t* out) {
  if (dec < 1 || dec > 4 || t.size() < size_t(dec) + 2) return false;
  const char* b = t.data();
  const char* p = b + t.size();
  uint64_t frac = 0;
  for (int k = dec; k > 0; --k) {
    const unsigned d = unsigned(uint8_t(p[-k]) - '0');
    if (d > 9) return false;
    frac = frac * 10 + d;
  }
  p -= dec + 1;
  if (*p != '.') return false;
  uint64_t whole = 0, scale = 1;
  int digits = 0;
  for (; p > b; --p, scale *= 10) {
    const unsigned d = unsigned(uint8_t(p[-1]) - '0');
    if (d > 9) break;
    if (++digits > 18 - dec) return false;
    whole += d * scale;
  }
  if (digits == 0) return false;
  const bool neg = p > b && p[-1] == '-';
  if (neg) --p;
  for (; p - b >= 8; p -= 8)
    if (load8(p - 8) != 0x2020202020202020ull) return false;
  while (p > b)
    if (*--p != ' ') return false;
  const uint64_t v = whole * kPow10[dec] + frac;
  *out = neg ? -int64_t(v) : int64_t(v);
  return true;
}

}  // namespace

bool parse_scaled(std::string_view t, int dec, int64_t* out) {
  if (parse_amount(t, dec, out) || parse_scaled_fast(t, dec, out)) return true;
  size_t i = 0, n = t.size();
  while (i < n && (t[i] == ' ' || t[i] == '\0')) ++i;
  while (n > i && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
  if (i == n) {
    *out = 0;
    return true;
  }
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') {
    neg = t[i] == '-';
    ++i;
    while (i < n && t[i] == ' ') ++i;
  }
  int64_t v = 0;
  int digits = 0, frac = 0;
  bool seen_dot = false, any = false;
  for (; i < n; ++i) {
    char c = t[i];
    if (c == '.' && !seen_dot) {
      seen_dot = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (seen_dot) {
      if (frac >= dec) {
        if (c != '0') return false;  // more decimals than the scale holds
        continue;
      }
      ++frac;
    }
    if (v != 0 || c != '0') ++digits;
    if (digits > 18) return false;
    v = v * 10 + (c - '0');
  }
  if (!any) return false;
  for (; frac < dec; ++frac) {
    if (v > INT64_MAX / 10) return false;
    v *= 10;
  }
  *out = neg ? -v : v;
  return true;
}

int32_t julian_day(int y, int m, int d) { return xb::make_date(y, m, d).jd; }

void civil_date(int32_t jd, int* year, int* month, int* day) {
  if (!xb::split_date(xb::Date{jd}, *year, *month, *day)) *year = *month = *day = 0;
}

Status encode_value(const Field& f, const xb::Value& v, char* dst) {
  const int len = f.len();
  switch (f.type()) {
    case FieldType::kChar: {
      if (!v.is_str()) return type_error(f);
      const std::string& s = v.str();
      size_t n = std::min(s.size(), size_t(len));
      std::memcpy(dst, s.data(), n);
      std::memset(dst + n, ' ', size_t(len) - n);
      return Status::ok();
    }
    case FieldType::kNum:
      if (!v.is_num()) return type_error(f);
      if (!format_number(v.num(), len, f.dec(), dst)) return width_error(f);
      return Status::ok();
    case FieldType::kDate: {
      if (!v.is_date()) return type_error(f);
      if (v.date().empty()) {
        std::memset(dst, ' ', kDateWidth);
        return Status::ok();
      }
      int y, m, d;
      civil_date(v.date().jd, &y, &m, &d);
      if (y < 1 || y > 9999) return width_error(f);
      char b[9];
      std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
      std::memcpy(dst, b, kDateWidth);
      return Status::ok();
    }
    case FieldType::kLogical:
      if (!v.is_bool()) return type_error(f);
      dst[0] = v.boolean() ? 'T' : 'F';
      return Status::ok();
    case FieldType::kMemo:
      return type_error(f);
  }
  return type_error(f);
}

namespace {

double parse_double(std::string_view t) {
  char buf[300];
  size_t n = std::min(t.size(), sizeof buf - 1);
  std::memcpy(buf, t.data(), n);
  buf[n] = 0;
  for (size_t i = 0; i < n; ++i)
    if (buf[i] == '*') return 0;  // overflow marker
  return std::strtod(buf, nullptr);
}

int two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
bool all_digits(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

}  // namespace

void decode_value(const Field& f, const char* src, xb::Value& out) {
  const int len = f.len();
  switch (f.type()) {
    case FieldType::kChar:
    case FieldType::kMemo:
      if (out.is_str()) {
        out.str_mut().assign(src, size_t(len));
        out.set_memo(false);
      } else {
        out = xb::Value(std::string(src, size_t(len)));
      }
      return;
    case FieldType::kNum: {
      std::string_view t(src, size_t(len));
      int64_t scaled;
      double v;
      if (f.dec() <= 15 && parse_scaled(t, f.dec(), &scaled) && (scaled < (int64_t(1) << 53)) &&
          (scaled > -(int64_t(1) << 53))) {
        static const double kPow[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                      1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        v = double(scaled) / kPow[f.dec()];
      } else {
        v = parse_double(t);
      }
      out = xb::Value::num(v, len, f.dec());
      return;
    }
    case FieldType::kDate: {
      if (!all_digits(src, 8) || std::memcmp(src, "00000000", 8) == 0) {
        out = xb::Value(xb::Date{});
        return;
      }
      int y = two(src) * 100 + two(src + 2), m = two(src + 4), d = two(src + 6);
      if (m < 1 || m > 12 || d < 1 || d > 31) {
        out = xb::Value(xb::Date{});
        return;
      }
      out = xb::Value(xb::Date{julian_day(y, m, d)});
      return;
    }
    case FieldType::kLogical: {
      char c = src[0];
      out = xb::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
      return;
    }
  }
}

void blank_value(const Field& f, xb::Value& out) {
  switch (f.type()) {
    case FieldType::kChar: out = xb::Value(std::string(f.len(), ' ')); return;
    case FieldType::kMemo: out = xb::Value(std::string()); out.set_memo(true); return;
    case FieldType::kNum: out = xb::Value::num(0, f.len(), f.dec()); return;
    case FieldType::kDate: out = xb::Value(xb::Date{}); return;
    case FieldType::kLogical: out = xb::Value(false); return;
  }
}

}  // namespace dbf
