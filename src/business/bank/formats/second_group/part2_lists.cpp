// INTEGRUM, KB24, PKOBP-płace, DeutscheBank, WBK place and BGŻ zagraniczny.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/turned_cleaning.h"
#include "business/bank/formats/second_group/part2_text.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "console/console.h"
#include "frame/module_identity.h"
#include "platform/clock.h"
#include "platform/cp852.h"
#include "reports/export_cells.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using part2::clean_few_to;
using part2::grosze_of;
using part2::slice;
using part2::text;
using part2::text_into;
using part2::without_bytes;
using xb::Value;
using namespace std::string_view_literals;

// Today (or now) as the picture's digits: "%04d%02d%02d" and the like.
std::string now_text(const char* layout, bool time_of_day) {
  const plat::LocalTime t = plat::local_now();
  char out[32];
  if (time_of_day) {
    std::snprintf(out, sizeof out, layout, t.hour, t.minute);
  } else {
    std::snprintf(out, sizeof out, layout, t.year, t.month, t.day);
  }
  return out;
}

// What BGŻ zagraniczny takes out of a text: no text may begin a line with
// a tag or end a message.
constexpr CleanRule kMessageText{":${}"};

// What INTEGRUM's quick copies look for besides the cleaning's own bytes:
// the "&" of the name, the soft line end of the address and, without
// Polish letters, the quote that goes from the line.
constexpr CleanRule kIntegrumName{";&"}, kIntegrumAddress{";\x8d"}, kIntegrumPlainName{";&\""},
    kIntegrumPlainAddress{";\x8d\""}, kIntegrumPlainText{";\""};

// Every `c` taken out of the bytes `b`..`e` of a line (16 bytes readable
// and writable past `e`), 16 bytes at a time: the bytes before the first
// are only looked at (most texts hold none).  Answers the new end.  With
// `single` (the bytes before the first `c` hold no blank first
// and no two blanks together), `*single` gets whether the bytes left do
// neither and end with no blank (`single_blanked` of a text without a
// byte below 0x20), told as they are moved.
char* erase_in_line(char* b, char* e, char c, bool* single = nullptr) {
  if (single) *single = true;
#if defined(__SSE2__)
  // The places of `c` in the piece at `p` (its bytes before `e`).
  const auto found_in = [c, e](const char* p) {
    const unsigned n = e - p < 16 ? unsigned(e - p) : 16u;
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                     _mm_set1_epi8(c)))) &
           ((1u << n) - 1);
  };
  char* w = b;
  unsigned found = 0;
  while (w < e && (found = found_in(w)) == 0) w += 16;
  if (w >= e) return e;
  // From the first `c` on.
  w += __builtin_ctz(found);
  // What was kept last is a blank, or nothing was.
  unsigned before = w == b || w[-1] == ' ' ? 1u : 0u;
  unsigned doubled = 0;
  for (const char* p = w; p < e; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Past the end only in the last piece.
    const unsigned n = e - p < 16 ? unsigned(e - p) : 16u;
    unsigned kept = n;
    without_bytes(v, found_in(p), &kept);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    if (single && kept != 0) {
      const unsigned blanks =
          unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & ((1u << kept) - 1);
      doubled |= blanks & ((blanks << 1) | before);
      before = (blanks >> (kept - 1)) & 1u;
    }
    w += kept;
  }
  if (single) *single = doubled == 0 && (w == b || before == 0);
  return w;
#else
  char* const end = part2::erase_byte_in(b, e, c);
  if (single) *single = single_blanked(std::string_view(b, size_t(end - b)));
  return end;
#endif
}

