// HEUTHES-BASET (PHEUTHES), BASET-POBORY (PHEUTHPOB) and MTMS-CITIBANK
// (PMTMSCITI).  A text value loses the format's separator (";"), its quote
// character and every byte below 0x20.  `register_writers` hands the first
// group's writers to the export driver.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/cleaned_lines.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/writers.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

// This file's pieces, apart from those other writers' files name alike.
namespace lists {

constexpr std::string_view kSemicolonDrop = ";\"|";
constexpr CleanRule kSemicolonClean{kSemicolonDrop};

std::string bank_code(const Value& t) {
  const std::string a = clean_element(t, kPayerAccount, kSemicolonDrop);
  return zero_padded(a.substr(0, a.find('-')), 8);
}

// --- a line built in the file's buffer ---------------------------------------

// The bytes that keep a text from being written as it is (beside those
// below 0x20 and a run of blanks): a writer's separator and quote, and the
// bytes its lines must not meet unseen.  Up to `N`, each in all 16 places.
template <size_t N>
struct OddBytes {
  alignas(16) char lanes[N][16] = {};  // 0 past the last one (a byte below 0x20 is odd anyway)
  OddBytes() = default;
  constexpr explicit OddBytes(std::string_view odd) {
    for (size_t i = 0; i < odd.size() && i < N; ++i)
      for (char& l : lanes[i]) l = odd[i];
  }
};

#if defined(__SSE2__)
// Bit i: byte i of the piece is below 0x20 or odd; `*blanks` gets its blanks.
template <size_t N>
inline unsigned odd_in(__m128i v, const OddBytes<N>& odd, unsigned* blanks) {
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  for (const auto& lane : odd.lanes)
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(lane))));
  *blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  return unsigned(_mm_movemask_epi8(m));
}
#endif

// A text element written at `w` (room for its bytes and 16 more) when its
// cleaning leaves it as it is but for the blanks at its ends: it holds no
// byte below 0x20, no odd byte and no two blanks together.  Answers where
// it ends, or nullptr when the text must be cleaned.
template <size_t N>
inline char* copy_if_plain([[maybe_unused]] char* w, std::string_view text, [[maybe_unused]] const OddBytes<N>& odd) {
  const char* p = text.data();
  size_t n = text.size();
  while (n != 0 && p[n - 1] == ' ') --n;
  while (n != 0 && *p == ' ') ++p, --n;
  if (n == 0) return w;
#if defined(__SSE2__)
  unsigned blanks = 0;
  if (n < 16) {
    alignas(16) char piece[16] = {};
    std::memcpy(piece, p, n);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(piece));
    if (((odd_in(v, odd, &blanks) & ((1u << n) - 1)) | (blanks & (blanks << 1))) != 0) return nullptr;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    return w + n;
  }
  unsigned before = 0;  // the byte before the piece is a blank
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if ((odd_in(v, odd, &blanks) | (blanks & ((blanks << 1) | before))) != 0) return nullptr;
    before = blanks >> 15;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), v);
  }
  // The last bytes as the end of the last 16 (the pairs before them were seen).
  if (i < n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    if ((odd_in(v, odd, &blanks) | (blanks & (blanks << 1))) != 0) return nullptr;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + n - 16), v);
  }
  return w + n;
#else
  return nullptr;
#endif
}

// A text element cleaned by `rule` at `w` (room for its bytes and 16
// more): copied when it is plain (`copy_if_plain`), else cleaned.
template <size_t N>
inline char* put_clean(char* w, std::string_view text, const OddBytes<N>& odd, const CleanRule& rule) {
  char* const end = copy_if_plain(w, text, odd);
  return end != nullptr ? end : clean_element_to(w, text, rule);
}

// A fixed text written at `w`; answers where it ends.
template <size_t N>
inline char* put(char* w, const char (&text)[N]) {
  std::memcpy(w, text, N - 1);
  return w + N - 1;
}

// The transfers' ordinals: the digits of the next one, counted up in place.
class Ordinal {
 public:
  explicit Ordinal(long first) { n_ = size_t(std::to_chars(d_, d_ + sizeof d_, first).ptr - d_); }
  char* put(char* w) const {
    std::memcpy(w, d_, sizeof d_);
    return w + n_;
  }
  void next() {
    size_t i = n_;
    while (i != 0 && d_[i - 1] == '9') d_[--i] = '0';
    if (i != 0) {
      ++d_[i - 1];
      return;
    }
    std::memmove(d_ + 1, d_, n_++);
    d_[0] = '1';
  }

