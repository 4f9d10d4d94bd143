/*
 * Tests the text form of values. Each value is a tag letter. Numbers and text add a length, then a
 * space, then the characters. Arrays add a count, a space and their elements back to back. Dates
 * take a fixed width, and nil, blocks and objects are the tag alone. S2A parses that text back
 * exactly. Malformed or damaged text reads without error into default values, within limits on
 * counts and nesting.
 */
#include "frame/typed_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xbase/dates.h"

namespace frame {
namespace {

using xb::Value;

// The decimals given here decide how many digits after the point the text carries.
Value n(double v, int dec) { return Value::num(v, 0, dec); }
Value date(int y, int m, int d) { return Value(xb::make_date(y, m, d)); }

// A minimal object, enough to show that objects are written as the bare tag "O".
class Widget : public xb::Object {
 public:
  std::string class_name() const override { return "WIDGET"; }
};

TEST(TypedText, ExamplesOfEachType) {
  struct Case { Value v; std::string text; };
  // Number lengths count every character, including sign and point ("-3.5" is 4). "C0 " keeps its
  // space, and an empty date keeps the date layout, with spaces for the digits.
  const Case cases[] = {
      {Value(12), "N2 12"},
      {n(-3.5, 1), "N4 -3.5"},
      {Value("ab c"), "C4 ab c"},
      {Value(""), "C0 "},
      {date(2024, 5, 17), "D2024.05.17"},
      {Value(xb::Date{}), "D    .  .  "},
      {Value(true), "LT"},
      {Value(false), "LF"},
      {Value::array({Value(1), Value("x")}), "A2 N1 1C1 x"},
      {Value::array(), "A0 "},
      {Value(), "U"},
      {Value(xb::make_block([](xb::Args) { return Value(); })), "B"},
      {Value(xb::ObjectPtr(std::make_shared<Widget>())), "O"},
  };
  for (const Case& c : cases) EXPECT_EQ(A2S(c.v), c.text) << c.text;
}

TEST(TypedText, MixedArrayGivesTheDocumentedTextAndReadsBack) {
  Value a = Value::array({Value(1), Value("x"), Value::array(), Value(true), Value(xb::Date{}), Value()});
  // Elements follow one another directly, with no separator: "N1 1", "C1 x", "A0 ", "LT", the
  // empty date, "U".
  const std::string text = "A6 N1 1C1 xA0 LTD    .  .  U";
  EXPECT_EQ(A2S(a), text);
  EXPECT_TRUE(S2A(text).same(a));
}

TEST(TypedText, EveryValueTypeRoundTrips) {
  std::string nul_text("a\0b\0", 4);
  // Includes text that looks like typed text, NUL bytes, a 70000-character string, non-ASCII
  // bytes, 1e25 and three levels of nesting.
  const Value values[] = {
      Value(0), Value(-7), n(1234567.891, 3), n(-0.01, 2), Value::num(1e25, 0, 0),
      Value(""), Value("C3 N1 A2 "), Value(nul_text), Value(std::string(70000, 'x')),
      Value("\xA5\x86\xA9\x88 \xC4\xB3"), date(1940, 1, 1), date(2099, 12, 31), Value(xb::Date{}),
      Value(true), Value(false), Value(),
      Value::array({Value::array({Value::array({Value(1), Value("deep")}), Value::array()}), Value("tail")}),
  };
  for (const Value& v : values) {
    std::string text = A2S(v);
    Value back = S2A(text);
    EXPECT_TRUE(back.same(v)) << text.substr(0, 60);
    // Writing the parsed value again gives the same text, so for these values each one has a
    // single text form.
    EXPECT_EQ(A2S(back), text);
  }
}

TEST(TypedText, NumbersKeepTheirDecimalsInText) {
  EXPECT_EQ(A2S(n(2.5, 2)), "N4 2.50");
  Value back = S2A("N4 2.50");
  // "2.50" has four characters, and the two digits after the point set the parsed decimals to 2.
  EXPECT_EQ(back.num(), 2.5);
  EXPECT_EQ(back.number().dec, 2);
}

TEST(TypedText, MemoTextIsStoredAsText) {
  Value memo("note 1");
  memo.set_memo(true);
  // The memo flag is not written; the value is plain C text.
  EXPECT_EQ(A2S(memo), "C6 note 1");
}

TEST(TypedText, ReadingByReferenceLeavesTheRest) {
  std::string text = "N1 5C2 ab";
  // s2a_consume removes the text it parsed from the front of its argument.
  Value first = s2a_consume(text);
  EXPECT_TRUE(first.same(Value(5)));
  EXPECT_EQ(text, "C2 ab");
  EXPECT_TRUE(s2a_consume(text).same(Value("ab")));
  EXPECT_EQ(text, "");
}

TEST(TypedText, ProgressIsCalledOncePerValue) {
  int written = 0, read = 0;
  Value count_w(xb::make_block([&](xb::Args) { ++written; return Value(); }));
  Value count_r(xb::make_block([&](xb::Args) { ++read; return Value(); }));
  Value a = Value::array({Value(1), Value::array({Value(2), Value(3)}), Value("z")});
  std::string text = A2S(a, count_w);
  S2A(text, count_r);
  // Six calls each way: the outer array, 1, the inner array, 2, 3 and "z".
  EXPECT_EQ(written, 6);
  EXPECT_EQ(read, 6);
}

TEST(TypedText, MalformedTextReadsQuietly) {
  struct Case { std::string text; Value want; };
  // Unlike the file reader, which gives nil for a short text, the string reader keeps the
  // characters that are there ("C5 ab" gives "ab"). A bad logical reads false, and a bad or
  // impossible date reads as the empty date.
  const Case cases[] = {
      {"", Value()},
      {"Q12", Value()},
      {"C", Value("")},
      {"C5 ab", Value("ab")},
      {"N", Value(0)},
      {"LX", Value(false)},
      {"D2024", Value(xb::Date{})},
      {"D2024.02.30", Value(xb::Date{})},
      {"A3 N1 1", Value::array({Value(1), Value(), Value()})},
  };
  for (const Case& c : cases) EXPECT_TRUE(S2A(c.text).same(c.want)) << c.text;
}

TEST(TypedText, DamagedCountsAndNestingStayBounded) {
  // The count has more digits than a 64-bit integer holds; the array is still capped at 5000
  // items, and the one real element is read.
  Value huge = S2A("A999999999999999999999 N1 1");
  ASSERT_TRUE(huge.is_array());
  EXPECT_LE(huge.items().size(), 5000u);
  EXPECT_TRUE(huge.items()[0].same(Value(1)));

  std::string deep;
  // 100000 nested one-element arrays: the parsed depth stops at kMaxTypedDepth instead of
  // recursing that far.
  for (int i = 0; i < 100000; ++i) deep += "A1 ";
  Value v = S2A(deep);
  int depth = 0;
  // Counts the non-empty arrays along the chain of first elements.
  for (const Value* p = &v; p->is_array() && !p->items().empty(); p = &p->items()[0]) ++depth;
  EXPECT_EQ(depth, kMaxTypedDepth);
}

TEST(TypedText, ArrayHoldingItselfIsWrittenWithoutEndlessRecursion) {
  Value a = Value::array({Value(1)});
  a.items().push_back(a);
  std::string text = A2S(a);
  // The text shows the self-reference written again as a two-element array, and the final 'U'
  // shows the repetition is cut off with nil.
  EXPECT_EQ(text.substr(0, 11), "A2 N1 1A2 N");
  EXPECT_EQ(text.back(), 'U');
  a.items().clear();  // break the cycle so the array can be freed
}

}  // namespace
}  // namespace frame
