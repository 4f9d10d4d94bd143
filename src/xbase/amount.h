// Exact fixed-point decimal amounts for sums and comparisons of money.
//
// An Amount is an integer count of 10^-scale units (scale 0-9).  Sums of
// amounts of the same scale are exact; mixing scales rescales to the larger
// one (exact).  Every conversion that can lose digits names its rounding:
// half away from zero (the only rounding money uses here).  A sum that would
// not fit the accumulator sets the sticky `overflow()` flag instead of
// wrapping silently.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xb {

class Amount {
 public:
  Amount() = default;
  // Exact: `units` of 10^-scale.
  static Amount from_units(__int128 units, int scale);
  // The double rounded to `scale` decimals by the runtime's rounding rule
  // (`decimal_digits` in numfmt.h: 1.005 is 1.005, not 1.00499999...).
  static Amount round_from(double v, int scale);
  // Decimal text ("-1234.5", leading/trailing blanks allowed); more decimals
  // than `scale` round half away from zero; nullopt when not a number.
  static std::optional<Amount> parse(std::string_view s, int scale);

  __int128 units() const { return units_; }
  int scale() const { return scale_; }
  // True when a result went beyond 10^28 units (28 digits); sticky.
  bool overflow() const { return overflow_; }

  // Rounded half away from zero to `scale` (exact when scale grows).
  Amount rescaled_half_away(int scale) const;

  double to_double() const;
  // "-1234.50": all `scale` decimals, no separators.
  std::string to_string() const;

  Amount operator-() const;
  Amount& operator+=(const Amount& o);
  Amount& operator-=(const Amount& o);
  friend Amount operator+(Amount a, const Amount& b) { return a += b; }
  friend Amount operator-(Amount a, const Amount& b) { return a -= b; }
  // Times an integer count (exact).
  Amount times(int64_t n) const;

  // Compares by value whatever the scales.
  friend std::strong_ordering operator<=>(const Amount& a, const Amount& b);
  friend bool operator==(const Amount& a, const Amount& b) { return (a <=> b) == 0; }

  bool is_zero() const { return units_ == 0; }

 private:
  __int128 units_ = 0;
  int8_t scale_ = 0;
  bool overflow_ = false;
};

// Equality of two doubles as amounts: both rounded half away from zero to
// `scale` decimals, then compared exactly.
bool amounts_equal(double a, double b, int scale);

}  // namespace xb
