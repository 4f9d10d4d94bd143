#include "business/bank/formats/shared/format_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/transfer.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"
#include "xbase/word_wrap.h"

namespace biz::bank {

namespace {

std::string replaced(std::string_view text, char c, std::string_view with) {
  size_t at = text.find(c);
  if (at == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + with.size() * 2);
  size_t from = 0;
  for (; at != std::string_view::npos; from = at + 1, at = text.find(c, from)) {
    out.append(text.data() + from, at - from);
    out += with;
  }
  out.append(text.data() + from, text.size() - from);
  return out;
}

}  // namespace

std::string BEZ(std::string_view text, char c) { return replaced(text, c, {}); }
std::string USZY2(std::string_view text) { return replaced(text, '"', "\"\""); }
std::string USZYKAS(std::string_view text, std::string_view replacement) { return replaced(text, '"', replacement); }
std::string USZYPRZEC(std::string_view text) { return replaced(text, ',', "\",\""); }
std::string KASPRZEC(std::string_view text) { return BEZ(text, ','); }
std::string TYTNETB(std::string_view text) { return USZYPRZEC(USZY2(text)); }
std::string TYTNETA(std::string_view text, std::string_view replacement) {
  return KASPRZEC(USZYKAS(text, replacement));
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string upper(std::string_view text) { return xb::pl_upper(text); }

std::string first(std::string_view text, size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > b) out.emplace_back(text.substr(b, i - b));
  }
  return out;
}

std::string join_words(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < std::min(to, w.size()); ++i) {
    if (!out.empty()) out += ' ';
    out += w[i];
  }
  return out;
}

namespace {

// Whether the text holds a CR, an LF or the soft line end 0x8d (one pass).
bool has_line_end(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\x8d')));
    if (_mm_movemask_epi8(m) != 0) return true;
  }
#endif
  for (; p != end; ++p)
    if (*p == '\r' || *p == '\n' || *p == '\x8d') return true;
  return false;
}

// The first `n` lines of the text wrapped at `width` as the runtime's word
// wrap cuts them (xb::wrap_lines), each trimmed; `f` gets each of the `n`
// (empty ones past the last).  A text without line ends is cut in place.
template <class F>
void each_line(std::string_view text, size_t width, size_t n, F&& f) {
  width = std::max<size_t>(width, 1);
  size_t i = 0;
  if (has_line_end(text)) {
    const std::vector<std::string> lines = xb::wrap_lines(text, width);
    for (; i < n && i < lines.size(); ++i) f(xb::alltrim(lines[i]));
  } else {
    // Cut in place: the blanks trimmed by pointers, the last blank at or
    // before the width looked for from the width back.
    const char* b = text.data();
    const char* e = b + text.size();
    while (e != b && e[-1] == ' ') --e;
    const auto trimmed = [](const char* from, const char* to) {
      while (from != to && *from == ' ') ++from;
      while (to != from && to[-1] == ' ') --to;
      return std::string_view(from, size_t(to - from));
    };
    while (b != e && i < n) {
      if (size_t(e - b) <= width) {
        f(trimmed(b, e));
        ++i;
        break;
      }
      // The last blank at or before the width: the line ends before it; a
      // word longer than the line (or a line of only blanks before that
      // blank) is cut at the width.
      const char* cut = b + width;
      while (cut != b && *cut != ' ') --cut;
      const char* first_word = b;
      while (first_word != cut && *first_word == ' ') ++first_word;
      if (*cut != ' ' || first_word == cut) cut = b + width;
      f(trimmed(b, cut));
      ++i;
      b = cut;
      while (b != e && *b == ' ') ++b;
    }
  }
  for (; i < n; ++i) f(std::string_view());
}

}  // namespace

