// The Minibank formats: Minibank-WBK (PMINIBANK), Minibank-IBAN and
// Minibank-UNI (PMINI_IBAN).  A value loses the vertical bar (and, in the
// Windows-1250 files, the box line that file holds as the bar) and every
// byte below 0x20; a text keeps its first 140 bytes; each line ends with
// the control sum of its values.
//
// One file for the three: they write one line (`MinibankRun` and
// `minibank_line`, UNI's own line beside it) from the same inline pieces
// (the plain copy that sums what it writes, the grouped account, the
// number, the amount and the control sum made as the values are written),
// which stay here where the compiler inlines them into the line.  That is
// why the file is long.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"

namespace biz::bank {

namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

enum class Minibank { kWbk, kIban, kUni };

}  // namespace

namespace {

constexpr std::string_view kBarDrop = "|";
constexpr CleanRule kBarClean{kBarDrop};
// A file in Windows-1250 holds code page 852's box line as the bar: its
// rule takes that out as well (the bar and the box line, its first two
// listed bytes).
constexpr CleanRule kBar1250Clean{kBarDrop, kCpWindows1250};
// A Minibank text value keeps the first 140 bytes of its cleaned text.
constexpr size_t kMinibankText = 140;
// Minibank-UNI's dates.
const DatePicture kYmd = DatePicture::of("YYYY/MM/DD");
constexpr size_t kDateSize = 10;

std::vector<std::string> wbk_parts(std::string_view account) {
  const std::vector<std::string> p = dash_parts(account);
  return {first(part(p, 1), 10), first(part(p, 2), 12), first(part(p, 3), 12), first(part(p, 4), 12),
          first(part(p, 5), 12)};
}

std::vector<std::string> iban_parts(std::string_view account) {
  const std::vector<std::string> d = DZIELKONTO(account);
  return {d[0], "PL" + d[1], d[2], d[3], d[4]};
}

// The sum of the bytes of `v`, a value in a line's room with at least 15
// readable bytes after it: 16 bytes at a time, the last piece masked to
// the value's own bytes.
#if defined(__SSE2__)
// 16 bytes from kOwn + 16 - n keep the first n bytes of a piece (n up to 16).
alignas(16) constexpr char kOwn[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// A piece's first `n` bytes (n up to 16), 0 after them.
inline __m128i own_bytes(__m128i v, size_t n) {
  return _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOwn + 16 - n)));
}
#endif

int64_t sum_in_room(std::string_view v) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  const char* p = v.data();
  size_t n = v.size();
  for (; n >= 16; p += 16, n -= 16)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
  if (n != 0) acc = _mm_add_epi64(acc, _mm_sad_epu8(own_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), n), zero));
  return _mm_cvtsi128_si64(acc) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
#else
  return ControlSum::byte_sum(v);
#endif
}

#if defined(__SSE2__)
// The rule's first two listed bytes (the bar, and the box line in
// Windows-1250; 0 when it lists one byte), each in all 16 places.
struct BarLanes {
  explicit BarLanes(const CleanRule& rule)
      : one(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(0)))),
        two(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(1)))) {}
  // The bytes of `v` that are one of them (0xff each).
  __m128i in(__m128i v) const { return _mm_or_si128(_mm_cmpeq_epi8(v, one), _mm_cmpeq_epi8(v, two)); }
  __m128i one, two;
};

// The bytes of piece `v` that cleaning takes out (0xff each): those below
// 0x20, the rule's listed bytes `bars`, and a blank after a blank
// (`before`: the piece one byte earlier).
// `kTwo`: the rule lists two such bytes (else only its first is compared).
template <bool kTwo = true>
inline __m128i taken_bytes(__m128i v, __m128i before, const BarLanes& bars) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  const __m128i second = _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(before, blank));
  return _mm_or_si128(_mm_or_si128(low, kTwo ? bars.in(v) : _mm_cmpeq_epi8(v, bars.one)), second);
}
template <bool kTwo = true>
inline unsigned taken_out(__m128i v, __m128i before, const BarLanes& bars) {
  return unsigned(_mm_movemask_epi8(taken_bytes<kTwo>(v, before, bars)));
}

// Piece `v`, the source's bytes at `p`, written at `w`, its bytes from
// 0x80 up turned through `table` when `kTurn`: answers what the turn adds
// to the byte sum of its bytes marked in `counted` (the piece's byte sum
// as written, less its own).  Each turned byte is read from the source,
// never from `w`: a read of the piece just written, over the bytes turned
// one by one, would wait for those writes.
template <bool kTurn>
inline int64_t written(__m128i v, char* w, const char* p, const unsigned char* table, unsigned counted = 0xffff) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
  int64_t added = 0;
  if constexpr (kTurn) {
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    for (unsigned once = high & ~counted; once != 0; once &= once - 1) {
      const unsigned k = unsigned(__builtin_ctz(once));
      w[k] = char(table[static_cast<unsigned char>(p[k])]);
    }
    for (unsigned each = high & counted; each != 0; each &= each - 1) {
      const unsigned k = unsigned(__builtin_ctz(each));
      const unsigned char c = static_cast<unsigned char>(p[k]);
      w[k] = char(table[c]);
      added += int64_t(table[c]) - int64_t(c);
    }
  }
  return added;
}

// The byte sums of a piece's two halves added up.
inline int64_t added_up(__m128i acc) {
  return _mm_cvtsi128_si64(acc) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
}

// The `n` bytes at `p` (1 to 15) as a piece, 0 after them: read as two
// words that overlap, without a byte past them.
inline __m128i short_piece(const char* p, size_t n) {
  const auto word = [](const char* b, size_t size) {
    uint64_t v = 0;
    std::memcpy(&v, b, size);
    return v;
  };
  if (n > 8) return _mm_set_epi64x(int64_t(word(p + n - 8, 8) >> (8 * (16 - n))), int64_t(word(p, 8)));
  if (n >= 4) return _mm_cvtsi64_si128(int64_t(word(p, 4) | word(p + n - 4, 4) << (8 * (n - 4))));
  const uint64_t v = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << (8 * (n / 2)) |
                     uint64_t(uint8_t(p[n - 1])) << (8 * (n - 1));
  return _mm_cvtsi64_si128(int64_t(v));
}
#endif

