// HEUTHES-BASET (PHEUTHES), BASET-POBORY (PHEUTHPOB), MTMS-CITIBANK
// (PMTMSCITI) and the Minibank formats (PMINIBANK, PMINI_IBAN).  A text
// value loses the format's separator (";" or the vertical bar), its quote
// character and every byte below 0x20.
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
    long ordinal = 0;
    for (const Value& t : r.items()) {
      const std::vector<std::string> address = text_lines(clean_element(t, kRecipientAddress, kSemicolonDrop), 32, 2);
      const std::string line =
          std::to_string(++ordinal) + ";" +
          quoted(first(clean_element(t, kRecipientName, kSemicolonDrop), 40) + "|" + address[0] + "|" + address[1]) + ";" +
          clean_element(t, kPayerAccount, kSemicolonDrop) + ";" + clean_element(t, kRecipientAccount, kSemicolonDrop) +
          ";" + zloty_text(amount_grosze(t), '.') + ";;" +
          quoted(joined(text_lines(clean_element(t, kTitle, kSemicolonDrop), 35, 4), "|")) + ";;ZLP;;" +
          quoted(first(clean_element(t, kRecipientBank, kSemicolonDrop), 40)) + ";" + bank_code(t) + ";\"\";" +
          date_text(element(t, kDate), "DDMMYYYY");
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
    long ordinal = 0;
    for (const Value& t : r.items()) {
      const std::vector<std::string> w = words(first(clean_element(t, kRecipientName, kSemicolonDrop), 40));
      const std::string line = std::to_string(++ordinal) + ";" + join_words(w, 1, w.size()) + ";" +
                               (w.empty() ? std::string() : w[0]) + "; ;" +
                               clean_element(t, kRecipientAccount, kSemicolonDrop) + ";" +
                               zloty_text(amount_grosze(t), ',') + ";POBORY;";
      if (!f.line(line)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// MTMS-CITIBANK's lines of one transfer, each its own line.
std::vector<std::pair<std::string, int>> mtms_lines(const Value& t) {
  const std::string payer = no_blanks(clean_element(t, kPayerAccount, {}));
  std::vector<std::pair<std::string, int>> out = {
      {"0", kCpUnchanged}, {"11", kCpUnchanged}, {"1", kCpUnchanged}, {"REF-1", kCpUnchanged}, {"2", kCpUnchanged},
      {payer.size() > 10 ? payer.substr(payer.size() - 10) : payer, kCpUnchanged}, {"3", kCpUnchanged},
      {sort_code(text_element(t, kRecipientAccount)), kCpUnchanged}, {"4", kCpUnchanged},
      {no_blanks(clean_element(t, kRecipientAccount, {})), kCpUnchanged}, {"6", kCpUnchanged}};
  const std::string party = upper(clean_element(t, kRecipientName, {}) + " " + clean_element(t, kRecipientAddress, {}));
  for (const std::string& l : LONG2SHORT(party, 35, 3)) out.emplace_back(l, kCpPlainAscii);
  out.emplace_back("7", kCpUnchanged);
  out.emplace_back(zloty_text(amount_grosze(t), '.'), kCpUnchanged);
  out.emplace_back("8", kCpUnchanged);
  out.emplace_back(date_text(element(t, kDate), "DD/MM/YY"), kCpUnchanged);
  out.emplace_back("9", kCpUnchanged);
  for (const std::string& l : LONG2SHORT(upper(xb::strtran(clean_element(t, kTitle, {}), ":", " ")), 35, 4)) {
    out.emplace_back(l, kCpPlainAscii);
  }
  out.emplace_back("-1", kCpUnchanged);
  return out;
}

}  // namespace

WriteResult PMTMSCITI(const Value& run) {
  const FormatSpec spec{"PMTMSCITI", "imp", 12, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      for (const auto& [line, code_page] : mtms_lines(t)) {
        if (!f.line(line, code_page)) return BodyAnswer::kNil;  // the writer's failure has no answer
      }
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

constexpr std::string_view kBarDrop = "|";

std::string barred(std::string_view s) { return "|" + std::string(s) + "|,"; }

std::string windows(std::string_view s) { return in_code_page(s, kCpWindows1250); }

std::vector<std::string> wbk_parts(std::string_view account) {
  const std::vector<std::string> p = dash_parts(account);
  return {first(part(p, 1), 10), first(part(p, 2), 12), first(part(p, 3), 12), first(part(p, 4), 12),
          first(part(p, 5), 12)};
}

std::vector<std::string> iban_parts(std::string_view account) {
  const std::vector<std::string> d = DZIELKONTO(account);
  return {d[0], "PL" + d[1], d[2], d[3], d[4]};
}

// Minibank-WBK and Minibank-IBAN: 16 values and their control sum.
std::string minibank_line(const Value& t, const Value& head, long ordinal, bool iban) {
  const auto parts = [iban](std::string_view a) { return iban ? iban_parts(a) : wbk_parts(a); };
  const std::vector<std::string> payer = parts(clean_element(head, kPayerAccount, kBarDrop));
  const std::vector<std::string> recipient = parts(clean_element(t, kRecipientAccount, kBarDrop));
  std::string title = first(clean_element(t, kTitle, kBarDrop), 140);
  std::string name = first(clean_element(t, kRecipientName, kBarDrop) + " " + clean_element(t, kRecipientAddress, kBarDrop), 140);
  if (iban) {
    title = windows(title);
    name = windows(name);
  }
  const int64_t g = amount_grosze(t);
  std::vector<Value> values = {Value(1L), Value(ordinal)};
  for (const std::string& p : payer) values.emplace_back(p);
  for (const std::string& p : recipient) values.emplace_back(p);
  values.emplace_back(title);
  values.emplace_back(Value::num(double(g) / 100, 20, 2));
  values.emplace_back("PLN");
  values.emplace_back(name);
  std::string line = "1," + std::to_string(ordinal) + ",";
  for (const std::string& p : payer) line += barred(p);
  for (const std::string& p : recipient) line += barred(p);
  line += barred(title) + zloty_text(g, '.') + "," + barred("PLN") + barred(name);
  return line + std::to_string(CKONTMI(values));
}

// Minibank-UNI: 16 values, an empty one and the control sum of the 16.
std::string uni_line(const Value& t, const Value& head, long ordinal) {
  const auto three = [](long v) { return xb::padl(std::to_string(v), 3); };
  const std::string recipient_name = first(clean_element(t, kRecipientName, kBarDrop), 140);
  const std::string title = first(clean_element(t, kTitle, kBarDrop), 140);
  const std::string party =
      first(clean_element(t, kRecipientName, kBarDrop) + " " + clean_element(t, kRecipientAddress, kBarDrop), 140);
  const bool wages = TYTNETB(clean_element(t, kTitle, {})).find(xb::pl("płace za m-c ")) != std::string::npos;
  const int64_t g = amount_grosze(t);
  const std::vector<std::string> texts = {
      sort_code(clean_element(head, kPayerAccount, kBarDrop)),
      "PL" + no_blanks(clean_element(head, kPayerAccount, kBarDrop)),
      sort_code(clean_element(t, kRecipientAccount, kBarDrop)),
      "PL" + no_blanks(clean_element(t, kRecipientAccount, kBarDrop)),
      windows(recipient_name)};
  const std::string date = date_text(element(t, kDate), "YYYY/MM/DD");
  std::vector<Value> values = {Value(1L), Value(ordinal)};
  for (const std::string& s : texts) values.emplace_back(s);
  values.emplace_back(windows(title));
  values.emplace_back(Value::num(double(g) / 100, 20, 2));
  values.emplace_back("PLN");
  values.emplace_back(windows(party));
  for (int i = 0; i < 3; ++i) values.emplace_back("");
  values.emplace_back(wages ? 1L : 2L);
  values.emplace_back(date);
  std::string line = three(1) + "," + three(ordinal) + ",";
  for (const std::string& s : texts) line += barred(s);
  line += barred(windows(title)) + zloty_text(g, '.') + ",";
  line += barred("PLN") + barred(windows(party)) + barred("") + barred("") + barred("");
  line += std::to_string(wages ? 1 : 2) + "," + barred(date) + barred("");
  return line + std::to_string(CKONTMI(values));
}

}  // namespace

WriteResult PMINIBANK(const Value& run) {
  const FormatSpec spec{"PMINIBANK", "unl", 18, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      if (!f.line(minibank_line(t, first_transfer(r), count + 1, false))) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PMINI_IBAN(const Value& run, const std::string& variant) {
  const bool uni = variant == "uni";
  const FormatSpec spec{"PMINI_IBAN", uni ? "uni" : "unl", 18, true, ""};
  return write_format(run, spec, [uni](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      const std::string line =
          uni ? uni_line(t, first_transfer(r), count + 1) : minibank_line(t, first_transfer(r), count + 1, true);
      if (!f.line(line)) return BodyAnswer::kFalse;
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
