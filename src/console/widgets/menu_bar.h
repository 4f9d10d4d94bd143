// MenuBar: a window's menu bar, drawn on one row of the current window.
//
// The bar holds items in order; each is a command (with a command
// identifier unique in the run) or a pull-down, itself a MenuBar whose
// items are shown in a framed list under the bar.  A caption is CP852 text
// with "~" before the letter shown underlined (the item's letter).  A
// disabled item is drawn dim and cannot be chosen.
//
// The bar is opened by F10 (the first item highlighted), by Alt with an
// item's letter (that item: a command is chosen at once, a pull-down is
// opened) or by a left click on an item.  Inside: Left/Right move along the
// bar, Down or Enter opens a pull-down, Up/Down move in it, Enter or the
// item's letter chooses, a click chooses, Esc, F10 or a click elsewhere
// closes without a choice.  The answer is the chosen command's identifier,
// 0 for none.  Key bindings are not consulted inside the bar.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/color.h"
#include "console/keys.h"

namespace con {

class Console;

// The key the console's read hands over when a menu command was chosen
// (the menu event); the command's identifier is then `last_command()` of
// the bar that was run.
constexpr int K_MENUEVENT = 1020;

class MenuBar {
 public:
  struct Item {
    std::string caption;  // CP852, "~" before the letter
    int id = 0;           // command identifier; 0 for a pull-down
    bool enabled = true;
    std::shared_ptr<MenuBar> submenu;
  };
  struct Colors {
    Attr normal = make_attr(0, 7), current = make_attr(15, 1), disabled = make_attr(8, 7),
         letter = make_attr(4, 7);
  };

  explicit MenuBar(std::string caption = {}) : caption_(std::move(caption)) {}

  const std::string& caption() const { return caption_; }
  // Adds a command and answers its identifier (> 0).
  int add_command(std::string caption);
  // Adds a pull-down (a null one is refused: answers false).
  bool add_submenu(std::string caption, std::shared_ptr<MenuBar> submenu);
  // 1-based positions; false when out of range.
  bool del_item(int n);
  bool enable_item(int n, bool on);
  int count() const { return int(items_.size()); }
  const Item* item(int n) const;
  // The command with this identifier, in the bar or its pull-downs.
  const Item* find_command(int id) const;
  int last_command() const { return last_; }

  void set_colors(const Colors& c) { colors_ = c; }

  // The item's letter (the byte after "~", upper case), 0 when none.
  static int letter(std::string_view caption);
  // The caption without "~".
  static std::string plain(std::string_view caption);

  // Draws the bar on `row` of the current window.
  void draw(Console& c, int row) const;
  // Whether the event opens the bar drawn on `row`.
  bool opens(Console& c, const KeyEvent& e, int row) const;
  // Runs the bar from the event that opened it; answers the chosen
  // command's identifier (also kept as last_command()), 0 for none.
  int run(Console& c, int row, const KeyEvent& start);

 private:
  std::vector<int> columns() const;  // column of each item on the bar
  int item_at_column(int col) const;  // index or -1
  int item_of_alt(int code) const;    // index or -1
  int item_of_letter(int code) const;
  int step(int from, int dir) const;  // the next enabled item, or from
  void draw_current(Console& c, int row, int current) const;
  // The pull-down of item `index` under the bar; answers the chosen id, 0
  // for none, -1 / -2 to move to the previous / next bar item, -3 for a
  // click outside it (consumed), -10 - i for Alt with the letter of item i.
  int pull_down(Console& c, int row, int index);

  std::string caption_;
  std::vector<Item> items_;
  Colors colors_;
  int last_ = 0;
};

}  // namespace con
