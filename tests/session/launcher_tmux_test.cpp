// The launcher on a real terminal: ./scripts/demo with ZV_DEMO_LAUNCHER=1
// starts it over the demo installation and its fixture wmenu.scr; the FK
// tool started from its menu opens in a new tmux window, takes the
// session's user without a login and shows that user's menu.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::Tmux;

TEST(LauncherInTmux, StartsTheFkToolWhichTakesTheSessionsUser) {
  if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zv_test::TempDir dir{"zvlauncher"};
  Tmux t;
  std::string line = "ZV_REGISTRY='" + dir.path() + "/reg' ZV_NO_SETUP=1 ZV_NO_BUILD=1 ZV_NO_PAUSE=1 ZV_DEMO_LAUNCHER=1 "
                     "BUILD_DIR='" + std::string(ZV_BINARY_DIR) + "' ZV_DEMO_ROOT='" + dir.path() + "/demo' '" +
                     std::string(ZV_SOURCE_DIR) + "/scripts/demo'";
  ASSERT_TRUE(t.start_command(line));
  ASSERT_TRUE(t.wait_for("Podaj identyfikator")) << t.capture();
  t.keys({"C-y", "ANNA", "Enter"});
  ASSERT_TRUE(t.wait_for("ANNA podaj hasło")) << t.capture();
  t.keys({"ksiegi2026", "Enter"});
  ASSERT_TRUE(t.wait_for("F Finanse i ksiegowosc")) << t.capture();
  EXPECT_NE(t.capture().find("Anna Nowak ( 2)"), std::string::npos) << t.capture();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("N Narzedzie FK")) << t.capture();
  t.keys({"Enter"});
  // The tool in its own window: no login, the session user's menu.
  ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
  std::string screen = t.capture();
  EXPECT_NE(screen.find("Anna Nowak ( 2)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Zestaw danych:Księgi demo"), std::string::npos) << screen;
  EXPECT_EQ(t.query("#{window_name}"), "Finanse");
  // The second start of the same item while it runs is refused.
  t.tmux({"select-window", "-t", "demo:0"});
  // The launcher drops the keys typed in the 0.7 s after a start.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("jest już uruchomiony.")) << t.capture();
  t.keys({"Enter"});
  // The tool ends: its window closes and the launcher is back.
  t.tmux({"select-window", "-t", "demo:1"});
  ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
  // Under the launcher the module ends without asking.
  t.keys({"0"});
  ASSERT_TRUE(t.wait_for("N Narzedzie FK")) << t.capture();
  EXPECT_EQ(t.query("#{window_index}"), "0");
}

}  // namespace
