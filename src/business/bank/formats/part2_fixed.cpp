// SoloCorporate, DefCOM2000, GONIEC, PKOBP-lista, TERMIT and the older
// Elixir-O form.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/cleaned_lines.h"
#include "business/bank/formats/export_file.h"
#include "business/bank/formats/format_rules.h"
#include "business/bank/formats/format_writer.h"
#include "business/bank/formats/part2_text.h"
#include "business/bank/formats/part2_writers.h"
#include "business/bank/transfer.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using part2::grosze_of;
using part2::text;
using part2::text_into;
using xb::Value;

// SoloCorporate and DefCOM2000 share their layout; `solo` picks the first.
// Each line is built in one pass (`part2::LineInFile`).
WriteResult solo_or_defcom(const Value& run, bool solo) {
  const FormatSpec spec{solo ? "SOLOCORP" : "DEFCOM2", "txt", 14, false, ""};
  return write_format(run, spec, [solo](ExportFile& f, const Value& r, long& count) {
    if (!f.line("Zlecenia|IBM_LATIN2")) return BodyAnswer::kFalse;
    // The date as month/day/year; the date format in force comes back with
    // the frame's guard, whatever this writer's row used to leave behind.
    part2::DateText date(xb::settings().century ? "MM/DD/YYYY" : "MM/DD/YY");
    std::string s;
    part2::LineInFile l(f);
    for (const Value& t : r.items()) {
      const std::string& day = date.of(t);
      text_into(s, t, kTitle, part2::kBar);
      // The title's two lines: at most its bytes, or 35 each padded.
      if (!l.open(part2::room_for(t, {kPayerAccount, kRecipientAccount}, day.size() + s.size() + 2 * 35 + 48)))
        return BodyAnswer::kFalse;
      l.put(day);
      l.put('|');
      l.zloty(grosze_of(t));
      l.put('|');
      for (const int account : {kPayerAccount, kRecipientAccount}) {
        l.clean(t, account, part2::kBar);
        l.put('|');
      }
      size_t i = 0;
      each_cleaned_line(s, 35, 2, [&l, &i, solo](std::string_view line) {
        if (i++) l.put('|');
        if (!solo) {
          l.put(line.substr(0, 35));
          l.fill(35 - std::min<size_t>(line.size(), 35), ' ');
        } else {
          l.put(line.empty() ? std::string_view(" ") : line);
        }
      });
      if (solo) l.put("|KRA|PLN|E| | ");
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

// `s` (its first `width` bytes) put over the line from byte `at` on.
void place(char* l, size_t at, std::string_view s, size_t width) {
  if (const size_t n = std::min(width, s.size())) std::memcpy(l + at, s.data(), n);
}

// The grosze in a picture of 12 integer digits, "." and 2 decimals, right-aligned.
void append_in_wide_picture(std::string& l, int64_t g) {
  const size_t at = l.size();
  append_zloty(l, g, '.');
  if (l.size() - at < 15) l.insert(at, 15 - (l.size() - at), ' ');
}

}  // namespace

WriteResult SOLOCORP(const Value& run) { return solo_or_defcom(run, true); }
WriteResult DEFCOM2(const Value& run) { return solo_or_defcom(run, false); }

WriteResult PGONIEC(const Value& run) {
  return write_format(run, {"PGONIEC", "txt", 14, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    // Every field has its place in the line: what is the same for every
    // transfer (blanks, "PLN", the payer, "PZ") is laid out once, and each
    // transfer's values are put in their places over a copy of it.
    constexpr size_t kName = 21, kAccount = kName + 8 * 35, kAmountAt = kAccount + 34, kDateAt = kAmountAt + 15 + 3,
                     kTitleAt = kDateAt + 8, kPayerAt = kTitleAt + 4 * 35 + 3 + 195, kWidth = kPayerAt + 34 + 2 + 325;
    std::string layout(kWidth, ' ');
    layout.replace(kAmountAt + 15, 3, "PLN");
    place(layout.data(), kPayerAt, text(first_transfer(r), kPayerAccount), 34);
    layout.replace(kPayerAt + 34, 2, "PZ");
    // What follows the title is the same for every transfer: it is turned
    // into the file's code page once; each line turns only its first part.
    constexpr size_t kVaried = kTitleAt + 4 * 35;
    std::string tail;
    append_in_code_page(tail, std::string_view(layout).substr(kVaried), kCpWindows1250);
    layout.resize(kVaried);
    part2::DateText date("YY.MM.DD");
    std::string l, s, v, out;
    for (const Value& t : r.items()) {
      l = layout;
      size_t at = kName;
      const auto next_35 = [&l, &at](std::string_view line) {
        place(l.data(), at, line, 35);
        at += 35;
      };
      constexpr std::pair<int, size_t> kLines[] = {{kRecipientName, 2}, {kRecipientAddress, 2}, {kRecipientBank, 4}};
      for (const auto& [element_no, n] : kLines)
        each_cleaned_line(text_into(s, t, element_no, kCleanControls), 35, n, next_35);
      place(l.data(), kAccount, text_into(s, t, kRecipientAccount, kCleanControls), 34);
      v.clear();
      append_in_wide_picture(v, grosze_of(t));  // checked to fit its 15 places
      place(l.data(), kAmountAt, v, 15);
      v.clear();
      date.append(v, t);
      place(l.data(), kDateAt, v, 8);
      at = kTitleAt;
      each_cleaned_line(text_into(s, t, kTitle, kCleanControls), 35, 4, next_35);
      out.clear();
      append_in_code_page(out, l, kCpWindows1250);
      out += tail;
      if (!f.line(out)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// The first 60 bytes of an account as its cleaning (controls out, runs of
// blanks one blank, trimmed) writes them, without their blanks, into
// `bare`; read from the element in one pass.  Answers how many.  Only the
// parts between their dashes are written: when the pass sees no dash in
// them it answers 0 (no part either way).
size_t bare_account(const Value& t, char (&bare)[60]) {
  const Value* v = part2::item(t, kRecipientAccount);
  if (!v || !v->is_str()) return 0;
  const std::string_view s = v->str();
  size_t n = 0;
#if defined(__SSE2__)
  // Without a control byte, a leading blank or two blanks side by side in
  // its first 60 bytes, the cleaning leaves them as they are: their
  // non-blanks are taken by the mask of them, 16 bytes at a time.
  {
    const size_t size = std::min<size_t>(s.size(), 60);
    alignas(16) char piece[64] = {};
    std::memcpy(piece, s.data(), size);
    uint64_t controls = 0, blanks = 0, dashes = 0;
    for (size_t i = 0; i < 64; i += 16) {
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(piece + i));
      controls |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1f)), b)))) << i;
      blanks |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(' '))))) << i;
      dashes |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))))) << i;
    }
    const uint64_t valid = size == 64 ? ~uint64_t(0) : (uint64_t(1) << size) - 1;
    controls &= valid;
    blanks &= valid;
    if (controls == 0 && (blanks & ((blanks << 1) | 1u)) == 0) {
      if ((dashes & valid) == 0) return 0;
      for (uint64_t kept = ~blanks & valid; kept; kept &= kept - 1) bare[n++] = piece[__builtin_ctzll(kept)];
      return n;
    }
  }
