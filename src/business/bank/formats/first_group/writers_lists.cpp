// HEUTHES-BASET (PHEUTHES) and BASET-POBORY (PHEUTHPOB).  A text value
// loses the format's separator (";"), its quote character and every byte
// below 0x20.  `register_writers` hands the first group's writers to the
// export driver.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/first_group/list_lines.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

}  // namespace

// This file's pieces (the lines' helpers in list_lines.h), apart from
// those other writers' files name alike.
namespace lists {
namespace {

constexpr std::string_view kSemicolonDrop = ";\"|";
constexpr CleanRule kSemicolonClean{kSemicolonDrop};

std::string bank_code(const Value& t) {
  const std::string a = clean_element(t, kPayerAccount, kSemicolonDrop);
  return zero_padded(a.substr(0, a.find('-')), 8);
}

// A text element cleaned by `rule` at `w` (room for its bytes and 16
// more): copied when it is plain (`copy_if_plain`), else cleaned.
template <size_t N>
inline char* put_clean(char* w, std::string_view text, const OddBytes<N>& odd, const CleanRule& rule) {
  char* const end = copy_if_plain(w, text, odd);
  return end != nullptr ? end : clean_element_to(w, text, rule);
}

// The grosze of each transfer of a run, read once for the frame's amount
// check (`check`, before the file is opened) and kept for the body, with
// their sum.
class RunGrosze {
 public:
  RunGrosze(int max_digits, std::string_view writer) : max_digits_(max_digits), writer_(writer) {
    for (int i = 0; i < max_digits; ++i) bound_ *= 10;
  }
  // "" when every amount is from 0.01 up and its grosze fit the format's
  // digits, else `amount_refusal`'s message (the first such transfer: it is
  // asked at the first amount out of those bounds).
  std::string check(const Value& run) {
    const std::vector<Value>& items = run.items();
    // Each is set below before it is read: no zeros written first.
    grosze_.reset(new int64_t[items.size()]);
    int64_t* out = grosze_.get();
    int64_t sum = 0;
    bool over = false, asked = false;
    for (const Value& t : items) {
      const int64_t g = amount_grosze(t);
      if (uint64_t(g) - 1 >= bound_ - 1 && !asked) {
        asked = true;
        std::string refusal = amount_refusal(run, max_digits_, writer_);
        if (!refusal.empty()) return refusal;
      }
      *out++ = g;
      over = __builtin_add_overflow(sum, g, &sum) || over;
    }
    sum_ = sum;
    over_ = over;
    return {};
  }
  // The sum (`*total`) and "" when it fits the format's digits, else
  // `total_refusal`'s message.
  std::string total(const Value& run, int64_t* total) const {
    if (!over_ && uint64_t(sum_) < bound_) {
      *total = sum_;
      return {};
    }
    return total_refusal(run, run.items().size(), max_digits_, writer_, total);
  }
  const int64_t* grosze() const { return grosze_.get(); }

