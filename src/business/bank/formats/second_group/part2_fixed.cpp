// SoloCorporate, DefCOM2000, GONIEC, PKOBP-lista, TERMIT and the older
// Elixir-O form.
//
// One file for the fixed-place writers: they share the pieces above their
// lines (the account in its printed form, the amount, the payer compared
// once a run, a title cut into lines of 35), which stay inline here on the
// writers' hot path; apart, they would need a header of their own for
// these writers only.
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "business/bank/formats/shared/cleaned_lines.h"
#include "business/bank/formats/shared/export_file.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/formats/shared/format_writer.h"
#include "business/bank/formats/shared/line_pieces.h"
#include "business/bank/formats/second_group/part2_text.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using part2::grosze_of;
using part2::text;
using part2::text_into;
using xb::Value;

// The text of an element ("" when it holds none).
ZV_PART2_INLINE std::string_view text_of(const Value* v) { return v && v->is_str() ? std::string_view(v->str()) : std::string_view(); }
// Element `n` of the transfer as it is ("" when it holds no text).
ZV_PART2_INLINE std::string_view raw_text(const Value& t, int n) { return text_of(part2::item(t, n)); }

// The bytes of a cleaned text that its first `n` lines of `width` can
// take: each line ends at the blank after it or at the width.
constexpr size_t lines_reach(size_t width, size_t n) { return n * (width + 1); }

// An element `v` cleaned by `rule`, its first `most` bytes, at `w` (room
// for them and 32 bytes more); a value the cleaning keeps as it is is
// copied (`part2::copy_if_clean`).  Answers where it ends.
ZV_PART2_INLINE char* cleaned_first_at(char* w, const Value* v, const CleanRule& rule, size_t most) {
  if (!v || !v->is_str()) return w;
  char* const end = part2::copy_if_clean(w, v->str(), rule, most);
  return end ? end : clean_element_first_to(w, v->str(), rule, most);
}
// The same of the transfer's element `e`.
ZV_PART2_INLINE char* cleaned_first_at(char* w, const Value& t, int e, const CleanRule& rule, size_t most) {
  return cleaned_first_at(w, part2::item(t, e), rule, most);
}

// Element `e` cleaned by `rule` as far as its first `reach` bytes (into
// `room`, which has `reach` + 32 bytes): `each_cleaned_line` cuts them into
// the same first lines as the whole cleaning (`lines_reach`).  A text that
// a cut may have left a soft line end (0x8d) behind in is cleaned whole
// into `whole`: the runtime's wrap cuts it then.
ZV_PART2_INLINE std::string_view cleaned_reach(char* room, std::string& whole, const Value& t, int e, const CleanRule& rule,
                               size_t reach) {
  const std::string_view raw = raw_text(t, e);
  const size_t n = size_t(cleaned_first_at(room, t, e, rule, reach) - room);
  if (n < reach || !std::memchr(raw.data(), 0x8d, raw.size())) return {room, n};
  return text_into(whole, t, e, rule);
}

// The `n` bytes (at most 24) at `from` copied to `to` by a few fixed-size
// moves, overlapping when `n` is not one of their sizes.
inline void copy_short(char* to, const char* from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    if (n > 16) std::memcpy(to + 8, from + 8, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// The `n` bytes (at most 64) at `from` copied to `to` the same way, by
// moves of 16.
inline void copy_up_to_64(char* to, const char* from, size_t n) {
  if (n < 16) {
    copy_short(to, from, n);
    return;
  }
  for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
  std::memcpy(to + n - 16, from + n - 16, 16);
}

// The grosze as zloty with a point and two decimals (`zloty_to`), the
// zloty's digits counted first and written two at a time.
char* put_zloty(char* w, int64_t g) {
  if (g < 0) return zloty_to(w, g, '.');
  w = unsigned_to(w, uint64_t(g) / 100);
  *w++ = '.';
  std::memcpy(w, kTwoDigits.at + 2 * (uint64_t(g) % 100), 2);
  return w + 2;
}

// `s` put at the line's end, a short one by a few fixed-size moves.
inline void put_text(part2::LineInFile& l, std::string_view s) {
  char* const w = l.at();
  if (s.size() <= 64) {
    copy_up_to_64(w, s.data(), s.size());
  } else {
    std::memcpy(w, s.data(), s.size());
  }
  l.cut(w + s.size());
}

// Whether a text holds a soft line end (0x8d); one of 16 bytes or more is
// looked through 16 bytes at a time inside it.
inline bool holds_soft_end(std::string_view s) {
  const char* const p = s.data();
  const size_t n = s.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const auto soft = [p](size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), _mm_set1_epi8(char(0x8d)));
    };
    __m128i m = soft(n - 16);
    for (size_t at = 0; at + 16 < n; at += 16) m = _mm_or_si128(m, soft(at));
    return _mm_movemask_epi8(m) != 0;
  }