#endif
  size_t written = 0;
  bool blank = true;  // what the cleaning wrote last is a blank, or nothing was
  for (const char c : s) {
    if (uint8_t(c) < 0x20 || (c == ' ' && blank)) continue;
    blank = c == ' ';
    if (!blank) bare[n++] = c;
    if (++written == 60) break;
  }
  return n;
}

// `s` zero-padded on the left to `width` (its last `width` bytes when
// longer) at `w`; answers where the next byte goes.
char* put_zero_padded(char* w, std::string_view s, size_t width) {
  if (s.size() >= width) return static_cast<char*>(std::memcpy(w, s.data() + s.size() - width, width)) + width;
  std::memset(w, '0', width - s.size());
  if (!s.empty()) std::memcpy(w + width - s.size(), s.data(), s.size());
  return w + width;
}

}  // namespace

WriteResult PPKOBPLI(const Value& run) {
  return write_format(run, {"PPKOBPLI", "txt", 19, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer_bank =
        zero_padded(part(dash_parts(no_blanks(text(first_transfer(r), kPayerAccount))), 1), 8);
    int64_t total = 0;
    // The payer's bank, the account's second to fourth dash parts and the
    // grosze: 8 + 12 + 5 + 12 + 19 bytes, written into one buffer.
    char l[8 + 12 + 5 + 12 + 19];
    std::memcpy(l, payer_bank.data(), 8);
    for (const Value& t : r.items()) {
      // The account's two 30-character lines, each trimmed, joined without
      // blanks: its first 60 bytes without their blanks.
      char bare[60];
      const std::string_view joined(bare, bare_account(t, bare));
      // Its parts between the dashes: 2, 3 and 4 ("" when missing).
      std::string_view parts[3];
      size_t from = joined.find('-');
      for (std::string_view& p : parts) {
        if (from == std::string_view::npos) break;
        const size_t to = joined.find('-', from + 1);
        p = joined.substr(from + 1, to == std::string_view::npos ? std::string_view::npos : to - from - 1);
        from = to;
      }
      const int64_t g = grosze_of(t);
      char digits[24];
      const std::to_chars_result d = std::to_chars(digits, digits + sizeof digits, g);
      char* w = put_zero_padded(l + 8, parts[0], 12);
      w = put_zero_padded(w, parts[1], 5);
      w = put_zero_padded(w, parts[2], 12);
      w = put_zero_padded(w, std::string_view(digits, size_t(d.ptr - digits)), 19);
      if (!f.line(std::string_view(l, sizeof l))) return BodyAnswer::kFalse;
      total += g;
      ++count;
    }
    const std::string closing = payer_bank + std::string(17, '0') + zero_padded(std::to_string(count), 12) +
                                zero_padded(std::to_string(total), 19);
    return f.line(closing) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

namespace {

// DZIELKONTO's sort code (characters 3-10 of the account without blanks)
// fitted to 8, then the account (`bare`: already without blanks) fitted to
// 34, put over the line from byte `at` on.
void place_sort_and_account(char* l, size_t at, std::string_view bare) {
  place(l, at, bare.size() > 2 ? bare.substr(2, 8) : std::string_view(), 8);
  place(l, at + 8, bare, 34);
}

}  // namespace

WriteResult TERMIT(const Value& run) {
  return write_format(run, {"TERMIT", "TXT", 15, false, "ZLECIMP"}, [](ExportFile& f, const Value& r, long& count) {
    // Every field has its place in the line: the payer, "000", the amount's
    // comma, "E" and the blanks are laid out once a run.
    constexpr size_t kRecipient = 42, kName = kRecipient + 42, kAddress = kName + 54, kTitleAt = kAddress + 54,
                     kComma = kTitleAt + 2 * 54 + 3 + 13, kWidth = kComma + 4 + 16;
    std::string layout(kWidth, ' ');
    // The accounts cleaned of their blanks too, in the same pass.
    place_sort_and_account(layout.data(), 0, text(first_transfer(r), kPayerAccount, " "));
    layout.replace(kTitleAt + 2 * 54, 3, "000");
    layout[kComma] = ',';
    layout[kComma + 3] = 'E';
    // Each line is the layout copied into the line's buffer, the
    // transfer's values put over it.
    part2::LineInFile l(f);
    std::string s;
    for (const Value& t : r.items()) {
      const int64_t g = grosze_of(t);
      if (!l.open(kWidth)) return BodyAnswer::kFalse;
      char* const line = l.at();
      l.put(layout);
      place_sort_and_account(line, kRecipient, text_into(s, t, kRecipientAccount, part2::kBlanks));
      place(line, kName, text_into(s, t, kRecipientName, kCleanControls), 54);
      place(line, kAddress, text_into(s, t, kRecipientAddress, kCleanControls), 54);
      size_t at = kTitleAt;
      each_cleaned_line(text_into(s, t, kTitle, kCleanControls), 54, 2, [line, &at](std::string_view text) {
        place(line, at, text, 54);
        at += 54;
      });
      // The zloty right-aligned in 13 places (checked to fit), the grosze after the comma.
      char digits[24];
      const char* const end = std::to_chars(digits, digits + sizeof digits, g / 100).ptr;
      const size_t n = std::min<size_t>(size_t(end - digits), 13);
      std::memcpy(line + kComma - n, end - n, n);
      line[kComma + 1] = char('0' + g % 100 / 10);
      line[kComma + 2] = char('0' + g % 10);
      if (!l.close(kCpWindows1250)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// What the older Elixir-O line takes out of its texts, and of its payer's
// account with the blanks.
constexpr CleanRule kElixirText{"\",|"}, kElixirAccount{"\",| "};

// The texts of a transfer the older Elixir-O line reads twice or wraps,
// cleaned before the line is written; kept from transfer to transfer.
struct HcTexts {
  std::string payer, recipient, title, split;
};

// The older Elixir-O line of one transfer, written in one pass; false
// once the file has failed.
bool hc_line(part2::LineInFile& l, const Value& t, HcTexts& x, part2::DateText& date) {
  const CleanRule& drop = kElixirText;
  const TransferMessage m = transfer_message(t);
  // The payer's account cleaned of its blanks too, in the same pass.
  const std::string_view payer = text_into(x.payer, t, kPayerAccount, kElixirAccount);
  x.recipient.clear();
  append_clean_element(x.recipient, t, kRecipientName, drop);
  const size_t name_size = x.recipient.size();
  x.recipient += ' ';
  append_clean_element(x.recipient, t, kRecipientAddress, drop);
  // Two cleaned texts joined by one blank are cut as one cleaned text;
  // with either empty the blank begins or ends it.
  const bool recipient_cleaned = name_size != 0 && x.recipient.size() > name_size + 1;
  // The title, or what the bank message puts in its place.
  std::string_view said;
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) {
    x.title.clear();
    append_clean(x.title, m.message, drop);
    said = x.title;
  } else {
    said = text_into(x.title, t, kTitle, drop);
    if (m.kind == MessageKind::kSplit) {
      x.split.clear();
      append_split_text(x.split, m, ',', said, drop);
      said = x.split;
    }
  }
  const std::string& day = date.of(t);
  if (!l.open(part2::room_for(t, {kRecipientAccount, kPayerName, kPayerAddress},
                              2 * payer.size() + x.recipient.size() + said.size() + day.size() + 120)))
    return false;
  l.put("110,");
  l.put(day);
  l.put(',');
  l.number(grosze_of(t));
  l.put(',');
  l.put(payer.substr(0, 8));
  l.put(",0,\"");
  l.put(payer.substr(0, 8));
  l.put('-');
  char* const rest = l.at();
  l.put(payer.substr(std::min<size_t>(8, payer.size())));
  l.cut(part2::erase_byte_in(rest, l.at(), '.'));
  l.put("\",\"");
  char* const account = l.at();
  l.clean(t, kRecipientAccount, drop);
  // The sort code: the first 8 bytes without blanks of the account's first part.
  char bank_digits[8];
  size_t bank_size = 0;
  for (const char c : dash_part(l.since(account), 1)) {
    if (c != ' ') bank_digits[bank_size++] = c;
    if (bank_size == sizeof bank_digits) break;
  }
  l.put("\",\"");
  // The payer's name and address: their first 35 bytes (the address only
  // when the name leaves room for some of it).
  char* const payer_at = l.at();
  l.clean(t, kPayerName, drop);
  if (l.at() < payer_at + 35) {
    l.put(' ');
    l.clean(t, kPayerAddress, drop);
  }
  if (l.at() > payer_at + 35) l.cut(payer_at + 35);
  l.put("\",\"");
  size_t i = 0;
  const auto recipient_line = [&l, &i](std::string_view line) {
    if (i++) l.put('|');
    l.put(line);
  };
  if (recipient_cleaned) {
    each_cleaned_line(x.recipient, 35, 2, recipient_line);
  } else {
    for_each_line(x.recipient, 35, 2, recipient_line);
  }
  l.put("\",0,");
  l.put(std::string_view(bank_digits, bank_size));
  l.put(",\"");
  i = 0;
  const auto said_line = [&l, &i](std::string_view line) {
    if (i == 1 || (i == 2 && !line.empty())) l.put('|');
    l.put(line);
    ++i;
  };
  // The title alone is a cleaned element; a message or a split payment's text is not.
  if (m.kind == MessageKind::kTitle) {
    each_cleaned_line(said, 35, 3, said_line);
  } else {
    for_each_line(said, 35, 3, said_line);
  }
  l.put("\",\"\",\"\",\"");
  l.number(m.code);
  l.put('"');
  return l.close();
}

}  // namespace

WriteResult PRZELHC(const Value& run) {
  return write_format(run, {"PRZELHC", "PLI", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    part2::LineInFile l(f);
    HcTexts x;
    part2::DateText date("YYYYMMDD");
    for (const Value& t : r.items()) {
      if (!hc_line(l, t, x, date)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