 private:
  int max_digits_;
  std::string_view writer_;
  uint64_t bound_ = 1;  // the least number of grosze with more digits
  std::unique_ptr<int64_t[]> grosze_;
  int64_t sum_ = 0;
  bool over_ = false;
};

// The header block of the GRYFBANK formats: every line ends with CR LF and
// the line writer adds one more, so an empty line follows.
std::string header_block(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The recipient's account, ";" and the amount with `point`.
void append_recipient_and_amount(std::string& line, const Value& t, char point) {
  append_clean_element(line, t, kRecipientAccount, kSemicolonClean);
  line += ';';
  append_zloty(line, amount_grosze(t), point);
}

// Element `n` cleaned and appended, its first `most` bytes kept.
void append_first(std::string& line, const Value& t, int n, size_t most) {
  const size_t at = line.size();
  append_clean_element(line, t, n, kSemicolonClean);
  if (line.size() - at > most) line.resize(at + most);
}

// Element `n` cleaned and appended as its first `n_lines` lines wrapped at
// `width`, each after `mark` when `mark_first`, else between them.
void append_marked_lines(std::string& line, const Value& t, int n, size_t width, size_t n_lines, bool mark_first) {
  if (mark_first) line += '|';
  const size_t at = line.size();
  append_clean_element(line, t, n, kSemicolonClean);
  // Each line is followed by the mark: the last one goes.
  mark_lines_in_place(line, at, width, n_lines, '|');
  line.pop_back();
}

// A transfer line of HEUTHES-BASET.
void heuthes_line(std::string& line, const Value& t, long ordinal) {
  line.clear();
  append_number(line, ordinal);
  line += ";\""sv;
  append_first(line, t, kRecipientName, 40);
  append_marked_lines(line, t, kRecipientAddress, 32, 2, true);
  line += "\";"sv;
  const size_t payer = line.size();
  append_clean_element(line, t, kPayerAccount, kSemicolonClean);
  const std::string_view account = std::string_view(line).substr(payer);
  const std::string code = zero_padded(account.substr(0, account.find('-')), 8);
  line += ';';
  append_recipient_and_amount(line, t, '.');
  line += ";;\""sv;
  append_marked_lines(line, t, kTitle, 35, 4, false);
  line += "\";;ZLP;;\""sv;
  append_first(line, t, kRecipientBank, 40);
  line += "\";"sv;
  line += code;
  line += ";\"\";"sv;
  append_date(line, element(t, kDate), "DDMMYYYY");
}

// What keeps a HEUTHES-BASET or BASET-POBORY text from being copied as it
// is; an address or a title must not hold the soft line end either.
constexpr OddBytes<3> kSemicolonOdd{";\"|"};
constexpr OddBytes<4> kSemicolonLinesOdd{";\"|\x8d"};

// A recipient's account cleaned by `kSemicolonClean` at `w` (room for its
// bytes and 16 more): one of digits and dashes as it is, else `put_clean`.
inline char* put_account(char* w, std::string_view text) {
  char* const end = copy_if_digits(w, text);
  return end != nullptr ? end : put_clean(w, text, kSemicolonOdd, kSemicolonClean);
}

// Element `n` cleaned at `w` as its first `n_lines` lines wrapped at
// `width`, a "|" between them (`append_marked_lines` without the first
// mark); nullptr when it holds the soft line end (the line is then built
// by `heuthes_line`).
inline char* put_marked_lines(char* w, std::string_view text, size_t width, size_t n_lines) {
  // A text longer than its lines can reach (each line takes at most `width`
  // bytes and its blank) is looked at only as far as that, when the byte
  // after (not a blank: the bytes before it stay) and those hold nothing the
  // cleaning changes and the rest holds no soft line end.
  const size_t reach = n_lines * (width + 1) + 1;
  if (text.size() > reach + 16 && text[0] != ' ' && text[reach] != ' ' &&
      copy_if_plain(w, text.substr(0, reach + 1), kSemicolonLinesOdd) != nullptr &&
      std::memchr(text.data() + reach, 0x8d, text.size() - reach) == nullptr) {
    return mark_lines_at(w, w + reach, width, n_lines, '|') - 1;
  }
  char* end = copy_if_plain(w, text, kSemicolonLinesOdd);
  if (end == nullptr) {
    if (!text.empty() && std::memchr(text.data(), 0x8d, text.size()) != nullptr) return nullptr;
    end = clean_element_to(w, text, kSemicolonClean);
  }
  // Each line is followed by the mark: the last one goes.
  return mark_lines_at(w, end, width, n_lines, '|') - 1;
}

// Element `n` cleaned at `w`, its first `most` bytes kept.
inline char* put_first(char* w, std::string_view text, size_t most) {
  char* const end = put_clean(w, text, kSemicolonOdd, kSemicolonClean);
  return size_t(end - w) > most ? w + most : end;
}

// The texts of a HEUTHES-BASET line, in this order.
constexpr int kHeuthesTexts[] = {kRecipientName, kRecipientAddress, kPayerAccount,
                                 kRecipientAccount, kTitle, kRecipientBank};
enum : size_t { kHName, kHAddress, kHPayer, kHRecipient, kHTitle, kHBank };
// The texts of a BASET-POBORY line.
constexpr int kPoboryTexts[] = {kRecipientName, kRecipientAccount};
enum : size_t { kPName, kPRecipient };

// The payer's account of HEUTHES-BASET cleaned, and its sort code (the
// account before its first dash, zero-padded to 8), kept for the same
// account text (each transfer's account is compared).
class KeptPayer {
 public:
  // The cleaned account at `w` (room: its bytes and 16 more).
  char* put(char* w, std::string_view raw, char (&code)[8]) {
    if (!known_ || raw != raw_) {
      // 16 bytes past the cleaned ones stay, for the copy 16 at a time.
      cleaned_.assign(raw.size() + 16, ' ');
      char* const begin = cleaned_.data();
      char* end = copy_if_plain(begin, raw, kSemicolonOdd);
      if (end == nullptr) end = clean_element_to(begin, raw, kSemicolonClean);
      n_ = size_t(end - begin);
      const std::string_view account(begin, n_);
      const std::string_view before = account.substr(0, account.find('-'));
      const size_t digits = std::min<size_t>(8, before.size());
      std::memset(code_, '0', 8 - digits);
      std::memcpy(code_ + 8 - digits, before.data() + before.size() - digits, digits);
      raw_.assign(raw);
      known_ = true;
    }
    std::memcpy(code, code_, 8);
    return copy16(w, cleaned_.data(), n_);
  }

 private:
  std::string raw_, cleaned_;
  size_t n_ = 0;
  char code_[8] = {};
  bool known_ = false;
};

// A transfer line of HEUTHES-BASET (`heuthes_line`) with CR LF written at
// `w` (room: `line_texts` of its texts and 256); nullptr when its address
// or title holds the soft line end.
char* heuthes_line_to(char* w, const Value& t, const LineTexts<6>& l, const Ordinal& ordinal, int64_t grosze,
                      DateText& date, KeptPayer& payer) {
  w = put(ordinal.put(w), ";\"");
  w = put_first(w, l.text[kHName], 40);
  *w++ = '|';
  w = put_marked_lines(w, l.text[kHAddress], 32, 2);
  if (w == nullptr) return nullptr;
  w = put(w, "\";");
  char code[8];
  w = payer.put(w, l.text[kHPayer], code);
  *w++ = ';';
  w = put_account(w, l.text[kHRecipient]);
  *w++ = ';';
  w = put(zloty_at(w, grosze, '.'), ";;\"");
  w = put_marked_lines(w, l.text[kHTitle], 35, 4);
  if (w == nullptr) return nullptr;
  w = put(w, "\";;ZLP;;\"");
  w = put(put_first(w, l.text[kHBank], 40), "\";");
  std::memcpy(w, code, 8);
  w = put(w + 8, ";\"\";");
  return put(date.put(w, element_ref(t, kDate)), "\r\n");
}

// 48 bytes at `p` copied to `w`, 16 at a time forward (`w` is at least 16
// bytes before `p` when they overlap).
inline void copy48(char* w, const char* p) {
#if defined(__SSE2__)
  for (size_t k = 0; k < 48; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
#else
  std::memmove(w, p, 48);
#endif
}

#if defined(__SSE2__)
inline __m128i piece_at(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline void store_at(char* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// The first `k` (at most 48) bytes of a text at `p` as 16-byte pieces
// read from it alone (no byte past them): one holding the first 16 or all
// of fewer, one at 16 when there are more than 32, one ending at `k`.
struct TextPieces {
  __m128i first, middle, last;
  TextPieces(const char* p, size_t k)
      : first(k >= 16 ? piece_at(p) : short_piece_of(p, k)),
        middle(k > 32 ? piece_at(p + 16) : _mm_setzero_si128()),
        last(k >= 16 ? piece_at(p + k - 16) : first) {}
};

// Bit i: byte i of the first `k` (at most 48) of `t` is odd (below 0x20
// too), and of `*blanks` a blank; no bit past them.
inline uint64_t odd_in_text(const TextPieces& t, size_t k, uint64_t* blanks) {
  unsigned b = 0;
  uint64_t odd = odd_in(t.first, kSemicolonOdd, &b);
  uint64_t bl = b;
  if (k > 16) {
    if (k > 32) {
      odd |= uint64_t(odd_in(t.middle, kSemicolonOdd, &b)) << 16;
      bl |= uint64_t(b) << 16;
    }
    odd |= uint64_t(odd_in(t.last, kSemicolonOdd, &b)) << (k - 16);
    bl |= uint64_t(b) << (k - 16);
  }
  const uint64_t in = (uint64_t(1) << k) - 1;
  *blanks = bl & in;
  return odd & in;
}

// The `n` (at most 48) bytes at `p` written at `w` from registers (up to
// 16 bytes past them written; none past them read).
inline void put_text(char* w, const char* p, size_t n) {
  if (n < 16) {
    store_at(w, short_piece_of(p, n));
    return;
  }
  store_at(w, piece_at(p));
  if (n > 32) store_at(w + 16, piece_at(p + 16));
  store_at(w + n - 16, piece_at(p + n - 16));
}

// The first `k` (at most 48) bytes of `copy` without those whose bit is
// set in `gone` (none past `k`), at `s` (room for 64): a piece is stored
// whole, and after each byte left out the kept bytes that follow are moved
// into place by one 16-byte copy (a name has few such bytes).  Answers how
// many are kept.
inline size_t without_gone(char* s, const char (&copy)[64], size_t k, uint64_t gone) {
  char* o = s;
  for (size_t i = 0; i < k; i += 16) {
    const size_t end = std::min(k, i + 16);
    size_t from = i;
    for (unsigned g = unsigned(gone >> i) & 0xffffu; g != 0; g &= g - 1) {
      const size_t at = i + unsigned(__builtin_ctz(g));
      store_at(o, piece_at(copy + from));
      o += at - from;
      from = at + 1;
    }
    store_at(o, piece_at(copy + from));
    o += end - from;
  }
  return size_t(o - s);
}
#endif

// BASET-POBORY's name at `w`: its first 40 bytes cleaned (a blank at the
// cut goes), the words after the first, ";" and the first word.  Its first
// 48 bytes are looked at in registers, read from the text: a name whose
// first 40 bytes from its first one that is not a blank hold no byte the
// cleaning takes out and no two blanks together is its own cleaning that
// far (the bytes after them change nothing before them), and its words are
// copied straight from the text.  Else its first 48 bytes without those
// the cleaning takes out, put 64 on (within the line's room), are its
// cleaning as far as they reach when they are all of it or 40 and more,
// and do not start with a blank nor hold two together within the 40 (the
// cleaning takes out, then trims and squeezes the blanks: a blank at the
// end it trims is one at the cut).  Any other is cleaned there first.
// Answers where the first word ends.
inline char* swapped_name_to(char* w, std::string_view text) {
  constexpr size_t kMost = 40;
  char* const s = w + 64;
#if defined(__SSE2__)
  const char* p = text.data();
  size_t n = text.size();
  while (n != 0 && p[n - 1] == ' ') --n;
  while (n != 0 && *p == ' ') ++p, --n;
  // Its first 48 bytes; the first 40 are looked at first.
  const size_t k = std::min<size_t>(n, 48);
  size_t m = std::min(n, kMost);
  const TextPieces pieces(p, k);
  uint64_t blanks = 0;
  const uint64_t odd = odd_in_text(pieces, k, &blanks);
  uint64_t valid = (uint64_t(1) << m) - 1;
  blanks &= valid;
  const char* name = p;  // where its kept bytes are read
  if (((odd & valid) | (blanks & (blanks << 1))) != 0) {
    // Bit i: byte i of the first `count` at `s` is odd (below 0x20 too),
    // or a blank (`blanks`); the bits past them are left as they come.
    const auto odd_at_s = [&s, &blanks](size_t count) {
      unsigned b = 0;
      uint64_t o = odd_in(piece_at(s), kSemicolonOdd, &b);
      blanks = b;
      if (count > 16) {
        o |= uint64_t(odd_in(piece_at(s + 16), kSemicolonOdd, &b)) << 16;
        blanks |= uint64_t(b) << 16;
        if (count > 32) {
          o |= uint64_t(odd_in(piece_at(s + 32), kSemicolonOdd, &b)) << 32;
          blanks |= uint64_t(b) << 32;
        }
      }
      return o;
    };
    alignas(16) char copy[64];
    store_at(copy, pieces.first);
    store_at(copy + 16, pieces.middle);
    store_at(copy + 32, _mm_setzero_si128());
    store_at(copy + 48, _mm_setzero_si128());
    if (k >= 16) store_at(copy + k - 16, pieces.last);
    const size_t r = without_gone(s, copy, k, odd);
    m = std::min(r, kMost);
    valid = (uint64_t(1) << m) - 1;
    const uint64_t left = odd_at_s(m) & valid;
    blanks &= valid;
    if ((r < kMost && k < n) || (m != 0 && s[0] == ' ') || (left | (blanks & (blanks << 1))) != 0) {
      m = std::min(size_t(clean_element_first_to(s, text, kSemicolonClean, kMost) - s), kMost);
      valid = (uint64_t(1) << m) - 1;
      // Only the blanks are wanted: a cleaned text holds no odd byte.
      [[maybe_unused]] const uint64_t none = odd_at_s(m);
      blanks &= valid;
    }
    name = s;
  }
  // A cleaned element is trimmed with single blanks between its words: a
  // blank can be only where it was cut.
  if (m != 0 && ((blanks >> (m - 1)) & 1) != 0) blanks &= ~(uint64_t(1) << --m);
  const size_t first = blanks != 0 ? size_t(__builtin_ctzll(blanks)) : m;
  const size_t rest = first < m ? m - first - 1 : 0;
  if (name == p) {
    // The words after the first and the first word, from the text.
    put_text(w, p + std::min(first + 1, m), rest);
    w += rest;
    *w++ = ';';
    put_text(w, p, first);
    return w + first;
  }
#else
  size_t m = std::min(size_t(clean_element_first_to(s, text, kSemicolonClean, kMost) - s), kMost);
  if (m != 0 && s[m - 1] == ' ') --m;
  const void* const blank = m == 0 ? nullptr : std::memchr(s, ' ', m);
  const size_t first = blank != nullptr ? size_t(static_cast<const char*>(blank) - s) : m;
  const size_t rest = first < m ? m - first - 1 : 0;
#endif
  // The words after the first and the first word: each at most 40 bytes,
  // copied as 48 (room counted for them).
  copy48(w, s + first + 1);
  w += rest;
  *w++ = ';';
  copy48(w, s);
  return w + first;
}

// A transfer line of BASET-POBORY with CR LF written at `w`
// (room: `line_texts` of its texts and 192).
char* pobory_line_to(char* w, const LineTexts<2>& l, const Ordinal& ordinal, int64_t grosze) {
  w = ordinal.put(w);
  *w++ = ';';
  w = put(swapped_name_to(w, l.text[kPName]), "; ;");
  w = put_account(w, l.text[kPRecipient]);
  *w++ = ';';
  return put(zloty_at(w, grosze, ','), ";POBORY;\r\n");
}

}  // namespace
}  // namespace lists

WriteResult PHEUTHES(const Value& run) {
  const FormatSpec spec{"PHEUTHES", "imp", 15, false, ""};
  lists::RunGrosze grosze(15, "PHEUTHES");
  const auto check = [&grosze](const Value& r) { return grosze.check(r); };
  return write_format(run, spec, check, [&grosze](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    const std::string refusal = grosze.total(r, &total);
    if (!refusal.empty()) return refused(refusal);
    const std::string payer = clean_element(head, kPayerAccount, {});
    // "ZLECEŃ" ends in the byte 0xD1, the letter in Windows-1250, written as it is.
    if (!f.line(lists::header_block({"GRYFBANK PAKIET ZLECE\xd1", "NB=" + clean_element(head, kPayerBank, {}),
                              "NRB=" + payer, "NF=" + clean_element(head, kPayerName, {}),
                              "AF=" + clean_element(head, kPayerAddress, {}), "NKF=" + payer,
                              "LT=" + xb::padl(std::to_string(r.items().size()), 10),
                              "ST=" + in_picture(total, "9999999999999.99")}))) {
      return BodyAnswer::kFalse;
    }
    std::string line;
    lists::Ordinal ordinal(count + 1);
    lists::DateText date("DDMMYYYY");
    lists::KeptPayer kept_payer;
    const int64_t* const amounts = grosze.grosze();
    const auto line_to = [&, amounts](char* w, const Value& t, const lists::LineTexts<6>& texts, size_t i) {
      char* const end = lists::heuthes_line_to(w, t, texts, ordinal, amounts[i], date, kept_payer);
      if (end != nullptr) ordinal.next();
      return end;
    };
    const auto other = [&](const Value& t) {
      lists::heuthes_line(line, t, count + 1);
      ordinal.next();
      return f.line(line);
    };
    const bool written = lists::write_lines(f, r, count, lists::kHeuthesTexts, 256, line_to, other);
    return written ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult PHEUTHPOB(const Value& run) {
  const FormatSpec spec{"PHEUTHPOB", "txt", 15, false, ""};
  lists::RunGrosze grosze(15, "PHEUTHPOB");
  const auto check = [&grosze](const Value& r) { return grosze.check(r); };
  return write_format(run, spec, check, [&grosze](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    const std::string refusal = grosze.total(r, &total);
    if (!refusal.empty()) return refused(refusal);
    if (!f.line(lists::header_block({"GRYFBANK PAKIET TRANSAKCJI", "NB=" + clean_element(head, kPayerBank, {}),
                              "NRB=" + lists::bank_code(head), "NF=" + clean_element(head, kPayerName, {}),
                              "AF=" + clean_element(head, kPayerAddress, {}),
                              "NKF=" + clean_element(head, kPayerAccount, {}), "TP=POBORY",
                              "DATA=" + date_text(element(head, kDate), "DD/MM/YYYY"),
                              "LT=" + xb::padl(std::to_string(r.items().size()), 10),
                              "ST=" + in_picture(total, "9999999999999,99"),
                              "TEKST=" + upper(clean_element(head, kTitle, {}))}))) {
      return BodyAnswer::kFalse;
    }
    lists::Ordinal ordinal(count + 1);
    const int64_t* const amounts = grosze.grosze();
    const auto line_to = [&ordinal, amounts](char* w, const Value&, const lists::LineTexts<2>& texts, size_t i) {
      char* const end = lists::pobory_line_to(w, texts, ordinal, amounts[i]);
      ordinal.next();
      return end;
    };
    // Every line is built in the buffer.
    const auto other = [](const Value&) { return false; };
    const bool written = lists::write_lines(f, r, count, lists::kPoboryTexts, 192, line_to, other);
    return written ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

void register_writers() {
  const auto reg = [](const char* name, std::function<WriteResult(const Value&, const std::string&)> fn) {
    register_bank_writer(name, [fn](const Value& run, const Standard& row, int, const Value&) {
      return fn(run, row.variant);
    });
  };
  reg("PRZELMTC", PRZELMTC);
  reg("PRZELBREMC", [](const Value& r, const std::string&) { return PRZELBREMC(r); });
  reg("PRZELZORBA", [](const Value& r, const std::string&) { return PRZELZORBA(r); });
  reg("PRZELBGZ", [](const Value& r, const std::string&) { return PRZELBGZ(r); });
  reg("PRZELNOVUM", [](const Value& r, const std::string&) { return PRZELNOVUM(r); });
  reg("PVIDEOTEL", PVIDEOTEL);
  reg("PHEUTHES", [](const Value& r, const std::string&) { return PHEUTHES(r); });
  reg("PHEUTHPOB", [](const Value& r, const std::string&) { return PHEUTHPOB(r); });
  reg("PMTMSCITI", [](const Value& r, const std::string&) { return PMTMSCITI(r); });
  reg("PMINIBANK", [](const Value& r, const std::string&) { return PMINIBANK(r); });
  reg("PMINI_IBAN", PMINI_IBAN);
  reg("PNETBANK", [](const Value& r, const std::string&) { return PNETBANK(r); });
}

}  // namespace biz::bank
