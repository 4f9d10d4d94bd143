/*
 * Builds and reads the texts the web-service clients exchange: values escaped for XML, identifiers
 * cut down to digits of an allowed length, entities decoded, and the text between two markers.
 * mask_secrets masks in a fixed order: the values of secret elements in raw and escaped markup,
 * then "Sid:" header lines, then the caller's literal secrets in raw and escaped form. WRITERESP
 * writes that masked text to a diagnosis file, with a line break between adjacent tags. Message
 * boxes go to MYALERT by name.
 */
#include "business/web/web_text.h"

#include <cstdint>

#include "platform/cp852.h"
#include "platform/files.h"
#include "reports/export_cells.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace biz::web {
namespace {

// Every masked value becomes these eight asterisks whatever its length, so the file does not show
// how long the secret was.
constexpr std::string_view kMask = "********";

// The code of "#N" or "#xH"; nullopt when it is not a character XML allows.
std::optional<uint32_t> char_ref(std::string_view ref) {
  // Example: "#x41" and "#65" both give 65; "#x", "#" and "#1a" give nullopt.
  if (ref.size() < 2 || ref[0] != '#') return std::nullopt;
  const bool hex = ref[1] == 'x' || ref[1] == 'X';
  std::string_view digits = ref.substr(hex ? 2 : 1);
  // At most eight digits: eight hex digits fit in uint32_t and eight decimal digits stay below
  // 10^8, so the accumulation cannot overflow.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t c = 0;
  for (char d : digits) {
    int v = -1;
    if (d >= '0' && d <= '9') v = d - '0';
    else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
    if (v < 0) return std::nullopt;
    c = c * (hex ? 16 : 10) + uint32_t(v);
  }
  // Zero, code points above U+10FFFF and the UTF-16 surrogate range have no UTF-8 character, so
  // such references stay undecoded.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

// Blanks and dashes are dropped, and any other non-digit refuses the whole text; what remains must
// match one of `lengths`. Example: "123-456-78 90" gives "1234567890" for a NIP. An empty text
// gives nullopt because no length is zero.
std::optional<std::string> only_digits(std::string_view text, std::initializer_list<size_t> lengths) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '-') continue;
    if (c < '0' || c > '9') return std::nullopt;
    out += c;
  }
  for (size_t n : lengths)
    if (out.size() == n) return out;
  return std::nullopt;
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

// Only the local name after the last colon is compared, so "ns:AuthToken" and "AuthToken" both
// match.
bool is_secret_element(std::string_view qualified) {
  const size_t colon = qualified.rfind(':');
  const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  for (const std::string& s : secret_elements())
    if (local == s) return true;
  return false;
}

// The values of secret elements in `text`, opening tags written with `lt`
// and `gt` ("<" ">" or their escaped forms).
std::string mask_elements(std::string_view text, std::string_view lt, std::string_view gt) {
  // Example: for "<ns:AuthToken a="1">xyz</ns:AuthToken>" the opening tag with its attributes is
  // copied and the mask replaces "xyz". The scan then resumes at the next `lt`. Its "/" leaves the
  // name empty, so the closing tag is copied as it stands.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find(lt, at);
    if (open == std::string_view::npos) break;
    size_t p = open + lt.size();
    size_t name_end = p;
    while (name_end < text.size() && name_char(text[name_end])) ++name_end;
    const size_t close = text.find(gt, name_end);
    // A tag counts as opening only if its name is non-empty and its `gt` has no "/" before it. A
    // closing tag starts with "/", which is no name character, and the "/" test excludes
    // self-closing elements.
    const bool opening = name_end > p && close != std::string_view::npos && text[close - 1] != '/';
    if (!opening || !is_secret_element(text.substr(p, name_end - p))) {
      // Copies up to just past `lt` and resumes there, so each pass advances and the same `lt` is
      // never matched twice.
      out.append(text.substr(at, p - at));
      at = p;
      continue;
    }
    const size_t value = close + gt.size();
    size_t value_end = text.find(lt, value);
    // A value with no later `lt` runs to the end of the text and is masked to the end.
    if (value_end == std::string_view::npos) value_end = text.size();
    out.append(text.substr(at, value - at));
    // An empty value gets no mask.
    if (value_end > value) out.append(kMask);
    at = value_end;
  }
  out.append(text.substr(at));
  return out;
}

