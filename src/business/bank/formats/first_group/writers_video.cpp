// VideoTEL (PVIDEOTEL: values in double quotes separated by blanks) and
// NetBank (PNETBANK: 58 comma-separated fields).  A text value loses the
// format's quote character (VideoTEL doubles it where the format does),
// NetBank's comma, and every byte below 0x20.
//
// One file for both: NetBank's line is built from VideoTEL's pieces (the
// in-place cleaning, the code-page turn, the room-based copies and the line
// cutting), which stay inline here on the writers' hot path; apart, they
// would need a header of their own for two writers only.  That is why the
// file is long: the shared pieces, VideoTEL's line and NetBank's line, each
// a few hundred lines, kept where the compiler inlines them into one another.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/formats/first_group/list_lines.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

// --- the pieces of a line written through a pointer ------------------------
// A writer here makes room for a transfer's longest line once (the line's
// string only grows) and writes each value straight into it.

inline char* put(char* w, std::string_view s) {
  // An empty view may have no bytes at all to copy from.
  if (!s.empty()) std::memcpy(w, s.data(), s.size());
  return w + s.size();
}

inline char* put_quoted(char* w, std::string_view s) {
  *w = '"';
  w = put(w + 1, s);
  *w = '"';
  return w + 1;
}

// `s` copied 16 bytes at a time: its source can be read 16 bytes past its
// end (a text in a room of its own), `w` has 16 bytes to spare.  A long
// piece (the run's payer part) is one copy of its bytes.
inline char* put_room(char* w, std::string_view s) {
#if defined(__SSE2__)
  if (s.size() > 64) return put(w, s);
  for (size_t i = 0; i < s.size(); i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
  return w + s.size();
#else
  return put(w, s);
#endif
}

inline char* put_room_quoted(char* w, std::string_view s) {
  *w = '"';
  w = put_room(w + 1, s);
  *w = '"';
  return w + 1;
}

// `n` commas (`w` has 64 bytes to spare).
inline char* commas(char* w, size_t n) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi8(',');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 16), c);
  for (size_t i = 32; i < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), c);
#else
  std::memset(w, ',', n);
#endif
  return w + n;
}

// The date as YYYYMMDD (date_text's picture): each part's last digits,
// zero-padded; blanks for the empty date.
char* put_date(char* w, const Value& date) {
  int y = 0, m = 0, d = 0;
  if (!date.is_date() || !xb::split_date(date.date(), y, m, d)) {
    std::memset(w, ' ', 8);
    return w + 8;
  }
  // A part below 0 is zeros, as date_text writes it.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const auto two = [](char* to, int v) { std::memcpy(to, kPairs + 2 * (v < 0 ? 0 : v % 100), 2); };
  y = y < 0 ? 0 : y % 10000;
  two(w, y / 100);
  two(w + 2, y % 100);
  two(w + 4, m);
  two(w + 6, d);
  return w + 8;
}

// How a text is cleaned on its way into a line: every byte below 0x20 and
// the bytes `drop1` and `drop2` go (0 where there is none); its blanks are
// squeezed (a blank never follows a blank, begins the text or ends it), all
// go, or all stay; `quote_to`, when set, takes each double quote's place
// first; `late_drop`, when set, goes after the blanks are squeezed (a
// blank beside it is squeezed as beside any kept byte).
enum class Blanks : uint8_t { kSqueezed, kGone, kKept };
struct TextRule {
  char drop1 = 0, drop2 = 0;
  Blanks blanks = Blanks::kSqueezed;
  char quote_to = 0;
  char late_drop = 0;
};

#if defined(__SSE2__)
// The bytes of the 16 at `at` whose bits are set in `high` turned by `to`.
inline void turn_bytes_of(char* at, unsigned high, const uint8_t* to) {
  for (; high != 0; high &= high - 1) {
    char& c = at[unsigned(__builtin_ctz(high))];
    c = char(to[uint8_t(c)]);
  }
}
#endif

// `s` in double quotes, copied as put_room copies it, its bytes from 0x80
// up turned by `to` (a code page's: none below 0x80 changes) where they
// are written: byte loads of what one store wrote, never a piece read back.
inline char* put_room_turned_quoted(char* w, std::string_view s, const uint8_t* to) {
  *w++ = '"';
#if defined(__SSE2__)
  for (size_t i = 0; i < s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), v);
    unsigned high = unsigned(_mm_movemask_epi8(v));
    if (s.size() - i < 16) high &= (1u << (s.size() - i)) - 1;
    turn_bytes_of(w + i, high, to);
  }
  w += s.size();
#else
  for (const char c : s) *w++ = char(to[uint8_t(c)]);
#endif
  *w = '"';
  return w + 1;
}

// The `n` bytes at `p` turned by `to` (a code page's bytes: only those
// from 0x80 up change) in place; 16 bytes past them can be read.
inline void turn_room(char* p, size_t n, const uint8_t* to) {
#if defined(__SSE2__)
  const auto high = [](const char* at) {
    return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
  };
  char* const end = p + n;
  for (; end - p >= 16; p += 16) turn_bytes_of(p, high(p), to);
  if (p != end) turn_bytes_of(p, high(p) & ((1u << (end - p)) - 1), to);
#else
  for (size_t i = 0; i < n; ++i) p[i] = char(to[uint8_t(p[i])]);
#endif
}

// A turn of the bytes from 0x80 up (a code page's: none below 0x80
// changes) as the cleanings and the preparing here take it, looked at once
// a run.  `apart`: no byte from 0x80 up turns into one they decide on (a
// byte below 0x20, a blank, a comma, a double quote, a dash), so a text's
// bytes are looked at as they came and those kept are turned where they
// are written; else each byte is turned before it is looked at.
struct KeptTurn {
  explicit KeptTurn(const uint8_t* table) : to(table) {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const uint8_t c = to[b];
      if (c <= 0x20 || c == ',' || c == '"' || c == '-') apart = false;
    }
  }
  const uint8_t* to;
  bool apart = true;
};

#if defined(__SSE2__)
// The first `n` bytes of `v` but those whose bit is set in `out`, to `w`
// (16 bytes to spare): each run of kept bytes moved down in registers and
// stored, then its bytes whose bits are set in `high` turned by `to` where
// they were written (byte loads of what one store wrote).  Where `out` and
// `doubled` both have a byte, a doubled quote takes its place.  Answers
// where the next byte goes.
inline char* kept_runs(char* w, __m128i v, unsigned out, unsigned n, unsigned high, const uint8_t* to,
                       unsigned doubled = 0) {
  unsigned from = 0;
  for (; out != 0; out &= out - 1) {
    const unsigned k = unsigned(__builtin_ctz(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), bytes_from(v, from));
    turn_bytes_of(w, (high & ((1u << k) - 1)) >> from, to);
    high &= ~((2u << k) - 1);
    w += k - from;
    from = k + 1;
    if ((doubled >> k) & 1u) {
      w[0] = '"';
      w[1] = '"';
      w += 2;
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), bytes_from(v, from));
  turn_bytes_of(w, high >> from, to);
  return w + (n - from);
}

