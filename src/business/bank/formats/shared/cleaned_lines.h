// Lines of a cleaned text element, cut without a second look at the text.
//
// A text element cleaned by `append_clean_element` is trimmed, has single
// blanks between its words and no byte below 0x20, so its lines are cut
// with one backward search for a blank a line: no trimming, no scan for a
// CR or LF.  A text holding the soft line end 0x8d goes through
// `for_each_line`, which cuts it as the runtime's word wrap does.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/turned_cleaning.h"

namespace biz::bank {

// The last byte `c` of the `n` bytes at `p` (nullptr when they hold none),
// and whether they hold one: memrchr and memchr without a call, 16 bytes
// at a time from the end; the first bytes of a text longer than a piece
// as its first 16 (those seen already left out), a shorter text read as
// one piece.  Never a byte outside the `n`.
inline const char* last_byte(const char* p, size_t n, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  const char* end = p + n;
  for (; end - p >= 16; end -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    if (m != 0) return end - 16 + (31 - __builtin_clz(m));
  }
  const size_t left = size_t(end - p);
  if (left == 0) return nullptr;
  const __m128i v = n >= 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)) : short_piece_of(p, left);
  const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) & ((1u << left) - 1);
  return m == 0 ? nullptr : p + (31 - __builtin_clz(m));
#else
  return n == 0 ? nullptr : static_cast<const char*>(memrchr(p, c, n));
#endif
}
inline bool holds_byte(const char* p, size_t n, char c) { return last_byte(p, n, c) != nullptr; }

// `f` gets each of the first `n` lines of `cleaned` wrapped at `width`,
// the empty ones past the last included: what `for_each_line` gives for a
// text `append_clean_element` made.
template <class F>
void each_cleaned_line(std::string_view cleaned, size_t width, size_t n, F&& f) {
  if (width == 0 || holds_byte(cleaned.data(), cleaned.size(), char(0x8d))) {
    for_each_line(cleaned, width, n, f);
    return;
  }
  size_t i = 0;
  for (; i < n && !cleaned.empty(); ++i) {
    if (cleaned.size() <= width) {
      f(cleaned);
      cleaned = {};
      continue;
    }
    // The last blank at or before the width ends the line; a word longer
    // than the line is cut at the width.
    const char* const blank = last_byte(cleaned.data(), width + 1, ' ');
    const size_t at = blank == nullptr ? 0 : size_t(blank - cleaned.data());
    if (at == 0) {
      f(cleaned.substr(0, width));
      cleaned.remove_prefix(width);
    } else {
      f(cleaned.substr(0, at));
      cleaned.remove_prefix(at + 1);
    }
  }
  for (; i < n; ++i) f(std::string_view());
}

// Whether `each_cleaned_line` cuts `text` as `for_each_line` does: no
// blank at either end, no two blanks together and no byte below 0x20 (the
// soft line end it sees itself).  16 bytes at a time: a text shorter than
// a piece is read as one, a longer one ends with its last 16 bytes.
#if defined(__SSE2__)
namespace cleaned_detail {
// The bytes of a piece that break the rule: those below 0x20 and the
// blanks that follow a blank (`before`: the byte before the piece is one),
// of the bytes at the set bits of `valid`.
inline unsigned unblanked(__m128i v, unsigned valid, unsigned before) {
  const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  const unsigned controls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v)));
  return (controls | (blanks & ((blanks << 1) | before))) & valid;
}
}  // namespace cleaned_detail
#endif

inline bool single_blanked(std::string_view text) {
  const char* const p = text.data();
  const size_t n = text.size();
  if (n == 0) return true;
  if (p[0] == ' ' || p[n - 1] == ' ') return false;
#if defined(__SSE2__)
  using cleaned_detail::unblanked;
  if (n < 16) return unblanked(short_piece_of(p, n), (1u << n) - 1, 0) == 0;
  unsigned before = 0;  // the byte before the piece is a blank
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (unblanked(v, 0xffffu, before) != 0) return false;
    before = unsigned(p[i + 15] == ' ');
  }
  // The last 16 bytes again: the pair of bytes across their start lies in
  // what was looked at already.
  return i == n || unblanked(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), 0xffffu, 0) == 0;
#else
  unsigned before = 0;  // the byte before is a blank
  for (size_t i = 0; i < n; ++i) {
    const unsigned blank = p[i] == ' ' ? 1u : 0u;
    if (static_cast<unsigned char>(p[i]) < 0x20 || (blank & before) != 0) return false;
    before = blank;
  }
  return true;
#endif
}

