#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "xbase/internal/numfmt_paths.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"

namespace xb {
namespace {

TEST(NumFmt, StrWithOneTwoAndThreeArguments) {
  struct Case {
    double v;
    int width;  // -1: STR(v) of an integer value; -2: STR(v) of a value with 2 decimals
    int dec;
    const char* out;
  };
  const Case cases[] = {
      {5, -1, 0, "         5"},
      {-5, -1, 0, "        -5"},
      {12345678901.0, -1, 0, "         12345678901"},
      {2.5, -2, 0, "         2.50"},
      {3.7, 5, 0, "    4"},
      {2.5, 3, 0, "  3"},
      {-2.5, 3, 0, " -3"},
      {1.005, 6, 2, "  1.01"},
      {2.675, 6, 2, "  2.68"},
      {-2.675, 6, 2, " -2.68"},
      {0.125, 5, 2, " 0.13"},
      {-0.001, 5, 2, " 0.00"},
      {123456, 5, 0, "*****"},
      {-1234, 4, 0, "****"},
      {99.999, 5, 2, "*****"},  // rounds to 100.00, one position too wide
      {1234.5, 8, 2, " 1234.50"},
  };
  for (const Case& c : cases) {
    std::string got;
    if (c.width == -1) got = str(Number{c.v, 0, 0});
    else if (c.width == -2) got = str(Number{c.v, 0, 2});
    else got = str(c.v, c.width, c.dec);
    EXPECT_EQ(got, c.out) << c.v << " width " << c.width << " dec " << c.dec;
  }
  // A number keeps the width it came with (a field of N(6,2)).
  EXPECT_EQ(str(Number{1.5, 6, 2}), "  1.50");
}

TEST(NumFmt, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double v;
    int dec;
  };
  const Case cases[] = {
      {"12", 12, 0},     {"  -12.50", -12.5, 2}, {"3.14abc", 3.14, 2}, {"abc", 0, 0},
      {"", 0, 0},        {"+7", 7, 0},           {"1,5", 1, 0},        {"-0", 0, 0},
      {".5", 0.5, 1},
  };
  for (const Case& c : cases) {
    Number n = val(c.text);
    EXPECT_DOUBLE_EQ(n.v, c.v) << c.text;
    EXPECT_EQ(n.dec, c.dec) << c.text;
  }
}

TEST(NumFmt, RoundIsHalfAwayFromZero) {
  struct Case {
    double v;
    int dec;
    double out;
  };
  const Case cases[] = {
      {2.5, 0, 3},          {-2.5, 0, -3},       {2.675, 2, 2.68},   {-2.675, 2, -2.68},
      {1.005, 2, 1.01},     {0.045, 2, 0.05},    {1234.5, -2, 1200}, {1250, -2, 1300},
      {-1250, -2, -1300},   {0.4999, 0, 0},      {99.995, 2, 100},   {1e15 + 0.5, 0, 1e15 + 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(round_half(c.v, c.dec), c.out) << c.v << " " << c.dec;
}

TEST(NumFmt, StrZeroPadsWithZeros) {
  EXPECT_EQ(strzero(5, 3), "005");
  EXPECT_EQ(strzero(-5, 4), "-005");
  EXPECT_EQ(strzero(1.5, 6, 2), "001.50");
  EXPECT_EQ(strzero(1234, 3), "***");
}

TEST(NumFmt, TransformPictures) {
  struct Case {
    Value v;
    const char* picture;
    const char* out;
  };
  const Case cases[] = {
      {Value(1234567.891), "@E 99,999,999,999.99", "     1.234.567,89"},
      {Value(-1234567.891), "@E 99,999,999,999.99", "    -1.234.567,89"},
      {Value(0.5), "@E 99,999,999,999.99", "             0,50"},
      {Value(999.0), "@E 99,999,999,999.99", "           999,00"},
      {Value(1000.0), "@E 99,999,999,999.99", "         1.000,00"},
      {Value(99999999999.99), "@E 99,999,999,999.99", "99.999.999.999,99"},
      {Value(100000000000.0), "@E 99,999,999,999.99", "**.***.***.***,**"},
      {Value(1234.5), "99,999.99", " 1,234.50"},
      {Value(0.0), "@Z 999.99", "      "},
      {Value(12.5), "@B 999.99", "12.50 "},
      {Value(-5), "999", " -5"},
      {Value(-500), "999", "***"},
      {Value(42), "", "        42"},
      {Value(42), "@B", "42        "},
      {Value(-3), "@( 999", " (3)"},
      {Value("12345678"), "@R 99-999-999", "12-345-678"},
      {Value("202401"), "@R 9999.99", "2024.01"},
      {Value("kp1abc0001"), "@R !!!/!!!!!!!/", "KP1/ABC0001/"},
      {Value(12345), "9999999999999,99", "          123,45"},
      {Value(2.5), "999999.9999", "     2.5000"},
      {Value("12345678"), "99-999-999", "12-456-8  "},
      {Value(std::string("abc")), "@!", "ABC"},
      {Value(std::string("abc")), "!XX", "Abc"},
      {Value(std::string("kowalski")), "@R! XXXXX", "KOWAL"},
      {Value(true), "", "T"},
      {Value(false), "Y", "N"},
  };
  for (const Case& c : cases) EXPECT_EQ(transform(c.v, c.picture), c.out) << c.picture;
}

// Negative amounts: the minus stands right before the first digit, also
// when the place left of that digit is a comma of the picture (which no
// digit reaches), for every length of the whole part from 1 to 15 digits.
TEST(NumFmt, TransformPutsTheMinusRightBeforeTheFirstDigit) {
  const std::string all = "987654321098765";
  const std::string plain = "9999999999999999.99", grouped = "9,999,999,999,999,999.99";
  for (size_t n = 1; n <= all.size(); ++n) {
    const std::string digits = all.substr(0, n);
    // Amounts keep 15 significant digits: whole ones from 14 digits on.
    const std::string fraction = n <= 13 ? ".50" : ".00";
    const double v = -(std::stod(digits) + (n <= 13 ? 0.5 : 0.0));
    std::string with_commas;  // the digits grouped by three from the right
    for (size_t i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) with_commas += ',';
      with_commas += digits[i];
    }
    auto right = [](const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; };
    std::string european = with_commas + fraction;
    for (char& c : european) c = c == ',' ? '.' : c == '.' ? ',' : c;
    const struct {
      std::string picture, out;
    } cases[] = {
        {plain, right("-" + digits + fraction, plain.size())},
        {grouped, right("-" + with_commas + fraction, grouped.size())},
        {"@E " + grouped, right("-" + european, grouped.size())},
        {"@( " + grouped, right("(" + with_commas + fraction, grouped.size()) + ")"},
        {"@X " + grouped, right("-" + with_commas + fraction, grouped.size()) + " DB"},
        {"@( " + plain, right("(" + digits + fraction, plain.size()) + ")"},
    };
    for (const auto& c : cases) EXPECT_EQ(transform(Value(v), c.picture), c.out) << c.picture << " " << v;
  }
  // The cases seen in reports, and pictures with no place for the minus.
  const struct {
    double v;
    const char* picture;
    const char* out;
  } cases[] = {
      {-240, "999,999.99", "   -240.00"},
      {-110465.24, "999,999,999.99", "   -110,465.24"},
      {-205.41, "@E 999,999,999,999.99", "           -205,41"},
      {-240, "9,999", " -240"},
      {-123456, "999,999.99", "***,***.**"},
      {-999999999.5, "999,999,999.99", "***,***,***.**"},
      {-0.5, "999,999.99", "     -0.50"},
      {-240, "***,***.99", "***-240.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(transform(Value(c.v), c.picture), c.out) << c.picture << " " << c.v;
}

// The integer fast way and the printf-based reference agree digit for digit,
// over values shaped like amounts (exact halves and near-halves at every
// decimal position), integers, arbitrary doubles, negatives, and widths that
// force asterisks; the fast way must take the common cases.
TEST(NumFmt, FastFormatterAgreesWithReference) {
  std::mt19937_64 rng(12345);
  auto pick = [&](uint64_t n) { return rng() % n; };
  int compared = 0, fast = 0, amounts = 0, amounts_fast = 0;
  for (int i = 0; i < 300000; ++i) {
    double v = 0;
    bool amount = false;
    switch (pick(6)) {
      case 0:  // units over a power of ten: 2.675, 1.005, 0.125 ...
      case 1: {
        int k = int(pick(10));
        int64_t units = int64_t(pick(1 + (uint64_t(1) << pick(50))));
        if (pick(3) == 0) units = units * 10 + 5;
        v = double(units) / std::pow(10.0, k);
        amount = k <= 9 && units < 1000000000000ll;
        break;
      }
      case 2:  // integers of every size
        v = double(int64_t(pick(uint64_t(1) << pick(60))));
        break;
      case 3: {  // arbitrary doubles over a wide range of magnitudes
        v = std::ldexp(double(rng() >> 11) / double(uint64_t(1) << 53), int(pick(100)) - 40);
        break;
      }
      case 4:  // x.5 and x.x5 exactly representable halves
        v = double(int64_t(pick(1000000))) + 0.5 * double(pick(2)) + 0.25 * double(pick(2));
        break;
      default:  // near the digit-count boundaries: 9.99..., 0.0999...
        v = std::pow(10.0, int(pick(30)) - 12) * (1 - std::ldexp(double(pick(64)), -52));
        break;
    }
    if (pick(2)) v = -v;
    int dec = int(pick(10));
    amount = amount && std::fabs(v) * std::pow(10.0, dec) < 1e17;
    int width = pick(4) == 0 ? int(pick(6)) : int(pick(30));
    std::string want = internal::str_exact(v, width, dec);
    std::string got = str(v, width, dec);
    ASSERT_EQ(got, want) << std::hexfloat << v << std::defaultfloat << " (" << v << ") width " << width
                         << " dec " << dec;
    uint64_t scaled;
    bool took = internal::scaled_for_test(v, dec, &scaled);
    ++compared;
    fast += took;
    if (amount && dec >= 2) {
      ++amounts;
      amounts_fast += took;
    }
  }
  // The reference is only for what the fast way cannot be sure of.
  EXPECT_GT(fast, compared * 8 / 10);
  EXPECT_GT(amounts_fast, amounts * 97 / 100);
  // ROUND goes through the same digits.
  EXPECT_EQ(round_half(2.675, 2), 2.68);
  EXPECT_EQ(round_half(-1.005, 2), -1.01);
  EXPECT_EQ(round_half(1234.5, 0), 1235);
}

}  // namespace
}  // namespace xb
