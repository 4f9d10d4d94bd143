// Typed text: the system's own serialisation of values into text.
//
// A value is its type letter followed by its payload, with no separators and
// no line structure:
//   number     "N" count " " text      12 -> "N2 12", -3.5 -> "N4 -3.5"
//   character  "C" count " " bytes     "ab c" -> "C4 ab c", "" -> "C0 "
//   date       "D" yyyy.mm.dd          "D2024.05.17"; empty "D    .  .  "
//   logical    "L" "T" or "F"
//   array      "A" count " " items     {1, "x"} -> "A2 N1 1C1 x"; {} -> "A0 "
//   other      its letter alone        NIL -> "U"; blocks "B", objects "O"
// Counts are in bytes of the stored CP852 text, so texts may hold blanks,
// digits, letters and NUL bytes.  Blocks and objects cannot be stored and
// read back as NIL.  A memo text is stored as a character text ("C"), so its
// content survives.
//
// Reading never reports malformed text: an unknown letter reads as NIL, a
// missing count as 0, short data as NIL or a shorter text.  Two limits keep
// damaged input from exhausting memory or the stack: an array never gets
// more items in all than the bytes of the input (plus a small slack), and an
// array nested deeper than kMaxTypedDepth reads as NIL and ends the reading.
// Writing stores such an array (an array holding itself, say) as NIL.
//
// The file form of a value is byte for byte its string form; a typed-text
// file holds exactly one value (normally an array) and nothing else.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace frame {

inline constexpr int kMaxTypedDepth = 256;

// The typed text of `v`.  `progress` (a block, else ignored) is called once
// for every value written, arrays and their items included.
std::string A2S(const xb::Value& v, const xb::Value& progress = {});

// The first value of `text`; `progress` is called once for every value read.
xb::Value S2A(std::string_view text, const xb::Value& progress = {});

// The same, consuming: on return `text` holds what follows the value.
xb::Value s2a_consume(std::string& text, const xb::Value& progress = {});
xb::Value s2a_consume(std::string_view& text, const xb::Value& progress = {});

}  // namespace frame
