// MTMS-CITIBANK (PMTMSCITI): each transfer a block of numbered lines, the
// party and the title cut into lines of 35 in upper case and plain ASCII.
// A text value loses every byte below 0x20.
#include <algorithm>
#include <cstring>
#include <string>

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/first_group/list_lines.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"

namespace biz::bank {
namespace lists {
namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

// The last blank of the `n` bytes at `p` (at least 16), or nullptr: 16
// bytes at a time from the end.
inline const char* last_blank(const char* p, size_t n) {
#if defined(__SSE2__)
  const auto blanks = [p](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  };
  size_t end = n;
  for (; end >= 16; end -= 16) {
    const unsigned m = blanks(end - 16);
    if (m != 0) return p + end - 16 + (31 - unsigned(__builtin_clz(m)));
  }
  // The first bytes as the start of the first 16.
  const unsigned m = end == 0 ? 0 : blanks(0) & ((1u << end) - 1);
  return m != 0 ? p + (31 - unsigned(__builtin_clz(m))) : nullptr;
#else
  return static_cast<const char*>(memrchr(p, ' ', n));
#endif
}


// LONG2SHORT's `n` lines of `width` of the text, each appended to `out` as
// a line (not yet turned into plain ASCII: the caller turns all of them at
// once).  The text was cleaned of every byte below 0x20, so it holds no CR
// or LF; one without a leading blank or the soft line end 0x8d is cut in
// place (its lines then have no blank at either end to keep), by one
// search a line when it is `single_blanks` (trimmed, one blank between its
// words, as a cleaning leaves it).
void mtms_text_lines(std::string& out, const std::string& text, size_t width, size_t n, bool single_blanks) {
  const bool plain =
      (text.empty() || text[0] != ' ') && (text.empty() || std::memchr(text.data(), 0x8d, text.size()) == nullptr);
  if (!plain) {
    for (const std::string& l : LONG2SHORT(text, width, n)) {
      out += l;
      out += "\r\n"sv;
    }
    return;
  }
  // The cut lines are filled with blanks to the width.
  const auto put = [&out, width](std::string_view l) {
    // The blanks to the width and the CR LF, taken from one run of them.
    static constexpr std::string_view kPad = "                                                                \r\n";
    l = l.substr(0, width);
    out += l;
    const size_t blanks = width - l.size();
    if (blanks + 2 <= kPad.size()) {
      out += kPad.substr(kPad.size() - 2 - blanks);
      return;
    }
    out.append(blanks, ' ');
    out += "\r\n"sv;
  };
  if (single_blanks) {
    each_cleaned_line(text, width, n, put);
  } else {
    for_each_line(text, width, n, put);
  }
}

// MTMS-CITIBANK's lines of one transfer, each its own line, appended to `o`
// and written to the file as one piece.
bool mtms_lines(ExportFile& f, const Value& t, std::string& s, std::string& u, std::string& o) {
  const auto put = [&o](std::string_view l) {
    o += l;
    o += "\r\n"sv;
  };
  o.assign("0\r\n11\r\n1\r\nREF-1\r\n2\r\n"sv);
  // An account cleaned of its control bytes, then without blanks, is its
  // bytes above 0x20 (`account_chars_to`).
  const std::string_view payer = text_view(t, kPayerAccount);
  u.resize(payer.size() + 16);
  const std::string_view digits(u.data(), size_t(account_chars_to(u.data(), payer) - u.data()));
  put(digits.substr(digits.size() > 10 ? digits.size() - 10 : 0));
  o += "3\r\n"sv;
  // The sort code is characters 3-10 of the account as its own value has it.
  const std::string_view recipient = text_view(t, kRecipientAccount);
  u.resize(recipient.size() + 16);
  const std::string_view account(u.data(), size_t(account_chars_to(u.data(), recipient) - u.data()));
  o += account.substr(std::min<size_t>(2, account.size()), 8);
  o += "\r\n4\r\n"sv;
  o += account;
  o += "\r\n6\r\n"sv;
  s.clear();
  append_clean_element(s, t, kRecipientName, kCleanControls);
  const bool named = !s.empty();
  s += ' ';
  const size_t address = s.size();
  append_clean_element(s, t, kRecipientAddress, kCleanControls);
  const bool single_blanks = named && s.size() > address;
  upper_from(s, 0);
  const size_t lines = o.size();
  mtms_text_lines(o, s, 35, 3, single_blanks);
  code_page_in_place(o.data() + lines, o.size() - lines, kCpPlainAscii);
  o += "7\r\n"sv;
  append_zloty(o, amount_grosze(t), '.');
  o += "\r\n8\r\n"sv;
  append_date(o, element(t, kDate), "DD/MM/YY");
  o += "\r\n9\r\n"sv;
  s.clear();
  append_clean_element(s, t, kTitle, kCleanControls);
  // A colon made a blank may leave two blanks side by side or one at an end.
  const bool colon = !s.empty() && std::memchr(s.data(), ':', s.size()) != nullptr;
  if (colon) std::replace(s.begin(), s.end(), ':', ' ');
  upper_from(s, 0);
  const size_t title = o.size();
  mtms_text_lines(o, s, 35, 4, !colon);
  code_page_in_place(o.data() + title, o.size() - title, kCpPlainAscii);
  o += "-1\r\n"sv;
  return f.bytes(o);
}


// The bytes of MTMS-CITIBANK's party and title: each byte's upper case in
// plain ASCII, and what keeps a text from being copied as it is (the bytes
// whose upper case is the soft line end; in a title also the colon, which
// becomes a blank).  `usable` when the upper case turns no byte into a
// blank or below 0x20 and leaves a blank a blank (so the lines are cut
// where the text's own blanks are) and at most three bytes are soft.
struct MtmsBytes {
  char turn[256] = {};
  OddBytes<4> party, title;
  bool usable = false;
  bool low_plain = true;  // below 0x80: a-z to A-Z, every other byte kept
};

const MtmsBytes& mtms_bytes() {
  static const MtmsBytes made = [] {
    MtmsBytes b;
    std::string soft;
    bool sound = true;
    for (int c = 0; c < 256; ++c) {
      char u = char(c);
      upper_in_place(&u, 1);
      if (uint8_t(u) == 0x8d) soft += char(c);
      if ((u == ' ') != (c == ' ') || (c >= 0x20 && uint8_t(u) < 0x20)) sound = false;
      code_page_in_place(&u, 1, kCpPlainAscii);
      b.turn[c] = u;
      if (c < 0x80 && u != char(c >= 'a' && c <= 'z' ? c - 0x20 : c)) b.low_plain = false;
    }
    b.usable = sound && soft.size() <= 3;
    if (b.usable) {
      b.party = OddBytes<4>(soft);
      b.title = OddBytes<4>(soft + ":");
    }
    return b;
  }();
  return made;
}

// The `n` bytes at `p` turned by `b.turn` in place; up to 15 bytes past
// them may be read and written.
inline void turn_at(char* p, size_t n, const MtmsBytes& b) {
#if defined(__SSE2__)
  if (b.low_plain) {
    // The piece at `at`: a-z by one compare, the bytes from 0x80 up among
    // `valid` through the table.
    const auto turn_piece = [&b](char* at, unsigned valid) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
      for (unsigned high = unsigned(_mm_movemask_epi8(v)) & valid; high != 0; high &= high - 1) {
        char& c = at[unsigned(__builtin_ctz(high))];
        c = b.turn[uint8_t(c)];
      }
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) turn_piece(p + i, 0xffffu);
    if (i < n) turn_piece(p + i, (1u << (n - i)) - 1);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) p[i] = b.turn[uint8_t(p[i])];
}

// A line of MTMS-CITIBANK's party or title: blanks to the width, CR LF.
constexpr size_t kMtmsWidth = 35;
constexpr size_t kMtmsLine = kMtmsWidth + 2;
// 35 blanks and CR LF, then what a 48-byte copy from any of the blanks reads.
constexpr char kMtmsPad[96] = "                                   \r\n";

// The `len` bytes (at most 35) at `l` as a line at `w`: 16 at a time (up to
// 15 bytes past them read), then the blanks and the CR LF in one copy (up
// to 46 bytes past the line written).  Answers where the line ends.
inline char* put_padded(char* w, const char* l, size_t len) {
  copy16(w, l, len);
  std::memcpy(w + len, kMtmsPad + len, 48);
  return w + kMtmsLine;
}

// The text at [p, e) (plain: single blanks, no soft line end) as its first
// `n` lines wrapped at 35 (`each_cleaned_line`), each padded, at `w`.
inline char* put_wrapped(char* w, const char* p, const char* e, size_t n) {
  size_t i = 0;
  for (; i < n && p != e; ++i) {
    if (size_t(e - p) <= kMtmsWidth) {
      w = put_padded(w, p, size_t(e - p));
      p = e;
      continue;
    }
    // The last blank at or before the width ends the line; a word longer
    // than the line is cut at the width.
    const char* const blank = last_blank(p, kMtmsWidth + 1);
    const size_t at = blank == nullptr ? 0 : size_t(blank - p);
    w = put_padded(w, p, at == 0 ? kMtmsWidth : at);
    p += at == 0 ? kMtmsWidth : at + 1;
  }
  for (; i < n; ++i) w = put_padded(w, p, 0);
  return w;
}

// The payer's last ten account characters and CR LF, kept for the same
// account text (each transfer's account is compared).
class PayerDigits {
 public:
  char* put(char* w, std::string_view payer) {
    if (!known_ || payer != raw_) {
      std::string chars(payer.size() + 16, '\0');
      const std::string_view digits(chars.data(), size_t(account_chars_to(chars.data(), payer) - chars.data()));
      const std::string_view last = digits.substr(digits.size() > 10 ? digits.size() - 10 : 0);
      std::memcpy(text_, last.data(), last.size());
      std::memcpy(text_ + last.size(), "\r\n", 2);
      n_ = last.size() + 2;
      raw_.assign(payer);
      known_ = true;
    }
    std::memcpy(w, text_, sizeof text_);
    return w + n_;
  }

