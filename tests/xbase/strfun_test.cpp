/*
 * Checks the string helpers against fixed answers, edge cases included. Positions are 1-based and
 * a negative start counts from the end. Lengths or counts at or below zero give an empty result,
 * and padding to a shorter width cuts the text.
 */
#include <gtest/gtest.h>

#include "xbase/strfun.h"

namespace xb {
namespace {

TEST(StrFun, SubstringsAndPadding) {
  EXPECT_EQ(substr("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(substr("ABCDE", 4), "DE");
  EXPECT_EQ(substr("ABCDE", -2), "DE");
  EXPECT_EQ(substr("ABCDE", 0, 2), "AB");
  EXPECT_EQ(substr("ABCDE", 9, 2), "");
  EXPECT_EQ(substr("ABCDE", 2, -1), "");
  EXPECT_EQ(left("ABC", 5), "ABC");
  EXPECT_EQ(left("ABC", -1), "");
  EXPECT_EQ(right("ABC", 2), "BC");
  EXPECT_EQ(padl("ab", 4), "  ab");
  EXPECT_EQ(padr("ab", 4, '*'), "ab**");
  // padc puts the extra blank of an odd pad on the right: width 5 less 2 characters leaves 3, so
  // one goes left and two go right.
  EXPECT_EQ(padc("ab", 5), " ab  ");
  EXPECT_EQ(padl("abcdef", 3), "abc");
  EXPECT_EQ(padr("abc", 0), "");
}

TEST(StrFun, TrimSearchReplace) {
  EXPECT_EQ(rtrim("  a b  "), "  a b");
  EXPECT_EQ(ltrim("  a b  "), "a b  ");
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(alltrim("    "), "");
  EXPECT_EQ(rtrim("a\t"), "a\t");  // only blanks
  EXPECT_EQ(at("b", "abcb"), 2);
  EXPECT_EQ(rat("b", "abcb"), 4);
  EXPECT_EQ(at("", "abc"), 0);
  EXPECT_EQ(at("x", "abc"), 0);
  EXPECT_EQ(strtran("a.b.c.d", "."), "abcd");
  EXPECT_EQ(strtran("a.b.c.d", ".", "-", 2), "a.b-c-d");
  EXPECT_EQ(strtran("a.b.c.d", ".", "-", 1, 1), "a-b.c.d");
  // The replacement is not searched again, so "aaa" ends as six letters rather than growing
  // without end.
  EXPECT_EQ(strtran("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replicate("ab", 3), "ababab");
  EXPECT_EQ(replicate("ab", -1), "");
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(stuff("ABCDEF", 2, 3, "xy"), "AxyEF");
  EXPECT_EQ(stuff("ABC", 9, 1, "x"), "ABCx");
  EXPECT_TRUE(blank_text(" \t\r\n"));
  EXPECT_FALSE(blank_text(" x"));
}

}  // namespace
}  // namespace xb
