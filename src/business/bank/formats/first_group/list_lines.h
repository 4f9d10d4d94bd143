// Lines of the list writers (HEUTHES-BASET, BASET-POBORY, MTMS-CITIBANK)
// built straight in the file's buffer: a text copied 16 bytes at a time
// when its cleaning leaves it as it is, fixed pieces, the date, the
// amount and the ordinal, a batch of lines to one commit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/transfer.h"

namespace biz::bank::lists {

// The bytes that keep a text from being written as it is (beside those
// below 0x20 and a run of blanks): a writer's separator and quote, and the
// bytes its lines must not meet unseen.  Up to `N`, each in all 16 places.
template <size_t N>
struct OddBytes {
  alignas(16) char lanes[N][16] = {};  // 0 past the last one (a byte below 0x20 is odd anyway)
  OddBytes() = default;
  constexpr explicit OddBytes(std::string_view odd) {
    for (size_t i = 0; i < odd.size() && i < N; ++i)
      for (char& l : lanes[i]) l = odd[i];
  }
};

#if defined(__SSE2__)
// Bit i: byte i of the piece is below 0x20 or odd; `*blanks` gets its blanks.
template <size_t N>
inline unsigned odd_in(__m128i v, const OddBytes<N>& odd, unsigned* blanks) {
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  for (const auto& lane : odd.lanes)
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(lane))));
  *blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  return unsigned(_mm_movemask_epi8(m));
}
#endif

// A text element written at `w` (room for its bytes and 16 more) when its
// cleaning leaves it as it is but for the blanks at its ends: it holds no
// byte below 0x20, no odd byte and no two blanks together.  Answers where
// it ends, or nullptr when the text must be cleaned.
template <size_t N>
inline char* copy_if_plain([[maybe_unused]] char* w, std::string_view text, [[maybe_unused]] const OddBytes<N>& odd) {
  const char* p = text.data();
  size_t n = text.size();
  while (n != 0 && p[n - 1] == ' ') --n;
  while (n != 0 && *p == ' ') ++p, --n;
  if (n == 0) return w;
#if defined(__SSE2__)
  unsigned blanks = 0;
  if (n < 16) {
    // Put together in registers: a copy through memory would be read back
    // before its bytes left the store buffer.
    const __m128i v = short_piece_of(p, n);
    if (((odd_in(v, odd, &blanks) & ((1u << n) - 1)) | (blanks & (blanks << 1))) != 0) return nullptr;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    return w + n;
  }
  unsigned before = 0;  // the byte before the piece is a blank
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if ((odd_in(v, odd, &blanks) | (blanks & ((blanks << 1) | before))) != 0) return nullptr;
    before = blanks >> 15;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), v);
  }
  // The last bytes as the end of the last 16 (the pairs before them were seen).
  if (i < n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    if ((odd_in(v, odd, &blanks) | (blanks & (blanks << 1))) != 0) return nullptr;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + n - 16), v);
  }
  return w + n;
#else
  return nullptr;
#endif
}

// A text of 16 to 32 bytes all among "-./0123456789" (an account as most
// are written) written at `w` (room for its bytes and 16 more): it holds no
// blank and nothing a cleaning that keeps those bytes takes out, so it is
// its own cleaning.  Read as its first and last 16 bytes.  Answers where it
// ends, or nullptr for any other text.
inline char* copy_if_digits([[maybe_unused]] char* w, std::string_view text) {
#if defined(__SSE2__)
  const size_t n = text.size();
  if (n - 16 > 16) return nullptr;
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16));
  // A byte's distance above '-', beyond that of '9' (0 for the bytes kept).
  const __m128i from = _mm_set1_epi8('-'), span = _mm_set1_epi8('9' - '-');
  const __m128i beyond = _mm_or_si128(_mm_subs_epu8(_mm_sub_epi8(a, from), span),
                                      _mm_subs_epu8(_mm_sub_epi8(b, from), span));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())) != 0xffff) return nullptr;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w + n - 16), b);
  return w + n;
#else
  static_cast<void>(text);
  return nullptr;
#endif
}

// A fixed text written at `w`; answers where it ends.
template <size_t N>
inline char* put(char* w, const char (&text)[N]) {
  std::memcpy(w, text, N - 1);
  return w + N - 1;
}

// A date in one picture: the text of the last date written is kept and
// used again for the same date (each transfer's date is compared).
class DateText {
 public:
  explicit DateText(std::string_view picture) : picture_(picture) {}
  // Written at `w` (room for the picture and 16 bytes more).
  char* put(char* w, const xb::Value& date) {
    if (date.is_date() && known_ && date.date() == date_) {
      std::memcpy(w, text_, sizeof text_);
      return w + n_;
    }
    std::string s;
    append_date(s, date, picture_);
    std::memcpy(w, s.data(), s.size());
    known_ = date.is_date() && s.size() <= sizeof text_;
    if (known_) {
      date_ = date.date();
      std::memcpy(text_, s.data(), s.size());
      n_ = s.size();
    }
    return w + s.size();
  }

 private:
  std::string_view picture_;
  xb::Date date_{};
  char text_[16] = {};
  size_t n_ = 0;
  bool known_ = false;
};

