// Small pieces the writers of the second group share: a transfer's cleaned
// text, its grosze, fixed-width fields and wrapped lines.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"
#include "xbase/value.h"

namespace biz::bank::part2 {

// Element `n` of the transfer without the bytes of `drop` and below 0x20,
// trimmed and its runs of blanks reduced to one again (a separator taken
// out between two blanks leaves one).
// (The cleaning itself trims and reduces the runs.)
inline std::string text(const xb::Value& t, int n, std::string_view drop = {}) { return clean_element(t, n, drop); }
// The same into `s` (cleared first), kept from transfer to transfer.
inline std::string_view text_into(std::string& s, const xb::Value& t, int n, std::string_view drop = {}) {
  s.clear();
  append_clean_element(s, t, n, drop);
  return s;
}

// Element `n` cleaned as `text` does, its first `most` bytes appended.
inline void append_clean_first(std::string& out, const xb::Value& t, int n, std::string_view drop, size_t most) {
  const size_t at = out.size();
  append_clean_element(out, t, n, drop);
  if (out.size() - at > most) out.resize(at + most);
}

// The same two with a rule made once (the writers' own, at namespace scope).
inline std::string_view text_into(std::string& s, const xb::Value& t, int n, const CleanRule& rule) {
  s.clear();
  append_clean_element(s, t, n, rule);
  return s;
}
inline void append_clean_first(std::string& out, const xb::Value& t, int n, const CleanRule& rule, size_t most) {
  const size_t at = out.size();
  append_clean_element(out, t, n, rule);
  if (out.size() - at > most) out.resize(at + most);
}

// The rules the writers of the group clean their values with.
inline constexpr CleanRule kBar{"|"}, kBarAndBlanks{"| "}, kSemicolon{";"}, kColon{":"}, kColonAndBlanks{": "},
    kBlanks{" "};

// Each of `parts` appended in turn.
template <class... Parts>
void append_all(std::string& out, const Parts&... parts) {
  (out.append(std::string_view(parts)), ...);
}

// The transfer's amount in grosze (checked for the run before the file opened).
inline int64_t grosze_of(const xb::Value& t, int n = kAmount) {
  if (!t.is_array() || n < 1 || t.items().size() < size_t(n)) return 0;
  const xb::Value& v = t.items()[size_t(n) - 1];
  return v.is_num() ? grosze_or_0(v.num()) : 0;
}

// Element `n` of the transfer itself (no copy); nullptr past its end.
inline const xb::Value* item(const xb::Value& t, int n) {
  if (!t.is_array() || n < 1 || t.items().size() < size_t(n)) return nullptr;
  return &t.items()[size_t(n) - 1];
}

// A transfer's elements, looked up once for the few a writer reads.
class Elements {
 public:
  explicit Elements(const xb::Value& t) {
    if (t.is_array()) {
      at_ = t.items().data();
      size_ = t.items().size();
    }
  }
  // Element `n` (from 1 up) itself; nullptr past the transfer's end.
  const xb::Value* operator[](int n) const { return size_t(n - 1) < size_ ? at_ + (n - 1) : nullptr; }
  // `room_for` the transfer.
  size_t room_for(std::initializer_list<int> elements, size_t fixed) const {
    size_t n = fixed + 16 * elements.size();
    for (const int e : elements)
      if (const xb::Value* v = (*this)[e]; v && v->is_str()) n += v->str().size();
    return n;
  }

 private:
  const xb::Value* at_ = nullptr;
  size_t size_ = 0;
};

// A transfer's date in one picture, made again only when the date is not
// the last one's (the transfers of a run mostly share their date).
class DateText {
 public:
  explicit DateText(std::string_view picture) : picture_(picture) {}
  void append(std::string& out, const xb::Value& t) { out += of(t); }
  const std::string& of(const xb::Value& t) {
    const xb::Value* d = item(t, kDate);
    // Anything but a date is written as the empty date's blanks: one key for all.
    const int64_t key = d && d->is_date() ? int64_t(d->date().jd) : int64_t(1) << 40;
    if (key != key_) {
      text_.clear();
      append_date(text_, d ? *d : xb::Value(), picture_);
      key_ = key;
    }
    return text_;
  }

