// The cleaning of outside text (format_rules.h): every byte below 0x20 and
// the few bytes a writer drops taken out, runs of blanks reduced to one.
//
// A text is cleaned 16 bytes at a time.  Where the processor shuffles bytes
// (SSSE3), a piece's kept bytes are moved together by one shuffle for each
// half of it, and the blanks that follow a blank by one more; elsewhere only
// a piece's bytes that the rule must see are looked at one by one.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <tmmintrin.h>
#define ZV_CLEAN_SHUFFLE 1
#endif

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/turned_cleaning.h"

namespace biz::bank {

namespace {

using DropSet = CleanRule;

// One byte of a cleaning; `blank`: what was written last is a blank, or
// nothing was.
inline void clean_byte(char c, const DropSet& drop, bool squeeze, bool& blank, char*& w) {
  const uint8_t k = drop.kind(c);
  if (k == DropSet::kKeep) {
    *w++ = c;
    blank = false;
    return;
  }
  if (k == DropSet::kDrop || (squeeze && blank)) return;
  blank = true;
  *w++ = c;
}

#if defined(__SSE2__)
// The bytes of a 16-byte piece that the byte-by-byte rule must see: those
// below 0x20, those of the drop list, and (squeezing) a blank after a
// blank or at the start when `blank`; every other byte is copied as it is.
// Bit i of the answer is byte i; `blanks` gets the piece's blanks.
// `kLanes`: the listed bytes compared (4, or 5 where a rule lists five:
// chosen once a text, not a piece).
template <size_t kLanes>
inline unsigned special_bytes(__m128i v, const DropSet& drop, bool squeeze, bool blank, unsigned* blanks) {
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  // The listed bytes, each in all 16 lanes (a 0 where fewer are listed:
  // a byte below 0x20 is taken out anyway).
  for (size_t i = 0; i < kLanes; ++i) {
    const __m128i lane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drop.lane(i)));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, lane));
  }
  unsigned special = unsigned(_mm_movemask_epi8(m));
  *blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  if (squeeze) special |= *blanks & ((*blanks << 1) | (blank ? 1u : 0u));
  return special & 0xffffu;
}
#endif

#if defined(__SSE2__)
// One piece of `n` bytes (16, or fewer at the text's end) cleaned to `w`:
// the piece is stored whole, then only its bytes the rule must see are
// looked at one by one, and the bytes kept between two of them are moved
// into place with one 16-byte copy of the piece (kept in `copy`).  `w` has
// 16 bytes to spare past the piece's own.  Answers where the next byte goes.
template <size_t kLanes>
inline char* clean_piece(__m128i v, unsigned n, const DropSet& drop, bool squeeze, bool& blank, char* w) {
  unsigned blanks = 0;
  const unsigned valid = n == 16 ? 0xffffu : (1u << n) - 1;
  unsigned special = special_bytes<kLanes>(v, drop, squeeze, blank, &blanks) & valid;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
  if (special == 0) {
    blank = (blanks >> (n - 1)) & 1u;
    return w + n;
  }
  alignas(16) char copy[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(copy), v);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), _mm_setzero_si128());
  const auto move_kept = [&copy](char* to, unsigned from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + from)));
  };
  // Bytes `from`..k-1 are kept; they go to w + from - gone once `gone`
  // bytes of this piece were left out.
  unsigned from = 0;
  size_t gone = 0;
  while (special) {
    const unsigned k = unsigned(__builtin_ctz(special));
    special &= special - 1;
    if (k > from) {
      if (gone) move_kept(w + from - gone, from);
      blank = (blanks >> (k - 1)) & 1u;
    }
    char* const to = w + k - gone;
    char* moved = to;
    clean_byte(copy[k], drop, squeeze, blank, moved);
    gone += size_t(1 - (moved - to));
    from = k + 1;
    // A blank right after a byte left out follows what was written last.
    if (squeeze && blank && from < n) special |= blanks & (1u << from);
  }
  if (from < n) {
    if (gone) move_kept(w + from - gone, from);
    blank = (blanks >> (n - 1)) & 1u;
  }
  return w + n - gone;
}
#endif

