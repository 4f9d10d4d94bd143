// The Elixir-O writers: the Multicash family (PRZELMTC) and InterBRESOK
// (PRZELBREMC), one comma-separated line per transfer, texts in double
// quotes, the lines of a field separated by vertical bars.  A text value
// loses the comma, the double quote, the vertical bar and every byte below
// 0x20, so it never adds a field, a line of a field or a line of the file.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/formats/first_group/writers_elixir.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "xbase/dates.h"

namespace biz::bank {

namespace {

using xb::Value;

constexpr std::string_view kDrop = ",\"|";
// An account loses its blanks too: cleaned and without blanks in one pass.
constexpr std::string_view kDropAndBlanks = ",\"| ";
constexpr CleanRule kClean{kDrop}, kCleanAccount{kDropAndBlanks};
// The rules of a line written in Windows-1250, which holds the box line as
// "|": they take it out as well.
constexpr CleanRule kClean1250{kDrop, kCpWindows1250}, kCleanAccount1250{kDropAndBlanks, kCpWindows1250};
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
void append_name_and_address(std::string& out, const Value& t, int name, int address, size_t width, bool upper_name,
                             const CleanRule& rule) {
  const size_t at = out.size();
  append_clean_element(out, t, name, rule);
  mark_lines_in_place(out, at, width, 2, '|');
  if (upper_name) upper_from(out, at);
  const size_t from = out.size();
  append_clean_element(out, t, address, rule);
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
void append_message_lines(std::string& out, std::string_view message, const CleanRule& rule) {
  const size_t at = out.size();
  append_clean(out, message, rule);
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
  // The rules of the texts and of the accounts, made for the code page.
  const CleanRule* text = &kClean;
  const CleanRule* account = &kCleanAccount;
};

// The start of an Elixir line: its kind, date, amount, the payer's sort code and ",0,".
void append_head(std::string& line, const Value& t, std::string_view kind, const CleanRule& account) {
  line += kind;
  append_date(line, element(t, kDate), "YYYYMMDD");
  line += ',';
  append_number(line, amount_grosze(t));
  line += ',';
  // The payer's sort code: characters 3-10 of its account as the line
  // cleans it (only the account's first bytes are cleaned here).
  char code[10 + 32];
  const char* const end = clean_element_first_to(code, text_view(t, kPayerAccount), account, 10);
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
size_t append_recipient_account(std::string& line, const Value& t, const CleanRule& account) {
  const size_t at = line.size();
  append_clean_element(line, t, kRecipientAccount, account);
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
  append_head(line, t, "110,", *o.account);
  line += '"';
  if (o.pl_prefix) line += "PL";
  const size_t payer = line.size();
  append_clean_element(line, t, kPayerAccount, *o.account);
  if (o.no_check_digits) line.erase(payer, std::min<size_t>(2, line.size() - payer));
  line += "\",\"";
  if (o.pl_prefix) line += "PL";
  const size_t recipient = append_recipient_account(line, t, *o.account);
  const size_t recipient_end = line.size();
  line += "\",\"";
  append_name_and_address(line, t, kPayerName, kPayerAddress, 35, true, *o.text);
  line += "\",\"";
  const size_t party = line.size();
  append_name_and_address(line, t, kRecipientName, kRecipientAddress, 30, false, *o.text);
  upper_from(line, party);
  line += "\",0,";
  append_sort_code_of(line, recipient, recipient_end);
  line += ",\"";
  const TransferMessage m = transfer_message(t);
  const size_t title = line.size();
  switch (m.kind) {
    case MessageKind::kSplit:
      append_split_text(line, m, ',', {}, *o.text);
      {
        const size_t text = line.size();
        append_clean_element(line, t, kTitle, *o.text);
        if (line.size() - text > 33) line.resize(text + 33);
        upper_from(line, text);
      }
      break;
    case MessageKind::kTax:
    case MessageKind::kTyped:
      append_message_lines(line, m.message, *o.text);
      break;
    case MessageKind::kTitle:
      // Four lines each followed by "|", the last one's taken off.
      append_clean_element(line, t, kTitle, *o.text);
      mark_lines_in_place(line, title, 35, 4, '|');
      line.pop_back();
      upper_from(line, title);
      break;
  }
  append_code(line, m.code);
}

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
  append_head(line, t, m.kind == MessageKind::kSplit ? "210," : "110,", kCleanAccount);
  line += '"';
  append_clean_element(line, t, kPayerAccount, kCleanAccount);
  line += "\",\"";
  const size_t recipient = append_recipient_account(line, t, kCleanAccount);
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

// --- Lines built straight in the file's buffer ------------------------------
// Each value is cleaned, put in upper case and turned into the code page as
// it is written (`TurnedPass`), its lines cut in place.  A line has room
// for its texts' bytes and more (`LineTexts`), so nothing is checked while
// it is written.  Where the processor has no shuffles the lines go the
// general way above.

namespace {
namespace elixir {

std::atomic<bool> in_buffer_off{false}, avx_off{false};

// The texts' turns of a code page: upper case and the page, the page alone.
struct Turns {
  ByteTurn upper, plain;
  // Both turn byte by byte and keep the blanks, so a text can be turned
  // as it is cleaned, before its lines are cut.
  bool usable = false;
};

Turns made_turns(int code_page) {
  Turns t{byte_turn(true, code_page), byte_turn(false, code_page)};
  t.usable = t.upper.usable && t.plain.usable && t.upper.keeps_blanks && t.plain.keeps_blanks;
  return t;
}

// Made once for each code page a Multicash line is written in.
const Turns& turns_of(int code_page) {
  static const Turns none{};
  switch (code_page) {
    case kCpUnchanged: {
      static const Turns t = made_turns(kCpUnchanged);
      return t;
    }
    case kCpWindows1250: {
      static const Turns t = made_turns(kCpWindows1250);
      return t;
    }
    case kCpPlainAscii: {
      static const Turns t = made_turns(kCpPlainAscii);
      return t;
    }
    default: return none;
  }
}

// Whether the lines go into the file's buffer.
bool in_buffer() { return turned_shuffles() && !in_buffer_off.load(std::memory_order_relaxed); }

// How many bytes from 0x20 up `rule` lists for the 16-byte passes.
size_t listed_bytes(const CleanRule& rule) {
  size_t n = 0;
  while (n < CleanRule::kMostListed && rule.lane(n)[0] != 0) ++n;
  return n;
}

// Whether a Multicash line's rules are few enough for the passes it is
// built with in the buffer (at most 4 listed bytes for its texts and 5 for
// its accounts).
bool mtc_rules_fit(const MtcOptions& o) {
  return o.text->listed() && o.account->listed() && listed_bytes(*o.text) <= 4 && listed_bytes(*o.account) <= 5;
}

// A transfer's text elements a line is written from and its message,
// looked up once, and the room its line takes: their bytes, 32 more for
// each, and the rest.
struct LineTexts {
  explicit LineTexts(const Value& t) : message(transfer_message(t)) {
    if (!t.is_array()) return;
    const std::vector<Value>& items = t.items();
    payer_name = text_at(items, kPayerName);
    payer_address = text_at(items, kPayerAddress);
    payer_account = text_at(items, kPayerAccount);
    recipient_name = text_at(items, kRecipientName);
    recipient_address = text_at(items, kRecipientAddress);
    recipient_account = text_at(items, kRecipientAccount);
    title = text_at(items, kTitle);
    grosze = grosze_of(items);
    bound += payer_name.size() + payer_address.size() + payer_account.size() + recipient_name.size() +
             recipient_address.size() + recipient_account.size() + title.size() + message.message.size() +
             message.nip.size() + message.invoice.size();
  }

  const TransferMessage message;
  std::string_view payer_name, payer_address, payer_account, recipient_name, recipient_address, recipient_account,
      title;
  int64_t grosze = 0;
  size_t bound = 256 + 32 * 10;
};

// Each transfer's line built by `lines.line_to(w, t, texts)` in the file's buffer.
template <class Lines>
BodyAnswer write_in_buffer(ExportFile& f, const Value& r, long& count, Lines& lines) {
  for (const Value& t : r.items()) {
    const LineTexts x(t);
    char* const w = f.room(x.bound);
    if (w == nullptr) return BodyAnswer::kFalse;
    char* end = lines.line_to(w, t, x);
    *end++ = '\r';
    *end++ = '\n';
    if (!f.commit(size_t(end - w))) return BodyAnswer::kFalse;
    ++count;
  }
  return BodyAnswer::kTrue;
}

inline char* put(char* w, std::string_view s) {
  if (!s.empty()) std::memcpy(w, s.data(), s.size());
  return w + s.size();
}

// The last `n` digits of `v` (zeros in front, and for what is not above 0).
void put_digits(char* w, int v, size_t n) {
  for (size_t i = n; i > 0; --i, v /= 10) w[i - 1] = char('0' + (v > 0 ? v % 10 : 0));
}

// The date YYYYMMDD of the last transfer written (a run's transfers mostly
// share one), kept by the writer for its run.
struct LastDate {
  xb::Date date{};
  bool known = false;
  char text[8];
};

char* date_to(char* w, const Value& v, LastDate& last) {
  int y = 0, m = 0, d = 0;
  if (v.is_date() && last.known && last.date == v.date()) return put(w, std::string_view(last.text, 8));
  if (!v.is_date() || !xb::split_date(v.date(), y, m, d)) return put(w, "        ");
  put_digits(last.text, y, 4);
  put_digits(last.text + 4, m, 2);
  put_digits(last.text + 6, d, 2);
  last.date = v.date();
  last.known = true;
  return put(w, std::string_view(last.text, 8));
}

// The first `n` lines of the general word wrap of `cleaned`, each followed
// by `mark`, written at `w`; answers where they end.
char* wrapped_to(char* w, std::string_view cleaned, size_t width, size_t n, char mark) {
  for_each_line(cleaned, width, n, [&w, mark](std::string_view l) {
    w = put(w, l);
    *w++ = mark;
  });
  return w;
}

// --- Looking through a piece of the line written -----------------------------
// A text of a line lies after the line's head (kind, date and amount: 16
// bytes at least), so a look at the 16 bytes before a place of a text
// stays in the line; the bytes before the text are left out.

#if defined(__SSE2__)
// The bytes equal to `c` among the 16 before `e`, a bit each (bit 15: the
// byte before `e`), those before `from` left out.
inline unsigned piece_bits(const char* from, const char* e, char c) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e - 16));
  const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  return e - from >= 16 ? m : m & (0xffffu << (16 - (e - from)));
}
#endif

// Whether `c` is among the bytes from `from` to `end` (in the line).
inline bool has_byte(const char* from, const char* end, char c) {
#if defined(__SSE2__)
  for (const char* e = end; e > from; e -= 16)
    if (piece_bits(from, e, c) != 0) return true;
  return false;
#else
  return from != end && std::memchr(from, c, size_t(end - from)) != nullptr;
#endif
}

// The places of the last blank (`*last`) and of the last before it
// (`*before`) of the text from `from` to `end` (in the line): npos where
// there is none (what `blank_before` answers).  `text` is what the line's
// text was cleaned from: when the cleaning kept all its bytes (as long)
// its blanks are where the text's are, and they are looked for there, not
// in the bytes just written (not ready to be loaded 16 at a time so soon).
inline void last_two_blanks(const char* from, const char* end, std::string_view text, size_t* last,
                            size_t* before) {
  const char* const p = size_t(end - from) == text.size() ? text.data() : from;
  const char* const l = last_byte(p, size_t(end - from), ' ');
  const char* const b = l == nullptr ? nullptr : last_byte(p, size_t(l - p), ' ');
  *last = l == nullptr ? std::string_view::npos : size_t(l - p);
  *before = b == nullptr ? std::string_view::npos : size_t(b - p);
}

// The address after a name's lines: all words but the last two, "|", the
// last two (one word: the word and "|"; none: "|"), from `from` to `end`
// as cleaned from `text`; answers its end.
char* address_parts(char* from, char* end, std::string_view text) {
  const std::string_view a(from, size_t(end - from));
  size_t last = 0, before = 0;
  last_two_blanks(from, end, text, &last, &before);
  if (last == std::string_view::npos) {
    *end++ = '|';
    return end;
  }
  if (before == std::string_view::npos) {
    std::memmove(from + 1, from, a.size());
    *from = '|';
    return end + 1;
  }
  from[before] = '|';
  return end;
}

// A tax or typed message's first 140 bytes from `at` to `end` in 4 pieces
// of 35 joined by "|" (`append_message_lines`); answers their end.
char* message_pieces(char* at, char* end) {
  end = std::min(end, at + 140);
  for (size_t i = 3; i > 0; --i) {
    if (size_t(end - at) >= i * 35) {
      std::memmove(at + i * 35 + 1, at + i * 35, size_t(end - (at + i * 35)));
      at[i * 35] = '|';
      ++end;
    } else {
      *end++ = '|';
    }
  }
  return end;
}

// The end of an Elixir line: two empty texts and the transaction code in quotes.
char* code_to(char* w, int code) {
  if (code >= 10 && code <= 99) {
    std::memcpy(w, "\",\"\",\"\",\"00\"", 12);
    two_digits_to(w + 9, unsigned(code));
    return w + 12;
  }
  w = number_to(put(w, "\",\"\",\"\",\""), code);
  *w++ = '"';
  return w;
}

// InterBRESOK's address after the name's "|": all words but the last two
// (35), "|", the last two or the only one (35) (`append_bre_party`); the
// address from `from` to `end` in the line, cleaned from `text`.
char* bre_address_parts(char* from, char* end, std::string_view text) {
  const std::string_view a(from, size_t(end - from));
  size_t last = 0, before = 0;
  last_two_blanks(from, end, text, &last, &before);
  if (before == std::string_view::npos) {
    std::memmove(from + 1, from, a.size());
    ++end;
    before = 0;
  } else if (before > 35) {
    std::memmove(from + 35, from + before, a.size() - before);
    end -= before - 35;
    before = 35;
  }
  from[before] = '|';
  return std::min(end, from + before + 1 + 35);
}

// The bytes from `at` to `end` (in the line) without their colons;
// answers their end.
char* without_colons(char* at, char* end) {
  if (!has_byte(at, end, ':')) return end;
  char* w = static_cast<char*>(std::memchr(at, ':', size_t(end - at)));
  for (const char* p = w; p != end; ++p)
    if (*p != ':') *w++ = *p;
  return w;
}

// Whether the text from `at` to `end` (in the line) is cut into its lines
// in place: a text of single blanks (`single_blanked`) without the soft
// line end 0x8d.  Pieces of 16 from its end, each 15 bytes before the
// last, so that each two bytes side by side lie in one piece.
inline bool cut_in_place(const char* from, const char* end) {
  if (from == end) return true;
  if (*from == ' ' || end[-1] == ' ') return false;
#if defined(__SSE2__)
  for (const char* e = end; e > from; e -= 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e - 16));
    const __m128i bad = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x8d))));
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    // The text's first byte is no blank, so no pair is seen across its start.
    unsigned m = unsigned(_mm_movemask_epi8(bad)) | (blanks & (blanks << 1));
    if (e - from < 16) m &= 0xffffu << (16 - (e - from));
    if ((m & 0xffffu) != 0) return false;
  }
  return true;
