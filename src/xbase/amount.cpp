/*
 * Holds an exact decimal amount as a 128-bit integer count of 10^-scale units, with the scale
 * clamped to 0 through 9 and a flag that stays set once any result passes 10^28 units. Amounts
 * enter from integer units, from a double rounded by the runtime's decimal formatting, or from
 * decimal text. Sums and comparisons first bring both sides to the larger scale, which is exact.
 * Rounding to fewer decimals and text parsing both round half away from zero.
 */
#include "xbase/amount.h"

#include <cmath>
#include <cstdio>

#include "xbase/numfmt.h"

namespace xb {
namespace {

constexpr __int128 pow10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

constexpr int kMaxScale = 9;
// Largest magnitude kept; beyond it the sticky overflow flag is set.
// 10^28 leaves room to rescale by 9 digits and add two amounts within 128 bits.
constexpr __int128 kLimit = pow10(28);

int clamp_scale(int s) { return s < 0 ? 0 : s > kMaxScale ? kMaxScale : s; }

// `units` divided by 10^drop, rounded half away from zero.
__int128 drop_digits_half_away(__int128 units, int drop) {
  if (drop <= 0) return units;
  __int128 p = pow10(drop);
  __int128 q = units / p, r = units % p;
  if (r < 0) r = -r;
  if (2 * r >= p) q += units < 0 ? -1 : 1;
  return q;
}

}  // namespace

Amount Amount::from_units(__int128 units, int scale) {
  Amount a;
  a.units_ = units;
  a.scale_ = int8_t(clamp_scale(scale));
  a.overflow_ = units > kLimit || units < -kLimit;
  return a;
}

Amount Amount::round_from(double v, int scale) {
  scale = clamp_scale(scale);
  if (!std::isfinite(v) || std::fabs(v) > 1e27) {
    Amount a = from_units(0, scale);
    a.overflow_ = true;
    return a;
  }
  // The runtime's rounding rule, as STR and field storage round.
  int64_t units;
  // Fast path when the helper can give the scaled value as a 64-bit integer; otherwise the decimal
  // digits are rebuilt as text and parsed at the same scale.
  if (decimal_scaled(v, scale, &units)) return from_units(units, scale);
  const DecimalDigits d = decimal_digits(v, scale);
  return *parse((d.negative ? "-" : "") + d.int_digits + "." + d.frac_digits, scale);
}

std::optional<Amount> Amount::parse(std::string_view s, int scale) {
  scale = clamp_scale(scale);
  // Blanks are trimmed at both ends before the sign, so " -1.5 " parses but "- 1.5" stops at the
  // blank.
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  __int128 units = 0;
  int frac = 0;
  bool point = false, any = false;
  int extra_first = -1;  // first digit beyond the scale decides the rounding
  for (; i < n; ++i) {
    char c = s[i];
    // Only the first point counts; a second point falls through to the digit test and rejects the
    // text.
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    any = true;
    // Digits past the scale are not kept; only the first of them decides rounding, so "1.235" at
    // scale 2 keeps 123 and adds 1 for the 5, giving 1.24.
    if (point && frac >= scale) {
      if (extra_first < 0) extra_first = c - '0';
      continue;
    }
    units = units * 10 + (c - '0');
    // Checked while digits are read, before the scale is filled in below.
    if (units > kLimit) return std::nullopt;
    if (point) ++frac;
  }
  if (!any) return std::nullopt;
  // Pads missing decimals: "12.5" at scale 2 reads 125 with one decimal, then times 10 gives 1250.
  units *= pow10(scale - frac);
  // Rounding is applied to the magnitude before the sign, so "-1.235" becomes -1.24, half away
  // from zero.
  if (extra_first >= 5) units += 1;
  return from_units(neg ? -units : units, scale);
}

Amount Amount::rescaled_half_away(int scale) const {
  scale = clamp_scale(scale);
  Amount a = *this;
  if (scale >= scale_) a.units_ = units_ * pow10(scale - scale_);
  else a.units_ = drop_digits_half_away(units_, scale_ - scale);
  a.scale_ = int8_t(scale);
  return a;
}

double Amount::to_double() const {
  return std::strtod(to_string().c_str(), nullptr);
}

std::string Amount::to_string() const {
  __int128 u = units_ < 0 ? -units_ : units_;
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(u % 10)));
    u /= 10;
  } while (u > 0);
  // Pads with leading zeros so at least one digit precedes the point: units -5 at scale 2 give
  // "005" and then "-0.05".
  if (int(digits.size()) <= scale_) digits.insert(0, size_t(scale_ + 1 - int(digits.size())), '0');
  std::string out = units_ < 0 ? "-" : "";
  out += digits.substr(0, digits.size() - size_t(scale_));
  if (scale_ > 0) out += "." + digits.substr(digits.size() - size_t(scale_));
  return out;
}

Amount Amount::operator-() const {
  Amount a = *this;
  a.units_ = -units_;
  return a;
}

Amount& Amount::operator+=(const Amount& o) {
  int s = scale_ > o.scale_ ? scale_ : o.scale_;
  __int128 x = units_ * pow10(s - scale_);
  __int128 y = o.units_ * pow10(s - o.scale_);
  units_ = x + y;
  scale_ = int8_t(s);
  // The flag carries over from either operand as well as from this result.
  overflow_ = overflow_ || o.overflow_ || units_ > kLimit || units_ < -kLimit;
  return *this;
}

Amount& Amount::operator-=(const Amount& o) { return *this += -o; }

Amount Amount::times(int64_t n) const {
  Amount a = *this;
  // The flag is set on a 128-bit overflow of the product as well as on passing the limit.
  if (__builtin_mul_overflow(units_, __int128(n), &a.units_) || a.units_ > kLimit ||
      a.units_ < -kLimit)
    a.overflow_ = true;
  return a;
}

std::strong_ordering operator<=>(const Amount& a, const Amount& b) {
  // Both sides are brought to the larger scale, so 1.50 at scale 2 equals 1.5 at scale 1.
  int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  __int128 x = a.units_ * pow10(s - a.scale_);
  __int128 y = b.units_ * pow10(s - b.scale_);
  return x < y ? std::strong_ordering::less
               : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

bool amounts_equal(double a, double b, int scale) {
  return Amount::round_from(a, scale) == Amount::round_from(b, scale);
}

}  // namespace xb
