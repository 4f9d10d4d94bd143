/*
 * Checks Amount, a decimal number held at a fixed scale. It rounds half away from zero whenever it
 * is made from a double, parsed from text or rescaled. Sums stay exact where doubles drift, and
 * values compare equal across scales. Overflow is flagged on the value instead of wrapping, and
 * amounts_equal compares two doubles as amounts at a given scale.
 */
#include <gtest/gtest.h>

#include "xbase/amount.h"

namespace xb {
namespace {

TEST(Amount, RoundsHalfAwayFromZeroAtEveryScaleChange) {
  struct Case {
    double v;
    int scale;
    const char* text;
  };
  // 2.675 and 1.005 are stored as doubles just below those values, yet they round up, so
  // round_from does not round the raw binary value.
  const Case cases[] = {
      {2.675, 2, "2.68"}, {-2.675, 2, "-2.68"}, {1.005, 2, "1.01"}, {0.004, 2, "0.00"},
      {0.005, 2, "0.01"}, {-0.005, 2, "-0.01"}, {2.5, 0, "3"},      {1234567.891, 2, "1234567.89"},
  };
  for (const Case& c : cases) EXPECT_EQ(Amount::round_from(c.v, c.scale).to_string(), c.text) << c.v;

  EXPECT_EQ(Amount::parse("12.345", 2)->to_string(), "12.35");
  EXPECT_EQ(Amount::parse(" -12.345 ", 2)->to_string(), "-12.35");
  EXPECT_EQ(Amount::parse("-0.5", 0)->to_string(), "-1");
  // A comma is not accepted as a decimal point, and empty text gives no value at all.
  EXPECT_FALSE(Amount::parse("12,5", 2).has_value());
  EXPECT_FALSE(Amount::parse("", 2).has_value());
  // Scaling down looks at the first dropped digit: 12.345 gives 12.3 and 12.355 gives 12.36.
  // Scaling up pads with zeros, so 0.5 becomes 0.500.
  EXPECT_EQ(Amount::from_units(12345, 3).rescaled_half_away(1).to_string(), "12.3");
  EXPECT_EQ(Amount::from_units(12355, 3).rescaled_half_away(2).to_string(), "12.36");
  EXPECT_EQ(Amount::from_units(-12355, 3).rescaled_half_away(2).to_string(), "-12.36");
  EXPECT_EQ(Amount::from_units(5, 1).rescaled_half_away(3).to_string(), "0.500");
}

TEST(Amount, SumsAreExactWhereDoublesDrift) {
  Amount sum;
  const Amount dime = Amount::round_from(0.1, 2);
  double drift = 0;
  // 100000 additions of 0.10 give exactly 10000.00 as an Amount, while the same sum in a double
  // misses 10000.
  for (int i = 0; i < 100000; ++i) {
    sum += dime;
    drift += 0.1;
  }
  EXPECT_EQ(sum.to_string(), "10000.00");
  EXPECT_NE(drift, 10000.0);
  EXPECT_EQ(sum, Amount::from_units(1000000, 2));
  EXPECT_EQ(Amount::from_units(100, 2), Amount::from_units(1, 0));  // compares across scales
  EXPECT_LT(Amount::from_units(-1, 2), Amount());
  // 1.50 minus 2 keeps the larger scale, 2, and gives -0.50.
  EXPECT_EQ((Amount::from_units(150, 2) - Amount::from_units(2, 0)).to_string(), "-0.50");
  EXPECT_EQ(Amount::from_units(125, 2).times(3).to_string(), "3.75");
  EXPECT_DOUBLE_EQ(Amount::from_units(-375, 2).to_double(), -3.75);
}

TEST(Amount, OverflowIsFlaggedNotWrapped) {
  Amount big = *Amount::parse("9999999999999999999999999.99", 2);
  EXPECT_FALSE(big.overflow());
  Amount sum = big;
  // The value has 25 integer digits. Adding it 20 more times, 21 copies in all, sets the overflow
  // flag, and so does multiplying it by 1000.
  for (int i = 0; i < 20; ++i) sum += big;
  EXPECT_TRUE(sum.overflow());
  EXPECT_TRUE(big.times(1000).overflow());
  EXPECT_TRUE(Amount::round_from(1e300, 2).overflow());
}

TEST(Amount, DoublesCompareAsAmounts) {
  EXPECT_TRUE(amounts_equal(0.1 + 0.2, 0.3, 2));
  // At scale 2, 0.004 rounds to 0.00 and equals 0, while 0.006 rounds to 0.01 and does not.
  EXPECT_TRUE(amounts_equal(0.004, 0, 2));
  EXPECT_FALSE(amounts_equal(0.006, 0, 2));
}

}  // namespace
}  // namespace xb
