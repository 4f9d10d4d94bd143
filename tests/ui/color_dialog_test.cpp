// The colour picker and the colour-scheme dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/color_dialog.h"
#include "ui/ui_fixture.h"

namespace ui {
namespace {

using con::K_DOWN;
using con::K_ENTER;
using con::K_ESC;
using con::K_RIGHT;
using con::K_UP;

class ColorDialogTest : public testing::UiTest {
 protected:
  ColorDialogTest() {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("ui_colors_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ColorDialogTest() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string cfg() const {
    std::ifstream in(dir_ / "COLOR.CFG", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path old_, dir_;
};

TEST_F(ColorDialogTest, PickerMovesWithoutWrapping) {
  struct Case {
    const char* current;
    std::vector<int> keys;
    const char* answer;
  } cases[] = {
      {"W/N", {K_RIGHT, K_DOWN, K_ENTER}, "W+/N*"},
      {"N/N", {K_UP, con::K_LEFT, K_ENTER}, "N/N"},  // no wrap at the edges
      {"gr+/b", {K_ENTER}, "GR+/B"},
      {"junk", {K_ENTER}, "W/N"},                    // not in the grid: W on N
      {"B/W", {K_RIGHT, K_ESC}, "B/W"},              // Esc answers the given code
  };
  for (const Case& tc : cases) {
    for (int k : tc.keys) script().key(k);
    EXPECT_EQ(MYCOLOR(3, 0, tc.current, "Tekst"), tc.answer) << tc.current;
  }
  EXPECT_EQ(rows(3, 3)[0], "");  // the screen is put back
}

TEST_F(ColorDialogTest, ChangedSchemeSavedOnTak) {
  // Entry 1 ("Tekst normalny", N+/W*), one column left, Enter; Esc ends
  // the list; "Tak" saves.
  script().key(K_ENTER);
  script().key(con::K_LEFT);
  script().key(K_ENTER);
  script().key(K_ESC);
  script().key(K_ENTER);
  KOLOR();
  EXPECT_EQ(color_slots()[0], "N+/W");
  EXPECT_EQ(cfg(), "N+/W, B+/W*, W+/N, N/BG*, B+/W, B/GR*, N/W, B+/W, \r\n\x1A");
  EXPECT_EQ(color_var("C_S").substr(0, 6), "N+/W, ");
}

TEST_F(ColorDialogTest, NieKeepsColoursForTheRunOnly) {
  script().key(K_DOWN);   // "Tekst podświetlony", B+/W*
  script().key(K_ENTER);
  script().key(K_DOWN);   // foreground G
  script().key(K_ENTER);
  script().key(K_ESC);
  script().key(K_RIGHT);  // "Nie"
  script().key(K_ENTER);
  KOLOR();
  EXPECT_EQ(color_slots()[1], "G/W*");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "COLOR.CFG"));
}

}  // namespace
}  // namespace ui
