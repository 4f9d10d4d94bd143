// The terminal back end on a real terminal: the demo program runs in a tmux
// pane of 25x80; keys go in with send-keys, the screen comes back with
// capture-pane.  Each test uses its own tmux server socket and stops it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/tmux.h"

namespace {

using zv_test::have_tmux;
using zv_test::Tmux;

// The demo's path comes from the ZV_CONDEMO_PATH macro, which the build must define; SetUp fails
// if no file exists there.
std::string demo_path() { return ZV_CONDEMO_PATH; }

class CondemoInTmux : public ::testing::Test {
 protected:
  // The terminal type goes to Tmux, so a subclass can run the same tests under another terminal
  // description.
  explicit CondemoInTmux(const std::string& term = "tmux-256color") : t_(term) {}
  // The order matters. The test skips without tmux, checks that the binary exists, starts it, and
  // waits for the window's caption, so every test begins on a fully drawn screen.
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(demo_path())) << demo_path();
    ASSERT_TRUE(t_.start(demo_path()));
    ASSERT_TRUE(t_.wait_for("Okno próbne")) << t_.capture();
  }
  // Enter is appended and its echo awaited, so every earlier key has been read before the capture.
  // Each expected line may then appear anywhere on the screen.
  void expect_keys(const std::vector<std::string>& keys, const std::vector<std::string>& lines) {
    std::vector<std::string> all = keys;
    all.push_back("Enter");
    t_.keys(all);
    ASSERT_TRUE(t_.wait_for("Kod: 13  Enter")) << t_.capture();
    std::string screen = t_.capture();
    for (const auto& line : lines) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  Tmux t_;
};

// The same demo on a terminal with 8 colours and a plain description.
class CondemoInTmux8 : public CondemoInTmux {
 protected:
  // "screen" is the terminal type the tests below use for eight colours.
  CondemoInTmux8() : CondemoInTmux("screen") {}
};

TEST_F(CondemoInTmux, DrawsTheFramedWindowWithPolishLettersAndBoxLines) {
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("╔══ Konsola: próba ekranu ═══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("┌───────────────────── Okno próbne ──────────────────────┐"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ Zażółć gęślą jaźń  ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ ┌────────────────────────────┐ ╔═════════════════════╗ │"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ Znaki: ► ▼ ↑ ↓ ░▒▓█ ┼ ╬"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚══ Esc Esc - koniec ═══"), std::string::npos) << screen;
  // The pane title shows that set_title reached the terminal, with its Polish letters intact.
  EXPECT_EQ(t_.query("#{pane_title}"), "Próba konsoli - zażółć");
}

TEST_F(CondemoInTmux, EchoesKeyCodes) {
  expect_keys({"F2", "F12", "S-F3", "Left", "C-Left", "C-PageDown", "ą", "Ż", "M-x", "C-c", "BTab"},
              {"Kod: -1  F2", "Kod: -41  F12", "Kod: -12  Shift+F3", "Kod: 19  Left", "Kod: 26  Ctrl+Left",
               "Kod: 30  Ctrl+PgDn", "Kod: 165  'ą'", "Kod: 189  'Ż'", "Kod: 301  Alt+X", "Kod: 3  Ctrl+C",
               "Kod: 271  Shift+Tab"});
}

