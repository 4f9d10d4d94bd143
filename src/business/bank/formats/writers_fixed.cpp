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


// Zorba's four account parts appended: 8, 8, "000000", 7 and 13 digits.
void append_zorba_account(std::string& out, std::string_view account) {
  std::string_view parts[4];
  size_t n = 0, b = 0;
  for (; n < 4; ++n) {
    const size_t d = account.find('-', b);
    parts[n] = account.substr(b, d == std::string_view::npos ? d : d - b);
    if (d == std::string_view::npos) break;
    b = d + 1;
  }
  append_zero_padded(out, parts[0], 8);
  append_zero_padded(out, parts[1], 8);
  out += "000000";
  append_zero_padded(out, parts[2], 7);
  append_zero_padded(out, parts[3], 13);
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
    const std::string head_text = payer + payer_texts;
    const int64_t payer_sum = number_of(p.p2) + number_of(p.p1) + number_of(p.p3) + number_of(p.p4);
    std::string line, s;
    for (const Value& t : r.items()) {
      const int64_t g = amount_grosze(t);
      line.assign(head_text);
      for (const int n : {kTitle, kRecipientAccount, kRecipientName, kRecipientAddress}) {
        s.clear();
        append_clean_element(s, t, n, kCleanControls);
        if (n == kRecipientAccount) {
          append_zorba_account(line, s);
          line += "0000000000";
        } else {
          append_padded(line, s, 70);
        }
      }
      line.append(23, '0');
      append_digits(line, g, 13);
      line.append(9, '0');
      append_date(line, element(t, kDate), "YYYYMMDD");
      line += "00000000";
      append_digits(line, g + payer_sum, 15);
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
    std::string line, cleaned, account;
    for (const Value& t : r.items()) {
      cleaned.clear();
      append_clean_element(cleaned, t, kRecipientAccount, kClean);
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

// The first `count` lines of 35 of element `n`, each padded to 35.
void append_lines_of(std::string& out, const Value& t, int n, size_t count, std::string& scratch) {
  scratch.clear();
  append_clean_element(scratch, t, n, kCleanControls);
  for_each_line(scratch, 35, count, [&out](std::string_view l) { append_padded(out, l, 35); });
}

// The payer's fields of a NOVUM line, the same for the whole run: its
// account (34) and, after the transfer's texts, its account's parts 3, 4,
// 2 and 5 (6, 15, 6 and 5 wide; parts 4 and 5 split at a "/" when the
// account has fewer than five parts).
struct NovumPayer {
  std::string account, parts;
};
NovumPayer novum_payer(const Value& head) {
  NovumPayer out;
  const std::string account = clean_element(head, kPayerAccount, {});
  append_padded(out.account, account, 34);
  const std::vector<std::string> p = dash_parts(account);
  std::string fourth = part(p, 4), fifth = part(p, 5);
  if (p.size() < 5) {
    const size_t slash = fourth.find('/');
    fifth = slash == std::string::npos ? std::string() : fourth.substr(slash + 1);
    fourth = fourth.substr(0, slash);
  }
  append_padded(out.parts, part(p, 3), 6);
  append_padded(out.parts, fourth, 15);
  append_padded(out.parts, part(p, 2), 6);
  append_padded(out.parts, fifth, 5);
  return out;
}

void novum_line(std::string& line, const Value& t, const NovumPayer& payer, std::string& s) {
  line.clear();
  const size_t at = line.size();
  append_zloty(line, amount_grosze(t), '.');
  if (line.size() - at < 19) line.insert(at, 19 - (line.size() - at), ' ');
  line += payer.account;
  s.clear();
  append_clean_element(s, t, kRecipientAccount, kCleanControls);
  append_padded(line, s, 34);
  const std::string_view bank = std::string_view(s).substr(0, s.find('-'));
  std::string bank8;
  append_padded(bank8, bank, 8);
  append_lines_of(line, t, kPayerName, 2, s);
  append_lines_of(line, t, kPayerAddress, 2, s);
  append_lines_of(line, t, kRecipientName, 2, s);
  append_lines_of(line, t, kRecipientAddress, 2, s);
  append_lines_of(line, t, kTitle, 4, s);
  line += payer.parts;
  line.append(13, ' ');
  line += bank8;
  line.append(8, ' ');
  line += "PLN";
  line.append(67, ' ');
  s.clear();
  append_clean_element(s, t, kRecipientBank, kCleanControls);
  append_padded(line, s, 30);
  line.append(18, ' ');
  line += "FF9 0";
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