// Whether `text` holds one of the rule's first two listed bytes (the bar,
// and the box line in Windows-1250), 16 bytes at a time.
bool holds_listed(std::string_view text, const CleanRule& rule) {
#if defined(__SSE2__)
  const BarLanes bars(rule);
  const auto listed = [&bars](__m128i v) { return unsigned(_mm_movemask_epi8(bars.in(v))); };
  const char* const p = text.data();
  const size_t size = text.size();
  size_t i = 0;
  for (; i + 16 <= size; i += 16)
    if (listed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) != 0) return true;
  if (i == size) return false;
  alignas(16) char last[16] = {};
  std::memcpy(last, p + i, size - i);
  return (listed(_mm_load_si128(reinterpret_cast<const __m128i*>(last))) & ((1u << (size - i)) - 1)) != 0;
#else
  for (const char c : text)
    if (c == rule.lane(0)[0] || (c == rule.lane(1)[0] && c != 0)) return true;
  return false;
#endif
}

#if defined(__SSE2__)
// The first `n` bytes of a text at `p` written at `w` (room for them and
// 16 more) when cleaning by `bars`' rule takes none of them out: no byte
// below 0x20, none it lists, no blank after a blank, and neither the first
// nor the `n`th a blank.  Cleaning the text then keeps them as its first
// `n` bytes, whatever follows them (and all of it, when they are the whole
// text).  Their bytes from 0x80 up are turned through `table` when `kTurn`
// and `*sum` gets the byte sum of what is written, in the same pass.
// False for any other bytes (then what was written is no value).
template <bool kTurn, bool kTwo = kTurn>
bool plain_to(char* w, const char* p, size_t n, const BarLanes& bars, const unsigned char* table, int64_t* sum) {
  if (n == 0) {
    *sum = 0;
    return true;
  }
  if (p[0] == ' ' || p[n - 1] == ' ') return false;
  const __m128i zero = _mm_setzero_si128();
  if (n < 16) {
    // The whole text in one piece; its first byte looks back at a 0.
    const __m128i v = short_piece(p, n);
    if ((taken_out<kTwo>(v, _mm_bslli_si128(v, 1), bars) & ((1u << n) - 1)) != 0) return false;
    *sum = added_up(_mm_sad_epu8(v, zero)) + written<kTurn>(v, w, p, table);
    return true;
  }
  const auto load = [](const char* b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)); };
  // The first piece's first byte looks back at a 0 (it is no blank).  The
  // pieces are summed as read; the turn adds its part as it writes.
  __m128i v = load(p);
  if (taken_out<kTwo>(v, _mm_bslli_si128(v, 1), bars) != 0) return false;
  __m128i acc = _mm_sad_epu8(v, zero);
  int64_t added = written<kTurn>(v, w, p, table);
  size_t i = 16;
  for (; i + 16 <= n; i += 16) {
    v = load(p + i);
    if (taken_out<kTwo>(v, load(p + i - 1), bars) != 0) return false;
    acc = _mm_add_epi64(acc, _mm_sad_epu8(v, zero));
    added += written<kTurn>(v, w + i, p + i, table);
  }
  if (i < n) {
    // The last 16 bytes, written over the last piece as they stand (and
    // turned again): the first 16 - (n - i) of them summed already.
    const size_t at = n - 16;
    v = load(p + at);
    if (taken_out<kTwo>(v, load(p + at - 1), bars) != 0) return false;
    const __m128i done = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOwn + 16 - (i - at)));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_andnot_si128(done, v), zero));
    added += written<kTurn>(v, w + at, p + at, table, 0xffffu << (i - at) & 0xffffu);
  }
  *sum = added_up(acc) + added;
  return true;
}
#else
struct BarLanes {
  explicit BarLanes(const CleanRule&) {}
};
template <bool kTurn, bool kTwo = kTurn>
bool plain_to(char*, const char*, size_t, const BarLanes&, const unsigned char*, int64_t*) {
  return false;
}
#endif

// `dash_part(a, 1)` to `dash_part(a, 5)` of `a` (15 bytes readable after
// it) in one pass: its dashes found 16 bytes at a time.
void dash_parts_in_room(std::string_view a, std::array<std::string_view, 5>& parts) {
  size_t k = 0, from = 0;
#if defined(__SSE2__)
  for (size_t i = 0; i < a.size() && k < parts.size(); i += 16) {
    unsigned dashes = unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + i)), _mm_set1_epi8('-'))));
    if (a.size() - i < 16) dashes &= (1u << (a.size() - i)) - 1;
    for (; dashes != 0 && k < parts.size(); dashes &= dashes - 1) {
      const size_t at = i + unsigned(__builtin_ctz(dashes));
      parts[k++] = a.substr(from, at - from);
      from = at + 1;
    }
  }
#else
  for (size_t at; k < parts.size() && (at = a.find('-', from)) != std::string_view::npos; from = at + 1)
    parts[k++] = a.substr(from, at - from);
#endif
  if (k < parts.size()) parts[k++] = a.substr(from);
  for (; k < parts.size(); ++k) parts[k] = std::string_view();
}