#else
  return single_blanked(std::string_view(from, size_t(end - from))) && !has_byte(from, end, char(0x8d));
#endif
}

// The text from `at` to `end` (in the line) cut there into its 4 lines of
// 35 joined by "|" (`append_bre_lines`): a text of single blanks in place,
// any other by the general word wrap.  `as_is`: the text is known to be
// of single blanks without the soft line end 0x8d; `source`: the bytes it
// was copied from, as `mark_lines_at` takes them (or nullptr).
char* bre_lines_to(char* at, char* end, bool as_is, const char* source = nullptr) {
  const std::string_view text(at, size_t(end - at));
  if (as_is) return mark_lines_at(at, end, 35, 4, '|', source) - 1;
  if (cut_in_place(at, end)) return mark_lines_at(at, end, 35, 4, '|') - 1;
  const std::string copy(text);
  return wrapped_to(at, copy, 35, 4, '|') - 1;
}

#if defined(ZV_TURNED_SHUFFLE)
// A line function takes the passes and pieces it calls in this file inlined,
// whatever else the file holds (two forms of the Multicash line), so its
// values share the passes' constants.
#define ZV_LINE_FLAT __attribute__((flatten))

// The start of an Elixir line: the kind (4 bytes), the date and the
// amount, each followed by ",".
ZV_TURNED_TARGET inline char* date_amount_to(char* w, const Value& t, const LineTexts& x, std::string_view kind,
                                             LastDate& date) {
  w = date_to(put(w, kind), element_ref(t, kDate), date);
  *w++ = ',';
  w = number_to(w, x.grosze);
  *w++ = ',';
  return w;
}

