// INTEGRUM, KB24, PKOBP-płace, DeutscheBank, WBK place and BGŻ zagraniczny.
#include <cstdio>
#include <string>
#include <vector>

#include "business/bank/formats/export_file.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/part2_text.h"
#include "business/bank/formats/part2_writers.h"
#include "business/bank/transfer.h"
#include "console/console.h"
#include "frame/module_identity.h"
#include "platform/clock.h"
#include "platform/cp852.h"
#include "reports/export_cells.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using part2::grosze_of;
using part2::slice;
using part2::text;
using xb::Value;

std::string trimmed(std::string_view s) { return std::string(xb::alltrim(s)); }

// Today (or now) as the picture's digits: "%04d%02d%02d" and the like.
std::string now_text(const char* layout, bool time_of_day) {
  const plat::LocalTime t = plat::local_now();
  char out[32];
  if (time_of_day) {
    std::snprintf(out, sizeof out, layout, t.hour, t.minute);
  } else {
    std::snprintf(out, sizeof out, layout, t.year, t.month, t.day);
  }
  return out;
}

}  // namespace

std::string xml_text(std::string_view s) { return rpt::xml_escape(clean(s)); }

AddressParts address_parts(std::string_view address) {
  const size_t last = address.rfind(' ');
  const size_t before = last == std::string_view::npos || last == 0 ? std::string_view::npos
                                                                     : address.rfind(' ', last - 1);
  if (before == std::string_view::npos) return {"", std::string(address)};
  return {std::string(address.substr(0, before)), std::string(address.substr(before))};
}