// INTEGRUM's address without its dashes, in one pass: `s` written at `w`
// (room for its bytes and 16 more) without its "-" and turned by `turn`
// when given, when the cleaning by `rule` takes nothing out of it and what
// is left has no blank first, last or beside a blank; answers the end, or
// nullptr when not (then what was written at `w` means nothing).  Then
// the cleaning keeps the text as it is (taking out a dash moves no blank
// next to a blank that was not), and this is the text cleaned, its dashes
// taken out (`erase_in_line`) and found single-blanked.
ZV_PART2_INLINE char* address_without_dashes_to([[maybe_unused]] char* w, const std::string& s,
                                                [[maybe_unused]] const CleanRule& rule,
                                                [[maybe_unused]] const TextTable* turn) {
#if defined(__SSE2__)
  char* const begin = w;
  unsigned before = 1;  // what was written last is a blank, or nothing was
  unsigned doubled = 0;
  // A piece of `n` bytes; false when the cleaning takes one out.
  const auto piece = [&](__m128i v, unsigned n) __attribute__((always_inline)) {
    const unsigned valid = (1u << n) - 1;
    if ((part2::dropped_bytes(v, rule) & valid) != 0) return false;
    without_bytes(v, unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) & valid, &n);
    if (n == 0) return true;
    const unsigned kept = (1u << n) - 1;
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & kept;
    doubled |= blanks & ((blanks << 1) | before);
    before = (blanks >> (n - 1)) & 1u;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    if (turn) part2::turn_high(w, unsigned(_mm_movemask_epi8(v)) & kept, *turn);
    w += n;
    return true;
  };
  if (s.empty()) return w;
  if (!rule.listed() || !part2::each_piece(s, piece, [] { return true; })) return nullptr;
  return doubled == 0 && (w == begin || before == 0) ? w : nullptr;
#else
  return s.empty() ? w : nullptr;
#endif
}

// INTEGRUM's name written at `w` (room for its bytes and 16 more) and
// turned by `turn` when given: its cleaning without "&", cut to 35 and
// trimmed (no byte from 0x80 up turns into a blank or "&"), for a name
// the quick copy does not keep.  Answers its end.
char* integrum_name_to(char* w, const std::string& name, const TextTable* turn) {
  // A name without "&" is cleaned only as far as its cut.
  char* e = clean_few_to(w, name, part2::kSemicolon, 35, turn, '&');
  if (e) return e != w && e[-1] == ' ' ? e - 1 : e;
  e = clean_few_to(w, name, part2::kSemicolon, SIZE_MAX, turn);
  if (!e) {
    e = clean_element_to(w, name, part2::kSemicolon);
    if (turn) part2::turn_in_place(w, size_t(e - w), *turn);
  }
  e = erase_in_line(w, e, '&');
  if (e - w > 35) e = w + 35;
  while (e != w && e[-1] == ' ') --e;
  // Only a "&" taken out can leave a blank first.
  size_t lead = 0;
  while (w + lead != e && w[lead] == ' ') ++lead;
  if (lead != 0) std::memmove(w, w + lead, size_t(e - w) - lead);
  return e - lead;
}

// The last blank of bytes 1..`width` after `p` (all of them readable),
// nullptr with none: 16 bytes at a time from the last.
char* last_blank_in_line(char* p, size_t width) {
#if defined(__SSE2__)
  for (size_t last = width;;) {
    // Bytes `from`..`last`, or 1..`last` of the first piece.
    const size_t from = last >= 16 ? last - 15 : 0;
    unsigned blanks = unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)), _mm_set1_epi8(' '))));
    if (from == 0) blanks &= ((2u << last) - 1) & ~1u;
    if (blanks != 0) return p + from + (31u - unsigned(__builtin_clz(blanks)));
    if (from <= 1) return nullptr;
    last = from - 1;
  }
#else
  char* cut = p + width;
  while (cut != p && *cut != ' ') --cut;
  return cut == p ? nullptr : cut;
#endif
}

// The address's three lines: a line of the address cleaned (no "-", no
// soft line end) at `text`..`end` of the line being written, each line
// followed by ";": the blank that ends a line becomes the ";", a word
// longer than a line gets one after its 35th byte, what follows the third
// line goes.  Answers where the fields end.
char* integrum_lines_in_place(char* text, char* end) {
  constexpr size_t kWidth = 35;
  char* p = text;
  int i = 0;
  for (; i < 3 && p != end; ++i) {
    if (size_t(end - p) <= kWidth) {
      *end = ';';
      p = ++end;
      continue;
    }
    // The last blank at or before the width ends the line (a cleaned line
    // begins with no blank).
    char* cut = last_blank_in_line(p, kWidth);
    if (cut == nullptr) {
      cut = p + kWidth;
      std::memmove(cut + 1, cut, size_t(end - cut));
      ++end;
    }
    *cut = ';';
    p = cut + 1;
  }
  // The lines missing are empty.
  std::memcpy(p, ";;;", 3);
  return p + (3 - i);
}