 private:
  std::string_view picture_;
  std::string text_;
  int64_t key_ = -(int64_t(1) << 40);  // no date made yet
};

// The room a line needs for text elements `elements` of a transfer as
// they are cleaned (each at most its bytes, and 16 bytes of slack the
// cleaning writes past its end) besides `fixed` bytes of its own.
inline size_t room_for(const xb::Value& t, std::initializer_list<int> elements, size_t fixed) {
  size_t n = fixed;
  for (const int e : elements) {
    const xb::Value* v = item(t, e);
    n += (v && v->is_str() ? v->str().size() : 0) + 16;
  }
  return n;
}

// --- values the cleaning keeps as they are --------------------------------
// Most text values hold nothing a cleaning changes: no byte below 0x20,
// none of the bytes the writer drops, no blank beside a blank or at either
// end.  Such a value is copied as it is, 16 bytes at a time with one look
// at each piece; any other goes through the cleaning itself.

// A text's buffer holds at least 16 bytes (its capacity, never below 15,
// and the ending zero), so a short text is read as one piece.
static_assert(std::string().capacity() >= 15);

// Always inlined where a writer cleans a value, so the lanes of its rule
// (made at compile time) are known there.
#define ZV_PART2_INLINE inline __attribute__((always_inline))

#if defined(__SSE2__)
// The bytes of the piece `v` a cleaning by `rule` takes out (bit i for
// byte i): those below 0x20 and those the rule lists.
ZV_PART2_INLINE unsigned dropped_bytes(__m128i v, const CleanRule& rule) {
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  // A rule lists at most `kMostListed` bytes; the lanes past them hold 0,
  // which the look below 0x20 covers.
  for (size_t i = 0; i < CleanRule::kMostListed && rule.lane(i)[0] != 0; ++i)
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(i)))));
  return unsigned(_mm_movemask_epi8(m));
}

// The bytes of the piece `v` a cleaning by `rule` changes or looks at
// again: those it takes out, and each blank after a blank (`before`: 1
// when the byte before the piece is a blank).
ZV_PART2_INLINE unsigned changed_bytes(__m128i v, const CleanRule& rule, unsigned before) {
  const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  return dropped_bytes(v, rule) | (blanks & ((blanks << 1) | before));
}

// Each 16-byte piece of the text `s` (at least one byte) to `piece(v, n)`
// in turn while `more()` answers true: a text shorter than a piece is one
// piece of its bytes (read from its buffer), a longer one ends with the
// bytes left after its whole pieces, moved down to a piece's start (n
// below 16).  False as soon as a piece answers false.
template <class Piece, class More>
ZV_PART2_INLINE bool each_piece(const std::string& s, Piece&& piece, More&& more) {
  const char* const p = s.data();
  const size_t size = s.size();
  const auto read = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  if (size < 16) return piece(read(p), unsigned(size));
  size_t at = 0;
  for (; at + 16 <= size && more(); at += 16)
    if (!piece(read(p + at), 16u)) return false;
  if (at == size || !more()) return true;
  // The text's last 16 bytes moved down by 16 - n in registers, not
  // stored and read back at an offset (a load that waits for the stores
  // before it).
  const unsigned n = unsigned(size - at);
  return piece(bytes_from(read(p + size - 16), 16 - n), n);
}
#endif

#if defined(__SSE2__)
// The bytes of a piece written at `w` from 0x80 up (bit i of `high` for
// byte i) turned into the code page of `turn`.
ZV_PART2_INLINE void turn_high(char* w, unsigned high, const TextTable& turn) {
  for (; high != 0; high &= high - 1) {
    char& c = w[__builtin_ctz(high)];
    c = turn.turned(c);
  }
}
#endif

