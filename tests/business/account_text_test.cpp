// The account helpers: the longest run of digits and dashes in a text, an
// account written in blocks of digits included, and the non-empty text test.
#include <gtest/gtest.h>

#include "business/account/account_text.h"
#include "business/register_business.h"
#include "xbase/routines.h"

namespace biz {
namespace {

TEST(SeekAccount, LongestRunAndTheRest) {
  struct Case {
    const char* text;
    const char* account;
    const char* rest;
  };
  const Case cases[] = {
      // The runs 12, 1020-30 and 5: the longest wins wherever it stands.
      {"nr 12 konto 1020-30 poz. 5", "1020-30", "nr 12 konto   poz. 5"},
      {"1020-30 i 5", "1020-30", "  i 5"},
      // Equal lengths: the first.
      {"ab 123 cd 456", "123", "ab   cd 456"},
      // An account in blocks separated by single blanks is one run, not
      // its longest block (the bank name's letters stay in the rest).
      {"PKO BP 12 1020 1026 0000 1234 5678 9012", "12 1020 1026 0000 1234 5678 9012", "PKO BP  "},
      // The same account written without blanks.
      {"PKO BP 12102010260000123456789012", "12102010260000123456789012", "PKO BP  "},
      // Two blanks end a run; so does a blank before a letter or at the end.
      {"11 22  333", "11 22", "   333"},
      {"konto 12 34 ", "12 34", "konto   "},
      {"12 x", "12", "  x"},
      // Dashes count as part of a run, alone too.
      {"--", "--", " "},
      {"a-b", "-", "a b"},
      // No digit and no dash.
      {"Bank Polski", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const AccountSplit s = SEEKACCOUNT(c.text);
    EXPECT_EQ(s.account, c.account) << c.text;
    EXPECT_EQ(s.rest, c.rest) << c.text;
  }
}

TEST(IsNeChar, NonEmptyTextsOnly) {
  struct Case {
    xb::Value v;
    bool want;
  };
  const Case cases[] = {{xb::Value("A"), true},  {xb::Value(" x "), true}, {xb::Value(""), false},
                        {xb::Value("   "), false}, {xb::Value(5), false},  {xb::Value(), false},
                        {xb::Value(true), false}};
  for (const Case& c : cases) EXPECT_EQ(ISNECHAR(c.v), c.want) << c.v.type_letter();
}

TEST(AccountRoutines, ReachedByName) {
  register_business();
  std::vector<xb::Value> args = {xb::Value("PKO 12 3456 7890 x")};
  xb::Value r = xb::routines::call("SEEKACCOUNT", args);
  ASSERT_TRUE(r.is_array());
  EXPECT_EQ(r.items()[0].str(), "12 3456 7890");
  EXPECT_EQ(r.items()[1].str(), "PKO   x");
  args = {xb::Value(7)};
  EXPECT_EQ(xb::routines::call("SEEKACCOUNT", args).items()[0].str(), "");
  args = {xb::Value("x")};
  EXPECT_TRUE(xb::routines::call("ISNECHAR", args).boolean());
}

}  // namespace
}  // namespace biz