#endif
  return n != 0 && std::memchr(p, 0x8d, n) != nullptr;
}

// Where the last blank of the bytes p + 1 to p + 35 of a text that runs
// on past them is (1 to 35), or 0 when they hold none: what
// memrchr(p + 1, ' ', 35) finds, from the mask of the blanks of its first
// 36 bytes, read as three pieces inside them.
inline size_t last_blank_in_line(const char* p) {
#if defined(__SSE2__)
  const auto blanks = [p](size_t at) {
    return uint64_t(unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), _mm_set1_epi8(' ')))));
  };
  const uint64_t line = (blanks(0) | blanks(16) << 16 | blanks(20) << 20) & ((uint64_t(1) << 36) - 2);
  return line ? size_t(63 - __builtin_clzll(line)) : 0;
#else
  const void* const blank = memrchr(p + 1, ' ', 35);
  return blank ? size_t(static_cast<const char*>(blank) - p) : 0;
#endif
}

// `f` gets each of the first `n` lines of 35 of a cleaned text, as
// `each_cleaned_line` gives them: of one without a soft line end cut by
// `last_blank_in_line`.
template <class F>
ZV_PART2_INLINE void each_line_of_35(std::string_view text, size_t n, F&& f) {
  if (holds_soft_end(text)) {
    each_cleaned_line(text, 35, n, f);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (text.size() <= 35) {
      f(text);
      text = {};
      continue;
    }
    const size_t blank = last_blank_in_line(text.data());
    f(text.substr(0, blank ? blank : 35));
    text.remove_prefix(blank ? blank + 1 : 35);
  }
}

// Whether an account is in its usual printed form: 32 bytes, two check
// digits and six groups of four digits, a blank before each group.  The
// cleaning keeps such an account as it is, and its sort code is its
// digits from the first to the eighth.
inline bool printed_account(const std::string& s) {
#if defined(__SSE2__)
  if (s.size() != 32) return false;
  const auto piece = [&s](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)); };
  const auto blanks = [](__m128i v) { return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))); };
  // A byte from 0x80 up is below '0' as a signed byte.
  const auto digits = [](__m128i v) {
    return unsigned(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)))));
  };
  constexpr uint64_t kGroups = 1u << 2 | 1u << 7 | 1u << 12 | 1u << 17 | 1u << 22 | 1u << 27;
  const __m128i a = piece(0), b = piece(16);
  return (uint64_t(blanks(a)) | uint64_t(blanks(b)) << 16) == kGroups &&
         (uint64_t(digits(a)) | uint64_t(digits(b)) << 16) == (~kGroups & 0xffffffffu);
#else
  return false;
#endif
}

// The recipient's account put at the line's end cleaned by `rule` (one
// that keeps digits and blanks): one in its usual printed form is put as
// it is.  Answers whether it was in that form.
ZV_PART2_INLINE bool put_account(part2::LineInFile& l, const Value& t, const CleanRule& rule) {
  assert(rule.kind(' ') != CleanRule::kDrop && rule.kind('0') != CleanRule::kDrop);
  const Value* account = part2::item(t, kRecipientAccount);
  if (account && account->is_str() && printed_account(account->str())) {
    char* const w = l.at();
    std::memcpy(w, account->str().data(), 32);
    l.cut(w + 32);
    return true;
  }
  l.clean(t, kRecipientAccount, rule);
  return false;
}

// A text element cleaned by one rule, kept with the element's bytes it was
// made of: made again only for an element that is not the same bytes (a
// run's payer is mostly the same from transfer to transfer).
class CleanedOnce {
 public:
  explicit CleanedOnce(const CleanRule& rule) : rule_(rule) {}
  std::string_view of(const Value& t, int e) {
    const std::string_view raw = raw_text(t, e);
    if (!made_ || !same_bytes(raw, raw_)) {
      made_ = true;
      raw_.assign(raw);
      text_into(cleaned_, t, e, rule_);
    }
    return cleaned_;
  }