// The blanks a squeezing takes out of a piece (`valid` the bits of its
// bytes in `v`, `gone` those taken out for what they are): each blank
// whose kept byte before it, the bytes that go passed over, is a blank, or
// the first kept byte when `blank` (what was written last is a blank, or
// nothing was); `blank` is made what it is after the piece.  `before` has
// bit i when the kept byte before byte i is a blank: carried through each
// run of bytes that go (the bytes past the piece among them) by one add,
// its bit 16 tells it for what follows.
inline unsigned squeezed_blanks(__m128i v, unsigned valid, unsigned gone, bool& blank) {
  const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & valid & ~gone;
  const unsigned passed = gone | (~valid & 0xffffu);
  const unsigned seed = (blanks << 1) | (blank ? 1u : 0u);
  const unsigned before = seed | ((passed + (seed & passed)) ^ passed);
  blank = (before >> 16) & 1u;
  return blanks & before;
}

// One piece of a cleaning (`n` bytes of `v`, `valid` their bits) to `w`;
// `blank`: what was written last is a blank, or nothing was.  What goes is
// decided on the bytes as they came, in one pass: a byte below 0x20, a
// dropped one, and (squeezing) a blank whose kept byte before it, the
// bytes that go passed over, is a blank.  The bytes from 0x80 up that are
// kept are turned by `to` (when set, a turn apart) where they are written.
// `taken`, when set, gets the bits of the bytes taken out for what they
// are (not for being a blank).
template <TextRule rule>
inline char* clean_piece(char* w, __m128i v, unsigned n, unsigned valid, bool& blank, const uint8_t* to,
                         unsigned* taken) {
  const unsigned high = to ? unsigned(_mm_movemask_epi8(v)) & valid : 0u;
  if constexpr (rule.quote_to != 0) {
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    v = _mm_or_si128(_mm_andnot_si128(quote, v), _mm_and_si128(quote, _mm_set1_epi8(rule.quote_to)));
  }
  const char low = rule.blanks == Blanks::kGone ? 0x20 : 0x1f;
  const __m128i drop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(low)), v),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(rule.drop1)),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8(rule.drop2))));
  const unsigned gone = unsigned(_mm_movemask_epi8(drop)) & valid;
  if (taken) *taken |= gone;
  unsigned out = gone;
  if constexpr (rule.blanks == Blanks::kSqueezed) out |= squeezed_blanks(v, valid, gone, blank);
  if constexpr (rule.late_drop != 0)
    out |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(rule.late_drop)))) & valid;
  if (out == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    turn_bytes_of(w, high, to);
    return w + n;
  }
  return kept_runs(w, v, out, n, high, to);
}
#endif

// Whether the text holds `a` or `b`.
bool has_either(std::string_view text, char a, char b) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  const auto either = [a, b](__m128i v) {
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
  };
  for (; end - p >= 16; p += 16)
    if (either(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))) return true;
  const unsigned n = unsigned(end - p);
  return n != 0 && (either(short_piece_of(p, n)) & ((1u << n) - 1)) != 0;
#else
  for (; p != end; ++p)
    if (*p == a || *p == b) return true;
  return false;
#endif
}

// `text` cleaned by `rule` to `begin` one byte at a time, each byte turned
// by `to` (when set) before it is looked at: the rule itself.
template <TextRule rule>
char* cleaned_bytewise(char* const begin, std::string_view text, const uint8_t* to, unsigned* taken) {
  char* w = begin;
  bool blank = true;  // the last byte kept is a blank, or none is
  for (const char b : text) {
    const char c = rule.quote_to && b == '"' ? rule.quote_to : to ? char(to[uint8_t(b)]) : b;
    if (static_cast<unsigned char>(c) < 0x20 || c == rule.drop1 || c == rule.drop2) {
      if (taken) *taken = 1;
      continue;
    }
    if (c == ' ' && (rule.blanks == Blanks::kGone || (rule.blanks == Blanks::kSqueezed && blank))) continue;
    blank = c == ' ';
    if (rule.late_drop != 0 && c == rule.late_drop) continue;
    *w++ = c;
  }
  if (rule.blanks == Blanks::kSqueezed && w != begin && w[-1] == ' ') --w;
  return w;
}

// `text` cleaned by `rule` to `begin`, which has room for the text and 16
// bytes more.  16 bytes at a time: a piece is stored whole when it keeps
// every byte, else its runs of kept bytes are moved into place (see
// clean_piece); the last piece is put together from words of the text.
// `turn`, when set, turns each kept byte (a turn not apart goes byte by
// byte).  `taken`, when set, is made non-zero when a byte is taken out for
// what it is (not for being a blank).  Answers where the cleaned text ends.
template <TextRule rule>
[[gnu::always_inline]] inline char* cleaned_to(char* const begin, std::string_view text, const KeptTurn* turn = nullptr,
                                               unsigned* taken = nullptr) {
#if defined(__SSE2__)
  if (turn && !turn->apart) return cleaned_bytewise<rule>(begin, text, turn->to, taken);
  const uint8_t* const to = turn ? turn->to : nullptr;
  char* w = begin;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool blank = true;
  for (; end - p >= 16; p += 16)
    w = clean_piece<rule>(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16, 0xffffu, blank, to, taken);
  if (p != end) {
    const unsigned n = unsigned(end - p);
    w = clean_piece<rule>(w, short_piece_of(p, n), n, (1u << n) - 1, blank, to, taken);
  }
  if (rule.blanks == Blanks::kSqueezed && w != begin && w[-1] == ' ') --w;
  return w;
#else
  return cleaned_bytewise<rule>(begin, text, turn ? turn->to : nullptr, taken);
#endif
}

// The two words a NetBank title is looked for by, each of 8 to 16 bytes
// with one Polish letter (a byte from 0x80 up), the same in both: only a
// title holding that letter can hold either word, and only at a place
// where it stands.  A place is compared with a word by the word's first
// and last 8 bytes.
struct TitleWords {
  struct Word {
    explicit Word(std::string word) : text(std::move(word)) {
      while (anchor < text.size() && static_cast<unsigned char>(text[anchor]) < 0x80) ++anchor;
      assert(anchor < text.size() && text.size() >= 8 && text.size() <= 16);
      std::memcpy(&first8, text.data(), 8);
      std::memcpy(&last8, text.data() + text.size() - 8, 8);
    }
    std::string text;
    size_t anchor = 0;  // where its letter stands
    uint64_t first8 = 0, last8 = 0;
  };
  TitleWords(std::string payment_word, std::string wages_word)
      : payment(std::move(payment_word)), wages(std::move(wages_word)) {
    assert(payment.text[payment.anchor] == wages.text[wages.anchor]);
  }
  char letter() const { return payment.text[payment.anchor]; }
  Word payment, wages;
};

