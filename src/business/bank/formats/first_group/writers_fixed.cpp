// The writers of fixed-width and list formats over dash-separated account
// numbers: Zorba (PRZELZORBA), BGŻ-lista (PRZELBGZ) and NOVUM-Bank
// (PRZELNOVUM).  Fixed-width values are cut or padded to their width, so a
// value never moves the next; every byte below 0x20 goes.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

std::string digits(int64_t v, size_t width) { return zero_padded(std::to_string(v), width); }

// A part's leading digits as a number (VAL).
int64_t number_of(std::string_view s) {
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || v > 99999999999999LL) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string padded(std::string_view s, size_t width) { return xb::padr(s, long(width)); }


// `s` cut or padded to `width` at `to`, which holds the padding already:
// a text from the left (its first `width` bytes), digits from the right
// (their last `width`).
void put(char* to, std::string_view s, size_t width) {
  if (!s.empty()) std::memcpy(to, s.data(), std::min(s.size(), width));
}
void put_right(char* to, std::string_view s, size_t width) {
  if (s.empty()) return;
  if (s.size() >= width) {
    std::memcpy(to, s.data() + s.size() - width, width);
  } else {
    std::memcpy(to + width - s.size(), s.data(), s.size());
  }
}
void put_digits(char* to, int64_t v, size_t width) {
  char buf[24];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  put_right(to, std::string_view(buf, size_t(r.ptr - buf)), width);
}

// The first `width` bytes of text element `raw` cleaned of its bytes
// below 0x20 (squeezed) over the blanks at `to`: cleaned that far only, in
// a room of its own, so the field after it is not touched.
void put_first(char* to, std::string_view raw, size_t width) {
  char room[70 + 32];
  const size_t n = size_t(clean_element_first_to(room, raw, kCleanControls, width) - room);
  if (n != 0) std::memcpy(to, room, std::min(n, width));
}

// `put_digits` of a number from 0 up in a field of 9 to 16 (its last
// `width` digits, zeros in front): its digits above the last 8 and those 8
// made as two words (`eight_digits`) and stored whole, the first word's
// bytes past its digits written over by the second.
void put_number(char* to, int64_t v, size_t width) {
  if (v < 0 || width < 9 || width > 16) {
    put_digits(to, v, width);
    return;
  }
  const uint64_t last = uint64_t(v) % kPowersOfTen[width];
  const uint64_t high = eight_digits(last / 100000000) >> (8 * (16 - width));
  const uint64_t low = eight_digits(last % 100000000);
  std::memcpy(to, &high, 8);
  std::memcpy(to + width - 8, &low, 8);
}

// The recipient's account cleaned by `rule`: the element itself when it
// is its own cleaning, else cleaned into `scratch`.
std::string_view cleaned_account(const Value& t, const CleanRule& rule, std::string& scratch) {
  const std::string_view account = text_view(t, kRecipientAccount);
  if (clean_as_is(account, rule)) return account;
  scratch.clear();
  append_clean_element(scratch, t, kRecipientAccount, rule);
  return scratch;
}

// Zorba's four account parts over the zeros at `to`: 8, 8, "000000", 7 and 13 digits.
void put_zorba_account(char* to, std::string_view account) {
  static constexpr size_t kAt[4] = {0, 8, 22, 29}, kWidth[4] = {8, 8, 7, 13};
  size_t b = 0;
  for (size_t n = 0; n < 4; ++n) {
    const size_t d = account.find('-', b);
    put_right(to + kAt[n], account.substr(b, d == std::string_view::npos ? d : d - b), kWidth[n]);
    if (d == std::string_view::npos) break;
    b = d + 1;
  }
}

// Zorba's four account parts: 8, 8, 7 and 13 digits.
struct ZorbaAccount {
  std::string p1, p2, p3, p4;
};
ZorbaAccount zorba_account(std::string_view account) {
  const std::vector<std::string> p = dash_parts(account);
  return {zero_padded(part(p, 1), 8), zero_padded(part(p, 2), 8), zero_padded(part(p, 3), 7),
          zero_padded(part(p, 4), 13)};
}

}  // namespace

