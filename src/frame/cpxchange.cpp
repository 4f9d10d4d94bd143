/*
 * Exchanges the Polish letters and box lines between code pages by table position.
 * make_position_index turns each row of kCpRows into a byte-to-position lookup at compile time.
 * CPXCHANGE maps each byte through the source row's lookup into the target row, and CPSTRIPCTRL
 * removes the backspace pairs that the overstrike target adds.
 */
#include "frame/cpxchange.h"

#include <array>
#include <cstdint>

namespace frame {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;

bool valid_page(int cp) { return cp >= kCpWin1250 && cp <= kCpMazovia; }

using PositionIndex = std::array<int8_t, 256>;

// For every code page and byte, the byte's first position in the page's row
// (the first match wins), or -1.
constexpr std::array<PositionIndex, 6> make_position_index() {
  std::array<PositionIndex, 6> index{};
  for (size_t r = 0; r < kCpRows.size(); ++r) {
    index[r].fill(-1);
    // Filled from the last position down so the lowest position is written last; a byte repeated
    // in a row, such as 'z' in the ASCII row, maps to its first column.
    for (int i = kCpPositions - 1; i >= 0; --i) index[r][kCpRows[r][size_t(i)]] = int8_t(i);
  }
  return index;
}
constexpr std::array<PositionIndex, 6> kFirstPosition = make_position_index();

}  // namespace

std::string CPXCHANGE(std::string_view text, int from, int to, long* added) {
  if (added) *added = 0;
  if (text.empty() || !valid_page(from) || !valid_page(to)) return std::string(text);

  const auto& dst = kCpRows[to - 1];
  const auto& base = kCpRows[kCpAscii - 1];
  const PositionIndex& pos = kFirstPosition[size_t(from - 1)];
  const bool overstrike = to == kCpOverstrike;

  size_t length = text.size();
  // Each exchanged byte becomes three in the overstrike form, so the exact length is counted
  // before reserving.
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
      // From page 2, 0xA5 at position 0 becomes 'a', backspace, ','.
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
      // A control byte at the very end has no follower, so it counts as one removed byte.
      ++i;  // the byte that follows goes with it
      continue;
    }
    out.push_back(char(c));
  }
  if (removed) *removed = long(text.size()) - long(out.size());
  return out;
}

}  // namespace frame
