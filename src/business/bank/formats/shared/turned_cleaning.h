// A text value cleaned and turned in one pass, written by pointer: what a
// writer that builds its line straight in the file's buffer does with each
// text, instead of cleaning it into a string, putting it in upper case and
// turning the whole line into its code page afterwards.
//
// The cleaning is the one of `append_clean_element` (squeezed: trimmed,
// runs of blanks reduced to one) or of `append_clean` (not squeezed); each
// byte it keeps is then turned by a `ByteTurn`: upper case, a code page, or
// both, as `upper_in_place` and `code_page_in_place` turn it.  What is
// dropped and where a blank goes is decided on the bytes as they came, so
// the answer is the cleaning of the text turned afterwards.
//
// Where the processor shuffles bytes (SSSE3), `TurnedPass` goes 16 bytes
// at a time and is inlined into a writer's own line function (compiled for
// the same processor, `ZV_TURNED_TARGET`), so a line's values share its
// constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "business/bank/formats/shared/format_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <tmmintrin.h>
#define ZV_TURNED_SHUFFLE 1
#define ZV_TURNED_TARGET __attribute__((target("ssse3,popcnt")))
#endif

namespace biz::bank {

#if defined(__SSE2__)
// The `n` bytes at `p` (fewer than 16) as a 16-byte piece, 0 after them:
// read as words that overlap inside the text (never a byte past its end)
// and put together in registers, not copied through memory first.
inline __m128i short_piece_of(const char* p, size_t n) {
  uint64_t low = 0, high = 0;
  if (n >= 8) {
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + n - 8, 8);
    // The last 8 bytes hold bytes 8..n-1 at their top.
    high = n == 8 ? 0 : high >> (8 * (16 - n));
  } else if (n >= 4) {
    uint32_t first = 0, last = 0;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    low = uint64_t(first) | uint64_t(last) << (8 * (n - 4));
  } else if (n != 0) {
    // Bytes 0, n/2 and n-1 cover every byte of 1 to 3.
    low = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << (8 * (n / 2)) |
          uint64_t(uint8_t(p[n - 1])) << (8 * (n - 1));
  }
  return _mm_set_epi64x(int64_t(high), int64_t(low));
}

// The bytes of `v` from `s` (below 16) on at its start, zeros after them:
// moved in registers by its two 8-byte halves (a shift of 64 bits or more,
// or of a negative count, leaves none).
inline __m128i bytes_from(__m128i v, unsigned s) {
  const __m128i high = _mm_srli_si128(v, 8);
  const int bits = int(8 * s);
  const __m128i down = _mm_srl_epi64(v, _mm_cvtsi32_si128(bits));
  const __m128i across = _mm_sll_epi64(high, _mm_cvtsi32_si128(64 - bits));
  return _mm_or_si128(down, _mm_or_si128(across, _mm_srl_epi64(high, _mm_cvtsi32_si128(bits - 64))));
}
#endif

// What each byte kept by a cleaning becomes.
struct ByteTurn {
  uint8_t to[256] = {};
  bool upper = false;       // a-z to A-Z (and only that below 0x80)
  bool turns_high = false;  // some byte from 0x80 up changes
  // The turn keeps every blank a blank and makes no other byte one, so a
  // text can be cut at its blanks after it was turned.
  bool keeps_blanks = false;
  // The turn is upper case and the code page byte by byte (a code page
  // without a byte table has none).
  bool usable = false;
};

// Upper case (when `upper`) and then code page `code_page` (ExportCodePage).
ByteTurn byte_turn(bool upper, int code_page);

// The `n` bytes at `p` turned by `turn` in place (nullptr: nothing to turn).
void turn_in_place(char* p, size_t n, const ByteTurn* turn);

// Whether the processor shuffles bytes and counts bits: what `TurnedPass`
// is compiled for (a writer without them writes its lines the general way).
bool turned_shuffles();

