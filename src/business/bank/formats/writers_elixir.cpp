// The Elixir-O writers: the Multicash family (PRZELMTC) and InterBRESOK
// (PRZELBREMC), one comma-separated line per transfer, texts in double
// quotes, the lines of a field separated by vertical bars.  A text value
// loses the comma, the double quote, the vertical bar and every byte below
// 0x20, so it never adds a field, a line of a field or a line of the file.
#include <algorithm>
#include <cstring>
#include <string>

#include "business/bank/formats/cleaned_lines.h"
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

// The place of the last blank of `s` before `end`, npos when none.
size_t blank_before(std::string_view s, size_t end) {
  const void* b = end == 0 ? nullptr : memrchr(s.data(), ' ', end);
  return b == nullptr ? std::string_view::npos : size_t(static_cast<const char*>(b) - s.data());
}

// Name lines of `width` each followed by "|" (in upper case with
// `upper_name`), then the address: all words but the last two, "|", the
// last two (one word: the word and "|"; none: "|"), so the field always
// has four parts.  Each is cleaned straight into `out` and cut there.
void append_name_and_address(std::string& out, const Value& t, int name, int address, size_t width, bool upper_name) {
  const size_t at = out.size();
  append_clean_element(out, t, name, kClean);
  mark_lines_in_place(out, at, width, 2, '|');
  if (upper_name) upper_from(out, at);
  const size_t from = out.size();
  append_clean_element(out, t, address, kClean);
  // A cleaned element is trimmed with single blanks between its words.
  const std::string_view a(out.data() + from, out.size() - from);
  const size_t last = blank_before(a, a.size());
  if (last == std::string::npos) {
    out += '|';
    return;
  }
  const size_t before = blank_before(a, last);
  if (before == std::string::npos) {
    out.insert(from, 1, '|');
  } else {
    out[from + before] = '|';
  }
}

// A message already built (tax, typed) cleaned, cut into 4 pieces of 35
// joined by "|" and in upper case, as the title's 4 lines are: cleaned
// into `out`, its first 140 bytes kept and the marks put between them.
void append_message_lines(std::string& out, std::string_view message) {
  const size_t at = out.size();
  append_clean(out, message, kClean);
  if (out.size() - at > 140) out.resize(at + 140);
  upper_from(out, at);
  for (size_t i = 3; i > 0; --i) {
    if (out.size() - at >= i * 35) {
      out.insert(at + i * 35, 1, '|');
    } else {
      out += '|';
    }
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
  // The payer's sort code: characters 3-10 of its account as the line
  // cleans it (only the account's first bytes are cleaned here).
  char code[10 + 32];
  const char* const end = clean_element_first_to(code, text_view(t, kPayerAccount), kCleanAccount, 10);
  const size_t n = std::min<size_t>(10, size_t(end - code));
  line.append(code + std::min<size_t>(2, n), n - std::min<size_t>(2, n));
  line += ",0,";
}

// The end of an Elixir line: two empty texts and the transaction code in quotes.
void append_code(std::string& line, int code) {
  if (code >= 10 && code <= 99) {
    const char end[] = {'"', ',', '"', '"', ',', '"', '"', ',', '"', char('0' + code / 10), char('0' + code % 10), '"'};
    line.append(end, sizeof end);
    return;
  }
  line += "\",\"\",\"\",\"";
  append_number(line, code);
  line += '"';
}

// The recipient's account without blanks, its first 34 characters;
// answers where it begins in `line`.
size_t append_recipient_account(std::string& line, const Value& t) {
  const size_t at = line.size();
  append_clean_element(line, t, kRecipientAccount, kCleanAccount);
  if (line.size() - at > 34) line.resize(at + 34);
  return at;
}

// The sort code (characters 3-10) of the account in `line` from `at` to
// `end`, as the line has it cleaned, appended.
void append_sort_code_of(std::string& line, size_t at, size_t end) {
  const size_t from = std::min(at + 2, end);
  line.append(line, from, std::min<size_t>(8, end - from));
}

// `line` (cleared first) takes the transfer's line.
void mtc_line(std::string& line, const Value& t, const MtcOptions& o) {
  line.clear();
  append_head(line, t, "110,");
  line += '"';
  if (o.pl_prefix) line += "PL";
  const size_t payer = line.size();
  append_clean_element(line, t, kPayerAccount, kCleanAccount);
  if (o.no_check_digits) line.erase(payer, std::min<size_t>(2, line.size() - payer));
  line += "\",\"";
  if (o.pl_prefix) line += "PL";
  const size_t recipient = append_recipient_account(line, t);
  const size_t recipient_end = line.size();
  line += "\",\"";
  append_name_and_address(line, t, kPayerName, kPayerAddress, 35, true);
  line += "\",\"";
  const size_t party = line.size();
  append_name_and_address(line, t, kRecipientName, kRecipientAddress, 30, false);
  upper_from(line, party);
  line += "\",0,";
  append_sort_code_of(line, recipient, recipient_end);
  line += ",\"";
  const TransferMessage m = transfer_message(t);
  const size_t title = line.size();
  switch (m.kind) {
    case MessageKind::kSplit:
      append_split_text(line, m, ',', {}, kClean);
      {
        const size_t text = line.size();
        append_clean_element(line, t, kTitle, kClean);
        if (line.size() - text > 33) line.resize(text + 33);
        upper_from(line, text);
      }
      break;
    case MessageKind::kTax:
    case MessageKind::kTyped:
      append_message_lines(line, m.message);
      break;
    case MessageKind::kTitle:
      // Four lines each followed by "|", the last one's taken off.
      append_clean_element(line, t, kTitle, kClean);
      mark_lines_in_place(line, title, 35, 4, '|');
      line.pop_back();
      upper_from(line, title);
      break;
  }
  append_code(line, m.code);
}

}  // namespace

