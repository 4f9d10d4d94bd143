// The characters of code page 852, the one text encoding inside the
// program (xbase/cp852.h gives them to the runtime).  The path layer needs
// them below the runtime: host file names are UTF-8 (paths.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The Unicode character shown for a CP852 byte.  With `glyphs` the control
// bytes 0x01-0x1F and 0x7F show their screen glyphs (0x10 ►, 0x1F ▼, 0x18 ↑,
// 0x19 ↓ ...); without, they map to themselves.
char32_t cp852_to_unicode(uint8_t byte, bool glyphs = false);

// The CP852 byte for a Unicode character, or -1 when the code page has none.
// Both the plain control codes and their glyphs map back to the control byte.
int unicode_to_cp852(char32_t c);

std::string cp852_to_utf8(std::string_view cp852, bool glyphs = false);

// Characters the code page lacks become `missing`.
std::string utf8_to_cp852(std::string_view utf8, char missing = '?');
// The UTF-8 bytes of one code point appended to `out`.
void put_utf8(std::string& out, char32_t c);

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool is_utf8(std::string_view s);

// The exact CP852 form of a UTF-8 text: true and `*out` set when `utf8` is
// well-formed and every character is one CP852 has, so that converting back
// gives the same bytes; false otherwise (`*out` untouched).
bool utf8_to_cp852_exact(std::string_view utf8, std::string* out);

// UTF-8 text whose letters are written decomposed (a base letter and a
// combining mark, as some file systems keep names) with those the code page
// has composed again: true and `*out` set when anything was composed.
bool compose_letters(std::string_view utf8, std::string* out);

}  // namespace plat