 private:
  char d_[24] = {};
  size_t n_ = 0;
};

// A date in one picture: the text of the last date written is kept and
// used again for the same date (each transfer's date is compared).
class DateText {
 public:
  explicit DateText(std::string_view picture) : picture_(picture) {}
  // Written at `w` (room for the picture and 16 bytes more).
  char* put(char* w, const Value& date) {
    if (date.is_date() && known_ && date.date() == date_) {
      std::memcpy(w, text_, sizeof text_);
      return w + n_;
    }
    std::string s;
    append_date(s, date, picture_);
    std::memcpy(w, s.data(), s.size());
    known_ = date.is_date() && s.size() <= sizeof text_;
    if (known_) {
      date_ = date.date();
      std::memcpy(text_, s.data(), s.size());
      n_ = s.size();
    }
    return w + s.size();
  }

 private:
  std::string_view picture_;
  xb::Date date_{};
  char text_[16] = {};
  size_t n_ = 0;
  bool known_ = false;
};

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

// The grosze of a checked amount (from 0 up) as `zloty_to` writes them: the
// digits put from the right into a piece of their own, then copied whole
// (`w` has room for 24 bytes).
inline char* zloty_at(char* w, int64_t grosze, char point) {
  if (grosze < 0) return zloty_to(w, grosze, point);
  // "00" to "99", two digits a step.
  static constexpr auto kPairs = [] {
    std::array<char, 200> p{};
    for (size_t i = 0; i < 100; ++i) {
      p[2 * i] = char('0' + i / 10);
      p[2 * i + 1] = char('0' + i % 10);
    }
    return p;
  }();
  char digits[48] = {};
  char* p = digits + 24;
  uint64_t g = uint64_t(grosze);
  p -= 3;
  p[0] = point;
  std::memcpy(p + 1, &kPairs[2 * (g % 100)], 2);
  g /= 100;
  for (; g >= 100; g /= 100) {
    p -= 2;
    std::memcpy(p, &kPairs[2 * (g % 100)], 2);
  }
  if (g >= 10) {
    p -= 2;
    std::memcpy(p, &kPairs[2 * g], 2);
  } else {
    *--p = char('0' + g);
  }
  std::memcpy(w, p, 24);
  return w + (digits + 24 - p);
}

// Lines built in the file's buffer a batch at a time: `at(n)` gives the
// place of a line of at most `n` bytes, `done(end)` takes it; the batch
// goes to the file in one commit (`flush`, also before a line written
// another way).
class LineBatch {
 public:
  explicit LineBatch(ExportFile& f) : f_(f) {}
  char* at(size_t n) {
    if (have_ - used_ < n) {
      if (!flush()) return nullptr;
      have_ = std::max(n, kBatch);
      base_ = f_.room(have_);
      if (base_ == nullptr) {
        have_ = 0;
        return nullptr;
      }
    }
    return base_ + used_;
  }
  void done(const char* end) { used_ = size_t(end - base_); }
  bool flush() {
    const size_t used = used_;
    used_ = have_ = 0;
    return used == 0 || f_.commit(used);
  }

 private:
  static constexpr size_t kBatch = 16384;
  ExportFile& f_;
  char* base_ = nullptr;
  size_t have_ = 0, used_ = 0;
};

// The grosze of each transfer of the run and their sum, "" when the sum
// fits `max_digits`, else `total_refusal`'s message.
std::string run_grosze(const Value& run, int max_digits, std::string_view writer, std::vector<int64_t>& grosze,
                       int64_t* total) {
  grosze.clear();
  grosze.reserve(run.items().size());
  int64_t sum = 0;
  bool over = false;
  for (const Value& t : run.items()) {
    const int64_t g = amount_grosze(t);
    grosze.push_back(g);
    over = over || g > INT64_MAX - sum;
    if (!over) sum += g;
  }
  char digits[24];
  if (!over && std::to_chars(digits, digits + sizeof digits, sum).ptr - digits <= max_digits) {
    *total = sum;
    return {};
  }
  return total_refusal(run, run.items().size(), max_digits, writer, total);
}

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