std::vector<std::string> text_lines(std::string_view text, size_t width, size_t n) {
  // LONG2SHORT's lines without their padding.
  std::vector<std::string> lines;
  lines.reserve(n);
  each_line(text, width, n, [&lines](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

void append_lines(std::string& out, std::string_view text, size_t width, size_t n, std::string_view separator) {
  size_t i = 0;
  each_line(text, width, n, [&](std::string_view l) {
    if (i++) out += separator;
    out += l;
  });
}

void for_each_line(std::string_view text, size_t width, size_t n, const std::function<void(std::string_view)>& f) {
  each_line(text, width, n, f);
}

void for_each_line_call(std::string_view text, size_t width, size_t n, void (*f)(void*, std::string_view),
                        void* context) {
  each_line(text, width, n, [f, context](std::string_view l) { f(context, l); });
}

void append_padded(std::string& out, std::string_view s, size_t width) {
  const size_t k = std::min(width, s.size());
  out.append(s.data(), k);
  out.append(width - k, ' ');
}

void append_zero_padded(std::string& out, std::string_view s, size_t width) {
  if (s.size() >= width) {
    out += s.substr(s.size() - width);
    return;
  }
  out.append(width - s.size(), '0');
  out += s;
}

void append_digits(std::string& out, int64_t v, size_t width) {
  if (width <= 20) {
    char buf[24];
    out.append(buf, size_t(digits_to(buf, v, width) - buf));
    return;
  }
  char buf[24];
  append_zero_padded(out, std::string_view(buf, size_t(number_to(buf, v) - buf)), width);
}

namespace {

// The upper case of each byte (the runtime's Polish upper case), and
// whether it turns the bytes below 0x80 the plain way (a-z to A-Z, every
// other kept), so 16 of them together are turned with one compare.
struct UpperTable {
  std::array<char, 256> up{};
  bool plain = true;
};

const UpperTable& upper_table() {
  static const UpperTable table = [] {
    UpperTable t;
    for (int b = 0; b < 256; ++b) t.up[size_t(b)] = xb::pl_upper(char(b));
    for (int b = 0; b < 0x80; ++b)
      if (t.up[size_t(b)] != char(b >= 'a' && b <= 'z' ? b - 0x20 : b)) t.plain = false;
    return t;
  }();
  return table;
}

}  // namespace

void upper_from(std::string& out, size_t from) {
  from = std::min(from, out.size());
  upper_in_place(out.data() + from, out.size() - from);
}

void upper_in_place(char* p, size_t n) {
  const UpperTable& table = upper_table();
  const std::array<char, 256>& up = table.up;
  char* const end = p + n;
#if defined(__SSE2__)
  // 16 bytes: a-z above 'a' - 1 and below 'z' + 1 (a byte from 0x80 up is
  // below 0 to the signed compares, so it stays as it is here), the bytes
  // from 0x80 up (the Polish letters) of `high` through the table.
  const auto turn16 = [&up](char* at, unsigned high_from) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
    for (unsigned high = unsigned(_mm_movemask_epi8(v)) >> high_from << high_from; high != 0; high &= high - 1) {
      char& c = at[__builtin_ctz(high)];
      c = up[uint8_t(c)];
    }
  };
  if (table.plain) {
    for (; end - p >= 16; p += 16) turn16(p, 0);
    // The last bytes of a longer text as the end of its last 16: A-Z stay
    // as they are, and only the bytes from 0x80 up not turned yet are turned.
    if (p != end && n >= 16) {
      turn16(end - 16, unsigned(16 - (end - p)));
      p = end;
    }
  }
  // 8 bytes below 0x80 together: a-z are the bytes that reach 0x80 with
  // 0x1f added but not with 0x05 added; 0x20 comes off those.
  if (table.plain) {
    for (; end - p >= 8; p += 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      constexpr uint64_t kHigh = 0x8080808080808080ULL;
      if (v & kHigh) break;
      const uint64_t lower = ((v + 0x1f1f1f1f1f1f1f1fULL) & ~(v + 0x0505050505050505ULL)) & kHigh;
      v -= lower >> 2;
      std::memcpy(p, &v, 8);
    }
  }
#endif
  for (; p != end; ++p) *p = up[uint8_t(*p)];
}

void append_upper(std::string& out, std::string_view text) {
  const size_t from = out.size();
  out += text;
  upper_from(out, from);
}

namespace {

// `text` without its blanks (with `controls`, without every byte up to
// 0x20) to `w`, which has room for the text and 16 bytes more.  16 bytes at
// a time: a piece is stored whole, and after each byte left out the kept
// bytes that follow are moved into place with one 16-byte copy (an
// account has a few blanks among many digits).  Answers where the text ends.
char* without_blanks_to(char* w, std::string_view text, bool controls) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    const __m128i out = controls ? _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v) : _mm_cmpeq_epi8(v, blank);
    unsigned gone = unsigned(_mm_movemask_epi8(out));
    if (gone == 0) {
      w += 16;
      continue;
    }
    alignas(16) char copy[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), _mm_setzero_si128());
    // The bytes before the first one left out are in place already.
    unsigned from = unsigned(__builtin_ctz(gone)) + 1;
    w += from - 1;
    for (gone &= gone - 1; gone != 0; gone &= gone - 1) {
      const unsigned k = unsigned(__builtin_ctz(gone));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + from)));
      w += k - from;
      from = k + 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + from)));
    w += 16 - from;
  }
