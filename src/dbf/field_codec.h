// Field codec: values into and out of the bytes of one field of a record.
//
// Values cross exactly (nothing is cut without an error, except text, which
// is cut or padded to the width as the format defines):
//   C  text left-aligned, padded with blanks; a longer text is cut;
//   N  right-aligned exactly as STR(v, len, dec) shows it, rounded to the
//      field's decimals by the runtime's one rounding rule (`decimal_digits`
//      in xbase/numfmt.h: 8.75 * 1.22 is stored as 10.68); a number whose text is wider than
//      the field, or with 16 or more significant digits at the field's
//      decimals (a double cannot tell such numbers apart), is general
//      code 34 and nothing is stored;
//   D  YYYYMMDD, the empty date as 8 blanks;
//   L  T or F (read: T t Y y true, anything else false);
//   M  not here: the pointer bytes are the memo file's business.
// A value of another type is general code 33.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbf/field.h"
#include "dbf/status.h"
#include "xbase/value.h"

namespace dbf {

// Encodes `v` into `dst` (f.len() bytes).  `dst` is untouched on failure.
Status encode_value(const Field& f, const xb::Value& v, char* dst);

// Decodes the bytes of a C, N, D or L field into `out`, reusing its text
// storage.  Memo fields decode as their pointer text here.
void decode_value(const Field& f, const char* src, xb::Value& out);

// The blank value of the field's type (blanks of the width, 0 with the
// field's width and decimals, empty date, false, "" for memo).
void blank_value(const Field& f, xb::Value& out);

// The numeric text of a field as an integer scaled by 10^dec, exactly.
// Blank is 0.  False for text that is not a number (an overflow marker of
// asterisks, letters) or more than 18 digits.
bool parse_scaled(std::string_view text, int dec, int64_t* out);

// STR-like text of `v` with `len` width and `dec` decimals into `dst`;
// false (dst untouched) when it does not fit, is not finite or has more
// digits than a double holds (16 and more: v * 10^dec at or above 10^15).
bool format_number(double v, int len, int dec, char* dst);
// The same for an exact scaled integer (v / 10^dec).
bool format_scaled(int64_t v, int len, int dec, char* dst);

// Julian day numbers of the runtime's dates (xbase/dates.h); an invalid
// date is 0 (empty).
int32_t julian_day(int year, int month, int day);
void civil_date(int32_t jd, int* year, int* month, int* day);

}  // namespace dbf