// The `n` bytes at `p` (16 readable from each place) turned into the code
// page of `turn`: only the bytes from 0x80 up are looked up.
ZV_PART2_INLINE void turn_in_place(char* p, size_t n, const TextTable& turn) {
#if defined(__SSE2__)
  for (size_t at = 0; at < n; at += 16) {
    const unsigned high = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))));
    turn_high(p + at, n - at >= 16 ? high : high & ((1u << (n - at)) - 1), turn);
  }
#else
  turn.turn_in_place(p, n);
#endif
}

// The first `most` bytes of `s` cleaned by `rule` (as `clean_element_first_to`
// writes them), written at `w` (room for min(its bytes, `most`) and 16 more)
// when the cleaning keeps them as they are: answers their end, or nullptr
// when it does not (then what was written at `w` means nothing).  With
// `turn`, the bytes written are turned into its code page.
ZV_PART2_INLINE char* copy_if_clean([[maybe_unused]] char* w, const std::string& s,
                                    [[maybe_unused]] const CleanRule& rule, size_t most = SIZE_MAX,
                                    [[maybe_unused]] const TextTable* turn = nullptr) {
  const size_t n = std::min(s.size(), most);
  if (n == 0) return w;
#if defined(__SSE2__)
  const char* const p = s.data();
  // The last byte kept may not be a blank (the cleaning would drop it, or
  // its cut may end on it).
  if (p[n - 1] == ' ' || !rule.listed()) return nullptr;
  const auto piece = [p](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  const auto store = [w](size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at), v); };
  if (n < 16) {
    const __m128i v = piece(0);
    if ((changed_bytes(v, rule, 1) & ((1u << n) - 1)) != 0) return nullptr;
    store(0, v);
    if (turn) turn_high(w, unsigned(_mm_movemask_epi8(v)) & ((1u << n) - 1), *turn);
    return w + n;
  }
  // The look ends at the first piece the cleaning changes.
  unsigned before = 1;  // a first blank is dropped
  size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    const __m128i v = piece(at);
    if (changed_bytes(v, rule, before) != 0) return nullptr;
    before = unsigned(static_cast<unsigned char>(p[at + 15]) == ' ');
    store(at, v);
    if (turn) turn_high(w + at, unsigned(_mm_movemask_epi8(v)), *turn);
  }
  if (at != n) {
    // The last 16 bytes: only those not looked at yet count (the blank
    // before them is in the piece).
    const __m128i v = piece(n - 16);
    const unsigned fresh = ~((1u << (16 - (n - at))) - 1);
    if ((changed_bytes(v, rule, 0) & fresh) != 0) return nullptr;
    // Its bytes written already are written again as they were, and
    // turned again with the others.
    store(n - 16, v);
    if (turn) turn_high(w + n - 16, unsigned(_mm_movemask_epi8(v)), *turn);
  }
  return w + n;
#else
  return nullptr;  // no quick copy without 16-byte pieces: every value is cleaned
#endif
}

// Text element `n` cleaned with `rule` into `s` (`text_into`): a value the
// cleaning keeps as it is is copied (`copy_if_clean`).  Its buffer holds 16
// bytes past its end.
ZV_PART2_INLINE std::string_view cleaned(std::string& s, const xb::Value& t, int n, const CleanRule& rule) {
  const xb::Value* v = item(t, n);
  if (v && v->is_str()) {
    s.resize(v->str().size() + 16);
    if (const char* const end = copy_if_clean(s.data(), v->str(), rule)) {
      s.resize(size_t(end - s.data()));
      return s;
    }
  }
  text_into(s, t, n, rule);
  s.reserve(s.size() + 16);  // read 16 bytes past its end
  return s;
}