// Whether `text` holds `words` (2 bytes or more): the places of their first
// two bytes found 16 at a time, each compared whole (words of 8 to 16
// bytes as their first and last 8).
[[gnu::always_inline]] inline bool holds(std::string_view text, std::string_view words) {
  if (text.size() < words.size()) return false;
  const size_t last = text.size() - words.size();  // the last place they can begin
  const char* const p = text.data();
  const size_t n = words.size();
  const auto eight = [](const char* b) {
    uint64_t v;
    std::memcpy(&v, b, 8);
    return v;
  };
  const auto at = [p, words, n, eight](size_t i) {
    if (n < 8 || n > 16) return std::memcmp(p + i, words.data(), n) == 0;
    return eight(p + i) == eight(words.data()) && eight(p + i + n - 8) == eight(words.data() + n - 8);
  };
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(words[0]), second = _mm_set1_epi8(words[1]);
  // Places i to i + 15 (their first two bytes read as two pieces) while
  // the second piece ends within the text; then the text's last 16 places
  // from those not yet looked at.
  const auto places = [p, first, second](size_t from) {
    return unsigned(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)), first),
                      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + 1)), second))));
  };
  if (text.size() >= 17) {
    for (; i + 17 <= text.size() && i <= last; i += 16)
      for (unsigned m = places(i); m != 0; m &= m - 1)
        if (i + unsigned(__builtin_ctz(m)) <= last && at(i + unsigned(__builtin_ctz(m)))) return true;
    if (i > last) return false;
    const size_t from = text.size() - 17;
    for (unsigned m = places(from); m != 0; m &= m - 1) {
      const size_t j = from + unsigned(__builtin_ctz(m));
      if (j >= i && j <= last && at(j)) return true;
    }
    return false;
  }
#endif
  for (; i <= last; ++i)
    if (p[i] == words[0] && at(i)) return true;
  return false;
}

// The decimal digits of `v` (below 10^8) as `unsigned_to` writes them, made
// in registers: `digits_word` (one word, the first digit in its lowest
// byte, zeros after the last, and their count) with their byte sum.
struct WordDigits {
  uint64_t word;
  size_t size;
  int64_t sum;
  uint64_t values;  // all 8 digits' values (0 to 9), the last in the top byte
};
constexpr uint64_t kZeros = 0x3030303030303030ULL;  // '0' in each byte
// The sum of a word's bytes, each 0 to 9: it gathers in the top byte of
// the product, at most 72, without a carry.
inline int64_t values_sum(uint64_t values) { return int64_t((values * 0x0101010101010101ULL) >> 56); }
inline WordDigits word_digits(uint64_t v) {
  const DigitsWord d = digits_word(v);
  const uint64_t values = eight_digits(v) - kZeros;
  return {d.text, d.count, values_sum(values) + int64_t(d.count) * '0', values};
}
// The byte sum of the decimal digits of `v` (below 10^16), from their
// values as two words, without writing them.
inline int64_t digits_sum(uint64_t v) {
  constexpr uint64_t kEight = 100'000'000;
  if (v < kEight) return word_digits(v).sum;
  return values_sum(eight_digits(v / kEight) - kZeros) + values_sum(eight_digits(v % kEight) - kZeros) +
         int64_t(digit_count(v)) * '0';
}

// The sum of the bytes of the text the control sum reads for an amount of
// `grosze` (its zloty rounded half away from zero, as ControlSum::add_grosze
// writes them); false past 15 digits, where the runtime's number text is
// the one read.
bool amount_sum(int64_t grosze, int64_t* sum) {
  constexpr int64_t kLimit = 1'000'000'000'000'000;
  if (grosze <= -kLimit || grosze >= kLimit) return false;
  const uint64_t zloty = uint64_t((grosze < 0 ? -grosze + 50 : grosze + 50) / 100);
  *sum = (grosze < 0 && zloty != 0 ? '-' : 0) + digits_sum(zloty);
  return true;
}

// Whether a recipient's account is its 26 characters written in their
// groups, "CC AAAA AAAA BBBB BBBB BBBB BBBB" (32 bytes, a blank after the
// first two and after each four, every other byte above 0x20 and none
// `rule` lists): cleaning it takes out its blanks only.
bool grouped_account(std::string_view a, const CleanRule& rule) {
#if defined(__SSE2__)
  if (a.size() != 32) return false;
  const BarLanes bars(rule);
  const __m128i blank = _mm_set1_epi8(' ');
  // Per half: the places of its bytes up to 0x20, of its blanks, of the
  // bytes the rule lists.
  const auto places = [&](const char* p, unsigned expected) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned low = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, blank), v)));
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
    const unsigned listed = unsigned(_mm_movemask_epi8(bars.in(v)));
    return low == expected && blanks == expected && listed == 0;
  };
  // Blanks at places 2, 7 and 12, then 17, 22 and 27.
  return places(a.data(), 0x1084u) && places(a.data() + 16, 0x0842u);
#else
  return false;
#endif
}

// The characters of an account in its groups (`grouped_account`) written at
// `d` without the blanks (what `account_chars_to` writes of it): its first
// two, then its six groups of four.
void grouped_chars_to(char* d, const char* a) {
  std::memcpy(d, a, 2);
  for (size_t g = 0; g < 6; ++g) std::memcpy(d + 2 + 4 * g, a + 3 + 5 * g, 4);
}

// An account in its groups written at `d` as its 26 characters; false
// for an account written in any other way.
bool grouped_account_to(char* d, std::string_view a, const CleanRule& rule) {
  if (!grouped_account(a, rule)) return false;
  grouped_chars_to(d, a.data());
  return true;
}