// The text elements a line writes (`text_view` of each, "" for what is
// not a text) and the bytes the line may take: the texts, 16 more for
// each, and the rest of the line.
template <size_t N>
struct LineTexts {
  std::string_view text[N];
  size_t room = 0;
};
template <size_t N>
LineTexts<N> line_texts(const Value& t, const int (&elements)[N], size_t rest) {
  LineTexts<N> l;
  l.room = rest;
  if (!t.is_array()) return l;
  const std::vector<Value>& items = t.items();
  for (size_t i = 0; i < N; ++i) {
    const Value* const v = size_t(elements[i]) <= items.size() ? &items[size_t(elements[i]) - 1] : nullptr;
    if (v != nullptr && v->is_str()) l.text[i] = v->str();
    l.room += l.text[i].size() + 16;
  }
  return l;
}
// The texts of a HEUTHES-BASET line, in this order.
constexpr int kHeuthesTexts[] = {kRecipientName, kRecipientAddress, kPayerAccount,
                                 kRecipientAccount, kTitle, kRecipientBank};
enum : size_t { kHName, kHAddress, kHPayer, kHRecipient, kHTitle, kHBank };
// The texts of a BASET-POBORY line.
constexpr int kPoboryTexts[] = {kRecipientName, kRecipientAccount};
enum : size_t { kPName, kPRecipient };

// Each transfer's lines written by `line_to(w, t, texts, i)` at the place
// of its `line_texts` (of `elements` and `rest` bytes more), a batch of
// them to one commit; when it answers nullptr, `other(t)` writes them
// another way.  Counts each transfer in `count`; false once a write fails.
template <size_t N, class LineTo, class Other>
bool write_lines(ExportFile& f, const Value& r, long& count, const int (&elements)[N], size_t rest, LineTo&& line_to,
                 Other&& other) {
  LineBatch batch(f);
  for (size_t i = 0; i < r.items().size(); ++i) {
    const Value& t = r.items()[i];
    const LineTexts<N> texts = line_texts(t, elements, rest);
    char* const w = batch.at(texts.room);
    if (w == nullptr) return false;
    const char* const end = line_to(w, t, texts, i);
    if (end != nullptr) {
      batch.done(end);
    } else if (!batch.flush() || !other(t)) {
      return false;
    }
    ++count;
  }
  return batch.flush();
}

// The payer's account of HEUTHES-BASET cleaned, and its sort code (the
// account before its first dash, zero-padded to 8), kept for the same
// account text (each transfer's account is compared).
class KeptPayer {
 public:
  // The cleaned account at `w` (room: its bytes and 16 more).
  char* put(char* w, std::string_view raw, char (&code)[8]) {
    if (!known_ || raw != raw_) {
      cleaned_.resize(raw.size() + 16);
      char* const begin = cleaned_.data();
      char* end = copy_if_plain(begin, raw, kSemicolonOdd);
      if (end == nullptr) end = clean_element_to(begin, raw, kSemicolonClean);
      cleaned_.resize(size_t(end - begin));
      const std::string_view account(cleaned_);
      const std::string_view before = account.substr(0, account.find('-'));
      const size_t digits = std::min<size_t>(8, before.size());
      std::memset(code_, '0', 8 - digits);
      std::memcpy(code_ + 8 - digits, before.data() + before.size() - digits, digits);
      raw_.assign(raw);
      known_ = true;
    }
    std::memcpy(code, code_, 8);
    std::memcpy(w, cleaned_.data(), cleaned_.size());
    return w + cleaned_.size();
  }