#endif
  for (; p != end; ++p) {
    *w = *p;
    w += controls ? static_cast<unsigned char>(*p) > 0x20 : *p != ' ';
  }
  return w;
}

}  // namespace

void append_no_blanks(std::string& out, std::string_view account) {
  // An account is short: taken out on the stack and appended once.
  constexpr size_t kOnStack = 128;
  if (account.size() <= kOnStack) {
    char room[kOnStack + 16];
    out.append(room, size_t(without_blanks_to(room, account, false) - room));
    return;
  }
  const size_t at = out.size();
  out.resize(at + account.size() + 16);
  out.resize(size_t(without_blanks_to(out.data() + at, account, false) - out.data()));
}

char* no_blanks_to(char* w, std::string_view account) { return without_blanks_to(w, account, false); }

char* account_chars_to(char* w, std::string_view account) { return without_blanks_to(w, account, true); }

void append_sort_code(std::string& out, std::string_view account) {
  char code[8];
  size_t digit = 0, n = 0;
#if defined(__SSE2__)
  // When the first 16 bytes hold the ten characters, their places are the
  // bits of the piece's non-blanks: the first two skipped, eight taken.
  if (account.size() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(account.data()));
    unsigned kept = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xffffu;
    if (__builtin_popcount(kept) >= 10) {
      kept &= kept - 1;
      kept &= kept - 1;
      for (; n < 8; ++n, kept &= kept - 1) code[n] = account[size_t(__builtin_ctz(kept))];
      out.append(code, n);
      return;
    }
  }
#endif
  for (const char c : account) {
    if (c == ' ') continue;
    if (++digit >= 3) code[n++] = c;
    if (digit >= 10) break;
  }
  out.append(code, n);
}

void append_number(std::string& out, int64_t v) {
  char buf[24];
  out.append(buf, size_t(number_to(buf, v) - buf));
}

char* zloty_to(char* w, int64_t grosze, char point) {
  const bool negative = grosze < 0;
  const uint64_t g = negative ? uint64_t(0) - uint64_t(grosze) : uint64_t(grosze);
  if (negative) *w++ = '-';
  w = unsigned_to(w, g / 100);
  *w++ = point;
  return two_digits_to(w, unsigned(g % 100));
}