#if defined(__SSE2__)
// The last `n` bytes before `end` (at least 16 readable before it) as a
// piece, 0 after them.
inline __m128i last_piece(const char* end, unsigned n) {
  alignas(16) char last[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));
  _mm_store_si128(reinterpret_cast<__m128i*>(last + 16), _mm_setzero_si128());
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + 16 - n));
}
#endif

// A cleaning's whole text (no bound on what is kept).
constexpr size_t kWhole = SIZE_MAX;
// A text of up to this many bytes is cleaned on the stack and appended once,
// so the string makes no zero-filled room for it first.
constexpr size_t kOnStack = 256;

// The end of a cleaning written from `begin` to `w`: its first `most` bytes
// when it holds more (they are final: a later byte only adds, and only the
// very last blank goes), else without its last blank when squeezing.
inline char* finished(char* begin, char* w, bool squeeze, size_t most) {
  if (size_t(w - begin) > most) return begin + most;
  if (squeeze && w != begin && w[-1] == ' ') --w;
  return w;
}
// The same where `blank` says whether the last byte kept was a blank
// (the bytes written may be turned already).
inline char* finished(char* begin, char* w, bool squeeze, size_t most, bool blank) {
  if (size_t(w - begin) > most) return begin + most;
  if (squeeze && w != begin && blank) --w;
  return w;
}

#if defined(__SSE2__)
// What a cleaning does to the bytes it keeps as it stores them: nothing,
// or a `TextTable`'s turn (a-z to A-Z by one compare when upper, the bytes
// from 0x80 up through its table).  `high` gets the stored piece's bytes
// from 0x80 up (bit i byte i).
struct KeepBytes {
  __m128i vec(__m128i v) const { return v; }
  void high(char*, unsigned) const {}
};
struct TurnBytes {
  const unsigned char* table;
  bool upper;
  __m128i vec(__m128i v) const {
    if (!upper) return v;
    const __m128i lower =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
  }
  void high(char* w, unsigned mask) const {
    for (; mask != 0; mask &= mask - 1) {
      char& c = w[__builtin_ctz(mask)];
      c = char(table[uint8_t(c)]);
    }
  }
};
#endif

#if defined(ZV_CLEAN_SHUFFLE)
// For each 8-bit mask, the places of its set bits in order, then 0x80 (a
// shuffle writes 0 there); for each count p, the shuffle that moves a
// piece p places up; and a window that, read from d, moves a piece d
// places down (0 after it).
struct ShuffleTables {
  alignas(16) uint8_t kept[256][16];
  alignas(16) uint8_t up[9][16];
  alignas(16) uint8_t down[32];
};

constexpr ShuffleTables make_shuffle_tables() {
  ShuffleTables t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned k = 0;
    for (unsigned b = 0; b < 8; ++b)
      if (m & (1u << b)) t.kept[m][k++] = uint8_t(b);
    for (; k < 16; ++k) t.kept[m][k] = 0x80;
  }
  for (unsigned p = 0; p <= 8; ++p)
    for (unsigned j = 0; j < 16; ++j) t.up[p][j] = j >= p ? uint8_t(j - p) : uint8_t(0x80);
  for (unsigned i = 0; i < 32; ++i) t.down[i] = i < 16 ? uint8_t(i) : uint8_t(0x80);
  return t;
}

constexpr ShuffleTables kShuffle = make_shuffle_tables();

std::atomic<bool> shuffle_off{false};

// Whether the processor shuffles bytes (and counts bits) and no test turned it off.
bool shuffle_on() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has && !shuffle_off.load(std::memory_order_relaxed);
}

#define ZV_SHUFFLE_TARGET __attribute__((target("ssse3,popcnt")))

