#include "ui/menu.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "console/screen_keeper.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "ui/screen.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// A shown item: a non-empty label of the caller's array and its place
// relative to the list's row and column.
struct Shown {
  std::string label;
  int position = 0;   // in the caller's array, 1-based
  std::string help;   // trimmed help identifier
  int row_off = 0, col_off = 0;
  Value record;       // the help record, once loaded
  bool loaded = false;
};

std::string& queue_text() {
  static std::string text;
  return text;
}

std::vector<Shown> shown_items(const Value& labels, const Value* helps) {
  std::vector<Shown> out;
  if (!labels.is_array()) return out;
  const auto& items = labels.items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_str() || items[i].str().empty()) continue;
    std::string help;
    if (helps && helps->is_str()) help = helps->str();
    if (helps && helps->is_array() && i < helps->items().size() && helps->items()[i].is_str())
      help = helps->items()[i].str();
    Shown s;
    s.label = items[i].str();
    s.position = int(i) + 1;
    s.help = std::string(xb::alltrim(help));
    out.push_back(std::move(s));
  }
  return out;
}

int start_index(const std::vector<Shown>& shown, int initial) {
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].position == initial) return int(i);
  return 0;
}

void take_queued_key() {
  std::string& q = queue_text();
  if (q.empty()) return;
  console().push_key(uint8_t(q[0]));
  q.erase(0, 1);
}

// The help record of an item is read on first need only, so keys typed
// ahead move through a menu without reading the help table.
const Value& help_record(Shown& s) {
  if (!s.loaded) {
    s.record = call_if_defined("GETHELPITEM", {Value(s.help)});
    s.loaded = true;
  }
  return s.record;
}

int var_code(std::string_view var, int dflt) {
  const Value* v = xb::memvar::find(var);
  return v && v->is_num() ? int(v->num()) : dflt;
}

int letter_match(const std::vector<Shown>& shown, int key) {
  if (key < 32 || key > 255) return -1;
  char want = xb::pl_upper(char(key));
  for (size_t i = 0; i < shown.size(); ++i)
    if (!shown[i].label.empty() && xb::pl_upper(shown[i].label[0]) == want) return int(i);
  return -1;
}

struct ItemBox {
  int row_off, col_off, len;
};

bool in_rectangle(int row, int col, const std::vector<ItemBox>& boxes, int mr, int mc) {
  if (boxes.empty()) return false;
  const ItemBox& last = boxes.back();
  return mr >= row && mr <= row + last.row_off && mc >= col && mc <= col + last.col_off + last.len;
}

// The item (1-based) under the mouse, or `current` when the mouse is
// outside the list.  On the list's own row (a bar) the first item whose
// right end is at or right of the mouse.
int item_under(int row, int col, int current, const std::vector<ItemBox>& boxes, int mr, int mc) {
  if (!in_rectangle(row, col, boxes, mr, mc)) return current;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (mr == row) {
      if (boxes[i].row_off == 0 && col + boxes[i].col_off + boxes[i].len >= mc) return int(i) + 1;
    } else if (boxes[i].row_off == mr - row) {
      return int(i) + 1;
    }
  }
  return current;
}

std::vector<ItemBox> boxes_of(const std::vector<Shown>& shown) {
  std::vector<ItemBox> out;
  for (const Shown& s : shown) out.push_back({s.row_off, s.col_off, int(s.label.size())});
  return out;
}

// The key loop both menu shapes share.  Answers the index of the current
// shown item when the loop ends; the console's last key says how it ended
// (Esc: no choice).
class MenuLoop {
 public:
  MenuLoop(int row, int col, std::vector<Shown>& shown, int start, Value register_area = {})
      : c_(console()), row_(row), col_(col), shown_(shown), cur_(start), area_(std::move(register_area)) {}

  int run() {
    bottom_row_.emplace(c_, c_.max_row(), 0, c_.max_row(), c_.max_col());
    con::CursorShape old_cursor = c_.set_cursor(con::CursorShape::None);
    int old_mask = c_.set_event_mask(con::INKEY_ALL);
    while (!step()) {
    }
    c_.set_event_mask(old_mask);
    bottom_row_.reset();
    c_.set_cursor(old_cursor);
    return cur_;
  }

  void draw(size_t i, con::Attr a) {
    c_.write_at(row_ + shown_[i].row_off, col_ + shown_[i].col_off, shown_[i].label, a);
  }