 private:
  const CleanRule& rule_;
  std::string raw_, cleaned_;
  bool made_ = false;
};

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
    CleanedOnce payer(part2::kBar);
    part2::LineInFile l(f);
    constexpr size_t kTitleReach = lines_reach(35, 2);
    for (const Value& t : r.items()) {
      const std::string& day = date.of(t);
      // The title cleaned only as far as its two lines reach.
      char title[kTitleReach + 32];
      const std::string_view said = cleaned_reach(title, s, t, kTitle, part2::kBar, kTitleReach);
      const std::string_view payer_account = payer.of(t, kPayerAccount);
      // The title's two lines: at most 35 each padded, and a bar.
      if (!l.open(part2::room_for(t, {kRecipientAccount}, day.size() + payer_account.size() + 2 * 35 + 64)))
        return BodyAnswer::kFalse;
      put_text(l, day);
      l.put('|');
      l.cut(put_zloty(l.at(), grosze_of(t)));
      l.put('|');
      put_text(l, payer_account);
      l.put('|');
      put_account(l, t, part2::kBar);
      l.put('|');
      size_t i = 0;
      each_line_of_35(said, 2, [&l, &i, solo](std::string_view line) {
        if (i++) l.put('|');
        if (!solo) {
          // The blanks laid first, the line put over them.
          char* const w = l.at();
          std::memset(w, ' ', 35);
          copy_up_to_64(w, line.data(), std::min<size_t>(line.size(), 35));
          l.cut(w + 35);
        } else {
          put_text(l, line.empty() ? std::string_view(" ") : line);
        }
      });
      if (solo) l.put("|KRA|PLN|E| | ");
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

// `s` (its first `width` bytes) put over the line from byte `at` on; up
// to 64 bytes by a few fixed-size moves.
void place(char* l, size_t at, std::string_view s, size_t width) {
  const size_t n = std::min(width, s.size());
  if (n <= 64) {
    copy_up_to_64(l + at, s.data(), n);
  } else {
    std::memcpy(l + at, s.data(), n);
  }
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

// Whether a text element holds a dash; 16 bytes at a time (its buffer
// holds 16 bytes from its start, `part2::copy_if_clean`; the last piece
// overlaps the one before it).
inline bool holds_dash(std::string_view s) {
  const char* const p = s.data();
  const size_t n = s.size();
#if defined(__SSE2__)
  const auto dashes = [p](size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), _mm_set1_epi8('-'));
  };
  if (n < 16) return n != 0 && (unsigned(_mm_movemask_epi8(dashes(0))) & ((1u << n) - 1)) != 0;
  __m128i m = dashes(n - 16);
  for (size_t at = 0; at + 16 < n; at += 16) m = _mm_or_si128(m, dashes(at));
  return _mm_movemask_epi8(m) != 0;
#else
  return n != 0 && std::memchr(p, '-', n) != nullptr;
#endif
}

// Parts 2, 3 and 4 of an account's first 60 bytes as its cleaning
// (controls out, runs of blanks one blank, trimmed) writes them, taken
// without their blanks and split at their dashes ("" when missing): read
// from the element in one pass, into `bare` when its blanks go.
void account_parts(const Value& t, char (&bare)[60], std::string_view (&parts)[3]) {
  const std::string_view s = raw_text(t, kRecipientAccount);
  // The cleaning makes no dash: an account without one has no parts.
  if (!holds_dash(s)) return;
  std::string_view joined;
  size_t n = 0;
#if defined(__SSE2__)
  // Without a control byte, a leading blank or two blanks side by side in
  // its first 60 bytes, the cleaning leaves them as they are: without a
  // blank either the parts are cut from the element by the mask of its
  // dashes, else its non-blanks are taken by the mask of them.
  {
    const size_t size = std::min<size_t>(s.size(), 60);
    alignas(16) char piece[64] = {};
    copy_up_to_64(piece, s.data(), size);
    uint64_t controls = 0, blanks = 0, dashes = 0;
    for (size_t i = 0; i < 64; i += 16) {
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(piece + i));
      controls |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1f)), b)))) << i;
      blanks |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(' '))))) << i;
      dashes |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))))) << i;
    }
    const uint64_t valid = (uint64_t(1) << size) - 1;  // size is at most 60
    controls &= valid;
    blanks &= valid;
    dashes &= valid;
    if (controls == 0 && (blanks & ((blanks << 1) | 1u)) == 0) {
      if (dashes == 0) return;
      if (blanks == 0) {
        // Each part runs from the byte after a dash to the next dash or the end.
        size_t from = size_t(__builtin_ctzll(dashes)) + 1;
        dashes &= dashes - 1;
        for (std::string_view& p : parts) {
          const size_t to = dashes ? size_t(__builtin_ctzll(dashes)) : size;
          p = s.substr(from, to - from);
          if (!dashes) return;
          dashes &= dashes - 1;
          from = to + 1;
        }
        return;
      }
      for (uint64_t kept = ~blanks & valid; kept; kept &= kept - 1) bare[n++] = piece[__builtin_ctzll(kept)];
      joined = std::string_view(bare, n);
    }
  }
#endif
  if (joined.empty()) {
    size_t written = 0;
    bool blank = true;  // what the cleaning wrote last is a blank, or nothing was
    for (const char c : s) {
      if (uint8_t(c) < 0x20 || (c == ' ' && blank)) continue;
      blank = c == ' ';
      if (!blank) bare[n++] = c;
      if (++written == 60) break;
    }
    joined = std::string_view(bare, n);
  }
  size_t from = joined.find('-');
  for (std::string_view& p : parts) {
    if (from == std::string_view::npos) break;
    const size_t to = joined.find('-', from + 1);
    p = joined.substr(from + 1, to == std::string_view::npos ? std::string_view::npos : to - from - 1);
    from = to;
  }
}

