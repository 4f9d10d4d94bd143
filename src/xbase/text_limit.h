// The longest text the runtime builds.
//
// A text is at most kMaxText bytes: 65,535, the limit of the family's
// runtime and the longest character field a table holds.  Every function
// that makes a text longer than the texts it was given (SPACE, REPLICATE,
// PADL/PADR/PADC, STR, STRZERO, TRANSFORM, STRTRAN, STUFF, text `+` and `-`)
// works out the length before building it; a text that would pass the limit
// is refused with the runtime error "String overflow" (general code 3,
// `text_overflow`), so a typed search condition or a macro from a shared
// file such as SPACE(1000000000000000) fails at once as a runtime error
// instead of exhausting memory.  A text already longer than the limit (a
// memo, a file read whole) passes through the functions that do not make it
// longer.
#pragma once

#include <cstddef>
#include <string>

namespace xb {

inline constexpr size_t kMaxText = 65535;

// Sub codes of the overflow, by operation.
inline constexpr int kSubOverflowAdd = 1209, kSubOverflowSub = 1210, kSubOverflowFunction = 1234;

// Whether a text of `length` bytes made from texts of at most
// `longest_input` bytes may be built.
inline bool text_fits(double length, size_t longest_input = 0) {
  return length <= double(kMaxText) || length <= double(longest_input);
}

// Raises "String overflow" for `operation` (the routine or operator name),
// `length` the length asked for (an argument of the error).  Answers the
// handler's substitute as a text ("" when it is not one); without a
// substitute the evaluation is left through ErrorBreak.
std::string text_overflow(const char* operation, double length, int sub_code = kSubOverflowFunction);

}  // namespace xb