// What a NetBank line reads in its cleaned title (which can be read 16
// bytes past its end), in one pass: whether it holds the payment word, the
// wages word (looked for only while the payment word is not found) and the
// soft line end 0x8d.  All three are bytes from 0x80 up, so a piece of 16
// bytes without one is passed at once; in one with them only the places
// where the words' letter stands are compared whole.  The title is left as
// it came: its bytes are turned where the line takes them.
struct TitleMarks {
  bool payment = false, wages = false, line_end = false;
};
TitleMarks title_marks(const char* title, size_t size, const TitleWords& words) {
  TitleMarks marks;
#if defined(__SSE2__)
  const auto word = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  // Whether `w` stands where the letter at `letter` is its own.
  const auto at = [title, size, &word](size_t letter, const TitleWords::Word& w) {
    const size_t n = w.text.size();
    if (letter < w.anchor || letter - w.anchor + n > size) return false;
    const char* const t = title + letter - w.anchor;
    return word(t) == w.first8 && word(t + n - 8) == w.last8;
  };
  const __m128i letter = _mm_set1_epi8(words.letter());
  for (size_t i = 0; i < size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(title + i));
    unsigned high = unsigned(_mm_movemask_epi8(a));
    if (size - i < 16) high &= (1u << (size - i)) - 1;
    if (high == 0) continue;
    const unsigned line_ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8('\x8d'))));
    marks.line_end = marks.line_end || (line_ends & high) != 0;
    for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, letter))) & high; m != 0 && !marks.payment;
         m &= m - 1) {
      const size_t place = i + size_t(__builtin_ctz(m));
      marks.payment = at(place, words.payment);
      marks.wages = marks.wages || at(place, words.wages);
    }
  }
#else
  const std::string_view t(title, size);
  marks.payment = t.find(words.payment.text) != std::string_view::npos;
  marks.wages = t.find(words.wages.text) != std::string_view::npos;
  marks.line_end = t.find('\x8d') != std::string_view::npos;
#endif
  return marks;
}

// Where the last blank of the `n` bytes from `p` is (npos when none).
inline size_t last_blank(const char* p, size_t n) {
  const void* b = memrchr(p, ' ', n);
  return b ? size_t(static_cast<const char*>(b) - p) : std::string_view::npos;
}

// Where the last blank of the `n` bytes from `p` is (nullptr when none):
// 16 to 48 bytes are looked at as two or three pieces of 16 inside them.
inline const char* last_blank_of(const char* p, size_t n) {
#if defined(__SSE2__)
  if (n >= 16 && n <= 48) {
    const auto blanks = [p](size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
    };
    const size_t middle = n >= 32 ? 16 : 0;
    const uint64_t m = blanks(0) | blanks(middle) << middle | blanks(n - 16) << (n - 16);
    return m == 0 ? nullptr : p + (63 - __builtin_clzll(m));
  }
#endif
  return static_cast<const char*>(memrchr(p, ' ', n));
}

// Where the last two blanks of the `n` bytes from `p` are (npos for each
// there is not; `before` is npos too when the last is the first byte).
// The 16 bytes before `p + n` can be read: both are most often found in
// them with one comparison.
struct LastBlanks {
  size_t last, before;
};
inline LastBlanks last_blanks(const char* p, size_t n) {
  constexpr size_t kNone = std::string_view::npos;
#if defined(__SSE2__)
  if (n != 0) {
    const __m128i last16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(last16, _mm_set1_epi8(' '))));
    if (n < 16) m &= 0xffffu << (16 - n);
    // Bit k stands for byte n - 16 + k.
    const auto place = [n](unsigned k) { return n - 16 + k; };
    if (m != 0) {
      const unsigned k = 31u - unsigned(__builtin_clz(m));
      const size_t last = place(k);
      m &= ~(1u << k);
      if (m != 0) return {last, place(31u - unsigned(__builtin_clz(m)))};
      return {last, last == 0 || n <= 16 ? kNone : last_blank(p, last)};
    }
    if (n <= 16) return {kNone, kNone};
  }
#endif
  const size_t last = last_blank(p, n);
  return {last, last == kNone || last == 0 ? kNone : last_blank(p, last)};
}

// The first `n` lines of a text without line ends, cut as for_each_line
// cuts them at `width`: the last blank at or before the width ends a line
// (found with one search a line), a word longer than the line, or a line of
// only blanks before that blank, is cut at the width; each line trimmed.
// `f` gets the number (from 0) and the text of each line there is.
template <class F>
void cut_lines(std::string_view text, size_t width, size_t n, F&& f) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (e != b && e[-1] == ' ') --e;
  for (size_t i = 0; i < n && b != e; ++i) {
    const char* cut = e;
    if (size_t(e - b) > width) {
      const char* const blank = last_blank_of(b, width + 1);
      const char* word = b;
      while (blank && word != blank && *word == ' ') ++word;
      cut = !blank || word == blank ? b + width : blank;
    }
    const char* from = b;
    const char* to = cut;
    while (from != to && *from == ' ') ++from;
    // A run of blanks before the cut (a padded name) goes 8 at a time.
    for (uint64_t eight; to - from >= 8 && (std::memcpy(&eight, to - 8, 8), eight == 0x2020202020202020ULL);) to -= 8;
    while (to != from && to[-1] == ' ') --to;
    f(i, std::string_view(from, size_t(to - from)));
    b = cut;
    while (b != e && *b == ' ') ++b;
  }
}

constexpr std::string_view kVideoSeparator = "???";

// A VideoTEL text cleaned for its recipient lines: the bytes below 0x20
// go, blanks squeezed (one routine for the name and the address).
constexpr TextRule kVideoText{};
[[gnu::noinline]] char* video_cleaned_to(char* w, std::string_view text) { return cleaned_to<kVideoText>(w, text); }

// `p` after "???" when a piece is already written (`any`); an empty piece
// adds nothing.  A piece is a text in a room of its own (16 bytes to spare
// after it), unless `copy` says how else to take it.
char* put_piece(char* w, bool& any, std::string_view p, char* (*copy)(char*, std::string_view) = put_room) {
  if (p.empty()) return w;
  if (any) w = put(w, kVideoSeparator);
  any = true;
  return copy(w, p);
}

// A piece cut from a text whose double quotes are doubled: every run of
// quotes in it is even unless a cut fell between the two quotes of a pair,
// and the lone quote left would end the value early (at the piece's end)
// or open a new one (at its start).  That half of the pair goes.
inline std::string_view whole_pairs(std::string_view p) {
  if (p.empty() || (p.back() != '"' && p.front() != '"')) return p;
  size_t n = 0;
  while (n < p.size() && p[p.size() - 1 - n] == '"') ++n;
  if (n % 2) p.remove_suffix(1);
  n = 0;
  while (n < p.size() && p[n] == '"') ++n;
  if (n % 2) p.remove_prefix(1);
  return p;
}

// The first `n` bytes of a text whose double quotes are doubled, without
// the half of a pair the cut leaves.
inline std::string_view first_whole(std::string_view v, size_t n) {
  return v.size() <= n ? v : whole_pairs(v.substr(0, n));
}

// Characters 1-35, 36-70, 71-105 and 106-140 of the message, the pieces
// with "???" between them.  With its double quotes doubled, a piece never
// ends between the two quotes of a pair (it ends before the pair, one
// character short), so the "???" between pieces never splits an escaped
// quote and closes the value.
char* put_message_pieces(char* w, std::string_view m, bool doubled) {
  // A message of one piece is written as it is.
  if (m.size() <= 35) return put_room(w, m);
  bool any = false;
  size_t pos = 0;
  for (int i = 0; i < 4 && pos < m.size(); ++i) {
    size_t n = std::min<size_t>(35, m.size() - pos);
    if (doubled && pos + n < m.size()) {
      size_t quotes = 0;
      while (quotes < n && m[pos + n - 1 - quotes] == '"') ++quotes;
      if (quotes % 2) --n;
    }
    w = put_piece(w, any, m.substr(pos, n));
    pos += n;
  }
  return w;
}