// `s` (its last `width` bytes when longer; `width` at most 24) put over
// the zeros before `end`.
inline void put_before(char* end, std::string_view s, size_t width) {
  if (s.empty()) return;
  const size_t n = std::min(s.size(), width);
  copy_short(end - n, s.data() + s.size() - n, n);
}

// The grosze over the 19 zeros before `end`: below 10^16 as two words of
// eight digits (`eight_digits`), their zeros in front included.
void put_grosze_before(char* end, int64_t g) {
  if (g < 0) {
    digits_to(end - 19, g, 19);
    return;
  }
  const uint64_t u = uint64_t(g);
  constexpr uint64_t kEight = 100000000;
  if (u >= kEight * kEight) {
    digits_before(end, u, 19);
    return;
  }
  const uint64_t low = eight_digits(u % kEight);
  std::memcpy(end - 8, &low, 8);
  if (u >= kEight) {
    const uint64_t high = eight_digits(u / kEight);
    std::memcpy(end - 16, &high, 8);
  }
}

}  // namespace

WriteResult PPKOBPLI(const Value& run) {
  return write_format(run, {"PPKOBPLI", "txt", 19, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    const std::string payer_bank =
        zero_padded(part(dash_parts(no_blanks(text(first_transfer(r), kPayerAccount))), 1), 8);
    int64_t total = 0;
    // The payer's bank, the account's second to fourth dash parts and the
    // grosze: 8 + 12 + 5 + 12 + 19 bytes and CR LF, written straight into
    // the file's buffer, whose room is taken for a batch of lines at once
    // (the last field's room past the last line's end is spare).
    constexpr size_t kLine = 8 + 12 + 5 + 12 + 19 + 2, kBatch = 64;
    char* l = nullptr;
    size_t in_batch = 0;
    for (const Value& t : r.items()) {
      // The account's two 30-character lines, each trimmed, joined without
      // blanks: its first 60 bytes without their blanks.
      char bare[60];
      std::string_view parts[3];
      account_parts(t, bare, parts);
      const int64_t g = grosze_of(t);
      if (in_batch == 0 && !(l = f.room(kBatch * kLine + 24))) return BodyAnswer::kFalse;
      char* const line = l + in_batch * kLine;
      std::memcpy(line, payer_bank.data(), 8);
      // The zeros of the parts and the grosze laid first, the digits put over them.
      char* const digits = line + 8;
      std::memset(digits, '0', 12 + 5 + 12 + 19);
      put_before(digits + 12, parts[0], 12);
      put_before(digits + 12 + 5, parts[1], 5);
      put_before(digits + 12 + 5 + 12, parts[2], 12);
      put_grosze_before(digits + 12 + 5 + 12 + 19, g);
      digits[48] = '\r';
      digits[49] = '\n';
      if (++in_batch == kBatch) {
        if (!f.commit(kBatch * kLine)) return BodyAnswer::kFalse;
        in_batch = 0;
      }
      total += g;
      ++count;
    }
    if (in_batch != 0 && !f.commit(in_batch * kLine)) return BodyAnswer::kFalse;
    const std::string closing = payer_bank + std::string(17, '0') + zero_padded(std::to_string(count), 12) +
                                zero_padded(std::to_string(total), 19);
    return f.line(closing) ? BodyAnswer::kTrue : BodyAnswer::kFalse;
  });
}

