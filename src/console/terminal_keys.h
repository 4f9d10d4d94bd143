// Decoding of terminal input into the runtime's key codes: a pure mapping
// from what ncurses delivers (a wide character, or a keypad code) to a
// KeyEvent, kept apart from the terminal so it can be tested without one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "console/keys.h"

namespace con {

// A keypad code of ncurses that the terminal's description defines for a
// key with modifiers (Ctrl+Left, Alt+Down, Shift+Home ...), as found at
// start-up from the terminal's extended capabilities.
struct ExtendedKey {
  int base = 0;  // the runtime's code of the key without modifiers
  uint8_t mods = kModNone;
};
using ExtendedKeys = std::map<int, ExtendedKey>;

// The runtime's code of `base` (a cursor/editing key code such as K_LEFT)
// pressed with `mods`: Ctrl+Left is K_CTRL_LEFT, Ctrl+PgDn K_CTRL_PGDN ...;
// combinations without a code of their own keep the base code.
int modified_key(int base, uint8_t mods);

// A keypad code (KEY_UP, KEY_F(5), KEY_BTAB ...; not KEY_MOUSE or
// KEY_RESIZE).  Answers code 0 for keys the console does not use.
KeyEvent decode_keypad(int keycode, const ExtendedKeys& ext);

// A character: control characters, DEL, ASCII and Unicode letters (which
// become their CP852 byte; characters the code page lacks give code 0).
// `alt` is set when the character followed an Esc (the terminal's Alt).
// `del_is_backspace`: the terminal's Backspace sends DEL (127), so Ctrl+H
// (8) is Ctrl+Backspace; otherwise the other way round.
KeyEvent decode_char(char32_t ch, bool alt, bool del_is_backspace);

// An escape sequence the terminal description does not list, as xterm-like
// terminals send it, without its leading Esc: "[1;2R" (Shift+F3), "[1;5D"
// (Ctrl+Left), "[6;5~" (Ctrl+PgDn), "OQ" (F2).  Modifier parameters: 2
// Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt, 8 all three.
// Answers code 0 for a sequence it does not know; such sequences are dropped
// rather than delivered as stray characters.
KeyEvent decode_escape_sequence(std::string_view body);

// True when `body` (the characters after Esc so far) is a complete sequence:
// "[" or "O" followed by parameters and a final character.
bool escape_sequence_complete(std::string_view body);

// A mouse report of an xterm-like terminal, in either of its forms after
// the Esc: SGR "[<b;x;yM" (press or move) / "[<b;x;ym" (release), or the
// older "[M" followed by three bytes 32 + b, 32 + x, 32 + y.  x and y count
// from 1.  Bits of b: 0-1 button (0 left, 1 middle, 2 right, 3 released in
// the older form), 4 Shift, 8 Alt, 16 Ctrl, 32 moved, 64 wheel (64 up,
// 65 down).
struct MouseReport {
  int buttons = 0;        // b as sent
  bool released = false;  // SGR final "m"
  int row = 0, col = 0;   // 0-based screen position
};
// Answers nullopt when `body` is not a complete mouse report.
std::optional<MouseReport> parse_mouse_report(std::string_view body);
// True while `body` (after Esc) is the start of a key sequence or mouse
// report that needs more bytes.
bool escape_sequence_needs_more(std::string_view body);

// Turns mouse reports into mouse events: presses, releases, moves with a
// button held (drag), wheel steps, and a second press of the same button at
// the same cell within kDoubleClick seconds as a double click.
class MouseTracker {
 public:
  static constexpr double kDoubleClick = 0.4;
  // `now`: seconds on any clock.  Answers code 0 for reports it ignores.
  KeyEvent decode(const MouseReport& r, double now);

 private:
  int press(int button, int down, int dbl, int row, int col, double now);
  bool left_ = false, right_ = false, middle_ = false;
  int last_button_ = -1, last_row_ = -1, last_col_ = -1;
  double last_time_ = -1e9;
};

}  // namespace con
