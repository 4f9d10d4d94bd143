// Key codes, modifier flags, input events and the event mask.
//
// Codes are the runtime's: printable characters are their CP852 byte
// (Polish letters included: "ą" is 0xA5), control keys have the small codes
// below, function keys negative codes, Alt+letters the 256+ block, mouse
// events 1001-1015.  Several keys share a code (Ins and Ctrl+V are 22, PgDn
// and Ctrl+C are 3, Enter and Ctrl+M are 13); the event's modifier flags tell
// them apart for the few readers that care.
#pragma once

#include <cstdint>
#include <string>

namespace con {

// Cursor and editing keys.
constexpr int K_CTRL_ENTER = 10;
constexpr int K_ENTER = 13, K_RETURN = 13;
constexpr int K_ESC = 27;
constexpr int K_UP = 5, K_DOWN = 24, K_LEFT = 19, K_RIGHT = 4;
constexpr int K_HOME = 1, K_END = 6, K_PGUP = 18, K_PGDN = 3;
constexpr int K_CTRL_HOME = 29, K_CTRL_END = 23, K_CTRL_PGUP = 31, K_CTRL_PGDN = 30;
constexpr int K_CTRL_LEFT = 26, K_CTRL_RIGHT = 2;
constexpr int K_CTRL_UP = 397, K_CTRL_DOWN = 401;
constexpr int K_INS = 22, K_DEL = 7, K_BS = 8, K_TAB = 9, K_SH_TAB = 271;
constexpr int K_CTRL_BS = 127;
constexpr int K_SPACE = 32;

// Control letters: Ctrl+A is 1 ... Ctrl+Z is 26.
constexpr int K_CTRL_A = 1, K_CTRL_C = 3, K_CTRL_O = 15, K_CTRL_P = 16, K_CTRL_Q = 17,
              K_CTRL_S = 19, K_CTRL_V = 22, K_CTRL_W = 23, K_CTRL_Y = 25, K_CTRL_Z = 26;
constexpr int ctrl_letter(char c) { return (c | 0x20) - 'a' + 1; }

// Function keys.  F1 is 28; F2-F10 are -1..-9; F11 -40, F12 -41.
// Shift+F1..F10 -10..-19, Ctrl+F1..F10 -20..-29, Alt+F1..F10 -30..-39;
// Shift+F11/F12 -42/-43, Ctrl+F11/F12 -44/-45, Alt+F11/F12 -46/-47.
constexpr int K_F1 = 28, K_F2 = -1, K_F3 = -2, K_F4 = -3, K_F5 = -4, K_F6 = -5, K_F7 = -6,
              K_F8 = -7, K_F9 = -8, K_F10 = -9, K_F11 = -40, K_F12 = -41;
constexpr int K_SH_F1 = -10, K_CTRL_F1 = -20, K_ALT_F1 = -30;
// Code of function key n (1-12) with Shift, Ctrl or Alt (at most one of them).
int function_key(int n, bool shift = false, bool ctrl = false, bool alt = false);

// Alt+letters (Alt+A 286 ... in keyboard scan-code order) and Alt+digits.
constexpr int K_ALT_A = 286, K_ALT_Z = 300, K_ALT_X = 301, K_ALT_0 = 385, K_ALT_1 = 376;
int alt_letter(char c);  // 'a'..'z' or 'A'..'Z'; 0 for anything else
int alt_digit(char c);   // '0'..'9'; 0 for anything else

// Mouse events.
constexpr int K_MOUSEMOVE = 1001;
constexpr int K_LBUTTONDOWN = 1002, K_LBUTTONUP = 1003;
constexpr int K_RBUTTONDOWN = 1004, K_RBUTTONUP = 1005;
constexpr int K_LDBLCLK = 1006, K_RDBLCLK = 1007;
constexpr int K_MBUTTONDOWN = 1008, K_MBUTTONUP = 1009, K_MDBLCLK = 1010;
constexpr int K_MMLEFTDOWN = 1011;   // move with the left button held (drag)
constexpr int K_MMRIGHTDOWN = 1012, K_MMMIDDLEDOWN = 1013;
constexpr int K_MWFORWARD = 1014;    // wheel up
constexpr int K_MWBACKWARD = 1015;   // wheel down
constexpr bool is_mouse_key(int code) { return code >= 1001 && code <= 1015; }

// Modifier flags carried by every event.
enum Mod : uint8_t { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// Event classes for the event mask: which events a key read delivers.  The
// default mask is keyboard only; message boxes switch to all for their
// duration.  Masked events are dropped, not kept for later.
enum EventMask : int {
  INKEY_MOVE = 1, INKEY_LDOWN = 2, INKEY_LUP = 4, INKEY_RDOWN = 8, INKEY_RUP = 16,
  INKEY_MMIDDLE = 32, INKEY_MWHEEL = 64, INKEY_KEYBOARD = 128, INKEY_ALL = 255,
};
int event_class(int code);  // the mask bit an event code belongs to

// One input event.  For mouse events `row`/`col` are screen positions and
// `wrow`/`wcol` the same point relative to the drawing area of the window
// that was current when the event was read (may be negative or beyond the
// window).  For keys the positions are those of the last mouse event.
struct KeyEvent {
  int code = 0;        // 0: no event (time-out)
  uint8_t mods = kModNone;
  int row = 0, col = 0;
  int wrow = 0, wcol = 0;

  bool none() const { return code == 0; }
  bool is_mouse() const { return is_mouse_key(code); }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A readable name for a code and flags ("F2", "Shift+F1", "Ctrl+Left",
// "Alt+X", "Enter", "'ą'", "Mouse 1002"), used by the demo and test messages;
// UTF-8.
std::string key_name(int code, uint8_t mods = kModNone);

}  // namespace con
