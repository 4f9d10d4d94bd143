#include "frame/amounts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "xbase/amount.h"
#include "xbase/numfmt.h"

namespace frame {
namespace {

constexpr int kMaxDecimals = 16;
// Above this many decimals an exact Amount cannot hold the value.
constexpr int kAmountScale = 9;

// The decimal digits with the last `drop` fraction digits rounded off half
// away from zero (exact: the digits are decimal already).
xb::DecimalDigits drop_half_away(xb::DecimalDigits d, size_t drop) {
  const bool up = drop > 0 && d.frac_digits[d.frac_digits.size() - drop] >= '5';
  d.frac_digits.resize(d.frac_digits.size() - drop);
  if (!up) return d;
  std::string all = d.int_digits + d.frac_digits;
  int i = int(all.size()) - 1;
  while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
  if (i < 0) all.insert(all.begin(), '1');
  else ++all[size_t(i)];
  d.int_digits = all.substr(0, all.size() - d.frac_digits.size());
  d.frac_digits = all.substr(d.int_digits.size());
  return d;
}

double to_double(const xb::DecimalDigits& d) {
  std::string text = d.int_digits;
  if (!d.frac_digits.empty()) text += "." + d.frac_digits;
  const double r = std::strtod(text.c_str(), nullptr);
  return r == 0 ? 0.0 : d.negative ? -r : r;
}

}  // namespace

// The correction of a scaled fraction within 0.000005 of a whole unit is the
// runtime's rounding rule taken to five more places; the second rounding
// works on those exact decimal digits.
xb::Value XROUND(double v, int decimals) {
  if (decimals < 0) return xb::Value::num(xb::round_half(v, decimals), 0, 0);
  decimals = std::min(decimals, kMaxDecimals);
  if (!std::isfinite(v)) return xb::Value::num(v, 0, decimals);
  const xb::DecimalDigits d = drop_half_away(xb::decimal_digits(v, decimals + 5), 5);
  return xb::Value::num(to_double(d), 0, decimals);
}

namespace {

// Both operands rounded to `decimals` places by the runtime's rule and
// compared exactly: -1, 0 or 1.
int compare_rounded(double a, double b, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (decimals <= kAmountScale) {
    const auto c = xb::Amount::round_from(a, decimals) <=> xb::Amount::round_from(b, decimals);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // More places than an amount has: the rounded values as doubles (not amounts).
  const double ra = xb::round_half(a, decimals), rb = xb::round_half(b, decimals);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace

bool EQ(double a, double b, int decimals) { return compare_rounded(a, b, decimals) == 0; }
bool GT(double a, double b, int decimals) { return compare_rounded(a, b, decimals) > 0; }
bool GE(double a, double b, int decimals) { return compare_rounded(a, b, decimals) >= 0; }

}  // namespace frame
