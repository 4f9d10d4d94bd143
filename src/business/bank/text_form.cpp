/*
 * Renders a transfer record as the framed text of a printed transfer order and groups its four
 * copies for the printer. text_form_copy builds one copy line by line from the record's elements
 * through the Frame helpers, wrapping each text to its column. text_form_blocks makes copies A to
 * D and joins them side by side, as many as copies_across allows.
 */
#include "business/bank/text_form.h"

#include <algorithm>

#include "business/bank/messages.h"
#include "business/bank/transfer.h"
#include "business/words/amount_words.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/word_wrap.h"

namespace biz::bank {

namespace {

using xb::Value;

// In CP852 each box character is one byte, so the widths add up to the 63-column frame: 1+61+1,
// 1+30+1+30+1 for two columns, and 1+41+1+19+1 beside the stamp box.
constexpr size_t kInner = 61;  // inside the frame
constexpr size_t kHalf = 30;   // a column of the two-column section
constexpr size_t kText = 41;   // the title beside the stamp box
constexpr size_t kStamp = 19;  // the stamp box

// A longer text is cut as well as a shorter one padded, so every cell keeps its column.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Frame {
  std::string v = xb::pl("│"), h = xb::pl("─");
  // The result is `left`, then `split` horizontal pieces, then `mid` and `rest` more pieces when
  // `mid` is given, then `right`.
  std::string line(const char* left, const char* mid, const char* right, size_t split, size_t rest) const {
    std::string out = xb::pl(left) + repeat(h, split);
    if (mid) out += xb::pl(mid) + repeat(h, rest);
    return out + xb::pl(right);
  }
  std::string row(const std::string& inner) const { return v + padded(inner, kInner) + v; }
  std::string two(const std::string& l, const std::string& r) const { return v + l + v + r + v; }
};

// The title: 2 lines at the full width, then what is left beside the stamp box.
std::vector<std::string> title_lines(std::string_view title) {
  std::vector<std::string> full = xb::wrap_lines(title, kInner);
  std::vector<std::string> out(full.begin(), full.begin() + std::min<size_t>(2, full.size()));
  // There are always two full-width lines, blank when the title wraps to fewer; the lines after
  // them are joined and wrapped again at 41 columns, in 6 lines, for the rows beside the stamp
  // box.
  out.resize(2);
  std::string rest;
  for (size_t i = 2; i < full.size(); ++i) rest += (i > 2 ? " " : "") + full[i];
  for (const std::string& l : LONG2SHORT(rest, kText, 6)) out.push_back(l);
  return out;
}

}  // namespace

std::vector<std::string> text_form_copy(const Value& t, char letter, const TextFormOptions& o) {
  const Frame f;
  std::vector<std::string> c;
  c.push_back(f.line("┌", nullptr, "┐", kInner, 0));
  c.push_back(f.row(std::string("         P O L E C E N I E    P R Z E L E W U            [") + letter + "] "));
  c.push_back(f.line("├", "┬", "┤", kHalf, kHalf));
  c.push_back(f.two(xb::pl("     W ciężar rachunku        "), "     Na dobro rachunku        "));
  c.push_back(f.line("├", "┼", "┤", kHalf, kHalf));
  // Each side's text is wrapped at 30 columns in `n` lines and the two are framed pair by pair, so
  // both columns take the same number of rows.
  const auto side_by_side = [&](int left, int right, size_t n) {
    const auto l = LONG2SHORT(text_element(t, left), kHalf, n), r = LONG2SHORT(text_element(t, right), kHalf, n);
    for (size_t i = 0; i < n; ++i) c.push_back(f.two(l[i], r[i]));
  };
  side_by_side(kPayerName, kRecipientName, 4);
  if (o.second) side_by_side(kPayerAddress, kRecipientAddress, 2);
  c.push_back(f.line("├", "┼", "┤", kHalf, kHalf));
  side_by_side(kPayerBank, kRecipientBank, 2);
  side_by_side(kPayerAccount, kRecipientAccount, 2);
  c.push_back(f.line("├", "┴", "┤", kHalf, kHalf));
  const Value amount = element(t, kAmount);
  c.push_back(f.row(std::string(31, ' ') + "Kwota: " + TRANSFDEC(amount, o.picture, o.comma)));
  if (o.words) {
    // Only a positive number is spelled out; zero, a negative amount or a non-number leaves just
    // the caption.
    const bool positive = amount.is_num() && amount.num() > 0;
    const std::string words = xb::pl("Słownie złotych: ") + (positive ? SLOWNIE(amount) : std::string());
    for (const std::string& l : LONG2SHORT(words, kInner, 2)) c.push_back(f.row(l));
  }
  c.push_back(f.line("├", nullptr, "┤", kInner, 0));
  const Value date = element(t, kDate);
  c.push_back(f.row("Data: " + (date.is_date() ? xb::dtoc(date.date()) : std::string())));
  const std::vector<std::string> title = title_lines(text_element(t, kTitle));
  c.push_back(f.row(title[0]));
  c.push_back(f.row(title[1]));
  // The third title line opens the stamp box: its corner and 19 rules take the place of the
  // frame's right-hand part.
  c.push_back(f.v + title[2] + xb::pl("┌") + repeat(f.h, kStamp) + xb::pl("┤"));
  for (size_t i = 3; i < title.size(); ++i) c.push_back(f.v + title[i] + f.v + std::string(kStamp, ' ') + f.v);
  c.push_back(f.line("└", "┴", "┘", kText, kStamp));
  // Two leading blanks bring each 63-column line to kCopyWidth.
  for (std::string& l : c) l = "  " + l;
  return c;
}

int copies_across(int max_width) { return max_width >= 260 ? 4 : max_width >= 130 ? 2 : 1; }

std::vector<std::vector<std::string>> text_form_blocks(const Value& t, const TextFormOptions& o, int max_width) {
  const int across = copies_across(max_width);
  std::vector<std::vector<std::string>> copies;
  for (char letter = 'A'; letter <= 'D'; ++letter) copies.push_back(text_form_copy(t, letter, o));
  std::vector<std::vector<std::string>> blocks;
  for (size_t first = 0; first < copies.size(); first += size_t(across)) {
    std::vector<std::string> block(copies[first].size());
    for (size_t k = first; k < first + size_t(across); ++k) {
      for (size_t i = 0; i < block.size(); ++i) block[i] += copies[k][i];
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace biz::bank
