// The rules every bank-format writer keeps, written once: the text routines
// of the formats (BEZ, USZY2, USZYKAS, USZYPRZEC, KASPRZEC, TYTNETB,
// TYTNETA), the cleaning of outside text, amounts in grosze and their
// checks, the account splits (DZIELKONTO and the dash split), the bank
// message of a transfer (split payment, tax transfer, typed message), the
// control sum CKONTMI and the guard of the date format.
//
// Outside text never changes a file's structure: a writer passes every text
// value through `clean` with its own separator and quote character, which
// also takes out every byte below 0x20 (a CR LF in a title never makes a
// second transfer line, a line never begins inside a value).
//
// Amounts: the grosze of an amount are XROUND(amount * 100, 0) (0.29 gives
// 29, 1.15 gives 115, 4.35 gives 435).  Before a writer opens its file it
// checks the whole run (`amount_refusal`): an amount of 0 or below, or one
// whose grosze have more digits than the format's field, refuses the run,
// so no file is ever written with asterisks or cut digits.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "business/bank/transfer.h"
#include "frame/cpxchange.h"
#include "xbase/settings.h"
#include "xbase/value.h"

namespace biz::bank {

// --- texts ---------------------------------------------------------------

// BEZ: the text without every occurrence of `c`.
std::string BEZ(std::string_view text, char c);
// USZY2: every double quote doubled.
std::string USZY2(std::string_view text);
// USZYKAS: every double quote replaced by `replacement`.
std::string USZYKAS(std::string_view text, std::string_view replacement = {});
// USZYPRZEC: every comma turned into the three characters `","`.
std::string USZYPRZEC(std::string_view text);
// KASPRZEC: the text without commas.
std::string KASPRZEC(std::string_view text);
// TYTNETB: USZY2, then USZYPRZEC.  TYTNETA: USZYKAS, then KASPRZEC.
std::string TYTNETB(std::string_view text);
std::string TYTNETA(std::string_view text, std::string_view replacement = {});

// What a cleaning does with each byte: every byte below 0x20 and the few
// bytes of `drop` (a writer's separator and quote) go, a blank may be
// squeezed, every other byte stays.  A writer makes its rule once
// (constexpr at namespace scope) and cleans every value with it.
//
// A writer whose file is in another code page than 852 makes its rule for
// that code page: a byte the exchange turns into one of `drop` goes too
// (Windows-1250 holds the single vertical box line as "|", so a writer
// separating its values by "|" takes out the box line as well).
class CleanRule {
 public:
  enum : uint8_t { kKeep = 0, kDrop = 1, kBlank = 2 };
  // The most bytes from 0x20 up a rule lists for the 16-byte passes.
  static constexpr size_t kMostListed = 5;
  constexpr explicit CleanRule(std::string_view drop) : CleanRule(drop, frame::kCpNone) {}
  // `code_page` as ExportCodePage: 0 (852 unchanged), 1, 4, 5 or 6.
  constexpr CleanRule(std::string_view drop, int code_page) {
    for (size_t b = 0; b < 256; ++b) kind_[b] = b < 0x20 ? kDrop : b == ' ' ? kBlank : kKeep;
    for (const char d : drop) add(d);
    if (code_page == frame::kCpWin1250 || code_page == frame::kCpAscii || code_page == frame::kCpIso8859_2 ||
        code_page == frame::kCpMazovia) {
      for (int pos = 0; pos < frame::kCpPositions; ++pos) {
        const uint8_t image = frame::cp_table_byte(code_page, pos);
        const uint8_t from = frame::cp_table_byte(frame::kCp852, pos);
        if (from >= 0x80 && drop.find(char(image)) != std::string_view::npos) add(char(from));
      }
    }
    // The bytes that go by their two halves: a bit for each first half (0
    // and 1, the bytes below 0x20, then those of the listed bytes), and for
    // each second half the bits of the first halves it goes with.  A byte
    // goes when the bits of its halves meet.
    uint8_t bit_of[16] = {};
    uint8_t bits = 0;
    for (size_t b = 0; b < 256; ++b) {
      if (kind_[b] != kDrop) continue;
      const size_t h = b >> 4;
      if (bit_of[h] == 0) bit_of[h] = uint8_t(1u << bits++);
      if (bits > 8) {
        halves_ = false;
        break;
      }
      high_half_[h] = char(bit_of[h]);
      low_half_[b & 15] = char(low_half_[b & 15] | bit_of[h]);
    }
  }
  uint8_t kind(char c) const { return kind_[uint8_t(c)]; }
  // Whether the bytes of `drop` from 0x20 up are at most `kMostListed`
  // (what the 16-byte passes compare each byte with).
  bool listed() const { return count_ <= kMostListed; }
  // Whether it lists a fifth such byte: a pass compares four bytes unless
  // it does (told once a text, so a rule of four costs no more than before).
  constexpr bool lists_five() const { return count_ == kMostListed; }
  // Listed byte `i` in all 16 places (0 past the last listed one).
  const char* lane(size_t i) const { return lanes_[i]; }
  // Whether the bytes that go are told by their halves (`low_half`,
  // `high_half`: a byte goes when the entries of its two halves share a
  // bit); true unless they hold more than eight first halves.
  bool by_halves() const { return halves_; }
  const char* low_half() const { return low_half_; }
  const char* high_half() const { return high_half_; }