 private:
  std::string raw_, cleaned_;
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
  w = put_clean(w, l.text[kHRecipient], kSemicolonOdd, kSemicolonClean);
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

// Where the first blank of the `n` bytes at `p` is (`p + n` when there is
// none); up to 15 bytes past them are read.
inline const char* first_blank(const char* p, size_t n) {
#if defined(__SSE2__)
  for (size_t i = 0; i < n; i += 16) {
    const unsigned valid = n - i >= 16 ? 0xffffu : (1u << (n - i)) - 1;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & valid;
    if (blanks != 0) return p + i + unsigned(__builtin_ctz(blanks));
  }
  return p + n;
#else
  const void* const blank = std::memchr(p, ' ', n);
  return blank != nullptr ? static_cast<const char*>(blank) : p + n;
#endif
}

// The `n` bytes at `p` copied to `w` 16 at a time, forward (up to 15 bytes
// past them read and written: `w` is at least 16 bytes before `p` when they
// overlap).  Answers where they end.
inline char* copy16(char* w, const char* p, size_t n) {
#if defined(__SSE2__)
  for (size_t k = 0; k < n; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
#else
  std::memmove(w, p, n);
#endif
  return w + n;
}

// A transfer line of BASET-POBORY (`pobory_line`) with CR LF written at `w`
// (room: `line_texts` of its texts and 128).  The name is cleaned past where
// its words go.
char* pobory_line_to(char* w, const LineTexts<2>& l, const Ordinal& ordinal, int64_t grosze) {
  w = ordinal.put(w);
  *w++ = ';';
  char* const cleaned = w + 64;
  const char* end = put_first(cleaned, l.text[kPName], 40);
  // A cleaned element is trimmed with single blanks between its words.
  if (end != cleaned && end[-1] == ' ') --end;
  const char* const blank = first_blank(cleaned, size_t(end - cleaned));
  if (blank != end) w = copy16(w, blank + 1, size_t(end - blank - 1));
  *w++ = ';';
  w = put(copy16(w, cleaned, size_t(blank - cleaned)), "; ;");
  w = put_clean(w, l.text[kPRecipient], kSemicolonOdd, kSemicolonClean);
  *w++ = ';';
  return put(zloty_at(w, grosze, ','), ";POBORY;\r\n");
}

}  // namespace lists
}  // namespace

WriteResult PHEUTHES(const Value& run) {
  const FormatSpec spec{"PHEUTHES", "imp", 15, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    std::vector<int64_t> grosze;
    const std::string refusal = lists::run_grosze(r, 15, "PHEUTHES", grosze, &total);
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
    const auto line_to = [&](char* w, const Value& t, const lists::LineTexts<6>& texts, size_t i) {
      char* const end = lists::heuthes_line_to(w, t, texts, ordinal, grosze[i], date, kept_payer);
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
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    std::vector<int64_t> grosze;
    const std::string refusal = lists::run_grosze(r, 15, "PHEUTHPOB", grosze, &total);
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
    const auto line_to = [&](char* w, const Value&, const lists::LineTexts<2>& texts, size_t i) {
      char* const end = lists::pobory_line_to(w, texts, ordinal, grosze[i]);
      ordinal.next();
      return end;
    };
    // Every line is built in the buffer.
    const auto other = [](const Value&) { return false; };
    const bool written = lists::write_lines(f, r, count, lists::kPoboryTexts, 128, line_to, other);
    return written ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

namespace {
namespace lists {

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
    for (size_t i = 0; i < n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
      const unsigned valid = n - i >= 16 ? 0xffffu : (1u << (n - i)) - 1;
      for (unsigned high = unsigned(_mm_movemask_epi8(v)) & valid; high != 0; high &= high - 1) {
        char& c = p[i + unsigned(__builtin_ctz(high))];
        c = b.turn[uint8_t(c)];
      }
    }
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
  const size_t n = size_t(account_chars_to(account, l.text[kMRecipient]) - account);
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

}  // namespace lists
}  // namespace

WriteResult PMTMSCITI(const Value& run) {
  const FormatSpec spec{"PMTMSCITI", "imp", 12, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    std::string s, u, o;
    const lists::MtmsBytes& b = lists::mtms_bytes();
    lists::PayerDigits payer;
    lists::DateText date("DD/MM/YY");
    const auto line_to = [&](char* w, const Value& t, const lists::LineTexts<5>& texts, size_t) -> char* {
      return b.usable ? lists::mtms_lines_to(w, t, texts, b, payer, date) : nullptr;
    };
    const auto other = [&](const Value& t) { return lists::mtms_lines(f, t, s, u, o); };
    // The writer's failure has no answer.
    const bool written = lists::write_lines(f, r, count, lists::kMtmsTexts, 768, line_to, other);
    return written ? BodyAnswer::kTrue : BodyAnswer::kNil;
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