// The payer's sort code (characters 3-10 of the account as the line has
// it), "0" and, in quotes, `prefix` and the account (without its first two
// characters when `no_check_digits`).
template <class Pass>
ZV_TURNED_TARGET inline char* payer_account_to(char* w, const LineTexts& x, std::string_view prefix,
                                               bool no_check_digits, Pass& accounts) {
  // The code's 8 places are kept; a shorter code moves what follows.
  char* const code = w;
  char* account = put(put(w + 8, ",0,\""), prefix);
  w = accounts.to(account, x.payer_account);
  const size_t n = size_t(w - account);
  const size_t length = n > 2 ? std::min<size_t>(n, 10) - 2 : 0;
  std::memcpy(code, account + 2, length);
  if (length < 8) {
    std::memmove(code + length, code + 8, size_t(w - (code + 8)));
    w -= 8 - length;
    account -= 8 - length;
  }
  if (no_check_digits) {
    const size_t k = std::min<size_t>(2, n);
    std::memmove(account, account + k, n - k);
    w -= k;
  }
  return w;
}

// The payer's parts of a run's lines (its sort code and account; its name
// and address field), made once a run from its first transfer and taken
// as they are by each transfer whose payer texts are the first one's.
class RunPayer {
 public:
  bool made() const { return made_; }
  // Whether `x`'s payer texts are those the parts were made from.
  bool same(const LineTexts& x) const {
    return made_ && x.payer_account == account_ && x.payer_name == name_ && x.payer_address == address_;
  }
  void make(const LineTexts& x, std::string_view head, std::string_view field) {
    account_ = x.payer_account;
    name_ = x.payer_name;
    address_ = x.payer_address;
    head_ = head;
    field_ = field;
    made_ = true;
  }
  std::string_view head() const { return head_; }
  std::string_view field() const { return field_; }

