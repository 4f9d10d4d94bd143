// A headless console installed as the program's console, with the toolkit
// registered and the colour variables built from the defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_fixture.h"
#include "console/widgets/get_reader.h"
#include "ui/colors.h"
#include "ui/register_ui.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace ui::testing {

class UiTest : public con::testing::HeadlessTest {
 protected:
  UiTest() {
    // Every test starts from the read loop's own defaults: a frame set-up
    // run by an earlier test of the binary switches full-field
    // confirmation on.
    con::read_settings() = con::ReadSettings{};
    xb::memvar::clear_all();
    con::set_active_console(&con());
    register_ui();
    color_slots() = default_color_slots();
    build_color_variables();
  }
  ~UiTest() override { con::set_active_console(nullptr); }

  // Pressing `key` records the composed screen (UTF-8 rows, trailing blanks
  // removed); widgets run bound keys' blocks and carry on.
  void capture_on(int key) {
    con().bindings().bind(key, xb::make_block([this](xb::Args) {
      snapshots_.push_back(rows(0, con().screen_rows() - 1));
      return xb::Value();
    }));
  }
  // The screen at the n-th capture, joined by newlines.
  std::string snapshot(size_t n = 0) const {
    std::string out;
    for (const std::string& r : snapshots_.at(n)) out += r + "\n";
    return out;
  }
  // Whether some row of the n-th capture contains `utf8`.
  bool shows(const std::string& utf8, size_t n = 0) const { return snapshot(n).find(utf8) != std::string::npos; }

  std::vector<std::vector<std::string>> snapshots_;
};

}  // namespace ui::testing
