// Helpers shared by the table layer's openers and services: names in
// capitals and the one button of their warnings.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace tables::internal {

// `s` with its ASCII letters in capitals (names of files, aliases, fields).
inline std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

// The button of a warning that only has to be read (CP852 through pl()).
inline constexpr const char* kEnterButton = "   Naciśnij ENTER lub ESC   ";

}  // namespace tables::internal
