// SoloCorporate, DefCOM2000, GONIEC, PKOBP-lista, TERMIT and the older
// Elixir-O form.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "business/bank/formats/export_file.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/part2_text.h"
#include "business/bank/formats/part2_writers.h"
#include "business/bank/transfer.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using part2::grosze_of;
using part2::text;
using part2::text_into;
using xb::Value;

// SoloCorporate and DefCOM2000 share their layout; `solo` picks the first.
// Each line is built in one string kept from transfer to transfer.
WriteResult solo_or_defcom(const Value& run, bool solo) {
  const FormatSpec spec{solo ? "SOLOCORP" : "DEFCOM2", "txt", 14, false, ""};
  return write_format(run, spec, [solo](ExportFile& f, const Value& r, long& count) {
    if (!f.line("Zlecenia|IBM_LATIN2")) return BodyAnswer::kFalse;
    // The date as month/day/year; the date format in force comes back with
    // the frame's guard, whatever this writer's row used to leave behind.
    const std::string_view date_picture = xb::settings().century ? "MM/DD/YYYY" : "MM/DD/YY";
    std::string l, s;
    for (const Value& t : r.items()) {
      l.clear();
      append_date(l, element(t, kDate), date_picture);
      l += '|';
      append_zloty(l, grosze_of(t));
      l += '|';
      for (const int account : {kPayerAccount, kRecipientAccount}) {
        append_clean_element(l, t, account, "|");
        l += '|';
      }
      size_t i = 0;
      for_each_line(text_into(s, t, kTitle, "|"), 35, 2, [&l, &i, solo](std::string_view line) {
        if (i++) l += '|';
        if (!solo) {
          append_padded(l, line, 35);
        } else {
          l += line.empty() ? std::string_view(" ") : line;
        }
      });
      if (solo) l += "|KRA|PLN|E| | ";
      if (!f.line(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

// The grosze in a picture of 12 integer digits, "." and 2 decimals, right-aligned.
void append_in_wide_picture(std::string& l, int64_t g) {
  const size_t at = l.size();
  append_zloty(l, g, '.');
  if (l.size() - at < 15) l.insert(at, 15 - (l.size() - at), ' ');
}

}  // namespace

WriteResult SOLOCORP(const Value& run) { return solo_or_defcom(run, true); }
WriteResult DEFCOM2(const Value& run) { return solo_or_defcom(run, false); }

WriteResult PGONIEC(const Value& run) {
  return write_format(run, {"PGONIEC", "txt", 14, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer = text(first_transfer(r), kPayerAccount);
    std::string l, s;
    const auto fitted_35 = [&l](std::string_view line) { append_padded(l, line, 35); };
    for (const Value& t : r.items()) {
      l.assign(21, ' ');
      constexpr std::pair<int, size_t> kLines[] = {{kRecipientName, 2}, {kRecipientAddress, 2}, {kRecipientBank, 4}};
      for (const auto& [element_no, n] : kLines) for_each_line(text_into(s, t, element_no), 35, n, fitted_35);
      append_padded(l, text_into(s, t, kRecipientAccount), 34);
      append_in_wide_picture(l, grosze_of(t));
      l += "PLN";
      append_date(l, element(t, kDate), "YY.MM.DD");
      for_each_line(text_into(s, t, kTitle), 35, 4, fitted_35);
      l.append(3 + 195, ' ');
      append_padded(l, payer, 34);
      l += "PZ";
      l.append(325, ' ');
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PPKOBPLI(const Value& run) {
  return write_format(run, {"PPKOBPLI", "txt", 19, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer_bank =
        zero_padded(part(dash_parts(no_blanks(text(first_transfer(r), kPayerAccount))), 1), 8);
    int64_t total = 0;
    std::string l, s, joined;
    for (const Value& t : r.items()) {
      // The account's two 30-character lines, each trimmed, joined without blanks.
      const std::string_view account = text_into(s, t, kRecipientAccount);
      joined.clear();
      joined += xb::alltrim(account.substr(0, 30));
      if (account.size() > 30) joined += xb::alltrim(account.substr(30, 30));
      std::erase(joined, ' ');
      const int64_t g = grosze_of(t);
      l = payer_bank;
      append_zero_padded(l, dash_part(joined, 2), 12);
      append_zero_padded(l, dash_part(joined, 3), 5);
      append_zero_padded(l, dash_part(joined, 4), 12);
      append_digits(l, g, 19);
      if (!f.line(l)) return BodyAnswer::kFalse;
      total += g;
      ++count;
    }
    const std::string closing = payer_bank + std::string(17, '0') + zero_padded(std::to_string(count), 12) +
                                zero_padded(std::to_string(total), 19);
    return f.line(closing) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

namespace {

// DZIELKONTO's sort code (characters 3-10 without blanks) fitted to 8,
// then the account without blanks fitted to 34.
void append_sort_and_account(std::string& l, std::string_view account, std::string& scratch) {
  scratch.clear();
  append_no_blanks(scratch, account);
  append_padded(l, scratch.size() > 2 ? std::string_view(scratch).substr(2, 8) : std::string_view(), 8);
  append_padded(l, scratch, 34);
}

}  // namespace

WriteResult TERMIT(const Value& run) {
  return write_format(run, {"TERMIT", "TXT", 15, false, "ZLECIMP"}, [](ExportFile& f, const Value& r, long& count) {
    std::string l, s, u;
    append_sort_and_account(l, text(first_transfer(r), kPayerAccount), u);
    const std::string payer_head = l;
    for (const Value& t : r.items()) {
      const int64_t g = grosze_of(t);
      l = payer_head;
      append_sort_and_account(l, text_into(s, t, kRecipientAccount), u);
      append_padded(l, text_into(s, t, kRecipientName), 54);
      append_padded(l, text_into(s, t, kRecipientAddress), 54);
      for_each_line(text_into(s, t, kTitle), 54, 2, [&l](std::string_view line) { append_padded(l, line, 54); });
      l += "000";
      const size_t at = l.size();
      append_number(l, g / 100);
      if (l.size() - at < 13) l.insert(at, 13 - (l.size() - at), ' ');
      l += ',';
      l += char('0' + g % 100 / 10);
      l += char('0' + g % 10);
      l += 'E';
      l.append(16, ' ');
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// `text` in double quotes appended.
void append_quoted(std::string& l, std::string_view text) {
  l += '"';
  l += text;
  l += '"';
}

// The older Elixir-O line of one transfer into `l`; `s` and `u` are scratch.
void hc_line(std::string& l, const Value& t, std::string& s, std::string& u) {
  constexpr std::string_view drop = "\",|";
  const TransferMessage m = transfer_message(t);
  l.assign("110,");
  append_date(l, element(t, kDate), "YYYYMMDD");
  l += ',';
  append_number(l, grosze_of(t));
  l += ',';
  u.clear();
  append_no_blanks(u, text_into(s, t, kPayerAccount, drop));
  const std::string_view payer(u);
  l += payer.substr(0, 8);
  l += ",0,\"";
  l += payer.substr(0, 8);
  l += '-';
  for (const char c : payer.substr(std::min<size_t>(8, payer.size())))
    if (c != '.') l += c;
  l += "\",";
  append_quoted(l, text_into(s, t, kRecipientAccount, drop));
  u.clear();
  append_no_blanks(u, dash_part(s, 1));
  const std::string bank = u.substr(0, 8);
  l += ",\"";
  s.clear();
  append_clean_element(s, t, kPayerName, drop);
  s += ' ';
  append_clean_element(s, t, kPayerAddress, drop);
  l += std::string_view(s).substr(0, 35);
  l += "\",\"";
  s.clear();
  append_clean_element(s, t, kRecipientName, drop);
  s += ' ';
  append_clean_element(s, t, kRecipientAddress, drop);
  size_t i = 0;
  for_each_line(s, 35, 2, [&l, &i](std::string_view line) {
    if (i++) l += '|';
    l += line;
  });
  l += "\",0,";
  l += bank;
  l += ",\"";
  text_into(s, t, kTitle, drop);
  if (m.kind == MessageKind::kSplit) s = split_text(m, ',', s);
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) s = clean(m.message, drop);
  i = 0;
  for_each_line(s, 35, 3, [&l, &i](std::string_view line) {
    if (i == 1 || (i == 2 && !line.empty())) l += '|';
    l += line;
    ++i;
  });
  l += "\",\"\",\"\",\"";
  append_number(l, m.code);
  l += '"';
}

}  // namespace

WriteResult PRZELHC(const Value& run) {
  return write_format(run, {"PRZELHC", "PLI", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    std::string l, s, u;
    for (const Value& t : r.items()) {
      hc_line(l, t, s, u);
      if (!f.line(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