 private:
  std::string account_, name_, address_, head_, field_;
  bool made_ = false;
};

// The recipient's account (its first 34 characters) in quotes after
// `prefix`, "," and the next quote; `*code` gets its sort code (characters
// 3-10, fewer when it is shorter).
template <class Pass>
ZV_TURNED_TARGET inline char* recipient_to(char* w, const LineTexts& x, std::string_view prefix, Pass& accounts,
                                           std::string_view* code) {
  char* const at = put(put(w, "\",\""), prefix);
  w = std::min(accounts.to(at, x.recipient_account), at + 34);
  const size_t n = size_t(w - at);
  *code = n > 2 ? std::string_view(at + 2, std::min<size_t>(n, 10) - 2) : std::string_view();
  return put(w, "\",\"");
}

// The Multicash family's line; its texts' rule lists `kText` bytes from
// 0x20 up, its accounts' rule `kAccount` (`MtcOptions`: more in a code
// page that holds some other byte as one of them).
template <int kText, int kAccount>
class MtcLines {
 public:
  ZV_TURNED_TARGET MtcLines(const MtcOptions& o, const Turns& turns)
      : o_(o),
        prefix_(o.pl_prefix ? "PL" : ""),
        turns_(turns),
        accounts_(*o.account, &turns.plain),
        names_(*o.text, &turns.upper),
        payer_address_(*o.text, &turns.plain),
        upper_texts_(*o.text, &turns.upper),
        numbers_(*o.text, &turns.plain),
        messages_(*o.text, &turns.upper) {}