// A Minibank run: the payer's values and the run's constant parts, made
// once, and what each transfer's line reads of the transfer.
struct MinibankRun {
  Minibank kind = Minibank::kWbk;
  int code_page = kCpUnchanged;
  // What cleaning takes out of a value.
  const CleanRule* rule = &kBarClean;
  BarLanes bars{kBarClean};  // `rule`'s first two listed bytes
  std::vector<std::string> payer;
  std::string payer_values;  // "|" + value + "|," of each of `payer`, then 16 zero bytes
  size_t payer_size = 0;     // the bytes of `payer_values` written in a line
  std::vector<int64_t> payer_sums;  // the byte sum of each of `payer`
  int64_t payer_weighted = 0;       // their part of the control sum (see `Line::finish`)
  std::string account;       // the recipient's account cleaned, then without blanks
  std::string scratch;
  // The transfer's text elements.
  std::string_view account_text, name_text, title_text, address_text;
  // Each byte turned into the code page (made once a run), null when the
  // bytes stay as they are.
  unsigned char turned[256] = {};
  const unsigned char* table = nullptr;
  // The cleaning and the turn in one pass, for a text with something to
  // take out (made with `table`).
  std::optional<TextTable> text_table;
  int64_t grosze = 0;
  // The transfer's number: below 10^8 its digits as one word
  // (`word_digits`), else its text in `ordinal`; its digits' count and
  // byte sum.
  long number = 0;  // the number they are of (0 before the first)
  uint64_t number_word = '0';
  char ordinal[40] = {};
  size_t number_size = 1;
  int64_t number_sum = '0';
  xb::Date run_date;           // the run's first date, its text and byte sum
  char run_date_text[32] = {};  // 15 bytes readable after the text
  int64_t run_date_sum = 0;
  // The byte sum of each value of a line the control sum adds, in order
  // (the payer's places are left as they were: theirs are `payer_sums`).
  std::array<int64_t, 16> sums = {};

  // The payer's values of the run (`payer` made) with their byte sums and
  // their part of the control sum: values 3 to 2 + their count.
  void payer_made() {
    for (size_t j = 0; j < payer.size(); ++j) {
      payer_sums.push_back(ControlSum::byte_sum(payer[j]));
      payer_weighted += payer_sums[j] << (j + 3);
      payer_values += "|" + payer[j] + "|,";
    }
    payer_size = payer_values.size();
    payer_values.append(16, '\0');
  }
  // Reads transfer `t` (numbered `n`, its amount `t_grosze` grosze) and
  // answers where its line begins in the file's buffer, with room for
  // everything it can write; null once a write failed.
  char* start(ExportFile& f, const Value& t, long n, int64_t t_grosze) {
    texts_of(t);
    const size_t size = 512 + payer_values.size() + account_text.size() + name_text.size() + title_text.size() +
                        address_text.size() + kMinibankText;
    char* const begin = f.room(size);
    if (begin == nullptr) return nullptr;
    if (account.size() < 2 * account_text.size() + 48) account.resize(2 * account_text.size() + 48);
    grosze = t_grosze;
    number_of(n);
    return begin;
  }
  // The transfer's text elements (`text_view`'s), its items read once
  // where it holds them all (the title is the last of them).
  void texts_of(const Value& t) {
    static_assert(kTitle > kRecipientName && kTitle > kRecipientAddress && kTitle > kRecipientAccount);
    if (!t.is_array() || t.items().size() < size_t(kTitle)) {
      account_text = text_view(t, kRecipientAccount);
      name_text = text_view(t, kRecipientName);
      title_text = text_view(t, kTitle);
      address_text = text_view(t, kRecipientAddress);
      return;
    }
    const Value* const items = t.items().data();
    const auto text = [items](int n) -> std::string_view {
      if (!items[n - 1].is_str()) return {};
      return items[n - 1].str();
    };
    account_text = text(kRecipientAccount);
    name_text = text(kRecipientName);
    title_text = text(kTitle);
    address_text = text(kRecipientAddress);
  }
  // The transfer's number `n` (from 1 up), with its byte sum: a word made
  // in registers, written whole (read back after byte by byte changes, a
  // text of digits waits for those writes).
  void number_of(long n) {
    // The number after the last one, when that one's word ends in a digit
    // below 9: that digit raised in place, one more in the sum.
    const size_t last = 8 * (number_size - 1);
    if (n == number + 1 && number_size <= 8 && (number_word >> last & 0xff) != '9') {
      number = n;
      number_word += uint64_t(1) << last;
      ++number_sum;
      return;
    }
    number = n;
    if (n > 0 && n < 100'000'000) {
      const WordDigits d = word_digits(uint64_t(n));
      number_word = d.word;
      number_size = d.size;
      number_sum = d.sum;
    } else {
      number_size = size_t(number_to(ordinal, n) - ordinal);
      number_sum = ControlSum::byte_sum(std::string_view(ordinal, number_size));
    }
  }
  // The code page of the run: its table made once.  A run in code page
  // 852 has no table, and its rule lists the bar only (a text's pieces are
  // compared with it alone).
  void turn_into(int page) {
    code_page = page;
    assert(rule->lane(1)[0] == 0);
    if (page == kCpUnchanged) return;
    rule = &kBar1250Clean;
    bars = BarLanes(*rule);
    for (size_t b = 0; b < 256; ++b) turned[b] = static_cast<unsigned char>(b);
    code_page_in_place(reinterpret_cast<char*>(turned), sizeof turned, page);
    table = turned;
    text_table.emplace(*rule, false, page);
  }
  // The run's first date (the empty date when it has none) and its text.
  void date_of_run(const Value& t) {
    const Value& d = element_ref(t, kDate);
    if (!d.is_date()) return;
    run_date = d.date();
    date_to(run_date_text, d, kYmd);
    run_date_sum = sum_in_room(std::string_view(run_date_text, kDateSize));
  }
};

// The control sum of a line's 16 values as ControlSum makes it step by
// step: each value's byte sum (`m.sums`, the payer's from the run's, from
// place `payer_at` on), the amount's (at place `amount_at`) read from its
// zloty.
[[gnu::noinline]] int64_t summed_slowly(const MinibankRun& m, size_t amount_at, size_t payer_at, size_t payer_count) {
  ControlSum sum;
  for (size_t i = 0; i < m.sums.size(); ++i) {
    if (i == amount_at) {
      sum.add_grosze(m.grosze);
    } else {
      sum.add_byte_sum(i >= payer_at && i < payer_at + payer_count ? m.payer_sums[i - payer_at] : m.sums[i]);
    }
  }
  return sum.value();
}