// The rules of the writers whose files are in Windows-1250: each also takes
// out the bytes that code page turns into its separator (the box line
// becomes "|" there).
constexpr CleanRule kWbkBar{"|", kCpWindows1250}, kWbkBarAndBlanks{"| ", kCpWindows1250},
    kKb24Semicolon{";", kCpWindows1250};

// What DeutscheBank's quick copies look for besides the cleaning's own
// bytes: those XML escapes.
constexpr CleanRule kXmlPlain{"&<>\"'"};

// DeutscheBank's sort code (DZIELKONTO's: characters 3-10 of the account
// without blanks) written at `w` (room for 8 bytes and 16 more) when the
// cleaning keeps `account` as it is and it holds nothing to escape, its
// first 16 bytes holding the ten characters; answers the end, or nullptr
// (then what was written at `w` means nothing).
char* sort_code_if_clean(char* w, const std::string& account) {
#if defined(__SSE2__)
  if (account.size() < 16 || !part2::copy_if_clean(w, account, kXmlPlain)) return nullptr;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(account.data()));
  // The places of the piece's characters: the first two skipped, eight taken.
  unsigned kept = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xffffu;
  kept &= kept - 1;
  kept &= kept - 1;
  char code[8];
  for (size_t n = 0; n < 8; ++n, kept &= kept - 1) {
    if (kept == 0) return nullptr;
    code[n] = account[size_t(__builtin_ctz(kept))];
  }
  std::memcpy(w, code, 8);
  return w + 8;
#else
  return nullptr;
#endif
}

// `address_parts`' split: the place of the second-to-last blank of `s`,
// npos with fewer than two blanks or the last one first.  It reads only
// the bytes of `s`: a piece that would run past its end is read ending at
// its end (its bits moved down), a text shorter than a piece by words.
size_t second_last_blank(std::string_view s) {
#if defined(__SSE2__)
  const size_t n = s.size();
  const char* const p = s.data();
  const auto blanks_in = [](__m128i v) { return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))); };
  // The pieces from the last one back; a blank found is taken out of its
  // piece's bits.
  int found = 0;
  for (size_t at = n == 0 ? 0 : (n - 1) / 16 * 16; n != 0; at -= 16) {
    const size_t left = n - at;
    unsigned blanks = 0;
    if (left >= 16) {
      blanks = blanks_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    } else if (n >= 16) {
      blanks = blanks_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >> (16 - left);
    } else {
      blanks = blanks_in(short_piece_of(p, n)) & ((1u << n) - 1);
    }
    for (; blanks != 0; blanks &= ~(1u << (31 - __builtin_clz(blanks)))) {
      const size_t place = at + size_t(31 - __builtin_clz(blanks));
      if (found++ == 0) {
        if (place == 0) return std::string_view::npos;
        continue;
      }
      return place;
    }
    if (at == 0) break;
  }
  return std::string_view::npos;
#else
  const size_t last = s.rfind(' ');
  return last == std::string_view::npos || last == 0 ? std::string_view::npos : s.rfind(' ', last - 1);
#endif
}

}  // namespace

std::string xml_text(std::string_view s) { return rpt::xml_escape(clean(s)); }

AddressParts address_parts(std::string_view address) {
  const size_t last = address.rfind(' ');
  const size_t before = last == std::string_view::npos || last == 0 ? std::string_view::npos
                                                                     : address.rfind(' ', last - 1);
  if (before == std::string_view::npos) return {"", std::string(address)};
  return {std::string(address.substr(0, before)), std::string(address.substr(before))};
}

