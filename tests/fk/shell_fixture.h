// The FK shell over the headless console, with the routines of later parts
// replaced by test doubles that record their calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fk/shell/register_fk.h"
#include "frame/module_identity.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace fk::testing {

class ShellTest : public ui::testing::UiTest {
 protected:
  ShellTest() {
    register_fk();
    // The shell writes the module's identity (title, name, symbol) through
    // the frame's routines; an earlier test of the binary may have left
    // doubles under those names, and register_fk keeps whatever is there.
    frame::register_module_identity();
    rights(true);
    answer("STARTER", {true, false});
    answer("SETDRVRGET", {true});
    answer("LOAD_DL_X", {true});
    answer("SPR_ROKF", {true});
    answer("KONIECPRACY", {true});
    for (const char* n : {"SPRMEM", "PODZ_K", "DBCLOSEANY", "FKVARSAVE", "FKVARLOAD", "INFOPROGRAMU",
                          "SETDRVRPAR", "SELECT"})
      answer(n, {xb::Value()});
    answer("SETDRVRPATH", {xb::Value("")});
    answer("VARSAVE", {xb::Value(true)});
  }

  // Doubles must not outlive the fixture they record into.
  ~ShellTest() override {
    for (auto& [name, log] : calls_) xb::routines::define(name, [](xb::Args) { return xb::Value(); });
  }

  // A double answering the listed values in turn (the last one repeats)
  // and recording each call's arguments.
  void answer(const std::string& name, std::vector<xb::Value> values) {
    calls_[name].clear();
    xb::routines::define(name, [this, name, values](xb::Args a) {
      auto& log = calls_[name];
      log.emplace_back(a.begin(), a.end());
      return values[std::min(log.size(), values.size()) - 1];
    });
  }
  size_t calls(const std::string& name) { return calls_[name].size(); }
  std::vector<xb::Value>& call_args(const std::string& name, size_t n) { return calls_[name].at(n); }

  // USER_RIGHT(5) true (rights digit 5) or no rights at all.
  void rights(bool digit5) {
    answer("USER_RIGHT", {xb::Value(digit5)});
    answer("USER_STR", {xb::Value(digit5 ? " 5" : " 7")});
  }

  // Records the composed screen grid when `key` is pressed.
  void grab_on(int key) {
    con().bindings().bind(key, xb::make_block([this](xb::Args) {
      grids_.push_back(con().screen());
      return xb::Value();
    }));
  }
  // UTF-8 text of `len` cells of a grabbed screen from (row, col).
  std::string cells(size_t grab, int row, int col, int len) const {
    std::string cp;
    for (int c = col; c < col + len; ++c) cp += char(grids_.at(grab).at(row, c).ch);
    return xb::cp852_to_utf8(cp, true);
  }
  // The rows of a VACHOICE box at (row, col) without a title.
  static std::vector<std::string> menu_box(const std::vector<std::string>& labels_utf8) {
    size_t w = 0;
    std::vector<std::string> cp;
    for (const std::string& l : labels_utf8) cp.push_back(xb::pl(l)), w = std::max(w, cp.back().size());
    std::string bar;
    for (size_t i = 0; i < w + 2; ++i) bar += "═";
    std::vector<std::string> rows = {"╔" + bar + "╗"};
    for (const std::string& l : cp) rows.push_back("║ " + xb::cp852_to_utf8(l + std::string(w - l.size(), ' ')) + " ║");
    rows.push_back("╚" + bar + "╝");
    return rows;
  }
  // Asserts that grab `n` shows the box at (row, col).
  void expect_box(size_t n, int row, int col, const std::vector<std::string>& labels_utf8) {
    std::vector<std::string> box = menu_box(labels_utf8);
    size_t width = xb::utf8_to_cp852(box[0]).size();
    for (size_t i = 0; i < box.size(); ++i)
      EXPECT_EQ(cells(n, row + int(i), col, int(width)), box[i]) << "row " << row + int(i);
    // Nothing of the box beyond its last row.
    EXPECT_NE(cells(n, row + int(box.size()), col, 1), "║");
  }

  std::map<std::string, std::vector<std::vector<xb::Value>>> calls_;
  std::vector<con::CellGrid> grids_;
};

}  // namespace fk::testing
