// The turns of a cleaning's kept bytes (turned_cleaning.h).
#include "business/bank/formats/shared/turned_cleaning.h"

#include "business/bank/formats/shared/export_file.h"

namespace biz::bank {

ByteTurn byte_turn(bool upper_case, int code_page) {
  ByteTurn t;
  t.upper = upper_case;
  t.usable = code_page == kCpUnchanged || code_page == kCpWindows1250 || code_page == kCpPlainAscii ||
             code_page == kCpIso88592 || code_page == kCpMazoviaPage;
  t.keeps_blanks = true;
  // Every byte turned as a line's bytes are: upper case, then the code page.
  char bytes[256];
  for (unsigned b = 0; b < 256; ++b) bytes[b] = char(b);
  if (upper_case) upper_in_place(bytes, sizeof bytes);
  code_page_in_place(bytes, sizeof bytes, code_page);
  for (unsigned b = 0; b < 256; ++b) {
    const uint8_t to = uint8_t(bytes[b]);
    t.to[b] = to;
    if (b < 0x80) {
      // Below 0x80 a turn is a-z to A-Z or nothing.
      const unsigned plain = upper_case && b >= 'a' && b <= 'z' ? b - 0x20 : b;
      if (to != plain) t.usable = false;
    } else {
      if (to != b) t.turns_high = true;
      if (to == ' ') t.keeps_blanks = false;
    }
  }
  return t;
}

void turn_in_place(char* p, size_t n, const ByteTurn* turn) {
  if (turn == nullptr) return;
  for (char* const end = p + n; p != end; ++p) *p = char(turn->to[uint8_t(*p)]);
}

bool turned_shuffles() {
#if defined(ZV_TURNED_SHUFFLE)
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has;
#else
  return false;
#endif
}

}  // namespace biz::bank
