// The Minibank formats: Minibank-WBK (PMINIBANK), Minibank-IBAN and
// Minibank-UNI (PMINI_IBAN).  A text value loses the vertical bar, the
// quote and every byte below 0x20 and keeps its first 140 bytes; each line
// ends with the control sum of its values.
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
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

enum class Minibank { kWbk, kIban, kUni };

}  // namespace

namespace {

constexpr std::string_view kBarDrop = "|";
constexpr CleanRule kBarClean{kBarDrop};
// A Minibank text value keeps the first 140 bytes of its cleaned text.
constexpr size_t kMinibankText = 140;

std::vector<std::string> wbk_parts(std::string_view account) {
  const std::vector<std::string> p = dash_parts(account);
  return {first(part(p, 1), 10), first(part(p, 2), 12), first(part(p, 3), 12), first(part(p, 4), 12),
          first(part(p, 5), 12)};
}

std::vector<std::string> iban_parts(std::string_view account) {
  const std::vector<std::string> d = DZIELKONTO(account);
  return {d[0], "PL" + d[1], d[2], d[3], d[4]};
}

// The sum of the bytes of `v`, a value in a line's room with at least 15
// readable bytes after it: 16 bytes at a time, the last piece masked to
// the value's own bytes.
int64_t sum_in_room(std::string_view v) {
#if defined(__SSE2__)
  alignas(16) static constexpr char kOwn[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  const char* p = v.data();
  size_t n = v.size();
  for (; n >= 16; p += 16, n -= 16)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
  if (n != 0) {
    const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOwn + 16 - n));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), own), zero));
  }
  return _mm_cvtsi128_si64(acc) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
#else
  return ControlSum::byte_sum(v);
#endif
}

// A Minibank run: the payer's values, made once, and the line being built
// straight in the file's buffer.  Each value is written where it goes in
// the line (cleaned and cut there); the line's text values are then turned
// into the code page in one pass and the control sum reads each value in
// the line.
struct MinibankRun {
  Minibank kind = Minibank::kWbk;
  int code_page = kCpUnchanged;
  std::vector<std::string> payer;
  std::string payer_values;  // "|" + value + "|," of each of `payer`
  std::vector<size_t> payer_at;  // where each of `payer` begins in `payer_values`
  char* begin = nullptr;     // the line's first byte in the file's buffer
  std::string account;       // the recipient's account cleaned, then without blanks
  std::string scratch;
  char* w = nullptr;
  // The transfer's text elements.
  std::string_view account_text, name_text, title_text, address_text;
  // The values the control sum adds, in order, each in the line's room or
  // in `ordinal` (15 bytes readable after each); the amount goes before
  // value `amount_at`.
  std::array<std::string_view, 16> values;
  size_t count = 0, amount_at = 0;
  int64_t grosze = 0;
  char ordinal[40] = {};