namespace {

// INTEGRUM's lines; `kPlain`: without Polish letters (the values turned as
// they are written, no quote in the line).  A value the quick copy keeps
// holds no quote then; any other has its quotes taken out once it is
// written (the plain letters hold no quote: the values turned already lose
// the same).
template <bool kPlain>
BodyAnswer integrum_lines(ExportFile& f, const Value& r, long& count) {
  constexpr const CleanRule& name_rule = kPlain ? kIntegrumPlainName : kIntegrumName;
  constexpr const CleanRule& address_rule = kPlain ? kIntegrumPlainAddress : kIntegrumAddress;
  constexpr const CleanRule& text_rule = kPlain ? kIntegrumPlainText : part2::kSemicolon;
  // The quotes of the value written since `from`, when it may hold one.
  const auto unquoted = [](part2::LineInFile& l, char* from, bool copied) {
    if (kPlain && !copied) l.cut(erase_in_line(from, l.at(), '"'));
  };
  std::string s;
  part2::LineInFile l(f, kPlain ? kCpPlainAscii : kCpUnchanged);
  // The values' code page, none with Polish letters (known here, so no
  // turning is looked for then).
  const TextTable* const turn = kPlain ? l.turning() : nullptr;
  for (const Value& t : r.items()) {
    // The transfer's elements looked up once.
    const part2::Elements items(t);
    const Value* const name = items[kRecipientName];
    const Value* const account = items[kRecipientAccount];
    const Value* const lines = items[kRecipientAddress];
    const Value* const title = items[kTitle];
    // The name cleaned whole once, at most 35 bytes of it again (and 16
    // a copy writes past it), 16 bytes read past the line's end.
    size_t room = 4 * 16 + 51 + 80;
    for (const Value* e : {name, account, lines, title}) room += e && e->is_str() ? e->str().size() : 0;
    // The grosze taken before the line is written (see KREDYTBANK).
    const int64_t grosze = grosze_of(t);
    if (!l.open(room)) return BodyAnswer::kFalse;
    char* const begin = l.at();
    if (name && name->is_str()) {
      char* const end = part2::copy_if_clean(begin, name->str(), name_rule, 35, turn);
      l.cut(end ? end : integrum_name_to(begin, name->str(), turn));
      unquoted(l, begin, end != nullptr);
    }
    const std::string_view n = l.since(begin);
    l.put(';');
    char* from = l.at();
    unquoted(l, from, l.clean_few(account, text_rule, part2::kSemicolon, 35, turn));
    l.put(';');
    l.put_wide(n);
    l.put(';');
    // The address's three lines are three fields (a soft line end in it
    // goes the general way).
    char* const address = l.at();
    char* a_end = address;
    bool copied = true;
    if (lines && lines->is_str()) {
      // Most addresses the cleaning keeps: their dashes go as they are copied.
      a_end = address_without_dashes_to(address, lines->str(), address_rule, turn);
      if (!a_end) {
        copied = false;
        a_end = clean_few_to(address, lines->str(), part2::kSemicolon, SIZE_MAX, turn, '\x8d');
        // Its dashes out: still a cleaned text unless that left a blank
        // beside a blank or at an end (the plain letters hold no dash).
        bool single = true;
        if (a_end) a_end = erase_in_line(address, a_end, '-', &single);
        if (!single) a_end = nullptr;
      }
    }
    if (a_end && a_end - address <= 35) {
      // One line: the two after it are empty.
      std::memcpy(a_end, ";;;", 3);
      l.cut(a_end + 3);
    } else if (a_end) {
      l.cut(integrum_lines_in_place(address, a_end));
    } else {
      text_into(s, t, kRecipientAddress, part2::kSemicolon);
      part2::erase_byte(s, '-');
      for_each_line(s, 35, 3, [&l](std::string_view line) {
        l.put(line);
        l.put(';');
      });
      l.turn(address);
      copied = false;
    }
    unquoted(l, address, copied);
    // The title's first 140 bytes trimmed: a cleaned text begins with no
    // blank, so only a blank at its cut can end it.
    from = l.at();
    copied = l.clean_few(title, text_rule, part2::kSemicolon, 140, turn);
    if (l.at() != from && l.at()[-1] == ' ') l.cut(l.at() - 1);
    unquoted(l, from, copied);
    l.put(';');
    l.zloty(grosze);
    if (!l.close()) return BodyAnswer::kFalse;
    ++count;
  }
  return BodyAnswer::kTrue;
}

}  // namespace

WriteResult INTEGRUM(const Value& run, bool without_polish) {
  return write_format(run, {"INTEGRUM", "CSV", 16, false, ""},
                      without_polish ? integrum_lines<true> : integrum_lines<false>);
}