 private:
  std::string raw_;
  char text_[16] = {};
  size_t n_ = 0;
  bool known_ = false;
};

// An account's bytes above 0x20 (`account_chars_to`) at `w` (room for its
// bytes and 16 more).  An account in its grouped form, 32 bytes of which
// exactly those at 2, 7, 12, 17, 22 and 27 are 0x20 or below, gives its
// other 26 bytes: two, then six groups of four, each put by one copy.
inline char* account_chars_at(char* w, std::string_view account) {
#if defined(__SSE2__)
  if (account.size() == 32) {
    const char* const p = account.data();
    const __m128i top = _mm_set1_epi8(' ');
    const auto out = [&top](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    };
    constexpr uint32_t kGaps = 1u << 2 | 1u << 7 | 1u << 12 | 1u << 17 | 1u << 22 | 1u << 27;
    if ((out(p) | out(p + 16) << 16) == kGaps) {
      std::memcpy(w, p, 2);
      for (size_t g = 0; g < 6; ++g) std::memcpy(w + 2 + 4 * g, p + 3 + 5 * g, 4);
      return w + 26;
    }
  }
#endif
  return account_chars_to(w, account);
}

// The texts MTMS-CITIBANK's lines of a transfer write at `mtms_lines_to`.
constexpr int kMtmsTexts[] = {kRecipientAccount, kRecipientName, kRecipientAddress, kTitle, kPayerAccount};
enum : size_t { kMRecipient, kMName, kMAddress, kMTitle, kMPayer };

// Whether the `n` bytes at `p` (a cleaned text: no byte below 0x20) hold
// an odd byte; up to 15 bytes past them are read.
template <size_t N>
inline bool odd_within(const char* p, size_t n, const OddBytes<N>& odd) {
#if defined(__SSE2__)
  for (size_t i = 0; i < n; i += 16) {
    unsigned blanks = 0;
    const unsigned valid = n - i >= 16 ? 0xffffu : (1u << (n - i)) - 1;
    if ((odd_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), odd, &blanks) & valid) != 0) return true;
  }
  return false;