#if defined(ZV_TURNED_SHUFFLE)
namespace turned_detail {

// For each 8-bit mask the places of its set bits, in order, then zeros;
// and a window that, read from 16 - p, shifts a shuffle's places up by p.
struct Gather {
  alignas(16) uint8_t places[256][16];
  alignas(16) uint8_t window[32];
  alignas(16) uint8_t down[32];
};

constexpr Gather make_gather() {
  Gather g{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned k = 0;
    for (unsigned b = 0; b < 8; ++b)
      if ((m >> b) & 1u) g.places[m][k++] = uint8_t(b);
  }
  for (unsigned i = 0; i < 32; ++i) g.window[i] = i < 16 ? uint8_t(0x80) : uint8_t(i - 16);
  for (unsigned i = 0; i < 32; ++i) g.down[i] = i < 16 ? uint8_t(i) : uint8_t(0x80);
  return g;
}

inline constexpr Gather kGather = make_gather();

// The bytes of `v` at the set bits of `keep` (16 bits) at its start, in
// order; `*count` gets how many (what follows them is of no use).  The
// places of the high half's bytes are shifted up past the low half's.
ZV_TURNED_TARGET inline __m128i gathered(__m128i v, unsigned keep, unsigned* count) {
  const unsigned low = keep & 0xffu, high = keep >> 8;
  const unsigned p = unsigned(__builtin_popcount(low));
  *count = p + unsigned(__builtin_popcount(high));
  const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i*>(kGather.places[low]));
  const __m128i highs = _mm_add_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(kGather.places[high])),
                                     _mm_set1_epi8(8));
  const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kGather.window + 16 - p));
  return _mm_shuffle_epi8(v, _mm_or_si128(lows, _mm_shuffle_epi8(highs, up)));
}

// a-z put in upper case, every other byte kept: a-z are moved to the
// bottom of the signed bytes (-128 to -103), where no other byte lands.
ZV_TURNED_TARGET inline __m128i upper_of(__m128i v) {
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(char(0x80 - 'a')));
  const __m128i lower = _mm_cmplt_epi8(moved, _mm_set1_epi8(char(0x80 + 26)));
  return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

}  // namespace turned_detail