WriteResult KREDYTBANK(const Value& run) {
  return write_format(run, {"KREDYTBANK", "CSV", 16, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    part2::LineInFile l(f, kCpWindows1250);
    const TextTable* const turn = l.turning();
    for (const Value& t : r.items()) {
      // The transfer's elements looked up once.
      const part2::Elements items(t);
      const Value* const title = items[kTitle];
      const Value* const name = items[kRecipientName];
      const Value* const account = items[kRecipientAccount];
      size_t room = 3 * 16 + 40;
      for (const Value* e : {title, name, account}) room += e && e->is_str() ? e->str().size() : 0;
      // The grosze taken before the line is written: its bytes, stored by
      // pointer, could be the transfer's for all the compiler knows.
      const int64_t grosze = grosze_of(t);
      if (!l.open(room)) return BodyAnswer::kFalse;
      l.clean_few(title, kKb24Semicolon, kKb24Semicolon, SIZE_MAX, turn);
      l.put(';');
      l.zloty(grosze);
      l.put(";PLN;");
      l.clean_few(name, kKb24Semicolon, kKb24Semicolon, SIZE_MAX, turn);
      l.put(';');
      l.clean_few(account, kKb24Semicolon, kKb24Semicolon, SIZE_MAX, turn);
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PKOBPPLACE(const Value& run) {
  const plat::LocalTime today = plat::local_now();
  char proposed[16];
  std::snprintf(proposed, sizeof proposed, "A%02d%02dINT", today.month, today.day);
  return write_format(run, {"PKOBPPLACE", "001", 16, false, proposed}, [](ExportFile& f, const Value& r,
                                                                          long& count) {
    const std::string version = frame::identity(frame::Identity::kVersion);
    const Value& head = first_transfer(r);
    const std::string payer = text(head, kPayerAccount, ":");
    if (!f.line(":ITZB:" + version + ":" + DZIELKONTO(payer)[0] + ":" + now_text("%04d%02d%02d", false) + ":" +
                now_text("%02d%02d", true) + ":Zatrudnienie:" + version + ":"))
      return BodyAnswer::kFalse;
    // Each transfer's grosze taken once: their sum goes first, in the payer's record.
    std::vector<int64_t> grosze;
    grosze.reserve(r.items().size());
    int64_t total = 0;
    for (const Value& t : r.items()) total += grosze.emplace_back(grosze_of(t));
    // The payer's account without its blanks, name and address: the same in the payer's record.
    const std::string payer_bare = no_blanks(payer);
    const std::string payer_name = text(head, kPayerName, ":");
    std::string payer_address = text(head, kPayerAddress, ":");
    // Copied by 16-byte pieces: read 16 bytes past its end.
    payer_address.reserve(payer_address.size() + 16);
    part2::LineInFile l(f);
    // One record, written in one pass: the payer's (of
    // the first transfer's title) or a transfer's.  A transfer's account is
    // cleaned of its blanks in the same pass.
    const auto record = [&](const Value& t, bool of_payer, int64_t g) {
      if (!l.open(part2::Elements(t).room_for({kRecipientAccount, kRecipientName, kRecipientAddress, kTitle},
                                              payer_bare.size() + payer_name.size() + payer_address.size() + 64)))
        return false;
      l.put("ID");
      if (of_payer) {
        l.put(payer_bare);
      } else {
        l.clean(t, kRecipientAccount, part2::kColonAndBlanks);
      }
      l.put(of_payer ? ":SO593:KO" : ":SO60:KO");
      l.number(g);
      l.put(":NA");
      if (of_payer) {
        l.put(payer_name);
      } else {
        l.clean(t, kRecipientName, part2::kColon);
      }
      // The address written whole, then ":PT" put in at address_parts'
      // split: before its second-to-last blank, or before the whole address
      // without one.
      l.put(":UL");
      char* const address = l.at();
      const Value* const value = of_payer ? nullptr : part2::item(t, kRecipientAddress);
      const std::string* const own = value && value->is_str() ? &value->str() : nullptr;
      // An address the cleaning keeps is copied 3 bytes on, its split read
      // from the transfer's text, and the bytes before the split written
      // again from there in front of ":PT": the line just written is not
      // read back (its bytes are not ready to be loaded again so soon).
      if (char* const end = own ? part2::copy_if_clean(address + 3, *own, part2::kColon) : nullptr) {
        const size_t before = second_last_blank(*own);
        const size_t split = before == std::string_view::npos ? 0 : before;
        std::memcpy(address, own->data(), split);
        std::memcpy(address + split, ":PT", 3);
        l.cut(end);
      } else {
        if (of_payer) {
          l.put_wide(payer_address);
        } else {
          l.clean(t, kRecipientAddress, part2::kColon);
        }
        const size_t n = size_t(l.at() - address);
        const size_t before = second_last_blank({address, n});
        const size_t split = before == std::string_view::npos ? 0 : before;
        std::memmove(address + split + 3, address + split, n - split);
        std::memcpy(address + split, ":PT", 3);
        l.cut(address + n + 3);
      }
      l.put(":TO");
      l.clean(t, kTitle, part2::kColon);
      l.put(of_payer ? ':' : '-');
      return l.close();
    };
    if (!record(head, true, total)) return BodyAnswer::kFalse;
    size_t i = 0;
    for (const Value& t : r.items()) {
      if (!record(t, false, grosze[i++])) return BodyAnswer::kFalse;
      ++count;
    }
    const std::string trailer = ":" + std::to_string(count + 1) + ":" + std::to_string(2 * total) + ":";
    return f.line(trailer) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult DEUTSCHEB(const Value& run) {
  // One root element: never appended to.
  return write_format(run, {"DEUTSCHEB", "xml", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const auto put = [&f](std::string_view l) { return f.line(l, kCpIso88592); };
    // A transfer's ten lines are one piece with CR LF between them (the
    // last added when it is closed), written in one pass into the line's
    // buffer: room for every value escaped (at most 6 bytes a byte).  The
    // values are turned into ISO-8859-2 as they are written; the rest is
    // plain ASCII.
    part2::LineInFile l(f, kCpIso88592);
    std::string v, account, code;
    // A cleaned value escaped and turned.
    const auto escaped = [&l](std::string_view value) {
      char* const from = l.at();
      l.cut(rpt::xml_escaped_to(from, value));
      l.turn(from);
    };
    // Each line: <tag>value</tag>, the value cleaned and escaped; a value
    // the cleaning keeps as it is and holding nothing to escape is copied.
    const auto element_line = [&](std::string_view open, const Value& t, int n, std::string_view close) {
      l.put(open);
      const Value* e = part2::item(t, n);
      char* const end =
          e && e->is_str() ? part2::copy_if_clean(l.at(), e->str(), kXmlPlain, SIZE_MAX, l.turning()) : nullptr;
      if (end) {
        l.cut(end);
      } else {
        escaped(text_into(v, t, n, kCleanControls));
      }
      l.put(close);
    };
    part2::MadeOnce payer(first_transfer(r), kPayerAccount);
    part2::DateText date("YYYY-MM-DD");
    if (!put("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>") || !put("<PRZELEWY>")) return BodyAnswer::kFalse;
    for (const Value& t : r.items()) {
      const std::string& day = date.of(t);
      // The grosze taken before the line is written (see KREDYTBANK).
      const int64_t grosze = grosze_of(t);
      if (!l.open(6 * part2::room_for(t, {kPayerAccount, kRecipientAccount, kRecipientName, kTitle}, 8) +
                  day.size() + 300))
        return BodyAnswer::kFalse;
      l.put("<PRZELEW>\r\n<REFERENCJE></REFERENCJE>");
      // The payer's account line of a run is made once.
      if (const std::string* made = payer.made_for(t)) {
        l.put_text(*made);
      } else {
        char* const from = l.at();
        element_line("\r\n<RACH_OBC>", t, kPayerAccount, "</RACH_OBC>");
        payer.keep(t, l.since(from));
      }
      // The recipient's account cleaned: copied when the cleaning keeps it
      // and it holds nothing to escape (then neither does its sort code).
      const Value* a = part2::item(t, kRecipientAccount);
      char* const bank = l.at() + 8;  // past "\r\n<BANK>"
      char* const bank_end = a && a->is_str() ? sort_code_if_clean(bank, a->str()) : nullptr;
      if (bank_end) {
        l.put("\r\n<BANK>");
        l.cut(bank_end);
        l.turn(bank);
        l.put("</BANK>\r\n<RACHUNEK>");
        l.cut(part2::copy_if_clean(l.at(), a->str(), kXmlPlain, SIZE_MAX, l.turning()));
      } else {
        text_into(account, t, kRecipientAccount, kCleanControls);
        // DZIELKONTO's sort code: characters 3-10 of the account without blanks.
        code.clear();
        append_sort_code(code, account);
        l.put("\r\n<BANK>");
        escaped(code);
        l.put("</BANK>\r\n<RACHUNEK>");
        escaped(account);
      }
      l.put("</RACHUNEK>\r\n<DATA>");
      l.put_text(day);  // digits and dashes: nothing to escape
      l.put("</DATA>");
      element_line("\r\n<NAZWA>", t, kRecipientName, "</NAZWA>");
      l.put("\r\n<KWOTA>");
      l.zloty(grosze);  // digits and a point: nothing to escape
      l.put("</KWOTA>");
      element_line("\r\n<TRESC>", t, kTitle, "</TRESC>");
      l.put("\r\n</PRZELEW>");
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return put("</PRZELEWY>") ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

WriteResult PRZELWBK(const Value& run) {
  // One header line: never appended to.
  return write_format(run, {"PRZELWBK", "TXT", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    if (!f.line("4120414|1", kCpMazoviaPage)) return BodyAnswer::kFalse;
    part2::LineInFile l(f, kCpWindows1250);
    part2::MadeOnce payer(first_transfer(r), kPayerAccount);
    part2::DateText date("DD-MM-YYYY");
    for (const Value& t : r.items()) {
      const std::string& day = date.of(t);
      // The grosze taken before the line is written (see KREDYTBANK).
      const int64_t grosze = grosze_of(t);
      if (!l.open(part2::Elements(t).room_for(
              {kPayerAccount, kRecipientAccount, kRecipientName, kRecipientAddress, kTitle}, 40 + day.size())))
        return BodyAnswer::kFalse;
      // The accounts cleaned of their blanks too, in the same pass; the
      // payer's made once a run.
      l.put("1|");
      if (const std::string* made = payer.made_for(t)) {
        l.put_text(*made);
      } else {
        char* const from = l.at();
        l.clean(t, kPayerAccount, kWbkBarAndBlanks);
        payer.keep(t, l.since(from));
      }
      l.put('|');
      l.clean(t, kRecipientAccount, kWbkBarAndBlanks);
      l.put('|');
      l.clean_first(t, kRecipientName, kWbkBar, 80);
      l.put('|');
      l.clean_first(t, kRecipientAddress, kWbkBar, 60);
      l.put('|');
      l.zloty(grosze, ',');
      l.put("|1|");
      l.clean_first(t, kTitle, kWbkBar, 140);
      l.put('|');
      l.put_text(day);  // digits and dashes
      l.put('|');
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

WriteResult PRZELBGZZ(const Value& run) {
  // The file states the foreign amounts (element 17): each is checked as
  // every format checks its amounts, before the file is opened.
  // The run is copied with them in place of the amounts only to tell the
  // refusal of one.
  // Their sum, for the header, is taken in the same pass.
  bool refused = false;
  int64_t total = 0;
  if (run.is_array())
    for (const Value& t : run.items()) {
      const int64_t g = grosze_of(t, kForeignAmount);
      refused = refused || g <= 0 || g >= 1000000000000000;
      total += g;
    }
  if (refused) {
    Value foreign = run.deep_copy();
    for (Value& t : foreign.items())
      if (t.is_array() && t.items().size() >= size_t(kForeignAmount))
        t.items()[kAmount - 1] = t.items()[kForeignAmount - 1];
    if (const std::string refusal = amount_refusal(foreign, 15, "PRZELBGZZ"); !refusal.empty()) {
      if (con::has_active_console()) ui::alert(refusal);
      return {WriteOutcome::kFailed, 0};
    }
  }
  // One header: never appended to.
  return write_format(run, {"PRZELBGZZ", "PLA", 15, false, ""}, [total](ExportFile& f, const Value& r, long& count) {
    // No text may begin a line with a tag or end a message.
    constexpr std::string_view drop = ":${}";
    const auto put = [&f](const std::string& l) { return f.line(l, kCpPlainAscii); };
    const Value& head = first_transfer(r);
    const std::string payer = text(head, kPayerAccount, drop);
    const std::string sort = DZIELKONTO(payer)[0];
    const std::string name = text(head, kPayerName, drop), address = text(head, kPayerAddress, drop);
    // The payer's name and address: 35 characters a line, a second line when there is more.
    std::vector<std::string> payer_lines = {first(name, 35)};
    if (!slice(name, 35, 35).empty()) payer_lines.push_back(slice(name, 35, 35));
    payer_lines.push_back(first(address, 35));
    if (!slice(address, 35, 35).empty()) payer_lines.push_back(slice(address, 35, 35));
    std::vector<std::string> header = {":01:", ":02:" + zloty_text(total, ','),
                                       ":03:" + std::to_string(r.items().size()), ":04:" + sort};
    header.push_back(":05:" + payer_lines[0]);
    header.insert(header.end(), payer_lines.begin() + 1, payer_lines.end());
    // The file's full path on this machine, its letters in the line's code page.
    header.push_back(":07:" + clean(plat::utf8_to_cp852(f.host_path())));
    for (const std::string& l : header)
      if (!put(l)) return BodyAnswer::kFalse;
    const std::string today = now_text("%04d%02d%02d", false).substr(2);
    // A transfer's message is one piece of lines with CR LF between them
    // (the last added when it is closed), built in CP852 in one pass and
    // turned into the file's code page in place: what is the
    // payer's is built once.
    std::string payer_part = "\r\n:50:" + payer_lines[0];
    for (size_t i = 1; i < payer_lines.size(); ++i) payer_part += "\r\n" + payer_lines[i];
    payer_part += "\r\n:52D:" + payer + "\r\n" + payer + "\r\n";
    // What is the payer's is turned into the code page once; each
    // transfer's values as they are written.
    payer_part = in_code_page(payer_part, kCpPlainAscii);
    const std::string sort_part = in_code_page(sort + "XXXX0001", kCpPlainAscii);
    std::string bank, bare, currency, code;
    part2::LineInFile l(f, kCpPlainAscii);
    long ordinal = 0;
    for (const Value& t : r.items()) {
      ++ordinal;
      text_into(bank, t, kRecipientBank, kMessageText);
      text_into(currency, t, kCurrency, kMessageText);
      text_into(code, t, kForeignCode, kMessageText);
      // These short texts turned into the code page byte by byte.
      for (std::string* v : {&bank, &currency, &code})
        for (char& c : *v)
          if (static_cast<unsigned char>(c) >= 0x80) c = l.turning()->turned(c);
      bare.clear();
      append_no_blanks(bare, bank);
      // The grosze taken before the line is written (see KREDYTBANK).
      const int64_t grosze = grosze_of(t, kForeignAmount);
      if (!l.open(part2::room_for(t, {kRecipientAccount, kTitle},
                                  payer_part.size() + sort_part.size() + today.size() + 2 * currency.size() +
                                      2 * code.size() + 2 * bare.size() + 200)))
        return BodyAnswer::kFalse;
      l.put(ordinal > 1 ? "${F01"sv : "{F01"sv);
      l.put(sort_part);
      l.cut(digits_to(l.at(), ordinal % 1000000, 6));
      l.put("}{2:I100"sv);
      l.put(std::string_view(bank).substr(0, 13));
      l.put("N1}{4:\r\n:20:\r\n:32A:"sv);
      l.put(today);
      l.put(currency);
      l.zloty(grosze, ',');
      l.put(payer_part);
      l.put(currency);
      l.put("\r\n "sv);
      l.put(code);
      l.put(' ');
      l.put(code);
      l.put("\r\n:57A:"sv);
      l.put(bare);
      l.put("\r\n:57D:"sv);
      l.put(bare);
      l.put("\r\n:59:/"sv);
      l.clean(t, kRecipientAccount, kMessageText);
      l.put("\r\n:70:/"sv);
      l.clean(t, kTitle, kMessageText);
      l.put("\r\n:71A:OUR\r\n:72: 00 00 00 00\r\n-}"sv);
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