  // The transfer's line at `w` (room for `x.bound`); answers its end.  All
  // it calls in this file is inlined (`ZV_LINE_FLAT`).
  ZV_TURNED_TARGET ZV_LINE_FLAT char* line_to(char* w, const Value& t, const LineTexts& x) {
    const std::string_view prefix = prefix_;
    std::string_view code;
    char* const head = date_amount_to(w, t, x, "110,", date_);
    const bool same = payer_.same(x);
    w = same ? put(head, payer_.head()) : payer_account_to(head, x, prefix, o_.no_check_digits, accounts_);
    const std::string_view head_made(head, size_t(w - head));
    char* const field = w = recipient_to(w, x, prefix, accounts_, &code);
    if (same) {
      w = put(w, payer_.field());
    } else {
      w = lines_to(w, x.payer_name, 35, 2);
      w = address_parts(w, payer_address_.to(w, x.payer_address), x.payer_address);
    }
    if (!payer_.made()) payer_.make(x, head_made, std::string_view(field, size_t(w - field)));
    w = put(w, "\",\"");
    w = lines_to(w, x.recipient_name, 30, 2);
    w = address_parts(w, upper_texts_.to(w, x.recipient_address), x.recipient_address);
    w = put(put(put(w, "\",0,"), code), ",\"");
    const TransferMessage& m = x.message;
    switch (m.kind) {
      case MessageKind::kSplit: {
        char* const text = split_to(w, m);
        w = std::min(upper_texts_.to(text, x.title), text + 33);
        break;
      }
      case MessageKind::kTax:
      case MessageKind::kTyped: w = message_pieces(w, messages_.to(w, m.message)); break;
      case MessageKind::kTitle:
        // Four lines each followed by "|", the last one's taken off.
        w = lines_to(w, x.title, 35, 4) - 1;
        break;
    }
    return code_to(w, m.code);
  }