  // Starts the line of transfer `t` (numbered `n`) in the file's buffer,
  // with room for everything it can write; false once a write failed.
  bool start(ExportFile& f, const Value& t, long n) {
    account_text = text_view(t, kRecipientAccount);
    name_text = text_view(t, kRecipientName);
    title_text = text_view(t, kTitle);
    address_text = text_view(t, kRecipientAddress);
    const size_t size = 512 + payer_values.size() + account_text.size() + name_text.size() + title_text.size() +
                        address_text.size() + kMinibankText;
    begin = w = f.room(size);
    if (w == nullptr) return false;
    if (account.size() < 2 * account_text.size() + 48) account.resize(2 * account_text.size() + 48);
    count = 0;
    grosze = amount_grosze(t);
    values[count++] = std::string_view();  // the "1" the line begins with
    values[count++] = std::string_view(ordinal, size_t(std::to_chars(ordinal, ordinal + 24, n).ptr - ordinal));
    return true;
  }
  // The line ended with CR LF and added to the file.
  bool commit(ExportFile& f) {
    put("\r\n"sv);
    return f.commit(size_t(w - begin));
  }
  void put(std::string_view s) {
    if (s.empty()) return;  // an empty view may have no bytes at all
    std::memcpy(w, s.data(), s.size());
    w += s.size();
  }
  // The payer's values of the run.
  void put_payer() {
    for (size_t i = 0; i < payer.size(); ++i) values[count++] = std::string_view(w + payer_at[i], payer[i].size());
    put(payer_values);
  }
  // "|" written: answers where the value's text begins.
  char* open() {
    *w++ = '|';
    return w;
  }
  // The value begun at `from` closed with "|,".
  void close(const char* from) {
    values[count++] = std::string_view(from, size_t(w - from));
    put("|,");
  }
  // `s` as a whole value.
  void value(std::string_view s) {
    const char* const from = open();
    put(s);
    close(from);
  }
  // The amount and ",".
  void amount() {
    amount_at = count;
    w = zloty_to(w, grosze, '.');
    put(",");
  }
  // `text` (a text element) cleaned at `w`: answers its cleaned length (not cut yet).
  size_t clean(std::string_view text) { return size_t(clean_element_to(w, text, kBarClean) - w); }
  // Of the `len` bytes written at `from`, the first `most` kept.
  void keep(char* from, size_t len, size_t most) { w = from + std::min(len, most); }
  // After the recipient's name (cleaned length `name_len`, its first 140
  // bytes at `from`) a blank and the address, the whole cut to 140 bytes.
  void rest_of_party(char* from, size_t name_len) {
    if (name_len >= kMinibankText) {
      w = from + kMinibankText;
      return;
    }
    w = from + name_len;
    *w++ = ' ';
    char* const address = w;
    keep(address, clean(address_text), kMinibankText - name_len - 1);
  }
  // The recipient's account cleaned, a view into `account`.
  std::string_view cleaned_account() {
    char* const a = account.data();
    return std::string_view(a, size_t(clean_element_to(a, account_text, kBarClean) - a));
  }
  // The recipient's account cleaned and without blanks, a view into
  // `account`: without a bar in it, its bytes above 0x20 (one pass).
  std::string_view account_digits() {
    if (account_text.empty() || std::memchr(account_text.data(), '|', account_text.size()) == nullptr) {
      return std::string_view(account.data(), size_t(account_chars_to(account.data(), account_text) - account.data()));
    }
    const std::string_view cleaned = cleaned_account();
    char* const d = account.data() + cleaned.size() + 16;
    return std::string_view(d, size_t(no_blanks_to(d, cleaned) - d));
  }
  // The bytes from `turn` to the line's end turned into the code page, the
  // control sum of the values appended.
  void finish(char* turn) {
    code_page_in_place(turn, size_t(w - turn), code_page);
    ControlSum sum;
    for (size_t i = 0; i < count; ++i) {
      if (i == amount_at) sum.add_grosze(grosze);
      sum.add_byte_sum(sum_in_room(values[i]));
    }
    w = std::to_chars(w, w + 24, sum.value()).ptr;
  }
};

// Minibank-WBK and Minibank-IBAN: 16 values and their control sum.
void minibank_line(MinibankRun& m) {
  m.put("1,");
  m.values[0] = std::string_view(m.w - 2, 1);
  m.put(m.values[1]);
  m.put(",");
  m.put_payer();
  if (m.kind == Minibank::kWbk) {
    const std::string_view account = m.cleaned_account();
    m.value(dash_part(account, 1).substr(0, 10));
    for (size_t i = 2; i <= 5; ++i) m.value(dash_part(account, i).substr(0, 12));
  } else {
    // DZIELKONTO's parts, the check digits after "PL".
    const std::string_view a = m.account_digits();
    const auto piece = [a](size_t from, size_t n) { return from < a.size() ? a.substr(from, n) : std::string_view(); };
    m.value(piece(2, 8));
    char* const check = m.open();
    m.put("PL");
    m.put(a.substr(0, 2));
    m.close(check);
    m.value(piece(10, 12));
    m.value(piece(22, 4));
    m.value(std::string_view());
  }
  char* const title = m.open();
  m.keep(title, m.clean(m.title_text), kMinibankText);
  m.close(title);
  m.amount();
  m.value("PLN");
  char* const party = m.open();
  const size_t name_len = m.clean(m.name_text);
  m.keep(party, name_len, kMinibankText);
  m.rest_of_party(party, name_len);
  m.close(party);
  m.finish(title);
}

