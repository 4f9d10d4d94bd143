#include "reports/export_cells.h"

#include <algorithm>
#include <cctype>

#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

constexpr int kMaxDigits = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ISVALUENUMERIC(std::string_view text) {
  std::string_view t = xb::alltrim(text);
  if (t.empty()) return false;
  std::string_view body = t;
  if (body[0] == '+' || body[0] == '-') body.remove_prefix(1);
  if (body.empty()) return false;
  int digits = 0, commas = 0, points = 0;
  for (char c : body) {
    if (is_digit(c))
      ++digits;
    else if (c == ',')
      ++commas;
    else if (c == '.')
      ++points;
    else
      return false;  // a blank, a letter or a second sign
  }
  if (digits == 0 || digits > kMaxDigits || commas > 1) return false;
  if (commas == 1 && (body.front() == ',' || body.back() == ',')) return false;
  if (points == 2 && !xb::ctod(t).empty()) return false;
  return true;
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
  std::string_view t = xb::alltrim(text);
  const size_t start = out.size();
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    if (t[0] == '-') out += '-';
    t.remove_prefix(1);
  }
  // The last "," or "." is the decimal separator unless the same character
  // came before it (every earlier one is seen before it is reached).
  const size_t last = t.find_last_of(",.");
  const char last_char = last == std::string_view::npos ? '\0' : t[last];
  bool repeated = false;
  const size_t sign = out.size();
  for (size_t i = 0; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      out += t[i];
    } else if (i == last) {
      if (!repeated) out += decimal;
    } else if (t[i] == last_char) {
      repeated = true;
    }
  }
  if (out.size() > sign && out[sign] == decimal) out.insert(sign, "0");
  if (out.size() > sign && out.back() == decimal) out.pop_back();
  if (out.size() == sign) {
    out.resize(start);
    out += '0';
  }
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
