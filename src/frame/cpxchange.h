// Code-page exchange for text that leaves or enters the program.
//
// Text inside the program is code page 852.  Where it crosses to Windows-1250,
// ISO-8859-2, Mazovia, plain ASCII or the printers' overstrike form, only the
// 18 Polish letters and the two single box lines are exchanged, byte for byte,
// through one fixed table; every other byte passes unchanged.  This is not a
// general character-set converter and never produces UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// One row of 20 bytes per code page 1-6.  Columns: ą ć ę ł ń ó ś ź ż, the
// single horizontal and vertical box lines, then Ą Ć Ę Ł Ń Ó Ś Ź Ż.
// Row 3 holds the accent marks of the overstrike form, row 4 the base letters.
inline constexpr std::array<std::array<uint8_t, kCpPositions>, 6> kCpRows = {{
    // 1 Windows-1250
    {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF, 0x97,
     0x7C, 0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF},
    // 2 code page 852
    {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE, 0xC4,
     0xB3, 0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD},
    // 3 overstrike accent marks
    {',', '\'', ',', '/', '\'', '\'', '\'', '\'', '\'', 0xC4,
     0xB3, ',', '\'', ',', '/', '\'', '\'', '\'', '\'', '\''},
    // 4 plain ASCII base letters
    {'a', 'c', 'e', 'l', 'n', 'o', 's', 'z', 'z', 0xC4,
     0xB3, 'A', 'C', 'E', 'L', 'N', 'O', 'S', 'Z', 'Z'},
    // 5 ISO-8859-2
    {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF, 0xC4,
     0xB3, 0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF},
    // 6 Mazovia
    {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0xC4,
     0xB3, 0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1},
}};

// The table byte of `position` (0-19) in the row of `code_page` (1-6).
constexpr unsigned char cp_table_byte(int code_page, int position) {
  return kCpRows[size_t(code_page - 1)][size_t(position)];
}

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