struct VideoOptions {
  bool plain = false;     // without Polish letters: quotes removed, code page 4
  bool millenet = false;
  bool ipko = false;
};

// The text prepared one byte at a time, each byte turned by `to` (when
// set) before it is looked at (the soft line end is looked for first): the
// rule itself.
inline char* prepared_bytewise(char* w, std::string_view text, const VideoOptions& o, bool dashes, bool* line_end,
                               const uint8_t* to) {
  *line_end = false;
  for (const char b : text) {
    if (b == '\x8d') *line_end = true;
    const char c = to ? char(to[uint8_t(b)]) : b;
    if (static_cast<unsigned char>(c) < 0x20 || (c == '-' && dashes)) continue;
    if (c == '"') {
      if (!o.plain) w = put(w, "\"\"");
      continue;
    }
    *w++ = c;
  }
  return w;
}

#if defined(__SSE2__)
// One piece of a preparing (`n` bytes of `v`, `valid` their bits) to `w`
// (room for twice it and 16 bytes more): its bytes below 0x20 go, and
// those set in `gone`; each quote is written twice (without Polish
// letters it goes) and, with `dashes`, each dash goes.  Decided on the
// bytes as they came; the kept bytes from 0x80 up are turned by `to` (when
// set, a turn apart) where they are written.  A piece without such a byte
// is stored whole, else its runs are moved into place (kept_runs).
[[gnu::always_inline]] inline char* prepared_piece(char* w, __m128i v, unsigned n, unsigned valid, unsigned gone,
                                                   const VideoOptions& o, bool dashes, const uint8_t* to) {
  const unsigned high = to ? unsigned(_mm_movemask_epi8(v)) & valid : 0u;
  const unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')))) & valid;
  __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  if (dashes) low = _mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  const unsigned out = gone | quotes | (unsigned(_mm_movemask_epi8(low)) & valid);
  if (out == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    turn_bytes_of(w, high, to);
    return w + n;
  }
  return kept_runs(w, v, out, n, high, to, o.plain ? 0u : quotes);
}
#endif

// The text without bytes below 0x20, its double quotes doubled; without
// Polish letters the quotes go, and from the recipient's name the dashes.
// `w` has room for twice the text and 16 bytes more; `line_end` tells
// whether the text holds the soft line end 0x8d.  16 bytes at a time (see
// prepared_piece), the last piece put together from words of the text.
// `turn`, when set, turns the bytes from 0x80 up (a turn not apart goes
// byte by byte).  Inlined where it is called: the form's options are then
// known.
[[gnu::always_inline]] inline char* prepared_to(char* w, std::string_view text, const VideoOptions& o,
                                                bool recipient_name, bool* line_end, const KeptTurn* turn = nullptr) {
  const bool dashes = o.plain && recipient_name;
#if defined(__SSE2__)
  if (turn && !turn->apart) return prepared_bytewise(w, text, o, dashes, line_end, turn->to);
  const uint8_t* const to = turn ? turn->to : nullptr;
  const char* p = text.data();
  const char* const end = p + text.size();
  const __m128i soft = _mm_set1_epi8('\x8d');
  __m128i ends = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    ends = _mm_or_si128(ends, _mm_cmpeq_epi8(v, soft));
    w = prepared_piece(w, v, 16, 0xffffu, 0, o, dashes, to);
  }
  if (p != end) {
    const unsigned n = unsigned(end - p);
    const __m128i v = short_piece_of(p, n);
    ends = _mm_or_si128(ends, _mm_cmpeq_epi8(v, soft));
    w = prepared_piece(w, v, n, (1u << n) - 1, 0, o, dashes, to);
  }
  *line_end = _mm_movemask_epi8(ends) != 0;
  return w;
#else
  return prepared_bytewise(w, text, o, dashes, line_end, turn ? turn->to : nullptr);
#endif
}

// A split payment's numbers lose their double quotes (and the bytes below
// 0x20), in every form.
constexpr TextRule kVideoNumbers{'"', 0, Blanks::kKept};

// What a VideoTEL line reuses from one transfer to the next.
struct VideoScratch {
  std::array<std::string, 3> recipient;  // the recipient's lines when its text has a line end
};

// `text` prepared at `r` (room for twice it and 16 bytes more), `r` moved
// past it and 16 bytes to spare; `line_end` as prepared_to tells it.
[[gnu::always_inline]] inline std::string_view prepared_at(char*& r, std::string_view text, const VideoOptions& o,
                                                           bool* line_end, const KeptTurn* turn = nullptr) {
  char* const at = r;
  r = prepared_to(at, text, o, false, line_end, turn);
  const std::string_view v(at, size_t(r - at));
  r += 16;
  return v;
}

// The payer's part of a line: its bank (35), its name in lines of 34 with
// "???" between them, its account (35), each in its quotes after the first.
char* payer_part(char* w, const std::vector<Value>& items, const VideoOptions& o, char* r) {
  bool line_end = false;
  w = put_room(w, first_whole(prepared_at(r, text_at(items, kPayerBank), o, &line_end), 35));
  w = put(w, "\" \"");
  bool any = false;
  const std::string_view payer = prepared_at(r, xb::alltrim(text_at(items, kPayerName)), o, &line_end);
  if (!line_end) {
    cut_lines(payer, 34, 3, [&w, &any](size_t, std::string_view l) { w = put_piece(w, any, whole_pairs(l)); });
  } else {
    // The runtime's lines, each a string of its own.
    for_each_line(payer, 34, 3, [&w, &any](std::string_view l) { w = put_piece(w, any, whole_pairs(l), put); });
  }
  w = put(w, "\" \"");
  return put_room(w, first_whole(prepared_at(r, text_at(items, kPayerAccount), o, &line_end), 35));
}

int video_code_page(const VideoOptions& o) { return o.plain ? kCpPlainAscii : kCpWindows1250; }

// The texts a VideoTEL line is made of, each looked up once a transfer.
struct VideoTexts {
  explicit VideoTexts(const std::vector<Value>& items)
      : name(text_at(items, kRecipientName)),
        address(text_at(items, kRecipientAddress)),
        bank(text_at(items, kRecipientBank)),
        account(text_at(items, kRecipientAccount)),
        payer_bank(text_at(items, kPayerBank)),
        payer_name(text_at(items, kPayerName)),
        payer_account(text_at(items, kPayerAccount)),
        title(text_at(items, kTitle)),
        message(text_at(items, kBankMessage)) {}
  // The sum of their lengths (each of a line's values is at most twice
  // one of them, when its quotes are doubled).
  size_t bytes() const {
    return name.size() + address.size() + bank.size() + account.size() + payer_bank.size() + payer_name.size() +
           payer_account.size() + title.size() + message.size();
  }
  std::string_view name, address, bank, account, payer_bank, payer_name, payer_account, title, message;
};

