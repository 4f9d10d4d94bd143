// The Elixir-O writers: the Multicash family (PRZELMTC) and InterBRESOK
// (PRZELBREMC), one comma-separated line per transfer, texts in double
// quotes, the lines of a field separated by vertical bars.  A text value
// loses the comma, the double quote, the vertical bar and every byte below
// 0x20, so it never adds a field, a line of a field or a line of the file.
#include <algorithm>
#include <string>

#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/writers.h"
#include "business/bank/transfer.h"

namespace biz::bank {

namespace {

using xb::Value;

constexpr std::string_view kDrop = ",\"|";
// An account loses its blanks too: cleaned and without blanks in one pass.
constexpr std::string_view kDropAndBlanks = ",\"| ";
constexpr CleanRule kClean{kDrop}, kCleanAccount{kDropAndBlanks};
constexpr int kElixirDigits = 15;

// Name lines of `width` each followed by "|" (in upper case with
// `upper_name`), then the address: all words but the last two, "|", the
// last two (one word: the word and "|"; none: "|"), so the field always
// has four parts.  `scratch` holds each cleaned element in turn.
void append_name_and_address(std::string& out, const Value& t, int name, int address, size_t width, bool upper_name,
                             std::string& scratch) {
  scratch.clear();
  append_clean_element(scratch, t, name, kClean);
  for_each_line(scratch, width, 2, [&out, upper_name](std::string_view l) {
    if (upper_name) {
      append_upper(out, l);
    } else {
      out += l;
    }
    out += '|';
  });
  scratch.clear();
  append_clean_element(scratch, t, address, kClean);
  // A cleaned element is trimmed with single blanks between its words.
  const size_t last = scratch.rfind(' ');
  if (last == std::string::npos) {
    out += scratch;
    out += '|';
    return;
  }
  const size_t before = scratch.rfind(' ', last - 1);
  const std::string_view a(scratch);
  if (before != std::string::npos) out += a.substr(0, before);
  out += '|';
  out += a.substr(before == std::string::npos ? 0 : before + 1);
}

// A message already built (tax, typed) cleaned, cut into 4 lines of 35
// joined by "|" and in upper case, as the title's 4 lines are; `s` is scratch.
void append_message_lines(std::string& out, std::string_view message, std::string& s) {
  s.clear();
  append_clean(s, message, kClean);
  const std::string_view m(s);
  for (size_t i = 0; i < 4; ++i) {
    if (i) out += '|';
    if (i * 35 < m.size()) append_upper(out, m.substr(i * 35, 35));
  }
}

struct MtcOptions {
  bool no_check_digits = false, pl_prefix = false;
  int code_page = kCpUnchanged;
};

// The start of an Elixir line: its kind, date, amount, the payer's sort code and ",0,".
void append_head(std::string& line, const Value& t, std::string_view kind) {
  line += kind;
  append_date(line, element(t, kDate), "YYYYMMDD");
  line += ',';
  append_number(line, amount_grosze(t));
  line += ',';
  append_sort_code(line, text_view(t, kPayerAccount));
  line += ",0,";
}

// The recipient's account without blanks, its first 34 characters.
void append_recipient_account(std::string& line, const Value& t) {
  const size_t at = line.size();
  append_clean_element(line, t, kRecipientAccount, kCleanAccount);
  if (line.size() - at > 34) line.resize(at + 34);
}

// `line` (cleared first) takes the transfer's line; `s` is scratch space.
void mtc_line(std::string& line, const Value& t, const MtcOptions& o, std::string& s) {
  const std::string_view prefix = o.pl_prefix ? "PL" : "";
  line.clear();
  append_head(line, t, "110,");
  line += '"';
  line += prefix;
  const size_t payer = line.size();
  append_clean_element(line, t, kPayerAccount, kCleanAccount);
  if (o.no_check_digits) line.erase(payer, std::min<size_t>(2, line.size() - payer));
  line += "\",\"";
  line += prefix;
  append_recipient_account(line, t);
  line += "\",\"";
  append_name_and_address(line, t, kPayerName, kPayerAddress, 35, true, s);
  line += "\",\"";
  const size_t party = line.size();
  append_name_and_address(line, t, kRecipientName, kRecipientAddress, 30, false, s);
  upper_from(line, party);
  line += "\",0,";
  append_sort_code(line, text_view(t, kRecipientAccount));
  line += ",\"";
  s.clear();
  append_clean_element(s, t, kTitle, kClean);
  const TransferMessage m = transfer_message(t);
  switch (m.kind) {
    case MessageKind::kSplit:
      append_split_text(line, m, ',', {});
      append_upper(line, std::string_view(s).substr(0, 33));
      break;
    case MessageKind::kTax:
    case MessageKind::kTyped:
      append_message_lines(line, m.message, s);
      break;
    case MessageKind::kTitle: {
      const size_t title = line.size();
      append_lines(line, s, 35, 4, "|");
      upper_from(line, title);
      break;
    }
  }
  line += "\",\"\",\"\",\"";
  append_number(line, m.code);
  line += '"';
}

}  // namespace

WriteResult PRZELMTC(const Value& run, const std::string& variant) {
  MtcOptions o;
  o.no_check_digits = variant == "BETA";
  o.pl_prefix = variant == "PL";
  o.code_page = variant == "1250" ? kCpWindows1250 : variant == "bez PL" ? kCpPlainAscii : kCpUnchanged;
  const FormatSpec spec{"PRZELMTC", variant == "BRE" ? "BRE" : "PLI", kElixirDigits, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    std::string line, scratch;
    for (const Value& t : r.items()) {
      mtc_line(line, t, o, scratch);
      if (!f.line(line, o.code_page)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// InterBRESOK's name field: the name (35), "|", the address words but the
// last two (35), "|", the last two words or the only one (35).
void append_bre_party(std::string& out, const Value& t, int name, int address, std::string& scratch) {
  scratch.clear();
  append_clean_element(scratch, t, name, kClean);
  out += std::string_view(scratch).substr(0, 35);
  out += '|';
  scratch.clear();
  append_clean_element(scratch, t, address, kClean);
  // A cleaned element is trimmed with single blanks between its words.
  const std::string_view a(scratch);
  const size_t last = a.rfind(' ');
  const size_t before = last == std::string_view::npos || last == 0 ? std::string_view::npos : a.rfind(' ', last - 1);
  if (before != std::string_view::npos) out += a.substr(0, before).substr(0, 35);
  out += '|';
  out += a.substr(before == std::string_view::npos ? 0 : before + 1).substr(0, 35);
}

// `line` (cleared first) takes the transfer's line; `s` and `u` are scratch space.
void bre_line(std::string& line, const Value& t, std::string& s, std::string& u) {
  const TransferMessage m = transfer_message(t);
  line.clear();
  append_head(line, t, m.kind == MessageKind::kSplit ? "210," : "110,");
  line += '"';
  append_clean_element(line, t, kPayerAccount, kCleanAccount);
  line += "\",\"";
  append_recipient_account(line, t);
  line += "\",\"";
  append_bre_party(line, t, kPayerName, kPayerAddress, s);
  line += "\",\"";
  append_bre_party(line, t, kRecipientName, kRecipientAddress, s);
  line += "|\",0,";
  append_sort_code(line, text_view(t, kRecipientAccount));
  line += ",\"";
  s.clear();
  append_clean_element(s, t, kTitle, kClean);
  std::erase(s, ':');
  u.clear();
  if (m.kind == MessageKind::kSplit) append_split_text(u, m, ',', s);
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) append_clean(u, m.message, kClean);
  append_lines(line, m.kind == MessageKind::kTitle ? std::string_view(s) : std::string_view(u), 35, 4, "|");
  line += "\",\"\",\"\",\"";
  append_number(line, m.code);
  line += '"';
}

}  // namespace

WriteResult PRZELBREMC(const Value& run) {
  const FormatSpec spec{"PRZELBREMC", "BRE", kElixirDigits, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    std::string line, scratch, second;
    for (const Value& t : r.items()) {
      bre_line(line, t, scratch, second);
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