 private:
  // One key; true when the loop ends.
  bool step() {
    if (c_.next_key().none()) show_hint();
    draw(size_t(cur_), color_attr("C_I1"));
    DISPMEMO();
    con::KeyEvent k = c_.read_key();
    if (k.code != con::K_MOUSEMOVE) draw(size_t(cur_), color_attr("C_R1"));
    if (k.code == con::K_ESC || k.code == con::K_ENTER) return true;
    if (k.code == con::K_F1) {
      draw(size_t(cur_), color_attr("C_I"));
      call_if_defined("DISPHELPTEXT", {help_record(current())});
      return false;
    }
    if (k.code == con::K_SH_F1) {
      if (!current().help.empty()) {
        call_if_defined("EDITHELP", {Value(current().help)});
        current().loaded = false;
        show_hint();
      }
      return false;
    }
    if (xb::BlockPtr hot = k.is_mouse() ? nullptr : c_.bindings().find(k.code)) {
      Value pos(current().position);
      hot->call(xb::Args(&pos, 1));
      return false;
    }
    if (move(k.code)) return false;
    if (k.is_mouse()) return mouse(k);
    int i = letter_match(shown_, k.code);
    if (i < 0) return false;
    cur_ = i;
    return true;
  }

  bool move(int key) {
    int last = int(shown_.size()) - 1;
    switch (key) {
      case con::K_LEFT:
      case con::K_UP:
      case con::K_MWFORWARD: cur_ = cur_ == 0 ? last : cur_ - 1; return true;
      case con::K_RIGHT:
      case con::K_DOWN:
      case con::K_MWBACKWARD: cur_ = cur_ == last ? 0 : cur_ + 1; return true;
      case con::K_HOME:
      case con::K_PGUP: cur_ = 0; return true;
      case con::K_END:
      case con::K_PGDN: cur_ = last; return true;
      case kNothingKey: return true;
      default: return false;
    }
  }

  bool mouse(const con::KeyEvent& k) {
    std::vector<ItemBox> boxes = boxes_of(shown_);
    if (k.code == var_code("DODMOUSEBTNREV", con::K_RBUTTONDOWN)) {
      SCANCONTEXT(k.row, k.col);
    } else if (k.code == var_code("DODMOUSEBTN", con::K_LBUTTONDOWN)) {
      if (!scroll_register(k)) cur_ = item_under(row_, col_, cur_ + 1, boxes, k.wrow, k.wcol) - 1;
    } else if (k.code == var_code("DODMOUSEDBL", con::K_LDBLCLK)) {
      return in_rectangle(row_, col_, boxes, k.wrow, k.wcol);
    } else if (k.code == var_code("DODMOUSEDBLREV", con::K_RDBLCLK)) {
      c_.clear_keys();
      c_.set_last_key(con::K_ESC);
      return true;
    }
    return false;
  }

  // A click over the register this bar belongs to; false when it hit no
  // record row (or the bar has no register).
  bool scroll_register(const con::KeyEvent& k) {
    if (!area_.is_array()) return false;
    // The register's own mouse routines (registers layer).
    static const xb::routines::Hook in_down(xb::rn::MOUSEINDOWN, xb::routines::no_answer);
    static const xb::routines::Hook in_up(xb::rn::MOUSEINUP, xb::routines::no_answer);
    static const xb::routines::Hook hit_test(xb::rn::HITTEST, xb::routines::no_answer);
    static const xb::routines::Hook save_record(xb::rn::ZGAS_REK, xb::routines::no_answer);
    static const xb::routines::Hook show_record(xb::rn::ZAPL_REK, xb::routines::no_answer);
    Value row(k.row), col(k.col);
    int moves;
    if (in_down({row, col}).bool_or(false)) {
      moves = 1;
    } else if (in_up({row, col}).bool_or(false)) {
      moves = -1;
    } else {
      const Value* pr = xb::memvar::find("PR");
      const Value* lines = xb::memvar::find("X_LIN");
      double hit =
          hit_test({area_, row, col, pr ? *pr : Value(), lines ? *lines : Value()}).num_or(0);
      moves = std::abs(hit) < kMaxRecordMoves ? int(hit) : 0;
    }
    if (moves == 0) return false;
    for (int i = 0; i < std::abs(moves); ++i) {
      if (moves > 0 && call_if_defined(xb::rn::EOF_).bool_or(false)) break;
      save_record();
      // The register's line movements, a layer above; without a register none.
      // A movement answers nothing the menu needs: the record shown is read
      // back below.
      static const xb::routines::Hook line_down(xb::rn::LDOWN, xb::routines::no_answer);
      static const xb::routines::Hook line_up(xb::rn::LUP, xb::routines::no_answer);
      (void)(moves > 0 ? line_down() : line_up());
      show_record();
    }
    return true;
  }

  Shown& current() { return shown_[size_t(cur_)]; }

  // The current item's hint line; an item without one (no help identifier,
  // no entry) puts back the bottom row as it was before the menu, so the
  // hint of the item before does not stay under it.
  void show_hint() {
    const Value& record = help_record(current());
    if (!record.is_nil()) {
      call_if_defined("DISPHELPLINE", {record});
      hint_shown_ = true;
    } else if (hint_shown_) {
      bottom_row_->restore();
      hint_shown_ = false;
    }
  }

