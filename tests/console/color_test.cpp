/*
 * Checks the colour notation both ways. parse_color_pair turns text such as "W+/B" into an
 * attribute, and attr_fg and attr_bg read its two colours back. color_pair_text writes an
 * attribute as text the parser accepts. ColorSpec holds five such pairs that are parsed, updated
 * part by part and printed.
 */
#include <gtest/gtest.h>

#include "console/color.h"

namespace con {
namespace {

TEST(ColorPair, ParsesTheRuntimeNotation) {
  // Each case pairs a notation with the colours it must give. The cases cover "+" and "*" on
  // either side, lower case, spaces around the parts, numbers, the lone "I", a missing background
  // and a missing foreground.
  struct Case {
    const char* text;
    int fg, bg;
  } cases[] = {
      {"W+/B", kBrightWhite, kBlue}, {"GR+/N", kYellow, kBlack},   {"N/W*", kBlack, kBrightWhite},
      {"N+/W*", kGray, kBrightWhite}, {"B+/W", kBrightBlue, kWhite}, {"BG/RB", kCyan, kMagenta},
      {"gr/bg*", kBrown, kBrightCyan}, {" R / G ", kRed, kGreen},  {"15/1", kBrightWhite, kBlue},
      {"W*/B", kWhite, kBrightBlue},  {"+W/N", kBrightWhite, kBlack}, {"I", kBlack, kWhite},
      {"W", kWhite, kBlack},          {"/B", kBlack, kBlue},
  };
  for (const Case& c : cases) {
    auto a = parse_color_pair(c.text);
    ASSERT_TRUE(a.has_value()) << c.text;
    EXPECT_EQ(attr_fg(*a), c.fg) << c.text;
    EXPECT_EQ(attr_bg(*a), c.bg) << c.text;
  }
}

TEST(ColorPair, RejectsWhatIsNotAColour) {
  // Each one fails: an unknown letter, a third part, a number above 15 ("15/1" is accepted) and a
  // bad background letter.
  for (const char* t : {"Q/B", "W/B/G", "16/0", "W+/Z"}) EXPECT_FALSE(parse_color_pair(t).has_value()) << t;
}

TEST(ColorPair, TextRoundTrips) {
  // All 256 attribute values must come back unchanged, so the writer needs a parsable form for
  // every foreground and background pair.
  for (int a = 0; a < 256; ++a) {
    std::string t = color_pair_text(Attr(a));
    auto back = parse_color_pair(t);
    ASSERT_TRUE(back.has_value()) << t;
    EXPECT_EQ(*back, Attr(a)) << t;
  }
  // Yellow is written as bright brown, "GR+", and a bright background takes "*".
  EXPECT_EQ(color_pair_text(make_attr(kYellow, kBlue)), "GR+/B");
  EXPECT_EQ(color_pair_text(make_attr(kBlack, kBrightWhite)), "N/W*");
}

TEST(ColorSpec, FivePartsAndPartialUpdates) {
  ColorSpec s = ColorSpec::parse("N+/W*, W+/N, N/N, N/N, N/BG*");
  EXPECT_EQ(s.standard(), make_attr(kGray, kBrightWhite));
  EXPECT_EQ(s.enhanced(), make_attr(kBrightWhite, kBlack));
  EXPECT_EQ(s.unselected(), make_attr(kBlack, kBrightCyan));
  EXPECT_EQ(s.text(), "N+/W*, W+/N, N/N, N/N, N/BG*");

  s.apply("B+/W");  // only the standard part changes
  EXPECT_EQ(s.text(), "B+/W, W+/N, N/N, N/N, N/BG*");
  s.apply(",GR+/N,,,W/R");  // empty parts keep their value
  EXPECT_EQ(s.text(), "B+/W, GR+/N, N/N, N/N, W/R");
  // An empty string puts all five parts back to the default, whose text the last line gives.
  s.apply("");
  EXPECT_EQ(s, ColorSpec());
  EXPECT_EQ(ColorSpec().text(), "W/N, N/W, N/N, N/N, N/W");
}

}  // namespace
}  // namespace con
