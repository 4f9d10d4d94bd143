// Code page 852: the one text encoding inside the program.
//
// Text in tables, variables, keys and on the screen is CP852 bytes.  Only the
// boundaries (terminal, export writers, web clients) convert, and so do the
// program's own literals: source files are UTF-8, so a Polish message is
// written `pl("Zakończyć pracę?")` and reaches the program as CP852.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp852.h"

namespace xb {

// The characters of the code page (platform/cp852.h): byte <-> Unicode,
// CP852 <-> UTF-8 text.
using plat::cp852_to_unicode;
using plat::cp852_to_utf8;
using plat::unicode_to_cp852;
using plat::utf8_to_cp852;

// The whole code page as Windows-1250, byte for byte: every character the
// two code pages share keeps its identity; the characters Windows-1250
// lacks (box drawing, shades, the block) become their nearest plain form:
// the single horizontal line the dash 0x97 and the single vertical line
// "|" (as CPXCHANGE exchanges them), double lines "=" and "|", corners and
// junctions "+", shades and blocks "#".  Used by the writers of files in
// Windows-1250 (CSV); CPXCHANGE stays the exchange of the Polish letters.
const std::array<uint8_t, 256>& cp852_to_cp1250_table();
std::string cp852_to_cp1250(std::string_view cp852);

// A program literal written in UTF-8, as CP852.
inline std::string pl(std::string_view utf8) { return utf8_to_cp852(utf8); }

}  // namespace xb
