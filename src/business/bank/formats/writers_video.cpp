// VideoTEL (PVIDEOTEL: values in double quotes separated by blanks) and
// NetBank (PNETBANK: 58 comma-separated fields).  A text value loses the
// format's quote character (VideoTEL doubles it where the format does),
// NetBank's comma, and every byte below 0x20.
#include <algorithm>
#include <string>

#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/part2_writers.h"
#include "business/bank/formats/writers.h"
#include "business/bank/transfer.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

constexpr std::string_view kVideoSeparator = "???";

// The pieces that are not empty, with "???" between them.
std::string pieces(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += kVideoSeparator;
    out += p;
  }
  return out;
}

// Characters 1-35, 36-70, 71-105 and 106-140 of the message.  With its
// double quotes doubled, a piece never ends between the two quotes of a
// pair (it ends before the pair, one character short), so the "???"
// between pieces never splits an escaped quote and closes the value.
std::vector<std::string> message_pieces(std::string_view m, bool doubled) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (int i = 0; i < 4 && pos < m.size(); ++i) {
    size_t n = std::min<size_t>(35, m.size() - pos);
    if (doubled && pos + n < m.size()) {
      size_t quotes = 0;
      while (quotes < n && m[pos + n - 1 - quotes] == '"') ++quotes;
      if (quotes % 2) --n;
    }
    out.emplace_back(m.substr(pos, n));
    pos += n;
  }
  return out;
}

struct VideoOptions {
  bool plain = false;     // without Polish letters: quotes removed, code page 4
  bool millenet = false;
  bool ipko = false;
};

std::string prepared(std::string_view text, const VideoOptions& o, bool recipient_name) {
  const std::string t = clean(text);
  if (!o.plain) return USZY2(t);
  std::string out = BEZ(t, '"');
  return recipient_name ? BEZ(out, '-') : out;
}

std::string video_line(const Value& t, const VideoOptions& o) {
  const int64_t g = amount_grosze(t);
  const std::string name6(xb::alltrim(clean_element(t, kRecipientName, {})));
  const std::string recipient = prepared(
      (name6.size() < 34 ? xb::padr(name6, 34) : name6) + " " + std::string(xb::alltrim(clean_element(t, kRecipientAddress, {}))),
      o, true);
  const std::vector<std::string> rl = text_lines(recipient, 34, 3);
  std::string line = quoted(xb::rtrim(first(prepared(text_element(t, kRecipientBank), o, false), 35))) + " ";
  line += quoted(pieces(rl)) + " ";
  line += quoted(xb::rtrim(first(prepared(text_element(t, kRecipientAccount), o, false), 35))) + " ";
  line += std::string(o.millenet ? "1" : "75") + " " + zloty_text(g, '.') + " ";
  line += quoted(first(prepared(text_element(t, kPayerBank), o, false), 35)) + " ";
  line += quoted(pieces(text_lines(prepared(std::string(xb::alltrim(text_element(t, kPayerName))), o, false), 34, 3))) + " ";
  line += quoted(first(prepared(text_element(t, kPayerAccount), o, false), 35)) + " ";
  const TransferMessage m = transfer_message(t);
  const std::string title = prepared(text_element(t, kTitle), o, false);
  std::string message = title;
  if (m.kind == MessageKind::kSplit) message = split_text(m, '.', title);
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) message = prepared(m.message, o, false);
  line += quoted(pieces(message_pieces(message, !o.plain))) + " " + quoted("PLN");
  if (o.ipko) {
    line += " " + quoted(rl[0]) + "  " + quoted(rl[0]) + "  \"\" ";
    line += m.kind == MessageKind::kSplit ? std::string("\" VAT53\"") : quoted("ZurEREZ") + " ";
  } else {
    line += " " + quoted(rl[0]) + " " + quoted(pieces({rl[1], rl[2]})) + " " + quoted("N") + " " + quoted("QZ-ZEVA") + " ";
  }
  return line;
}

}  // namespace

