// The fast paths of the bank-format writers held against the general rule
// at the places where a fast path is most likely to go wrong: the last
// piece of a text (lengths around 16, 32 and 48), each byte a rule takes
// out at every place of it, every rule a writer cleans by (three, four
// and five listed bytes, the rules made for Windows-1250).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "xbase/cp852.h"

namespace biz::bank {
namespace {

// The bytes a cleaning must see: each rule's listed bytes, the box line
// (Windows-1250's "|"), bytes below 0x20, the soft line end, blanks single,
// doubled and tripled, a letter from 0x80 up and a-z.
const std::vector<std::string>& review_bytes() {
  static const std::vector<std::string> b = {",",    "\"",   "|",  ":",    " ",    "  ",   "   ", "\xb3",
                                             "\x01", "\r\n", "\t", "\x1f", "\x8d", "\xab", "\xff", "q"};
  return b;
}

// Texts of every length from 0 to 50 (letters and single blanks), each
// with each of the bytes above at every place, and with blanks at both
// ends.
std::vector<std::string> review_texts() {
  const std::string base = xb::pl("Zakład ąćęłńóśźż ul. Wielicka 10 30-552 Kraków, abc DEF");
  std::vector<std::string> out;
  for (size_t n = 0; n <= 50; ++n) {
    const std::string b = base.substr(0, n);
    out.push_back(b);
    out.push_back(" " + b + " ");
    for (const std::string& s : review_bytes())
      for (size_t at = 0; at <= b.size(); ++at) out.push_back(b.substr(0, at) + s + b.substr(at));
  }
  return out;
}

// The cleaning stated plainly by a rule's kinds of byte: each byte the
// rule takes out goes; squeezed, runs of blanks become one and the ends
// lose theirs.
std::string review_plainly(std::string_view text, const CleanRule& rule, bool squeeze) {
  std::string kept, out;
  for (const char c : text)
    if (rule.kind(c) != CleanRule::kDrop) kept += c;
  if (!squeeze) return kept;
  for (const char c : kept)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

#if defined(ZV_TURNED_SHUFFLE)
template <int kLanes, bool kSqueeze, bool kUpper>
void review_turned(const std::vector<std::string>& texts, const CleanRule& rule, int code_page, const char* what) {
  const ByteTurn turn = byte_turn(kUpper, code_page);
  TurnedPass<kLanes, kSqueeze, kUpper, true> pass(rule, &turn);
  for (const std::string& text : texts) {
    // The room a writer gives: the text's bytes and 16 more.
    std::string got(text.size() + 16, '\0');
    got.resize(size_t(pass.to(got.data(), text) - got.data()));
    std::string want = review_plainly(text, rule, kSqueeze);
    if (kUpper) want = upper(want);
    want = in_code_page(want, code_page);
    ASSERT_EQ(got, want) << what << ", squeezed " << kSqueeze << ", upper " << kUpper << ": \"" << text << "\"";
    ASSERT_EQ(pass.soft(), text.find('\x8d') != std::string::npos) << what << ": \"" << text << "\"";
  }
}

template <int kLanes>
void review_turned_every_way(const std::vector<std::string>& texts, const CleanRule& rule, int code_page,
                             const char* what) {
  review_turned<kLanes, true, true>(texts, rule, code_page, what);
  review_turned<kLanes, true, false>(texts, rule, code_page, what);
  review_turned<kLanes, false, true>(texts, rule, code_page, what);
  review_turned<kLanes, false, false>(texts, rule, code_page, what);
}

// Every rule the Elixir writers clean by, with as many lanes as it lists:
// the last piece of a longer text and a short text cleaned and turned as
// the plain rule says, whatever the byte and its place.
TEST(ReviewTurnedPass, EveryWritersRuleCleansAsThePlainRule) {
  if (!turned_shuffles()) GTEST_SKIP() << "no shuffles on this processor";
  const std::vector<std::string> texts = review_texts();
  static constexpr CleanRule kText{",\"|"}, kAccount{",\"| "}, kNumbers{",\"|:"};
  static constexpr CleanRule kText1250{",\"|", kCpWindows1250}, kAccount1250{",\"| ", kCpWindows1250};
  ASSERT_TRUE(kText1250.kind('\xb3') == CleanRule::kDrop && kAccount1250.lists_five());
  for (const int code_page : {kCpUnchanged, kCpPlainAscii}) {
    review_turned_every_way<3>(texts, kText, code_page, "text");
    review_turned_every_way<4>(texts, kAccount, code_page, "account");
    review_turned_every_way<4>(texts, kNumbers, code_page, "numbers");
  }
  review_turned_every_way<4>(texts, kText1250, kCpWindows1250, "text 1250");
  review_turned_every_way<5>(texts, kAccount1250, kCpWindows1250, "account 1250");
}
#endif

}  // namespace
}  // namespace biz::bank