std::string mask_sid_headers(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    const size_t stop = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(at, stop - at);
    // A line starting with "Sid:" in any letter case is replaced whole by "Sid: " and the mask,
    // keeping its CRLF or LF ending.
    if (line.size() >= 4 && (line[0] == 'S' || line[0] == 's') && (line[1] == 'I' || line[1] == 'i') &&
        (line[2] == 'D' || line[2] == 'd') && line[3] == ':') {
      out += "Sid: ";
      out += kMask;
      if (line.back() == '\n') out += line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
    } else {
      out.append(line);
    }
    at = stop;
  }
  return out;
}

void replace_all(std::string& text, std::string_view what) {
  if (what.empty()) return;
  // Searching resumes after the inserted mask, so a secret found inside the mask text is not
  // matched again and the loop ends.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kMask.size()))
    text.replace(at, what.size(), kMask);
}

}  // namespace

std::string xml_escape(std::string_view text) { return rpt::xml_escape(text); }

// The CP852 value is converted to UTF-8 first, then escaped.
std::string xml_value(std::string_view cp852) { return xml_escape(plat::cp852_to_utf8(cp852)); }

std::string decode_entities(std::string_view text) {
  static const struct {
    std::string_view name;
    char c;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    const size_t semi = text.find(';', amp + 1);
    bool done = false;
    // An entity is looked for only when its ";" comes within twelve characters of the "&"; a
    // longer one is taken as plain text.
    if (semi != std::string_view::npos && semi - amp <= 12) {
      const std::string_view ref = text.substr(amp + 1, semi - amp - 1);
      for (const auto& n : kNamed)
        if (ref == n.name) {
          out += n.c;
          done = true;
        }
      if (!done)
        if (auto c = char_ref(ref)) {
          plat::put_utf8(out, char32_t(*c));
          done = true;
        }
    }
    if (done) {
      at = semi + 1;
    } else {
      // An unknown or damaged entity keeps its "&" and scanning resumes right after it, so
      // "&&amp;" gives "&&".
      out += '&';
      at = amp + 1;
    }
  }
  out.append(text.substr(at));
  return out;
}

std::string text_between(std::string_view text, std::string_view start, std::string_view end) {
  // An empty marker gives an empty result instead of matching at the start of the text.
  if (start.empty() || end.empty()) return {};
  const size_t s = text.find(start);
  if (s == std::string_view::npos) return {};
  const size_t from = s + start.size();
  const size_t e = text.find(end, from);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(from, e - from));
}

std::optional<std::string> normal_nip(std::string_view text) { return only_digits(text, {10}); }
std::optional<std::string> normal_regon(std::string_view text) { return only_digits(text, {9, 14}); }
std::optional<std::string> normal_account(std::string_view text) { return only_digits(text, {26}); }

const std::vector<std::string>& secret_elements() {
  static const std::vector<std::string> names = {"pKluczUzytkownika", "pIdentyfikatorSesji", "ZalogujResult",
                                                 "AuthToken",         "system_key",          "system_login",
                                                 "userLogin",         "authenticateKey"};
  return names;
}

std::string mask_secrets(std::string_view text, const std::vector<std::string>& secrets) {
  // Element values in raw markup are masked first, then those in markup escaped inside another
  // value, then Sid headers. The literal secrets come last, so they are also caught outside any
  // element.
  std::string out = mask_sid_headers(mask_elements(mask_elements(text, "<", ">"), "&lt;", "&gt;"));
  for (const std::string& s : secrets) {
    // Values shorter than eight characters are left unmasked.
    if (s.size() < 8) continue;
    replace_all(out, s);
    replace_all(out, xml_escape(s));
  }
  return out;
}

bool WRITERESP(std::string_view file, std::string_view text, const std::vector<std::string>& secrets) {
  const std::string masked = mask_secrets(text, secrets);
  std::string out;
  // The reserve allows one added line feed per sixteen characters; the string grows past that if
  // needed.
  out.reserve(masked.size() + masked.size() / 16);
  for (size_t i = 0; i < masked.size(); ++i) {
    out += masked[i];
    // Line feeds are added after masking, so masking sees the text exactly as exchanged.
    if (masked[i] == '>' && i + 1 < masked.size() && masked[i + 1] == '<') out += '\n';
  }
  return plat::write_file_atomic(file, out).is_ok();
}

void show(std::string_view text) {
  (void)xb::routines::call_if_defined(xb::rn::MYALERT, {xb::Value(text)});  // the button pressed means nothing here
}

bool ISNOTEMPTYCHAR(const xb::Value& v) { return v.is_str() && !v.str().empty(); }

}  // namespace biz::web
