// The writers of fixed-width and list formats over dash-separated account
// numbers: Zorba (PRZELZORBA), BGŻ-lista (PRZELBGZ) and NOVUM-Bank
// (PRZELNOVUM).  Fixed-width values are cut or padded to their width, so a
// value never moves the next; every byte below 0x20 goes.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "business/bank/formats/cleaned_lines.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/part2_writers.h"
#include "business/bank/formats/writers.h"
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
    std::string head_text = payer + payer_texts;
    const size_t base = head_text.size();
    head_text.append(70, ' ');
    head_text.append(52, '0');
    head_text.append(140, ' ');
    head_text.append(76, '0');
    const int64_t payer_sum = number_of(p.p2) + number_of(p.p1) + number_of(p.p3) + number_of(p.p4);
    std::string line, s;
    for (const Value& t : r.items()) {
      const int64_t g = amount_grosze(t);
      line.assign(head_text);
      char* const at = line.data() + base;
      s.clear();
      append_clean_element(s, t, kTitle, kCleanControls);
      put(at, s, 70);
      put_zorba_account(at + 70, cleaned_account(t, kCleanControls, s));
      s.clear();
      append_clean_element(s, t, kRecipientName, kCleanControls);
      put(at + 122, s, 70);
      s.clear();
      append_clean_element(s, t, kRecipientAddress, kCleanControls);
      put(at + 192, s, 70);
      put_digits(at + 285, g, 13);
      s.clear();
      append_date(s, element(t, kDate), "YYYYMMDD");
      put(at + 307, s, 8);
      put_digits(at + 323, g + payer_sum, 15);
      if (!f.line(line)) return BodyAnswer::kFalse;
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

}  // namespace

WriteResult PRZELBGZ(const Value& run) {
  constexpr std::string_view kDrop = ",\"";
  static constexpr CleanRule kClean{kDrop};
  const FormatSpec spec{"PRZELBGZ", "txt", 15, false, ""};
  return write_format(run, spec, [kDrop](ExportFile& f, const Value& r, long& count) {
    const std::string payer = clean_element(first_transfer(r), kPayerAccount, kDrop);
    const std::string bank = zero_padded(before_dash(payer), 8);
    int64_t total = 0;
    std::string line, cleaned, account, date;
    // The line's start, the same for the whole run.
    const std::string head = bank + ",";
    for (const Value& t : r.items()) {
      std::string_view a = cleaned_account(t, kClean, cleaned);
      // The account's two 30-character lines joined after trimming (a
      // cleaned text has no blank at either end).
      if (a.size() > 30) {
        account.assign(xb::alltrim(a.substr(0, 30)));
        account += xb::alltrim(a.substr(30));
        a = account;
      }
      const size_t d1 = a.find('-');
      const size_t d2 = d1 == std::string_view::npos ? d1 : a.find('-', d1 + 1);
      const std::string_view second =
          d1 == std::string_view::npos ? std::string_view() : a.substr(d1 + 1, d2 == std::string_view::npos ? d2 : d2 - d1 - 1);
      const std::string_view third = d2 == std::string_view::npos ? std::string_view() : a.substr(d2 + 1);
      const int64_t g = amount_grosze(t);
      total += g;
      date.clear();
      append_date(date, element(t, kDate), "YYYY/MM/DD");
      // bank,8 digits,"third","1",111,"date",grosze
      constexpr std::string_view kMiddle = "\",\"1\",111,\"";
      // The line is written over what the last one left (grown when short).
      const size_t most = head.size() + 8 + 2 + third.size() + kMiddle.size() + date.size() + 2 + 20;
      if (line.size() < most) line.resize(most);
      char* w = line.data();
      std::memcpy(w, head.data(), head.size());
      w += head.size();
      std::memset(w, '0', 8);
      put_right(w, second, 8);
      std::memcpy(w + 8, ",\"", 2);
      w += 10;
      if (!third.empty()) std::memcpy(w, third.data(), third.size());
      w += third.size();
      std::memcpy(w, kMiddle.data(), kMiddle.size());
      w += kMiddle.size();
      std::memcpy(w, date.data(), date.size());
      w += date.size();
      std::memcpy(w, "\",", 2);
      w = std::to_chars(w + 2, line.data() + line.size(), g).ptr;
      if (!f.line(std::string_view(line.data(), size_t(w - line.data())))) return BodyAnswer::kFalse;
      ++count;
    }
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
// holding them, the currency and the line's end: what every transfer's
// line starts from.
struct NovumPayer {
  std::string line;
};
NovumPayer novum_payer(const Value& head) {
  std::string account_field, parts;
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
  return out;
}

// The first `count` lines of 35 of element `n`, each in its 35 places from `to`.
void put_lines_of(char* to, const Value& t, int n, size_t count, std::string& scratch) {
  scratch.clear();
  append_clean_element(scratch, t, n, kCleanControls);
  each_cleaned_line(scratch, 35, count, [&to](std::string_view l) {
    put(to, l, 35);
    to += 35;
  });
}

void novum_line(std::string& line, const Value& t, const NovumPayer& payer, std::string& s) {
  line.assign(payer.line);
  s.clear();
  append_zloty(s, amount_grosze(t), '.');
  // An amount wider than its field moves the rest of the line.
  if (s.size() <= kNovumAmount) {
    std::memcpy(line.data() + kNovumAmount - s.size(), s.data(), s.size());
  } else {
    line.replace(0, kNovumAmount, s);
  }
  char* const rest = line.data() + line.size() - kNovumWidth;
  const std::string_view account = cleaned_account(t, kCleanControls, s);
  put(rest + kNovumRecipientAccount, account, 34);
  put(rest + kNovumBank8, account.substr(0, account.find('-')), 8);
  char* texts = rest + kNovumTexts;
  for (const int n : {kPayerName, kPayerAddress, kRecipientName, kRecipientAddress}) {
    put_lines_of(texts, t, n, 2, s);
    texts += 70;
  }
  put_lines_of(texts, t, kTitle, 4, s);
  s.clear();
  append_clean_element(s, t, kRecipientBank, kCleanControls);
  put(rest + kNovumRecipientBank, s, 30);
}

}  // namespace

WriteResult PRZELNOVUM(const Value& run) {
  const FormatSpec spec{"PRZELNOVUM", "imp", 16, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const NovumPayer payer = novum_payer(first_transfer(r));
    std::string line, scratch;
    for (const Value& t : r.items()) {
      novum_line(line, t, payer, scratch);
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return f.bytes("\x1a") ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

}  // namespace biz::bank
