// Case-insensitive names (ASCII letters) for the variable and routine
// tables: keys are stored upper case, look-ups need no copy.
#pragma once

#include <string>
#include <string_view>

namespace xb::internal {

inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

inline std::string upper_name(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

// Orders names as their upper-case forms; transparent, so a map keyed by
// std::string can be searched with a string_view in any case.
struct CiLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(upper_ascii(a[i]));
      unsigned char y = static_cast<unsigned char>(upper_ascii(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

}  // namespace xb::internal