// Whether `s` holds a byte below 0x20 or one `rule` lists besides the
// blank: a text without one, cleaned by a rule that drops the blank, is
// the text without its blanks.
ZV_PART2_INLINE bool holds_dropped(const std::string& s, const CleanRule& rule) {
  const size_t n = s.size();
#if defined(__SSE2__)
  if (rule.listed()) {
    const char* const p = s.data();
    const auto dropped = [&rule](__m128i v) __attribute__((always_inline)) {
      __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
      for (size_t i = 0; i < CleanRule::kMostListed && rule.lane(i)[0] != 0; ++i)
        if (rule.lane(i)[0] != ' ')
          m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(i)))));
      return unsigned(_mm_movemask_epi8(m));
    };
    if (n < 16) return n != 0 && (dropped(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & ((1u << n) - 1)) != 0;
    unsigned found = 0;
    // The last piece overlaps the one before it.
    for (size_t at = 0; at < n; at += 16)
      found |= dropped(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::min(at, n - 16))));
    return found != 0;
  }
#endif
  for (const char c : s)
    if (rule.kind(c) == CleanRule::kDrop && c != ' ') return true;
  return false;
}

// Whether `s` holds a byte from 0x80 up: a text cleaned from it holds one
// only then, so a line's code page need not look at it otherwise.
ZV_PART2_INLINE bool holds_high(const std::string& s) {
  const size_t n = s.size();
#if defined(__SSE2__)
  const char* const p = s.data();
  const auto high = [p](size_t at) {
    return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))));
  };
  // A string's buffer holds at least 16 bytes (15 and the 0 after them):
  // a short one is read as one piece, the bytes past it masked off.
  if (n < 16) return (high(0) & ((1u << n) - 1)) != 0;
  unsigned found = high(n - 16);
  // The last piece overlaps the one before it.
  for (size_t at = 0; at + 16 < n; at += 16) found |= high(at);
  return found != 0;
#else
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
#endif
}

#if defined(__SSE2__)
// Bytes 0..k-1 of a piece kept, the others taken from the piece moved
// down a byte: read at `kBelow + 16 - k`.
alignas(16) constexpr unsigned char kBelow[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The bytes of the piece `v` at the bits of `gone` taken out, those after
// each moved down a byte (the last first, so those before it stay): `*n`
// (the piece's bytes) one less for each.  False when more than `most` go
// (then `v` means nothing).
ZV_PART2_INLINE bool without_bytes(__m128i& v, unsigned gone, unsigned* n, unsigned most = 16) {
  for (; gone != 0; --*n, --most) {
    if (most == 0) return false;
    const unsigned k = 31u - unsigned(__builtin_clz(gone));
    gone ^= 1u << k;
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - k));
    v = _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, _mm_srli_si128(v, 1)));
  }
  return true;
}
#endif


// The most bytes a piece of a value may lose in `clean_few_to`: each goes
// by a shift of its own (a piece that loses more is cleaned the general way).
constexpr unsigned kMostGone = 4;