// The grosze of a checked amount (from 0 up) as `zloty_to` writes them:
// the zloty's digits as one word (`digits_word`), then the point and the
// grosze's two digits as a second word over its end, each stored whole (an
// amount past 32 bits of grosze goes to `zloty_to`; `w` has room for 24
// bytes).
inline char* zloty_at(char* w, int64_t grosze, char point) {
  if (grosze < 0 || grosze > int64_t(UINT32_MAX)) return zloty_to(w, grosze, point);
  // Below 42,949,673 zloty: at most 8 digits.
  const uint32_t g = uint32_t(grosze);
  const uint32_t z = g / 100, c = g - z * 100;
  const DigitsWord zloty = digits_word(z);
  const uint32_t tens = (c * 103) >> 10;
  const uint32_t tail = uint32_t(uint8_t(point)) | (0x30 + tens) << 8 | (0x30 + c - tens * 10) << 16;
  std::memcpy(w, &zloty.text, 8);
  std::memcpy(w + zloty.count, &tail, 4);
  return w + zloty.count + 3;
}

// The transfers' ordinals, counted up: the digits of the next one kept in
// a word (`digits_word`), its last digit raised in the word unless it is a
// 9, stored whole; one of more than 8 digits (or below 1) by `number_to`.
class Ordinal {
 public:
  explicit Ordinal(long first) : n_(first) { make(); }
  char* put(char* w) const {
    if (digits_.count == 0) return number_to(w, n_);
    std::memcpy(w, &digits_.text, 8);
    return w + digits_.count;
  }
  void next() {
    ++n_;
    if (digits_.count != 0) {
      const size_t last = 8 * (digits_.count - 1);
      if (((digits_.text >> last) & 0xff) != '9') {
        digits_.text += uint64_t(1) << last;
        return;
      }
    }
    make();
  }

 private:
  void make() { digits_ = n_ >= 1 && n_ < 100000000 ? digits_word(uint32_t(n_)) : DigitsWord{}; }
  int64_t n_;
  DigitsWord digits_;
};

// Lines built in the file's buffer a batch at a time: `at(n)` gives the
// place of a line of at most `n` bytes, `done(end)` takes it; the batch
// goes to the file in one commit (`flush`, also before a line written
// another way).
class LineBatch {
 public:
  explicit LineBatch(ExportFile& f) : f_(f) {}
  char* at(size_t n) {
    if (have_ - used_ < n) {
      if (!flush()) return nullptr;
      have_ = std::max(n, kBatch);
      base_ = f_.room(have_);
      if (base_ == nullptr) {
        have_ = 0;
        return nullptr;
      }
    }
    return base_ + used_;
  }
  void done(const char* end) { used_ = size_t(end - base_); }
  bool flush() {
    const size_t used = used_;
    used_ = have_ = 0;
    return used == 0 || f_.commit(used);
  }

 private:
  static constexpr size_t kBatch = 16384;
  ExportFile& f_;
  char* base_ = nullptr;
  size_t have_ = 0, used_ = 0;
};

// The text elements a line writes (`text_view` of each, "" for what is
// not a text) and the bytes the line may take: the texts, 16 more for
// each, and the rest of the line.
template <size_t N>
struct LineTexts {
  std::string_view text[N];
  size_t room = 0;
};
// What a transfer that is not an array has: no elements.
inline const std::vector<xb::Value> kNoItems;
// Each text is made in its place once (no zeros stored first).
template <size_t N, size_t... I>
LineTexts<N> line_texts(const xb::Value& t, const int (&elements)[N], size_t rest, std::index_sequence<I...>) {
  const bool array = t.is_array();
  const std::vector<xb::Value>& items = array ? t.items() : kNoItems;
  LineTexts<N> l{{text_at(items, elements[I])...}, rest};
  if (array) l.room += ((l.text[I].size() + 16) + ...);
  return l;
}
template <size_t N>
LineTexts<N> line_texts(const xb::Value& t, const int (&elements)[N], size_t rest) {
  return line_texts(t, elements, rest, std::make_index_sequence<N>());
}

// Each transfer's lines written by `line_to(w, t, texts, i)` at the place
// of its `line_texts` (of `elements` and `rest` bytes more), a batch of
// them to one commit; when it answers nullptr, `other(t)` writes them
// another way.  Counts each transfer in `count`; false once a write fails.
template <size_t N, class LineTo, class Other>
bool write_lines(ExportFile& f, const xb::Value& r, long& count, const int (&elements)[N], size_t rest, LineTo&& line_to,
                 Other&& other) {
  LineBatch batch(f);
  // Taken once: the lines' bytes written in between may alias anything.
  const xb::Value* const transfers = r.items().data();
  const size_t n = r.items().size();
  for (size_t i = 0; i < n; ++i) {
    const xb::Value& t = transfers[i];
    const LineTexts<N> texts = line_texts(t, elements, rest);
    char* const w = batch.at(texts.room);
    if (w == nullptr) return false;
    const char* const end = line_to(w, t, texts, i);
    if (end != nullptr) {
      batch.done(end);
    } else if (!batch.flush() || !other(t)) {
      return false;
    }
    ++count;
  }
  return batch.flush();
}

// The `n` bytes at `p` copied to `w` 16 at a time, forward (up to 15 bytes
// past them read and written: `w` is at least 16 bytes before `p` when they
// overlap).  Answers where they end.
inline char* copy16(char* w, const char* p, size_t n) {
#if defined(__SSE2__)
  for (size_t k = 0; k < n; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
#else
  std::memmove(w, p, n);
#endif
  return w + n;
}

}  // namespace biz::bank::lists