void append_zloty(std::string& out, int64_t grosze, char point) {
  char buf[32];
  out.append(buf, size_t(zloty_to(buf, grosze, point) - buf));
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

bool in_grosze_by_rule(double amount, int64_t* grosze) {
  // XROUND(amount * 100, 0): the product rounded by the runtime's one rule,
  // its 15 significant digits rounded half away from zero.  Below 10^12 a
  // product within a quarter of an integer keeps at least three decimals
  // of those digits, so it is that integer whatever the rule does with a
  // half: the common amounts take that way (`plainly_in_grosze`, inline)
  // without printing digits.
  if (!std::isfinite(amount)) return false;
  if (plainly_in_grosze(amount, grosze)) return true;
  return xb::decimal_scaled(amount * 100, 0, grosze);
}

int64_t grosze_by_rule_or_0(double amount) {
  int64_t g = 0;
  return in_grosze_by_rule(amount, &g) ? g : 0;
}

int picture_digits(std::string_view picture) { return int(std::count(picture.begin(), picture.end(), '9')); }

std::string zloty_text(int64_t grosze, char point) {
  std::string out;
  append_zloty(out, grosze, point);
  return out;
}

std::string in_picture(int64_t grosze, std::string_view picture) {
  const size_t p = picture.find_first_of(".,");
  const char point = p == std::string_view::npos ? '.' : picture[p];
  return xb::padl(zloty_text(grosze, point), long(picture.size()));
}

namespace {

// The least number of grosze with more than `digits` digits (0 when the
// field takes any: 19 digits and more).
uint64_t digits_bound(int digits) {
  if (digits >= 19) return 0;
  uint64_t bound = 1;
  for (int i = 0; i < digits; ++i) bound *= 10;
  return bound;
}

// The message that refuses the run for transfer `t` (grosze `g`, `known`
// whether its amount has grosze at all).
std::string refusal_of(const xb::Value& t, bool known, int64_t g, std::string_view writer) {
  const std::string who = text_element(t, kRecipientName);
  const std::string shown = known ? zloty_text(g, ',') : std::string("?");
  if (!known || g <= 0) {
    return xb::pl("Przelew dla: ") + who + xb::pl(";ma kwotę ") + shown +
           xb::pl(", a kwota przelewu musi być większa od zera.;Nie zapisano żadnego przelewu tej grupy (") +
           std::string(writer) + ").";
  }
  return xb::pl("Przelew dla: ") + who + xb::pl(";ma kwotę ") + shown +
         xb::pl(", której nie mieści pole kwoty tego formatu.;Nie zapisano żadnego przelewu tej grupy (") +
         std::string(writer) + ").";
}

}  // namespace

std::string amount_refusal(const xb::Value& run, int max_digits, std::string_view writer) {
  if (!run.is_array()) return {};
  // Each amount's grosze against the field's bound, computed once.  An
  // amount from 0.01 up whose product is at most the bound less one (and
  // below 10^12, where the runtime's rule moves it by less than a
  // thousandth) has grosze from 1 up that fit: a compare of the double.
  const uint64_t bound = digits_bound(max_digits);
  const double fits = bound == 0 || bound > uint64_t(1e12) ? 1e12 - 1 : double(bound - 1);
  for (const xb::Value& t : run.items()) {
    if (t.is_array()) {
      const std::vector<xb::Value>& items = t.items();
      if (items.size() >= size_t(kAmount)) {
        const xb::Value& amount = items[size_t(kAmount) - 1];
        if (amount.is_num()) {
          const double a = amount.num();
          if (a >= 0.01 && a * 100 <= fits) continue;
        }
      }
    }
    int64_t g = 0;
    const xb::Value* amount =
        t.is_array() && t.items().size() >= size_t(kAmount) ? &t.items()[size_t(kAmount) - 1] : nullptr;
    const bool known = in_grosze(amount && amount->is_num() ? amount->num() : 0, &g);
    if (known && g > 0 && (bound == 0 || uint64_t(g) < bound)) continue;
    return refusal_of(t, known, g, writer);
  }
  return {};
}

std::string total_refusal(const xb::Value& run, size_t count, int max_digits, std::string_view writer,
                          int64_t* total) {
  *total = 0;
  if (!run.is_array()) return {};
  const std::vector<xb::Value>& items = run.items();
  const size_t n = std::min(count, items.size());
  int64_t sum = 0;
  bool over = false;
  for (size_t i = 0; i < n; ++i) {
    const int64_t g = amount_grosze(items[i]);
    over = over || g > INT64_MAX - sum;
    if (!over) sum += g;
  }
  *total = sum;
  if (!over && int(std::to_string(sum).size()) <= max_digits) return {};
  return xb::pl("Suma przelewów ") + zloty_text(sum, ',') +
         xb::pl(" nie mieści się w polu sumy tego formatu.;Nie zapisano żadnego przelewu tej grupy (") +
         std::string(writer) + ").";
}

std::string no_blanks(std::string_view account) { return BEZ(account, ' '); }

std::vector<std::string> DZIELKONTO(std::string_view account, std::string* marker) {
  const std::string a = no_blanks(account);
  const auto piece = [&](size_t from, size_t n) { return from < a.size() ? a.substr(from, n) : std::string(); };
  if (marker) *marker = "PL";
  return {piece(2, 8), piece(0, 2), piece(10, 12), piece(22, 4), std::string()};
}

std::string sort_code(std::string_view account) {
  std::string out;
  append_sort_code(out, account);
  return out;
}

std::vector<std::string> dash_parts(std::string_view account) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    const size_t d = account.find('-', b);
    out.emplace_back(account.substr(b, d == std::string_view::npos ? std::string_view::npos : d - b));
    if (d == std::string_view::npos) return out;
    b = d + 1;
  }
}

