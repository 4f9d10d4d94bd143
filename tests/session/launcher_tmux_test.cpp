// The launcher on a real terminal: ./scripts/demo with ZV_DEMO_LAUNCHER=1
// starts it over the demo installation and its fixture wmenu.scr; the FK
// tool started from its menu opens in a new tmux window, takes the
// session's user without a login and shows that user's menu.  One Esc
// leaves a submenu after a module ended; the user's own menu is written by
// the editor and read back into the menu; a module's window closed by hand
// takes the module off the list of open modules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::Tmux;

class LauncherInTmux : public ::testing::Test {
 protected:
  // Starts the demo launcher (with `script` as its wmenu.scr when given,
  // else the demo's own), logs ANNA in and waits for the menu.
  void start(const std::string& script = {}) {
    log_in(script);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(t_.wait_for("Koniec pracy")) << t_.capture();
  }
  // The same up to the login; the script gets `mode`.
  void log_in(const std::string& script, std::filesystem::perms mode = std::filesystem::perms(0644)) {
    if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!script.empty()) {
      std::filesystem::create_directories(root() + "/QZ/INSTAL");
      std::ofstream(root() + "/QZ/INSTAL/wmenu.scr", std::ios::binary) << script;
      std::filesystem::permissions(root() + "/QZ/INSTAL/wmenu.scr", mode);
    }
    std::string line = "ZV_REGISTRY='" + dir_.path() + "/reg' ZV_NO_SETUP=1 ZV_NO_BUILD=1 ZV_NO_PAUSE=1 ZV_DEMO_LAUNCHER=1 "
                       "BUILD_DIR='" + std::string(ZV_BINARY_DIR) + "' ZV_DEMO_ROOT='" + root() + "' '" +
                       std::string(ZV_SOURCE_DIR) + "/scripts/demo'";
    ASSERT_TRUE(t_.start_command(line));
    ASSERT_TRUE(t_.wait_for("Podaj identyfikator")) << t_.capture();
    t_.keys({"C-y", "ANNA", "Enter"});
    ASSERT_TRUE(t_.wait_for("ANNA podaj hasło")) << t_.capture();
    t_.keys({"ksiegi2026", "Enter"});
  }
  std::string root() const { return dir_.path() + "/demo"; }
  // The launcher drops the keys typed in the 0.7 s after a start: `keys`
  // go again, a second apart, until the screen shows that they were taken
  // (`taken`), for at most 30 s.
  template <class F>
  bool keys_taken(const std::vector<std::string>& keys, F taken) {
    for (int round = 0; round < 30; ++round) {
      t_.keys(keys);
      for (int i = 0; i < 20; ++i) {
        if (taken()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return false;
  }
  bool shows(const std::string& text) { return t_.capture().find(text) != std::string::npos; }
  // "Otwarte moduly" of the top level (the launcher's window is current)
  // answers `text` within a few seconds; each message is closed.
  bool open_modules(const std::string& text) {
    for (int round = 0; round < 20; ++round) {
      if (!keys_taken({"Home", "Down", "Down", "Enter"}, [&] { return shows("Win ZEVA ─"); })) return false;
      const bool found = t_.capture().find(text) != std::string::npos;
      t_.keys({"Enter"});
      if (!t_.wait_gone("Win ZEVA ─")) return false;
      if (found) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }
  bool window_count(const std::string& n) {
    for (int i = 0; i < 200; ++i) {
      if (t_.query("#{session_windows}") == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  zv_test::TempDir dir_{"zvlauncher"};
  Tmux t_;
};

TEST_F(LauncherInTmux, StartsTheFkToolWhichTakesTheSessionsUser) {
  // The demo's menu keeps its Polish letters (written in CP852).
  start();
  ASSERT_TRUE(t_.wait_for("F Finanse i księgowość")) << t_.capture();
  EXPECT_NE(t_.capture().find("Anna Nowak ( 2)"), std::string::npos) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("N Narzędzie FK")) << t_.capture();
  t_.keys({"Enter"});
  // The tool in its own window: no login, the session user's menu.
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  std::string screen = t_.capture();
  EXPECT_NE(screen.find("Anna Nowak ( 2)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Zestaw danych:Księgi demo"), std::string::npos) << screen;
  EXPECT_EQ(t_.query("#{window_name}"), "Finanse");
  // The second start of the same item while it runs is refused.
  t_.tmux({"select-window", "-t", "demo:0"});
  ASSERT_TRUE(keys_taken({"Enter"}, [&] { return shows("jest już uruchomiony."); })) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_gone("jest już uruchomiony.")) << t_.capture();
  // The tool ends: its window closes and the launcher is back.
  t_.tmux({"select-window", "-t", "demo:1"});
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  // Under the launcher the module ends without asking.
  t_.keys({"0"});
  ASSERT_TRUE(t_.wait_for("N Narzędzie FK")) << t_.capture();
  EXPECT_EQ(t_.query("#{window_index}"), "0");
  // One Esc leaves the submenu; the next one asks about the end of work.
  ASSERT_TRUE(keys_taken({"Escape"}, [&] { return !shows("N Narzędzie FK"); })) << t_.capture();
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("Zakończyć pracę?")) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("status=0")) << t_.capture();
}

TEST_F(LauncherInTmux, TheUsersOwnMenuIsWrittenByTheEditorAndReadBack) {
  start();
  // "Menu użytkownika" holds only the definition entry so far.
  t_.keys({"End", "Up", "Enter"});
  ASSERT_TRUE(t_.wait_for("--- DEFINIOWANIE MENU ---")) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("Definicja menu")) << t_.capture();
  t_.keys({"Down", "Enter"});  // "--- Nowa pozycja ---"
  ASSERT_TRUE(t_.wait_for("[--- Nowa pozycja ---] Wybierz operację")) << t_.capture();
  t_.keys({"Enter"});  // "Wstaw"
  ASSERT_TRUE(t_.wait_for("Podaj opis  2 pozycji menu")) << t_.capture();
  EXPECT_TRUE(t_.wait_for("Wywołanie")) << t_.capture();
  EXPECT_TRUE(t_.wait_for("Rodzaj operacji [Uruchomienie normalne]")) << t_.capture();
  // A quick call: the command runs through the shell in the folder given.
  t_.keys({"Space", "Down", "Enter"});
  ASSERT_TRUE(t_.wait_for("Rodzaj operacji [Szybkie wywołanie ")) << t_.capture();
  t_.keys({"Enter", "Z", "Enter", "Znacznik", "Enter", "\\QZ", "Enter", "touch zrobione", "PgDn"});
  ASSERT_TRUE(t_.wait_for("  Znacznik")) << t_.capture();
  t_.keys({"Escape"});
  ASSERT_TRUE(t_.wait_for("Zapisać zmiany?")) << t_.capture();
  t_.keys({"Enter"});
  // The menu is read again: the own submenu shows the new item.
  ASSERT_TRUE(t_.wait_for("Z Znacznik")) << t_.capture();
  std::ifstream in(root() + "/QZ/INSTAL/wmenu.scr002.scr", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "SHELL;Znacznik;Z;0;;\r\n\\QZ;touch zrobione;Nie;Nie;Nie;\r\n\x1A");
  t_.keys({"Home", "Enter"});
  for (int i = 0; i < 100 && !std::filesystem::exists(root() + "/QZ/zrobione"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::exists(root() + "/QZ/zrobione"));
  ASSERT_TRUE(t_.wait_for("Z Znacznik")) << t_.capture();
}

TEST_F(LauncherInTmux, AModulesWindowClosedByHandTakesItOffTheList) {
  start("# Menu testu\r\n"
        "SUBMENU;Finanse i ksiegowosc;F;4;\r\nACTION;Narzedzie FK;N;4;\r\n\\QZ\\FK;zevafk;T;F;F\r\nEND\r\n"
        "ACTION;Czekanie;C;0;\r\n\\QZ;sleep 600;N;N;N\r\n"
        "FUNCTION;Otwarte moduly;O;MODULY\r\nFUNCTION;Koniec pracy;K;ENDMENU\r\n");
  // The FK tool, waiting for a key in its window.
  t_.keys({"Enter", "Enter"});
  ASSERT_TRUE(t_.wait_for("0 Zakończenie pracy modułu")) << t_.capture();
  t_.tmux({"kill-window", "-t", "demo:1"});
  ASSERT_TRUE(t_.wait_for("N Narzedzie FK")) << t_.capture();
  ASSERT_TRUE(keys_taken({"Escape"}, [&] { return !shows("N Narzedzie FK"); })) << t_.capture();
  EXPECT_TRUE(open_modules("Brak otwartych modułów.")) << t_.capture();
  // A program that never reads a key: the launcher hangs it up.
  t_.keys({"Home", "Down", "Enter"});
  ASSERT_TRUE(window_count("2"));
  t_.tmux({"select-window", "-t", "demo:0"});
  EXPECT_TRUE(open_modules("Otwarte moduły:")) << t_.capture();
  t_.tmux({"kill-window", "-t", "demo:1"});
  EXPECT_TRUE(open_modules("Brak otwartych modułów.")) << t_.capture();
  EXPECT_TRUE(window_count("1"));
}

// A menu script others may change is refused: the launcher shows why and
// ends as a program that cannot start (exit code 4, the reason on standard
// error and in the run log), never with 0 as if its work were done.
TEST_F(LauncherInTmux, ARefusedMenuScriptEndsTheLauncherWithAFailure) {
  log_in("FUNCTION;Koniec pracy;K;ENDMENU\r\n", std::filesystem::perms(0666));
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string reason = "Skrypt menu (\\QZ\\INSTAL\\wmenu.scr) mogą zmieniać inni użytkownicy.";
  ASSERT_TRUE(t_.wait_for("Dalsza praca nie jest możliwa.")) << t_.capture();
  EXPECT_TRUE(t_.wait_for(reason)) << t_.capture();
  t_.keys({"Enter"});
  ASSERT_TRUE(t_.wait_for("status=")) << t_.capture();
  const std::string screen = t_.capture();
  EXPECT_NE(screen.find("status=4"), std::string::npos) << screen;
  EXPECT_NE(screen.find("zevashell: " + reason), std::string::npos) << screen;
  std::ifstream in(root() + "/QZ/INSTAL/ZEVAFK.LOG", std::ios::binary);
  const std::string logged(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(logged.find("mog\xA5 zmienia\x86 inni u\xBEytkownicy."), std::string::npos) << logged;
}

}  // namespace