WriteResult PRZELZORBA(const Value& run) {
  const FormatSpec spec{"PRZELZORBA", "001", 13, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    const ZorbaAccount p = zorba_account(clean_element(head, kPayerAccount, {}));
    // The header states the total of 120 transfers at most: a longer run is refused whole.
    if (const std::string limit = zorba_limit_refusal(r); !limit.empty()) return refused(limit);
    int64_t total = 0;
    const std::string refusal = total_refusal(r, 120, 13, "PRZELZORBA", &total);
    if (!refusal.empty()) return refused(refusal);
    const std::string payer = p.p1 + p.p2 + "000000" + p.p3 + p.p4 + "000";
    const int64_t control = total + number_of(p.p1) + number_of(p.p2) + number_of(p.p3);
    if (!f.line(payer + std::string(210, ' ') + std::string(52, '0') + std::string(140, ' ') + std::string(23, '0') +
                digits(total, 13) + std::string(25, '0') + digits(control, 15))) {
      return BodyAnswer::kFalse;
    }
    const std::string payer_texts =
        padded(clean_element(head, kPayerName, {}), 70) + padded(clean_element(head, kPayerAddress, {}), 70);
    // A transfer's line after the payer's fields: title (70), account (52),
    // name and address (70 each), the amount (13 between zeros), the date
    // (8) and the control sum (15); the zeros and blanks made once a run.
    // Each line is made in the file's buffer over a copy of them (20 bytes
    // to spare for the digits and CR LF), its values written once in place.
    std::string head_text = payer + payer_texts;
    const size_t base = head_text.size();
    head_text.append(70, ' ');
    head_text.append(52, '0');
    head_text.append(140, ' ');
    head_text.append(76, '0');
    const size_t size = head_text.size();
    const int64_t payer_sum = number_of(p.p2) + number_of(p.p1) + number_of(p.p3) + number_of(p.p4);
    const DatePicture date = DatePicture::of("YYYYMMDD");
    std::string s;
    static const std::vector<Value> kNone;
    for (const Value& t : r.items()) {
      const std::vector<Value>& items = t.is_array() ? t.items() : kNone;
      const int64_t g = grosze_of(items);
      char* const line = f.room(size + 24);
      if (line == nullptr) return BodyAnswer::kFalse;
      std::memcpy(line, head_text.data(), size);
      char* const at = line + base;
      put_first(at, text_at(items, kTitle), 70);
      put_zorba_account(at + 70, cleaned_account(t, kCleanControls, s));
      put_first(at + 122, text_at(items, kRecipientName), 70);
      put_first(at + 192, text_at(items, kRecipientAddress), 70);
      put_number(at + 285, g, 13);
      date_to(at + 307, element_at(items, kDate), date);
      put_number(at + 323, g + payer_sum, 15);
      line[size] = '\r';
      line[size + 1] = '\n';
      if (!f.commit(size + 2)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// The part of an account before its first dash, and what follows that dash.
std::string before_dash(std::string_view s) { return std::string(s.substr(0, s.find('-'))); }
std::string after_dash(std::string_view s) {
  const size_t d = s.find('-');
  return d == std::string_view::npos ? std::string() : std::string(s.substr(d + 1));
}

// A BGŻ-lista line: the payer's bank, the recipient account's second part
// in 8 digits, its third part, "1", 111, the date and the grosze.
//   bank,8 digits,"third","1",111,"date",grosze
// Each line is built straight in the file's buffer.  The common account
// (16 to 30 bytes, two dashes, its own cleaning: no byte up to the blank,
// no comma, no double quote) is read as its first and last 16 bytes and
// its parts put together from the account itself and those pieces in
// registers (a copy of it would be read back at an offset before its bytes
// left the store buffer); any other goes the general way (cleaned, its two
// 30-byte lines joined).  The date
// part is made once a run from the first transfer and taken by every
// transfer of the same date.
class BgzLines {
 public:
  static constexpr std::string_view kDrop = ",\"";

  BgzLines(std::string_view bank, const Value& date)
      : head_(std::string(bank) + ","), date_(date) {
    head_size_ = head_.size();
    head_.append(16, ' ');  // 16 bytes to spare: copied 16 at a time
    tail_ = tail_of(date);
    tail_size_ = tail_.size();
    tail_.append(16, ' ');
  }

  // The line of transfer `t` (its elements `items`, its grosze `g`) put
  // in the file's buffer for `f`.
  __attribute__((always_inline)) bool write(ExportFile& f, const Value& t, const std::vector<Value>& items, int64_t g) {
    std::string_view tail(tail_.data(), tail_size_);
    const Value& date = element_at(items, kDate);
    if (!date_.same(date)) {
      other_tail_ = tail_of(date);
      const size_t n = other_tail_.size();
      other_tail_.append(16, ' ');
      tail = std::string_view(other_tail_.data(), n);
    }
    const std::string_view raw = text_at(items, kRecipientAccount);
    // Room for the head, 8 digits, the third part (at most the account),
    // the tail, 20 digits and CR LF, with 32 bytes to spare.
    if (!reserve(f, head_size_ + raw.size() + tail.size() + 96)) return false;
    char* const line = w_;
    char* w = put_room(line, std::string_view(head_.data(), head_size_));
#if defined(__SSE2__)
    size_t d1 = 0, d2 = 0;
    __m128i last;
    if (plain_account(raw, &d1, &d2, &last)) {
      w = put_common_parts(w, raw, d1, d2, last);
    } else {
      w = put_parts(w, joined_account(t));
    }
#else
    w = put_parts(w, joined_account(t));
#endif
    w = put_room(w, tail);
    w = number_to(w, g);
    w[0] = '\r';
    w[1] = '\n';
    w_ = w + 2;
    return true;
  }

  // The lines put in the buffer handed to the file (before any other
  // write to it).
  bool flush(ExportFile& f) {
    const bool ok = w_ == begin_ || f.commit(size_t(w_ - begin_));
    begin_ = w_ = end_ = nullptr;
    return ok;
  }

 private:
  // What follows the third part: "1", 111 and the date.
  static std::string tail_of(const Value& date) {
    std::string s = "\",\"1\",111,\"";
    append_date(s, date, "YYYY/MM/DD");
    s += "\",";
    return s;
  }

  // `s` copied 16 bytes at a time (it has 16 bytes to spare after it; `w`
  // too): the first piece whatever its size, the others (the short pieces
  // of a line mostly have none) in a loop.
  static char* put_room(char* w, std::string_view s) {
#if defined(__SSE2__)
    const auto copy = [w, &s](size_t i) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
    };
    copy(0);
    for (size_t i = 16; i < s.size(); i += 16) copy(i);
#else
    std::memcpy(w, s.data(), s.size());
#endif
    return w + s.size();
  }

  // The second part of account `a` in 8 digits, ",\"" and its third part
  // at `w` (room for the account and 16 bytes more); answers where they end.
  static char* put_parts(char* w, std::string_view a) {
    const size_t d1 = a.find('-');
    const size_t d2 = d1 == std::string_view::npos ? d1 : a.find('-', d1 + 1);
    const std::string_view second = d1 == std::string_view::npos
                                        ? std::string_view()
                                        : a.substr(d1 + 1, d2 == std::string_view::npos ? d2 : d2 - d1 - 1);
    const std::string_view third = d2 == std::string_view::npos ? std::string_view() : a.substr(d2 + 1);
    std::memset(w, '0', 8);
    put_right(w, second, 8);
    std::memcpy(w + 8, ",\"", 2);
    w += 10;
    if (!third.empty()) std::memcpy(w, third.data(), third.size());
    return w + third.size();
  }

#if defined(__SSE2__)
  // Whether `a` is a common account: then `d1`, `d2` are its first two
  // dashes and `*last` its last 16 bytes.
  static bool plain_account(std::string_view a, size_t* d1, size_t* d2, __m128i* last) {
    const size_t n = a.size();
    if (n < 16 || n > 30) return false;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
    *last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + n - 16));
    const auto out = [](__m128i v) {
      return _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v),
                          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    };
    if (_mm_movemask_epi8(_mm_or_si128(out(first), out(*last))) != 0) return false;
    const __m128i dash = _mm_set1_epi8('-');
    const uint32_t dashes = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(first, dash))) |
                            (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(*last, dash))) << (n - 16));
    const uint32_t second = dashes & (dashes - 1);
    if (second == 0) return false;
    *d1 = size_t(__builtin_ctz(dashes));
    *d2 = size_t(__builtin_ctz(second));
    return true;
  }

  // `put_parts` of common account `a` (dashes `d1` and `d2`, last 16 bytes
  // `last`), read from the account itself and moved in registers: the 8
  // bytes before the second dash, the bytes before the account (when it is
  // shorter) shifted out and the second part's missing digits made zeros;
  // the third part (at most 28 bytes) as the 16 from it, from the account
  // when they are in it, else the end of `last` moved down, and the rest
  // of `last` after them.
  static char* put_common_parts(char* w, std::string_view a, size_t d1, size_t d2, __m128i last) {
    const size_t n = a.size(), k = d2 - d1 - 1;
    uint64_t eight = 0;
    if (d2 >= 8) {
      std::memcpy(&eight, a.data() + d2 - 8, 8);
    } else {
      std::memcpy(&eight, a.data(), 8);
      eight <<= 8 * (8 - d2);
    }
    if (k < 8) {
      const uint64_t zeros = k == 0 ? ~uint64_t(0) : (uint64_t(1) << (8 * (8 - k))) - 1;
      eight = (eight & ~zeros) | (0x3030303030303030ULL & zeros);
    }
    std::memcpy(w, &eight, 8);
    std::memcpy(w + 8, ",\"", 2);
    w += 10;
    const size_t third = n - d2 - 1;
    const __m128i start = d2 + 17 <= n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + d2 + 1))
                                       : bytes_from(last, unsigned(d2 + 17 - n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), start);
    if (third > 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 16), bytes_from(last, unsigned(d2 + 33 - n)));
    return w + third;
  }