WriteResult INTEGRUM(const Value& run, bool without_polish) {
  return write_format(run, {"INTEGRUM", "CSV", 16, false, ""}, [without_polish](ExportFile& f, const Value& r,
                                                                                 long& count) {
    for (const Value& t : r.items()) {
      const std::string name = trimmed(first(BEZ(text(t, kRecipientName, ";"), '&'), 35));
      std::string l = name + ";" + first(text(t, kRecipientAccount, ";"), 35) + ";" + name;
      // The address's three lines are three fields.
      for (const std::string& line : text_lines(BEZ(text(t, kRecipientAddress, ";"), '-'), 35, 3)) l += ";" + line;
      l += ";" + trimmed(first(text(t, kTitle, ";"), 140)) + ";" + zloty_text(grosze_of(t));
      if (!(without_polish ? f.line(BEZ(l, '"'), kCpPlainAscii) : f.line(l))) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult KREDYTBANK(const Value& run) {
  return write_format(run, {"KREDYTBANK", "CSV", 16, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      const std::string l = text(t, kTitle, ";") + ";" + zloty_text(grosze_of(t)) + ";PLN;" +
                            text(t, kRecipientName, ";") + ";" + text(t, kRecipientAccount, ";");
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PKOBPPLACE(const Value& run) {
  const plat::LocalTime today = plat::local_now();
  char proposed[16];
  std::snprintf(proposed, sizeof proposed, "A%02d%02dINT", today.month, today.day);
  return write_format(run, {"PKOBPPLACE", "001", 16, false, proposed}, [](ExportFile& f, const Value& r,
                                                                          long& count) {
    const std::string version = frame::identity(frame::Identity::kVersion);
    const Value& head = first_transfer(r);
    const std::string payer = text(head, kPayerAccount, ":");
    if (!f.line(":ITZB:" + version + ":" + DZIELKONTO(payer)[0] + ":" + now_text("%04d%02d%02d", false) + ":" +
                now_text("%02d%02d", true) + ":Zatrudnienie:" + version + ":"))
      return BodyAnswer::kFalse;
    int64_t total = 0;
    for (const Value& t : r.items()) total += grosze_of(t);
    const auto record = [&f](const std::string& account, const char* kind, int64_t g, const std::string& who,
                             const std::string& address, const std::string& title, const char* end) {
      const AddressParts a = address_parts(address);
      return f.line("ID" + no_blanks(account) + kind + ":KO" + std::to_string(g) + ":NA" + who + ":UL" + a.street +
                    ":PT" + a.postal + ":TO" + title + end);
    };
    if (!record(payer, ":SO593", total, text(head, kPayerName, ":"), text(head, kPayerAddress, ":"),
                text(head, kTitle, ":"), ":"))
      return BodyAnswer::kFalse;
    for (const Value& t : r.items()) {
      if (!record(text(t, kRecipientAccount, ":"), ":SO60", grosze_of(t), text(t, kRecipientName, ":"),
                  text(t, kRecipientAddress, ":"), text(t, kTitle, ":"), "-"))
        return BodyAnswer::kFalse;
      ++count;
    }
    const std::string trailer = ":" + std::to_string(count + 1) + ":" + std::to_string(2 * total) + ":";
    return f.line(trailer) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult DEUTSCHEB(const Value& run) {
  // One root element: never appended to.
  return write_format(run, {"DEUTSCHEB", "xml", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const auto put = [&f](const std::string& l) { return f.line(l, kCpIso88592); };
    const auto element_line = [](const char* tag, const std::string& value) {
      return std::string("<") + tag + ">" + xml_text(value) + "</" + tag + ">";
    };
    if (!put("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>") || !put("<PRZELEWY>")) return BodyAnswer::kFalse;
    for (const Value& t : r.items()) {
      const std::string account = text(t, kRecipientAccount);
      const std::string lines[] = {
          "<PRZELEW>",
          element_line("REFERENCJE", ""),
          element_line("RACH_OBC", text(t, kPayerAccount)),
          element_line("BANK", DZIELKONTO(account)[0]),
          element_line("RACHUNEK", account),
          element_line("DATA", date_text(element(t, kDate), "YYYY-MM-DD")),
          element_line("NAZWA", text(t, kRecipientName)),
          element_line("KWOTA", zloty_text(grosze_of(t))),
          element_line("TRESC", text(t, kTitle)),
          "</PRZELEW>",
      };
      for (const std::string& l : lines)
        if (!put(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return put("</PRZELEWY>") ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult PRZELWBK(const Value& run) {
  // One header line: never appended to.
  return write_format(run, {"PRZELWBK", "TXT", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    if (!f.line("4120414|1", kCpMazoviaPage)) return BodyAnswer::kFalse;
    for (const Value& t : r.items()) {
      const std::string l = "1|" + no_blanks(text(t, kPayerAccount, "|")) + "|" +
                            no_blanks(text(t, kRecipientAccount, "|")) + "|" + first(text(t, kRecipientName, "|"), 80) +
                            "|" + first(text(t, kRecipientAddress, "|"), 60) + "|" + zloty_text(grosze_of(t), ',') +
                            "|1|" + first(text(t, kTitle, "|"), 140) + "|" + date_text(element(t, kDate), "DD-MM-YYYY") +
                            "|";
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PRZELBGZZ(const Value& run) {
  // The file states the foreign amounts (element 17): each is checked as
  // every format checks its amounts, before the file is opened.
  Value foreign = run.deep_copy();
  if (foreign.is_array())
    for (Value& t : foreign.items())
      if (t.is_array() && t.items().size() >= size_t(kForeignAmount))
        t.items()[kAmount - 1] = t.items()[kForeignAmount - 1];
  if (const std::string refusal = amount_refusal(foreign, 15, "PRZELBGZZ"); !refusal.empty()) {
    if (con::has_active_console()) ui::alert(refusal);
    return {WriteOutcome::kFailed, 0};
  }
  // One header: never appended to.
  return write_format(run, {"PRZELBGZZ", "PLA", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    // No text may begin a line with a tag or end a message.
    constexpr std::string_view drop = ":${}";
    const auto put = [&f](const std::string& l) { return f.line(l, kCpPlainAscii); };
    const Value& head = first_transfer(r);
    const std::string payer = text(head, kPayerAccount, drop);
    const std::string sort = DZIELKONTO(payer)[0];
    const std::string name = text(head, kPayerName, drop), address = text(head, kPayerAddress, drop);
    // The payer's name and address: 35 characters a line, a second line when there is more.
    std::vector<std::string> payer_lines = {first(name, 35)};
    if (!slice(name, 35, 35).empty()) payer_lines.push_back(slice(name, 35, 35));
    payer_lines.push_back(first(address, 35));
    if (!slice(address, 35, 35).empty()) payer_lines.push_back(slice(address, 35, 35));
    int64_t total = 0;
    for (const Value& t : r.items()) total += grosze_of(t, kForeignAmount);
    std::vector<std::string> header = {":01:", ":02:" + zloty_text(total, ','),
                                       ":03:" + std::to_string(r.items().size()), ":04:" + sort};
    header.push_back(":05:" + payer_lines[0]);
    header.insert(header.end(), payer_lines.begin() + 1, payer_lines.end());
    // The file's full path on this machine, its letters in the line's code page.
    header.push_back(":07:" + clean(plat::utf8_to_cp852(f.host_path())));
    for (const std::string& l : header)
      if (!put(l)) return BodyAnswer::kFalse;
    const std::string today = now_text("%04d%02d%02d", false).substr(2);
    long ordinal = 0;
    for (const Value& t : r.items()) {
      char number[8];
      std::snprintf(number, sizeof number, "%06ld", ++ordinal % 1000000);
      const std::string bank = text(t, kRecipientBank, drop), currency = text(t, kCurrency, drop);
      const std::string code = text(t, kForeignCode, drop);
      std::vector<std::string> lines = {
          std::string(ordinal > 1 ? "$" : "") + "{F01" + sort + "XXXX0001" + number + "}{2:I100" + first(bank, 13) +
              "N1}{4:",
          ":20:",
          ":32A:" + today + currency + zloty_text(grosze_of(t, kForeignAmount), ','),
          ":50:" + payer_lines[0]};
      lines.insert(lines.end(), payer_lines.begin() + 1, payer_lines.end());
      for (const std::string& l : {":52D:" + payer, payer, currency, " " + code + " " + code,
                                   ":57A:" + no_blanks(bank), ":57D:" + no_blanks(bank),
                                   ":59:/" + text(t, kRecipientAccount, drop), ":70:/" + text(t, kTitle, drop),
                                   std::string(":71A:OUR"), std::string(":72: 00 00 00 00"), std::string("-}")})
        lines.push_back(l);
      for (const std::string& l : lines)
        if (!put(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
