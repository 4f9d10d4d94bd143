// HEUTHES-BASET (PHEUTHES), BASET-POBORY (PHEUTHPOB), MTMS-CITIBANK
// (PMTMSCITI) and the Minibank formats (PMINIBANK, PMINI_IBAN).  A text
// value loses the format's separator (";" or the vertical bar), its quote
// character and every byte below 0x20.
#include <algorithm>
#include <array>
#include <string>

#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/writers.h"
#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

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
void append_recipient_and_amount(std::string& line, const Value& t, char point, std::string& s) {
  clean_into(s, t, kRecipientAccount);
  line += s;
  line += ';';
  append_zloty(line, amount_grosze(t), point);
}

// A transfer line of HEUTHES-BASET; `s` is scratch space.
void heuthes_line(std::string& line, const Value& t, long ordinal, std::string& s) {
  line.clear();
  append_number(line, ordinal);
  line += ";\"";
  clean_into(s, t, kRecipientName);
  line += std::string_view(s).substr(0, 40);
  clean_into(s, t, kRecipientAddress);
  for_each_line(s, 32, 2, [&line](std::string_view l) {
    line += '|';
    line += l;
  });
  line += "\";";
  clean_into(s, t, kPayerAccount);
  line += s;
  const std::string_view bank = std::string_view(s).substr(0, s.find('-'));
  const std::string code = zero_padded(bank, 8);
  line += ';';
  append_recipient_and_amount(line, t, '.', s);
  line += ";;\"";
  clean_into(s, t, kTitle);
  append_lines(line, s, 35, 4, "|");
  line += "\";;ZLP;;\"";
  clean_into(s, t, kRecipientBank);
  line += std::string_view(s).substr(0, 40);
  line += "\";";
  line += code;
  line += ";\"\";";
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
  line += "; ;";
  append_recipient_and_amount(line, t, ',', s);
  line += ";POBORY;";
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
    std::string line, scratch;
    for (const Value& t : r.items()) {
      heuthes_line(line, t, count + 1, scratch);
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
// a line in plain ASCII.  A text without a leading blank or line ends is
// cut in place (its lines then have no blank at either end to keep).
void mtms_text_lines(std::string& out, const std::string& text, size_t width, size_t n) {
  const bool plain = (text.empty() || text[0] != ' ') &&
                     std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\x8d'; });
  const auto put = [&out](std::string_view l, size_t blanks) {
    append_in_code_page(out, l, kCpPlainAscii);
    out.append(blanks, ' ');
    out += "\r\n";
  };
  if (!plain) {
    for (const std::string& l : LONG2SHORT(text, width, n)) put(l, 0);
    return;
  }
  // The cut lines are filled with blanks to the width.
  for_each_line(text, width, n, [&put, width](std::string_view l) {
    put(l.substr(0, width), width - std::min(width, l.size()));
  });
}

// MTMS-CITIBANK's lines of one transfer, each its own line, appended to `o`
// and written to the file as one piece.
bool mtms_lines(ExportFile& f, const Value& t, std::string& s, std::string& u, std::string& o) {
  const auto put = [&o](std::string_view l) {
    o += l;
    o += "\r\n";
  };
  o.assign("0\r\n11\r\n1\r\nREF-1\r\n2\r\n");
  s.clear();
  append_clean_element(s, t, kPayerAccount, kCleanControls);
  u.clear();
  append_no_blanks(u, s);
  put(std::string_view(u).substr(u.size() > 10 ? u.size() - 10 : 0));
  o += "3\r\n";
  append_sort_code(o, text_view(t, kRecipientAccount));
  o += "\r\n4\r\n";
  s.clear();
  append_clean_element(s, t, kRecipientAccount, kCleanControls);
  append_no_blanks(o, s);
  o += "\r\n6\r\n";
  s.clear();
  append_clean_element(s, t, kRecipientName, kCleanControls);
  s += ' ';
  append_clean_element(s, t, kRecipientAddress, kCleanControls);
  upper_from(s, 0);
  mtms_text_lines(o, s, 35, 3);
  o += "7\r\n";
  append_zloty(o, amount_grosze(t), '.');
  o += "\r\n8\r\n";
  append_date(o, element(t, kDate), "DD/MM/YY");
  o += "\r\n9\r\n";
  s.clear();
  append_clean_element(s, t, kTitle, kCleanControls);
  std::replace(s.begin(), s.end(), ':', ' ');
  upper_from(s, 0);
  mtms_text_lines(o, s, 35, 4);
  o += "-1\r\n";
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

namespace {

constexpr std::string_view kBarDrop = "|";
constexpr CleanRule kBarClean{kBarDrop};

std::vector<std::string> wbk_parts(std::string_view account) {
  const std::vector<std::string> p = dash_parts(account);
  return {first(part(p, 1), 10), first(part(p, 2), 12), first(part(p, 3), 12), first(part(p, 4), 12),
          first(part(p, 5), 12)};
}

std::vector<std::string> iban_parts(std::string_view account) {
  const std::vector<std::string> d = DZIELKONTO(account);
  return {d[0], "PL" + d[1], d[2], d[3], d[4]};
}

// "|" + value + "|," appended.
void append_barred(std::string& out, std::string_view s) {
  out += '|';
  out += s;
  out += "|,";
}

// What a Minibank line reuses from one transfer to the next.
struct MinibankScratch {
  std::string title, name, converted, account, parts;
};

// A transfer's account in the five parts of `wbk_parts` or `iban_parts`,
// as views into `s.account` and `s.parts` (no string of its own each).
std::array<std::string_view, 5> account_parts(const Value& t, bool iban, MinibankScratch& s) {
  s.account.clear();
  append_clean_element(s.account, t, kRecipientAccount, kBarClean);
  if (!iban) {
    return {dash_part(s.account, 1).substr(0, 10), dash_part(s.account, 2).substr(0, 12),
            dash_part(s.account, 3).substr(0, 12), dash_part(s.account, 4).substr(0, 12),
            dash_part(s.account, 5).substr(0, 12)};
  }
  // DZIELKONTO's parts, the check digits after "PL".
  s.parts.assign("PL");
  append_no_blanks(s.parts, s.account);
  const std::string_view a = std::string_view(s.parts).substr(2);
  const auto piece = [a](size_t from, size_t n) { return from < a.size() ? a.substr(from, n) : std::string_view(); };
  return {piece(2, 8), std::string_view(s.parts).substr(0, 2 + std::min<size_t>(2, a.size())), piece(10, 12),
          piece(22, 4), std::string_view()};
}

// `s` in Windows-1250 (through `scratch`).
void to_windows(std::string& s, std::string& scratch) {
  scratch.clear();
  append_in_code_page(scratch, s, kCpWindows1250);
  s.swap(scratch);
}

// The cleaned element `n`, its first 140 bytes.
void first_140(std::string& out, const Value& t, int n) {
  out.clear();
  append_clean_element(out, t, n, kBarClean);
  if (out.size() > 140) out.resize(140);
}

// The recipient's name, a blank and the address, the first 140 bytes.
void minibank_party(std::string& out, const Value& t) {
  out.clear();
  append_clean_element(out, t, kRecipientName, kBarClean);
  out += ' ';
  append_clean_element(out, t, kRecipientAddress, kBarClean);
  if (out.size() > 140) out.resize(140);
}

// Minibank-WBK and Minibank-IBAN: 16 values and their control sum; `payer`
// holds the payer's parts of the run.
void minibank_line(std::string& line, const Value& t, const std::vector<std::string>& payer, long ordinal, bool iban,
                   MinibankScratch& s) {
  const std::array<std::string_view, 5> recipient = account_parts(t, iban, s);
  first_140(s.title, t, kTitle);
  minibank_party(s.name, t);
  if (iban) {
    to_windows(s.title, s.converted);
    to_windows(s.name, s.converted);
  }
  const int64_t g = amount_grosze(t);
  ControlSum sum;
  sum.add(1.0);
  sum.add(double(ordinal));
  line.assign("1,");
  append_number(line, ordinal);
  line += ',';
  for (const std::string& p : payer) {
    sum.add(std::string_view(p));
    append_barred(line, p);
  }
  for (const std::string_view p : recipient) {
    sum.add(p);
    append_barred(line, p);
  }
  sum.add(std::string_view(s.title));
  sum.add(double(g) / 100);
  sum.add(std::string_view("PLN"));
  sum.add(std::string_view(s.name));
  append_barred(line, s.title);
  append_zloty(line, g, '.');
  line += ',';
  append_barred(line, "PLN");
  append_barred(line, s.name);
  append_number(line, sum.value());
}

// Minibank-UNI: 16 values, an empty one and the control sum of the 16;
// `payer` holds the payer's sort code and "PL" account of the run.
void uni_line(std::string& line, const Value& t, const std::vector<std::string>& payer, long ordinal,
              MinibankScratch& s) {
  // PADL(n, 3): blanks in front, or its first three digits from 1000 on.
  const auto three = [&line](long v) {
    const size_t at = line.size();
    append_number(line, v);
    if (line.size() - at < 3) line.insert(at, 3 - (line.size() - at), ' ');
    line.resize(at + 3);
  };
  // The title's words are searched in it before its double quotes are
  // doubled and its commas quoted (TYTNETB): neither adds or splits a word.
  static const std::string kWages = xb::pl("płace za m-c ");
  s.parts.clear();
  append_clean_element(s.parts, t, kTitle, kCleanControls);
  const bool wages = s.parts.find(kWages) != std::string::npos;
  const int64_t g = amount_grosze(t);
  s.account.clear();
  append_clean_element(s.account, t, kRecipientAccount, kBarClean);
  const std::string_view account(s.account);
  std::string& recipient_account = s.parts;
  recipient_account.assign("PL");
  append_no_blanks(recipient_account, account);
  first_140(s.name, t, kRecipientName);
  to_windows(s.name, s.converted);
  ControlSum sum;
  sum.add(1.0);
  sum.add(double(ordinal));
  line.clear();
  three(1);
  line += ',';
  three(ordinal);
  line += ',';
  const std::string code = sort_code(account);
  for (std::string_view text : {std::string_view(payer[0]), std::string_view(payer[1]), std::string_view(code),
                                std::string_view(recipient_account), std::string_view(s.name)}) {
    sum.add(text);
    append_barred(line, text);
  }
  first_140(s.title, t, kTitle);
  to_windows(s.title, s.converted);
  minibank_party(s.name, t);
  to_windows(s.name, s.converted);
  std::string date;
  append_date(date, element(t, kDate), "YYYY/MM/DD");
  sum.add(std::string_view(s.title));
  sum.add(double(g) / 100);
  sum.add(std::string_view("PLN"));
  sum.add(std::string_view(s.name));
  for (int i = 0; i < 3; ++i) sum.add(std::string_view());
  sum.add(wages ? 1.0 : 2.0);
  sum.add(std::string_view(date));
  append_barred(line, s.title);
  append_zloty(line, g, '.');
  line += ',';
  append_barred(line, "PLN");
  append_barred(line, s.name);
  for (int i = 0; i < 3; ++i) append_barred(line, "");
  line += wages ? "1," : "2,";
  append_barred(line, date);
  append_barred(line, "");
  append_number(line, sum.value());
}

}  // namespace

namespace {

enum class Minibank { kWbk, kIban, kUni };

WriteResult minibank(const Value& run, Minibank kind) {
  const bool uni = kind == Minibank::kUni;
  const FormatSpec spec{kind == Minibank::kWbk ? "PMINIBANK" : "PMINI_IBAN", uni ? "uni" : "unl", 18, true, ""};
  return write_format(run, spec, [kind, uni](ExportFile& f, const Value& r, long& count) {
    const std::string payer_account = clean_element(first_transfer(r), kPayerAccount, kBarDrop);
    std::vector<std::string> payer;
    if (uni) {
      payer = {sort_code(payer_account), "PL" + no_blanks(payer_account)};
    } else {
      payer = kind == Minibank::kWbk ? wbk_parts(payer_account) : iban_parts(payer_account);
    }
    std::string line;
    MinibankScratch scratch;
    for (const Value& t : r.items()) {
      if (uni) {
        uni_line(line, t, payer, count + 1, scratch);
      } else {
        minibank_line(line, t, payer, count + 1, kind == Minibank::kIban, scratch);
      }
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace

WriteResult PMINIBANK(const Value& run) { return minibank(run, Minibank::kWbk); }

WriteResult PMINI_IBAN(const Value& run, const std::string& variant) {
  return minibank(run, variant == "uni" ? Minibank::kUni : Minibank::kIban);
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
