/*
 * Translates between key codes and readable facts about them. function_key, alt_letter and
 * alt_digit build the codes for function keys and Alt combinations. event_class sorts codes into
 * the INKEY mask bits that filter reads. key_name tries, in this order, function keys, the
 * named-key table, Alt letters and digits, Ctrl letters and printable CP852 characters, then adds
 * any modifier prefix the name does not already carry.
 */
#include "console/keys.h"

#include <cctype>
#include <string_view>

#include "xbase/cp852.h"

namespace con {
namespace {

// Alt+letter codes in keyboard scan-code order.
constexpr int kAltLetters[26] = {
    286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,  // A-M
    305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300,  // N-Z
};

struct Named {
  int code;
  const char* name;
};
// Searched front to back; the plain lookup takes the first entry with a matching code.
constexpr Named kNames[] = {
    {K_ENTER, "Enter"}, {K_ESC, "Esc"}, {K_UP, "Up"}, {K_DOWN, "Down"}, {K_LEFT, "Left"},
    {K_RIGHT, "Right"}, {K_HOME, "Home"}, {K_END, "End"}, {K_PGUP, "PgUp"}, {K_PGDN, "PgDn"},
    {K_CTRL_HOME, "Ctrl+Home"}, {K_CTRL_END, "Ctrl+End"}, {K_CTRL_PGUP, "Ctrl+PgUp"},
    {K_CTRL_PGDN, "Ctrl+PgDn"}, {K_CTRL_LEFT, "Ctrl+Left"}, {K_CTRL_RIGHT, "Ctrl+Right"},
    {K_CTRL_UP, "Ctrl+Up"}, {K_CTRL_DOWN, "Ctrl+Down"}, {K_INS, "Ins"}, {K_DEL, "Del"},
    {K_BS, "Backspace"}, {K_TAB, "Tab"}, {K_SH_TAB, "Shift+Tab"}, {K_CTRL_ENTER, "Ctrl+Enter"},
    {K_CTRL_BS, "Ctrl+Backspace"}, {K_SPACE, "Space"}, {K_F1, "F1"},
    {K_MOUSEMOVE, "MouseMove"}, {K_LBUTTONDOWN, "LeftDown"}, {K_LBUTTONUP, "LeftUp"},
    {K_RBUTTONDOWN, "RightDown"}, {K_RBUTTONUP, "RightUp"}, {K_LDBLCLK, "LeftDouble"},
    {K_RDBLCLK, "RightDouble"}, {K_MBUTTONDOWN, "MiddleDown"}, {K_MBUTTONUP, "MiddleUp"},
    {K_MDBLCLK, "MiddleDouble"}, {K_MMLEFTDOWN, "LeftDrag"}, {K_MMRIGHTDOWN, "RightDrag"},
    {K_MMMIDDLEDOWN, "MiddleDrag"}, {K_MWFORWARD, "WheelUp"}, {K_MWBACKWARD, "WheelDown"},
};

std::string function_key_name(int code) {
  static constexpr const char* kPrefix[4] = {"", "Shift+", "Ctrl+", "Alt+"};
  if (code == K_F1) return "F1";
  // Codes -1..-9 are F2..F10, and each further block of ten adds one modifier. Example: -23 gives
  // n 23, group 2, key 4, so the name is "Ctrl+F4".
  if (code <= -1 && code >= -39) {
    int n = -code;  // 1..39
    int group = n / 10, key = n % 10 + 1;
    if (group == 0) return "F" + std::to_string(key);
    return std::string(kPrefix[group]) + "F" + std::to_string(key);
  }
  // F11 and F12 take pairs from -40 down: plain, Shift, Ctrl, then Alt. Example: -45 gives n 5,
  // group 2, key 12, so the name is "Ctrl+F12".
  if (code <= -40 && code >= -47) {
    int n = -40 - code;  // 0..7
    int group = n < 2 ? 0 : (n - 2) / 2 + 1;
    int key = n < 2 ? 11 + n : 11 + (n - 2) % 2;
    return std::string(kPrefix[group]) + "F" + std::to_string(key);
  }
  return {};
}

}  // namespace

int function_key(int n, bool shift, bool ctrl, bool alt) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    // Only one modifier counts, with Alt first, then Ctrl, then Shift. Example: Shift+F5 gives -10
    // - 4 = -14. Plain F1 has its own code, K_F1.
    int base = alt ? -30 : ctrl ? -20 : shift ? -10 : 0;
    if (base == 0) return n == 1 ? K_F1 : -(n - 1);
    return base - (n - 1);
  }
  int off = n - 11;  // 0 or 1
  if (alt) return -46 - off;
  if (ctrl) return -44 - off;
  if (shift) return -42 - off;
  return -40 - off;
}