// The payer's part made once a run, from its first transfer (a run is one
// payer's): a transfer with the same payer texts takes it as it is, one
// with others gets its own.
class RunPayer {
 public:
  RunPayer(const Value& run, const VideoOptions& o) {
    if (!run.is_array() || run.items().empty() || !run.items().front().is_array()) return;
    const std::vector<Value>& items = run.items().front().items();
    for (size_t i = 0; i < kTexts.size(); ++i) texts_[i] = text_at(items, kTexts[i]);
    const size_t most = 8 * (texts_[0].size() + texts_[1].size() + texts_[2].size() + 64) + 512;
    std::string room(most, ' ');
    part_.resize(most);
    part_.resize(size_t(payer_part(part_.data(), items, o, room.data()) - part_.data()));
    size_ = part_.size();
    // Kept in the line's code page: a line leaves it as it is.
    code_page_in_place(part_.data(), size_, video_code_page(o));
    part_.append(16, ' ');  // 16 bytes to spare, as a prepared text has
    made_ = true;
  }
  // The part for a transfer's payer texts, or null when they are others.
  const std::string_view* of(const VideoTexts& x) {
    if (!made_ || x.payer_bank != texts_[0] || x.payer_name != texts_[1] || x.payer_account != texts_[2])
      return nullptr;
    view_ = std::string_view(part_).substr(0, size_);
    return &view_;
  }

 private:
  static constexpr std::array<int, 3> kTexts = {kPayerBank, kPayerName, kPayerAccount};
  std::array<std::string, 3> texts_;
  std::string part_;
  size_t size_ = 0;
  std::string_view view_;
  bool made_ = false;
};

// The recipient's three lines of its `recipient` text prepared, cut where
// it is (views into it; turned already), or, with soft line ends
// (`line_end`; not turned yet), the runtime's lines each of its own in `s`.
void recipient_lines(std::string_view recipient, bool line_end, int code_page, VideoScratch& s,
                     std::array<std::string_view, 3>& rl) {
  if (!line_end) {
    cut_lines(recipient, 34, 3, [&rl](size_t k, std::string_view l) { rl[k] = whole_pairs(l); });
  } else {
    size_t i = 0;
    for_each_line(recipient, 34, 3, [&rl, &i, &s, code_page](std::string_view l) {
      // Kept with 16 bytes to spare, as the prepared texts are.
      const std::string_view whole = whole_pairs(l);
      s.recipient[i].assign(whole);
      code_page_in_place(s.recipient[i].data(), whole.size(), code_page);
      s.recipient[i].append(16, ' ');
      rl[i] = std::string_view(s.recipient[i]).substr(0, whole.size());
      ++i;
    });
  }
}

#if defined(__SSE2__)
// One piece of a recipient's text (`n` bytes of `v`, `valid` their bits)
// cleaned by kVideoText (`blank` as clean_piece keeps it), prepared as
// prepared_to prepares a recipient's name and turned by `to` (a turn
// apart), to `w`: what goes is decided on the piece as it came, so the
// cleaning's pieces prepared are the cleaning prepared.  `cleaned` counts
// the bytes the cleaning kept, `ends` gathers the soft line ends.
[[gnu::always_inline]] inline char* recipient_piece(char* w, __m128i v, unsigned n, unsigned valid, bool& blank,
                                                    const VideoOptions& o, const uint8_t* to, size_t& cleaned,
                                                    __m128i& ends) {
  ends = _mm_or_si128(ends, _mm_cmpeq_epi8(v, _mm_set1_epi8('\x8d')));
  const unsigned low = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v))) & valid;
  const unsigned twice = squeezed_blanks(v, valid, low, blank);
  const unsigned gone = low | twice;
  cleaned += gone == 0 ? n : n - unsigned(__builtin_popcount(gone));
  return prepared_piece(w, v, n, valid, twice, o, o.plain, to);
}
#endif

// A recipient's text (its name or its address) to `w` as its lines take
// it: cleaned by kVideoText, prepared as prepared_to prepares a
// recipient's name and turned by `turn`, in one pass of 16 bytes at a time
// (`w` has room for twice the text and 32 bytes more; a turn not apart is
// cleaned, then prepared byte by byte).  `cleaned` gets the length of its
// cleaning (what the name is padded by); `line_end` is set when it holds
// the soft line end.  Answers where it ends.
[[gnu::always_inline]] inline char* recipient_text_to(char* const begin, std::string_view text, const VideoOptions& o,
                                                      const KeptTurn& turn, size_t& cleaned, bool& line_end) {
  cleaned = 0;
#if defined(__SSE2__)
  if (turn.apart) {
    char* w = begin;
    const char* p = text.data();
    const char* const end = p + text.size();
    __m128i ends = _mm_setzero_si128();
    bool blank = true;
    for (; end - p >= 16; p += 16)
      w = recipient_piece(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16, 0xffffu, blank, o, turn.to,
                          cleaned, ends);
    if (p != end) {
      const unsigned n = unsigned(end - p);
      w = recipient_piece(w, short_piece_of(p, n), n, (1u << n) - 1, blank, o, turn.to, cleaned, ends);
    }
    // A blank the cleaning ends with goes (the last byte prepared, as it is).
    if (cleaned != 0 && blank) {
      --w;
      --cleaned;
    }
    line_end = line_end || _mm_movemask_epi8(ends) != 0;
    return w;
  }
#endif
  char* const e = video_cleaned_to(begin, text);
  cleaned = size_t(e - begin);
  std::string prepared(2 * cleaned + 16, ' ');
  bool ends = false;
  prepared.resize(
      size_t(prepared_to(prepared.data(), std::string_view(begin, cleaned), o, true, &ends, &turn) - prepared.data()));
  line_end = line_end || ends;
  return put(begin, prepared);
}

// The name (`name` its cleaning's length) padded to 34 at `e`, where it
// ends, and the blank before the address.
inline char* name_padded(char* e, size_t name) {
  if (name < 34) {
#if defined(__SSE2__)
    // Three stores of 16 blanks (the room has 48 bytes there).
    const __m128i blanks = _mm_set1_epi8(' ');
    for (size_t i = 0; i < 48; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i), blanks);
#else
    std::memset(e, ' ', 34 - name);
#endif
    e += 34 - name;
  }
  *e = ' ';
  return e + 1;
}

