/*
 * Turns a MailMessage into the exact bytes handed to the SMTP layer. Each program text is
 * converted by cp852_to_latin2 and then goes through one encoder: encode_header_text for the
 * subject, encoded_parameter for attachment names, base64 for the body. File contents go straight
 * to base64. So a byte a user typed reaches the message only encoded or checked. build_message
 * draws two random tokens per call, one for the MIME boundary and one for the Message-ID, so two
 * builds of the same message differ. The CP852 table is built once and shared by all later calls.
 */
#include "business/mail/mail_message.h"

#include <cstdio>
#include <random>

#include "platform/cp852.h"

namespace biz {
namespace {

// Unicode of the ISO-8859-2 bytes 0xA0-0xFF.
constexpr char16_t kLatin2High[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The ISO-8859-2 byte of every CP852 byte.
struct Cp852ToLatin2 {
  // Indexed by the CP852 byte; holds its ISO-8859-2 byte or "?".
  unsigned char map[256];
  // Each byte goes through Unicode. Below 0x80 it is kept. From 0xA0 it is searched in
  // kLatin2High, and its position plus 0xA0 becomes the byte. Anything else, 0x80-0x9F included,
  // stays "?".
  Cp852ToLatin2() {
    for (int b = 0; b < 256; ++b) {
      const char32_t u = plat::cp852_to_unicode(uint8_t(b));
      unsigned char out = '?';
      if (u < 0x80) out = static_cast<unsigned char>(u);
      for (int i = 0; i < 96 && u >= 0xA0; ++i)
        if (kLatin2High[i] == u) out = static_cast<unsigned char>(0xA0 + i);
      map[b] = out;
    }
  }
};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// True when every byte is printable ASCII (32-126); an empty text counts as plain.
bool plain_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

std::string date_header(std::time_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is in seconds east of UTC; as minutes it gives the sign and hhmm of the zone, e.g.
  // 7200 → 120 → "+0200", -19800 → -330 → "-0530".
  const long off = tm.tm_gmtoff / 60;
  char b[64];
  std::snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+',
                (off < 0 ? -off : off) / 60, (off < 0 ? -off : off) % 60);
  return b;
}

std::string random_token() {
  std::random_device rd;
  char b[40];
  // Three 32-bit values as 24 hex digits; used for both the boundary and the Message-ID.
  std::snprintf(b, sizeof b, "%08x%08x%08x", rd(), rd(), rd());
  return b;
}

// The body with every line end made CR LF.
std::string crlf_lines(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone CR, a lone LF and a CR LF pair each become one CR LF; skipping the LF after a CR
    // keeps a pair from turning into two line ends.
    if (s[i] == '\r') {
      out += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string domain_of(const std::string& address) {
  const size_t at = address.rfind('@');
  // The part after the last "@"; without one, localhost.
  return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

}  // namespace

std::string cp852_to_latin2(std::string_view cp852) {
  // Function-local static: the table is built on the first call only.
  static const Cp852ToLatin2 table;
  std::string out(cp852);
  for (char& c : out) c = char(table.map[static_cast<unsigned char>(c)]);
  return out;
}

std::string base64(std::string_view bytes, size_t line_length) {
  std::string out;
  size_t on_line = 0;
  // Each round packs up to 3 bytes into a 24-bit v, zero-padding missing ones, and emits 4
  // characters; those past the n+1 real ones become "=", e.g. "ab" gives v 0x616200 and "YWI=".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
    on_line += 4;
    // After 76 characters by default (19 groups) a CR LF is inserted, never after the last group,
    // so the text never ends with a line break; line_length 0 turns folding off.
    if (line_length && on_line >= line_length && i + 3 < bytes.size()) {
      out += "\r\n";
      on_line = 0;
    }
  }
  return out;
}

std::string encode_header_text(std::string_view latin2) {
  std::string clean;
  for (char c : latin2)
    if (c != '\r' && c != '\n') clean += c;
  // CR and LF are dropped first, so neither a plain nor an encoded subject can open a header line
  // of its own.
  if (plain_ascii(clean)) return clean;
  // 45 bytes a word: 60 base64 characters, a word of 75 with its frame.
  std::string out;
  for (size_t i = 0; i < clean.size(); i += 45) {
    // Every further encoded word starts a continuation line, CR LF and a blank, so no header line
    // grows past one word.
    if (i) out += "\r\n ";
    out += "=?ISO-8859-2?B?" + base64(std::string_view(clean).substr(i, 45), 0) + "?=";
  }
  return out;
}

std::string encoded_parameter(std::string_view name, std::string_view latin2) {
  std::string out = std::string(name) + "*=ISO-8859-2''";
  for (unsigned char c : latin2) {
    // Only letters, digits and . - _ ! ~ pass unchanged; everything else, space included, becomes
    // %XX, e.g. "my file.pdf" gives name*=ISO-8859-2''my%20file.pdf.
    const bool attr = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == '!' || c == '~';
    if (attr) {
      out += char(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

std::optional<std::string> mail_address(std::string_view cp852) {
  std::string s;
  for (char c : cp852)
    if (c != '\r' && c != '\n') s += c;
  // Only spaces are trimmed; an address of nothing but spaces or CR LF answers "" rather than
  // nullopt, so callers can treat it as an empty entry.
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  for (unsigned char c : s)
    if (c <= 32 || c > 126 || c == '<' || c == '>') return std::nullopt;
  const size_t at = s.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == s.size()) return std::nullopt;
  return s;
}

std::string build_message(const MailMessage& m) {
  // Base64 output never holds "_", so the boundary cannot occur inside any encoded part.
  const std::string boundary = "=_zv_" + random_token();
  std::string to;
  for (const std::string& a : m.to) to += (to.empty() ? "" : ", ") + a;
  std::string out;
  out += "From: <" + m.from + ">\r\n";
  out += "To: " + to + "\r\n";
  out += "Subject: " + encode_header_text(cp852_to_latin2(m.subject)) + "\r\n";
  // A date of 0 means the moment of building.
  out += "Date: " + date_header(m.date ? m.date : std::time(nullptr)) + "\r\n";
  out += "Message-ID: <" + random_token() + "@" + domain_of(m.from) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  // Any priority other than 1 is written as normal (3).
  out += "X-Priority: " + std::to_string(m.priority == 1 ? 1 : 3) + "\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=ISO-8859-2\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // Line ends are made CR LF before conversion, so the decoded text has CR LF lines whatever the
  // caller passed.
  out += base64(cp852_to_latin2(crlf_lines(m.body))) + "\r\n";
  for (const Attachment& a : m.attachments) {
    const std::string name = cp852_to_latin2(a.name);
    out += "--" + boundary + "\r\n";
    // The name goes into both Content-Type and Content-Disposition in RFC 2231 form.
    out += "Content-Type: application/octet-stream; " + encoded_parameter("name", name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + encoded_parameter("filename", name) + "\r\n\r\n";
    out += base64(a.bytes) + "\r\n";
  }
  // The closing boundary follows the last attachment, or the text when there is none.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace biz
