// The two ways numfmt turns a number into digits, for tests that compare
// them: the printf-based reference and the integer fast way.
#pragma once

#include <cstdint>
#include <string>

namespace xb::internal {

// STR(v, width, dec) through the reference path only.
std::string str_exact(double v, int width, int dec);

// The fast way's |v| * 10^dec, rounded; false where it defers to the
// reference.
bool scaled_for_test(double v, int dec, uint64_t* scaled);

}  // namespace xb::internal