// One transfer's line, written at `w` in the file's buffer: each value
// where it goes in the line (a text cleaned, cut and turned into the code
// page there), the control sum taking its byte sum as it is written.  Made
// on the stack for each line, so that what it writes and where it writes
// are held apart.
struct Line {
  MinibankRun& m;
  char* w;
  size_t count = 2, amount_at = 0, payer_at = 2, payer_count = 0;
  int64_t total = 0;  // each value's byte sum times 2 to the power of its place
  bool amount_summed = false;  // the amount's byte sum is `m.sums[amount_at]`

  // The line begins with the "1" and the transfer's number.
  Line(MinibankRun& run, char* at) : m(run), w(at) {
    m.sums[0] = '1';
    m.sums[1] = m.number_sum;
    total = (m.sums[0] << 1) + (m.sums[1] << 2);
  }
  void put(std::string_view s) {
    if (s.empty()) return;  // an empty view may have no bytes at all
    std::memcpy(w, s.data(), s.size());
    w += s.size();
  }
  // `s`, with 15 bytes readable after it, copied 16 bytes at a time (the
  // line's room has that many to spare).
  void put_padded(std::string_view s) {
#if defined(__SSE2__)
    for (size_t i = 0; i < s.size(); i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
    w += s.size();
#else
    put(s);
#endif
  }
  // The transfer's number, its first `most` digits.
  void put_number(size_t most) {
    const size_t n = std::min(m.number_size, most);
    if (m.number_size <= 8) {
      std::memcpy(w, &m.number_word, 8);
    } else {
      std::memcpy(w, m.ordinal, n);
    }
    w += n;
  }
  // The next value's byte sum.
  void sum(int64_t s) {
    m.sums[count] = s;
    total += s << (count + 1);
    ++count;
  }
  // The run's `n` payer values.
  void put_payer(size_t n) {
    payer_at = count;
    payer_count = n;
    count += n;
    total += m.payer_weighted;
    put_padded(std::string_view(m.payer_values.data(), m.payer_size));
  }
  // "|" written: answers where the value's text begins.
  char* open() {
    *w++ = '|';
    return w;
  }
  // The value begun at `from` closed with "|,", summed as it stands.
  void close(const char* from) {
    sum(sum_in_room(std::string_view(from, size_t(w - from))));
    put("|,");
  }
  // A value of byte sum `s` closed with "|,".
  void close_summed(int64_t s) {
    sum(s);
    put("|,");
  }
  // `s` (15 bytes readable after it) as a whole value.
  void value(std::string_view s) {
    const char* const from = open();
    put_padded(s);
    close(from);
  }
  // `s` (up to 15 bytes) as a whole value: read without a byte past it and
  // summed as read.
  void short_value(std::string_view s) {
    assert(s.size() < 16);
#if defined(__SSE2__)
    const __m128i v = s.empty() ? _mm_setzero_si128() : short_piece(s.data(), s.size());
    *w++ = '|';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    w += s.size();
    close_summed(added_up(_mm_sad_epu8(v, _mm_setzero_si128())));
#else
    *w++ = '|';
    put(s);
    close_summed(ControlSum::byte_sum(s));
#endif
  }
  // Minibank-WBK's five values of account `a` (up to 32 bytes, its dashes
  // at the places of `dashes`): its parts between them as `dash_part`
  // gives them, the first cut to 10 bytes, the others to 12, each written
  // as its dash is taken, with no list of the parts made first.  The end
  // of the account ends a part as a dash does; the parts after it are
  // empty.
  void dash_account(std::string_view a, uint32_t dashes) {
    uint64_t ends = dashes | uint64_t(1) << a.size();
    size_t from = 0;
    const auto part = [&](size_t most) {
      const size_t at = ends != 0 ? size_t(__builtin_ctzll(ends)) : from;
      ends &= ends - 1;
      short_value(std::string_view(a.data() + from, std::min(at - from, most)));
      from = std::min(at + 1, a.size());
    };
    part(10);
    part(12);
    part(12);
    part(12);
    part(12);
  }
#if defined(__SSE2__)
  // The byte sums of an account's characters in its groups (32 bytes at
  // `a`: `grouped_account`), read from its two pieces as they stand in the
  // transfer (its blanks in known places), not from the line.
  struct GroupSums {
    int64_t first_two;     // its first two characters
    int64_t second_third;  // its second and third groups (characters 3 to 10)
    int64_t middle;        // its fourth to sixth groups (characters 11 to 22)
    int64_t last_four;     // its last group
  };
  static GroupSums group_sums(const char* a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16));
    // Bytes 3 to 6 and 8 to 11; bytes 0 and 1 beside the last four.
    const __m128i second_third = _mm_and_si128(low, _mm_set_epi64x(0x00000000ffffffff, 0x00ffffffff000000));
    const __m128i ends = _mm_or_si128(_mm_and_si128(low, _mm_set_epi64x(0, 0xffff)),
                                      _mm_and_si128(high, _mm_set_epi64x(int64_t(0xffffffff00000000), 0)));
    const __m128i e = _mm_sad_epu8(ends, zero);
    GroupSums g{};
    g.first_two = _mm_cvtsi128_si64(e);
    g.last_four = _mm_cvtsi128_si64(_mm_unpackhi_epi64(e, e));
    g.second_third = added_up(_mm_sad_epu8(second_third, zero));
    const int64_t all = added_up(_mm_add_epi64(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
    g.middle = all - 6 * ' ' - g.first_two - g.second_third - g.last_four;
    return g;
  }
  // A prepared piece of the line (48 bytes) written at `w`, the account
  // `a`'s characters 3 to 10 (its second and third groups) copied in after
  // its first "|": answers where it begins.
  char* account_piece(const char* piece, const char* a) {
    char* const o = w;
    std::memcpy(o, piece, 48);
    std::memcpy(o + 1, a + 3, 4);
    std::memcpy(o + 5, a + 8, 4);
    return o;
  }
  // Minibank-IBAN's five values of the recipient's account `a` (32 bytes,
  // in its groups: `grouped_account`): DZIELKONTO's parts, the check digits
  // after "PL", and an empty one.  Written as a prepared piece of the line
  // with the account's groups copied in, each value's byte sum made from
  // the account's groups.
  void iban_account(const char* a) {
    static constexpr char kPiece[49] = "|--------|,|PL--|,|------------|,|----|,||,";
    char* const o = account_piece(kPiece, a);
    std::memcpy(o + 14, a, 2);
    std::memcpy(o + 19, a + 13, 4);
    std::memcpy(o + 23, a + 18, 4);
    std::memcpy(o + 27, a + 23, 4);
    std::memcpy(o + 34, a + 28, 4);
    const GroupSums g = group_sums(a);
    sum(g.second_third);
    sum('P' + 'L' + g.first_two);
    sum(g.middle);
    sum(g.last_four);
    sum(0);
    w = o + 43;
  }
  // Minibank-UNI's two values of the recipient's account `a` (as above):
  // its characters 3 to 10, and "PL" with all 26.
  void uni_account(const char* a) {
    static constexpr char kPiece[49] = "|--------|,|PL--------------------------|,";
    char* const o = account_piece(kPiece, a);
    grouped_chars_to(o + 14, a);
    const GroupSums g = group_sums(a);
    sum(g.second_third);
    sum('P' + 'L' + g.first_two + g.second_third + g.middle + g.last_four);
    w = o + 42;
  }
#endif
  // An empty value.
  void empty() {
    put("||,");
    sum(0);
  }
  // A fixed value of byte sum `s`.
  void fixed(std::string_view text, int64_t s) {
    put(text);
    sum(s);
  }
  // The amount and ",".  The control sum reads its zloty rounded half
  // away from zero (`amount_sum`), made from the number, not read back
  // from the digits just written.
  void amount() {
    const int64_t grosze = m.grosze;
    amount_at = count;
    if (grosze >= 0 && grosze < 10'000'000'000) {
      // Zloty below 10^8 written as one word; rounded up, each 9 at their
      // end turns into 0 and the digit before it gains one (a 1 in front
      // when they are all 9s).
      const WordDigits z = word_digits(uint64_t(grosze) / 100);
      const unsigned cents = unsigned(grosze % 100);
      std::memcpy(w, &z.word, 8);
      w += z.size;
      // The point, the grosze's two digits and the "," after the value as one word.
      uint16_t two = 0;
      std::memcpy(&two, kTwoDigits.at + 2 * cents, 2);
      const uint32_t tail = uint32_t('.') | uint32_t(two) << 8 | uint32_t(',') << 24;
      std::memcpy(w, &tail, 4);
      w += 4;
      int64_t s = z.sum;
      if (cents >= 50) {
        const uint64_t nines = z.values ^ 0x0909090909090909ULL;  // 0 for each 9
        const size_t ends = nines == 0 ? 8 : size_t(__builtin_clzll(nines)) / 8;
        s += (ends == z.size ? '1' : 1) - 9 * int64_t(ends);
      }
      amount_summed = true;
      sum(s);
    } else {
      w = zloty_fast_to(w, grosze, '.');
      int64_t s = 0;
      amount_summed = amount_sum(grosze, &s);
      sum(s);
      put(",");
    }
  }
  // The transfer's date as a value (YYYY/MM/DD): the text of the run's
  // first date when it is that date.
  void date(const Value& t) {
    const Value& d = element_ref(t, kDate);
    *w++ = '|';
    if (d.is_date() && d.date() == m.run_date) {
      std::memcpy(w, m.run_date_text, kDateSize);
      sum(m.run_date_sum);
    } else {
      date_to(w, d, kYmd);
      sum(sum_in_room(std::string_view(w, kDateSize)));
    }
    w += kDateSize;
    put("|,");
  }
  // `text` (a text element) cleaned at `w`, its first `most` bytes turned
  // into the code page: answers how many of them it keeps (its cleaned
  // length, `most` at most) and gives `*sum` their byte sum.  `seen` (a
  // title's) gets the whole cleaned text before it is turned, and whether
  // it is `text` as it was: then the whole text is looked at.
  template <bool kSeen = false, class Seen = bool>
  size_t text(std::string_view text, size_t most, int64_t* sum, Seen&& seen = {}) {
    const size_t n = std::min(text.size(), most);
    if (!kSeen || n == text.size()) {
      // Without a table the rule lists one byte (`turn_into`).
      if (m.table != nullptr ? plain_to<true>(w, text.data(), n, m.bars, m.table, sum)
                             : plain_to<false>(w, text.data(), n, m.bars, nullptr, sum)) {
        if constexpr (kSeen) seen(text, true);
        return n;
      }
    }
    size_t len = 0;
    if constexpr (kSeen) {
      len = size_t(clean_element_to(w, text, *m.rule) - w);
      seen(std::string_view(w, len), false);
      len = std::min(len, most);
      code_page_in_place(w, len, m.code_page);
    } else if (m.table != nullptr) {
      len = size_t(m.text_table->element_first_to(w, text, most) - w);
    } else {
      len = size_t(clean_element_first_to(w, text, *m.rule, most) - w);
    }
    *sum = sum_in_room(std::string_view(w, len));
    return len;
  }
  // The `len` bytes written at `from` kept.
  void keep(char* from, size_t len) { w = from + len; }
  // After the recipient's name (its first `name_len` bytes kept, up to 140,
  // at `from`, summing to `name_sum`) a blank and the address, the whole
  // cut to 140 bytes: answers the byte sum of the whole.
  int64_t rest_of_party(char* from, size_t name_len, int64_t name_sum) {
    if (name_len >= kMinibankText) {
      w = from + kMinibankText;
      return name_sum;
    }
    w = from + name_len;
    *w++ = ' ';
    char* const address = w;
    int64_t address_sum = 0;
    const size_t most = kMinibankText - name_len - 1;
    keep(address, text(m.address_text, most, &address_sum));
    return name_sum + ' ' + address_sum;
  }
  // The control sum of the values appended.  The sum adds each value's bytes
  // times 2 to the power of its place: while the total stays within 10
  // digits no division is made and every step is exact in whole numbers,
  // so it is added up as one; past that (a long account, an amount past 15
  // digits) it is made step by step as ControlSum makes it.
  void finish() {
    if (!amount_summed || total > 9'999'999'999) total = summed_slowly(m, amount_at, payer_at, payer_count);
    // A total of 9 or 10 digits: its first one or two, then its last 8 in one word.
    if (total >= 100'000'000 && total <= 9'999'999'999) {
      w = unsigned_to(w, uint64_t(total / 100'000'000));
      const uint64_t low = eight_digits(uint64_t(total % 100'000'000));
      std::memcpy(w, &low, 8);
      w += 8;
    } else if (total >= 0 && total < 100'000'000) {
      // Up to 8 digits as one word, their count from the total's bits.
      const WordDigits d = word_digits(uint64_t(total));
      std::memcpy(w, &d.word, 8);
      w += d.size;
    } else {
      w = number_to(w, total);
    }
    put("\r\n"sv);
  }
};

// The recipient's account cleaned, a view into `m.account` (15 bytes
// readable after it): copied when there is nothing to take out.
std::string_view cleaned_account(MinibankRun& m) {
  char* const a = m.account.data();
  int64_t unused = 0;
  const char* const p = m.account_text.data();
  const size_t n = m.account_text.size();
  const bool plain = m.table != nullptr ? plain_to<false, true>(a, p, n, m.bars, nullptr, &unused)
                                        : plain_to<false, false>(a, p, n, m.bars, nullptr, &unused);
  if (plain)
    return std::string_view(a, m.account_text.size());
  return std::string_view(a, size_t(clean_element_to(a, m.account_text, *m.rule) - a));
}
// The recipient's account cleaned and without blanks, a view into
// `m.account` (15 bytes readable after it): written in its groups, its
// characters; without a byte the rule lists in it, its bytes above 0x20
// (one pass).
std::string_view account_digits(MinibankRun& m) {
  char* const d = m.account.data();
  if (grouped_account_to(d, m.account_text, *m.rule)) return std::string_view(d, 26);
  if (!holds_listed(m.account_text, *m.rule))
    return std::string_view(d, size_t(account_chars_to(d, m.account_text) - d));
  const std::string_view cleaned = cleaned_account(m);
  char* const e = d + cleaned.size() + 16;
  return std::string_view(e, size_t(no_blanks_to(e, cleaned) - e));
}

// The places of the dashes of the recipient's account (a bit for each)
// in `*dashes`, for an account of 1 to 32 bytes with nothing for cleaning
// to take out: read as two pieces, checked and its dashes found in them.
// False for any other account.
bool plain_dashes(const MinibankRun& m, uint32_t* dashes) {
#if defined(__SSE2__)
  const char* const p = m.account_text.data();
  const size_t n = m.account_text.size();
  if (n == 0 || n > 32 || p[0] == ' ' || p[n - 1] == ' ') return false;
  const auto load = [](const char* b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)); };
  const __m128i first = n >= 16 ? load(p) : short_piece(p, n);
  const __m128i second = n == 32 ? load(p + 16) : n > 16 ? short_piece(p + 16, n - 16) : _mm_setzero_si128();
  const uint32_t valid = n == 32 ? ~uint32_t(0) : (uint32_t(1) << n) - 1;
  // The first byte looks back at a 0, the second piece's first at the
  // first piece's last.
  const BarLanes& bars = m.bars;
  const uint32_t out =
      taken_out(first, _mm_bslli_si128(first, 1), bars) |
      uint32_t(taken_out(second, _mm_or_si128(_mm_bslli_si128(second, 1), _mm_bsrli_si128(first, 15)), bars)) << 16;
  if ((out & valid) != 0) return false;
  const __m128i dash = _mm_set1_epi8('-');
  *dashes = (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(first, dash))) |
             uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(second, dash))) << 16) &
            valid;
  return true;