// The bytes of `v` at the set bits of `keep` (16 bits) moved together to
// its start, 0 after them; `*count` gets how many.
ZV_SHUFFLE_TARGET inline __m128i kept_together(__m128i v, unsigned keep, unsigned* count) {
  const unsigned low = keep & 0xffu, high = keep >> 8;
  const auto row = [](const uint8_t* r) { return _mm_load_si128(reinterpret_cast<const __m128i*>(r)); };
  const __m128i a = _mm_shuffle_epi8(v, row(kShuffle.kept[low]));
  const __m128i b = _mm_shuffle_epi8(v, _mm_add_epi8(row(kShuffle.kept[high]), _mm_set1_epi8(8)));
  const unsigned p = unsigned(__builtin_popcount(low));
  *count = p + unsigned(__builtin_popcount(high));
  return _mm_or_si128(a, _mm_shuffle_epi8(b, row(kShuffle.up[p])));
}

// One piece of `n` bytes (16, or fewer at the text's end) cleaned to `w`
// (16 bytes to spare): the bytes taken out go by one move of the kept ones,
// then the blanks that follow a blank (squeezing) by another; `turn` is
// done to the kept bytes as they are stored.
template <class Turn>
ZV_SHUFFLE_TARGET inline char* shuffle_piece(__m128i v, unsigned n, const DropSet& drop, bool squeeze, bool& blank,
                                              char* w, const Turn& turn) {
  const unsigned valid = n == 16 ? 0xffffu : (1u << n) - 1;
  // The bytes that go, by the rule's tables of halves (`by_halves`).
  const __m128i halves = _mm_set1_epi8(0x0f);
  const auto table = [](const char* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); };
  const __m128i meet =
      _mm_and_si128(_mm_shuffle_epi8(table(drop.low_half()), _mm_and_si128(v, halves)),
                    _mm_shuffle_epi8(table(drop.high_half()), _mm_and_si128(_mm_srli_epi16(v, 4), halves)));
  const unsigned gone = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(meet, _mm_setzero_si128()))) & valid;
  if (gone == 0) {
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & valid;
    if (!squeeze || (blanks & ((blanks << 1) | unsigned(blank))) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), turn.vec(v));
      turn.high(w, unsigned(_mm_movemask_epi8(v)) & valid);
      blank = (blanks >> (n - 1)) & 1u;
      return w + n;
    }
  }
  unsigned m = 0;
  __m128i kept = kept_together(v, valid & ~gone, &m);
  if (m == 0) return w;
  unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, _mm_set1_epi8(' ')))) & ((1u << m) - 1);
  if (squeeze) {
    // A blank goes when what is written before it is a blank (or nothing).
    const unsigned squeezed = blanks & ((blanks << 1) | unsigned(blank));
    if (squeezed != 0) {
      kept = kept_together(kept, ((1u << m) - 1) & ~squeezed, &m);
      if (m == 0) return w;
      blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, _mm_set1_epi8(' ')))) & ((1u << m) - 1);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), turn.vec(kept));
  turn.high(w, unsigned(_mm_movemask_epi8(kept)) & ((1u << m) - 1));
  blank = (blanks >> (m - 1)) & 1u;
  return w + m;
}

// `clean_to` by shuffles: a text shorter than a piece is copied into one,
// a longer one ends with its last bytes as one piece.
template <class Turn = KeepBytes>
ZV_SHUFFLE_TARGET char* shuffle_clean_to(char* const begin, std::string_view text, const DropSet& drop,
                                                 bool squeeze, size_t most, const Turn& turn = {}) {
  char* w = begin;
  bool blank = true;  // what was written last is a blank, or nothing was
  const char* p = text.data();
  const size_t size = text.size();
  if (size < 16) {
    if (size != 0) w = shuffle_piece(short_piece_of(p, size), unsigned(size), drop, squeeze, blank, w, turn);
  } else {
    const char* const end = p + size;
    for (; end - p >= 16 && size_t(w - begin) <= most; p += 16)
      w = shuffle_piece(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16, drop, squeeze, blank, w, turn);
    if (p != end && size_t(w - begin) <= most) {
      // The last 16 bytes moved down past those cleaned already.
      const unsigned n = unsigned(end - p);
      const __m128i last = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffle.down + 16 - n)));
      w = shuffle_piece(last, n, drop, squeeze, blank, w, turn);
    }
  }
  return finished(begin, w, squeeze, most, blank);
}
#endif

