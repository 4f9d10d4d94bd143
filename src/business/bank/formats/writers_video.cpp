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

// `customer`: the code of the current customer (current_customer_code).
std::string netbank_line(const Value& t, const std::string& customer) {
  const int64_t g = amount_grosze(t);
  // Quotes and commas leave a value rather than being escaped into new fields.
  const std::string title = clean_element(t, kTitle, kNetDrop);
  const bool payment = title.find(xb::pl("zapłaty za")) != std::string::npos || title.empty();
  const bool wages = !payment && title.find(xb::pl("płace za m-c ")) != std::string::npos;
  const std::string name = clean_element(t, kRecipientName, kNetDrop);
  const std::vector<std::string> name_words = words(name);
  const std::string reference =
      payment ? customer : wages && !name_words.empty() ? name_words[0] : std::string();
  const std::vector<std::string> address = words(clean_element(t, kRecipientAddress, kNetDrop));
  std::vector<std::string> f(58);
  f[2] = quoted(no_blanks(clean_element(t, kPayerAccount, kNetDrop)));
  f[3] = quoted(no_blanks(clean_element(t, kRecipientAccount, kNetDrop)));
  f[4] = zloty_text(g, '.');
  f[5] = "111";
  f[6] = date_text(element(t, kDate), "YYYYMMDD");
  f[7] = f[8] = "1";
  if (payment) {
    f[9] = "593";
    f[10] = "43";
  } else if (wages) {
    f[9] = "559";
    f[10] = "60";
  }
  const std::vector<std::string> lines = text_lines(title, 30, 4);
  for (size_t i = 0; i < 4; ++i) f[11 + i] = lines[i].empty() ? std::string() : quoted(lines[i]);
  if (address.size() >= 2) {
    f[22] = quoted(address[address.size() - 2]);
    f[23] = quoted(address.back());
    f[52] = quoted(join_words(address, address.size() - 2, address.size()));
    f[53] = quoted(join_words(address, 0, address.size() - 2));
  }
  f[36] = reference;
  f[40] = sort_code(text_element(t, kRecipientAccount));
  f[44] = "111";
  f[46] = "0";
  f[47] = "1";
  f[48] = "0";
  f[49] = quoted(reference);
  // Double quotes become apostrophes, commas go.
  f[50] = quoted(first(xb::alltrim(TYTNETA(clean_element(t, kRecipientName, {}), "'")), 35));
  f[57] = "1";
  return joined(f, ",");
}

}  // namespace

WriteResult PNETBANK(const Value& run) {
  const FormatSpec spec{"PNETBANK", "txt", 13, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    // A customer only for a run of one recipient the caller positioned it for.
    const std::string customer(xb::alltrim(clean(current_customer_code(r), kNetDrop)));
    for (const Value& t : r.items()) {
      if (!f.line(netbank_line(t, customer), kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