#endif

  // The account cleaned, its two 30-character lines joined after trimming
  // (a cleaned text has no blank at either end).
  std::string_view joined_account(const Value& t) {
    static constexpr CleanRule kClean{kDrop};
    std::string_view a = cleaned_account(t, kClean, cleaned_);
    if (a.size() > 30) {
      joined_.assign(xb::alltrim(a.substr(0, 30)));
      joined_ += xb::alltrim(a.substr(30));
      a = joined_;
    }
    return a;
  }

  // Room for `n` bytes more in the file's buffer: lines are put there in
  // batches, the room for many taken at once, handed to the file when the
  // next line might not fit.
  bool reserve(ExportFile& f, size_t n) {
    if (size_t(end_ - w_) >= n) return true;
    if (!flush(f)) return false;
    const size_t most = std::max<size_t>(n, 8192);
    begin_ = w_ = f.room(most);
    if (!w_) return false;
    end_ = w_ + most;
    return true;
  }

  char* begin_ = nullptr;  // the batch's room: its start, where the next line goes, its end
  char* w_ = nullptr;
  char* end_ = nullptr;
  std::string head_;
  size_t head_size_ = 0;
  RunDate date_;
  std::string tail_, other_tail_, cleaned_, joined_;
  size_t tail_size_ = 0;
};

}  // namespace