#else
  return false;
#endif
}

// Minibank-WBK and Minibank-IBAN: 16 values and their control sum.
char* minibank_line(MinibankRun& m, char* begin) {
  Line l(m, begin);
  l.put("1,");
  l.put_number(m.number_size);
  l.put(",");
  l.put_payer(5);
  if (m.kind == Minibank::kWbk) {
    uint32_t dashes = 0;
    if (plain_dashes(m, &dashes)) {
      l.dash_account(m.account_text, dashes);
    } else {
      std::array<std::string_view, 5> parts;
      dash_parts_in_room(cleaned_account(m), parts);
      l.short_value(parts[0].substr(0, 10));
      for (size_t i = 1; i < parts.size(); ++i) l.short_value(parts[i].substr(0, 12));
    }
#if defined(__SSE2__)
  } else if (grouped_account(m.account_text, *m.rule)) {
    l.iban_account(m.account_text.data());
#endif
  } else {
    // DZIELKONTO's parts, the check digits after "PL".
    const std::string_view a = account_digits(m);
    const auto piece = [a](size_t from, size_t n) { return from < a.size() ? a.substr(from, n) : std::string_view(); };
    l.value(piece(2, 8));
    char* const check = l.open();
    l.put("PL");
    l.put(a.substr(0, 2));
    l.close(check);
    l.value(piece(10, 12));
    l.value(piece(22, 4));
    l.empty();
  }
  char* const title = l.open();
  int64_t title_sum = 0;
  l.keep(title, l.text(m.title_text, kMinibankText, &title_sum));
  l.close_summed(title_sum);
  l.amount();
  l.fixed("|PLN|,", 'P' + 'L' + 'N');
  char* const party = l.open();
  int64_t name_sum = 0;
  const size_t name_len = l.text(m.name_text, kMinibankText, &name_sum);
  l.keep(party, name_len);
  l.close_summed(l.rest_of_party(party, name_len, name_sum));
  l.finish();
  return l.w;
}