WriteResult PRZELMTC(const Value& run, const std::string& variant) {
  MtcOptions o;
  o.no_check_digits = variant == "BETA";
  o.pl_prefix = variant == "PL";
  o.code_page = variant == "1250" ? kCpWindows1250 : variant == "bez PL" ? kCpPlainAscii : kCpUnchanged;
  const FormatSpec spec{"PRZELMTC", variant == "BRE" ? "BRE" : "PLI", kElixirDigits, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    std::string line;
    for (const Value& t : r.items()) {
      mtc_line(line, t, o);
      if (!f.line(line, o.code_page)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// InterBRESOK's name field: the name (35), "|", the address words but the
// last two (35), "|", the last two words or the only one (35).
void append_bre_party(std::string& out, const Value& t, int name, int address) {
  const size_t at = out.size();
  append_clean_element(out, t, name, kClean);
  if (out.size() - at > 35) out.resize(at + 35);
  out += '|';
  const size_t from = out.size();
  append_clean_element(out, t, address, kClean);
  // A cleaned element is trimmed with single blanks between its words:
  // the blank before the last two words becomes the "|" (one is put in
  // front of one or two words), each part cut to 35.
  const std::string_view a(out.data() + from, out.size() - from);
  const size_t last = blank_before(a, a.size());
  size_t before = last == std::string_view::npos ? last : blank_before(a, last);
  if (before == std::string_view::npos) {
    out.insert(from, 1, '|');
    before = 0;
  } else if (before > 35) {
    out.erase(from + 35, before - 35);
    before = 35;
  }
  out[from + before] = '|';
  if (out.size() > from + before + 1 + 35) out.resize(from + before + 1 + 35);
}

// The text at `line[at..]` cut there into its 4 lines of 35 joined by
// "|": a text of single blanks (a title that lost no colon beside a blank)
// with one search a line, any other the general way through `scratch`.
void append_bre_lines(std::string& line, size_t at, std::string& scratch) {
  if (single_blanked(std::string_view(line).substr(at))) {
    // Four lines each followed by "|", the last one's taken off.
    mark_lines_in_place(line, at, 35, 4, '|');
    line.pop_back();
    return;
  }
  scratch.assign(line, at);
  line.resize(at);
  append_lines(line, scratch, 35, 4, "|");
}

// InterBRESOK's split payment numbers lose the colon too, as its title does.
constexpr CleanRule kCleanNumbers{",\"|:"};

// `line` (cleared first) takes the transfer's line; `s` is scratch space.
void bre_line(std::string& line, const Value& t, std::string& s) {
  const TransferMessage m = transfer_message(t);
  line.clear();
  append_head(line, t, m.kind == MessageKind::kSplit ? "210," : "110,");
  line += '"';
  append_clean_element(line, t, kPayerAccount, kCleanAccount);
  line += "\",\"";
  const size_t recipient = append_recipient_account(line, t);
  const size_t recipient_end = line.size();
  line += "\",\"";
  append_bre_party(line, t, kPayerName, kPayerAddress);
  line += "\",\"";
  append_bre_party(line, t, kRecipientName, kRecipientAddress);
  line += "|\",0,";
  append_sort_code_of(line, recipient, recipient_end);
  line += ",\"";
  const size_t title = line.size();
  if (m.kind == MessageKind::kTitle) {
    append_clean_element(line, t, kTitle, kClean);
    // The title's colons go (moved over in place).
    char* w = line.data() + title;
    for (const char* p = w; p != line.data() + line.size(); ++p) {
      if (*p != ':') *w++ = *p;
    }
    line.resize(size_t(w - line.data()));
  } else if (m.kind == MessageKind::kSplit) {
    s.clear();
    append_clean_element(s, t, kTitle, kClean);
    std::erase(s, ':');
    append_split_text(line, m, ',', s, kCleanNumbers);
  } else {
    append_clean(line, m.message, kClean);
  }
  append_bre_lines(line, title, s);
  append_code(line, m.code);
}

}  // namespace

WriteResult PRZELBREMC(const Value& run) {
  const FormatSpec spec{"PRZELBREMC", "BRE", kElixirDigits, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    std::string line, scratch;
    for (const Value& t : r.items()) {
      bre_line(line, t, scratch);
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