 private:
  constexpr void add(char d) {
    kind_[uint8_t(d)] = kDrop;
    if (uint8_t(d) < 0x20 || already_listed(d)) return;
    if (count_ < kMostListed)
      for (char& l : lanes_[count_]) l = d;
    ++count_;
  }
  constexpr bool already_listed(char d) const {
    for (size_t i = 0; i < count_ && i < kMostListed; ++i)
      if (lanes_[i][0] == d) return true;
    return false;
  }
  uint8_t kind_[256] = {};
  alignas(16) char lanes_[kMostListed][16] = {};
  alignas(16) char low_half_[16] = {};
  alignas(16) char high_half_[16] = {};
  size_t count_ = 0;
  bool halves_ = true;
};

// The rule that takes out only the bytes below 0x20.
inline constexpr CleanRule kCleanControls{""};

// The text without the bytes of `drop` and without every byte below 0x20.
std::string clean(std::string_view text, std::string_view drop = {});
// The same appended to `out`.
void append_clean(std::string& out, std::string_view text, std::string_view drop);
void append_clean(std::string& out, std::string_view text, const CleanRule& rule);
// Text element `n` of a transfer cleaned with `drop`, trimmed and its runs
// of blanks reduced to one again (what every writer writes of a text element).
std::string clean_element(const xb::Value& transfer, int n, std::string_view drop);
// The same appended to `out` (a line built in place, without a copy).
void append_clean_element(std::string& out, const xb::Value& transfer, int n, std::string_view drop);
void append_clean_element(std::string& out, const xb::Value& transfer, int n, const CleanRule& rule);
// A text element (its `text_view`) cleaned the same way and written at `w`,
// which has room for its bytes and 16 more (a line built in a buffer of its
// own); answers where it ends.
char* clean_element_to(char* w, std::string_view element, const CleanRule& rule);
// Its first `most` bytes only (the cleaning stops soon after them): `w` has
// room for min(the element's bytes, `most` + 16) and 16 more.
char* clean_element_first_to(char* w, std::string_view element, const CleanRule& rule, size_t most);
// Whether a cleaning moves a piece's kept bytes together by shuffles where
// the processor has them (on; a test turns it off to check the other way).
void clean_by_shuffles(bool on);
// What a writer does to each byte of a text value in one pass, made once a
// run: the cleaning of `rule`, then the upper case (when `upper`) and the
// code page (`code_page_in_place`'s: a code page without a byte table
// leaves the bytes as they are).  The same bytes as cleaning, then
// `upper_in_place`, then `code_page_in_place`.  Where the processor
// shuffles bytes, 16 are cleaned and turned together (a-z by one compare,
// only the bytes from 0x80 up through the table); elsewhere the cleaned
// bytes are turned after.
class TextTable {
 public:
  TextTable(const CleanRule& rule, bool upper, int code_page);
  // `clean_element_to`'s cleaning turned, written at `w` (room for the
  // element's bytes and 16 more); answers where it ends.
  char* element_to(char* w, std::string_view element) const;
  // `clean_element_first_to`'s: its first `most` bytes (room for
  // min(its bytes, `most` + 16) and 16 more).
  char* element_first_to(char* w, std::string_view element, size_t most) const;
  // `append_clean`'s cleaning (no blank squeezed) turned, at `w` (room
  // for the text's bytes and 16 more).
  char* text_to(char* w, std::string_view text) const;
  // The `n` bytes at `p` turned only (upper case, code page), in place.
  void turn_in_place(char* p, size_t n) const;
  // What byte `c` becomes.
  char turned(char c) const { return char(table_[uint8_t(c)]); }