// `text` cleaned of `drop` to `begin`, which has room for the text and 16
// bytes more; with `squeeze`, a blank never follows a blank or begins what
// is written, and a last blank goes.  16 bytes at a time where the drop set
// allows it (`clean_piece`).  Answers where the cleaned text ends.
#if defined(__SSE2__)
// The pieces of `clean_to` (`kLanes` listed bytes compared): from `*at` on,
// while fewer than `most` bytes are written; `*at` gets where they stop.
template <size_t kLanes>
char* clean_pieces(char* const begin, const char** at, std::string_view text, const DropSet& drop, bool squeeze,
                   size_t most, bool& blank) {
  char* w = begin;
  const char* p = *at;
  const char* const end = text.data() + text.size();
  // A text shorter than a piece is copied into one first.
  if (end - p > 0 && end - p < 16) {
    w = clean_piece<kLanes>(short_piece_of(p, size_t(end - p)), unsigned(end - p), drop, squeeze, blank, w);
    p = end;
  }
  for (; end - p >= 16 && size_t(w - begin) <= most; p += 16) {
    w = clean_piece<kLanes>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16, drop, squeeze, blank, w);
  }
  // The last bytes of a longer text as one piece, when the 16 bytes before
  // its end can be read.
  if (p != end && end - text.data() >= 16 && size_t(w - begin) <= most) {
    const unsigned n = unsigned(end - p);
    w = clean_piece<kLanes>(last_piece(end, n), n, drop, squeeze, blank, w);
    p = end;
  }
  *at = p;
  return w;
}
#endif

char* clean_to(char* const begin, std::string_view text, const DropSet& drop, bool squeeze, size_t most) {
  char* w = begin;
  bool blank = true;  // what was written last is a blank, or nothing was
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // The fifth listed byte is compared only where a rule lists five.
  if (drop.listed())
    w = drop.lists_five() ? clean_pieces<5>(begin, &p, text, drop, squeeze, most, blank)
                             : clean_pieces<4>(begin, &p, text, drop, squeeze, most, blank);
#endif
  for (; p != end && size_t(w - begin) <= most; ++p) clean_byte(*p, drop, squeeze, blank, w);
  return finished(begin, w, squeeze, most);
}

// Appends `text` cleaned (`clean_to`).  A text of up to 256 bytes is
// cleaned on the stack and appended once, so `out` makes no zero-filled
// room for it first.
// Whether a drop set is cleaned by shuffles.
inline bool by_shuffles(const DropSet& drop) {
#if defined(ZV_CLEAN_SHUFFLE)
  return drop.listed() && drop.by_halves() && shuffle_on();
#else
  return false;
#endif
}

// `text` cleaned to `w` (room for min(its bytes, `most` + 16) and 16 more), its
// first `most` bytes kept; answers where it ends.
char* cleaned_to(char* w, std::string_view text, const DropSet& drop, bool squeeze, size_t most) {
#if defined(ZV_CLEAN_SHUFFLE)
  if (by_shuffles(drop)) return shuffle_clean_to(w, text, drop, squeeze, most);
#endif
  return clean_to(w, text, drop, squeeze, most);
}

void append_cleaned(std::string& out, std::string_view text, const DropSet& drop, bool squeeze) {
  // A text on the stack is appended once; a longer one is cleaned in `out`.
  const auto append = [&out, text](auto clean) {
    if (text.size() <= kOnStack) {
      alignas(16) char room[kOnStack + 16];
      out.append(room, size_t(clean(room) - room));
      return;
    }
    const size_t at = out.size();
    out.resize(at + text.size() + 16);
    char* const begin = out.data() + at;
    out.resize(at + size_t(clean(begin) - begin));
  };
#if defined(ZV_CLEAN_SHUFFLE)
  if (by_shuffles(drop)) {
    append([&](char* w) { return shuffle_clean_to(w, text, drop, squeeze, kWhole); });
    return;
  }
#endif
  append([&](char* w) { return clean_to(w, text, drop, squeeze, kWhole); });
}

}  // namespace