  static constexpr int kNothingKey = 1101;
  // A hit further away than this is no row of a register screen.
  static constexpr double kMaxRecordMoves = 10000;
  con::Console& c_;
  int row_, col_;
  std::vector<Shown>& shown_;
  int cur_;
  Value area_;  // the register area, NIL for none
  std::optional<con::ScreenKeeper> bottom_row_;  // the bottom row before the menu
  bool hint_shown_ = false;    // a hint line of this menu is on it
};

}  // namespace

int VACHOICE(int row, int col, const Value& labels, int initial, const Value& title, Value* helps) {
  xb::RoutineFrame routine("VACHOICE");
  if (helps && helps->is_array() && labels.is_array()) helps->items().resize(labels.items().size());
  std::vector<Shown> shown = shown_items(labels, helps);
  if (shown.empty()) return 0;
  con::Console& c = console();
  int w = 0;
  for (const Shown& s : shown) w = std::max(w, int(s.label.size()));
  int n = int(shown.size());
  for (int i = 0; i < n; ++i) {
    shown[size_t(i)].label = xb::padr(shown[size_t(i)].label, w);
    shown[size_t(i)].row_off = i + 1;
    shown[size_t(i)].col_off = 2;
  }
  int bottom = row + n + 1, right = col + w + 3;
  auto draw_frame = [&](const std::string& frame, con::Attr a) {
    c.box(row, col, bottom, right, frame, a);
    if (title.is_str() && !xb::alltrim(title.str()).empty()) {
      std::string t = xb::left(xb::alltrim(title.str()), std::max(0, w - 2));
      int at = col + 1 + int(w / 2.0 - t.size() / 2.0);
      c.write_at(row, at, " " + t + " ", a);
    }
  };
  MenuLoop loop(row, col, shown, start_index(shown, initial));
  {
    con::UpdateBatch batch(c);
    draw_frame(con::kFrameDouble + " ", color_attr("C_R1"));
    for (size_t i = 0; i < shown.size(); ++i) loop.draw(i, color_attr("C_R1"));
  }
  take_queued_key();
  size_t last = size_t(loop.run());
  {
    con::UpdateBatch batch(c);
    con::Attr inactive = color_attr("C_R");
    draw_frame(con::kFrameSingle, inactive);
    for (size_t i = 0; i < shown.size(); ++i) loop.draw(i, i == last ? color_attr("C_I") : inactive);
  }
  if (c.last_key() == con::K_ESC) return 0;
  return shown[last].position;
}

int HACHOICE(int row, int col, int gap, const Value& labels, int initial, Value* helps, const Value& register_area) {
  xb::RoutineFrame routine("HACHOICE");
  if (helps && helps->is_array() && labels.is_array()) helps->items().resize(labels.items().size());
  std::vector<Shown> all = shown_items(labels, helps);
  if (gap <= 0) gap = 1;
  std::vector<Shown> shown;
  int running = 0;
  for (Shown& s : all) {
    if (running + int(s.label.size()) + gap > 81 - col) continue;
    s.col_off = running;
    running += int(s.label.size()) + gap;
    shown.push_back(std::move(s));
  }
  if (shown.empty()) return 0;
  con::Console& c = console();
  MenuLoop loop(row, col, shown, start_index(shown, initial), register_area);
  {
    con::UpdateBatch batch(c);
    c.clear(row, col, row, std::min(c.max_col(), col + shown.back().col_off), color_attr("C_R1"));
    for (size_t i = 0; i < shown.size(); ++i) loop.draw(i, color_attr("C_R1"));
  }
  take_queued_key();
  size_t last = size_t(loop.run());
  {
    con::UpdateBatch batch(c);
    for (size_t i = 0; i < shown.size(); ++i) loop.draw(i, i == last ? color_attr("C_I") : color_attr("C_R"));
  }
  if (c.last_key() == con::K_ESC) return 0;
  return shown[last].position;
}

namespace {

std::vector<ItemBox> item_boxes(const Value& items) {
  std::vector<ItemBox> out;
  if (!items.is_array()) return out;
  for (const Value& it : items.items()) {
    if (!it.is_array() || it.items().size() < 3) continue;
    const auto& f = it.items();
    out.push_back({int(f[1].num_or(0)), int(f[2].num_or(0)), int(f[0].str_or().size())});
  }
  return out;
}

}  // namespace

int MOUSEMOVE(int row, int col, int current, const Value& items, int mouse_row, int mouse_col) {
  return item_under(row, col, current, item_boxes(items), mouse_row, mouse_col);
}

bool MOUSEDBLCLICK(int row, int col, int, const Value& items, int mouse_row, int mouse_col) {
  return in_rectangle(row, col, item_boxes(items), mouse_row, mouse_col);
}

void SETKBUFFER(const Value& text) {
  if (text.is_str()) queue_text() = text.str();
}

const std::string& key_queue_text() { return queue_text(); }

}  // namespace ui
