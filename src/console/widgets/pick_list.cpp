/*
 * Runs a scrolling pick list. run() puts the cursor on a selectable item and draws, then loops: it
 * reads a key into handle_key until that gives a non-negative result, which is the chosen 1-based
 * item or 0. Inside, cur_ and first_ are 0-based, while callers and the key routine see 1-based
 * items. Moves go through next_selectable and set_current, which scrolls first_ so cur_ stays
 * visible and then redraws. Keys the list cannot settle, and moves that run into an end, go to
 * ask(), which turns the routine's answer into -1 (carry on) or a result.
 */
#include "console/widgets/pick_list.h"

#include <algorithm>

#include "console/console.h"
#include "xbase/collate.h"

namespace con {

// bottom and right are raised to at least top and left, so rows() and width() are never below 1;
// e.g. top 5 and bottom 3 give bottom_ 5 and a single row.
PickList::PickList(Console& c, int top, int left, int bottom, int right, std::vector<std::string> items)
    : c_(c), top_(top), left_(left), bottom_(std::max(top, bottom)), right_(std::max(left, right)),
      items_(std::move(items)) {}

void PickList::set_key_block(xb::BlockPtr b) {
  if (!b) {
    routine_ = nullptr;
    return;
  }
  // The lambda holds its own copy of the block pointer, so the block stays reachable while the
  // routine is set. The block gets the mode, the 1-based current item and the 0-based row in the
  // rectangle.
  routine_ = [b](PickList& p, int mode) {
    xb::Value args[3] = {xb::Value(mode), xb::Value(p.current()), xb::Value(p.row())};
    xb::Value r = b->call(xb::Args(args, 3));
    return r.is_num() ? int(r.num()) : int(AC_CONT);
  };
}

void PickList::set_attrs(Attr normal, Attr current, Attr unselectable) {
  own_attrs_ = true;
  normal_ = normal;
  current_attr_ = current;
  unselectable_ = unselectable;
}

// `item` is 1-based. When the flag vector is shorter than the items, the items past its end count
// as selectable.
bool PickList::is_selectable(int item) const {
  int i = item - 1;
  if (i < 0 || i >= size()) return false;
  return size_t(i) >= selectable_.size() || selectable_[size_t(i)];
}

// Walks 0-based indices from `from` (inclusive) by `step` and answers the first selectable one, or
// -1. A start outside the items answers -1 at once; e.g. cur_ 0 with step -1 starts at -1.
int PickList::next_selectable(int from, int step) const {
  for (int i = from; i >= 0 && i < size(); i += step)
    if (is_selectable(i + 1)) return i;
  return -1;
}

void PickList::draw() {
  UpdateBatch batch(c_);
  Attr normal = own_attrs_ ? normal_ : c_.standard_attr();
  Attr current = own_attrs_ ? current_attr_ : c_.enhanced_attr();
  Attr off = own_attrs_ ? unselectable_ : c_.colors().unselected();
  for (int r = 0; r < rows(); ++r) {
    int i = first_ + r;
    // Rows past the last item are drawn blank. resize both pads short texts and cuts long ones to
    // the rectangle's width.
    std::string text = i < size() ? items_[size_t(i)] : std::string();
    text.resize(size_t(width()), ' ');
    // The current item takes the current colour even if it is unselectable.
    Attr a = i == cur_ ? current : is_selectable(i + 1) ? normal : off;
    c_.write_at(top_ + r, left_, text, a);
  }
}

// Scrolls only as far as needed; e.g. with 5 rows, first_ 0 and index 7, first_ becomes 3, so item
// 7 sits on the bottom row.
void PickList::set_current(int index) {
  cur_ = index;
  if (cur_ < first_) first_ = cur_;
  if (cur_ >= first_ + rows()) first_ = cur_ - rows() + 1;
  draw();
}

void PickList::go_to(int item) {
  if (item >= 1 && item <= size()) set_current(item - 1);
}

// The search starts just after the current item and wraps, so the current item is checked last (j
// == size gives cur_). Leading blanks are skipped, and keys outside 32..255 never match. Answers a
// 1-based item or 0.
int PickList::find_letter(int key) const {
  if (key < 32 || key > 255 || items_.empty()) return 0;
  char want = xb::pl_upper(char(key));
  for (int j = 1; j <= size(); ++j) {
    int i = (cur_ + j) % size();
    const std::string& s = items_[size_t(i)];
    size_t b = s.find_first_not_of(' ');
    if (b != std::string::npos && is_selectable(i + 1) && xb::pl_upper(s[b]) == want) return i + 1;
  }
  return 0;
}

int PickList::ask(int mode) {
  // Without a routine, every mode answers -1 (carry on). AC_GOTO uses last_key_, which run()
  // records before each handle_key call.
  if (!routine_) return -1;
  switch (routine_(*this, mode)) {
    case AC_ABORT: return 0;
    case AC_SELECT: return current();
    case AC_GOTO:
      if (int i = find_letter(last_key_)) go_to(i);
      return -1;
    default: return -1;
  }
}

int PickList::handle_key(const KeyEvent& k) {
  if (!k.is_mouse()) {
    // For keyboard events, a bound key comes before every other handling, including Enter and Esc.
    if (xb::BlockPtr b = c_.bindings().find(k.code)) {
      xb::Value args[3] = {xb::Value("ACHOICE"), xb::Value(0), xb::Value("")};
      b->call(xb::Args(args, 3));
      return -1;
    }
  }
  switch (k.code) {
    case K_UP:
    case K_MWFORWARD: {
      int i = next_selectable(cur_ - 1, -1);
      if (i < 0) return ask(AC_HITTOP);
      set_current(i);
      return -1;
    }
    case K_DOWN:
    case K_MWBACKWARD: {
      int i = next_selectable(cur_ + 1, +1);
      if (i < 0) return ask(AC_HITBOTTOM);
      set_current(i);
      return -1;
    }
    case K_PGUP:
    case K_PGDN: {
      int step = k.code == K_PGUP ? -1 : 1;
      // The target is one page away, clamped to the list; e.g. cur_ 2, 5 rows, 20 items, PgDn
      // gives target 7. The search runs forward from there, then backward. Landing on cur_ means
      // no other selectable item lies that way, so it counts as hitting the end.
      int target = std::clamp(cur_ + step * rows(), 0, size() - 1);
      int i = next_selectable(target, step);
      if (i < 0) i = next_selectable(target, -step);
      if (i < 0 || i == cur_) return ask(step < 0 ? AC_HITTOP : AC_HITBOTTOM);
      // first_ moves by a whole page, kept within 0..size-rows, so the page scrolls with the
      // cursor. set_current then adjusts first_ if the new item is still out of view.
      first_ = std::clamp(first_ + step * rows(), 0, std::max(0, size() - rows()));
      set_current(i);
      return -1;
    }
    case K_HOME:
    case K_CTRL_PGUP:
      // run() only enters its key loop when some item is selectable, so this search finds one.
      set_current(next_selectable(0, +1));
      return -1;
    case K_END:
    case K_CTRL_PGDN:
      set_current(next_selectable(size() - 1, -1));
      return -1;
    case K_ENTER:
      // With a key routine, Enter, Esc, Left and Right all go to the routine as AC_EXCEPT, and its
      // answer decides the result.
      return routine_ ? ask(AC_EXCEPT) : current();
    case K_ESC:
      return routine_ ? ask(AC_EXCEPT) : 0;
    case K_LEFT:
    case K_RIGHT:
      return routine_ ? ask(AC_EXCEPT) : 0;
    case K_LBUTTONDOWN:
    case K_LDBLCLK: {
      // The mouse row is mapped to an item relative to the top row. Clicks outside the rectangle,
      // below the last item or on an unselectable item are ignored.
      int i = first_ + (k.wrow - top_);
      bool inside = k.wrow >= top_ && k.wrow <= bottom_ && k.wcol >= left_ && k.wcol <= right_;
      if (!inside || i >= size() || !is_selectable(i + 1)) return -1;
      set_current(i);
      return k.code == K_LDBLCLK ? current() : -1;
    }
    default:
      break;
  }
  // Keys left over: mouse events are dropped, the routine gets AC_EXCEPT, and otherwise the key is
  // tried as a first letter.
  if (k.is_mouse()) return -1;
  if (routine_) return ask(AC_EXCEPT);
  if (int i = find_letter(k.code)) {
    go_to(i);
    if (letter_selects_) return current();
  }
  return -1;
}

int PickList::run(int initial, int row) {
  CursorShape old = c_.set_cursor(CursorShape::None);
  int result = -1;
  // With nothing selectable, the list is drawn once and the routine is asked with AC_NOITEM. A
  // negative answer is turned into 0, so the key loop is never entered.
  int first = next_selectable(0, +1);
  if (first < 0) {
    cur_ = first_ = 0;
    draw();
    result = routine_ ? ask(AC_NOITEM) : 0;
    if (result < 0) result = 0;
  } else {
    // The initial item is clamped to the list. If it is unselectable, the cursor moves to the next
    // selectable item, or the previous one when none follows.
    cur_ = std::clamp(initial - 1, 0, size() - 1);
    if (!is_selectable(cur_ + 1)) {
      int i = next_selectable(cur_, +1);
      cur_ = i >= 0 ? i : next_selectable(cur_, -1);
    }
    // Puts cur_ on the requested row when possible; e.g. cur_ 10 and row 3 give first_ 7. The row
    // is clamped to the rectangle.
    first_ = std::clamp(cur_ - std::clamp(row, 0, rows() - 1), 0, std::max(0, size() - 1));
    draw();
    result = ask(AC_IDLE);
  }
  while (result < 0) {
    KeyEvent k = c_.read_key();
    last_key_ = k.code;
    result = handle_key(k);
    // AC_IDLE is asked only when no further key is waiting, and never after a mouse move.
    if (result < 0 && routine_ && k.code != K_MOUSEMOVE && c_.next_key().none()) result = ask(AC_IDLE);
  }
  c_.set_cursor(old);
  return result;
}

}  // namespace con