#else
  for (size_t i = 0; i < n; ++i)
    for (const auto& lane : odd.lanes)
      if (p[i] == lane[0]) return true;
  return false;
#endif
}

// Text element `n` cleaned of its bytes below 0x20 at `w` (room for its
// bytes and 16 more, and 16 past them read); nullptr when it holds an odd
// byte.
template <size_t N>
inline char* put_clean_even(char* w, std::string_view text, const OddBytes<N>& odd) {
  char* const end = copy_if_plain(w, text, odd);
  if (end != nullptr) return end;
  char* const cleaned = clean_element_to(w, text, kCleanControls);
  return odd_within(w, size_t(cleaned - w), odd) ? nullptr : cleaned;
}

// `mtms_lines` written at `w` (room: `line_texts` of its texts and 768) when the name is there
// and no text holds a soft line end once in upper case, nor the title a
// colon (the party and the title are each cut with one search a line in
// place, then turned into upper case and plain ASCII in one pass); nullptr
// else.  A text is put past where its lines go and cut from there.  A
// party without an address is the name alone (the word wrap drops the
// blank at its end).
char* mtms_lines_to(char* w, const Value& t, const LineTexts<5>& l, const MtmsBytes& b, PayerDigits& payer,
                    DateText& date) {
  w = payer.put(put(w, "0\r\n11\r\n1\r\nREF-1\r\n2\r\n"), l.text[kMPayer]);
  w = put(w, "3\r\n");
  // The account's characters go where they stay when the sort code has its 8.
  char* const account = w + 13;
  const size_t n = size_t(account_chars_at(account, l.text[kMRecipient]) - account);
  const size_t from = std::min<size_t>(2, n), code = std::min<size_t>(8, n - from);
  if (code == 8) {
    std::memcpy(w, account + from, 8);
    w = put(w + 8, "\r\n4\r\n") + n;
  } else {
    std::memmove(w + code + 5, account, n);
    std::memmove(w, w + code + 5 + from, code);
    std::memcpy(w + code, "\r\n4\r\n", 5);
    w += code + 5 + n;
  }
  w = put(w, "\r\n6\r\n");
  char* const party = w + 3 * kMtmsLine + 64;
  char* const name_end = put_clean_even(party, l.text[kMName], b.party);
  if (name_end == nullptr || name_end == party) return nullptr;
  *name_end = ' ';
  char* party_end = put_clean_even(name_end + 1, l.text[kMAddress], b.party);
  if (party_end == nullptr) return nullptr;
  if (party_end == name_end + 1) party_end = name_end;
  turn_at(party, size_t(party_end - party), b);
  w = put(put_wrapped(w, party, party_end, 3), "7\r\n");
  w = put(zloty_at(w, amount_grosze(t), '.'), "\r\n8\r\n");
  w = put(date.put(w, element_ref(t, kDate)), "\r\n9\r\n");
  char* const title = w + 4 * kMtmsLine + 64;
  char* const title_end = put_clean_even(title, l.text[kMTitle], b.title);
  if (title_end == nullptr) return nullptr;
  turn_at(title, size_t(title_end - title), b);
  return put(put_wrapped(w, title, title_end, 4), "-1\r\n");
}


}  // namespace
}  // namespace lists

WriteResult PMTMSCITI(const xb::Value& run) {
  const FormatSpec spec{"PMTMSCITI", "imp", 12, true, ""};
  return write_format(run, spec, [](ExportFile& f, const xb::Value& r, long& count) {
    std::string s, u, o;
    const lists::MtmsBytes& b = lists::mtms_bytes();
    lists::PayerDigits payer;
    lists::DateText date("DD/MM/YY");
    const auto line_to = [&](char* w, const xb::Value& t, const lists::LineTexts<5>& texts, size_t) -> char* {
      return b.usable ? lists::mtms_lines_to(w, t, texts, b, payer, date) : nullptr;
    };
    const auto other = [&](const xb::Value& t) { return lists::mtms_lines(f, t, s, u, o); };
    // The writer's failure has no answer.
    const bool written = lists::write_lines(f, r, count, lists::kMtmsTexts, 768, line_to, other);
    return written ? BodyAnswer::kTrue : BodyAnswer::kNil;
  });
}

}  // namespace biz::bank