// Text `s` cleaned by `rule` as `clean_element_first_to` cleans it (its
// first `most` bytes), written at `w` (room for min(its bytes, `most` + 16)
// and 16 more) and turned by `turn` when given, 16 bytes at a time: a piece
// without a byte the cleaning takes out is copied, one that loses a few has
// them taken out by shifts (`without_bytes`).  Answers the end, or nullptr
// when a piece loses more than `kMostGone` bytes or holds `stop` (a byte
// the caller treats the general way; 0 for none): then what was written at
// `w` means nothing.
ZV_PART2_INLINE char* clean_few_to(char* w, const std::string& s, const CleanRule& rule, size_t most,
                                   const TextTable* turn, char stop = 0) {
  const size_t size = s.size();
  if (size == 0) return w;
#if defined(__SSE2__)
  if (!rule.listed()) return nullptr;
  char* const begin = w;
  unsigned blank = 1;  // what was written last is a blank, or nothing was
  // A piece of `n` bytes; false when it loses too many or holds `stop`.
  const auto piece = [&](__m128i v, unsigned n) __attribute__((always_inline)) {
    const unsigned valid = (1u << n) - 1;
    if (stop != 0 && (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(stop)))) & valid) != 0)
      return false;
    const unsigned gone = dropped_bytes(v, rule) & valid;
    unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & valid;
    if (gone != 0 || (blanks & ((blanks << 1) | blank)) != 0) {
      // What the rule takes out, then each blank after a blank.
      if (!without_bytes(v, gone, &n, kMostGone)) return false;
      if (n == 0) return true;
      blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & ((1u << n) - 1);
      const unsigned squeezed = blanks & ((blanks << 1) | blank);
      if (squeezed != 0) {
        if (!without_bytes(v, squeezed, &n, kMostGone)) return false;
        if (n == 0) return true;
        blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    if (turn) turn_high(w, unsigned(_mm_movemask_epi8(v)) & ((1u << n) - 1), *turn);
    blank = (blanks >> (n - 1)) & 1u;
    w += n;
    return true;
  };
  if (!each_piece(s, piece, [&] { return size_t(w - begin) <= most; })) return nullptr;
  if (size_t(w - begin) > most) return begin + most;
  return w != begin && blank ? w - 1 : w;
#else
  return nullptr;
#endif
}

// An account written as its 26 characters in groups (two, then six of
// four, a blank between two groups) written at `w` without its blanks;
// answers the end, or nullptr when the account is not so written.
ZV_PART2_INLINE char* grouped_account_to([[maybe_unused]] char* w, [[maybe_unused]] const std::string& s) {
#if defined(__SSE2__)
  if (s.size() != 32) return nullptr;
  const char* const p = s.data();
  const auto blanks = [p](size_t at) {
    return unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), _mm_set1_epi8(' '))));
  };
  constexpr unsigned kGroups = 1u << 2 | 1u << 7 | 1u << 12 | 1u << 17 | 1u << 22 | 1u << 27;
  if ((blanks(0) | blanks(16) << 16) != kGroups) return nullptr;
  std::memcpy(w, p, 2);
  for (size_t g = 0; g < 6; ++g) std::memcpy(w + 2 + 4 * g, p + 3 + 5 * g, 4);
  return w + 26;
#else
  return nullptr;
#endif
}

// A line written in one pass straight into the export file's buffer:
// `open` takes room for it (CR LF and the slack of each value included),
// each value is put at the line's end, `close` turns the line into the
// file's code page in place, ends it with CR LF and adds it to the file.
// Made with the file's code page (one of the byte tables: 1, 4, 5 or 6),
// it turns each cleaned value into it as the value is written instead
// (what else the line holds is plain ASCII, or turned by `turn`), and
// `close` turns nothing more.
class LineInFile {
 public:
  explicit LineInFile(ExportFile& f) : f_(f) {}
  LineInFile(ExportFile& f, int code_page) : f_(f) {
    if (code_page != kCpUnchanged) turn_.emplace(kCleanControls, false, code_page);
  }
  // False once the file has failed (nothing more is written then).
  bool open(size_t most) {
    begin_ = w_ = f_.room(most + 2);
    return w_ != nullptr;
  }
  // Each put writes its bytes through a copy of the write pointer and
  // sets the pointer after them: a byte stored may alias the line itself,
  // so the pointer set last stays in a register for the next put instead
  // of being loaded again.
  void put(char c) {
    char* const w = w_;
    *w = c;
    w_ = w + 1;
  }
  void put(std::string_view s) {
    char* const w = w_;
    if (!s.empty()) std::memcpy(w, s.data(), s.size());
    w_ = w + s.size();
  }
  // A text copied by 16-byte pieces, no call made (its buffer holds 16
  // bytes from its start; the last piece overlaps the one before it): the
  // line has room for 16 bytes past its end.
  ZV_PART2_INLINE void put_text(const std::string& s) {
#if defined(__SSE2__)
    const size_t n = s.size();
    const char* const p = s.data();
    char* const w = w_;
    const auto copy = [w, p](size_t at) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    };
    if (n < 16) {
      copy(0);
    } else {
      for (size_t at = 0; at + 16 <= n; at += 16) copy(at);
      copy(n - 16);
    }
    w_ = w + n;
#else
    put(s);
#endif
  }
  // The same of bytes readable 16 past their end.
  ZV_PART2_INLINE void put_wide(std::string_view s) {
#if defined(__SSE2__)
    char* const w = w_;
    for (size_t at = 0; at < s.size(); at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)));
    w_ = w + s.size();