// The demo's window has its drawing area at screen row 2, column 12.
TEST_F(CondemoInTmux, MouseEventsWithWindowPositions) {
  // Reports in both forms, sent together as a busy program finds them.
  t_.mouse({{0, 7, 13},     // left press
            {3, 7, 13},     // release
            {1, 1, 1},      // middle press outside the modal window: dropped
            {0, 8, 15},
            {32, 8, 16},    // moved with the button held
            {3, 8, 16},
            {64, 8, 15},    // wheel
            {65, 8, 15}});
  // Positions are relative to the drawing area at row 2, column 12. The press at row 7, column 13
  // shows as @5/1 (7-2, 13-12). The press at 8,15 is in another cell, so it is no double click,
  // and the middle press never shows.
  expect_keys({}, {"Kod: 1002  LeftDown  @5/1", "Kod: 1003  LeftUp  @5/1", "Kod: 1002  LeftDown  @6/3",
                   "Kod: 1011  LeftDrag  @6/4", "Kod: 1003  LeftUp  @6/4", "Kod: 1014  WheelUp  @6/3",
                   "Kod: 1015  WheelDown  @6/3"});
  // SGR reports follow. Two left presses in one cell give LeftDown and then LeftDouble (9-2=7,
  // 20-12=8), and button 2 is the right button.
  t_.sgr_mouse({{0, 9, 20}, {0, 9, 20}, {2, 10, 21}});
  // F4 is sent after the reports, so once its echo appears all three mouse events have been
  // handled.
  t_.keys({"F4"});
  ASSERT_TRUE(t_.wait_for("Kod: -3  F4")) << t_.capture();
  std::string screen = t_.capture();
  for (const char* line : {"Kod: 1002  LeftDown  @7/8", "Kod: 1006  LeftDouble  @7/8", "Kod: 1004  RightDown  @8/9"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  // The middle press outside the modal window left no echo at all.
  EXPECT_EQ(t_.capture().find("Middle"), std::string::npos);
}

TEST_F(CondemoInTmux, SixteenColours) {
  // With -e, capture-pane keeps the SGR escapes, so the colours themselves can be checked.
  std::string sgr = t_.tmux({"capture-pane", "-e", "-p", "-t", "demo"}).out;
  // 93 and 106 are the standard SGR codes for bright yellow text and a bright cyan background.
  EXPECT_NE(sgr.find("\x1b[93m Konsola"), std::string::npos) << sgr;  // yellow on blue
  EXPECT_NE(sgr.find("\x1b[106m Za"), std::string::npos) << sgr;      // bright cyan background
}

TEST_F(CondemoInTmux, FullScreenRedrawIsOneRefresh) {
  t_.keys({"F5"});
  ASSERT_TRUE(t_.wait_for("Odświeżenia:")) << t_.capture();
  std::string screen = t_.capture();
  // After F5 redraws every row, the demo's counter must show a single refresh. The row of 3s
  // proves the redraw reached the screen.
  EXPECT_NE(screen.find("Odświeżenia: 1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("║3333333333333333333333333333333333333333"), std::string::npos) << screen;
}

TEST_F(CondemoInTmux8, DrawsAndReadsKeysWithEightColours) {
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("│ Zażółć gęślą jaźń  ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << screen;
  std::string sgr = t_.tmux({"capture-pane", "-e", "-p", "-t", "demo"}).out;
  // This terminal has no bright colours, so the 8-colour description gives SGR 33 instead of 93.
  EXPECT_NE(sgr.find("\x1b[33m Konsola"), std::string::npos) << sgr;  // yellow as bold brown
  // The same key codes come out under this description, including code 136 for 'ł' in code page
  // 852.
  expect_keys({"F2", "S-F3", "C-Left", "C-PageDown", "ł"},
              {"Kod: -1  F2", "Kod: -12  Shift+F3", "Kod: 26  Ctrl+Left", "Kod: 30  Ctrl+PgDn", "Kod: 136  'ł'"});
}

TEST_F(CondemoInTmux, RestoresTheTerminalOnExit) {
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("Kod: 27  Esc")) << t_.capture();
  // The first Escape is only echoed as 27; the second ends the demo, and "status=" is printed
  // after it exits.
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("status=0"), std::string::npos) << screen;
  // None of the demo's window text may be left in the pane after exit.
  EXPECT_EQ(screen.find("Okno"), std::string::npos) << screen;
}

TEST_F(CondemoInTmux, RestoresTheTerminalOnAFatalSignal) {
  int pid = t_.program_pid();
  ASSERT_GT(pid, 0);
  // SIGTERM is sent straight to the demo's process, not typed as a key.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  std::string screen = t_.capture();
  // 128 + SIGTERM (143 on Linux) is the status shells report for a process ended by that signal.
  EXPECT_NE(screen.find("status=" + std::to_string(128 + SIGTERM)), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Okno"), std::string::npos) << screen;
}

}  // namespace
