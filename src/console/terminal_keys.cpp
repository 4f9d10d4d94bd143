/*
 * Turns terminal input into KeyEvents. It handles ncurses keypad codes, single characters, escape
 * sequences that the terminal description lacks, and xterm mouse reports. Escape sequences carry
 * an xterm modifier parameter, which is split into Shift, Alt and Ctrl bits. Keypad, extended and
 * escape decoding all pass cursor keys through modified_key, so Ctrl+Left gets one code however it
 * arrives. escape_sequence_needs_more tells the reader whether to keep collecting bytes after Esc.
 * MouseTracker keeps button state from one report to the next, so it must be fed reports in the
 * order they arrive for releases, drags and double clicks to come out right.
 */
#include "console/terminal_keys.h"

#include <curses.h>

#include "xbase/cp852.h"

namespace con {

// Only Ctrl gives cursor keys codes of their own. Shift or Alt on a cursor key keeps the base
// code, and the caller carries those modifiers in the event's mods.
int modified_key(int base, uint8_t mods) {
  if (mods & kModCtrl) {
    switch (base) {
      case K_LEFT: return K_CTRL_LEFT;
      case K_RIGHT: return K_CTRL_RIGHT;
      case K_UP: return K_CTRL_UP;
      case K_DOWN: return K_CTRL_DOWN;
      case K_HOME: return K_CTRL_HOME;
      case K_END: return K_CTRL_END;
      case K_PGUP: return K_CTRL_PGUP;
      case K_PGDN: return K_CTRL_PGDN;
      default: break;
    }
  }
  if (base == K_TAB && (mods & kModShift)) return K_SH_TAB;
  return base;
}

namespace {

KeyEvent ev(int code, uint8_t mods = kModNone) {
  KeyEvent e;
  e.code = code;
  e.mods = mods;
  return e;
}

// Function keys as xterm-like terminals number them: F13-F24 are Shift+F1-F12,
// F25-F36 Ctrl+, F37-F48 Ctrl+Shift+ (read as Ctrl+), F49-F60 Alt+.
KeyEvent decode_function(int n) {
  // Twelve keys per group. Example: n = 15 gives group 1 and key 3, which is Shift+F3. Group 3
  // builds a Ctrl-only key code but still reports Shift in mods.
  int group = (n - 1) / 12, key = (n - 1) % 12 + 1;
  switch (group) {
    case 0: return ev(function_key(key));
    case 1: return ev(function_key(key, true, false, false), kModShift);
    case 2: return ev(function_key(key, false, true, false), kModCtrl);
    case 3: return ev(function_key(key, false, true, false), kModCtrl | kModShift);
    case 4: return ev(function_key(key, false, false, true), kModAlt);
    default: return ev(0);
  }
}

}  // namespace

KeyEvent decode_keypad(int keycode, const ExtendedKeys& ext) {
  // KEY_F(n) - KEY_F0 is n, so F1..F60 reach decode_function as 1..60.
  if (keycode >= KEY_F(1) && keycode <= KEY_F(60)) return decode_function(keycode - KEY_F0);
  switch (keycode) {
    case KEY_UP: return ev(K_UP);
    case KEY_DOWN: return ev(K_DOWN);
    case KEY_LEFT: return ev(K_LEFT);
    case KEY_RIGHT: return ev(K_RIGHT);
    case KEY_HOME: return ev(K_HOME);
    case KEY_END: return ev(K_END);
    case KEY_PPAGE: return ev(K_PGUP);
    case KEY_NPAGE: return ev(K_PGDN);
    case KEY_IC: return ev(K_INS);
    case KEY_DC: return ev(K_DEL);
    case KEY_BACKSPACE: return ev(K_BS);
    case KEY_ENTER: return ev(K_ENTER);
    case KEY_BTAB: return ev(K_SH_TAB, kModShift);
    case KEY_SLEFT: return ev(K_LEFT, kModShift);
    case KEY_SRIGHT: return ev(K_RIGHT, kModShift);
    case KEY_SR: return ev(K_UP, kModShift);
    case KEY_SF: return ev(K_DOWN, kModShift);
    case KEY_SHOME: return ev(K_HOME, kModShift);
    case KEY_SEND: return ev(K_END, kModShift);
    case KEY_SPREVIOUS: return ev(K_PGUP, kModShift);
    case KEY_SNEXT: return ev(K_PGDN, kModShift);
    case KEY_SDC: return ev(K_DEL, kModShift);
    case KEY_SIC: return ev(K_INS, kModShift);
    // The keypad corner keys are read as the cursor keys printed on them.
    case KEY_A1: return ev(K_HOME);
    case KEY_A3: return ev(K_PGUP);
    case KEY_C1: return ev(K_END);
    case KEY_C3: return ev(K_PGDN);
    default: break;
  }
  // Codes found at start-up go through modified_key too, so an extended Ctrl+Left becomes
  // K_CTRL_LEFT rather than K_LEFT.
  auto it = ext.find(keycode);
  if (it != ext.end()) return ev(modified_key(it->second.base, it->second.mods), it->second.mods);
  return ev(0);
}

bool escape_sequence_complete(std::string_view body) {
  if (body.size() < 2 || (body[0] != '[' && body[0] != 'O')) return false;
  char last = body.back();
  // The last character must lie in the final range 0x40-0x7E, so "OQ" is complete and "[1;5" is
  // not. "[[" is held as incomplete even though '[' lies in that range.
  return last >= 0x40 && last <= 0x7E && !(body.size() == 2 && body[0] == '[' && last == '[');
}

KeyEvent decode_escape_sequence(std::string_view body) {
  if (!escape_sequence_complete(body)) return ev(0);
  char final = body.back();
  std::string_view params = body.substr(1, body.size() - 2);
  int p[2] = {0, 0};
  int n = 0;
  // Accepts at most two parameters, each at most 99. Any other character, such as '?', rejects the
  // whole sequence.
  for (char c : params) {
    if (c == ';') {
      if (++n > 1) return ev(0);
    } else if (c >= '0' && c <= '9') {
      p[n] = p[n] * 10 + (c - '0');
      if (p[n] > 99) return ev(0);
    } else {
      return ev(0);
    }
  }
  // The modifier is the second parameter; "O2P" gives it without the "1;".
  int modifier = n == 1 ? p[1] : (final != '~' ? p[0] : 0);
  if (modifier == 0) modifier = 1;
  int m = modifier - 1;  // xterm: modifier parameter = 1 + bits (1 Shift, 2 Alt, 4 Ctrl)
  // A modifier of 1 or a missing one means no modifiers; values above 8 are rejected.
  if (m < 0 || m > 7) return ev(0);
  uint8_t mods = uint8_t(((m & 1) ? kModShift : 0) | ((m & 2) ? kModAlt : 0) | ((m & 4) ? kModCtrl : 0));
  auto fkey = [&](int k) {
    return ev(function_key(k, mods & kModShift, mods & kModCtrl, mods & kModAlt), mods);
  };
  auto cursor = [&](int base) { return ev(modified_key(base, mods), mods); };
  switch (final) {
    case 'A': return cursor(K_UP);
    case 'B': return cursor(K_DOWN);
    case 'C': return cursor(K_RIGHT);
    case 'D': return cursor(K_LEFT);
    case 'H': return cursor(K_HOME);
    case 'F': return cursor(K_END);
    case 'P': return fkey(1);
    case 'Q': return fkey(2);
    case 'R': return fkey(3);
    case 'S': return fkey(4);
    // "Z" always means Shift+Tab, whatever modifier it carries.
    case 'Z': return ev(K_SH_TAB, kModShift);
    case 'M': return ev(K_ENTER, mods);
    case '~': break;
    default: return ev(0);
  }
  // The '~' numbers skip 16 and 22: 11-15 are F1-F5, 17-21 are F6-F10, 23-24 are F11-F12. Example:
  // "[17;2~" is Shift+F6.
  switch (p[0]) {
    case 1: case 7: return cursor(K_HOME);
    case 4: case 8: return cursor(K_END);
    case 2: return cursor(K_INS);
    case 3: return cursor(K_DEL);
    case 5: return cursor(K_PGUP);
    case 6: return cursor(K_PGDN);
    case 11: case 12: case 13: case 14: case 15: return fkey(p[0] - 10);
    case 17: case 18: case 19: case 20: case 21: return fkey(p[0] - 11);
    case 23: case 24: return fkey(p[0] - 12);
    default: return ev(0);
  }
}

// Tab, Enter, Backspace and Esc are tested before the Ctrl-letter range because 8, 9, 10 and 13
// fall inside 1..26; otherwise Tab would come out as Ctrl+I.
KeyEvent decode_char(char32_t ch, bool alt, bool del_is_backspace) {
  uint8_t mods = alt ? kModAlt : kModNone;
  if (ch == 127) return del_is_backspace ? ev(K_BS, mods) : ev(K_CTRL_BS, mods | kModCtrl);
  if (ch == 8) return del_is_backspace ? ev(K_CTRL_BS, mods | kModCtrl) : ev(K_BS, mods);
  if (ch == 13) return ev(K_ENTER, mods);
  if (ch == 10) return ev(K_CTRL_ENTER, mods | kModCtrl);
  if (ch == 9) return ev(K_TAB, mods);
  if (ch == 27) return ev(K_ESC, mods);
  // Ctrl+A..Ctrl+Z keep their control value as the code (Ctrl+A is 1). Other control characters,
  // including 0 and 28-31, give code 0.
  if (ch >= 1 && ch <= 26) return ev(int(ch), mods | kModCtrl);
  if (ch < 32) return ev(0);
  // Alt with a letter or digit has a code of its own. Other ASCII characters fall through and keep
  // kModAlt.
  if (alt && ch < 128) {
    char c = char(ch);
    if (int code = alt_letter(c)) return ev(code, kModAlt);
    if (int code = alt_digit(c)) return ev(code, kModAlt);
  }
  // Non-ASCII characters become their CP852 byte. A result of zero or less means the code page
  // lacks the character, and the key is dropped.
  int byte = ch < 128 ? int(ch) : xb::unicode_to_cp852(ch);
  if (byte <= 0) return ev(0);
  uint8_t shift = (ch < 128 && ch >= 'A' && ch <= 'Z') ? kModShift : kModNone;
  return ev(byte, mods | shift);
}

// Older form: exactly five bytes, each value offset by 32 and counted from 1. Example: bytes ' ',
// '!', '!' give button 0 at row 0, col 0.
std::optional<MouseReport> parse_mouse_report(std::string_view body) {
  MouseReport r;
  if (body.size() == 5 && body.substr(0, 2) == "[M") {
    int b = uint8_t(body[2]) - 32, x = uint8_t(body[3]) - 32, y = uint8_t(body[4]) - 32;
    if (b < 0 || x < 1 || y < 1) return std::nullopt;
    r.buttons = b;
    r.col = x - 1;
    r.row = y - 1;
    return r;
  }
  if (body.size() < 7 || body.substr(0, 2) != "[<" || (body.back() != 'M' && body.back() != 'm')) return std::nullopt;
  int v[3] = {0, 0, 0};
  int n = 0;
  // SGR form: exactly three numbers, each at most 99999. An empty first number reads as 0, but
  // both coordinates must be at least 1.
  for (char c : body.substr(2, body.size() - 3)) {
    if (c == ';') {
      if (++n > 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      v[n] = v[n] * 10 + (c - '0');
      if (v[n] > 99999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (n != 2 || v[1] < 1 || v[2] < 1) return std::nullopt;
  r.buttons = v[0];
  r.released = body.back() == 'm';
  r.col = v[1] - 1;
  r.row = v[2] - 1;
  return r;
}

bool escape_sequence_needs_more(std::string_view body) {
  // The older mouse form ends by length, because its three bytes can be any value, final-looking
  // ones included. Other bodies count as needing more until escape_sequence_complete says
  // otherwise, and that includes any body not starting with '[' or 'O'.
  if (body.size() >= 2 && body.substr(0, 2) == "[M") return body.size() < 5;
  if (body.size() >= 2 && body.substr(0, 2) == "[<") return body.back() != 'M' && body.back() != 'm';
  return !escape_sequence_complete(body);
}

int MouseTracker::press(int button, int down, int dbl, int row, int col, double now) {
  // Presses at 0.0 s and 0.3 s on the same cell make a double click. After a double, last_button_
  // is -1, so a press at 0.5 s is a plain press again.
  bool is_double = last_button_ == button && last_row_ == row && last_col_ == col && now - last_time_ <= kDoubleClick;
  last_button_ = is_double ? -1 : button;  // a third press starts anew
  last_row_ = row;
  last_col_ = col;
  last_time_ = now;
  return is_double ? dbl : down;
}

KeyEvent MouseTracker::decode(const MouseReport& r, double now) {
  KeyEvent e;
  e.row = r.row;
  e.col = r.col;
  int b = r.buttons;
  // Bits are tested in this order: wheel (64), then motion (32), then release, then press. Wheel
  // releases give code 0.
  if (b & 4) e.mods |= kModShift;
  if (b & 8) e.mods |= kModAlt;
  if (b & 16) e.mods |= kModCtrl;
  int button = b & 3;
  if (b & 64) {
    if (!r.released) e.code = button == 0 ? K_MWFORWARD : button == 1 ? K_MWBACKWARD : 0;
    return e;
  }
  if (b & 32) {
    // A drag is named from the held flags kept here, not from the reported button. Left wins over
    // right, and right over middle.
    e.code = left_ ? K_MMLEFTDOWN : right_ ? K_MMRIGHTDOWN : middle_ ? K_MMMIDDLEDOWN : K_MOUSEMOVE;
    return e;
  }
  // SGR names the released button, while the older form sends button 3. With no button held, the
  // code stays 0.
  if (r.released || button == 3) {
    // The older form does not say which button was let go: the held one.
    if (r.released ? button == 0 : left_) {
      left_ = false;
      e.code = K_LBUTTONUP;
    } else if (r.released ? button == 2 : right_) {
      right_ = false;
      e.code = K_RBUTTONUP;
    } else if (r.released ? button == 1 : middle_) {
      middle_ = false;
      e.code = K_MBUTTONUP;
    }
    return e;
  }
  switch (button) {
    case 0:
      // The held flag is set before press() so that later motion reports are read as a drag.
      left_ = true;
      e.code = press(0, K_LBUTTONDOWN, K_LDBLCLK, r.row, r.col, now);
      break;
    case 1:
      middle_ = true;
      e.code = press(1, K_MBUTTONDOWN, K_MDBLCLK, r.row, r.col, now);
      break;
    case 2:
      right_ = true;
      e.code = press(2, K_RBUTTONDOWN, K_RDBLCLK, r.row, r.col, now);
      break;
  }
  return e;
}

}  // namespace con
