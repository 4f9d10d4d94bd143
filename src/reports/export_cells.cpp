#include "reports/export_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace rpt {
namespace {

constexpr int kMaxDigits = 15;

// What each character adds to the counts of a number's digits, commas and
// points, packed in one word (21 bits each); 0: no character of a number.
constexpr int kCountBits = 21;
constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
constexpr size_t kCountChunk = kCountMask;  // characters counted before a field could overflow
constexpr std::array<uint64_t, 256> kNumberChars = [] {
  std::array<uint64_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = 1;
  t[size_t(',')] = uint64_t(1) << kCountBits;
  t[size_t('.')] = uint64_t(1) << (2 * kCountBits);
  return t;
}();

std::string_view trim_blanks(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  return {b, size_t(e - b)};
}

// Whether two texts are the same; those of 8 to 16 bytes (dates and date
// formats) are compared as two words.
bool same_text(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8 || n > 16) return a == b;
  uint64_t a1, a2, b1, b2;
  std::memcpy(&a1, a.data(), 8);
  std::memcpy(&a2, a.data() + n - 8, 8);
  std::memcpy(&b1, b.data(), 8);
  std::memcpy(&b2, b.data() + n - 8, 8);
  return a1 == b1 && a2 == b2;
}

// Whether the trimmed text `t` reads as a date in the date format in force.
// A column of dates repeats its dates from line to line, so the answer for
// the last text is kept with the format and epoch it was given under.
bool reads_as_date(std::string_view t) {
  const xb::Settings& now = xb::settings();
  struct Last {
    std::string text, picture;
    int epoch = 0;
    bool date = false;
  };
  thread_local Last last;
  if (same_text(t, last.text) && now.epoch == last.epoch && same_text(now.date_format, last.picture))
    return last.date;
  last.date = !xb::ctod(t, now.date_format, now.epoch).empty();
  last.text.assign(t);
  last.picture = now.date_format;
  last.epoch = now.epoch;
  return last.date;
}