std::string_view dash_part(std::string_view s, size_t n) {
  for (size_t i = 1;; ++i) {
    const size_t d = s.find('-');
    if (i == n) return s.substr(0, d);
    if (d == std::string_view::npos || n < 1) return {};
    s.remove_prefix(d + 1);
  }
}

std::string part(const std::vector<std::string>& parts, size_t n) {
  return n >= 1 && n <= parts.size() ? parts[n - 1] : std::string();
}

std::string zero_padded(std::string_view s, size_t width) {
  if (s.size() >= width) return std::string(s.substr(s.size() - width));
  return std::string(width - s.size(), '0') + std::string(s);
}

namespace {

// A short text (a split payment's number) cleaned by `rule`: appended as it
// is when it has no byte to drop.
void append_short_clean(std::string& out, std::string_view text, const CleanRule& rule) {
  for (const char c : text) {
    if (rule.kind(c) == CleanRule::kDrop) {
      append_clean(out, text, rule);
      return;
    }
  }
  out += text;
}

}  // namespace

void append_split_text(std::string& out, const TransferMessage& m, char point, std::string_view text,
                       const CleanRule& rule) {
  out += "/VAT/";
  append_zloty(out, m.vat, point);
  out += "/IDC/";
  append_short_clean(out, m.nip, rule);
  out += "/INV/";
  append_short_clean(out, m.invoice, rule);
  out += "/TXT/";
  out += text;
}

std::string split_text(const TransferMessage& m, char point, std::string_view text, const CleanRule& rule) {
  std::string out;
  append_split_text(out, m, point, text, rule);
  return out;
}

namespace {

std::string control_text(const xb::Value& v) {
  if (v.is_str()) return v.str();
  if (v.is_date()) return xb::dtoc(v.date());
  if (v.is_num()) return std::string(xb::alltrim(xb::str(v.num(), 20, 0)));
  if (v.is_bool()) return v.boolean() ? "1" : "0";
  return {};
}

}  // namespace

int64_t ControlSum::byte_sum(std::string_view text) {
  int64_t s = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // The bytes' sum 16 and then 8 at a time (sums of absolute differences
  // from 0 are the sums of the bytes).
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (; end - p >= 16; p += 16)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
  if (end - p >= 8) {
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
    p += 8;
  }
  s = _mm_cvtsi128_si64(acc) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
#endif
  for (; p != end; ++p) s += static_cast<unsigned char>(*p);
  return s;
}

