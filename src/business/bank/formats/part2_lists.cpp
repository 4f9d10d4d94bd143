// INTEGRUM, KB24, PKOBP-płace, DeutscheBank, WBK place and BGŻ zagraniczny.
#include <charconv>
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
using part2::text_into;
using xb::Value;
using namespace std::string_view_literals;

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

// What BGŻ zagraniczny takes out of a text: no text may begin a line with
// a tag or end a message.
constexpr CleanRule kMessageText{":${}"};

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
    std::string l, s, name;
    for (const Value& t : r.items()) {
      text_into(name, t, kRecipientName, part2::kSemicolon);
      part2::erase_byte(name, '&');
      const std::string_view n = xb::alltrim(std::string_view(name).substr(0, 35));
      l.assign(n);
      l += ';';
      part2::append_clean_first(l, t, kRecipientAccount, part2::kSemicolon, 35);
      l += ';';
      l += n;
      // The address's three lines are three fields.
      text_into(s, t, kRecipientAddress, part2::kSemicolon);
      part2::erase_byte(s, '-');
      for_each_line(s, 35, 3, [&l](std::string_view line) {
        l += ';';
        l += line;
      });
      l += ';';
      l += xb::alltrim(text_into(s, t, kTitle, part2::kSemicolon).substr(0, 140));
      l += ';';
      append_zloty(l, grosze_of(t));
      if (without_polish) part2::erase_byte(l, '"');
      if (!f.line(l, without_polish ? kCpPlainAscii : kCpUnchanged)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult KREDYTBANK(const Value& run) {
  return write_format(run, {"KREDYTBANK", "CSV", 16, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    std::string l;
    for (const Value& t : r.items()) {
      l.clear();
      append_clean_element(l, t, kTitle, part2::kSemicolon);
      l += ';';
      append_zloty(l, grosze_of(t));
      l += ";PLN;";
      append_clean_element(l, t, kRecipientName, part2::kSemicolon);
      l += ';';
      append_clean_element(l, t, kRecipientAccount, part2::kSemicolon);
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
    std::string l, address, payer_name, payer_address;
    // One record: the name and the title cleaned straight into the line,
    // the address cleaned first (it is split before its second-to-last blank).
    const auto record = [&](std::string_view account, const char* kind, int64_t g, const Value& t, bool of_payer,
                            const char* end) {
      const std::string_view ad =
          of_payer ? std::string_view(payer_address) : text_into(address, t, kRecipientAddress, part2::kColon);
      // address_parts without copies: the split before the second-to-last blank.
      const size_t last = ad.rfind(' ');
      const size_t before =
          last == std::string_view::npos || last == 0 ? std::string_view::npos : ad.rfind(' ', last - 1);
      const std::string_view street = before == std::string_view::npos ? std::string_view() : ad.substr(0, before);
      const std::string_view postal = before == std::string_view::npos ? ad : ad.substr(before);
      l.assign("ID");
      append_no_blanks(l, account);
      part2::append_all(l, kind, ":KO");
      append_number(l, g);
      l += ":NA";
      if (of_payer) {
        l += payer_name;
      } else {
        append_clean_element(l, t, kRecipientName, part2::kColon);
      }
      part2::append_all(l, ":UL", street, ":PT", postal, ":TO");
      append_clean_element(l, t, kTitle, part2::kColon);
      l += end;
      return f.line(l);
    };
    // The payer's record: the payer's name and address, the first transfer's title.
    text_into(payer_name, head, kPayerName, ":");
    text_into(payer_address, head, kPayerAddress, ":");
    if (!record(payer, ":SO593", total, head, true, ":")) return BodyAnswer::kFalse;
    std::string account;
    for (const Value& t : r.items()) {
      if (!record(text_into(account, t, kRecipientAccount, part2::kColon), ":SO60", grosze_of(t), t, false, "-"))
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
    const auto put = [&f](std::string_view l) { return f.line(l, kCpIso88592); };
    // A transfer's ten lines are built as one piece with CR LF between them
    // (the line writer adds the last).
    std::string l, v, code;
    // Each line: <tag>value</tag>, the value cleaned and escaped.
    const auto element_line = [&l](std::string_view open, std::string_view value, std::string_view close) {
      l += open;
      rpt::append_xml_escaped(l, value);
      l += close;
    };
    part2::DateText date("YYYY-MM-DD");
    if (!put("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>") || !put("<PRZELEWY>")) return BodyAnswer::kFalse;
    for (const Value& t : r.items()) {
      l.assign("<PRZELEW>\r\n<REFERENCJE></REFERENCJE>");
      element_line("\r\n<RACH_OBC>", text_into(v, t, kPayerAccount, kCleanControls), "</RACH_OBC>");
      const std::string_view account = text_into(v, t, kRecipientAccount, kCleanControls);
      // DZIELKONTO's sort code: characters 3-10 of the account without blanks.
      code.clear();
      append_sort_code(code, account);
      element_line("\r\n<BANK>", code, "</BANK>");
      element_line("\r\n<RACHUNEK>", account, "</RACHUNEK>");
      l += "\r\n<DATA>";
      date.append(l, t);  // digits and dashes: nothing to escape
      l += "</DATA>";
      element_line("\r\n<NAZWA>", text_into(v, t, kRecipientName, kCleanControls), "</NAZWA>");
      l += "\r\n<KWOTA>";
      append_zloty(l, grosze_of(t));  // digits and a point: nothing to escape
      l += "</KWOTA>";
      element_line("\r\n<TRESC>", text_into(v, t, kTitle, kCleanControls), "</TRESC>");
      l += "\r\n</PRZELEW>";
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
    std::string l;
    part2::DateText date("DD-MM-YYYY");
    for (const Value& t : r.items()) {
      // The accounts cleaned of their blanks too, in the same pass.
      l.assign("1|");
      append_clean_element(l, t, kPayerAccount, part2::kBarAndBlanks);
      l += '|';
      append_clean_element(l, t, kRecipientAccount, part2::kBarAndBlanks);
      l += '|';
      part2::append_clean_first(l, t, kRecipientName, part2::kBar, 80);
      l += '|';
      part2::append_clean_first(l, t, kRecipientAddress, part2::kBar, 60);
      l += '|';
      append_zloty(l, grosze_of(t), ',');
      l += "|1|";
      part2::append_clean_first(l, t, kTitle, part2::kBar, 140);
      l += '|';
      date.append(l, t);
      l += '|';
      if (!f.line(l, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PRZELBGZZ(const Value& run) {
  // The file states the foreign amounts (element 17): each is checked as
  // every format checks its amounts, before the file is opened.
  // The run is copied with them in place of the amounts only to tell the
  // refusal of one.
  bool refused = false;
  if (run.is_array())
    for (const Value& t : run.items()) {
      const int64_t g = grosze_of(t, kForeignAmount);
      refused = refused || g <= 0 || g >= 1000000000000000;
    }
  if (refused) {
    Value foreign = run.deep_copy();
    for (Value& t : foreign.items())
      if (t.is_array() && t.items().size() >= size_t(kForeignAmount))
        t.items()[kAmount - 1] = t.items()[kForeignAmount - 1];
    if (const std::string refusal = amount_refusal(foreign, 15, "PRZELBGZZ"); !refusal.empty()) {
      if (con::has_active_console()) ui::alert(refusal);
      return {WriteOutcome::kFailed, 0};
    }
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
    // A transfer's message is one piece of lines with CR LF between them
    // (the line writer adds the last), built in CP852 and turned into the
    // file's code page byte by byte as the line writer appends it: what is
    // the payer's is built once.
    std::string payer_part = "\r\n:50:" + payer_lines[0];
    for (size_t i = 1; i < payer_lines.size(); ++i) payer_part += "\r\n" + payer_lines[i];
    payer_part += "\r\n:52D:" + payer + "\r\n" + payer + "\r\n";
    const std::string sort_part = sort + "XXXX0001";
    std::string l, bank, bare, currency, code;
    long ordinal = 0;
    for (const Value& t : r.items()) {
      char number[24];
      const std::to_chars_result n = std::to_chars(number, number + sizeof number, ++ordinal % 1000000);
      text_into(bank, t, kRecipientBank, kMessageText);
      text_into(currency, t, kCurrency, kMessageText);
      text_into(code, t, kForeignCode, kMessageText);
      bare.clear();
      append_no_blanks(bare, bank);
      l.assign(ordinal > 1 ? "${F01"sv : "{F01"sv);
      l += sort_part;
      append_zero_padded(l, std::string_view(number, size_t(n.ptr - number)), 6);
      l += "}{2:I100"sv;
      l += std::string_view(bank).substr(0, 13);
      l += "N1}{4:\r\n:20:\r\n:32A:"sv;
      l += today;
      l += currency;
      append_zloty(l, grosze_of(t, kForeignAmount), ',');
      l += payer_part;
      l += currency;
      l += "\r\n "sv;
      l += code;
      l += ' ';
      l += code;
      l += "\r\n:57A:"sv;
      l += bare;
      l += "\r\n:57D:"sv;
      l += bare;
      l += "\r\n:59:/"sv;
      append_clean_element(l, t, kRecipientAccount, kMessageText);
      l += "\r\n:70:/"sv;
      append_clean_element(l, t, kTitle, kMessageText);
      l += "\r\n:71A:OUR\r\n:72: 00 00 00 00\r\n-}"sv;
      if (!put(l)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
