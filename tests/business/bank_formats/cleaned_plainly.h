// The cleaning of a text stated plainly, for the tests to hold the fast
// forms against: every byte below 0x20 and every byte of `drop` taken out,
// then (`squeeze`) each run of blanks reduced to one and the text trimmed.
#pragma once

#include <string>
#include <string_view>

namespace biz::bank::testing {

inline std::string cleaned_plainly(std::string_view text, std::string_view drop, bool squeeze) {
  std::string kept, out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && drop.find(c) == std::string_view::npos) kept += c;
  if (!squeeze) return kept;
  for (const char c : kept)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace biz::bank::testing