#else
    put(s);
#endif
  }
  void fill(size_t n, char c) {
    char* const w = w_;
    std::memset(w, c, n);
    w_ = w + n;
  }
  // Text element `n` cleaned with `rule` (`append_clean_element`).
  // A value the cleaning keeps as it is is copied (`copy_if_clean`).
  ZV_PART2_INLINE void clean(const xb::Value& t, int n, const CleanRule& rule) { clean_first(t, n, rule, SIZE_MAX); }
  // The same, its first `most` bytes.
  // A rule that drops the blank gives a text without a byte it drops
  // besides the blank as the text without its blanks.
  ZV_PART2_INLINE void clean_first(const xb::Value& t, int n, const CleanRule& rule, size_t most) {
    const xb::Value* v = item(t, n);
    if (!v || !v->is_str()) return;
    char* const from = w_;
    if (rule.kind(' ') == CleanRule::kDrop) {
      if (most >= v->str().size() && !holds_dropped(v->str(), rule)) {
        char* const grouped = grouped_account_to(w_, v->str());
        w_ = grouped ? grouped : no_blanks_to(w_, v->str());
      } else {
        w_ = clean_element_first_to(w_, v->str(), rule, most);
      }
      turn(from, v->str());
      return;
    }
    char* const end = copy_if_clean(w_, v->str(), rule, most, turning());
    if (end) {
      w_ = end;
      return;
    }
    w_ = clean_element_first_to(w_, v->str(), rule, most);
    turn(from, v->str());
  }
  // A text element `v` (nullptr past the transfer's end) cleaned by `rule`
  // (its first `most` bytes) and turned by `turn` (this line's `turning`,
  // or nullptr where the line has none): copied when it holds none of the
  // bytes of `quick` (the rule's own and those the caller looks for) and
  // the cleaning keeps it (`copy_if_clean`), else by `clean_few_to` when
  // its pieces lose a few bytes, else the general way.  Answers whether it
  // was copied.
  ZV_PART2_INLINE bool clean_few(const xb::Value* v, const CleanRule& quick, const CleanRule& rule, size_t most,
                                 const TextTable* turn) {
    if (!v || !v->is_str()) return true;
    char* const from = w_;
    if (char* const end = copy_if_clean(from, v->str(), quick, most, turn)) {
      w_ = end;
      return true;
    }
    if (char* const end = clean_few_to(from, v->str(), rule, most, turn)) {
      w_ = end;
      return false;
    }
    w_ = clean_element_first_to(from, v->str(), rule, most);
    if (turn && holds_high(v->str())) turn_in_place(from, size_t(w_ - from), *turn);
    return false;
  }
  // The line's code page for the values (nullptr when it was made without one).
  const TextTable* turning() const { return turn_ ? &*turn_ : nullptr; }
  // The bytes written since `from` turned into the line's code page (when
  // it was made with one).
  ZV_PART2_INLINE void turn(char* from) {
    if (turn_) turn_in_place(from, size_t(w_ - from), *turn_);
  }
  // The same for bytes cleaned from `source`: only when it holds a byte
  // from 0x80 up (else they hold none), so a line just written is not read
  // back for nothing (its bytes, stored a few at a time, are not ready to
  // be loaded 16 at a time so soon).
  ZV_PART2_INLINE void turn(char* from, const std::string& source) {
    if (turn_ && holds_high(source)) turn_in_place(from, size_t(w_ - from), *turn_);
  }
  void number(int64_t v) { w_ = number_to(w_, v); }
  // The grosze as zloty (`zloty_text`).
  void zloty(int64_t g, char point = '.') { w_ = zloty_fast_to(w_, g, point); }
  // The bytes written since `from` (a place this line's `at` gave).
  std::string_view since(const char* from) const { return {from, size_t(w_ - from)}; }
  char* at() const { return w_; }
  void cut(char* to) { w_ = to; }
  bool close(int code_page = kCpUnchanged) {
    if (code_page != kCpUnchanged) code_page_in_place(begin_, size_t(w_ - begin_), code_page);
    char* const w = w_;
    w[0] = '\r';
    w[1] = '\n';
    w_ = w + 2;
    return f_.commit(size_t(w + 2 - begin_));
  }

 private:
  ExportFile& f_;
  char* begin_ = nullptr;
  char* w_ = nullptr;
  std::optional<TextTable> turn_;  // the values' code page
};

