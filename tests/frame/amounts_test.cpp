/*
 * Checks the number helpers of the frame layer: XROUND rounding to a decimal count, the EQ/GT/GE
 * comparisons made after rounding, the bit-set helpers with their four-byte text form, and the IS*
 * type tests on xb::Value. Each test builds its inputs inline and checks them with gtest
 * expectations, with no fixture and no shared state.
 */
#include "frame/amounts.h"

#include <gtest/gtest.h>

#include "frame/type_tests.h"
#include "xbase/numfmt.h"

namespace frame {
namespace {

using xb::Value;

TEST(Xround, RoundsHalfAwayFromZeroDespiteBinaryFractions) {
  struct Case { double v; int dec; double want; };
  const Case cases[] = {
      {2.675, 2, 2.68},   {-2.675, 2, -2.68}, {1234.5, -2, 1200}, {1.005, 2, 1.01},
      {-1.005, 2, -1.01}, {0.5, 0, 1},        {-0.5, 0, -1},      {2.5, 0, 3},
      {1.2345, 3, 1.235}, {0.0, 2, 0},        {1250, -2, 1300},   {-1250, -2, -1300},
      {8.345, 2, 8.35},   {1.015, 2, 1.02},   {123456789.125, 2, 123456789.13},
      {0.1 + 0.2, 1, 0.3},
  };
  for (const Case& c : cases) {
    Value r = XROUND(c.v, c.dec);
    // Exact double equality is meant here: the rounded value must be the very double the literal
    // gives.
    EXPECT_EQ(r.num(), c.want) << c.v << " to " << c.dec;
  }
}

TEST(Xround, ResultShowsItsDecimals) {
  Value r = XROUND(2.675, 2);
  // The result keeps its decimal count, so formatting through xb::str gives the rounded text and
  // not the full binary expansion.
  EXPECT_EQ(r.number().dec, 2);
  EXPECT_EQ(std::string(xb::str(r.number())).find("2.68") != std::string::npos, true);
}

TEST(Xround, HugeNumbersAndManyDecimalsStayWhole) {
  EXPECT_EQ(XROUND(1e30, 2).num(), 1e30);
  // A number far past any decimal precision must come back unchanged, and 40 decimals must give
  // the same double as 16.
  EXPECT_EQ(XROUND(0.123456789, 40).num(), XROUND(0.123456789, 16).num());
}

TEST(TolerantCompare, ComparesAfterRoundingToDecimals) {
  // At 2 decimals, 0.004 rounds to 0.00 and so equals 0, while 0.006 rounds to 0.01 and is
  // greater.
  EXPECT_TRUE(EQ(0.004, 0, 2));
  EXPECT_TRUE(GT(0.006, 0, 2));
  EXPECT_FALSE(EQ(0.006, 0, 2));
  EXPECT_TRUE(GE(0.004, 0, 2));
  EXPECT_FALSE(GT(0.004, 0, 2));
  EXPECT_TRUE(EQ(1.005, 1.01, 2));
  // With no decimal count given, 0.1 + 0.2 must still compare equal to 0.3.
  EXPECT_TRUE(EQ(0.1 + 0.2, 0.3));
  EXPECT_TRUE(EQ(0.4, 0, 0));
  EXPECT_FALSE(EQ(14, 10, -1));  // negative decimals compare whole units
  EXPECT_TRUE(GT(-0.004, -0.006, 2));
}

// BISON is true when any bit of the mask is set: after BON with 0x5, the mask 0x6 passes through
// bit 0x4 and 0x2 fails. BOFF then clears 0x1, which leaves 4.
TEST(BitSets, OnOffTestAndTextForm) {
  int64_t s = BNEW();
  s = BON(s, 0x5);
  EXPECT_TRUE(BISON(s, 0x4));
  EXPECT_TRUE(BISON(s, 0x6));
  EXPECT_FALSE(BISON(s, 0x2));
  s = BOFF(s, 0x1);
  EXPECT_EQ(s, 4);
  // BB2S writes the number low byte first as four bytes, and BS2B reads them back. A one-byte
  // string reads as just its low byte.
  EXPECT_EQ(BB2S(0x04030201), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(BS2B(std::string("\x01\x02\x03\x04", 4)), 0x04030201);
  // The top bit of the low 32 bits must survive the round trip without being sign-extended.
  EXPECT_EQ(BS2B(BB2S(0x80000001LL)), 0x80000001LL);
  EXPECT_EQ(BS2B("\x07"), 7);
}

TEST(TypeTests, LettersOfEachType) {
  // The object reports a class name fixed per instance, so ISGET can be probed by name alone.
  struct Obj : xb::Object {
    explicit Obj(std::string n) : n_(std::move(n)) {}
    std::string class_name() const override { return n_; }
    std::string n_;
  };
  Value get(xb::ObjectPtr(std::make_shared<Obj>("GET")));
  Value bget(xb::ObjectPtr(std::make_shared<Obj>("BGET")));
  Value other(xb::ObjectPtr(std::make_shared<Obj>("TBROWSE")));
  EXPECT_TRUE(ISCHAR(Value("x")));
  EXPECT_TRUE(ISNUM(Value(1)));
  EXPECT_TRUE(ISDATE(Value(xb::Date{})));
  EXPECT_TRUE(ISARRAY(Value::array()));
  EXPECT_TRUE(ISLOGIC(Value(false)));
  EXPECT_TRUE(ISBLOCK(Value(xb::make_block([](xb::Args) { return Value(); }))));
  EXPECT_TRUE(ISOBJECT(other));
  EXPECT_TRUE(ISNIL(Value()));
  // NIL also counts as undefined, while an empty string is not NIL.
  EXPECT_TRUE(ISUNDEFINED(Value()));
  EXPECT_FALSE(ISNIL(Value("")));
  EXPECT_TRUE(ISGET(get));
  EXPECT_TRUE(ISGET(bget));
  EXPECT_FALSE(ISGET(other));
  // Text that merely reads "GET" is not an object, so ISGET is false for it.
  EXPECT_FALSE(ISGET(Value("GET")));
}

}  // namespace
}  // namespace frame
