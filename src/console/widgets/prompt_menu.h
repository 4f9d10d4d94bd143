// PromptMenu: prompts at screen positions of the current window, one of
// them chosen (the runtime's @ PROMPT ... MENU TO).
//
// Each prompt has a CP852 label and an optional message shown on the
// message row while it is current.  Its hot key is the first non-blank
// character of the label: typing it (compared in upper case, Polish letters
// included) chooses that prompt at once.  Left/Up go to the previous and
// Right/Down to the next prompt (past the ends only with `wrap`), Home and
// End to the first and last, Enter, PgUp and PgDn choose the current one,
// Esc answers 0, a left click on a prompt chooses it.  A key bound in the
// console's key bindings runs its block (arguments "MENU", 0, "") and the
// menu carries on.
#pragma once

#include <string>
#include <vector>

#include "console/color.h"

namespace con {

class Console;

class PromptMenu {
 public:
  void add(int row, int col, std::string label, std::string message = {});
  size_t size() const { return prompts_.size(); }
  void clear() { prompts_.clear(); }

  // Past the last prompt to the first and back (SET WRAP).
  void set_wrap(bool on) { wrap_ = on; }
  // Row of the current window for messages (SET MESSAGE); -1: none.
  void set_message_row(int row, bool centre = false) { message_row_ = row; centre_ = centre; }

  // Shows the prompts and answers the chosen one (1-based) or 0 on Esc.
  int run(Console& c, int initial = 1);
  int current() const { return cur_ + 1; }

 private:
  struct Prompt {
    int row, col;
    std::string label, message;
  };
  void draw(Console& c, int index, bool current) const;
  void show_message(Console& c) const;
  int hot_key_match(int key) const;  // index or -1

  std::vector<Prompt> prompts_;
  bool wrap_ = false;
  int message_row_ = -1;
  bool centre_ = false;
  int cur_ = 0;
};

}  // namespace con
