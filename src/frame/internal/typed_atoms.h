// The scalar pieces of typed text shared by its string and file readers and
// writers.  Internal to the frame library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace frame {

// "yyyy.mm.dd", four blanks, full stop, two blanks, full stop, two blanks for
// the empty date.
inline constexpr size_t kTypedDateLength = 10;

// Items that arrays may hold beyond the bytes left to describe them (short
// data reads as NIL items); bounds what damaged counts can allocate.
inline constexpr size_t kTypedItemSlack = 4096;

// The number's default text form without leading blanks: integers without
// decimals, others with the decimals they carry (the run's setting when they
// carry none).  Never asterisks: a number too wide for its default width is
// written at a width that holds it.
std::string typed_number_text(const xb::Number& n);
xb::Number typed_number_from(std::string_view text);

std::string typed_date_text(xb::Date d);
// Blank or invalid digits give the empty date.
xb::Date typed_date_from(std::string_view text);

// The leading decimal number of `s` (0 when none), saturating instead of
// overflowing.
size_t typed_leading_count(std::string_view s);

}  // namespace frame