// Whether the unsigned number `t` groups its digits by three with `group`:
// 1 to 3 digits, then `group` + "ddd" at least once, then optionally the
// other separator `decimal` and digits ("5,736,252.87", "1.234.567,89").
bool grouped_by_three(std::string_view t, char group, char decimal) {
  auto digit = [&t](size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  size_t i = 0;
  while (digit(i)) ++i;
  if (i == 0 || i > 3) return false;
  while (i < t.size() && t[i] == group) {
    if (!digit(i + 1) || !digit(i + 2) || !digit(i + 3) || digit(i + 4)) return false;
    i += 4;
  }
  if (i < t.size() && t[i] == decimal)
    while (digit(++i)) {
    }
  return i == t.size();
}

// put_export_number, here for put_csv_cell to take in line.
inline char* put_number_cell(char* out, std::string_view text, char decimal) {
  if (text.empty() || !may_begin_number(text[0])) return nullptr;
  const std::string_view t = trim_blanks(text);
  if (t.empty()) return nullptr;
  const size_t body = t[0] == '+' || t[0] == '-' ? 1 : 0;
  if (body == t.size()) return nullptr;
  char* o = out;
  if (t[0] == '-') *o++ = '-';
  char* const first = o;
  // One pass: every character is counted and copied, the pointer moving on
  // past digits only.
  size_t digits = 0, commas = 0, points = 0;
  for (size_t i = body; i < t.size();) {
    const size_t end = std::min(t.size(), i + kCountChunk);
    uint64_t counts = 0;
    for (; i < end; ++i) {
      const uint64_t c = kNumberChars[uint8_t(t[i])];
      if (c == 0) return nullptr;  // a blank, a letter or a second sign
      counts += c;
      *o = t[i];
      o += c & 1;
    }
    digits += counts & kCountMask;
    commas += (counts >> kCountBits) & kCountMask;
    points += counts >> (2 * kCountBits);
  }
  if (digits == 0 || digits > kMaxDigits) return nullptr;
  if (commas > 1 && !grouped_by_three(t.substr(body), ',', '.')) return nullptr;
  if (points > 1 && !grouped_by_three(t.substr(body), '.', ',')) return nullptr;
  if (commas == 1 && (t[body] == ',' || t.back() == ',')) return nullptr;
  if (points == 2 && reads_as_date(t)) return nullptr;
  if (commas + points == 0) return o;
  // The last separator is the decimal one unless there are more of it;
  // it goes when no digit follows it and gets a "0" before it when none
  // comes before.
  size_t after = 0;
  while (t[t.size() - 1 - after] != ',' && t[t.size() - 1 - after] != '.') ++after;
  if (after == 0 || (t[t.size() - 1 - after] == '.' ? points : commas) > 1) return o;
  char* const point = o - after;
  const size_t zero = point == first ? 1 : 0;
  for (char* p = o; p != point; --p) p[zero] = p[-1];
  if (zero) *point = '0';
  point[zero] = decimal;
  return o + 1 + zero;
}

constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;

// Eight bytes at a time: whether all of them are plain ASCII (no control
// byte, no quote, no separator, nothing the code page changes).
inline bool plain_word(uint64_t w, uint64_t separators) {
  auto has_byte = [w](uint64_t bytes) {
    const uint64_t v = w ^ bytes;
    return ((v - kOnes) & ~v & kHigh) != 0;
  };
  return (((w - kOnes * 0x20) | w) & kHigh) == 0 && !has_byte(kOnes * '"') && !has_byte(separators);
}

// Copies `n` CP852 bytes to `out` through the table; answers the union of
// their entries.
inline uint16_t put_text(char* out, const uint8_t* s, size_t n, const CsvCellRules& rules) {
  const uint64_t separators = kOnes * uint8_t(rules.separator);
  uint16_t seen = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (plain_word(w, separators)) {
      std::memcpy(out + i, &w, 8);
      continue;
    }
    for (size_t k = i; k < i + 8; ++k) {
      const uint16_t b = rules.bytes[s[k]];
      seen |= b;
      out[k] = char(b);
    }
  }
  for (; i < n; ++i) {
    const uint16_t b = rules.bytes[s[i]];
    seen |= b;
    out[i] = char(b);
  }
  return seen;
}

// A text of at least eight bytes, none of them to change or to quote, and
// no "=" in front: copied word by word (the last word overlapping the one
// before); answers false, having written nothing, for any other text.
inline bool put_plain_text(char* out, const uint8_t* s, size_t n, const CsvCellRules& rules) {
  if (n < 8 || s[0] == '=') return false;
  const uint64_t separators = kOnes * uint8_t(rules.separator);
  uint64_t w;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&w, s + i, 8);
    if (!plain_word(w, separators)) return false;
  }
  std::memcpy(&w, s + n - 8, 8);
  if (!plain_word(w, separators)) return false;
  for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(out + i, s + i, 8);
  std::memcpy(out + n - 8, &w, 8);
  return true;
}

}  // namespace

char* put_export_number(char* out, std::string_view text, char decimal) {
  return put_number_cell(out, text, decimal);
}

CsvCellRules::CsvCellRules(char separator, char decimal) : separator(separator), decimal(decimal) {
  const std::array<uint8_t, 256>& t = xb::cp852_to_cp1250_table();
  for (int b = 0; b < 256; ++b) {
    const bool quoted = b == uint8_t(separator) || b == '"' || b == '\r' || b == '\n';
    bytes[size_t(b)] = uint16_t(t[size_t(b)] | (quoted ? kQuotedByte : 0));
  }
  // A number is a sign, digits and the decimal separator.
  number_quoted = separator == decimal || separator == '-' || (separator >= '0' && separator <= '9');
}