// A part of a run's lines made once, from element `n` of its first
// transfer, and taken for each transfer whose element `n` holds the same
// bytes; any other transfer's is made as before.
class MadeOnce {
 public:
  MadeOnce(const xb::Value& first, int n) : n_(n) {
    const xb::Value* v = item(first, n);
    if (v && v->is_str()) first_ = &v->str();
  }
  // The part made for `t`, or nullptr when it has to be made.
  const std::string* made_for(const xb::Value& t) const { return made_ && same(t) ? &part_ : nullptr; }
  // `part` made for `t`: kept when it is the first transfer's element.
  void keep(const xb::Value& t, std::string_view part) {
    if (made_ || !same(t)) return;
    part_.assign(part);
    made_ = true;
  }

 private:
  bool same(const xb::Value& t) const {
    const xb::Value* v = item(t, n_);
    return first_ && v && v->is_str() && v->str() == *first_;
  }
  int n_;
  const std::string* first_ = nullptr;
  std::string part_;
  bool made_ = false;
};

// Every `c` taken out of the bytes `b`..`e`; answers their new end.  A
// text without one is only looked through (memchr), not rewritten.
inline char* erase_byte_in(char* b, char* e, char c) {
  if (b == e) return e;
  const void* found = std::memchr(b, c, size_t(e - b));
  if (!found) return e;
  // The runs between two of them moved down whole, each found by memchr.
  char* w = b + (static_cast<const char*>(found) - b);
  const char* const end = e;
  for (const char* p = w + 1;;) {
    const void* next = std::memchr(p, c, size_t(end - p));
    const char* const stop = next ? static_cast<const char*>(next) : end;
    std::memmove(w, p, size_t(stop - p));
    w += stop - p;
    if (!next) break;
    p = stop + 1;
  }
  return w;
}
// The same in `s` from byte `from` on.
inline void erase_byte(std::string& s, char c, size_t from = 0) {
  if (from >= s.size()) return;
  s.resize(size_t(erase_byte_in(s.data() + from, s.data() + s.size(), c) - s.data()));
}

// The first `n` bytes, blank-padded to `n`.
inline std::string fit(std::string_view s, size_t n) { return xb::padr(first(s, n), long(n)); }

// Line `i` (0-based) of `lines`, "" past their end.
inline std::string line_at(const std::vector<std::string>& lines, size_t i) {
  return i < lines.size() ? lines[i] : std::string();
}

// Characters `from` (0-based) to `from + n` of a text, "" past its end.
inline std::string slice(std::string_view s, size_t from, size_t n) {
  return from < s.size() ? std::string(s.substr(from, n)) : std::string();
}

}  // namespace biz::bank::part2