 private:
  // A text in upper case cut at `w` into its first `n` lines of `width`,
  // each followed by "|": in place, or (a text with the soft line end) by
  // the general wrap of its cleaning, turned afterwards.
  ZV_TURNED_TARGET char* lines_to(char* w, std::string_view text, size_t width, size_t n) {
    char* const end = names_.to(w, text);
    // A text the cleaning kept whole has its blanks looked for in itself.
    if (!names_.soft())
      return mark_lines_at(w, end, width, n, '|', size_t(end - w) == text.size() ? text.data() : nullptr);
    TurnedPass<kText, true, false, false> plain(*o_.text, nullptr);
    std::string cleaned(text.size() + 16, '\0');
    cleaned.resize(size_t(plain.to(cleaned.data(), text) - cleaned.data()));
    char* const lines = wrapped_to(w, cleaned, width, n, '|');
    turn_in_place(w, size_t(lines - w), &turns_.upper);
    return lines;
  }

  // A split payment's "/VAT/.../IDC/.../INV/.../TXT/".
  ZV_TURNED_TARGET char* split_to(char* w, const TransferMessage& m) {
    w = numbers_.to(put(zloty_to(put(w, "/VAT/"), m.vat, ','), "/IDC/"), m.nip);
    return put(numbers_.to(put(w, "/INV/"), m.invoice), "/TXT/");
  }

