// VideoTEL (PVIDEOTEL: values in double quotes separated by blanks) and
// NetBank (PNETBANK: 58 comma-separated fields).  A text value loses the
// format's quote character (VideoTEL doubles it where the format does),
// NetBank's comma, and every byte below 0x20.
#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Appends `p` to `out` after "???" when something is already there (from
// `from` on); an empty piece adds nothing.
void append_piece(std::string& out, size_t from, std::string_view p) {
  if (p.empty()) return;
  if (out.size() > from) out += kVideoSeparator;
  out += p;
}

// Characters 1-35, 36-70, 71-105 and 106-140 of the message, the pieces
// with "???" between them.  With its double quotes doubled, a piece never
// ends between the two quotes of a pair (it ends before the pair, one
// character short), so the "???" between pieces never splits an escaped
// quote and closes the value.
void append_message_pieces(std::string& out, std::string_view m, bool doubled) {
  const size_t from = out.size();
  size_t pos = 0;
  for (int i = 0; i < 4 && pos < m.size(); ++i) {
    size_t n = std::min<size_t>(35, m.size() - pos);
    if (doubled && pos + n < m.size()) {
      size_t quotes = 0;
      while (quotes < n && m[pos + n - 1 - quotes] == '"') ++quotes;
      if (quotes % 2) --n;
    }
    append_piece(out, from, m.substr(pos, n));
    pos += n;
  }
}

struct VideoOptions {
  bool plain = false;     // without Polish letters: quotes removed, code page 4
  bool millenet = false;
  bool ipko = false;
};

// The text without bytes below 0x20, its double quotes doubled; without
// Polish letters the quotes go, and from the recipient's name the dashes.
void append_prepared(std::string& out, std::string_view text, const VideoOptions& o, bool recipient_name) {
  const size_t at = out.size();
  out.resize(at + 2 * text.size());
  char* const begin = out.data() + at;
  char* w = begin;
  const bool dashes = o.plain && recipient_name;
  const auto one = [&w, &o, dashes](char c) {
    if (static_cast<unsigned char>(c) < 0x20) return;
    if (c == '"') {
      if (!o.plain) {
        *w++ = '"';
        *w++ = '"';
      }
      return;
    }
    if (c == '-' && dashes) return;
    *w++ = c;
  };
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // 16 bytes without a byte below 0x20, a double quote or (when they go) a
  // dash are copied whole; a piece holding one goes byte by byte.
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    if (dashes) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    if (_mm_movemask_epi8(m) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      w += 16;
      continue;
    }
    for (int i = 0; i < 16; ++i) one(p[i]);
  }
#endif
  for (; p != end; ++p) one(*p);
  out.resize(at + size_t(w - begin));
}

// What a VideoTEL line reuses from one transfer to the next.
struct VideoScratch {
  std::string a, b;
  std::array<std::string, 3> recipient;  // the recipient's three lines
};

// `s` (cleared first) takes the prepared text.
std::string_view prepared_into(std::string& s, std::string_view text, const VideoOptions& o) {
  s.clear();
  append_prepared(s, text, o, false);
  return s;
}

void video_line(std::string& line, const Value& t, const VideoOptions& o, VideoScratch& s) {
  const int64_t g = amount_grosze(t);
  s.a.clear();
  append_clean_element(s.a, t, kRecipientName, kCleanControls);
  if (s.a.size() < 34) s.a.append(34 - s.a.size(), ' ');
  s.a += ' ';
  append_clean_element(s.a, t, kRecipientAddress, kCleanControls);
  s.b.clear();
  append_prepared(s.b, s.a, o, true);
  size_t i = 0;
  for_each_line(s.b, 34, 3, [&s, &i](std::string_view l) { s.recipient[i++].assign(l); });
  const auto& rl = s.recipient;
  line.assign("\"");
  line += xb::rtrim(prepared_into(s.a, text_view(t, kRecipientBank), o).substr(0, 35));
  line += "\" \"";
  size_t from = line.size();
  for (const std::string& l : rl) append_piece(line, from, l);
  line += "\" \"";
  line += xb::rtrim(prepared_into(s.a, text_view(t, kRecipientAccount), o).substr(0, 35));
  line += o.millenet ? "\" 1 " : "\" 75 ";
  append_zloty(line, g, '.');
  line += " \"";
  line += prepared_into(s.a, text_view(t, kPayerBank), o).substr(0, 35);
  line += "\" \"";
  from = line.size();
  for_each_line(prepared_into(s.a, xb::alltrim(text_view(t, kPayerName)), o), 34, 3,
                [&line, from](std::string_view l) { append_piece(line, from, l); });
  line += "\" \"";
  line += prepared_into(s.a, text_view(t, kPayerAccount), o).substr(0, 35);
  line += "\" \"";
  const TransferMessage m = transfer_message(t);
  prepared_into(s.a, text_view(t, kTitle), o);
  if (m.kind == MessageKind::kSplit) {
    s.b.clear();
    append_split_text(s.b, m, '.', s.a);
    s.a.swap(s.b);
  }
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) prepared_into(s.a, m.message, o);
  append_message_pieces(line, s.a, !o.plain);
  line += "\" \"PLN\"";
  if (o.ipko) {
    line += " \"";
    line += rl[0];
    line += "\"  \"";
    line += rl[0];
    line += "\"  \"\" ";
    line += m.kind == MessageKind::kSplit ? "\" VAT53\"" : "\"ZurEREZ\" ";
  } else {
    line += " \"";
    line += rl[0];
    line += "\" \"";
    from = line.size();
    append_piece(line, from, rl[1]);
    append_piece(line, from, rl[2]);
    line += "\" \"N\" \"QZ-ZEVA\" ";
  }
}

}  // namespace

WriteResult PVIDEOTEL(const Value& run, const std::string& variant) {
  VideoOptions o;
  o.millenet = variant == "MilleNet";
  o.ipko = variant == "iPKO";
  o.plain = variant == "bez PL" || o.ipko;
  const FormatSpec spec{"PVIDEOTEL", "imp", 15, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    std::string line;
    VideoScratch scratch;
    for (const Value& t : r.items()) {
      video_line(line, t, o, scratch);
      if (!f.line(line, o.plain ? kCpPlainAscii : kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

constexpr std::string_view kNetDrop = ",\"";
constexpr CleanRule kNetClean{kNetDrop};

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
  append_clean_element(s.title, t, kTitle, kNetClean);
  const bool payment = s.title.find(kPayment) != std::string::npos || s.title.empty();
  const bool wages = !payment && s.title.find(kWages) != std::string::npos;
  // Cleaned elements are trimmed with single blanks between their words.
  s.name.clear();
  append_clean_element(s.name, t, kRecipientName, kNetClean);
  const std::string_view reference = payment ? customer
                                     : wages  ? std::string_view(s.name).substr(0, s.name.find(' '))
                                              : std::string_view();
  s.address.clear();
  append_clean_element(s.address, t, kRecipientAddress, kNetClean);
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
    append_clean_element(s.account, t, account, kNetClean);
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
  append_clean_element(s.account, t, kRecipientName, kCleanControls);
  std::replace(s.account.begin(), s.account.end(), '"', '\'');
  std::erase(s.account, ',');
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
