/*
 * Checks the runtime value: the one-letter type code of each kind, that copying an array value
 * shares its elements while deep_copy duplicates nested arrays too, and that an error raised
 * inside guarded comes back as a value. It also checks that CP852 text converts to UTF-8 and back
 * for every byte but one.
 */
#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/value.h"

namespace xb {
namespace {

TEST(Value, TypeLetters) {
  struct Case { Value v; char letter; };
  const Case cases[] = {
      {Value(), 'U'}, {Value("x"), 'C'}, {Value(1), 'N'}, {Value(Date{2451545}), 'D'},
      {Value(true), 'L'}, {Value::array(), 'A'},
      {Value(make_block([](Args) { return Value(); })), 'B'},
      {Value("memo").set_memo(true), 'M'},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.type_letter(), c.letter);
}

TEST(Value, ArraysShareByReferenceAndDeepCopy) {
  Value a = Value::array({Value(1), Value::array({Value("x")})});
  Value b = a;
  Value c = a.deep_copy();
  // b shares a's storage, so this write shows up in a; c is a deep copy, so its change to the
  // nested array leaves a's "x" alone.
  b.items()[0] = Value(2);
  c.items()[1].items()[0] = Value("y");
  EXPECT_EQ(a.items()[0].num(), 2);
  EXPECT_EQ(a.items()[1].items()[0].str(), "x");
  EXPECT_FALSE(a.same(c));
}

TEST(Error, GuardedCatchesTheErrorAsAValue) {
  auto err = guarded([] {
    Error e;
    e.gen_code = kGenOpen;
    e.os_code = 32;
    e.can_default = true;
    raise(e);  // inside the guard even a sharing violation breaks out
  });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->os_code, 32);
  Error z;
  z.gen_code = kGenZeroDiv;
  // Outside a guard, raise_or_break returns a value; for this zero-division error that value is
  // numeric 0.
  EXPECT_EQ(raise_or_break(z).num(), 0);
}

}  // namespace
}  // namespace xb

#include "xbase/cp852.h"

namespace xb {
namespace {

TEST(Cp852, PolishLettersAndBoxLinesRoundTrip) {
  const std::string utf8 = "ĄĆĘŁŃÓŚŹŻąćęłńóśźż ─│┌┐└┘═║╔╗╚╝";
  const std::string cp = pl(utf8);
  EXPECT_EQ(cp.substr(0, 9), "\xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD");
  EXPECT_EQ(cp852_to_utf8(cp), utf8);
  // Starting at 1 leaves byte 0 out of the round trip.
  for (int b = 1; b < 256; ++b) {
    if (b == 0x15) continue;  // its glyph § is also byte 0xF5
    std::string one(1, char(b));
    EXPECT_EQ(utf8_to_cp852(cp852_to_utf8(one, true)), one) << b;
  }
}

}  // namespace
}  // namespace xb