char* put_csv_cell(char* out, std::string_view cp852, const CsvCellRules& rules) {
  if (char* end = put_number_cell(out, cp852, rules.decimal)) {
    if (!rules.number_quoted || std::find(out, end, rules.separator) == end) return end;
    std::memmove(out + 1, out, size_t(end - out));
    *out = '"';
    end[1] = '"';
    return end + 2;
  }
  // A text: "=" in front becomes a blank, so it never opens as a formula.
  const uint8_t* s = reinterpret_cast<const uint8_t*>(cp852.data());
  const size_t n = cp852.size();
  if (put_plain_text(out, s, n, rules)) return out + n;
  const size_t guarded = n > 0 && s[0] == '=' ? 1 : 0;
  uint16_t seen = 0;
  if (guarded) seen = rules.bytes[uint8_t(' ')], *out = ' ';
  seen |= put_text(out + guarded, s + guarded, n - guarded, rules);
  if (!(seen & CsvCellRules::kQuotedByte)) return out + n;
  char* o = out;
  *o++ = '"';
  if (guarded) *o++ = ' ';
  for (size_t i = guarded; i < n; ++i) {
    if (s[i] == '"') *o++ = '"';
    *o++ = char(rules.bytes[s[i]]);
  }
  *o++ = '"';
  return o;
}

bool ISVALUENUMERIC(std::string_view text) {
  std::string room(text.size() + 1, '\0');
  return put_export_number(room.data(), text, '.') != nullptr;
}

void append_export_number(std::string& out, std::string_view text, char decimal) {
  const size_t start = out.size();
  out.resize(start + text.size() + 1);
  if (char* end = put_export_number(out.data() + start, text, decimal)) {
    out.resize(size_t(end - out.data()));
  } else {
    out.resize(start);
    out.append(trim_blanks(text));
  }
}

std::string export_number(std::string_view text, char decimal) {
  std::string out;
  append_export_number(out, text, decimal);
  return out;
}

std::string COMADOT(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
  return out;
}

std::string DELSEP(std::string_view text, std::string_view separator) {
  if (separator.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, separator.size(), separator) == 0) {
      i += separator.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string guard_formula(std::string text) {
  if (!text.empty() && text[0] == '=') text[0] = ' ';
  return text;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  append_xml_escaped(out, text);
  return out;
}

namespace {

// The entity of each byte an XML text escapes ("" for every other byte).
constexpr std::array<std::string_view, 256> kXmlEntity = [] {
  std::array<std::string_view, 256> t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['"'] = "&quot;";
  t['\''] = "&apos;";
  return t;
}();

// The first byte from `p` on that XML escapes, or `end`; 16 bytes at a time.
const char* next_xml_special(const char* p, const char* const end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i m = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    if (const int bits = _mm_movemask_epi8(m)) return p + __builtin_ctz(unsigned(bits));
  }
#endif
  for (; p != end; ++p)
    if (!kXmlEntity[static_cast<unsigned char>(*p)].empty()) return p;
  return end;
}

}  // namespace

char* xml_escaped_to(char* w, std::string_view text) {
  // The runs between the bytes to escape are copied whole, each such byte
  // as its entity.
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* const q = next_xml_special(p, end);
    if (q != p) std::memcpy(w, p, size_t(q - p));
    w += q - p;
    if (q == end) return w;
    const std::string_view e = kXmlEntity[static_cast<unsigned char>(*q)];
    std::memcpy(w, e.data(), e.size());
    w += e.size();
    p = q + 1;
  }
}

void append_xml_escaped(std::string& out, std::string_view text) {
  // A short text is escaped on the stack and appended once.
  constexpr size_t kOnStack = 128;
  if (text.size() <= kOnStack) {
    char room[6 * kOnStack];
    out.append(room, size_t(xml_escaped_to(room, text) - room));
    return;
  }
  const size_t at = out.size();
  out.resize(at + 6 * text.size());
  out.resize(size_t(xml_escaped_to(out.data() + at, text) - out.data()));
}

void append_csv_field(std::string& out, std::string_view text, char separator) {
  bool quote = false;
  for (char c : text)
    if (c == separator || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  if (!quote) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csv_field(std::string_view text, char separator) {
  std::string out;
  append_csv_field(out, text, separator);
  return out;
}

}  // namespace rpt
