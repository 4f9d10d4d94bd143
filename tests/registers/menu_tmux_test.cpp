// A register with its menu bar on a real terminal (tmux, 25x80): the
// letter keys, F10, Alt with a letter and the mouse run the commands, a
// click on a record makes it current, the
// "F-Spec" pull-down lists the registers and one opens in its own window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "common/tmux.h"

namespace {

using zv_test::have_tmux;
using zv_test::Tmux;

class MenuInTmux : public ::testing::Test {
 protected:
  MenuInTmux() : dir_("zv_menu_demo") {}
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(ZV_MENU_DEMO_PATH));
    ASSERT_TRUE(t_.start_command(std::string("'") + ZV_MENU_DEMO_PATH + "' '" + dir_.path() + "'"));
    ASSERT_TRUE(t_.wait_for(">00001 Nazwa 1")) << t_.capture();
  }
  void expect_current(const std::string& record) {
    EXPECT_TRUE(t_.wait_for(">" + record)) << record << "\n" << t_.capture();
  }
  zv_test::TempDir dir_;
  Tmux t_;
};

TEST_F(MenuInTmux, LettersF10AltAndTheMouseDriveTheBar) {
  const std::string screen = t_.capture();
  EXPECT_NE(screen.find("Szukaj  Następny  Poprzedni  Dopisz  Aktualizuj  Kasuj  Grupa  Wydrukuj  F-Spec"),
            std::string::npos)
      << screen;
  t_.keys({"n"});  // Następny: the foot of the page of 15
  expect_current("00015 Nazwa 15");
  t_.keys({"M-p"});  // Alt+P: Poprzedni
  expect_current("00001 Nazwa 1");
  t_.keys({"F10", "Right", "Enter"});  // Następny from the bar
  expect_current("00015 Nazwa 15");
  t_.sgr_mouse({{0, 0, 19}});  // a click on "Poprzedni"
  expect_current("00001 Nazwa 1");
  t_.sgr_mouse({{0, 7, 5}});  // a click on the fifth record
  expect_current("00005 Nazwa 5");
  t_.keys({"M-f"});  // the F-Spec pull-down
  ASSERT_TRUE(t_.wait_for("Aktywne ewidencje")) << t_.capture();
  const std::string menu = t_.capture();
  EXPECT_NE(menu.find("Kody  [F5]"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Nazwy [F6]"), std::string::npos) << menu;
  t_.keys({"Down", "Enter"});  // "Nazwy" in its own window, in name order
  ASSERT_TRUE(t_.wait_for("─ Nazwy ─")) << t_.capture();
  expect_current("00001 Nazwa 1");
  t_.keys({"Down"});
  expect_current("00010 Nazwa 10");
  t_.keys({"Escape"});  // the window closes: the first register as it was
  ASSERT_TRUE(t_.wait_gone("─ Nazwy ─")) << t_.capture();
  expect_current("00005 Nazwa 5");
  t_.keys({"Escape"});
  EXPECT_TRUE(t_.wait_for("status=0")) << t_.capture();
}

}  // namespace