namespace {

// `s` without its blanks at `w` when it is an account in the usual printed
// form (32 bytes: two check digits and six groups of four, each after a
// blank, no byte below 0x20): answers where it ends, or nullptr for any
// other text.
inline char* grouped_account_to(char* w, std::string_view s) {
#if defined(__SSE2__)
  if (s.size() != 32) return nullptr;
  const auto blanks = [&s](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);  // blanks and controls
    return unsigned(_mm_movemask_epi8(low));
  };
  constexpr unsigned kGroups = 1u << 2 | 1u << 7 | 1u << 12 | 1u << 17 | 1u << 22 | 1u << 27;
  // A control byte in place of a blank counts too: the text is not the form.
  if ((blanks(0) | blanks(16) << 16) != kGroups || s[2] != ' ' || s[7] != ' ' || s[12] != ' ' || s[17] != ' ' ||
      s[22] != ' ' || s[27] != ' ')
    return nullptr;
  std::memcpy(w, s.data(), 2);
  for (size_t g = 0; g < 6; ++g) std::memcpy(w + 2 + 4 * g, s.data() + 3 + 5 * g, 4);
  return w + 26;
#else
  return nullptr;
#endif
}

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
    // The payer is turned into the file's code page once; each line turns
    // the recipient's values and the title (the rest is ASCII).
    code_page_in_place(layout.data(), kRecipient, kCpWindows1250);
    // Each line is the layout copied into the line's buffer, the
    // transfer's values written over it, each cleaned only as far as its
    // field reaches, the name and the address straight into their places.
    part2::LineInFile l(f);
    std::string s;
    constexpr size_t kTitleReach = lines_reach(54, 2);
    for (const Value& t : r.items()) {
      const int64_t g = grosze_of(t);
      if (!l.open(kWidth + 32)) return BodyAnswer::kFalse;
      char* const line = l.at();
      l.put(layout);
      // The account without its blanks: one that holds nothing else the
      // rule drops loses only them (`no_blanks_to`).
      char account[34 + 32];
      const Value* a = part2::item(t, kRecipientAccount);
      const std::string_view raw = raw_text(t, kRecipientAccount);
      char* account_end = grouped_account_to(account, raw);
      if (!account_end) {
        account_end = a && a->is_str() && raw.size() <= 34 && !part2::holds_dropped(a->str(), part2::kBlanks)
                          ? no_blanks_to(account, raw)
                          : clean_element_first_to(account, raw, part2::kBlanks, 34);
      }
      place_sort_and_account(line, kRecipient, std::string_view(account, size_t(account_end - account)));
      // A field's cleaning may write past it: the field after it is
      // written over that (its blanks included).
      for (const auto& [element, at] : {std::pair{kRecipientName, kName}, std::pair{kRecipientAddress, kAddress}}) {
        char* const e = cleaned_first_at(line + at, t, element, kCleanControls, 54);
        std::memset(e, ' ', size_t(line + at + 54 - e));
      }
      char title[kTitleReach + 32];
      size_t at = kTitleAt;
      each_cleaned_line(cleaned_reach(title, s, t, kTitle, kCleanControls, kTitleReach), 54, 2,
                        [line, &at](std::string_view text) {
                          if (!text.empty()) std::memcpy(line + at, text.data(), text.size());
                          std::memset(line + at + text.size(), ' ', 54 - text.size());
                          at += 54;
                        });
      // The zloty right-aligned in 13 places (checked to fit), the grosze after the comma.
      char digits[24];
      const char* const end = std::to_chars(digits, digits + sizeof digits, g / 100).ptr;
      const size_t n = std::min<size_t>(size_t(end - digits), 13);
      std::memcpy(line + kComma - n, end - n, n);
      line[kComma + 1] = char('0' + g % 100 / 10);
      line[kComma + 2] = char('0' + g % 10);
      code_page_in_place(line + kRecipient, kTitleAt + 2 * 54 - kRecipient, kCpWindows1250);
      if (!l.close()) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

namespace {

// What the older Elixir-O line takes out of its texts, and of its payer's
// account with the blanks.
constexpr CleanRule kElixirText{"\",|"}, kElixirAccount{"\",| "};

// The texts of a transfer the older Elixir-O line wraps when they are
// cleaned whole first; kept from transfer to transfer.
struct HcTexts {
  std::string recipient, title, split;
};

// The payer's part of the older Elixir-O line: the sort code, the account
// and the name with the address, the same for every transfer of a run
// that has the same payer.  Made again from a transfer whose payer's
// elements are not the very bytes it was made of.
class HcPayer {
 public:
  ZV_PART2_INLINE void make_for(const Value& t) {
    std::string_view account, name, address;
    if (t.is_array() && t.items().size() >= size_t(std::max({kPayerAccount, kPayerName, kPayerAddress}))) {
      const std::vector<Value>& items = t.items();
      const auto at = [&items](int n) {
        const Value& v = items[size_t(n) - 1];
        return v.is_str() ? std::string_view(v.str()) : std::string_view();
      };
      account = at(kPayerAccount);
      name = at(kPayerName);
      address = at(kPayerAddress);
    }
    if (made_ && same_bytes(account_, account) && same_bytes(name_, name) && same_bytes(address_, address)) return;
    make(t, account, name, address);
  }
  std::string accounts, name_and_address;

 private:
  void make(const Value& t, std::string_view account, std::string_view name, std::string_view address) {
    made_ = true;
    account_.assign(account);
    name_.assign(name);
    address_.assign(address);
    // The account cleaned of its blanks too, in the same pass; its dots
    // go from what follows its first 8 bytes.
    std::string payer;
    text_into(payer, t, kPayerAccount, kElixirAccount);
    const std::string_view first8 = std::string_view(payer).substr(0, 8);
    accounts.clear();
    part2::append_all(accounts, first8, ",0,\"", first8, "-");
    const size_t rest = accounts.size();
    accounts.append(std::string_view(payer).substr(first8.size()));
    part2::erase_byte(accounts, '.', rest);
    // The name and the address: their first 35 bytes (the address only
    // when the name leaves room for some of it).
    text_into(name_and_address, t, kPayerName, kElixirText);
    if (name_and_address.size() < 35) {
      name_and_address += ' ';
      append_clean_element(name_and_address, t, kPayerAddress, kElixirText);
    }
    if (name_and_address.size() > 35) name_and_address.resize(35);
  }

  std::string account_, name_, address_;  // the elements as they were
  bool made_ = false;
};

// The cleaned text at [at, end) (no soft line end; room for `n` bytes
// more after it) turned in place into its first `n` lines of 35 joined by
// "|", as `each_cleaned_line` cuts them: a line ends at the last blank
// its 35 bytes and the byte after them hold (that blank becomes the bar),
// a word longer than the line after 35 bytes (a bar put in).  An empty
// line past the text's end is a bar before it, a third one is left out
// with its bar.  Answers where the lines end.
ZV_PART2_INLINE char* joined_lines_at(char* at, char* end, size_t n) {
  char* p = at;
  size_t lines = 0;
  for (; lines + 1 < n && end - p > 35; ++lines) {
    if (const size_t blank = last_blank_in_line(p)) {
      p[blank] = '|';
      p += blank + 1;
    } else {
      std::memmove(p + 36, p + 35, size_t(end - p) - 35);
      p[35] = '|';
      ++end;
      p += 36;
    }
  }
  char* e = end;
  if (end - p > 35) {
    const size_t blank = last_blank_in_line(p);
    e = p + (blank ? blank : 35);
  }
  if (p != end) ++lines;
  for (size_t i = std::max<size_t>(lines, 1); i < n; ++i)
    if (n != 3 || i != 2) *e++ = '|';
  return e;
}

// The recipient's name and address joined by a blank, in two lines of 35
// joined by "|", put at the line's end.
void hc_recipient(part2::LineInFile& l, const Value& t, std::string& joined) {
  size_t i = 0;
  const auto recipient_line = [&l, &i](std::string_view line) {
    if (i++) l.put('|');
    put_text(l, line);
  };
  // Two cleaned texts joined by one blank are cut as one cleaned text,
  // cleaned only as far as the two lines reach, straight into the line
  // (its room holds them and 64 bytes more).
  constexpr size_t kReach = lines_reach(35, 2);
  char* const room = l.at();
  const Value *const name_value = part2::item(t, kRecipientName), *const address_value = part2::item(t, kRecipientAddress);
  const std::string_view name = text_of(name_value), address = text_of(address_value);
  const size_t name_size = size_t(cleaned_first_at(room, name_value, kElixirText, kReach) - room);
  size_t address_size = 0;
  if (name_size != 0) {
    char* const at = room + name_size + 1;
    address_size = size_t(cleaned_first_at(at, address_value, kElixirText, std::max<size_t>(kReach - std::min(kReach, name_size + 1), 1)) - at);
    room[name_size] = ' ';
  }
  if (name_size != 0) {
    // With the address empty the name is cut alone: the wrap trims the
    // blank that ends the text.  A soft line end (0x8d) in a text cut
    // short, or in a name alone, leaves it to the runtime's wrap.  A text
    // cut short is made of the two elements' bytes: without one there,
    // it holds none either.
    const std::string_view text(room, address_size != 0 ? name_size + 1 + address_size : name_size);
    const bool cut_short = text.size() >= kReach;
    const auto soft_end = [](std::string_view s) { return !s.empty() && std::memchr(s.data(), 0x8d, s.size()); };
    const bool soft = cut_short ? soft_end(name) || soft_end(address) : address_size == 0 && soft_end(text);
    if (!soft) {
      if (cut_short || address_size == 0 || !holds_soft_end(text)) {
        l.cut(joined_lines_at(room, room + text.size(), 2));
        return;
      }
      // The runtime's wrap gives lines of its own: they are cut from a copy.
      char copy[kReach + 64];
      std::memcpy(copy, room, text.size());
      each_cleaned_line(std::string_view(copy, text.size()), 35, 2, recipient_line);
      return;
    }
  }
  // A name alone with a soft line end, or an empty name (the blank that
  // begins the text counts in its first line): cleaned whole.
  text_into(joined, t, kRecipientName, kElixirText);
  joined += ' ';
  append_clean_element(joined, t, kRecipientAddress, kElixirText);
  if (name_size != 0 && address_size != 0) {
    each_cleaned_line(joined, 35, 2, recipient_line);
  } else {
    for_each_line(joined, 35, 2, recipient_line);
  }
}

// The sort code: the first 8 bytes without blanks of an account's first
// part (what comes before its first dash), into `digits`' first 8; answers how
// many.  Where its first 16 bytes hold them, they are found by the masks
// of the blanks and the dashes.
size_t sort_code(std::string_view account, char (&digits)[24]) {
  size_t n = 0;
#if defined(__SSE2__)
  if (account.size() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(account.data()));
    const unsigned dashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    const unsigned part = dashes ? (1u << __builtin_ctz(dashes)) - 1 : 0xffffu;
    unsigned kept = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & part;
    // The two usual forms: no blank in the first 8 bytes, or the check
    // digits and groups of four ("dd dddd dddd").
    if ((kept & 0xffu) == 0xffu) {
      std::memcpy(digits, account.data(), 8);
      return 8;
    }
    if ((kept & 0x3ffu) == 0x37bu) {
      std::memcpy(digits, account.data(), 2);
      std::memcpy(digits + 2, account.data() + 3, 4);
      std::memcpy(digits + 6, account.data() + 8, 2);
      return 8;
    }
    for (; kept && n < 8; kept &= kept - 1) digits[n++] = account[size_t(__builtin_ctz(kept))];
    if (n == 8 || dashes) return n;
    n = 0;
  }
#endif
  for (const char c : account) {
    if (c == '-') break;
    if (c != ' ') digits[n++] = c;
    if (n == 8) break;
  }
  return n;
}

// What the older Elixir-O line needs to know of a text, from one look at
// it 16 bytes at a time (a short one copied into a piece of its own; the
// last piece of a longer one overlapping the one before it).
struct TextLook {
  bool drops = false;   // `append_clean` by the rule changes it: a byte below 0x20 or one it lists
  bool single = true;   // `single_blanked`: no blank at either end or beside a blank, no byte below 0x20
  bool soft = false;    // it holds a soft line end (0x8d)
};
ZV_PART2_INLINE TextLook look_at(std::string_view s, const CleanRule& rule) {
  const char* p = s.data();
  const size_t n = s.size();
  TextLook look;
  if (n == 0) return look;
  look.single = p[0] != ' ' && p[n - 1] != ' ';
#if defined(__SSE2__)
  if (rule.listed()) {
    // A short text is looked at in a piece of its own, after it bytes
    // that count for nothing.
    alignas(16) char piece[16];
    if (n < 16) {
      std::memset(piece, 'x', 16);
      copy_short(piece, p, n);
      p = piece;
    }
    // Bytes looked at twice (in the last piece) count the same again, and
    // two blanks side by side inside a piece are two of the text's.
    __m128i controls = _mm_setzero_si128(), listed = _mm_setzero_si128(), soft = _mm_setzero_si128();
    unsigned pairs = 0;
    const auto look_piece = [&](const char* at, unsigned before) __attribute__((always_inline)) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      controls = _mm_or_si128(controls, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v));
      for (size_t i = 0; i < CleanRule::kMostListed && rule.lane(i)[0] != 0; ++i)
        listed = _mm_or_si128(listed, _mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule.lane(i)))));
      soft = _mm_or_si128(soft, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x8d))));
      const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
      pairs |= blanks & ((blanks << 1) | before);
      return blanks >> 15;
    };
    if (n <= 16) {
      look_piece(p, 0);
    } else {
      unsigned before = 0;
      size_t at = 0;
      for (; at + 16 <= n; at += 16) before = look_piece(p + at, before);
      if (at != n) look_piece(p + n - 16, 0);
    }
    const bool control = _mm_movemask_epi8(controls) != 0;
    look.drops = control || _mm_movemask_epi8(listed) != 0;
    look.single = look.single && !control && pairs == 0;
    look.soft = _mm_movemask_epi8(soft) != 0;
    return look;
  }
