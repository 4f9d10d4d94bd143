// Code-page exchange for text that leaves or enters the program.
//
// Text inside the program is code page 852.  Where it crosses to Windows-1250,
// ISO-8859-2, Mazovia, plain ASCII or the printers' overstrike form, only the
// 18 Polish letters and the two single box lines are exchanged, byte for byte,
// through one fixed table; every other byte passes unchanged.  This is not a
// general character-set converter and never produces UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frame {

// Code-page numbers of the exchange table.
enum CodePage : int {
  kCpNone = 0,        // text returned unchanged
  kCpWin1250 = 1,
  kCp852 = 2,         // the internal one
  kCpOverstrike = 3,  // base letter, backspace, accent mark
  kCpAscii = 4,       // base letter without its accent
  kCpIso8859_2 = 5,
  kCpMazovia = 6,
};

inline constexpr int kCpPositions = 20;

// The table byte of `position` (0-19) in the row of `code_page` (1-6).
unsigned char cp_table_byte(int code_page, int position);

// Converts `text` from code page `from` to code page `to`.  An empty text, a
// `from` or `to` of 0, or a code page outside 1-6 gives the text unchanged.
// Each byte is looked up in the row of `from` (first match wins) and replaced
// by the byte of that position in the row of `to`; for `to` 3 the base letter
// and a backspace come first.  `added` (optional) receives how many bytes
// longer the result is than `text` (2 per exchanged byte for `to` 3, else 0).
std::string CPXCHANGE(std::string_view text, int from, int to, long* added = nullptr);

// Removes every backspace together with the byte after it (`drop_backspace`)
// and every escape together with the byte after it (`drop_escape`); undoes the
// overstrike form and strips two-byte printer escapes.  `removed` (optional)
// receives the number of bytes removed.
std::string CPSTRIPCTRL(std::string_view text, bool drop_backspace, bool drop_escape,
                        long* removed = nullptr);

}  // namespace frame