// The recipient's three lines: its name padded to 34, a blank and its
// address, prepared and turned by `to`, at `room`.  A name whose preparing
// kept its length and that fits a line is the first line as it is (the cut
// falls at the blank after its padding), and the address from its first
// byte that is not a blank gives the other two.  A text with soft line
// ends is prepared again as it came, for the runtime's lines.  Answers
// where the prepared text ends in `room`.
char* recipient_of(char* const room, const VideoTexts& x, const VideoOptions& o, const KeptTurn& turn, VideoScratch& s,
                   std::array<std::string_view, 3>& rl) {
  size_t name = 0, address = 0;
  bool line_end = false;
  char* e = recipient_text_to(room, x.name, o, turn, name, line_end);
  const size_t name_prepared = size_t(e - room);
  char* const address_at = e = name_padded(e, name);
  e = recipient_text_to(e, x.address, o, turn, address, line_end);
  if (line_end) {
    char* c = video_cleaned_to(room, x.name);
    c = video_cleaned_to(name_padded(c, size_t(c - room)), x.address);
    char* const b = c + 16;
    e = prepared_to(b, std::string_view(room, size_t(c - room)), o, true, &line_end);
    recipient_lines(std::string_view(b, size_t(e - b)), true, video_code_page(o), s, rl);
    return e;
  }
  if (name <= 34 && name_prepared == name) {
    rl[0] = std::string_view(room, name);
    const char* from = address_at;
    while (from != e && *from == ' ') ++from;
    // An address that fits a line is its second line.
    const std::string_view rest(from, size_t(e - from));
    if (rest.size() <= 34) {
      rl[1] = whole_pairs(without_end_blanks(rest));
    } else {
      cut_lines(rest, 34, 2, [&rl](size_t k, std::string_view l) { rl[k + 1] = whole_pairs(l); });
    }
  } else {
    recipient_lines(std::string_view(room, size_t(e - room)), false, video_code_page(o), s, rl);
  }
  return e;
}

// A split payment's message, "/VAT/.../IDC/.../INV/.../TXT/" and the
// transfer's title prepared, at `w` (room for its texts twice and 64 bytes
// more), turned by `turn`.  Answers where it ends.
char* split_message_to(char* w, const TransferMessage& m, std::string_view title, const VideoOptions& o,
                       const KeptTurn& turn) {
  w = zloty_fast_to(put(w, "/VAT/"), m.vat, '.');
  w = cleaned_to<kVideoNumbers>(put(w, "/IDC/"), m.nip, &turn);
  w = cleaned_to<kVideoNumbers>(put(w, "/INV/"), m.invoice, &turn);
  bool line_end = false;
  return prepared_to(put(w, "/TXT/"), title, o, false, &line_end, &turn);
}

// The VideoTEL line of a transfer written to `w`; `room` takes the
// prepared texts; `turn` turns a byte to the line's code page.  Answers
// where the line ends.
char* video_line(char* w, const TransferMessage& m, const std::vector<Value>& items, const VideoTexts& x,
                 const VideoOptions& o, VideoScratch& s, RunPayer& payer, char* room, const KeptTurn& turn) {
  // Every text goes into the line in the code page already (turned where
  // it is prepared, after what looks at its soft line ends): the line's
  // own bytes are plain ASCII.  A turned byte is never a blank, a quote or
  // a byte below 0x20, so the cuts and quote pairs are the same.
  // The amount's grosze taken before the texts are prepared: the loads and
  // the sums they come from are done by the time the line needs them.
  const int64_t grosze = grosze_of(items);
  std::array<std::string_view, 3> rl{};
  char* r = recipient_of(room, x, o, turn, s, rl) + 16;
  bool line_end = false;
  // The bank and the account prepared straight into the line: their
  // first 35 bytes, without the blanks at their end.
  const auto first_35_at = [&o, &line_end, &turn](char* at, std::string_view text) {
    char* const e = prepared_to(at, text, o, false, &line_end, &turn);
    const std::string_view v = without_end_blanks(first_whole(std::string_view(at, size_t(e - at)), 35));
    if (v.data() != at) std::memmove(at, v.data(), v.size());
    return at + v.size();
  };
  *w++ = '"';
  w = first_35_at(w, x.bank);
  w = put(w, "\" \"");
  bool any = false;
  for (const std::string_view l : rl) w = put_piece(w, any, l);
  w = put(w, "\" \"");
  w = first_35_at(w, x.account);
  w = o.millenet ? put(w, "\" 1 ") : put(w, "\" 75 ");
  w = lists::zloty_at(w, grosze, '.');
  w = put(w, " \"");
  const std::string_view* run_payer = payer.of(x);
  // The payer's texts are prepared in the room the texts after them use
  // again: they are in the line by then.
  if (run_payer) {
    w = put_room(w, *run_payer);
  } else {
    char* const from = w;
    w = payer_part(w, items, o, r);
    code_page_in_place(from, size_t(w - from), video_code_page(o));
  }
  w = put(w, "\" \"");
  // A tax or typed message is written in place of the title.
  const bool own_message = m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped;
  std::string_view message;
  if (m.kind == MessageKind::kSplit) {
    message = std::string_view(r, size_t(split_message_to(r, m, x.title, o, turn) - r));
  } else {
    message = prepared_at(r, own_message ? m.message : x.title, o, &line_end, &turn);
  }
  w = put_message_pieces(w, message, !o.plain);
  w = put(w, "\" \"PLN\"");
  if (o.ipko) {
    w = put(w, " \"");
    w = put_room(w, rl[0]);
    w = put(w, "\"  \"");
    w = put_room(w, rl[0]);
    w = put(w, "\"  \"\" ");
    return m.kind == MessageKind::kSplit ? put(w, "\" VAT53\"") : put(w, "\"ZurEREZ\" ");
  }
  w = put(w, " \"");
  w = put_room(w, rl[0]);
  w = put(w, "\" \"");
  any = false;
  w = put_piece(w, any, rl[1]);
  w = put_piece(w, any, rl[2]);
  return put(w, "\" \"N\" \"QZ-ZEVA\" ");
}

// The line at `line` (built in the file's buffer, room made for it by
// `ExportFile::room`) ended by CR LF at `end` and handed to the file.
bool commit_line(ExportFile& f, char* line, char* end) {
  *end++ = '\r';
  *end++ = '\n';
  return f.commit(size_t(end - line));
}

}  // namespace