WriteResult PVIDEOTEL(const Value& run, const std::string& variant) {
  VideoOptions o;
  o.millenet = variant == "MilleNet";
  o.ipko = variant == "iPKO";
  o.plain = variant == "bez PL" || o.ipko;
  const FormatSpec spec{"PVIDEOTEL", "imp", 15, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    for (const Value& t : r.items()) {
      if (!f.line(video_line(t, o), o.plain ? kCpPlainAscii : kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

constexpr std::string_view kNetDrop = ",\"";

// What a NetBank line reuses from one transfer to the next.
struct NetScratch {
  std::string title, name, address, account;
};

// The line of 58 comma-separated fields; `customer` is the code of the
// current customer (current_customer_code), taken once a run.
void netbank_line(std::string& line, const Value& t, std::string_view customer, NetScratch& s) {
  static const std::string kPayment = xb::pl("zapłaty za"), kWages = xb::pl("płace za m-c ");
  const int64_t g = amount_grosze(t);
  // Quotes and commas leave a value rather than being escaped into new fields.
  s.title.clear();
  append_clean_element(s.title, t, kTitle, kNetDrop);
  const bool payment = s.title.find(kPayment) != std::string::npos || s.title.empty();
  const bool wages = !payment && s.title.find(kWages) != std::string::npos;
  // Cleaned elements are trimmed with single blanks between their words.
  s.name.clear();
  append_clean_element(s.name, t, kRecipientName, kNetDrop);
  const std::string_view reference = payment ? customer
                                     : wages  ? std::string_view(s.name).substr(0, s.name.find(' '))
                                              : std::string_view();
  s.address.clear();
  append_clean_element(s.address, t, kRecipientAddress, kNetDrop);
  line.clear();
  size_t field = 0;
  const auto at = [&line, &field](size_t n) {
    for (; field < n; ++field) line += ',';
  };
  const auto quoted_at = [&](size_t n, std::string_view v) {
    at(n);
    line += '"';
    line += v;
    line += '"';
  };
  at(2);
  for (int account : {kPayerAccount, kRecipientAccount}) {
    s.account.clear();
    append_clean_element(s.account, t, account, kNetDrop);
    line += '"';
    append_no_blanks(line, s.account);
    line += "\",";
    ++field;
  }
  append_zloty(line, g, '.');
  line += ",111,";
  append_date(line, element(t, kDate), "YYYYMMDD");
  line += ",1,1";
  field = 8;
  if (payment) line += ",593,43";
  if (wages) line += ",559,60";
  if (payment || wages) field = 10;
  size_t n = 11;
  for_each_line(s.title, 30, 4, [&](std::string_view l) {
    if (!l.empty()) quoted_at(n, l);
    ++n;
  });
  const std::string_view a(s.address);
  const size_t last = a.rfind(' ');
  const size_t before = last == std::string_view::npos || last == 0 ? std::string_view::npos : a.rfind(' ', last - 1);
  const size_t two = before == std::string_view::npos ? 0 : before + 1;  // where the last two words begin
  if (last != std::string_view::npos) {
    quoted_at(22, a.substr(two, last - two));
    quoted_at(23, a.substr(last + 1));
  }
  at(36);
  line += reference;
  at(40);
  append_sort_code(line, text_view(t, kRecipientAccount));
  at(44);
  line += "111,,0,1,0";
  field = 48;
  quoted_at(49, reference);
  // Double quotes become apostrophes, commas go.
  s.account.clear();
  append_clean_element(s.account, t, kRecipientName, {});
  std::replace(s.account.begin(), s.account.end(), '"', '\'');
  s.account.erase(std::remove(s.account.begin(), s.account.end(), ','), s.account.end());
  quoted_at(50, xb::alltrim(s.account).substr(0, 35));
  if (last != std::string_view::npos) {
    quoted_at(52, a.substr(two));
    quoted_at(53, a.substr(0, two == 0 ? 0 : two - 1));
  }
  at(57);
  line += '1';
}

}  // namespace

WriteResult PNETBANK(const Value& run) {
  const FormatSpec spec{"PNETBANK", "txt", 13, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    // A customer only for a run of one recipient the caller positioned it for.
    const std::string customer(xb::alltrim(clean(current_customer_code(r), kNetDrop)));
    std::string line;
    NetScratch scratch;
    for (const Value& t : r.items()) {
      netbank_line(line, t, customer, scratch);
      if (!f.line(line, kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
