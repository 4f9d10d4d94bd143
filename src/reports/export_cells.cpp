#include "reports/export_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "xbase/dates.h"
#include "xbase/settings.h"

namespace rpt {
namespace {

constexpr int kMaxDigits = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

// Writes the number of the trimmed text `t` whose decimal separator is at
// `decimal_at` (npos: a whole number): its "-", its digits and `decimal`
// in the separator's place; a "0" before a leading separator, a trailing
// one dropped, "0" for a text without digits.  Answers the end.
char* put_number(char* out, std::string_view t, size_t decimal_at, char decimal) {
  char* o = out;
  size_t i = 0;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    if (t[0] == '-') *o++ = '-';
    i = 1;
  }
  const char* const digits = o;
  const size_t whole_end = decimal_at == std::string_view::npos ? t.size() : decimal_at;
  for (; i < whole_end; ++i)
    if (is_digit(t[i])) *o++ = t[i];
  if (decimal_at == std::string_view::npos) {
    if (o != digits) return o;
    *out = '0';  // nothing but a sign and separators
    return out + 1;
  }
  if (o == digits) *o++ = '0';
  char* const point = o;
  *o++ = decimal;
  for (i = decimal_at + 1; i < t.size(); ++i)
    if (is_digit(t[i])) *o++ = t[i];
  return o == point + 1 ? point : o;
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
  if (t == last.text && now.epoch == last.epoch && now.date_format == last.picture) return last.date;
  last.date = !xb::ctod(t, now.date_format, now.epoch).empty();
  last.text.assign(t);
  last.picture = now.date_format;
  last.epoch = now.epoch;
  return last.date;
}

// Whether `text` is a number; if so `t` is its trimmed text and
// `decimal_at` the place of its decimal separator in `t` (npos: whole).
bool scan_number(std::string_view text, std::string_view& t, size_t& decimal_at) {
  t = trim_blanks(text);
  if (t.empty()) return false;
  const size_t body = t[0] == '+' || t[0] == '-' ? 1 : 0;
  if (body == t.size()) return false;
  size_t digits = 0, commas = 0, points = 0;
  for (size_t i = body; i < t.size();) {
    const size_t end = std::min(t.size(), i + kCountChunk);
    uint64_t counts = 0;
    for (; i < end; ++i) {
      const uint64_t c = kNumberChars[uint8_t(t[i])];
      if (c == 0) return false;  // a blank, a letter or a second sign
      counts += c;
    }
    digits += counts & kCountMask;
    commas += (counts >> kCountBits) & kCountMask;
    points += counts >> (2 * kCountBits);
  }
  if (digits == 0 || digits > kMaxDigits || commas > 1) return false;
  if (commas == 1 && (t[body] == ',' || t.back() == ',')) return false;
  if (points == 2 && reads_as_date(t)) return false;
  // The last separator is the decimal one unless it is a point and there
  // are more points (commas are at most one).
  decimal_at = std::string_view::npos;
  if (commas + points > 0) {
    size_t last = t.size() - 1;
    while (is_digit(t[last])) --last;
    if (t[last] == ',' || points == 1) decimal_at = last;
  }
  return true;
}

}  // namespace

bool ISVALUENUMERIC(std::string_view text) {
  std::string_view t;
  size_t decimal_at;
  return scan_number(text, t, decimal_at);
}

char* put_export_number(char* out, std::string_view text, char decimal) {
  if (text.empty() || !may_begin_number(text[0])) return nullptr;
  std::string_view t;
  size_t decimal_at;
  return scan_number(text, t, decimal_at) ? put_number(out, t, decimal_at, decimal) : nullptr;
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

void append_export_number(std::string& out, std::string_view text, char decimal) {
  const std::string_view t = trim_blanks(text);
  // The last "," or "." is the decimal separator unless the same character
  // comes before it.
  size_t decimal_at = t.find_last_of(",.");
  if (decimal_at != std::string_view::npos && t.find(t[decimal_at]) != decimal_at) decimal_at = std::string_view::npos;
  const size_t start = out.size();
  out.resize(start + t.size() + 1);
  out.resize(size_t(put_number(out.data() + start, t, decimal_at, decimal) - out.data()));
}

std::string export_number(std::string_view text, char decimal) {
  std::string out;
  append_export_number(out, text, decimal);
  return out;
}

std::string guard_formula(std::string text) {
  if (!text.empty() && text[0] == '=') text[0] = ' ';
  return text;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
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
