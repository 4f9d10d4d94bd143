// PickList: a choice from an array of texts in a rectangle of the current
// window (the runtime's ACHOICE).
//
// The list shows the items from `first_shown()` one per row, cut or padded
// to the rectangle's width: the current item in the enhanced colour,
// selectable items in the standard colour, the others in the unselected
// colour (they are skipped by the cursor).  It scrolls to keep the current
// item visible.
//
// Keys: Up/Down (and the mouse wheel) move to the previous/next selectable
// item; PgUp/PgDn a page; Home/Ctrl+PgUp the first, End/Ctrl+PgDn the last
// selectable item; Enter chooses; Esc answers 0; a character moves to the
// next item whose first letter is that character, compared in upper case
// with the Polish letters (with `letter_selects` it also chooses it); a
// left click moves to the item under the mouse, a double click chooses it.
// A key bound in the console's key bindings runs its block (arguments
// "ACHOICE", 0, "") and the list carries on.
//
// Key routine: when set it is called with a mode and answers what to do:
//   modes   AC_IDLE (no key waiting after a key was handled), AC_HITTOP,
//           AC_HITBOTTOM (a move ran into an end), AC_EXCEPT (a key the list
//           does not handle: Left, Right, letters, other keys), AC_NOITEM
//           (nothing is selectable);
//   answers AC_ABORT (answer 0), AC_SELECT (choose the current item),
//           AC_CONT (carry on), AC_GOTO (do the first-letter move for the
//           last key).
// Without a key routine Left and Right abort, and a list without a
// selectable item answers 0 at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/color.h"
#include "console/keys.h"
#include "xbase/value.h"

namespace con {

class Console;

enum AchoiceMode : int { AC_IDLE = 0, AC_HITTOP = 1, AC_HITBOTTOM = 2, AC_EXCEPT = 3, AC_NOITEM = 4 };
enum AchoiceAnswer : int { AC_ABORT = 0, AC_SELECT = 1, AC_CONT = 2, AC_GOTO = 3 };

class PickList {
 public:
  using KeyRoutine = std::function<int(PickList&, int mode)>;

  // Items are CP852 texts.  The rectangle is inclusive (last row/column).
  PickList(Console& c, int top, int left, int bottom, int right, std::vector<std::string> items);

  // One flag per item (missing flags mean selectable).
  void set_selectable(std::vector<bool> flags) { selectable_ = std::move(flags); }
  void set_key_routine(KeyRoutine r) { routine_ = std::move(r); }
  // A runtime block as key routine: called with (mode, current item,
  // row in the rectangle) and answering a number (non-numbers: AC_CONT).
  void set_key_block(xb::BlockPtr b);
  void set_letter_selects(bool on) { letter_selects_ = on; }
  // Colours; unset ones come from the console's colour setting.
  void set_attrs(Attr normal, Attr current, Attr unselectable);

  // Runs the list from item `initial` (1-based) shown on rectangle row
  // `row` (0-based) when it fits; answers the chosen item (1-based) or 0.
  int run(int initial = 1, int row = 0);

  // --- state for key routines -------------------------------------------
  int current() const { return cur_ + 1; }      // 1-based
  int row() const { return cur_ - first_; }     // 0-based row in the rectangle
  int first_shown() const { return first_ + 1; }
  int last_key() const { return last_key_; }
  int size() const { return int(items_.size()); }
  bool is_selectable(int item) const;  // 1-based
  // Moves to item n (1-based) and redraws.
  void go_to(int item);
  // The next item from the current one whose first letter is `key`'s
  // (Polish letters compared in upper case), or 0.
  int find_letter(int key) const;
  void draw();

 private:
  int rows() const { return bottom_ - top_ + 1; }
  int width() const { return right_ - left_ + 1; }
  int next_selectable(int from, int step) const;  // 0-based, -1 when none
  void set_current(int index);
  // Runs the key routine; answers -1 to carry on, else the result of run().
  int ask(int mode);
  int handle_key(const KeyEvent& k);

  Console& c_;
  int top_, left_, bottom_, right_;
  std::vector<std::string> items_;
  std::vector<bool> selectable_;
  KeyRoutine routine_;
  bool letter_selects_ = false;
  bool own_attrs_ = false;
  Attr normal_ = 0, current_attr_ = 0, unselectable_ = 0;
  int cur_ = 0, first_ = 0;
  int last_key_ = 0;
};

}  // namespace con