int alt_letter(char c) {
  // The unsigned char cast keeps tolower defined for bytes above 127; anything other than a letter
  // answers 0.
  int l = std::tolower(static_cast<unsigned char>(c));
  if (l < 'a' || l > 'z') return 0;
  return kAltLetters[l - 'a'];
}

int alt_digit(char c) {
  if (c < '0' || c > '9') return 0;
  return c == '0' ? K_ALT_0 : K_ALT_1 + (c - '1');
}

int event_class(int code) {
  // Codes not listed here, unknown ones included, count as keyboard. Drags count as movement,
  // double clicks go with button downs, and all middle-button events share one class.
  switch (code) {
    case K_MOUSEMOVE:
    case K_MMLEFTDOWN:
    case K_MMRIGHTDOWN:
    case K_MMMIDDLEDOWN:
      return INKEY_MOVE;
    case K_LBUTTONDOWN:
    case K_LDBLCLK:
      return INKEY_LDOWN;
    case K_LBUTTONUP:
      return INKEY_LUP;
    case K_RBUTTONDOWN:
    case K_RDBLCLK:
      return INKEY_RDOWN;
    case K_RBUTTONUP:
      return INKEY_RUP;
    case K_MBUTTONDOWN:
    case K_MBUTTONUP:
    case K_MDBLCLK:
      return INKEY_MMIDDLE;
    case K_MWFORWARD:
    case K_MWBACKWARD:
      return INKEY_MWHEEL;
    default:
      return INKEY_KEYBOARD;
  }
}

std::string key_name(int code, uint8_t mods) {
  std::string name;
  std::string fk = function_key_name(code);
  bool ctrl_letter = (mods & kModCtrl) && code >= 1 && code <= 26;
  if (!fk.empty()) {
    name = fk;
  } else if (ctrl_letter) {
    // Ctrl+letters share codes with cursor keys; the flag says which it was.
    name = std::string("Ctrl+") + char('A' + code - 1);
    for (const Named& n : kNames)
      if (n.code == code && std::string_view(n.name).rfind("Ctrl+", 0) == 0) name = n.name;
  } else {
    for (const Named& n : kNames) {
      if (n.code == code) {
        name = n.name;
        break;
      }
    }
  }
  if (name.empty()) {
    for (int i = 0; i < 26; ++i)
      if (kAltLetters[i] == code) name = std::string("Alt+") + char('A' + i);
    // Treats K_ALT_1..K_ALT_0 as one run whose last code names Alt+0, through the % 10.
    if (code >= K_ALT_1 && code <= K_ALT_0) name = "Alt+" + std::to_string((code - K_ALT_1 + 1) % 10);
  }
  if (name.empty() && code >= 1 && code <= 26) name = std::string("Ctrl+") + char('A' + code - 1);
  // Codes 33..255 are read as a CP852 byte and quoted in UTF-8.
  if (name.empty() && code > 32 && code < 256) {
    name = "'" + xb::cp852_to_utf8(std::string(1, char(code))) + "'";
  }
  if (name.empty()) name = "Key " + std::to_string(code);
  std::string prefix;
  // A prefix is added only when the name does not already start with it, so the Ctrl flag on
  // "Ctrl+F4" adds nothing. Example: code 97 with Shift gives "Shift+'a'".
  if ((mods & kModCtrl) && name.rfind("Ctrl+", 0) != 0) prefix += "Ctrl+";
  if ((mods & kModAlt) && name.rfind("Alt+", 0) != 0) prefix += "Alt+";
  if ((mods & kModShift) && name.rfind("Shift+", 0) != 0) prefix += "Shift+";
  return prefix + name;
}

}  // namespace con
