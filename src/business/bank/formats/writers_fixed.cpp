// The writers of fixed-width and list formats over dash-separated account
// numbers: Zorba (PRZELZORBA), BGŻ-lista (PRZELBGZ) and NOVUM-Bank
// (PRZELNOVUM).  Fixed-width values are cut or padded to their width, so a
// value never moves the next; every byte below 0x20 goes.
#include <string>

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
    for (const Value& t : r.items()) {
      const ZorbaAccount q = zorba_account(clean_element(t, kRecipientAccount, {}));
      const int64_t g = amount_grosze(t);
      const int64_t sum = g + number_of(p.p2) + number_of(p.p1) + number_of(p.p3) + number_of(p.p4);
      const std::string line = payer + payer_texts + padded(clean_element(t, kTitle, {}), 70) + q.p1 + q.p2 +
                               "000000" + q.p3 + q.p4 + "0000000000" + padded(clean_element(t, kRecipientName, {}), 70) +
                               padded(clean_element(t, kRecipientAddress, {}), 70) + std::string(23, '0') +
                               digits(g, 13) + std::string(9, '0') + date_text(element(t, kDate), "YYYYMMDD") +
                               "00000000" + digits(sum, 15);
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
  const FormatSpec spec{"PRZELBGZ", "txt", 15, false, ""};
  return write_format(run, spec, [kDrop](ExportFile& f, const Value& r, long& count) {
    const std::string payer = clean_element(first_transfer(r), kPayerAccount, kDrop);
    const std::string bank = zero_padded(before_dash(payer), 8);
    int64_t total = 0;
    std::string line, cleaned, account;
    for (const Value& t : r.items()) {
      cleaned.clear();
      append_clean_element(cleaned, t, kRecipientAccount, kDrop);
      // The account's two 30-character lines joined after trimming.
      const std::string_view c(cleaned);
      account.assign(xb::alltrim(c.substr(0, 30)));
      account += xb::alltrim(c.substr(std::min<size_t>(30, c.size())));
      const std::string_view a(account);
      const size_t d1 = a.find('-');
      const size_t d2 = d1 == std::string_view::npos ? d1 : a.find('-', d1 + 1);
      const std::string_view second =
          d1 == std::string_view::npos ? std::string_view() : a.substr(d1 + 1, d2 == std::string_view::npos ? d2 : d2 - d1 - 1);
      const int64_t g = amount_grosze(t);
      total += g;
      line.assign(bank);
      line += ',';
      if (second.size() >= 8) {
        line += second.substr(second.size() - 8);
      } else {
        line.append(8 - second.size(), '0');
        line += second;
      }
      line += ",\"";
      if (d2 != std::string_view::npos) line += a.substr(d2 + 1);
      line += "\",\"1\",111,\"";
      append_date(line, element(t, kDate), "YYYY/MM/DD");
      line += "\",";
      append_number(line, g);
      if (!f.line(line)) return BodyAnswer::kFalse;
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

std::string lines_of(const Value& t, int n, size_t count) {
  std::string out;
  for (const std::string& l : text_lines(clean_element(t, n, {}), 35, count)) out += padded(l, 35);
  return out;
}

std::string novum_line(const Value& t, const Value& head) {
  const std::vector<std::string> p = dash_parts(clean_element(head, kPayerAccount, {}));
  std::string fourth = part(p, 4), fifth = part(p, 5);
  if (p.size() < 5) {
    const size_t slash = fourth.find('/');
    fifth = slash == std::string::npos ? std::string() : fourth.substr(slash + 1);
    fourth = fourth.substr(0, slash);
  }
  return xb::padl(zloty_text(amount_grosze(t), '.'), 19) + padded(clean_element(head, kPayerAccount, {}), 34) +
         padded(clean_element(t, kRecipientAccount, {}), 34) + lines_of(t, kPayerName, 2) +
         lines_of(t, kPayerAddress, 2) + lines_of(t, kRecipientName, 2) + lines_of(t, kRecipientAddress, 2) +
         lines_of(t, kTitle, 4) + padded(part(p, 3), 6) + padded(fourth, 15) + padded(part(p, 2), 6) +
         padded(fifth, 5) + std::string(13, ' ') + padded(before_dash(clean_element(t, kRecipientAccount, {})), 8) +
         std::string(8, ' ') + "PLN" + std::string(67, ' ') + padded(clean_element(t, kRecipientBank, {}), 30) +
         std::string(18, ' ') + "FF9 0";
}

}  // namespace

WriteResult PRZELNOVUM(const Value& run) {
  const FormatSpec spec{"PRZELNOVUM", "imp", 16, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      if (!f.line(novum_line(t, first_transfer(r)))) return BodyAnswer::kFalse;
      ++count;
    }
    return f.bytes("\x1a") ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

}  // namespace biz::bank
