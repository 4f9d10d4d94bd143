// The Elixir-O writers: the Multicash family (PRZELMTC) and InterBRESOK
// (PRZELBREMC), one comma-separated line per transfer, texts in double
// quotes, the lines of a field separated by vertical bars.  A text value
// loses the comma, the double quote, the vertical bar and every byte below
// 0x20, so it never adds a field, a line of a field or a line of the file.
#include <string>

#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/writers.h"
#include "business/bank/transfer.h"

namespace biz::bank {

namespace {

using xb::Value;

constexpr std::string_view kDrop = ",\"|";
constexpr int kElixirDigits = 15;

std::string sort_code_of(const Value& t, int account) { return sort_code(text_element(t, account)); }

// Name lines of `width` each followed by "|", then the address: all words
// but the last two, "|", the last two (one word: the word and "|"; none:
// "|"), so the field always has four parts.
std::string name_and_address(const Value& t, int name, int address, size_t width, bool upper_name) {
  std::string out;
  for (const std::string& l : text_lines(clean_element(t, name, kDrop), width, 2)) out += (upper_name ? upper(l) : l) + "|";
  const std::vector<std::string> w = words(clean_element(t, address, kDrop));
  if (w.size() > 1) return out + join_words(w, 0, w.size() - 2) + "|" + join_words(w, w.size() - 2, w.size());
  if (w.size() == 1) return out + w[0] + "|";
  return out + "|";
}

// A message already built (tax, typed) cut into 4 lines of 35 joined by "|",
// as the title's 4 lines are.
std::string message_lines(std::string_view message) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < 4; ++i) lines.push_back(i * 35 < message.size() ? std::string(message.substr(i * 35, 35)) : "");
  return joined(lines, "|");
}

struct MtcOptions {
  bool no_check_digits = false, pl_prefix = false;
  int code_page = kCpUnchanged;
};

std::string mtc_line(const Value& t, const MtcOptions& o) {
  const int64_t g = amount_grosze(t);
  const std::string prefix = o.pl_prefix ? "PL" : "";
  std::string payer = no_blanks(clean_element(t, kPayerAccount, kDrop));
  if (o.no_check_digits) payer = payer.size() > 2 ? payer.substr(2) : std::string();
  std::string line = "110," + date_text(element(t, kDate), "YYYYMMDD") + "," + std::to_string(g) + "," +
                     sort_code_of(t, kPayerAccount) + ",0,";
  line += quoted(prefix + payer) + ",";
  line += quoted(prefix + first(no_blanks(clean_element(t, kRecipientAccount, kDrop)), 34)) + ",";
  line += quoted(name_and_address(t, kPayerName, kPayerAddress, 35, true)) + ",";
  line += quoted(upper(name_and_address(t, kRecipientName, kRecipientAddress, 30, false))) + ",";
  line += "0," + sort_code_of(t, kRecipientAccount) + ",";
  const std::string title = clean_element(t, kTitle, kDrop);
  const TransferMessage m = transfer_message(t);
  switch (m.kind) {
    case MessageKind::kSplit:
      line += quoted(split_text(m, ',', first(upper(title), 33)));
      break;
    case MessageKind::kTax:
    case MessageKind::kTyped:
      line += quoted(message_lines(upper(clean(m.message, kDrop))));
      break;
    case MessageKind::kTitle:
      line += quoted(upper(joined(text_lines(title, 35, 4), "|")));
      break;
  }
  return line + ",\"\",\"\"," + quoted(std::to_string(m.code));
}

}  // namespace

WriteResult PRZELMTC(const Value& run, const std::string& variant) {
  MtcOptions o;
  o.no_check_digits = variant == "BETA";
  o.pl_prefix = variant == "PL";
  o.code_page = variant == "1250" ? kCpWindows1250 : variant == "bez PL" ? kCpPlainAscii : kCpUnchanged;
  const FormatSpec spec{"PRZELMTC", variant == "BRE" ? "BRE" : "PLI", kElixirDigits, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      if (!f.line(mtc_line(t, o), o.code_page)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// InterBRESOK's name field: the name (35), "|", the address words but the
// last two (35), "|", the last two words or the only one (35).
std::string bre_party(const Value& t, int name, int address) {
  const std::vector<std::string> w = words(clean_element(t, address, kDrop));
  const std::string head = w.size() > 1 ? join_words(w, 0, w.size() - 2) : std::string();
  const std::string tail = w.size() > 1 ? join_words(w, w.size() - 2, w.size()) : join_words(w, 0, w.size());
  return first(clean_element(t, name, kDrop), 35) + "|" + first(head, 35) + "|" + first(tail, 35);
}

std::string bre_line(const Value& t) {
  const int64_t g = amount_grosze(t);
  const TransferMessage m = transfer_message(t);
  std::string line = std::string(m.kind == MessageKind::kSplit ? "210," : "110,") +
                     date_text(element(t, kDate), "YYYYMMDD") + "," + std::to_string(g) + "," +
                     sort_code_of(t, kPayerAccount) + ",0,";
  line += quoted(no_blanks(clean_element(t, kPayerAccount, kDrop))) + ",";
  line += quoted(first(no_blanks(clean_element(t, kRecipientAccount, kDrop)), 34)) + ",";
  line += quoted(bre_party(t, kPayerName, kPayerAddress)) + ",";
  line += quoted(bre_party(t, kRecipientName, kRecipientAddress) + "|") + ",";
  line += "0," + sort_code_of(t, kRecipientAccount) + ",";
  const std::string title = BEZ(clean_element(t, kTitle, kDrop), ':');
  std::string message = title;
  if (m.kind == MessageKind::kSplit) message = split_text(m, ',', title);
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) message = clean(m.message, kDrop);
  line += quoted(joined(text_lines(message, 35, 4), "|"));
  return line + ",\"\",\"\"," + quoted(std::to_string(m.code));
}

}  // namespace

WriteResult PRZELBREMC(const Value& run) {
  const FormatSpec spec{"PRZELBREMC", "BRE", kElixirDigits, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      if (!f.line(bre_line(t))) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
