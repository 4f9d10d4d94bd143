#include "frame/cpxchange.h"

#include <array>
#include <cstdint>

namespace frame {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;

// One row of 20 bytes per code page 1-6.  Columns: ą ć ę ł ń ó ś ź ż, the
// single horizontal and vertical box lines, then Ą Ć Ę Ł Ń Ó Ś Ź Ż.
// Row 3 holds the accent marks of the overstrike form, row 4 the base letters.
constexpr std::array<std::array<uint8_t, kCpPositions>, 6> kRows = {{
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

bool valid_page(int cp) { return cp >= kCpWin1250 && cp <= kCpMazovia; }

using PositionIndex = std::array<int8_t, 256>;

// For every code page and byte, the byte's first position in the page's row
// (the first match wins), or -1.
constexpr std::array<PositionIndex, 6> make_position_index() {
  std::array<PositionIndex, 6> index{};
  for (size_t r = 0; r < kRows.size(); ++r) {
    index[r].fill(-1);
    for (int i = kCpPositions - 1; i >= 0; --i) index[r][kRows[r][size_t(i)]] = int8_t(i);
  }
  return index;
}
constexpr std::array<PositionIndex, 6> kFirstPosition = make_position_index();

}  // namespace

unsigned char cp_table_byte(int code_page, int position) {
  return kRows[code_page - 1][position];
}

std::string CPXCHANGE(std::string_view text, int from, int to, long* added) {
  if (added) *added = 0;
  if (text.empty() || !valid_page(from) || !valid_page(to)) return std::string(text);

  const auto& dst = kRows[to - 1];
  const auto& base = kRows[kCpAscii - 1];
  const PositionIndex& pos = kFirstPosition[size_t(from - 1)];
  const bool overstrike = to == kCpOverstrike;

  size_t length = text.size();
  if (overstrike)
    for (unsigned char c : text)
      if (pos[c] >= 0) length += 2;

  std::string out;
  out.reserve(length);
  for (unsigned char c : text) {
    int p = pos[c];
    if (p < 0) {
      out.push_back(char(c));
      continue;
    }
    if (overstrike) {
      out.push_back(char(base[p]));
      out.push_back(char(kBackspace));
    }
    out.push_back(char(dst[p]));
  }
  if (added) *added = long(out.size()) - long(text.size());
  return out;
}

std::string CPSTRIPCTRL(std::string_view text, bool drop_backspace, bool drop_escape,
                        long* removed) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = uint8_t(text[i]);
    if ((c == kBackspace && drop_backspace) || (c == kEscape && drop_escape)) {
      ++i;  // the byte that follows goes with it
      continue;
    }
    out.push_back(char(c));
  }
  if (removed) *removed = long(text.size()) - long(out.size());
  return out;
}

}  // namespace frame
