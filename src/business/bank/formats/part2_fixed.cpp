// SoloCorporate, DefCOM2000, GONIEC, PKOBP-lista, TERMIT and the older
// Elixir-O form.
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

using part2::fit;
using part2::grosze_of;
using part2::line_at;
using part2::slice;
using part2::text;
using xb::Value;

// SoloCorporate and DefCOM2000 share their layout; `solo` picks the first.
WriteResult solo_or_defcom(const Value& run, bool solo) {
  const FormatSpec spec{solo ? "SOLOCORP" : "DEFCOM2", "txt", 14, false, ""};
  return write_format(run, spec, [solo](ExportFile& f, const Value& r, long& count) {
    if (!f.line("Zlecenia|IBM_LATIN2")) return BodyAnswer::kFalse;
    // The date as month/day/year; the date format in force comes back with
    // the frame's guard, whatever this writer's row used to leave behind.
    const std::string date_picture = xb::settings().century ? "MM/DD/YYYY" : "MM/DD/YY";
    for (const Value& t : r.items()) {
      const std::vector<std::string> title = text_lines(text(t, kTitle, "|"), 35, 2);
      std::string l = date_text(element(t, kDate), date_picture) + "|" + zloty_text(grosze_of(t)) + "|" +
                      text(t, kPayerAccount, "|") + "|" + text(t, kRecipientAccount, "|") + "|";
      if (solo) {
        const auto blank_if_empty = [](const std::string& s) { return s.empty() ? std::string(" ") : s; };
        l += blank_if_empty(title[0]) + "|" + blank_if_empty(title[1]) + "|KRA|PLN|E| | ";
      } else {
        l += fit(title[0], 35) + "|" + fit(title[1], 35);
      }
      if (!f.line(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace

WriteResult SOLOCORP(const Value& run) { return solo_or_defcom(run, true); }
WriteResult DEFCOM2(const Value& run) { return solo_or_defcom(run, false); }

WriteResult PGONIEC(const Value& run) {
  return write_format(run, {"PGONIEC", "txt", 14, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer = text(first_transfer(r), kPayerAccount);
    for (const Value& t : r.items()) {
      std::string l(21, ' ');
      constexpr std::pair<int, size_t> kLines[] = {{kRecipientName, 2}, {kRecipientAddress, 2}, {kRecipientBank, 4}};
      for (const auto& [element_no, n] : kLines)
        for (const std::string& line : text_lines(text(t, element_no), 35, n)) l += fit(line, 35);
      l += fit(text(t, kRecipientAccount), 34) + in_picture(grosze_of(t), "999999999999.99") + "PLN" +
           date_text(element(t, kDate), "YY.MM.DD");
      for (const std::string& line : text_lines(text(t, kTitle), 35, 4)) l += fit(line, 35);
      l += std::string(3 + 195, ' ') + fit(payer, 34) + "PZ" + std::string(325, ' ');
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
    for (const Value& t : r.items()) {
      const std::string account = text(t, kRecipientAccount);
      const std::string joined(no_blanks(std::string(xb::alltrim(slice(account, 0, 30))) +
                                         std::string(xb::alltrim(slice(account, 30, 30)))));
      const std::vector<std::string> parts = dash_parts(joined);
      const int64_t g = grosze_of(t);
      const std::string l = payer_bank + zero_padded(part(parts, 2), 12) + zero_padded(part(parts, 3), 5) +
                            zero_padded(part(parts, 4), 12) + zero_padded(std::to_string(g), 19);
      if (!f.line(l)) return BodyAnswer::kFalse;
      total += g;
      ++count;
    }
    const std::string closing = payer_bank + std::string(17, '0') + zero_padded(std::to_string(count), 12) +
                                zero_padded(std::to_string(total), 19);
    return f.line(closing) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult TERMIT(const Value& run) {
  return write_format(run, {"TERMIT", "TXT", 15, false, "ZLECIMP"}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer = text(first_transfer(r), kPayerAccount);
    const std::string payer_head = fit(DZIELKONTO(payer)[0], 8) + fit(no_blanks(payer), 34);
    for (const Value& t : r.items()) {
      const std::string account = text(t, kRecipientAccount);
      const int64_t g = grosze_of(t);
      const std::string cents = std::to_string(100 + g % 100).substr(1);
      std::string l = payer_head + fit(DZIELKONTO(account)[0], 8) + fit(no_blanks(account), 34) +
                      fit(text(t, kRecipientName), 54) + fit(text(t, kRecipientAddress), 54);
      for (const std::string& line : text_lines(text(t, kTitle), 54, 2)) l += fit(line, 54);
      l += "000" + xb::padl(std::to_string(g / 100), 13) + "," + cents + "E" + std::string(16, ' ');
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PRZELHC(const Value& run) {
  return write_format(run, {"PRZELHC", "PLI", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    constexpr std::string_view drop = "\",|";
    for (const Value& t : r.items()) {
      const std::string payer = no_blanks(text(t, kPayerAccount, drop));
      const std::string recipient = text(t, kRecipientAccount, drop);
      const TransferMessage m = transfer_message(t);
      std::string message = text(t, kTitle, drop);
      if (m.kind == MessageKind::kSplit) message = split_text(m, ',', message);
      if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) message = clean(m.message, drop);
      const std::vector<std::string> title = text_lines(message, 35, 3);
      std::string title_field = title[0] + "|" + title[1];
      if (!title[2].empty()) title_field += "|" + title[2];
      const std::vector<std::string> name =
          text_lines(text(t, kRecipientName, drop) + " " + text(t, kRecipientAddress, drop), 35, 2);
      const std::string l =
          "110," + date_text(element(t, kDate), "YYYYMMDD") + "," + std::to_string(grosze_of(t)) + "," +
          first(payer, 8) + ",0," + quoted(first(payer, 8) + "-" + BEZ(slice(payer, 8, std::string::npos), '.')) +
          "," + quoted(recipient) + "," +
          quoted(first(text(t, kPayerName, drop) + " " + text(t, kPayerAddress, drop), 35)) + "," +
          quoted(name[0] + "|" + name[1]) + ",0," + first(no_blanks(part(dash_parts(recipient), 1)), 8) + "," +
          quoted(title_field) + ",\"\",\"\"," + quoted(std::to_string(m.code));
      if (!f.line(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