namespace {

// The drop set of `drop`, made once: a writer cleans every value of a line
// with the same one or two sets, and making one is a pass over 256 bytes.
const DropSet& drop_set(std::string_view drop) {
  struct Made {
    std::string drop;
    DropSet set{""};
  };
  thread_local std::vector<Made> made;
  // A drop set is a few bytes: compared in place, without a call.
  const auto same = [drop](const std::string& d) {
    if (d.size() != drop.size()) return false;
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i] != drop[i]) return false;
    return true;
  };
  for (const Made& m : made)
    if (same(m.drop)) return m.set;
  if (made.size() >= 16) made.clear();
  made.push_back({std::string(drop), DropSet(drop)});
  return made.back().set;
}

}  // namespace

std::string clean(std::string_view text, std::string_view drop) {
  std::string out;
  append_clean(out, text, drop);
  return out;
}

void append_clean(std::string& out, std::string_view text, std::string_view drop) {
  append_cleaned(out, text, drop_set(drop), false);
}

void append_clean_element(std::string& out, const xb::Value& transfer, int n, std::string_view drop) {
  append_clean_element(out, transfer, n, drop_set(drop));
}

void append_clean_element(std::string& out, const xb::Value& transfer, int n, const CleanRule& rule) {
  if (!transfer.is_array() || n < 1 || size_t(n) > transfer.items().size()) return;
  const xb::Value& v = transfer.items()[size_t(n) - 1];
  // One pass: what the cleaning takes out may leave two blanks side by
  // side, and a text element keeps its runs of blanks reduced to one.
  if (v.is_str()) append_cleaned(out, v.str(), rule, true);
}

char* clean_element_to(char* w, std::string_view element, const CleanRule& rule) {
  return element.empty() ? w : cleaned_to(w, element, rule, true, kWhole);
}

char* clean_element_first_to(char* w, std::string_view element, const CleanRule& rule, size_t most) {
  return element.empty() ? w : cleaned_to(w, element, rule, true, most);
}

void append_clean(std::string& out, std::string_view text, const CleanRule& rule) {
  append_cleaned(out, text, rule, false);
}

std::string clean_element(const xb::Value& transfer, int n, std::string_view drop) {
  std::string out;
  append_clean_element(out, transfer, n, drop);
  return out;
}

TextTable::TextTable(const CleanRule& rule, bool upper, int code_page)
    : rule_(rule), upper_(upper), code_page_(code_page) {
  // Every byte through the two turns, each of which turns a byte alone.
  char bytes[256];
  for (size_t b = 0; b < 256; ++b) bytes[b] = char(b);
  turn_in_place(bytes, sizeof bytes);
  for (size_t b = 0; b < 256; ++b) {
    table_[b] = uint8_t(bytes[b]);
    const bool lower = upper && b >= 'a' && b <= 'z';
    if (b < 0x80 && table_[b] != (lower ? b - 0x20 : b)) plain_ = false;
  }
}

void TextTable::turn_in_place(char* p, size_t n) const {
  if (upper_) upper_in_place(p, n);
  code_page_in_place(p, n, code_page_);
}

char* TextTable::cleaned_to(char* w, std::string_view text, bool squeeze, size_t most) const {
#if defined(ZV_CLEAN_SHUFFLE)
  if (plain_ && by_shuffles(rule_)) return shuffle_clean_to(w, text, rule_, squeeze, most, TurnBytes{table_, upper_});
#endif
  char* const end = biz::bank::cleaned_to(w, text, rule_, squeeze, most);
  turn_in_place(w, size_t(end - w));
  return end;
}

char* TextTable::element_to(char* w, std::string_view element) const {
  return element.empty() ? w : cleaned_to(w, element, true, kWhole);
}

char* TextTable::element_first_to(char* w, std::string_view element, size_t most) const {
  return element.empty() ? w : cleaned_to(w, element, true, most);
}

char* TextTable::text_to(char* w, std::string_view text) const {
  return text.empty() ? w : cleaned_to(w, text, false, kWhole);
}

// A build without the shuffles has nothing to turn on or off.
void clean_by_shuffles([[maybe_unused]] bool on) {
#if defined(ZV_CLEAN_SHUFFLE)
  shuffle_off.store(!on, std::memory_order_relaxed);
#endif
}

}  // namespace biz::bank