 private:
  char* cleaned_to(char* w, std::string_view text, bool squeeze, size_t most) const;

  CleanRule rule_;
  unsigned char table_[256];
  bool upper_;
  int code_page_;
  // The bytes below 0x80 stay, or (upper) a-z become A-Z and the others
  // stay: then 16 of them are turned by one compare.
  bool plain_ = true;
};

// The text in double quotes.
std::string quoted(std::string_view text);
// The text in upper case (Polish letters too).
std::string upper(std::string_view text);
// The first `n` bytes of the text.
std::string first(std::string_view text, size_t n);
// The words of a text (runs of non-blanks).
std::vector<std::string> words(std::string_view text);
// Words `from`..`to` (0-based, `to` exclusive) joined by one blank.
std::string join_words(const std::vector<std::string>& w, size_t from, size_t to);
// The first `n` lines of the text wrapped at `width` with word wrap, each
// trimmed (LONG2SHORT's lines without their padding).
std::vector<std::string> text_lines(std::string_view text, size_t width, size_t n);
// Lines joined with `separator` between them.
std::string joined(const std::vector<std::string>& lines, std::string_view separator);
// joined(text_lines(text, width, n), separator) appended to `out`.
void append_lines(std::string& out, std::string_view text, size_t width, size_t n, std::string_view separator);

// --- building a line in place ----------------------------------------------
// The forms a writer uses to append each value to the one line it builds,
// so a transfer's values are not each made into a string of their own.

// Text element `n` as it is (a view into the transfer: "" for anything but a text).
inline std::string_view text_view(const xb::Value& transfer, int n) {
  if (!transfer.is_array() || n < 1 || size_t(n) > transfer.items().size()) return {};
  const xb::Value& v = transfer.items()[size_t(n) - 1];
  return v.is_str() ? std::string_view(v.str()) : std::string_view();
}
// `f` gets each of the first `n` lines of `text_lines(text, width, n)`.
void for_each_line(std::string_view text, size_t width, size_t n, const std::function<void(std::string_view)>& f);
// The same through a plain function and its context (no std::function to
// build for each call); the template below takes any callable this way.
void for_each_line_call(std::string_view text, size_t width, size_t n, void (*f)(void*, std::string_view),
                        void* context);
template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, std::function<void(std::string_view)>>)
void for_each_line(std::string_view text, size_t width, size_t n, F&& f) {
  using Callable = std::remove_reference_t<F>;
  for_each_line_call(
      text, width, n, [](void* c, std::string_view l) { (*static_cast<Callable*>(c))(l); },
      const_cast<void*>(static_cast<const void*>(&f)));
}
// `s` cut or blank-padded to `width`, appended.
void append_padded(std::string& out, std::string_view s, size_t width);
// `zero_padded(s, width)` appended.
void append_zero_padded(std::string& out, std::string_view s, size_t width);
// The number's digits zero-padded to `width` (its last `width` when longer) appended.
void append_digits(std::string& out, int64_t v, size_t width);
// The text in upper case (Polish letters too) appended.
void append_upper(std::string& out, std::string_view text);
// `out` from byte `from` to its end in upper case.
void upper_from(std::string& out, size_t from);
// The `n` bytes at `p` in upper case, in place.
void upper_in_place(char* p, size_t n);
// The account without blanks appended.
void append_no_blanks(std::string& out, std::string_view account);
// The same written at `w`, which has room for the account and 16 bytes
// more; answers where it ends.
char* no_blanks_to(char* w, std::string_view account);
// The account without blanks and without its bytes below 0x20 (what
// `no_blanks_to` gives for the account cleaned of its control bytes), in
// one pass, written the same way.
char* account_chars_to(char* w, std::string_view account);
// The bank sort code of an account (`sort_code`) appended.
void append_sort_code(std::string& out, std::string_view account);
// A whole number in decimal digits appended.
void append_number(std::string& out, int64_t v);
// `zloty_text(grosze, point)` appended.
void append_zloty(std::string& out, int64_t grosze, char point = '.');
// The same written at `w` (room for 24 bytes); answers where it ends.
char* zloty_to(char* w, int64_t grosze, char point = '.');
// `date_text(date, picture)` appended.
void append_date(std::string& out, const xb::Value& date, std::string_view picture);

