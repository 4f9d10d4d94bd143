/*
 * Parses and prints the colour strings. parse_color_pair splits a pair at its one slash, and
 * parse_side turns each side into a colour number. The '+' and '*' marks, found anywhere in the
 * pair, then set bit 3 of the foreground or background. ColorSpec::apply reads up to five
 * comma-separated pairs into its parts in order, and text() writes them back with color_pair_text.
 */
#include "console/color.h"

#include <cctype>

namespace con {
namespace {

// Indexed by colour number 0-7, with bit 0 blue, bit 1 green and bit 2 red.
constexpr const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// One side of a pair without its "+"/"*" marks: letters or a number.
// Answers the colour 0-15 or -1.
int parse_side(std::string_view s, bool* inverse) {
  std::string up;
  for (char c : s) {
    if (c == '+' || c == '*' || std::isspace(static_cast<unsigned char>(c))) continue;
    up += char(std::toupper(static_cast<unsigned char>(c)));
  }
  // An empty side, or one holding only marks, means black (0).
  if (up.empty()) return 0;
  if (std::isdigit(static_cast<unsigned char>(up[0]))) {
    int n = 0;
    for (char c : up) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      n = n * 10 + (c - '0');
      // Parsing stops as soon as the number exceeds 15, so "16" or a long digit run answers -1.
      if (n > 15) return -1;
    }
    return n;
  }
  if (up == "U") return kBlue;
  if (up == "X") return kBlack;
  // The inverse flag is shared by both sides, so "I" on either side makes the pair N/W.
  if (up == "I") {
    *inverse = true;
    return kBlack;
  }
  // Letters in any order: "BG" and "GB" are both cyan.
  int bits = 0;
  // Letters are OR'ed together, so "RGB" and "W" both give 7.
  for (char c : up) {
    if (c == 'B') bits |= 1;
    else if (c == 'G') bits |= 2;
    else if (c == 'R') bits |= 4;
    else if (c == 'W') bits |= 7;
    else if (c == 'N') bits |= 0;
    else return -1;
  }
  return bits;
}

}  // namespace

std::optional<Attr> parse_color_pair(std::string_view text) {
  text = trim(text);
  size_t slash = text.find('/');
  if (slash != std::string_view::npos && text.find('/', slash + 1) != std::string_view::npos)
    return std::nullopt;
  std::string_view fg_text = text.substr(0, slash);
  // Without a slash the whole text is the foreground, and the empty background reads as black.
  std::string_view bg_text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  bool inverse = false;
  int fg = parse_side(fg_text, &inverse);
  int bg = parse_side(bg_text, &inverse);
  if (fg < 0 || bg < 0) return std::nullopt;
  // Inverse replaces both colours before the brightness marks apply, so "I+" gives gray (8) on
  // white.
  if (inverse) {
    fg = kBlack;
    bg = kWhite;
  }
  // The marks are searched in the whole pair, so "W/B+" still brightens the foreground.
  bool bright_fg = text.find('+') != std::string_view::npos;
  bool bright_bg = text.find('*') != std::string_view::npos;
  if (bright_fg) fg |= 8;
  if (bright_bg) bg |= 8;
  return make_attr(fg, bg);
}

std::string color_pair_text(Attr a) {
  std::string s = kLetters[attr_fg(a) & 7];
  if (attr_fg(a) & 8) s += '+';
  s += '/';
  s += kLetters[attr_bg(a) & 7];
  if (attr_bg(a) & 8) s += '*';
  return s;
}

ColorSpec::ColorSpec()
    : parts_{make_attr(kWhite, kBlack), make_attr(kBlack, kWhite), make_attr(kBlack, kBlack),
             make_attr(kBlack, kBlack), make_attr(kBlack, kWhite)} {}

void ColorSpec::apply(std::string_view text) {
  if (trim(text).empty()) {
    *this = ColorSpec();
    return;
  }
  size_t part = 0;
  // At most five items are read and later ones are ignored. An empty item still advances the part,
  // so ", N/W" changes only the enhanced part.
  while (part < parts_.size()) {
    size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    if (!item.empty()) {
      if (auto a = parse_color_pair(item)) parts_[part] = *a;
    }
    ++part;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

ColorSpec ColorSpec::parse(std::string_view text) {
  ColorSpec s;
  s.apply(text);
  return s;
}

std::string ColorSpec::text() const {
  std::string s;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (i) s += ", ";
    s += color_pair_text(parts_[i]);
  }
  return s;
}

}  // namespace con
