// Every routine that turns a number into decimal digits at d places gives
// the same digits: STR, TRANSFORM, ROUND, XROUND, an exact Amount, a number
// stored into an N field and an NTX numeric key.  Values are amounts built
// from known decimals (exact ties at every position, products of amounts and
// rates, which land a hair beside a tie in binary), arbitrary doubles and
// negatives.  Where the decimal is known, the expected digits come from
// integer arithmetic on it; arbitrary doubles are held to STR.
//
// ZV_ROUNDING_VALUES sets how many values are drawn: 100,000 by default (a
// few seconds under the sanitizers), millions for a full run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <string>

#include "dbf/field.h"
#include "dbf/field_codec.h"
#include "dbf/ntx/ntx_key.h"
#include "frame/amounts.h"
#include "xbase/amount.h"
#include "xbase/numfmt.h"

namespace {

using I128 = __int128;

I128 pow10(int n) {
  I128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// `units` / 10^drop, half away from zero.
I128 drop_half_away(I128 units, int drop) {
  if (drop <= 0) return units * pow10(-drop);
  const I128 p = pow10(drop);
  I128 q = units / p, r = units % p;
  if (r < 0) r = -r;
  if (2 * r >= p) q += units < 0 ? -1 : 1;
  return q;
}

// Plain text of units * 10^-dec: "-12.50", "0.05", "7".
std::string units_text(I128 units, int dec) { return xb::Amount::from_units(units, dec).to_string(); }

std::string trimmed(std::string s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

constexpr int kWidth = 24;  // field and key width: room for every value drawn

struct Counts {
  long compared = 0;
  long xround_band = 0;  // XROUND's own wider correction applies (see below)
};

// All paths at `dec` places against `want` (plain text of the rounded
// value): the first path that disagrees, with what it gave; empty when all
// agree.  (No test macros here: this runs a million times.)
std::string disagreement(double v, int dec, const std::string& want, Counts& counts) {
  ++counts.compared;
  std::string got = xb::str(v, 0, dec);
  if (got != want) return "STR " + got;
  const double want_v = std::strtod(want.c_str(), nullptr);
  if (xb::round_half(v, dec) != want_v) return "ROUND " + std::to_string(xb::round_half(v, dec));
  if (dec <= 9 && (got = xb::Amount::round_from(v, dec).to_string()) != want) return "Amount " + got;

  std::string picture(16, '9');
  if (dec > 0) picture += "." + std::string(size_t(dec), '9');
  if ((got = trimmed(xb::transform(xb::Value::num(v, 0, dec), picture))) != want) return "TRANSFORM " + got;

  const dbf::Field f{dbf::FieldDef{"N", 'N', kWidth, uint8_t(dec)}, 1};
  std::string stored(kWidth, '?');
  if (!dbf::encode_value(f, xb::Value::num(v, 0, dec), stored.data()).is_ok()) return "field refused it";
  if ((got = trimmed(stored)) != want) return "field " + got;

  const std::string key = ntx::encode_num_key(v, kWidth, dec);
  if (ntx::decode_num_key(key) != want_v) return "NTX key " + key;

  // XROUND counts a scaled fraction within 0.000005 of the next unit as that
  // unit, a wider correction than the rule's: only values whose next six
  // digits fall in 0.499990-0.499999 can differ, and those get their own test.
  const std::string six = xb::str(std::fabs(v), 0, dec + 6);
  const int tail = std::atoi(six.c_str() + six.size() - 6);
  if (tail >= 499990 && tail < 500000) {
    ++counts.xround_band;
    return {};
  }
  if (frame::XROUND(v, dec).num() != want_v) return "XROUND " + std::to_string(frame::XROUND(v, dec).num());
  return {};
}

bool agrees(double v, int dec, const std::string& want, Counts& counts) {
  const std::string d = disagreement(v, dec, want, counts);
  if (d.empty()) return true;
  ADD_FAILURE() << d << ": " << std::hexfloat << v << std::defaultfloat << " (" << std::setprecision(17)
                << v << ") at " << dec << " places, want " << want;
  return false;
}

long value_count() {
  const char* env = std::getenv("ZV_ROUNDING_VALUES");
  return env && *env ? std::atol(env) : 100000;
}

TEST(Rounding, EveryPathGivesTheSameDigits) {
  std::mt19937_64 rng(20261214);
  auto pick = [&](uint64_t n) { return rng() % n; };
  Counts counts;
  const long total = value_count();
  for (long i = 0; i < total; ++i) {
    const int dec = int(pick(7));
    switch (pick(4)) {
      case 0: {  // an exact decimal tie at `dec` places: q.qq5, up to 15 digits
        const int extra = 1 + int(pick(3));
        const int k = dec + extra;
        const int digits = 1 + int(pick(uint64_t(15 - extra)));
        I128 m = I128(pick(uint64_t(pow10(digits)))) * pow10(extra) + 5 * pow10(extra - 1);
        if (pick(2)) m = -m;
        const double v = double(m) / std::pow(10.0, k);
        if (!agrees(v, dec, units_text(drop_half_away(m, k - dec), dec), counts)) return;
        break;
      }
      case 1: {  // an amount times a rate of two decimals: 8.75 * 1.22
        const I128 a = I128(pick(100000000)) * (pick(2) ? 1 : -1), r = I128(pick(10000));
        const double v = (double(a) / 100.0) * (double(r) / 100.0);
        if (!agrees(v, dec, units_text(drop_half_away(a * r, 4 - dec), dec), counts)) return;
        break;
      }
      case 2: {  // any decimal of up to 15 digits
        const int k = int(pick(10));
        // Below 10^15 units at `dec` places (wider is refused by a field).
        const int most = std::min({15, 15 + k - dec, 14 + k});
        I128 m = I128(pick(uint64_t(pow10(1 + int(pick(uint64_t(most)))))));
        if (pick(2)) m = -m;
        const double v = double(m) / std::pow(10.0, k);
        if (!agrees(v, dec, units_text(drop_half_away(m, k - dec), dec), counts)) return;
        break;
      }
      default: {  // an arbitrary double below 2^29: every path as STR shows it
        double v = std::ldexp(double(rng() >> 11) / double(uint64_t(1) << 53), int(pick(50)) - 20);
        if (pick(2)) v = -v;
        if (!agrees(v, dec, xb::str(v, 0, dec), counts)) return;
        break;
      }
    }
  }
  EXPECT_EQ(counts.compared, total);
  EXPECT_LT(counts.xround_band, total / 1000);
}

// The issue's own cases, and XROUND's wider correction band.
TEST(Rounding, KnownNearTies) {
  struct Case {
    double v;
    int dec;
    const char* want;
  };
  const Case cases[] = {
      {8.75 * 1.22, 2, "10.68"}, {1.005, 2, "1.01"},   {0.285, 2, "0.29"},     {-0.285, 2, "-0.29"},
      {2.675, 2, "2.68"},        {1.0049999, 2, "1.00"}, {0.1 + 0.2, 1, "0.3"}, {-2.5, 0, "-3"},
      {1e-7, 2, "0.00"},         {-0.004, 2, "0.00"},  {99.995, 2, "100.00"}, {123456789.125, 2, "123456789.13"},
  };
  Counts counts;
  for (const Case& c : cases) EXPECT_TRUE(agrees(c.v, c.dec, c.want, counts));
  // A fraction within 0.000005 of the next unit is that unit for XROUND only.
  EXPECT_EQ(frame::XROUND(1.00499996, 2).num(), 1.01);
  EXPECT_EQ(xb::str(1.00499996, 0, 2), "1.00");
  EXPECT_EQ(frame::XROUND(1.0049999, 2).num(), 1.0);
}

// Comparisons of amounts are exact after rounding: no double noise decides.
TEST(Rounding, AmountComparisonsUseTheRoundedDigits) {
  EXPECT_TRUE(frame::EQ(8.75 * 1.22, 10.68, 2));
  EXPECT_TRUE(frame::GT(0.285, 0.28, 2));
  EXPECT_TRUE(frame::EQ(0.1 + 0.2, 0.3, 2));
  EXPECT_TRUE(frame::GE(-1.005, -1.01, 2));
  EXPECT_FALSE(frame::GT(-1.005, -1.01, 2));
  EXPECT_TRUE(frame::EQ(1e20 + 1, 1e20, 2));
  EXPECT_TRUE(frame::GT(1.00000000006, 1.0, 10));
}

}  // namespace