void ControlSum::add(double number) {
  // A whole number below 10^15 is its own digits; others are rounded by the runtime's rule.
  if (std::fabs(number) < 1e15 && number == std::floor(number)) {
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, int64_t(number));
    add(std::string_view(buf, size_t(r.ptr - buf)));
    return;
  }
  add(control_text(xb::Value(number)));
}

void ControlSum::add_grosze(int64_t grosze) {
  // grosze / 100 of at most 15 digits is its own 15 significant digits, so
  // the runtime rounds the decimal value itself: half away from zero.
  constexpr int64_t kLimit = 1'000'000'000'000'000;
  if (grosze <= -kLimit || grosze >= kLimit) {
    add(double(grosze) / 100);
    return;
  }
  const int64_t zloty = (grosze < 0 ? -grosze + 50 : grosze + 50) / 100;
  char buf[24];
  char* w = buf;
  if (grosze < 0 && zloty != 0) *w++ = '-';
  w = std::to_chars(w, buf + sizeof buf, zloty).ptr;
  add(std::string_view(buf, size_t(w - buf)));
}

int64_t ControlSum::value() const { return int64_t(std::floor(total_)); }

int64_t CKONTMI(const std::vector<xb::Value>& values) {
  ControlSum sum;
  for (const xb::Value& v : values) {
    if (v.is_str()) {
      sum.add(std::string_view(v.str()));
    } else if (v.is_num()) {
      sum.add(v.num());
    } else {
      sum.add(std::string_view(control_text(v)));
    }
  }
  return sum.value();
}

DateFormatGuard::DateFormatGuard()
    : format_(xb::settings().date_format), century_(xb::settings().century), epoch_(xb::settings().epoch) {}

DateFormatGuard::~DateFormatGuard() {
  xb::settings().date_format = format_;
  xb::settings().century = century_;
  xb::settings().epoch = epoch_;
}

namespace {

// The last date written and its text: a run's transfers mostly carry the
// same date in the same picture.
struct LastDate {
  xb::Date date{};
  char picture[16];
  size_t picture_size = 0;
  char text[32];
  size_t text_size = 0;
  bool known = false;
};

void append_date_of(std::string& out, const xb::Value& date, std::string_view picture);

}  // namespace

void append_date(std::string& out, const xb::Value& date, std::string_view picture) {
  thread_local LastDate last;
  if (!date.is_date() || picture.size() > sizeof last.picture) {
    append_date_of(out, date, picture);
    return;
  }
  const xb::Date d = date.date();
  if (last.known && last.date == d && last.picture_size == picture.size() &&
      std::memcmp(last.picture, picture.data(), picture.size()) == 0) {
    out.append(last.text, last.text_size);
    return;
  }
  const size_t at = out.size();
  append_date_of(out, date, picture);
  last.known = out.size() - at <= sizeof last.text;
  if (!last.known) return;
  last.date = d;
  std::memcpy(last.picture, picture.data(), picture.size());
  last.picture_size = picture.size();
  last.text_size = out.size() - at;
  std::memcpy(last.text, out.data() + at, last.text_size);
}

namespace {

void append_date_of(std::string& out, const xb::Value& date, std::string_view picture) {
  int y = 0, m = 0, d = 0;
  const bool known = date.is_date() && xb::split_date(date.date(), y, m, d);
  // The last `n` digits of `v`, zero-padded (blanks for the empty date).
  const auto digits = [&](int v, size_t n) {
    const size_t at = out.size();
    out.append(n, known ? '0' : ' ');
    for (size_t i = n; known && i > 0 && v > 0; --i, v /= 10) out[at + i - 1] = char('0' + v % 10);
  };
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == c) ++n;
    if (c == 'Y') {
      digits(y, n);
    } else if (c == 'M') {
      digits(m, n);
    } else if (c == 'D') {
      digits(d, n);
    } else {
      out.append(n, c);
    }
    i += n;
  }
}

}  // namespace

std::string date_text(const xb::Value& date, std::string_view picture) {
  std::string out;
  append_date(out, date, picture);
  return out;
}

}  // namespace biz::bank