WriteResult PVIDEOTEL(const Value& run, const std::string& variant) {
  VideoOptions o;
  o.millenet = variant == "MilleNet";
  o.ipko = variant == "iPKO";
  o.plain = variant == "bez PL" || o.ipko;
  const FormatSpec spec{"PVIDEOTEL", "imp", 15, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    static const std::vector<Value> kNone;
    std::string room;
    VideoScratch scratch;
    RunPayer payer(r, o);
    const ByteTurn turn = byte_turn(false, video_code_page(o));
    const KeptTurn kept(turn.to);
    for (const Value& t : r.items()) {
      const std::vector<Value>& items = t.is_array() ? t.items() : kNone;
      // Every value at most twice its text (the recipient's lines, made of
      // the name padded to 34 and the address, three times), a split
      // payment's message cut to 140, the fixed parts, and 16 bytes to
      // spare after each piece.
      const VideoTexts x(items);
      const TransferMessage m = transfer_message(t);
      const size_t most = 8 * (x.bytes() + 64) + 512;
      // A split payment's message is made in the room too.
      const size_t room_most = most + 2 * (m.nip.size() + m.invoice.size()) + 128;
      if (room.size() < room_most) room.resize(room_most);
      char* const line = f.room(most);
      if (!line) return BodyAnswer::kFalse;
      char* const end = video_line(line, m, items, x, o, scratch, payer, room.data(), kept);
      if (!commit_line(f, line, end)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

constexpr std::string_view kNetDrop = ",\"";

// NetBank's cleanings: a text loses its commas, double quotes and bytes
// below 0x20 (its blanks squeezed), an account its blanks too.
constexpr TextRule kNetText{',', '"', Blanks::kSqueezed}, kNetAccount{',', '"', Blanks::kGone};
// Field 50's name: the bytes below 0x20 go (blanks squeezed), then its
// commas, its double quotes turned into apostrophes (blanks kept); in one
// pass, its commas going after the squeezing (the name is trimmed after).
constexpr TextRule kNetNameControls{}, kNetNameCommas{',', 0, Blanks::kKept, '\''},
    kNetNameField{0, 0, Blanks::kSqueezed, '\'', ','};

// The texts a NetBank line is made of, each looked up once a transfer:
// its title, the recipient's name, address and account, the payer's account.
enum NetText : size_t { kNetTitle, kNetName, kNetAddress, kNetRecipientAccount, kNetPayerAccount };
using NetTexts = std::array<std::string_view, 5>;
NetTexts net_texts(const std::vector<Value>& items) {
  static constexpr std::array<int, 5> kElements = {kTitle, kRecipientName, kRecipientAddress, kRecipientAccount,
                                                   kPayerAccount};
  NetTexts texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = text_at(items, kElements[i]);
  return texts;
}

// What a NetBank line reuses from one transfer to the next.
struct NetScratch {
  std::string room;   // the cleaned title, name and address, side by side
  std::string name;   // the name of field 50 when it holds a comma or a quote
  // The payer's account as the run's first transfer has it, and the
  // line's first fields with it cleaned (16 bytes to spare after them):
  // made once a run, a run being one payer's.
  std::string payer, payer_fields;
  // The date of the run's first transfer and its text, taken by every
  // transfer of that date.
  RunDate date{Value()};
  char date_text[8] = {};
};

// An account of the common form (2 digits, then 6 groups of 4, a blank
// before each group) written at `w` as kNetAccount cleans it, without its
// blanks: each of its 32 bytes checked at once against its place's range
// (a digit, or the blank itself), the 8 pieces between the blanks moved.
// Answers `w` itself for any other account (the cleaning takes it).
char* nrb_without_blanks(char* w, std::string_view a) {
#if defined(__SSE2__)
  if (a.size() != 32) return w;
  // Each byte less its place's first byte is at most its place's last
  // step ('0' + 9 for a digit, the blank + 0): the one compare of a range
  // for every place.
  static constexpr char kFirst[33] = "00 0000 0000 0000 0000 0000 0000";
  alignas(16) static constexpr uint8_t kSteps[32] = {9, 9, 0, 9, 9, 9, 9, 0, 9, 9, 9, 9, 0, 9, 9, 9,
                                                     9, 0, 9, 9, 9, 9, 0, 9, 9, 9, 9, 0, 9, 9, 9, 9};
  const auto in_range = [&a](size_t at) {
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirst + at)));
    const __m128i steps = _mm_load_si128(reinterpret_cast<const __m128i*>(kSteps + at));
    return _mm_cmpeq_epi8(_mm_max_epu8(v, steps), steps);
  };
  if (_mm_movemask_epi8(_mm_and_si128(in_range(0), in_range(16))) != 0xffff) return w;
  std::memcpy(w, a.data(), 2);
  for (size_t g = 0; g < 6; ++g) std::memcpy(w + 2 + 4 * g, a.data() + 3 + 5 * g, 4);
  return w + 26;
#else
  return w;
#endif
}

// Field 50 written at `w` (room for the name and 16 bytes more): the
// recipient's name cleaned of the bytes below 0x20 only, its double quotes
// turned into apostrophes and its commas gone, trimmed, 35 bytes, turned
// by `turn`.  A name without commas and quotes is the name as the other
// fields clean it.  Either is cleaned straight into the line in one pass,
// never made in a room and read back (a turn not apart takes the two
// cleanings one after the other in `s`).
char* name_field_to(char* w, std::string_view raw, std::string& s, const KeptTurn& turn) {
  if (!has_either(raw, ',', '"')) return std::min(cleaned_to<kNetText>(w, raw, &turn), w + 35);
  const char* from = w;
  const char* to = w;
  if (turn.apart) {
    to = cleaned_to<kNetNameField>(w, raw, &turn);
  } else {
    if (s.size() < 2 * raw.size() + 48) s.resize(2 * raw.size() + 48);
    char* const first = s.data();
    const std::string_view controls(first, size_t(cleaned_to<kNetNameControls>(first, raw) - first));
    from = first + raw.size() + 16;
    to = cleaned_to<kNetNameCommas>(first + raw.size() + 16, controls, &turn);
  }
  // Trimmed (its bytes read one at a time, as they were written), cut.
  while (from != to && *from == ' ') ++from;
  while (to != from && to[-1] == ' ') --to;
  const size_t n = std::min<size_t>(size_t(to - from), 35);
  if (from != w) std::memmove(w, from, n);
  return w + n;
}

// A transfer's title and the recipient's address as a NetBank line takes
// them: cleaned side by side in `room` (each with 16 bytes to spare after
// its text as it came), the address turned by `turn`, the title not
// turned; what the title is looked at for, and the reference it gives (for
// wages the recipient's name is cleaned there too, for its first word; the
// line cleans the name straight into field 50).  Made by a function of its
// own, not inlined into the line's: each then keeps its values in
// registers.
struct NetPrepared {
  std::string_view title, address, reference;
  bool payment = false, wages = false, line_end = false;
};
[[gnu::noinline]] NetPrepared net_prepared(const NetTexts& x, std::string_view customer, char* room,
                                           const KeptTurn& turn) {
  static const TitleWords kWords(xb::pl("zapłaty za"), xb::pl("płace za m-c "));
  const std::string_view raw_title = x[kNetTitle], raw_name = x[kNetName], raw_address = x[kNetAddress];
  NetPrepared t;
  // Quotes and commas leave a value rather than being escaped into new
  // fields; what is left is trimmed with single blanks between its words.
  // The title first in the room, the name's after it: what is after their
  // 16 bytes to spare can be read.  The address is cleaned first, the
  // title last: the line reads the address's last bytes in pieces of 16
  // soon, and by then its stores are written through rather than waited
  // for.
  char* const title_at = room;
  char* const name_at = title_at + raw_title.size() + 16;
  char* const address_at = name_at + raw_name.size() + 16;
  t.address = std::string_view(address_at, size_t(cleaned_to<kNetText>(address_at, raw_address, &turn) - address_at));
  t.title = std::string_view(title_at, size_t(cleaned_to<kNetText>(title_at, raw_title) - title_at));
  const TitleMarks marks = title_marks(title_at, t.title.size(), kWords);
  t.line_end = marks.line_end;
  t.payment = t.title.empty() || marks.payment;
  t.wages = !t.payment && marks.wages;
  if (t.payment) {
    t.reference = customer;
  } else if (t.wages) {
    const std::string_view name(name_at, size_t(cleaned_to<kNetText>(name_at, raw_name, &turn) - name_at));
    t.reference = name.substr(0, name.find(' '));
  }
  return t;
}

// The line of 58 comma-separated fields written to `w` (room made for its
// longest form); `customer` is the code of the current customer
// (current_customer_code), taken once a run.  Every text goes into the
// line turned by `to` (Windows-1250) already: the customer's code and the
// run's payer account when they are made, the other texts where they are
// cleaned, the title's lines where they are written.
// Answers where the line ends.
char* netbank_line(char* w, const std::vector<Value>& items, const NetTexts& x, std::string_view customer, NetScratch& s,
                   char* room, const KeptTurn& turn) {
  // The amount's grosze taken before the texts are cleaned: the loads and
  // the sums they come from are done by the time the line needs them.
  const int64_t grosze = grosze_of(items);
  const NetPrepared t = net_prepared(x, customer, room, turn);
  const std::string_view title = t.title, a = t.address, reference = t.reference,
                         recipient_account = x[kNetRecipientAccount];
  const bool payment = t.payment, wages = t.wages, line_end = t.line_end;
  // Fields 0 to 10: the accounts, the amount, the date and the codes.
  const std::string_view payer = x[kNetPayerAccount];
  if (same_bytes(payer, s.payer)) {
    w = put_room(w, std::string_view(s.payer_fields).substr(0, s.payer_fields.size() - 16));
  } else {
    w = put(w, ",,\"");
    w = cleaned_to<kNetAccount>(w, payer, &turn);
    w = put(w, "\",\"");
  }
  // The sort code (field 40) is taken from the account as cleaned here.
  char* const account_at = w;
  w = nrb_without_blanks(w, recipient_account);
  if (w == account_at) w = cleaned_to<kNetAccount>(w, recipient_account, &turn);
  const size_t account = size_t(w - account_at);
  w = put(w, "\",");
  w = lists::zloty_at(w, grosze, '.');
  w = put(w, ",111,");
  const Value& date = element_at(items, kDate);
  if (s.date.same(date)) {
    std::memcpy(w, s.date_text, 8);
    w += 8;
  } else {
    w = put_date(w, date);
  }
  w = payment ? put(w, ",1,1,593,43") : wages ? put(w, ",1,1,559,60") : put(w, ",1,1,,");
  // Fields 11 to 14: the title's lines, each a field of its own.
  size_t lines = 0;
  if (!line_end && title.size() <= 30) {
    // A cleaned title (no blank at either end) that fits is its one line.
    if (!title.empty()) {
      *w++ = ',';
      w = put_room_turned_quoted(w, title, turn.to);
      lines = 1;
    }
  } else if (!line_end) {
    cut_lines(title, 30, 4, [&w, &lines, &turn](size_t, std::string_view l) {
      *w++ = ',';
      if (!l.empty()) w = put_room_turned_quoted(w, l, turn.to);
      ++lines;
    });
  } else {
    // The runtime's lines of a text with line ends, each a string of its own.
    char* const lines_at = w;
    for_each_line(title, 30, 4, [&w, &lines](std::string_view l) {
      *w++ = ',';
      if (!l.empty()) w = put_quoted(w, l);
      ++lines;
    });
    turn_room(lines_at, size_t(w - lines_at), turn.to);
  }
  // The commas up to field 22.
  w = commas(w, 22 - 10 - lines);
  // Fields 22 and 23: the address's last two words; 36: the reference.
  const LastBlanks blanks = last_blanks(a.data(), a.size());
  const size_t two = blanks.before == std::string_view::npos ? 0 : blanks.before + 1;  // where the last two words begin
  if (blanks.last != std::string_view::npos) {
    w = put_room_quoted(w, std::string_view(a.data() + two, blanks.last - two));
    *w++ = ',';
    w = put_room_quoted(w, std::string_view(a.data() + blanks.last + 1, a.size() - blanks.last - 1));
  } else {
    *w++ = ',';
  }
  w = put(w, ",,,,,,,,,,,,,");
  w = put_room(w, reference);
  w = put(w, ",,,,");
  // Field 40: the account's bytes 3 to 10 (the line can be read past the
  // account), then fields 44 to 48.
  const size_t sort = std::min<size_t>(2, account);
  w = put_room(w, std::string_view(account_at + sort, std::min<size_t>(8, account - sort)));
  w = put(w, ",,,,111,,0,1,0,");
  // Fields 49 and 50: the reference and the name; 52 and 53: the address
  // from its last two words and before them.
  w = put_room_quoted(w, reference);
  *w++ = ',';
  *w++ = '"';
  w = name_field_to(w, x[kNetName], s.name, turn);
  *w++ = '"';
  w = put(w, ",,");
  if (blanks.last != std::string_view::npos) {
    w = put_room_quoted(w, std::string_view(a.data() + two, a.size() - two));
    *w++ = ',';
    w = put_room_quoted(w, std::string_view(a.data(), two == 0 ? 0 : two - 1));
  } else {
    *w++ = ',';
  }
  return put(w, ",,,,1");
}

}  // namespace