#endif
  bool blank = false;
  for (size_t i = 0; i < n; ++i) {
    const bool control = uint8_t(p[i]) < 0x20;
    look.drops = look.drops || control || rule.kind(p[i]) == CleanRule::kDrop;
    look.single = look.single && !control && !(blank && p[i] == ' ');
    look.soft = look.soft || uint8_t(p[i]) == 0x8d;
    blank = p[i] == ' ';
  }
  return look;
}

// The room a split payment's text takes in the line: the zloty take at
// most 24 bytes, the title's cleaning writes 32 past its end.
size_t split_room(const TransferMessage& m, const Value& t) {
  return 4 * 5 + 24 + m.nip.size() + m.invoice.size() + raw_text(t, kTitle).size() + 32;
}

// A split payment's text as `append_split_text` makes it with a comma and
// the title cleaned whole, written at `w` (`split_room`) in one pass when
// the NIP and the invoice number hold nothing the cleaning takes out:
// answers its end, nullptr when they do (the shared routine cleans them
// then).  `look` gets what the line needs to know of it without a look at
// the whole: the numbers are trimmed and stand between marks and the title
// is cleaned, so it has single blanks only when the numbers have, and a
// soft line end when one of the three holds one.
char* hc_split_text_at(char* w, const TransferMessage& m, const Value& t, const CleanRule& drop, TextLook& look) {
  const TextLook nip = look_at(m.nip, drop), invoice = look_at(m.invoice, drop);
  if (nip.drops || invoice.drops) return nullptr;
  const auto put = [](char* at, std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    return at + s.size();
  };
  w = put(w, "/VAT/");
  w = put(zloty_to(w, m.vat, ','), "/IDC/");
  w = put(put(w, m.nip), "/INV/");
  w = put(put(w, m.invoice), "/TXT/");
  char* const title = w;
  w = cleaned_first_at(w, t, kTitle, drop, SIZE_MAX);
  look.single = nip.single && invoice.single;
  look.soft = nip.soft || invoice.soft || holds_soft_end(std::string_view(title, size_t(w - title)));
  return w;
}