WriteResult PRZELBGZ(const Value& run) {
  const FormatSpec spec{"PRZELBGZ", "txt", 15, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer = clean_element(first_transfer(r), kPayerAccount, BgzLines::kDrop);
    const std::string bank = zero_padded(before_dash(payer), 8);
    BgzLines lines(bank, element(first_transfer(r), kDate));
    int64_t total = 0;
    static const std::vector<Value> kNone;
    for (const Value& t : r.items()) {
      const std::vector<Value>& items = t.is_array() ? t.items() : kNone;
      const int64_t g = grosze_of(items);
      total += g;
      if (!lines.write(f, t, items, g)) return BodyAnswer::kFalse;
      ++count;
    }
    if (!lines.flush(f)) return BodyAnswer::kFalse;
    const Value& last = r.items().back();
    const bool closed = f.line(bank + "," + std::to_string(r.items().size()) + ",\"" + after_dash(payer) +
                               "\",\"1\",111,\"" + date_text(element(last, kDate), "YYYY/MM/DD") + "\",-" +
                               std::to_string(total));
    return closed ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

namespace {

// A NOVUM line after its amount (19 wide, right-aligned): the places of
// its values, each cut or padded to its width.
constexpr size_t kNovumPayerAccount = 0, kNovumRecipientAccount = 34, kNovumTexts = 68, kNovumParts = 488,
                 kNovumBank8 = 533, kNovumCurrency = 549, kNovumRecipientBank = 619, kNovumEnd = 667,
                 kNovumWidth = 672, kNovumAmount = 19;

// The payer's fields of a NOVUM line, the same for the whole run: its
// account (34) and, after the transfer's texts, its account's parts 3, 4,
// 2 and 5 (6, 15, 6 and 5 wide; parts 4 and 5 split at a "/" when the
// account has fewer than five parts).  `line` is a whole line of blanks
// holding them, the currency and the line's end, and the lines of the
// payer's name and address of the run's first transfer (`name`,
// `address`): what every transfer's line starts from.
struct NovumPayer {
  std::string line;
  std::string name, address;
};

// The first `count` (at most 4) lines of 35 of text element `raw` cleaned
// (the bytes below 0x20 out, blanks squeezed), each in its 35 places from
// `to`.  The lines need the cleaning's first 36 bytes a line at most, so a
// longer text is cleaned only that far; one holding the soft line end (cut
// as the runtime's word wrap does) is cleaned whole.
void put_lines_of(char* to, std::string_view raw, size_t count, std::string& scratch) {
  const size_t most = 36 * count + 8;
  std::string_view cleaned;
  alignas(16) char room[4 * 36 + 8 + 32];
  if (raw.size() > most && std::memchr(raw.data(), 0x8d, raw.size()) != nullptr) {
    if (scratch.size() < raw.size() + 16) scratch.resize(raw.size() + 16);
    cleaned = std::string_view(scratch.data(), size_t(clean_element_to(scratch.data(), raw, kCleanControls) - scratch.data()));
  } else {
    cleaned = std::string_view(room, size_t(clean_element_first_to(room, raw, kCleanControls, most) - room));
  }
  each_cleaned_line(cleaned, 35, count, [&to](std::string_view l) {
    put(to, l, 35);
    to += 35;
  });
}

NovumPayer novum_payer(const Value& head) {
  std::string account_field, parts, scratch;
  const std::string account = clean_element(head, kPayerAccount, {});
  append_padded(account_field, account, 34);
  const std::vector<std::string> p = dash_parts(account);
  std::string fourth = part(p, 4), fifth = part(p, 5);
  if (p.size() < 5) {
    const size_t slash = fourth.find('/');
    fifth = slash == std::string::npos ? std::string() : fourth.substr(slash + 1);
    fourth = fourth.substr(0, slash);
  }
  append_padded(parts, part(p, 3), 6);
  append_padded(parts, fourth, 15);
  append_padded(parts, part(p, 2), 6);
  append_padded(parts, fifth, 5);
  NovumPayer out;
  out.line.assign(kNovumAmount + kNovumWidth, ' ');
  char* const rest = out.line.data() + kNovumAmount;
  std::memcpy(rest + kNovumPayerAccount, account_field.data(), 34);
  std::memcpy(rest + kNovumParts, parts.data(), parts.size());
  std::memcpy(rest + kNovumCurrency, "PLN", 3);
  std::memcpy(rest + kNovumEnd, "FF9 0", 5);
  out.name = text_view(head, kPayerName);
  out.address = text_view(head, kPayerAddress);
  put_lines_of(rest + kNovumTexts, out.name, 2, scratch);
  put_lines_of(rest + kNovumTexts + 70, out.address, 2, scratch);
  return out;
}

// A transfer's NOVUM line put in the file's buffer: the payer's line with
// the transfer's amount and values in place.
bool novum_line(ExportFile& f, const Value& t, const std::vector<Value>& items, const NovumPayer& payer,
                std::string& s) {
  char amount[32];
  const size_t an = size_t(zloty_to(amount, grosze_of(items), '.') - amount);
  // An amount wider than its field moves the rest of the line.
  const size_t wider = an > kNovumAmount ? an - kNovumAmount : 0;
  const size_t n = kNovumAmount + kNovumWidth + wider;
  char* const line = f.room(n + 2);
  if (!line) return false;
  std::memcpy(line + wider, payer.line.data(), kNovumAmount + kNovumWidth);
  std::memcpy(line + wider + kNovumAmount - an, amount, an);
  char* const rest = line + wider + kNovumAmount;
  const std::string_view account = cleaned_account(t, kCleanControls, s);
  put(rest + kNovumRecipientAccount, account, 34);
  put(rest + kNovumBank8, account.substr(0, account.find('-')), 8);
  char* texts = rest + kNovumTexts;
  // The payer's lines are the run's unless this transfer's texts differ.
  const std::string_view name = text_at(items, kPayerName), address = text_at(items, kPayerAddress);
  if (name != payer.name || address != payer.address) {
    std::memset(texts, ' ', 140);
    put_lines_of(texts, name, 2, s);
    put_lines_of(texts + 70, address, 2, s);
  }
  put_lines_of(texts + 140, text_at(items, kRecipientName), 2, s);
  put_lines_of(texts + 210, text_at(items, kRecipientAddress), 2, s);
  put_lines_of(texts + 280, text_at(items, kTitle), 4, s);
  alignas(16) char bank[30 + 32];
  const std::string_view raw_bank = text_at(items, kRecipientBank);
  put(rest + kNovumRecipientBank,
      std::string_view(bank, size_t(clean_element_first_to(bank, raw_bank, kCleanControls, 30) - bank)), 30);
  line[n] = '\r';
  line[n + 1] = '\n';
  return f.commit(n + 2);
}

}  // namespace

WriteResult PRZELNOVUM(const Value& run) {
  const FormatSpec spec{"PRZELNOVUM", "imp", 16, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    static const std::vector<Value> kNone;
    const NovumPayer payer = novum_payer(first_transfer(r));
    std::string scratch;
    for (const Value& t : r.items()) {
      if (!novum_line(f, t, t.is_array() ? t.items() : kNone, payer, scratch)) return BodyAnswer::kFalse;
      ++count;
    }
    return f.bytes("\x1a") ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

}  // namespace biz::bank
