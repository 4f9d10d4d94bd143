// Pieces of a line written straight into it: a transfer's elements
// without a copy, its grosze without a call in the common case, whole
// numbers and amounts in decimal by one 64-bit word, and the run's date
// taken as made once for every transfer of that date; two texts compared
// without a call.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/transfer.h"
#include "xbase/value.h"

namespace biz::bank {

// Whether two texts are the same bytes (a run's payer, an account against
// the last transfer's): up to 64 of them by a few overlapping 16-byte
// compares, no call.
inline __attribute__((always_inline)) bool same_bytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* const p = a.data();
  const char* const q = b.data();
#if defined(__SSE2__)
  if (n >= 16 && n <= 64) {
    const auto equal = [p, q](size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + at)));
    };
    __m128i all = _mm_and_si128(equal(0), equal(n - 16));
    if (n > 32) all = _mm_and_si128(all, equal(16));
    if (n > 48) all = _mm_and_si128(all, equal(32));
    return _mm_movemask_epi8(all) == 0xffff;
  }
#endif
  return n == 0 || std::memcmp(p, q, n) == 0;
}

// What a transfer without element `n` has there.
inline const xb::Value kNoElement;

// Element `n` of a transfer's elements (`kNoElement` when it has none),
// without a copy.
inline const xb::Value& element_at(const std::vector<xb::Value>& items, int n) {
  return size_t(n) - 1 < items.size() ? items[size_t(n) - 1] : kNoElement;
}

// Text element `n` as it is ("" for anything but a text).
inline std::string_view text_at(const std::vector<xb::Value>& items, int n) {
  if (size_t(n) - 1 >= items.size()) return {};
  const xb::Value& v = items[size_t(n) - 1];
  return v.is_str() ? std::string_view(v.str()) : std::string_view();
}

// `s` without the blanks at its end (xb::rtrim without a call).
inline std::string_view without_end_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The grosze of a transfer's amount (its elements `items`), as
// amount_grosze gives them, without the transfer's own look.
inline int64_t grosze_of(const std::vector<xb::Value>& items) {
  if (items.size() < size_t(kAmount) || !items[size_t(kAmount) - 1].is_num()) return 0;
  return grosze_or_0(items[size_t(kAmount) - 1].num());
}

// `v` / 100 for every 64-bit `v`, by a multiply and shifts.  Written out:
// in a writer's function that runs once a file the compiler takes the
// line loop for cold and makes `/ 100` a divide instruction, the dearest
// step of an amount.
inline uint64_t hundredths(uint64_t v) {
  return uint64_t((static_cast<unsigned __int128>(v >> 2) * 0x28F5C28F5C28F5C3ULL) >> 66);
}

// `zloty_to(w, grosze, point)` (room for 24 bytes): the zloty by
// `number_to`, the point and the two digits of grosze from the table.
inline char* zloty_fast_to(char* w, int64_t grosze, char point) {
  if (grosze < 0) return zloty_to(w, grosze, point);
  const uint64_t zloty = hundredths(uint64_t(grosze));
  w = unsigned_to(w, zloty);
  w[0] = point;
  std::memcpy(w + 1, kTwoDigits.at + 2 * (uint64_t(grosze) - zloty * 100), 2);
  return w + 3;
}

// The date of the run's first transfer, to tell whether another date is
// the same (neither is a date, or both are the same day): a writer makes
// the first one's text once and takes it for every transfer of the same
// date, and makes any other anew.
class RunDate {
 public:
  explicit RunDate(const xb::Value& first) : dated_(first.is_date()), date_(dated_ ? first.date() : xb::Date{}) {}
  bool same(const xb::Value& date) const { return date.is_date() ? dated_ && date.date() == date_ : !dated_; }

 private:
  bool dated_;
  xb::Date date_;
};

}  // namespace biz::bank