// Minibank-UNI: 16 values, an empty one and the control sum of the 16.
void uni_line(MinibankRun& m, const Value& t) {
  // PADL(n, 3): blanks in front, or its first three digits from 1000 on.
  const std::string_view number = m.values[1];
  m.put("  1,");
  m.values[0] = std::string_view(m.w - 2, 1);
  if (number.size() < 3) m.put(std::string_view("  ", 3 - number.size()));
  m.put(number.substr(0, 3));
  m.put(",");
  m.put_payer();
  const std::string_view a = m.account_digits();
  m.value(a.size() > 2 ? a.substr(2, 8) : std::string_view());
  char* const recipient = m.open();
  m.put("PL");
  m.put(a);
  m.close(recipient);
  char* const name = m.open();
  const size_t name_len = m.clean(m.name_text);
  m.keep(name, name_len, kMinibankText);
  const std::string_view name_kept(name, size_t(m.w - name));
  m.close(name);
  // The title's words are searched in it before its double quotes are
  // doubled and its commas quoted (TYTNETB): neither adds or splits a word.
  // Without a bar in it the title cleaned of the bar is the one searched.
  static const std::string kWages = xb::pl("płace za m-c ");
  char* const title = m.open();
  const size_t title_len = m.clean(m.title_text);
  bool wages;
  if (m.title_text.find('|') == std::string_view::npos) {
    wages = std::string_view(title, title_len).find(kWages) != std::string_view::npos;
  } else {
    m.scratch.clear();
    append_clean_element(m.scratch, t, kTitle, kCleanControls);
    wages = m.scratch.find(kWages) != std::string::npos;
  }
  m.keep(title, title_len, kMinibankText);
  m.close(title);
  m.amount();
  m.value("PLN");
  char* const party = m.open();
  m.put(name_kept);
  m.rest_of_party(party, name_len);
  m.close(party);
  for (int i = 0; i < 3; ++i) m.value(std::string_view());
  m.put(wages ? "1," : "2,");
  m.values[m.count++] = std::string_view(m.w - 2, 1);
  m.scratch.clear();
  append_date(m.scratch, element(t, kDate), "YYYY/MM/DD");
  m.value(m.scratch);
  m.put("||,");
  m.finish(name);
}

WriteResult minibank(const Value& run, Minibank kind) {
  const bool uni = kind == Minibank::kUni;
  const FormatSpec spec{kind == Minibank::kWbk ? "PMINIBANK" : "PMINI_IBAN", uni ? "uni" : "unl", 18, true, ""};
  return write_format(run, spec, [kind, uni](ExportFile& f, const Value& r, long& count) {
    const std::string payer_account = clean_element(first_transfer(r), kPayerAccount, kBarDrop);
    MinibankRun m;
    m.kind = kind;
    m.code_page = kind == Minibank::kWbk ? kCpUnchanged : kCpWindows1250;
    if (uni) {
      m.payer = {sort_code(payer_account), "PL" + no_blanks(payer_account)};
    } else {
      m.payer = kind == Minibank::kWbk ? wbk_parts(payer_account) : iban_parts(payer_account);
    }
    for (const std::string& p : m.payer) {
      m.payer_at.push_back(m.payer_values.size() + 1);
      m.payer_values += "|" + p + "|,";
    }
    for (const Value& t : r.items()) {
      if (!m.start(f, t, count + 1)) return BodyAnswer::kFalse;
      if (uni) {
        uni_line(m, t);
      } else {
        minibank_line(m);
      }
      if (!m.commit(f)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace

WriteResult PMINIBANK(const Value& run) { return minibank(run, Minibank::kWbk); }

WriteResult PMINI_IBAN(const Value& run, const std::string& variant) {
  return minibank(run, variant == "uni" ? Minibank::kUni : Minibank::kIban);
}

}  // namespace biz::bank
