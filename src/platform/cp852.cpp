// The characters of code page 852 (see platform/cp852.h).
#include "platform/cp852.h"

#include <unordered_map>

namespace plat {
namespace {

// 0x80-0xFF of code page 852.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Screen glyphs of the control bytes 0x00-0x1F.
constexpr char16_t kGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Screen glyph of byte 0x7F, kept apart because kGlyphs covers only 0x00-0x1F.
constexpr char16_t kGlyphDel = 0x2302;

// Builds the Unicode-to-byte map once, on first use. Byte 0 is skipped because its glyph is below
// 0x80, which unicode_to_cp852 answers before looking here. The high table is stored by assignment
// after the glyphs were emplaced, so a character that both tables hold maps to its high byte.
const std::unordered_map<char32_t, uint8_t>& reverse_map() {
  static const auto* m = [] {
    auto* r = new std::unordered_map<char32_t, uint8_t>;
    for (int i = 1; i < 32; ++i) r->emplace(kGlyphs[i], uint8_t(i));
    r->emplace(kGlyphDel, uint8_t(0x7F));
    for (int i = 0; i < 128; ++i) (*r)[kHigh[i]] = uint8_t(0x80 + i);  // § prefers 0xF5
    return r;
  }();
  return *m;
}

// Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four. For
// 0x0142, 0x0142 >> 6 = 5 gives 0xC5 and 0x0142 & 0x3F = 0x02 gives 0x82.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t cp852_to_unicode(uint8_t b, bool glyphs) {
  if (b >= 0x80) return kHigh[b - 0x80];
  if (glyphs) {
    if (b < 0x20) return kGlyphs[b];
    if (b == 0x7F) return kGlyphDel;
  }
  return b;
}

int unicode_to_cp852(char32_t c) {
  if (c < 0x80) return int(c);
  auto it = reverse_map().find(c);
  return it == reverse_map().end() ? -1 : it->second;
}

std::string cp852_to_utf8(std::string_view s, bool glyphs) {
  std::string out;
  // The extra quarter is only a capacity hint for bytes at or above 0x80, which grow to two or
  // three UTF-8 bytes.
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char b : s) put_utf8(out, cp852_to_unicode(b, glyphs));
  return out;
}

// Decodes leniently. A bad lead byte or a bad continuation byte gives one `missing` and moves on
// by one byte, so each stray continuation byte that follows gives another. A sequence cut off by
// the end gives one `missing` and ends the text. Overlong forms are decoded rather than refused.
std::string utf8_to_cp852(std::string_view s, char missing) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    char32_t c;
    int n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { out += missing; ++i; continue; }
    if (i + n > s.size()) { out += missing; break; }
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char cb = s[i + k];
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) { out += missing; ++i; continue; }
    i += n;
    // Characters below 0x80 pass straight through. Others are looked up in reverse_map, and -1
    // becomes `missing`.
    int m = unicode_to_cp852(c);
    out += m < 0 ? missing : char(m);
  }
  return out;
}

bool is_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    int n;
    char32_t c, least;
    // C0 and C1 are left out because they can only start overlong two-byte forms. `least` below
    // catches overlong three- and four-byte forms, and F4 leads past U+10FFFF fail the range
    // check.
    if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; least = 0x80; }
    else if ((b & 0xF0) == 0xE0) { n = 3; c = b & 0x0F; least = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; c = b & 0x07; least = 0x10000; }
    else return false;
    if (i + size_t(n) > s.size()) return false;
    for (int k = 1; k < n; ++k) {
      const unsigned char cb = s[i + size_t(k)];
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += size_t(n);
  }
  return true;
}

bool utf8_to_cp852_exact(std::string_view utf8, std::string* out) {
  if (!is_utf8(utf8)) return false;
  // Characters the code page lacks, and the screen glyphs that map onto
  // control bytes, do not come back as the same bytes.
  std::string cp = utf8_to_cp852(utf8, '?');
  // A character the code page lacks fails here, because its `?` does not convert back to it, while
  // a real `?` in the text round-trips.
  if (cp852_to_utf8(cp) != utf8) return false;
  *out = std::move(cp);
  return true;
}

}  // namespace plat
