// HEUTHES-BASET (PHEUTHES), BASET-POBORY (PHEUTHPOB) and MTMS-CITIBANK
// (PMTMSCITI).  A text value loses the format's separator (";"), its quote
// character and every byte below 0x20.  `register_writers` hands the first
// group's writers to the export driver.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/cleaned_lines.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/writers.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using std::string_view_literals::operator""sv;
using xb::Value;

constexpr std::string_view kSemicolonDrop = ";\"|";
constexpr CleanRule kSemicolonClean{kSemicolonDrop};

std::string bank_code(const Value& t) {
  const std::string a = clean_element(t, kPayerAccount, kSemicolonDrop);
  return zero_padded(a.substr(0, a.find('-')), 8);
}

// The header block of the GRYFBANK formats: every line ends with CR LF and
// the line writer adds one more, so an empty line follows.
std::string header_block(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// `s` (cleared first) takes element `n` cleaned of the separator and quotes.
void clean_into(std::string& s, const Value& t, int n) {
  s.clear();
  append_clean_element(s, t, n, kSemicolonClean);
}

// The recipient's account, ";" and the amount with `point`.
void append_recipient_and_amount(std::string& line, const Value& t, char point) {
  append_clean_element(line, t, kRecipientAccount, kSemicolonClean);
  line += ';';
  append_zloty(line, amount_grosze(t), point);
}

// Element `n` cleaned and appended, its first `most` bytes kept.
void append_first(std::string& line, const Value& t, int n, size_t most) {
  const size_t at = line.size();
  append_clean_element(line, t, n, kSemicolonClean);
  if (line.size() - at > most) line.resize(at + most);
}

// Element `n` cleaned and appended as its first `n_lines` lines wrapped at
// `width`, each after `mark` when `mark_first`, else between them.
void append_marked_lines(std::string& line, const Value& t, int n, size_t width, size_t n_lines, bool mark_first) {
  if (mark_first) line += '|';
  const size_t at = line.size();
  append_clean_element(line, t, n, kSemicolonClean);
  // Each line is followed by the mark: the last one goes.
  mark_lines_in_place(line, at, width, n_lines, '|');
  line.pop_back();
}

// A transfer line of HEUTHES-BASET.
void heuthes_line(std::string& line, const Value& t, long ordinal) {
  line.clear();
  append_number(line, ordinal);
  line += ";\""sv;
  append_first(line, t, kRecipientName, 40);
  append_marked_lines(line, t, kRecipientAddress, 32, 2, true);
  line += "\";"sv;
  const size_t payer = line.size();
  append_clean_element(line, t, kPayerAccount, kSemicolonClean);
  const std::string_view account = std::string_view(line).substr(payer);
  const std::string code = zero_padded(account.substr(0, account.find('-')), 8);
  line += ';';
  append_recipient_and_amount(line, t, '.');
  line += ";;\""sv;
  append_marked_lines(line, t, kTitle, 35, 4, false);
  line += "\";;ZLP;;\""sv;
  append_first(line, t, kRecipientBank, 40);
  line += "\";"sv;
  line += code;
  line += ";\"\";"sv;
  append_date(line, element(t, kDate), "DDMMYYYY");
}

// A transfer line of BASET-POBORY: the name's first 40 bytes as its words
// but the first, then the first word.
void pobory_line(std::string& line, const Value& t, long ordinal, std::string& s) {
  line.clear();
  append_number(line, ordinal);
  line += ';';
  clean_into(s, t, kRecipientName);
  // A cleaned element is trimmed with single blanks between its words.
  const std::string_view name = xb::rtrim(std::string_view(s).substr(0, 40));
  const size_t blank = name.find(' ');
  if (blank != std::string_view::npos) line += name.substr(blank + 1);
  line += ';';
  line += name.substr(0, blank);
  line += "; ;"sv;
  append_recipient_and_amount(line, t, ',');
  line += ";POBORY;"sv;
}

}  // namespace