  const MtcOptions& o_;
  const std::string_view prefix_;  // before each account
  const Turns& turns_;
  LastDate date_;
  RunPayer payer_;
  // An account's rule takes out the blanks, so it has none to squeeze.
  TurnedPass<kAccount, false, false, false> accounts_;
  TurnedPass<kText, true, true, true> names_;          // name lines and the title
  TurnedPass<kText, true, false, false> payer_address_;
  TurnedPass<kText, true, true, false> upper_texts_;   // the recipient's address, a split payment's title
  TurnedPass<kText, false, false, false> numbers_;     // a split payment's
  TurnedPass<kText, false, true, false> messages_;     // tax and typed
};

// InterBRESOK's line (nothing turned).
class BreLines {
 public:
  ZV_TURNED_TARGET BreLines()
      : accounts_(kCleanAccount, nullptr), texts_(kClean, nullptr), titles_(kClean, nullptr), numbers_(kCleanNumbers, nullptr),
        messages_(kClean, nullptr) {}

  ZV_TURNED_TARGET ZV_LINE_FLAT char* line_to(char* w, const Value& t, const LineTexts& x) {
    const TransferMessage& m = x.message;
    std::string_view code;
    char* const head = date_amount_to(w, t, x, m.kind == MessageKind::kSplit ? "210," : "110,", date_);
    const bool same = payer_.same(x);
    w = same ? put(head, payer_.head()) : payer_account_to(head, x, {}, false, accounts_);
    const std::string_view head_made(head, size_t(w - head));
    char* const field = w = recipient_to(w, x, {}, accounts_, &code);
    w = same ? put(w, payer_.field()) : party_to(w, x.payer_name, x.payer_address);
    if (!payer_.made()) payer_.make(x, head_made, std::string_view(field, size_t(w - field)));
    w = party_to(put(w, "\",\""), x.recipient_name, x.recipient_address);
    char* const title = put(put(put(w, "|\",0,"), code), ",\"");
    // A title cleaned (squeezed) is of single blanks while no colon went.
    bool as_is = false;
    const char* source = nullptr;
    if (m.kind == MessageKind::kTitle) {
      char* const cleaned = titles_.to(title, x.title);
      // A title the cleaning kept whole is looked at in itself, not in the
      // line just written: its colons, then its blanks.
      const bool whole = size_t(cleaned - title) == x.title.size();
      w = whole && !holds_byte(x.title.data(), x.title.size(), ':') ? cleaned : without_colons(title, cleaned);
      as_is = w == cleaned && !titles_.soft();
      if (whole && w == cleaned) source = x.title.data();
    } else if (m.kind == MessageKind::kSplit) {
      w = numbers_.to(put(zloty_to(put(title, "/VAT/"), m.vat, ','), "/IDC/"), m.nip);
      char* const text = put(numbers_.to(put(w, "/INV/"), m.invoice), "/TXT/");
      w = without_colons(text, texts_.to(text, x.title));
    } else {
      w = messages_.to(title, m.message);
    }
    return code_to(bre_lines_to(title, w, as_is, source), m.code);
  }

 private:
  // The name (35), "|" and the address's parts.
  ZV_TURNED_TARGET char* party_to(char* w, std::string_view name, std::string_view address) {
    char* const at = w;
    w = std::min(texts_.to(w, name), at + 35);
    *w++ = '|';
    return bre_address_parts(w, texts_.to(w, address), address);
  }

  LastDate date_;
  RunPayer payer_;
  TurnedPass<4, false, false, false> accounts_;  // without blanks: none to squeeze
  TurnedPass<3, true, false, false> texts_;
  TurnedPass<3, true, false, true> titles_;  // a title, looked through for the soft line end
  TurnedPass<4, false, false, false> numbers_;
  TurnedPass<3, false, false, false> messages_;
};

