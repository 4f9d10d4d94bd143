// Colours: cell attributes and the runtime's colour strings.
//
// An attribute is one byte: foreground in the low nibble, background in the
// high nibble, each 0-15 in the PC order N B G BG R RB GR W (0-7) and their
// bright forms (8-15).  A colour string names a pair as "<fg>/<bg>", e.g.
// "W+/B" (bright white on blue), "GR+/N" (yellow on black), "N/W*" (black on
// bright white): letters N B G BG R RB GR W, "+" anywhere in a part makes the
// foreground bright, "*" anywhere makes the background bright (this console
// shows bright backgrounds, never blinking).  Numbers 0-15 are accepted in
// place of letters ("15/1").  "U" reads as blue-on-black underline stand-in
// (B), "I" as inverse (N/W), "X" as N/N; an empty side is black.
//
// A colour setting is five such pairs joined by commas, in the order
// standard, enhanced, border, background, unselected ("W/B, N/W, N/N, N/N,
// W+/B").  Standard draws ordinary output, enhanced the highlighted item or
// active field, unselected the inactive fields; border and background are
// kept for callers that read them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace con {

using Attr = uint8_t;

constexpr Attr make_attr(int fg, int bg) { return Attr((fg & 15) | ((bg & 15) << 4)); }
constexpr int attr_fg(Attr a) { return a & 15; }
constexpr int attr_bg(Attr a) { return (a >> 4) & 15; }

// Colour numbers of the PC palette.
enum ColorNum : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kWhite,
  kGray, kBrightBlue, kBrightGreen, kBrightCyan, kBrightRed, kBrightMagenta, kYellow, kBrightWhite,
};

// Parses one pair ("W+/B", "n/w*", " GR+/N ").  Answers nullopt for a text
// that is not a colour pair (unknown letters, more than one "/").
std::optional<Attr> parse_color_pair(std::string_view text);

// The canonical text of an attribute: "W+/B", "N/W*".
std::string color_pair_text(Attr a);

// The five parts of a colour setting.
enum class ColorPart : int { Standard = 0, Enhanced = 1, Border = 2, Background = 3, Unselected = 4 };

class ColorSpec {
 public:
  // The runtime's default: "W/N, N/W, N/N, N/N, N/W".
  ColorSpec();

  // Applies a colour string over this setting: the k-th non-empty part
  // replaces part k, empty or missing parts keep their value, a part that is
  // not a colour pair is ignored.  An empty text restores the default.
  void apply(std::string_view text);
  static ColorSpec parse(std::string_view text);

  Attr get(ColorPart p) const { return parts_[int(p)]; }
  void set(ColorPart p, Attr a) { parts_[int(p)] = a; }
  Attr standard() const { return get(ColorPart::Standard); }
  Attr enhanced() const { return get(ColorPart::Enhanced); }
  Attr unselected() const { return get(ColorPart::Unselected); }

  // "W/N, N/W, N/N, N/N, N/W": five parts joined with a comma and a blank.
  std::string text() const;

  friend bool operator==(const ColorSpec&, const ColorSpec&) = default;

 private:
  std::array<Attr, 5> parts_;
};

}  // namespace con
