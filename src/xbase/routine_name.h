// The name of a routine of the registry, as calls by name take it.
//
// A name written in the source is checked when compiled: the constructor
// from a literal refuses anything but letters, digits and underscores (not
// a digit first; the registry ignores case), so `call("F FRMNEXT")` or
// `call("F_FRMNEXT()")` does not compile; scripts/check_layers.py checks that
// the literal is registered by the caller's layer (a name of another layer
// is one of the constants of xbase/routine_names.h).  A name held in a
// variable (read from a table, a menu, an operation table or an expression)
// becomes one only through `RoutineName::held`, which the layer script sees.
#pragma once

#include <cstddef>
#include <string_view>

namespace xb {

namespace internal {
// Not a constant expression: reached while compiling a malformed literal
// name, it stops the compilation there.
void malformed_routine_name();
}  // namespace internal

class RoutineName {
 public:
  template <std::size_t N>
  consteval RoutineName(const char (&literal)[N]) : text_(literal, N - 1) {
    if (!well_formed(text_)) internal::malformed_routine_name();
  }

  // A name that comes from data.  Views `text`: the text must outlive the
  // name (a call's temporary lives until the call returns).
  static constexpr RoutineName held(std::string_view text) { return RoutineName(text, 0); }

  constexpr std::string_view text() const { return text_; }
  constexpr operator std::string_view() const { return text_; }

  static constexpr bool well_formed(std::string_view t) {
    if (t.empty() || (t[0] >= '0' && t[0] <= '9')) return false;
    for (char c : t)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  }

 private:
  constexpr RoutineName(std::string_view text, int) : text_(text) {}
  std::string_view text_;
};

}  // namespace xb
