// Decoding of what the terminal delivers into the runtime's key codes.
#include <gtest/gtest.h>

#include <curses.h>

#include "console/terminal_keys.h"

namespace con {
namespace {

// Upper case letters carry Shift, and Polish letters map to their code page 852 codes. A character
// with no code there, such as the euro sign, gives 0. 13 is Enter, while 10 is Ctrl+Enter.
TEST(TerminalKeys, Characters) {
  struct Case {
    char32_t ch;
    bool alt;
    int code;
    uint8_t mods;
  } cases[] = {
      {U'a', false, 'a', kModNone},     {U'A', false, 'A', kModShift},   {U'ą', false, 0xA5, kModNone},
      {U'Ż', false, 0xBD, kModNone},   {U'€', false, 0, kModNone},      {13, false, K_ENTER, kModNone},
      {10, false, K_CTRL_ENTER, kModCtrl}, {9, false, K_TAB, kModNone}, {27, false, K_ESC, kModNone},
      {127, false, K_BS, kModNone},     {8, false, K_CTRL_BS, kModCtrl}, {3, false, K_CTRL_C, kModCtrl},
      {22, false, K_CTRL_V, kModCtrl},  {17, false, K_CTRL_Q, kModCtrl}, {U'x', true, K_ALT_X, kModAlt},
      {U'1', true, K_ALT_1, kModAlt},   {U'0', true, K_ALT_0, kModAlt},
  };
  for (const Case& c : cases) {
    // With the third argument true, 127 is Backspace and 8 is Ctrl+Backspace; the two checks after
    // the loop show the swap when it is false.
    KeyEvent e = decode_char(c.ch, c.alt, true);
    EXPECT_EQ(e.code, c.code) << uint32_t(c.ch);
    EXPECT_EQ(e.mods, c.mods) << uint32_t(c.ch);
  }
  // A terminal whose Backspace sends Ctrl+H.
  EXPECT_EQ(decode_char(8, false, false).code, K_BS);
  EXPECT_EQ(decode_char(127, false, false).code, K_CTRL_BS);
}

TEST(TerminalKeys, KeypadAndFunctionKeys) {
  // ExtendedKeys maps the library's extra keycodes, here 1000 to 1002, to a key and its modifiers,
  // and decode_keypad consults it next to the standard KEY_ constants.
  ExtendedKeys ext{{1000, {K_LEFT, kModCtrl}}, {1001, {K_PGDN, kModCtrl}}, {1002, {K_UP, kModAlt}}};
  struct Case {
    int keycode;
    int code;
    uint8_t mods;
  } cases[] = {
      {KEY_UP, K_UP, kModNone},         {KEY_NPAGE, K_PGDN, kModNone},     {KEY_DC, K_DEL, kModNone},
      {KEY_IC, K_INS, kModNone},        {KEY_BTAB, K_SH_TAB, kModShift},   {KEY_F(1), K_F1, kModNone},
      {KEY_F(2), K_F2, kModNone},       {KEY_F(10), K_F10, kModNone},      {KEY_F(11), K_F11, kModNone},
      {KEY_F(12), K_F12, kModNone},     {KEY_F(13), K_SH_F1, kModShift},   {KEY_F(25), K_CTRL_F1, kModCtrl},
      {KEY_F(49), K_ALT_F1, kModAlt},   {KEY_F(24), -43, kModShift},       {KEY_SLEFT, K_LEFT, kModShift},
      {1000, K_CTRL_LEFT, kModCtrl},    {1001, K_CTRL_PGDN, kModCtrl},     {1002, K_UP, kModAlt},
      {KEY_SUSPEND, 0, kModNone},
  };
  for (const Case& c : cases) {
    KeyEvent e = decode_keypad(c.keycode, ext);
    EXPECT_EQ(e.code, c.code) << c.keycode;
    EXPECT_EQ(e.mods, c.mods) << c.keycode;
  }
}

// The body follows ESC, and the second parameter uses xterm's modifier numbers: 2 Shift, 3 Alt, 5
// Ctrl. "[15;2~" is Shift+F5, -10-4 = -14. Modifier 9, unknown numbers and the device reply all
// give 0.
TEST(TerminalKeys, EscapeSequencesTheTerminalDescriptionLacks) {
  struct Case {
    const char* body;
    int code;
    uint8_t mods;
  } cases[] = {
      {"[1;2R", -12, kModShift},        {"[1;5D", K_CTRL_LEFT, kModCtrl}, {"[1;5C", K_CTRL_RIGHT, kModCtrl},
      {"[6;5~", K_CTRL_PGDN, kModCtrl}, {"[5;5~", K_CTRL_PGUP, kModCtrl}, {"[1;5H", K_CTRL_HOME, kModCtrl},
      {"[1;5F", K_CTRL_END, kModCtrl},  {"[1;3A", K_UP, kModAlt},         {"[15;2~", -14, kModShift},
      {"[24;5~", -45, kModCtrl},        {"[23~", K_F11, kModNone},        {"OQ", K_F2, kModNone},
      {"O2P", K_SH_F1, kModShift},      {"[Z", K_SH_TAB, kModShift},      {"[3~", K_DEL, kModNone},
      {"[99~", 0, kModNone},            {"[1;9A", 0, kModNone},           {"[?1;2c", 0, kModNone},
  };
  for (const Case& c : cases) {
    KeyEvent e = decode_escape_sequence(c.body);
    EXPECT_EQ(e.code, c.code) << c.body;
    EXPECT_EQ(e.mods, c.mods) << c.body;
  }
  // "[1;" still lacks its final byte.
  EXPECT_FALSE(escape_sequence_complete("[1;"));
  EXPECT_TRUE(escape_sequence_complete("[1;5D"));
}

TEST(TerminalKeys, MouseReportForms) {
  // In the SGR form the numbers are button, column and row, 1-based, so 14;8 becomes column 13,
  // row 7; a final "m" marks a release.
  auto sgr = parse_mouse_report("[<16;14;8M");
  ASSERT_TRUE(sgr);
  EXPECT_EQ(sgr->buttons, 16);
  EXPECT_EQ(sgr->row, 7);
  EXPECT_EQ(sgr->col, 13);
  EXPECT_FALSE(sgr->released);
  EXPECT_TRUE(parse_mouse_report("[<0;1;1m")->released);
  // The X10 form has three bytes after "[M", each offset by 32: ' ' is button 0, '#' is 35-32-1 =
  // column 2, and '!' is 33-32-1 = row 0.
  auto x10 = parse_mouse_report("[M #!");
  ASSERT_TRUE(x10);
  EXPECT_EQ(x10->buttons, 0);
  EXPECT_EQ(x10->col, 2);
  EXPECT_EQ(x10->row, 0);
  // These fail: a missing field, a zero coordinate, a non-number, a short X10 report and a plain
  // key sequence.
  for (const char* bad : {"[<0;1M", "[<0;0;1M", "[<a;1;1M", "[M !", "[1;5D"}) EXPECT_FALSE(parse_mouse_report(bad)) << bad;
  // "[M" needs its three bytes, and any three complete it.
  EXPECT_TRUE(escape_sequence_needs_more("[M"));
  EXPECT_FALSE(escape_sequence_needs_more("[M .("));  // complete, though "(" ends no key sequence
  EXPECT_TRUE(escape_sequence_needs_more("[<0;14"));
  EXPECT_FALSE(escape_sequence_needs_more("[<0;14;8M"));
  EXPECT_TRUE(escape_sequence_needs_more("[1;5"));
  EXPECT_FALSE(escape_sequence_needs_more("[1;5D"));
}

TEST(TerminalKeys, MouseEvents) {
  // The tracker keeps the last press's button, cell and time. A second press in the same cell soon
  // after becomes a double click, and a release with button 3 is matched to the held button.
  MouseTracker m;
  struct Case {
    int buttons;
    bool released;
    int row, col;
    double t;
    int code;
    uint8_t mods;
  } cases[] = {
      {0, false, 5, 5, 0.0, K_LBUTTONDOWN, kModNone},
      {0, true, 5, 5, 0.1, K_LBUTTONUP, kModNone},
      {0, false, 5, 5, 0.2, K_LDBLCLK, kModNone},      // second press at once
      {3, false, 5, 5, 0.25, K_LBUTTONUP, kModNone},   // older form: the held button
      {0, false, 5, 5, 0.3, K_LBUTTONDOWN, kModNone},  // a third press starts anew
      {32, false, 5, 6, 0.35, K_MMLEFTDOWN, kModNone},
      {0, true, 5, 6, 0.4, K_LBUTTONUP, kModNone},
      {35, false, 5, 7, 0.45, K_MOUSEMOVE, kModNone},
      {0, false, 5, 7, 0.5, K_LBUTTONDOWN, kModNone},
      {0, false, 5, 7, 1.5, K_LBUTTONDOWN, kModNone},  // too late for a double click
      {2, false, 1, 1, 1.6, K_RBUTTONDOWN, kModNone},
      {2, false, 1, 1, 1.7, K_RDBLCLK, kModNone},
      {2, false, 1, 2, 1.8, K_RBUTTONDOWN, kModNone},  // another cell
      {2, true, 1, 2, 1.9, K_RBUTTONUP, kModNone},
      {1, false, 1, 2, 1.95, K_MBUTTONDOWN, kModNone},
      {64, false, 0, 0, 2.0, K_MWFORWARD, kModNone},
      {65, false, 0, 0, 2.1, K_MWBACKWARD, kModNone},
      {16, false, 3, 3, 3.0, K_LBUTTONDOWN, kModCtrl},
      {4 + 8, true, 3, 3, 3.1, K_LBUTTONUP, kModShift | kModAlt},
  };
  for (const Case& c : cases) {
    // Each decoded event keeps the report's row and column unchanged.
    KeyEvent e = m.decode(MouseReport{c.buttons, c.released, c.row, c.col}, c.t);
    EXPECT_EQ(e.code, c.code) << "at " << c.t;
    EXPECT_EQ(e.mods, c.mods) << "at " << c.t;
    EXPECT_EQ(e.row, c.row);
    EXPECT_EQ(e.col, c.col);
  }
}

}  // namespace
}  // namespace con
