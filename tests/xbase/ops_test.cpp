/*
 * Tests the operators on values: text comparison with the exact setting off and on, ordering by
 * Polish collation, and text, date and number arithmetic. It also covers result decimals taken
 * from the decimals setting and how errors reach the handler. Mismatched types raise argument
 * errors, and a division by zero yields zero when no guard is active. A handler's substitute value
 * becomes the operator's result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/settings.h"

namespace xb {
namespace {

TEST(Ops, TextEqualityWithExactOffAndOn) {
  struct Case {
    const char* a;
    const char* b;
    bool eq_off, eq_on, exact_eq, lt_off;
  };
  // With exact off, = compares only as far as the right text reaches, so "ABC" = "AB" and anything
  // = "" hold. With exact on, trailing blanks are ignored on both sides, while == needs the texts
  // to be equal.
  const Case cases[] = {
      // a        b        =(off)  =(on)  ==     <(off)
      {"ABC",   "AB",    true,   false, false, false},
      {"AB",    "ABC",   false,  false, false, true},
      {"ABC",   "",      true,   false, false, false},
      {"",      "",      true,   true,  true,  false},
      {"AB",    "AB  ",  false,  true,  false, true},
      {"",      "A",     false,  false, false, true},
      {"AB  ",  "AB",    true,   true,  false, false},
      {"ABC",   "ABD",   false,  false, false, true},
      {"abc",   "ABC",   false,  false, false, false},
  };
  // Restores the settings when the scope ends, since the loop keeps changing exact.
  SettingsScope keep;
  for (const Case& c : cases) {
    settings().exact = false;
    EXPECT_EQ(op_eq(c.a, c.b).boolean(), c.eq_off) << c.a << " = " << c.b;
    EXPECT_EQ(op_ne(c.a, c.b).boolean(), !c.eq_off) << c.a << " <> " << c.b;
    EXPECT_EQ(op_exact_eq(c.a, c.b).boolean(), c.exact_eq) << c.a << " == " << c.b;
    // With exact off, "AB" < "AB  " holds, so ordering counts the padding; "abc" does not order
    // below "ABC".
    EXPECT_EQ(op_lt(c.a, c.b).boolean(), c.lt_off) << c.a << " < " << c.b;
    settings().exact = true;
    EXPECT_EQ(op_eq(c.a, c.b).boolean(), c.eq_on) << c.a << " = " << c.b << " (exact)";
    EXPECT_EQ(op_exact_eq(c.a, c.b).boolean(), c.exact_eq) << c.a << " == " << c.b << " (exact)";
  }
}

TEST(Ops, OrderingUsesPolishCollation) {
  // Letters with diacritics sort right after their base letter, and every capital sorts before
  // lower case, e.g. Ż before a.
  EXPECT_TRUE(op_lt(pl("Ą"), "B").boolean());
  EXPECT_TRUE(op_gt(pl("Ą"), "A").boolean());
  EXPECT_TRUE(op_lt("Z", pl("Ź")).boolean());
  EXPECT_TRUE(op_lt(pl("Ź"), pl("Ż")).boolean());
  EXPECT_TRUE(op_lt(pl("Ż"), "a").boolean());
  EXPECT_TRUE(op_le(Value(Date{10}), Value(Date{10})).boolean());
  EXPECT_TRUE(op_lt(Value(false), Value(true)).boolean());
  EXPECT_TRUE(op_ge(Value(2.5), Value(2)).boolean());
}

TEST(Ops, ArithmeticOnTextsDatesAndNumbers) {
  EXPECT_EQ(op_add("AB ", "CD").str(), "AB CD");
  // Text minus moves the left text's trailing blanks to the end: "AB  " - "CD" gives "ABCD  ".
  EXPECT_EQ(op_sub("AB  ", "CD").str(), "ABCD  ");
  EXPECT_EQ(op_sub("    ", "CD").str(), "CD    ");
  EXPECT_EQ(op_add(Value(Date{100}), Value(5)).date().jd, 105);
  EXPECT_EQ(op_add(Value(5), Value(Date{100})).date().jd, 105);
  EXPECT_EQ(op_sub(Value(Date{100}), Value(Date{90})).num(), 10);
  // Days beyond the calendar give the empty date, never a wrapped one.
  const Date d = make_date(2024, 2, 29);
  // Each count lies outside the calendar or is NaN, and every one must give the empty date.
  for (double days : {9999999999.0, -9999999999.0, 1e300, -1e300, std::nan(""), 3e6, -3e6})
    EXPECT_TRUE(op_add(Value(d), Value(days)).date().empty()) << days;
  EXPECT_TRUE(op_sub(Value(d), Value(9999999999.0)).date().empty());
  EXPECT_TRUE(op_add(Value(-9999999999.0), Value(d)).date().empty());
  // The fraction is dropped: 366 days after 2024-02-29 is 2025-03-01, whereas 367 would give March
  // 2.
  EXPECT_EQ(op_add(Value(d), Value(366.9)).date(), make_date(2025, 3, 1));
  EXPECT_TRUE(op_add(Value(Date{}), Value(5)).date().empty());
  EXPECT_TRUE(op_in("BC", "ABCD").boolean());
  // An empty left text is never found, even though every text trivially contains it.
  EXPECT_FALSE(op_in("", "ABCD").boolean());
  EXPECT_EQ(op_neg(Value::num(2.5, 10, 2)).num(), -2.5);
  EXPECT_EQ(op_pow(Value(2), Value(10)).num(), 1024);
  EXPECT_EQ(op_mod(Value(7), Value(3)).num(), 1);
}

TEST(Ops, ResultDecimalsFollowTheRuntime) {
  SettingsScope keep;
  settings().decimals = 2;
  struct Case {
    Value r;
    const char* shown;
  };
  // Sums keep the larger decimal count, and the product of 1 and 2 decimals shows 3. Quotients use
  // the decimals setting, 2 here, so 1/3 shows 0.33.
  const Case cases[] = {
      {op_add(Value(1), Value(2)), "         3"},
      {op_add(Value::num(1.5, 5, 1), Value(2)), "         3.5"},
      {op_mul(Value::num(1.5, 5, 1), Value::num(1.25, 5, 2)), "         1.875"},
      {op_div(Value(10), Value(4)), "         2.50"},
      {op_div(Value(1), Value(3)), "         0.33"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.r.number()), c.shown);
}

TEST(Ops, TypeMismatchRaisesAnArgumentError) {
  auto err = guarded([] { (void)op_add(Value("A"), Value(1)); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->gen_code, kGenArg);
  EXPECT_EQ(err->sub_code, 1081);
  EXPECT_EQ(err->operation, "+");
  // The error carries both operands of the failed operation.
  ASSERT_EQ(err->args.size(), 2u);

  err = guarded([] { (void)op_lt(Value(1), Value("A")); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->operation, "<");

  // NIL compares equal only to NIL, without an error.
  EXPECT_FALSE(op_eq(Value(), Value(1)).boolean());
  EXPECT_TRUE(op_exact_eq(Value(), Value()).boolean());
}

TEST(Ops, DivisionByZeroGivesZeroUnderTheDefaultHandler) {
  EXPECT_EQ(op_div(Value(1), Value(0)).num(), 0);
  EXPECT_EQ(op_mod(Value(1), Value(0)).num(), 0);
  // Under a guard the same division is an error object.
  auto err = guarded([] { (void)op_div(Value(1), Value(0)); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->gen_code, kGenZeroDiv);
}

TEST(Ops, SubstituteFromTheHandlerBecomesTheResult) {
  // The handler substitutes for every error, and the previous handler is restored before the check
  // so later tests keep the default.
  ErrorHandler old = set_error_handler([](Error& e) -> ErrorAnswer {
    return {ErrorAction::Substitute, Value("X")};
  });
  // Text times number is a type mismatch, so the substituted "X" comes back as the product.
  Value r = op_mul(Value("A"), Value(2));
  set_error_handler(old);
  EXPECT_EQ(r.str(), "X");
}

}  // namespace
}  // namespace xb