// Whether the title marks wages: its words searched in it before its
// double quotes are doubled and its commas quoted (TYTNETB), neither of
// which adds or splits a word, with only its control bytes taken out.  The
// title as written (`cleaned`, without the bar and the box line too) is
// that text when the title has neither; with one in it, the text holds the
// words only when `cleaned` holds them up to their last blank (taking out
// those bytes and then their blanks keeps every other byte in order and
// every blank between two of them), so only then is it made.
bool marks_wages(MinibankRun& m, const Value& t, std::string_view cleaned, bool plain) {
  static const std::string kWages = xb::pl("płace za m-c ");
  if (plain || !holds_listed(m.title_text, *m.rule)) return holds(cleaned, kWages);
  if (!holds(cleaned, std::string_view(kWages).substr(0, kWages.size() - 1))) return false;
  m.scratch.clear();
  append_clean_element(m.scratch, t, kTitle, kCleanControls);
  return m.scratch.find(kWages) != std::string::npos;
}

// Minibank-UNI: 16 values, an empty one and the control sum of the 16.
char* uni_line(MinibankRun& m, const Value& t, char* begin) {
  Line l(m, begin);
  // PADL(n, 3): blanks in front, or its first three digits from 1000 on.
  l.put("  1,  ");
  l.w -= std::min<size_t>(m.number_size, 3) - 1;
  l.put_number(3);
  l.put(",");
  l.put_payer(2);
#if defined(__SSE2__)
  if (grouped_account(m.account_text, *m.rule)) {
    l.uni_account(m.account_text.data());
  } else
#endif
  {
    const std::string_view a = account_digits(m);
    l.value(a.size() > 2 ? a.substr(2, 8) : std::string_view());
    char* const recipient = l.open();
    l.put("PL");
    l.put_padded(a);
    l.close(recipient);
  }
  char* const name = l.open();
  int64_t name_sum = 0;
  const size_t name_len = l.text(m.name_text, kMinibankText, &name_sum);
  l.keep(name, name_len);
  const std::string_view name_kept(name, size_t(l.w - name));
  l.close_summed(name_sum);
  char* const title = l.open();
  int64_t title_sum = 0;
  bool wages = false;
  const size_t title_len =
      l.text<true>(m.title_text, kMinibankText, &title_sum,
                   [&](std::string_view cleaned, bool plain) { wages = marks_wages(m, t, cleaned, plain); });
  l.keep(title, title_len);
  l.close_summed(title_sum);
  l.amount();
  l.fixed("|PLN|,", 'P' + 'L' + 'N');
  char* const party = l.open();
  l.put_padded(name_kept);
  l.close_summed(l.rest_of_party(party, name_len, name_sum));
  for (int i = 0; i < 3; ++i) l.empty();
  l.fixed(wages ? "1," : "2,", wages ? '1' : '2');
  l.date(t);
  l.put("||,");
  l.finish();
  return l.w;
}

