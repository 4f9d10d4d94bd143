/*
 * Checks the CP852 collation. pl_compare puts each Polish letter right after its base letter in
 * both cases and the whole uppercase alphabet before the lowercase one, with the other sampled
 * bytes in byte order. pl_weight maps the 256 bytes one to one, and pl_sort_key produces keys
 * whose plain string comparison agrees with pl_compare. The case mapping and class tests also
 * handle the Polish letters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xbase/collate.h"
#include "xbase/cp852.h"

namespace xb {
namespace {

// The letters of one alphabet in collation order, as CP852 bytes.
std::vector<std::string> letters(const char* utf8) {
  // After pl each letter is a single CP852 byte, so every char becomes one entry.
  std::string s = pl(utf8);
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

TEST(Collate, PolishLettersFollowTheirBaseLetterInBothCases) {
  const auto upper = letters("AĄBCĆDEĘFGHIJKLŁMNŃOÓPQRSŚTUVWXYZŹŻ");
  const auto lower = letters("aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż");
  // The 26 Latin letters plus the nine Polish ones make 35.
  ASSERT_EQ(upper.size(), 35u);
  ASSERT_EQ(lower.size(), 35u);
  std::vector<std::string> expected;
  // The bytes from 0x20 to 0x40 all sort before the uppercase alphabet.
  for (int b = 0x20; b <= 0x40; ++b) expected.emplace_back(1, char(b));
  expected.insert(expected.end(), upper.begin(), upper.end());
  for (int b = 0x5B; b <= 0x60; ++b) expected.emplace_back(1, char(b));  // between the alphabets
  expected.insert(expected.end(), lower.begin(), lower.end());
  expected.emplace_back(1, char(0x7B));  // the rest in byte order
  expected.emplace_back(1, char(0x80));
  expected.emplace_back(1, char(0xFF));

  // Checking each pair of neighbours proves the whole list is strictly ordered.
  for (size_t i = 0; i + 1 < expected.size(); ++i)
    EXPECT_LT(pl_compare(expected[i], expected[i + 1]), 0)
        << "byte " << std::hex << int(uint8_t(expected[i][0])) << " before "
        << int(uint8_t(expected[i + 1][0]));

  std::vector<std::string> shuffled = expected;
  std::reverse(shuffled.begin(), shuffled.end());
  // Reversing the list and sorting it again with pl_compare has to give the expected order back.
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string& a, const std::string& b) { return pl_compare(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
}

TEST(Collate, WeightsAreAPermutationAndSortKeysAgreeWithCompare) {
  std::vector<bool> seen(256);
  // Each byte's weight marks a slot, and with all 256 slots filled no two bytes can share a
  // weight.
  for (int b = 0; b < 256; ++b) seen[pl_weight(uint8_t(b))] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool x) { return x; }));

  // The words include prefix pairs and the empty string, so the sort keys must also keep a shorter
  // prefix first.
  const std::string words[] = {pl("ŁÓDŹ"), pl("LODZ"), pl("Żaba"), pl("Zebra"), "AB", "ABC", "A", ""};
  for (const auto& a : words)
    for (const auto& b : words) {
      int c = pl_compare(a, b);
      int k = pl_sort_key(a).compare(pl_sort_key(b));
      EXPECT_EQ(c < 0, k < 0) << a << " vs " << b;
      EXPECT_EQ(c == 0, k == 0) << a << " vs " << b;
    }
}

TEST(Collate, CaseMappingCoversPolishLetters) {
  EXPECT_EQ(pl_upper(pl("zażółć gęślą jaźń")), pl("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
  EXPECT_EQ(pl_lower(pl("ZAŻÓŁĆ GĘŚLĄ JAŹŃ 12")), pl("zażółć gęślą jaźń 12"));
  EXPECT_TRUE(pl_is_alpha(pl("ą")[0]));
  EXPECT_TRUE(pl_is_upper(pl("Ś")[0]));
  EXPECT_TRUE(pl_is_lower(pl("ź")[0]));
  EXPECT_FALSE(pl_is_alpha('1'));
  EXPECT_FALSE(pl_is_alpha(char(0xB0)));  // a box character
}

}  // namespace
}  // namespace xb