// The lines written in the buffer with all they call inlined, compiled
// twice: for the shuffles, and for processors with AVX, whose three-operand
// forms of the same 16-byte steps need no copies of registers.
template <class Lines>
ZV_TURNED_TARGET __attribute__((flatten)) BodyAnswer shuffled_in_buffer(ExportFile& f, const Value& r, long& count,
                                                                        Lines& lines) {
  return write_in_buffer(f, r, count, lines);
}

template <class Lines>
__attribute__((target("avx,popcnt"), flatten)) BodyAnswer avx_in_buffer(ExportFile& f, const Value& r, long& count,
                                                                          Lines& lines) {
  return write_in_buffer(f, r, count, lines);
}

// Whether the lines are written by their AVX form.
bool with_avx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has && !avx_off.load(std::memory_order_relaxed);
}

template <class Lines>
BodyAnswer lines_in_buffer(ExportFile& f, const Value& r, long& count, Lines& lines) {
  return with_avx() ? avx_in_buffer(f, r, count, lines) : shuffled_in_buffer(f, r, count, lines);
}

// The bodies that write the lines in the buffer (made where the lines are
// compiled for the shuffles).
BodyAnswer mtc_in_buffer(ExportFile& f, const Value& r, long& count, const MtcOptions& o, const Turns& turns) {
  if (listed_bytes(*o.text) <= 3 && listed_bytes(*o.account) <= 4) {
    MtcLines<3, 4> lines(o, turns);
    return lines_in_buffer(f, r, count, lines);
  }
  MtcLines<4, 5> lines(o, turns);
  return lines_in_buffer(f, r, count, lines);
}

BodyAnswer bre_in_buffer(ExportFile& f, const Value& r, long& count) {
  BreLines lines;
  return lines_in_buffer(f, r, count, lines);
}
#else
BodyAnswer mtc_in_buffer(ExportFile&, const Value&, long&, const MtcOptions&, const Turns&) { return BodyAnswer::kFalse; }
BodyAnswer bre_in_buffer(ExportFile&, const Value&, long&) { return BodyAnswer::kFalse; }
#endif

}  // namespace elixir
}  // namespace

void elixir_lines_in_buffer(bool on) { elixir::in_buffer_off.store(!on, std::memory_order_relaxed); }
void elixir_lines_with_avx(bool on) { elixir::avx_off.store(!on, std::memory_order_relaxed); }

WriteResult PRZELMTC(const Value& run, const std::string& variant) {
  MtcOptions o;
  o.no_check_digits = variant == "BETA";
  o.pl_prefix = variant == "PL";
  o.code_page = variant == "1250" ? kCpWindows1250 : variant == "bez PL" ? kCpPlainAscii : kCpUnchanged;
  if (o.code_page == kCpWindows1250) {
    o.text = &kClean1250;
    o.account = &kCleanAccount1250;
  }
  const FormatSpec spec{"PRZELMTC", variant == "BRE" ? "BRE" : "PLI", kElixirDigits, true, ""};
  return write_format(run, spec, [&o](ExportFile& f, const Value& r, long& count) {
    const elixir::Turns& turns = elixir::turns_of(o.code_page);
    if (turns.usable && elixir::in_buffer() && elixir::mtc_rules_fit(o)) return elixir::mtc_in_buffer(f, r, count, o, turns);
    std::string line;
    for (const Value& t : r.items()) {
      mtc_line(line, t, o);
      if (!f.line(line, o.code_page)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PRZELBREMC(const Value& run) {
  const FormatSpec spec{"PRZELBREMC", "BRE", kElixirDigits, true, ""};
  return write_format(run, spec, [](ExportFile& f, const Value& r, long& count) {
    if (elixir::in_buffer()) return elixir::bre_in_buffer(f, r, count);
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
