// Type tests and bit sets over runtime values.
//
// A bit set is a whole number.  The operations work on 64-bit integers (the
// value's whole part); the 4-byte text form keeps the low 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace frame {

bool ISCHAR(const xb::Value& v);  // "C" (a memo text too)
bool ISNUM(const xb::Value& v);
bool ISDATE(const xb::Value& v);
bool ISARRAY(const xb::Value& v);
bool ISOBJECT(const xb::Value& v);
bool ISBLOCK(const xb::Value& v);
bool ISLOGIC(const xb::Value& v);
bool ISUNDEFINED(const xb::Value& v);
bool ISNIL(const xb::Value& v);
// An object whose class name is "GET" or "BGET".
bool ISGET(const xb::Value& v);

int64_t BNEW();
int64_t BON(int64_t set, int64_t bits);
int64_t BOFF(int64_t set, int64_t bits);
bool BISON(int64_t set, int64_t bits);
// The low 32 bits as 4 bytes, little-endian.
std::string BB2S(int64_t set);
// The number of a 4-byte little-endian text (missing bytes are zero, bytes
// beyond the fourth are ignored).
int64_t BS2B(std::string_view text);

// A value's whole part as a bit set (0 for a non-number or a number out of
// range).
int64_t bits_of(const xb::Value& v);

// EMPTY() of the runtime: NIL, a blank text, 0, the empty date, false or an
// empty array.
bool is_empty_value(const xb::Value& v);

}  // namespace frame
