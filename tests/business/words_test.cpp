/*
 * Tests for SLOWNIE, which spells an amount in Polish words followed by its grosze as "NN/100",
 * and for TRANSFDEC, which formats a number through a picture. Each routine is called directly and
 * also by name through xb::routines after register_business(). Expected words are written in UTF-8
 * and compared through pl, since the routine answers in CP852.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "business/register_business.h"
#include "business/words/amount_words.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::pl;
using xb::Value;

struct Case {
  double amount;
  const char* words;  // UTF-8 here; the routine answers CP852
};

// Blanks inside the answers are counted: the integer words end with one
// blank, the units group adds one, two more stand before the decimals, and
// a group of zeros leaves one blank of its own.
const std::vector<Case> kCases = {
    {0, "zero  00/100"},
    {0.29, "zero  29/100"},
    {0.50, "zero  50/100"},
    {1, "jeden    00/100"},
    {2, "dwa    00/100"},
    {5, "pięć    00/100"},
    {10, "dziesięć    00/100"},
    {11, "jedenaście    00/100"},
    {12, "dwanaście    00/100"},
    {13, "trzynaście    00/100"},
    {14, "czternaście    00/100"},
    {15, "piętnaście    00/100"},
    {16, "szesnaście    00/100"},
    {17, "siedemnaście    00/100"},
    {18, "osiemnaście    00/100"},
    {19, "dziewiętnaście    00/100"},
    {21, "dwadzieścia jeden    00/100"},
    {22.22, "dwadzieścia dwa    22/100"},
    {95, "dziewięćdziesiąt pięć    00/100"},
    {100, "sto    00/100"},
    {112.12, "sto dwanaście    12/100"},
    {300, "trzysta    00/100"},
    {400, "czterysta    00/100"},
    {500, "pięćset    00/100"},
    {1001, "jeden tysiąc jeden    00/100"},
    {1234.56, "jeden tysiąc dwieście trzydzieści cztery    56/100"},
    {2000, "dwa tysiące    00/100"},
    {5000, "pięć tysięcy    00/100"},
    {12000, "dwanaście tysięcy    00/100"},
    {22000, "dwadzieścia dwa tysiące    00/100"},
    {1000000, "jeden milion     00/100"},
    {1000001, "jeden milion  jeden    00/100"},
    {2002002.02, "dwa miliony dwa tysiące dwa    02/100"},
    {1234567.89, "jeden milion dwieście trzydzieści cztery tysiące pięćset sześćdziesiąt siedem    89/100"},
    {1e9, "jeden miliard      00/100"},
    {9999999999.99,
     "dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt "
     "dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć    99/100"},
};

TEST(Slownie, TableOfAmounts) {
  // Value::num(amount, 0, 2) gives each amount two decimals, so 0.29 yields "29/100". Streaming
  // c.amount names the failing row.
  for (const Case& c : kCases) EXPECT_EQ(SLOWNIE(Value::num(c.amount, 0, 2)), pl(c.words)) << c.amount;
}

// What is not a positive amount below 10^10 answers "0", as a non-number does.
TEST(Slownie, OutsideTheRangeAndNotANumber) {
  // Covers no value, a string that holds a number, a logical, negatives down to -0.01, and 1e10,
  // the first amount past the limit. It also covers 9999999999.999, which lies just beyond the
  // largest row of the table, and ±1e300.
  const std::vector<Value> odd = {Value(),          Value("1234.56"),  Value(true),
                                  Value::num(-1, 0, 2), Value::num(-0.01, 0, 2), Value::num(1e10, 0, 0),
                                  Value::num(9999999999.999, 0, 3), Value::num(1e300, 0, 0),
                                  Value::num(-1e300, 0, 0)};
  for (const Value& v : odd) EXPECT_EQ(SLOWNIE(v), "0");
  // NaN and infinity are passed as plain doubles rather than through Value::num.
  EXPECT_EQ(SLOWNIE(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(SLOWNIE(std::numeric_limits<double>::infinity()), "0");
}

TEST(Slownie, CalledByName) {
  // register_business() must run before routines::call can find SLOWNIE by name. It runs again in
  // the TRANSFDEC test, so a repeated call must be allowed.
  register_business();
  std::vector<Value> args = {Value::num(1001, 0, 2)};
  EXPECT_EQ(xb::routines::call("SLOWNIE", xb::Args(args.data(), args.size())).str(), pl("jeden tysiąc jeden    00/100"));
  // A call with no arguments answers "0", as a non-number does.
  EXPECT_EQ(xb::routines::call("SLOWNIE").str(), "0");
}

struct DecCase {
  double number;
  const char* picture;
  bool comma;
  const char* text;
};

// The result is as wide as the picture. For example, 1234.5 in "999,999.99" becomes "  1,234.50",
// ten characters. With comma true, the group and decimal marks swap to give "  1.234,50". When the
// number does not fit, as 1234 in "99.99", every digit place becomes '*' and the decimal mark
// stays.
TEST(Transfdec, TableOfPictures) {
  const std::vector<DecCase> cases = {
      {1234.5, "999,999.99", true, "  1.234,50"},
      {1234.5, "999,999.99", false, "  1,234.50"},
      {0.29, "9999.99", true, "   0,29"},
      {1234567.89, "999,999,999.99", true, "  1.234.567,89"},
      {1234, "999,999", true, "  1.234"},
      {12, "999,999.99", true, "     12,00"},
      {1234, "99.99", true, "**,**"},
      {4.35, "9999999999.99", true, "         4,35"},
  };
  for (const DecCase& c : cases) {
    EXPECT_EQ(TRANSFDEC(Value::num(c.number, 0, 2), c.picture, c.comma), c.text) << c.number << " " << c.picture;
  }
  register_business();
  // The by-name call takes the comma flag as a logical Value in third place.
  std::vector<Value> args = {Value::num(1234.5, 0, 2), Value("999,999.99"), Value(true)};
  EXPECT_EQ(xb::routines::call("TRANSFDEC", xb::Args(args.data(), args.size())).str(), "  1.234,50");
}

}  // namespace
}  // namespace biz