// One cleaning of `kLanes` listed bytes (`CleanRule::listed`), squeezed or
// not, with a-z put in upper case or not; `kSoft`: it looks for the soft
// line end.  Made for one value, inlined where it is used.
//
// A piece of 16 bytes that keeps all its bytes (none dropped, and
// squeezed: no blank after a blank, nor first when nothing is written
// yet) is written as it is, turned; only the others are gathered.  The
// turn must keep every blank a blank and make no other byte one
// (`ByteTurn::keeps_blanks`): the last blank is looked for after it.
template <int kLanes, bool kSqueeze, bool kUpper, bool kSoft>
class TurnedPass {
 public:
  ZV_TURNED_TARGET TurnedPass(const CleanRule& rule, const ByteTurn* turn)
      : to_(turn != nullptr && turn->turns_high ? turn->to : nullptr) {
    for (int i = 0; i < kLanes; ++i) lane_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(size_t(i))));
  }

  // `text` cleaned and turned at `w` (room for its bytes and 16 more);
  // answers where it ends.  A text shorter than a piece is copied into one
  // first; a longer one ends with its last bytes moved down into a piece.
  ZV_TURNED_TARGET char* to(char* const begin, std::string_view text) {
    char* w = begin;
    const char* p = text.data();
    const size_t n = text.size();
    Run run{to_, _mm_setzero_si128(), _mm_set1_epi8(-1)};
    if (n < 16) {
      if (n == 0) {
        if (kSoft) softs_ = run.softs;
        return w;
      }
      w = piece(short_piece_of(p, n), unsigned(n), w, run);
    } else {
      const char* const end = p + n;
      for (; end - p >= 16; p += 16) w = piece(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16, w, run);
      if (p != end) {
        const unsigned left = unsigned(end - p);
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(turned_detail::kGather.down + 16 - left));
        w = piece(_mm_shuffle_epi8(last, down), left, w, run);
      }
    }
    if (kSoft) softs_ = run.softs;
    if (kSqueeze && w != begin && w[-1] == ' ') --w;
    return w;
  }

  // Whether the last text cleaned held the soft line end.
  ZV_TURNED_TARGET bool soft() const { return _mm_movemask_epi8(softs_) != 0; }

 private:
  // What a text's pieces hand on, kept in registers while it is cleaned.
  struct Run {
    const uint8_t* to;  // the turn of the bytes from 0x80 up, or nullptr
    __m128i softs;      // the soft line ends seen
    // Byte 15: 0xff when what was written last is a blank, or nothing was
    // (squeezed); a piece written as it is leaves its own blanks here.
    __m128i before;
  };

  // The first `count` bytes of `v` (0 after them) cleaned and turned to
  // `w` (16 bytes written); answers where the next byte goes.
  ZV_TURNED_TARGET char* piece(__m128i v, unsigned count, char* w, Run& run) {
    const __m128i space = _mm_set1_epi8(' ');
    __m128i drop = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
    for (int i = 0; i < kLanes; ++i) drop = _mm_or_si128(drop, _mm_cmpeq_epi8(v, lane_[i]));
    if (kSoft) run.softs = _mm_or_si128(run.softs, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x8d))));
    const unsigned valid = (1u << count) - 1;
    const __m128i blanks = _mm_cmpeq_epi8(v, space);
    // A blank after a blank (or first) goes as surely as a dropped byte.
    const __m128i goes = kSqueeze ? _mm_or_si128(drop, _mm_and_si128(blanks, _mm_alignr_epi8(blanks, run.before, 15)))
                                  : drop;
    if (kUpper) v = turned_detail::upper_of(v);
    if ((unsigned(_mm_movemask_epi8(goes)) & valid) == 0) {
      if (kSqueeze) run.before = blanks;
      stored(v, w, valid, run.to);
      return w + count;
    }
    return gathered_piece(v, valid & ~unsigned(_mm_movemask_epi8(drop)), w, run);
  }

  // The bytes of `v` at the set bits of `keep` squeezed and turned to `w`.
  ZV_TURNED_TARGET char* gathered_piece(__m128i v, unsigned keep, char* w, Run& run) {
    using turned_detail::gathered;
    const __m128i space = _mm_set1_epi8(' ');
    unsigned m = 0;
    v = gathered(v, keep, &m);
    if (m == 0) return w;
    unsigned all = (1u << m) - 1;
    unsigned kept_blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) & all;
    if (kSqueeze) {
      // A blank goes when what is written before it is a blank (or nothing).
      const unsigned blank = unsigned(_mm_movemask_epi8(run.before)) >> 15;
      const unsigned squeezed = kept_blanks & ((kept_blanks << 1) | blank);
      if (squeezed != 0) {
        v = gathered(v, all & ~squeezed, &m);
        if (m == 0) return w;
        all = (1u << m) - 1;
        kept_blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) & all;
      }
      run.before = _mm_set1_epi8(char(-int((kept_blanks >> (m - 1)) & 1u)));
    }
    stored(v, w, all, run.to);
    return w + m;
  }

  // `v` at `w`, its bytes from 0x80 up at the set bits of `bits` turned.
  ZV_TURNED_TARGET static void stored(__m128i v, char* w, unsigned bits, const uint8_t* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    if (to == nullptr) return;
    for (unsigned high = unsigned(_mm_movemask_epi8(v)) & bits; high != 0; high &= high - 1) {
      char& c = w[unsigned(__builtin_ctz(high))];
      c = char(to[uint8_t(c)]);
    }
  }

  __m128i lane_[kLanes > 0 ? kLanes : 1];
  __m128i softs_ = _mm_setzero_si128();
  const uint8_t* to_;  // the turn of the bytes from 0x80 up, or nullptr
};
#endif

}  // namespace biz::bank