WriteResult PNETBANK(const Value& run) {
  const FormatSpec spec{"PNETBANK", "txt", 13, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    static const std::vector<Value> kNone;
    // A customer only for a run of one recipient the caller positioned it
    // for; kept with 16 bytes to spare, as the cleaned texts are.
    static const ByteTurn kTurn = byte_turn(false, kCpWindows1250);
    static const KeptTurn kKeptTurn(kTurn.to);
    std::string customer_room = std::string(xb::alltrim(clean(current_customer_code(r), kNetDrop))) + std::string(16, ' ');
    const std::string_view customer(customer_room.data(), customer_room.size() - 16);
    turn_room(customer_room.data(), customer.size(), kTurn.to);
    NetScratch scratch;
    if (r.is_array() && !r.items().empty() && r.items().front().is_array())
      scratch.payer = text_at(r.items().front().items(), kPayerAccount);
    std::string& fields = scratch.payer_fields;
    fields.resize(scratch.payer.size() + 48);
    char* const fields_end = put(cleaned_to<kNetAccount>(put(fields.data(), ",,\""), scratch.payer, &kKeptTurn), "\",\"");
    fields.resize(size_t(fields_end - fields.data()) + 16);
    const Value& first_date = element_at(first_transfer(r).is_array() ? first_transfer(r).items() : kNone, kDate);
    scratch.date = RunDate(first_date);
    put_date(scratch.date_text, first_date);
    for (const Value& t : r.items()) {
      const std::vector<Value>& items = t.is_array() ? t.items() : kNone;
      const NetTexts x = net_texts(items);
      const size_t title = x[kNetTitle].size(), name = x[kNetName].size(), address = x[kNetAddress].size();
      // The longest line: every text at most as long as it came, the
      // reference and the address twice, the fixed fields and commas, and
      // the bytes a 16- or 64-byte store may pass its end.
      const size_t most = 512 + 2 * (customer.size() + name + address) + title +
                          x[kNetPayerAccount].size() + x[kNetRecipientAccount].size();
      if (scratch.room.size() < title + name + address + 48) scratch.room.resize(title + name + address + 48);
      char* const line = f.room(most);
      if (!line) return BodyAnswer::kFalse;
      char* const end = netbank_line(line, items, x, customer, scratch, scratch.room.data(), kKeptTurn);
      if (!commit_line(f, line, end)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