// The check of a run's amounts (`amount_refusal`'s answer for the
// format's 18 digits), each transfer's grosze (`amount_grosze`'s) kept in
// `grosze` for the body as it goes.  An amount from 0.01 up whose product
// by 100 is below 10^12 and within a quarter of an integer has that
// integer as its grosze, from 1 up and within 18 digits: both accept it.
// At the first other amount the frame's own check answers, and when it
// accepts the run each transfer's grosze are read the common way.
std::string run_grosze(const Value& run, std::string_view writer, std::vector<int64_t>& grosze) {
  grosze.clear();
  grosze.reserve(run.items().size());
  for (const Value& t : run.items()) {
    if (t.is_array() && t.items().size() >= size_t(kAmount)) {
      const Value& amount = t.items()[size_t(kAmount) - 1];
      double nearest = 0;
      if (amount.is_num() && amount.num() >= 0.01 && plain_product(amount.num() * 100, &nearest)) {
        grosze.push_back(int64_t(nearest));
        continue;
      }
    }
    std::string refusal = amount_refusal(run, 18, writer);
    if (refusal.empty()) {
      grosze.clear();
      for (const Value& u : run.items()) grosze.push_back(amount_grosze(u));
    }
    return refusal;
  }
  return {};
}

WriteResult minibank(const Value& run, Minibank kind) {
  const bool uni = kind == Minibank::kUni;
  const FormatSpec spec{kind == Minibank::kWbk ? "PMINIBANK" : "PMINI_IBAN", uni ? "uni" : "unl", 18, true, ""};
  std::vector<int64_t> grosze;
  const auto check = [&grosze, &spec](const Value& r) { return run_grosze(r, spec.writer, grosze); };
  return write_format(run, spec, check, [kind, uni, &grosze](ExportFile& f, const Value& r, long& count) {
    MinibankRun m;
    m.kind = kind;
    m.turn_into(kind == Minibank::kWbk ? kCpUnchanged : kCpWindows1250);
    std::string payer_account;
    append_clean_element(payer_account, first_transfer(r), kPayerAccount, *m.rule);
    if (uni) {
      m.payer = {sort_code(payer_account), "PL" + no_blanks(payer_account)};
    } else {
      m.payer = kind == Minibank::kWbk ? wbk_parts(payer_account) : iban_parts(payer_account);
    }
    m.payer_made();
    m.date_of_run(first_transfer(r));
    for (const Value& t : r.items()) {
      char* const begin = m.start(f, t, count + 1, grosze[size_t(count)]);
      if (begin == nullptr) return BodyAnswer::kFalse;
      char* const end = uni ? uni_line(m, t, begin) : minibank_line(m, begin);
      if (!f.commit(size_t(end - begin))) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace

WriteResult PMINIBANK(const Value& run) { return minibank(run, Minibank::kWbk); }

WriteResult PMINI_IBAN(const Value& run, const std::string& variant) {
  return minibank(run, variant == "uni" ? Minibank::kUni : Minibank::kIban);
}

}  // namespace biz::bank