// The older Elixir-O line of one transfer, written in one pass; false
// once the file has failed.
ZV_PART2_INLINE bool hc_line(part2::LineInFile& l, const Value& t, HcTexts& x, HcPayer& payer, part2::DateText& date) {
  const CleanRule& drop = kElixirText;
  const TransferMessage m = transfer_message(t);
  payer.make_for(t);
  // The title, or what the bank message puts in its place; a title alone
  // is cleaned only as far as its three lines reach.
  constexpr size_t kTitleReach = lines_reach(35, 3);
  char title_room[kTitleReach + 32];
  std::string_view said;
  size_t said_room = 0;
  TextLook look;
  if (m.kind == MessageKind::kTax || m.kind == MessageKind::kTyped) {
    // A message the cleaning keeps as it is is taken as it is.
    look = look_at(m.message, drop);
    if (!look.drops) {
      said = m.message;
    } else {
      x.title.clear();
      append_clean(x.title, m.message, drop);
      said = x.title;
      look = look_at(said, drop);
    }
  } else if (m.kind == MessageKind::kSplit) {
    // Written straight into the line below.
    said_room = split_room(m, t);
  } else {
    // A cleaned title is cut as one.
    said = cleaned_reach(title_room, x.title, t, kTitle, drop, kTitleReach);
    look.soft = holds_soft_end(said);
  }
  const std::string& day = date.of(t);
  if (!l.open(part2::room_for(t, {kRecipientAccount},
                              payer.accounts.size() + payer.name_and_address.size() + said.size() + said_room +
                                  day.size() + 264)))
    return false;
  l.put("110,");
  put_text(l, day);
  l.put(',');
  l.cut(number_to(l.at(), grosze_of(t)));
  l.put(',');
  put_text(l, payer.accounts);
  l.put("\",\"");
  char bank_digits[24];  // 8 used; the rest is room for a copy by 8 bytes
  size_t bank_size = 8;
  char* const account = l.at();
  if (put_account(l, t, drop)) {
    std::memcpy(bank_digits, account, 2);
    std::memcpy(bank_digits + 2, account + 3, 4);
    std::memcpy(bank_digits + 6, account + 8, 2);
  } else {
    bank_size = sort_code(l.since(account), bank_digits);
  }
  l.put("\",\"");
  put_text(l, payer.name_and_address);
  l.put("\",\"");
  hc_recipient(l, t, x.recipient);
  l.put("\",0,");
  char* const code = l.at();
  copy_short(code, bank_digits, bank_size);
  l.cut(code + bank_size);
  l.put(",\"");
  size_t i = 0;
  const auto said_line = [&l, &i](std::string_view line) {
    if (i == 1 || (i == 2 && !line.empty())) l.put('|');
    put_text(l, line);
    ++i;
  };
  // A cleaned title, and a message or a split payment's text that has
  // single blanks between its words only, are cut as cleaned texts: in
  // the line itself when it holds no soft line end.
  char* const at = l.at();
  if (m.kind == MessageKind::kSplit) {
    if (char* const end = hc_split_text_at(at, m, t, drop, look)) {
      l.cut(end);
    } else {
      x.split.clear();
      append_split_text(x.split, m, ',', text_into(x.title, t, kTitle, drop), drop);
      look = look_at(x.split, drop);
      put_text(l, x.split);
    }
  } else {
    put_text(l, said);
  }
  if (look.single && !look.soft) {
    l.cut(joined_lines_at(at, l.at(), 3));
  } else {
    // The lines are cut from a copy, put over it.
    x.split.assign(at, size_t(l.at() - at));
    l.cut(at);
    if (look.single) {
      each_cleaned_line(x.split, 35, 3, said_line);
    } else {
      for_each_line(x.split, 35, 3, said_line);
    }
  }
  l.put("\",\"\",\"\",\"");
  l.cut(number_to(l.at(), m.code));
  l.put('"');
  return l.close();
}

}  // namespace

WriteResult PRZELHC(const Value& run) {
  return write_format(run, {"PRZELHC", "PLI", 15, false, ""}, [](ExportFile& f, const Value& r, long& count) {
    part2::LineInFile l(f);
    HcTexts x;
    HcPayer payer;
    part2::DateText date("YYYYMMDD");
    for (const Value& t : r.items()) {
      if (!hc_line(l, t, x, payer, date)) return BodyAnswer::kFalse;
      ++count;
    }
    return BodyAnswer::kTrue;
  });
}

}  // namespace biz::bank
