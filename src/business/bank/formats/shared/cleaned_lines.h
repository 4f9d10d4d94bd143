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

namespace biz::bank {

// `f` gets each of the first `n` lines of `cleaned` wrapped at `width`,
// the empty ones past the last included: what `for_each_line` gives for a
// text `append_clean_element` made.
template <class F>
void each_cleaned_line(std::string_view cleaned, size_t width, size_t n, F&& f) {
  if (width == 0 || (!cleaned.empty() && std::memchr(cleaned.data(), 0x8d, cleaned.size()) != nullptr)) {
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
    const void* blank = memrchr(cleaned.data(), ' ', width + 1);
    const size_t at = blank == nullptr ? 0 : size_t(static_cast<const char*>(blank) - cleaned.data());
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
// soft line end it sees itself).  16 bytes at a time.
inline bool single_blanked(std::string_view text) {
  const char* const p = text.data();
  const size_t n = text.size();
  if (n == 0) return true;
  if (p[0] == ' ' || p[n - 1] == ' ') return false;
  unsigned before = 0;  // the byte before the piece is a blank
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    const unsigned controls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v)));
    if (controls != 0 || (blanks & ((blanks << 1) | before)) != 0) return false;
    before = blanks >> 15;
  }
#endif
  for (; i < n; ++i) {
    const unsigned blank = p[i] == ' ' ? 1u : 0u;
    if (static_cast<unsigned char>(p[i]) < 0x20 || (blank & before) != 0) return false;
    before = blank;
  }
  return true;
}

// The cleaned text element at `out[at..]` (as `append_clean_element`
// appended it) turned in place into its first `n` lines wrapped at
// `width`, each followed by `mark`: the blank that ends a line becomes the
// mark, what follows the last line goes, and the empty lines past the
// last are marks alone.  The same bytes as appending each line of
// `each_cleaned_line` and the mark, without a copy of the text.
inline void mark_lines_in_place(std::string& out, size_t at, size_t width, size_t n, char mark) {
  const std::string_view text(out.data() + at, out.size() - at);
  if (width == 0 || (!text.empty() && std::memchr(text.data(), 0x8d, text.size()) != nullptr)) {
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
    const void* blank = memrchr(out.data() + p + 1, ' ', width);
    if (blank == nullptr) {
      out.insert(p + width, 1, mark);
      p += width + 1;
    } else {
      const size_t cut = size_t(static_cast<const char*>(blank) - out.data());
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
// answers where the lines end.
inline char* mark_lines_at(char* at, char* end, size_t width, size_t n, char mark) {
  char* p = at;
  size_t i = 0;
  while (i < n && p < end) {
    ++i;
    if (size_t(end - p) <= width) {
      *end++ = mark;
      p = end;
      break;
    }
    // The last blank at or before the width ends the line; a word longer
    // than the line is cut at the width.
    void* const blank = memrchr(p + 1, ' ', width);
    if (blank == nullptr) {
      std::memmove(p + width + 1, p + width, size_t(end - p) - width);
      p[width] = mark;
      ++end;
      p += width + 1;
    } else {
      char* const cut = static_cast<char*>(blank);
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