// --- writing straight into a line ------------------------------------------
// The pointer forms of the appends above: each writes at `w` (which has the
// room it names) and answers where it ends, so a writer builds its line in
// the export file's buffer without a string between.

// "00", "01", ... "99" one after another: two digits a step.
struct TwoDigitTable {
  char at[200];
};
inline constexpr TwoDigitTable kTwoDigits = [] {
  TwoDigitTable t{};
  for (int v = 0; v < 100; ++v) {
    t.at[2 * v] = char('0' + v / 10);
    t.at[2 * v + 1] = char('0' + v % 10);
  }
  return t;
}();
// The two digits of `v` (0-99) at `w`.
inline char* two_digits_to(char* w, unsigned v) {
  std::memcpy(w, kTwoDigits.at + 2 * v, 2);
  return w + 2;
}
// 10 to the power of 0 to 19.
inline constexpr auto kPowersOfTen = [] {
  std::array<uint64_t, 20> p{};
  uint64_t power = 1;
  for (uint64_t& x : p) {
    x = power;
    power *= 10;  // past 10^19 it wraps, never read
  }
  return p;
}();
// How many decimal digits `v` has (1 for 0).
inline unsigned digit_count(uint64_t v) {
  // The bits of `v` give its digits or one less (1233 / 4096 is just above log10 2).
  const unsigned below = unsigned((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  return below + (v >= kPowersOfTen[below] ? 1u : 0u) + (v == 0 ? 1u : 0u);
}
// The `n` digits of `v` (it has at most `n`: zeros in front) ending at `end`,
// written backwards two a step.
inline void digits_before(char* end, uint64_t v, unsigned n) {
  for (; n >= 2; n -= 2, v /= 100) {
    end -= 2;
    std::memcpy(end, kTwoDigits.at + 2 * (v % 100), 2);
  }
  if (n != 0) end[-1] = char('0' + v % 10);
}
// The 8 decimal digits of `v` (below 10^8, zeros in front) as the bytes of
// one 64-bit word, the first digit in its lowest byte: the two halves of
// four digits, their pairs, then their digits, each split by a multiply
// and a shift (exact below 10,000 and below 100).
inline uint64_t eight_digits(uint64_t v) {
  const uint64_t halves = v / 10000 | (v % 10000) << 32;
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007fULL;
  const uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fULL;
  return (tens | (pairs - tens * 10) << 8) + 0x3030303030303030ULL;
}
// The decimal digits of `v` (below 10^8) as the low `count` bytes of one
// word, the first digit lowest (`eight_digits` with its leading zeros
// shifted out).  `count` is reckoned from the number on its own, so what
// is written after the digits need not wait for the word to be made.
struct DigitsWord {
  uint64_t text = 0;
  size_t count = 0;
};
inline DigitsWord digits_word(uint64_t v) {
  const unsigned count = digit_count(v);
  return {eight_digits(v) >> (8 * (8 - count)), count};
}
// The decimal digits of `v` (no sign), room for 20: up to 8 digits in one
// word with its leading zeros shifted out, more two a step.
inline char* unsigned_to(char* w, uint64_t v) {
  if (v < 10) {
    *w = char('0' + v);
    return w + 1;
  }
  if (v < 100) return two_digits_to(w, unsigned(v));
  if (v < 100000000) {
    const uint64_t digits = eight_digits(v);
    // The leading zeros are the low bytes that hold '0' exactly.
    const unsigned zeros = v == 0 ? 7 : unsigned(__builtin_ctzll(digits - 0x3030303030303030ULL)) / 8;
    const uint64_t text = digits >> (8 * zeros);
    std::memcpy(w, &text, 8);
    return w + 8 - zeros;
  }
  const unsigned n = digit_count(v);
  digits_before(w + n, v, n);
  return w + n;
}
// `append_number`: a whole number in decimal digits ("-" in front of a
// negative one), room for 20.
inline char* number_to(char* w, int64_t v) {
  if (v < 0) {
    *w++ = '-';
    return unsigned_to(w, uint64_t(0) - uint64_t(v));
  }
  return unsigned_to(w, uint64_t(v));
}
// `append_digits`: the number zero-padded to `width` (its last `width`
// characters when longer), room for max(width, 20).
char* digits_to(char* w, int64_t v, size_t width);

// A date picture of `date_text` (the letters Y, M, D, YYYY or YY, any other
// character kept), read once: a writer makes it at namespace scope or once
// a run and writes every date of its lines with it.
class DatePicture {
 public:
  static DatePicture of(std::string_view picture);
  // The bytes a date takes (the picture's length).
  size_t size() const { return size_; }

 private:
  friend char* date_to(char* w, const xb::Value& date, const DatePicture& picture);
  friend char* date_slowly_to(char* w, const xb::Value& date, const DatePicture& picture);
  static constexpr size_t kMost = 32;
  // The picture with zeros for the digits (a date's start) and with blanks
  // for them (the empty date), when it has at most kMost characters.
  char digits_[kMost] = {};
  char blanks_[kMost] = {};
  size_t size_ = 0;
  // Where the year (2 or 4 digits), the month and the day go, -1 for a part
  // the picture has not; `simple_` when each part is at most one run of
  // those widths, else the picture goes the general way.
  int year_at_ = -1, month_at_ = -1, day_at_ = -1;
  int year_width_ = 0;
  bool simple_ = false;
  std::string picture_;
};
// `date_text(date, picture)` written at `w` (room for `picture.size()`):
// the year, month and day from the day number by arithmetic; the empty
// date (or a value that is not a date) as the picture with blanks.
char* date_to(char* w, const xb::Value& date, const DatePicture& picture);

// --- amounts -------------------------------------------------------------

// The nearest integer to `amount` * 100 when the product is below 10^12
// and within a quarter of that integer (then it is XROUND's answer
// whatever the rule does with a half: see `in_grosze`); false otherwise.
// Whether `product` is below 10^12 and within a quarter of an integer,
// `*nearest` that integer: 1.5 * 2^52 added and taken away leaves the
// nearest integer of any product below 2^51.
inline bool plain_product(double product, double* nearest) {
  constexpr double kWhole = 6755399441055744.0;
  *nearest = (product + kWhole) - kWhole;
  return std::fabs(product) < 1e12 && std::fabs(product - *nearest) <= 0.25;
}
inline bool plainly_in_grosze(double amount, int64_t* grosze) {
  double nearest = 0;
  if (!plain_product(amount * 100, &nearest)) return false;
  *grosze = int64_t(nearest);
  return true;
}
// XROUND(amount * 100, 0) by the runtime's rule (`in_grosze` calls it for
// what `plainly_in_grosze` leaves).
bool in_grosze_by_rule(double amount, int64_t* grosze);
// XROUND(amount * 100, 0) as an integer; false for what is not finite or
// does not fit 18 digits.
inline bool in_grosze(double amount, int64_t* grosze) {
  return plainly_in_grosze(amount, grosze) || in_grosze_by_rule(amount, grosze);
}
// Digits of grosze a picture holds: its 9s ("9999999999.99" holds 12).
int picture_digits(std::string_view picture);
// The grosze as zloty with `point` before the last two digits, no blanks
// ("-" in front of a negative one): 115 gives "1.15".
std::string zloty_text(int64_t grosze, char point = '.');
// The grosze in a numeric picture of 9s with one "." or "," before the
// decimals, right-aligned in the picture's width (blank-padded).  The
// caller checked that the amount fits (`amount_refusal`).
std::string in_picture(int64_t grosze, std::string_view picture);

// `in_grosze_by_rule`'s answer, 0 where it has none.
int64_t grosze_by_rule_or_0(double amount);
// `in_grosze`'s answer (0 where it has none), the common amounts without a
// call: a product below 10^12 within a quarter of an integer is that
// integer whatever the rule does with a half (`in_grosze` says why).
inline int64_t grosze_or_0(double amount) {
  double nearest = 0;
  return plain_product(amount * 100, &nearest) ? int64_t(nearest) : grosze_by_rule_or_0(amount);
}

// The grosze of a transfer's amount (element 9); 0 when it has none (a
// writer checks its run with `amount_refusal` first).
inline int64_t amount_grosze(const xb::Value& transfer) {
  if (!transfer.is_array()) return 0;
  const std::vector<xb::Value>& items = transfer.items();
  if (items.size() < size_t(kAmount)) return 0;
  const xb::Value& amount = items[size_t(kAmount) - 1];
  return amount.is_num() ? grosze_or_0(amount.num()) : 0;
}

// "" when every amount of the run is above 0 and its grosze have at most
// `max_digits` digits; else the Polish message of the first that is not
// (who it is for, the amount, and that nothing of the run was written).
std::string amount_refusal(const xb::Value& run, int max_digits, std::string_view writer);
// The sum of the run's amounts in grosze (`*total`), and "" when it has at
// most `max_digits` digits, else the Polish message that refuses the run.
std::string total_refusal(const xb::Value& run, size_t count, int max_digits, std::string_view writer,
                          int64_t* total);

// --- accounts ------------------------------------------------------------

// The account without blanks.
std::string no_blanks(std::string_view account);
// DZIELKONTO: blanks removed; {sort code = characters 3-10, check digits =
// 1-2, account = 11-22, last part = 23-26, ""}; `marker` receives "PL".
std::vector<std::string> DZIELKONTO(std::string_view account, std::string* marker = nullptr);
// The bank sort code of an account: characters 3-10 without blanks
// (DZIELKONTO's first part).
std::string sort_code(std::string_view account);
// The parts of an account between its dashes, in order (one part when it
// has no dash).
std::vector<std::string> dash_parts(std::string_view account);
// Part `n` (1-based) of the text between its dashes, "" when missing: a
// view into `s`, `part(dash_parts(s), n)` without copies.
std::string_view dash_part(std::string_view s, size_t n);
// Part `n` (1-based) of `parts`, "" when missing.
std::string part(const std::vector<std::string>& parts, size_t n);
// `s` zero-padded on the left to `width` (its last `width` bytes when longer).
std::string zero_padded(std::string_view s, size_t width);

// --- the bank message ----------------------------------------------------

// What a transfer carries beside its title.  A split payment keeps the
// "/VAT/.../IDC/.../INV/.../TXT/" form each writer builds from elements
// 13-15; a tax transfer (element 25 = 71) and a message the user typed
// (element 25 = 53 without a split payment's VAT and NIP) are written from
// the message already built (element 24) with their own transaction code,
// never as an empty split payment rebuilt from elements 13-15.
enum class MessageKind { kTitle, kSplit, kTax, kTyped };
// Its texts are views into the transfer's own elements (no copy is made for
// each transfer): a message lives no longer than the transfer it was read from.
struct TransferMessage {
  MessageKind kind = MessageKind::kTitle;
  int code = 51;              // the transaction code: 51 a plain transfer, 53 split or typed, 71 tax
  std::string_view message;   // element 24 trimmed (tax and typed messages)
  int64_t vat = 0;            // grosze of element 13 (split payment)
  std::string_view nip;       // element 15 trimmed (split payment)
  std::string_view invoice;   // element 14 trimmed (split payment)
};
// A text element's text without the blanks at either end ("" for anything
// but a text), a view into it.
inline std::string_view trimmed_text(const xb::Value& v) {
  if (!v.is_str()) return {};
  const std::string& s = v.str();
  size_t from = 0, to = s.size();
  while (from < to && s[from] == ' ') ++from;
  while (to > from && s[to - 1] == ' ') --to;
  return std::string_view(s.data() + from, to - from);
}
// Inline: a writer reads it once a transfer and keeps its few fields in
// registers, without a call.
inline TransferMessage transfer_message(const xb::Value& t) {
  TransferMessage m;
  if (!t.is_array()) return m;
  const std::vector<xb::Value>& items = t.items();
  if (items.size() < size_t(kTransferSize)) return m;
  const xb::Value& flag = items[size_t(kSplitFlag) - 1];
  if (!flag.is_bool() || !flag.boolean()) return m;
  // The kind rounds to 71 (half away from zero) from 70.5 up to below 71.5.
  const xb::Value& kind = items[size_t(kKind) - 1];
  const bool tax = kind.is_num() && kind.num() >= 70.5 && kind.num() < 71.5;
  const std::string_view message = trimmed_text(items[size_t(kBankMessage) - 1]);
  if (tax && !message.empty()) {
    m.kind = MessageKind::kTax;
    m.code = 71;
    m.message = message;
    return m;
  }
  const xb::Value& vat = items[size_t(kSplitVat) - 1];
  const std::string_view nip = trimmed_text(items[size_t(kSplitNip) - 1]);
  int64_t g = 0;
  if (vat.is_num() && in_grosze(vat.num(), &g) && !nip.empty()) {
    m.kind = MessageKind::kSplit;
    m.code = 53;
    m.vat = g;
    m.nip = nip;
    m.invoice = trimmed_text(items[size_t(kSplitInvoice) - 1]);
    return m;
  }
  if (!message.empty()) {
    m.kind = MessageKind::kTyped;
    m.code = 53;
    m.message = message;
  }
  return m;
}
// "/VAT/" + VAT with `point` + "/IDC/" + NIP + "/INV/" + invoice + "/TXT/" + text,
// the NIP and the invoice number cleaned by `rule` (the writer's rule for
// its texts; `text` is the writer's already).
std::string split_text(const TransferMessage& m, char point, std::string_view text,
                       const CleanRule& rule = kCleanControls);
// The same appended to `out`.
void append_split_text(std::string& out, const TransferMessage& m, char point, std::string_view text,
                       const CleanRule& rule);

// --- control sum and dates -----------------------------------------------

// CKONTMI: each value as text (a text as it is, a date in the date format
// in force, a number rounded to an integer, a logical "1"/"0", anything
// else ""); the total adds the sum of the text's byte codes times 2 to the
// power of the value's position (from 1), and after each addition, while
// it exceeds 9999999999, is divided by 10 (real division); the answer is
// the integer part of the total.
int64_t CKONTMI(const std::vector<xb::Value>& values);
// CKONTMI built value by value, for a line that has its values at hand.
class ControlSum {
 public:
  // The next value: a text, or a number (as its text rounded to an integer).
  void add(std::string_view text) { add_byte_sum(byte_sum(text)); }
  void add(double number);
  // The next value given by the sum of its bytes: what add(text) adds for
  // a text whose bytes add up to `sum`.
  void add_byte_sum(int64_t sum) {
    weight_ *= 2;
    total_ += double(sum) * weight_;
    while (total_ > 9999999999.0) total_ /= 10;
  }
  // The sum of a text's bytes.
  static int64_t byte_sum(std::string_view text);
  // An amount of `grosze` as the number grosze / 100: what add(double)
  // adds for it, up to 15 digits of grosze without the runtime's number
  // text (the amount rounded half away from zero to whole zloty).
  void add_grosze(int64_t grosze);
  int64_t value() const;

 private:
  double total_ = 0;
  double weight_ = 1;
};

// Saves the date format (format, century, epoch) when made and puts it back
// when it goes, on every path out of an export.
class DateFormatGuard {
 public:
  DateFormatGuard();
  ~DateFormatGuard();
  DateFormatGuard(const DateFormatGuard&) = delete;
  DateFormatGuard& operator=(const DateFormatGuard&) = delete;

 private:
  std::string format_;
  bool century_;
  int epoch_;
};

// A date as YYYYMMDD, YYYY/MM/DD, DD/MM/YYYY, ...: `picture` of the letters
// Y, M, D (YYYY or YY) and any other character kept; blanks for the empty
// date's digits.
std::string date_text(const xb::Value& date, std::string_view picture);

}  // namespace biz::bank