// The cleaned text element at `out[at..]` (as `append_clean_element`
// appended it) turned in place into its first `n` lines wrapped at
// `width`, each followed by `mark`: the blank that ends a line becomes the
// mark, what follows the last line goes, and the empty lines past the
// last are marks alone.  The same bytes as appending each line of
// `each_cleaned_line` and the mark, without a copy of the text.
inline void mark_lines_in_place(std::string& out, size_t at, size_t width, size_t n, char mark) {
  const std::string_view text(out.data() + at, out.size() - at);
  if (width == 0 || holds_byte(text.data(), text.size(), char(0x8d))) {
    const std::string cleaned(text);
    out.resize(at);
    for_each_line(cleaned, width, n, [&out, mark](std::string_view l) {
      out += l;
      out += mark;
    });
    return;
  }
  size_t p = at, i = 0;
  while (i < n && p < out.size()) {
    ++i;
    if (out.size() - p <= width) {
      out += mark;
      p = out.size();
      break;
    }
    // The last blank at or before the width ends the line; a word longer
    // than the line is cut at the width.
    const char* const blank = last_byte(out.data() + p + 1, width, ' ');
    if (blank == nullptr) {
      out.insert(p + width, 1, mark);
      p += width + 1;
    } else {
      const size_t cut = size_t(blank - out.data());
      out[cut] = mark;
      p = cut + 1;
    }
  }
  out.resize(p);
  for (; i < n; ++i) out += mark;
}

// `mark_lines_in_place` by pointer: the cleaned text at [at, end) (no soft
// line end in it) turned in place into its first `n` lines wrapped at
// `width`, each followed by `mark`, with room for `n` bytes more after it;
// answers where the lines end.  `source`, when given, holds the text's
// bytes as they came, as many and in the same places (a cleaning that kept
// them all): the blanks are looked for there, not in the line just
// written (its bytes are not ready to be loaded 16 at a time so soon).
inline char* mark_lines_at(char* at, char* end, size_t width, size_t n, char mark, const char* source = nullptr) {
  char* p = at;
  size_t i = 0;
  // Each mark put between two bytes of a word moves the rest of the line
  // a byte on from its place in `source`.
  size_t moved = 0;
  while (i < n && p < end) {
    ++i;
    if (size_t(end - p) <= width) {
      *end++ = mark;
      p = end;
      break;
    }
    // The last blank at or before the width ends the line; a word longer
    // than the line is cut at the width.
    const char* const look = source != nullptr ? source + (p + 1 - at) - moved : p + 1;
    const char* const blank = last_byte(look, width, ' ');
    if (blank == nullptr) {
      std::memmove(p + width + 1, p + width, size_t(end - p) - width);
      p[width] = mark;
      ++end;
      ++moved;
      p += width + 1;
    } else {
      char* const cut = p + 1 + (blank - look);
      *cut = mark;
      p = cut + 1;
    }
  }
  for (; i < n; ++i) *p++ = mark;
  return p;
}

// Whether `text` is its own cleaning by `rule` (blanks squeezed, as
// `append_clean_element` cleans): it holds no blank, no byte below 0x20
// and no byte the rule drops, so it can be written as it is.
#if defined(__SSE2__)
namespace cleaned_detail {
// `clean_as_is` of a text of 16 bytes or more, `kLanes` listed bytes
// compared (the rule's lanes loaded once, not a piece).
template <size_t kLanes>
inline bool as_is_pieces(const char* p, const char* end, const CleanRule& rule) {
  __m128i lane[kLanes];
  for (size_t i = 0; i < kLanes; ++i) lane[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(i)));
  // The last piece overlaps the one before it when the text is not a
  // whole number of pieces.
  for (const char* at = p;; at += 16) {
    if (end - at < 16) at = end - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // The bytes up to 0x20 (the blank and those below it), then the listed ones.
    __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
    for (size_t i = 0; i < kLanes; ++i) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, lane[i]));
    if (_mm_movemask_epi8(m) != 0) return false;
    if (end - at == 16) return true;
  }
}
}  // namespace cleaned_detail
#endif

inline bool clean_as_is(std::string_view text, const CleanRule& rule) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // The fifth listed byte is compared only where a rule lists five.
  if (rule.listed() && text.size() >= 16)
    return rule.lists_five() ? cleaned_detail::as_is_pieces<5>(p, end, rule)
                                : cleaned_detail::as_is_pieces<4>(p, end, rule);
#endif
  for (; p != end; ++p)
    if (rule.kind(*p) != CleanRule::kKeep) return false;
  return true;
}

}  // namespace biz::bank