WriteResult PHEUTHES(const Value& run) {
  const FormatSpec spec{"PHEUTHES", "imp", 15, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    const std::string refusal = total_refusal(r, r.items().size(), 15, "PHEUTHES", &total);
    if (!refusal.empty()) return refused(refusal);
    const std::string payer = clean_element(head, kPayerAccount, {});
    // "ZLECEŃ" ends in the byte 0xD1, the letter in Windows-1250, written as it is.
    if (!f.line(header_block({"GRYFBANK PAKIET ZLECE\xd1", "NB=" + clean_element(head, kPayerBank, {}),
                              "NRB=" + payer, "NF=" + clean_element(head, kPayerName, {}),
                              "AF=" + clean_element(head, kPayerAddress, {}), "NKF=" + payer,
                              "LT=" + xb::padl(std::to_string(r.items().size()), 10),
                              "ST=" + in_picture(total, "9999999999999.99")}))) {
      return BodyAnswer::kFalse;
    }
    std::string line;
    for (const Value& t : r.items()) {
      heuthes_line(line, t, count + 1);
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PHEUTHPOB(const Value& run) {
  const FormatSpec spec{"PHEUTHPOB", "txt", 15, false, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    const Value& head = first_transfer(r);
    int64_t total = 0;
    const std::string refusal = total_refusal(r, r.items().size(), 15, "PHEUTHPOB", &total);
    if (!refusal.empty()) return refused(refusal);
    if (!f.line(header_block({"GRYFBANK PAKIET TRANSAKCJI", "NB=" + clean_element(head, kPayerBank, {}),
                              "NRB=" + bank_code(head), "NF=" + clean_element(head, kPayerName, {}),
                              "AF=" + clean_element(head, kPayerAddress, {}),
                              "NKF=" + clean_element(head, kPayerAccount, {}), "TP=POBORY",
                              "DATA=" + date_text(element(head, kDate), "DD/MM/YYYY"),
                              "LT=" + xb::padl(std::to_string(r.items().size()), 10),
                              "ST=" + in_picture(total, "9999999999999,99"),
                              "TEKST=" + upper(clean_element(head, kTitle, {}))}))) {
      return BodyAnswer::kFalse;
    }
    std::string line, scratch;
    for (const Value& t : r.items()) {
      pobory_line(line, t, count + 1, scratch);
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// LONG2SHORT's `n` lines of `width` of the text, each appended to `out` as
// a line (not yet turned into plain ASCII: the caller turns all of them at
// once).  The text was cleaned of every byte below 0x20, so it holds no CR
// or LF; one without a leading blank or the soft line end 0x8d is cut in
// place (its lines then have no blank at either end to keep), by one
// search a line when it is `single_blanks` (trimmed, one blank between its
// words, as a cleaning leaves it).
void mtms_text_lines(std::string& out, const std::string& text, size_t width, size_t n, bool single_blanks) {
  const bool plain =
      (text.empty() || text[0] != ' ') && (text.empty() || std::memchr(text.data(), 0x8d, text.size()) == nullptr);
  if (!plain) {
    for (const std::string& l : LONG2SHORT(text, width, n)) {
      out += l;
      out += "\r\n"sv;
    }
    return;
  }
  // The cut lines are filled with blanks to the width.
  const auto put = [&out, width](std::string_view l) {
    // The blanks to the width and the CR LF, taken from one run of them.
    static constexpr std::string_view kPad = "                                                                \r\n";
    l = l.substr(0, width);
    out += l;
    const size_t blanks = width - l.size();
    if (blanks + 2 <= kPad.size()) {
      out += kPad.substr(kPad.size() - 2 - blanks);
      return;
    }
    out.append(blanks, ' ');
    out += "\r\n"sv;
  };
  if (single_blanks) {
    each_cleaned_line(text, width, n, put);
  } else {
    for_each_line(text, width, n, put);
  }
}

// MTMS-CITIBANK's lines of one transfer, each its own line, appended to `o`
// and written to the file as one piece.
bool mtms_lines(ExportFile& f, const Value& t, std::string& s, std::string& u, std::string& o) {
  const auto put = [&o](std::string_view l) {
    o += l;
    o += "\r\n"sv;
  };
  o.assign("0\r\n11\r\n1\r\nREF-1\r\n2\r\n"sv);
  // An account cleaned of its control bytes, then without blanks, is its
  // bytes above 0x20 (`account_chars_to`).
  const std::string_view payer = text_view(t, kPayerAccount);
  u.resize(payer.size() + 16);
  const std::string_view digits(u.data(), size_t(account_chars_to(u.data(), payer) - u.data()));
  put(digits.substr(digits.size() > 10 ? digits.size() - 10 : 0));
  o += "3\r\n"sv;
  // The sort code is characters 3-10 of the account as its own value has it.
  const std::string_view recipient = text_view(t, kRecipientAccount);
  u.resize(recipient.size() + 16);
  const std::string_view account(u.data(), size_t(account_chars_to(u.data(), recipient) - u.data()));
  o += account.substr(std::min<size_t>(2, account.size()), 8);
  o += "\r\n4\r\n"sv;
  o += account;
  o += "\r\n6\r\n"sv;
  s.clear();
  append_clean_element(s, t, kRecipientName, kCleanControls);
  const bool named = !s.empty();
  s += ' ';
  const size_t address = s.size();
  append_clean_element(s, t, kRecipientAddress, kCleanControls);
  const bool single_blanks = named && s.size() > address;
  upper_from(s, 0);
  const size_t lines = o.size();
  mtms_text_lines(o, s, 35, 3, single_blanks);
  code_page_in_place(o.data() + lines, o.size() - lines, kCpPlainAscii);
  o += "7\r\n"sv;
  append_zloty(o, amount_grosze(t), '.');
  o += "\r\n8\r\n"sv;
  append_date(o, element(t, kDate), "DD/MM/YY");
  o += "\r\n9\r\n"sv;
  s.clear();
  append_clean_element(s, t, kTitle, kCleanControls);
  // A colon made a blank may leave two blanks side by side or one at an end.
  const bool colon = !s.empty() && std::memchr(s.data(), ':', s.size()) != nullptr;
  if (colon) std::replace(s.begin(), s.end(), ':', ' ');
  upper_from(s, 0);
  const size_t title = o.size();
  mtms_text_lines(o, s, 35, 4, !colon);
  code_page_in_place(o.data() + title, o.size() - title, kCpPlainAscii);
  o += "-1\r\n"sv;
  return f.bytes(o);
}

}  // namespace

WriteResult PMTMSCITI(const Value& run) {
  const FormatSpec spec{"PMTMSCITI", "imp", 12, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    std::string s, u, o;
    for (const Value& t : r.items()) {
      if (!mtms_lines(f, t, s, u, o)) return BodyAnswer::kNil;  // the writer's failure has no answer
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

void register_writers() {
  const auto reg = [](const char* name, std::function<WriteResult(const Value&, const std::string&)> fn) {
    register_bank_writer(name, [fn](const Value& run, const Standard& row, int, const Value&) {
      return fn(run, row.variant);
    });
  };
  reg("PRZELMTC", PRZELMTC);
  reg("PRZELBREMC", [](const Value& r, const std::string&) { return PRZELBREMC(r); });
  reg("PRZELZORBA", [](const Value& r, const std::string&) { return PRZELZORBA(r); });
  reg("PRZELBGZ", [](const Value& r, const std::string&) { return PRZELBGZ(r); });
  reg("PRZELNOVUM", [](const Value& r, const std::string&) { return PRZELNOVUM(r); });
  reg("PVIDEOTEL", PVIDEOTEL);
  reg("PHEUTHES", [](const Value& r, const std::string&) { return PHEUTHES(r); });
  reg("PHEUTHPOB", [](const Value& r, const std::string&) { return PHEUTHPOB(r); });
  reg("PMTMSCITI", [](const Value& r, const std::string&) { return PMTMSCITI(r); });
  reg("PMINIBANK", [](const Value& r, const std::string&) { return PMINIBANK(r); });
  reg("PMINI_IBAN", PMINI_IBAN);
  reg("PNETBANK", [](const Value& r, const std::string&) { return PNETBANK(r); });
}

}  // namespace biz::bank
