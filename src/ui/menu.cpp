#include "ui/menu.h"

#include <algorithm>

#include "console/widgets/pick_list.h"
#include "console/widgets/prompt_menu.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/internal/args.h"
#include "ui/screen.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

struct Shown {
  std::string label;
  int position;       // in the caller's array, 1-based
  std::string help;   // trimmed help identifier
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
    out.push_back({items[i].str(), int(i) + 1, std::string(xb::alltrim(help))});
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

void show_hint(const std::string& help) {
  if (console().next_key().none()) call_if_defined("DISPHELPLINE", {Value(help)});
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

}  // namespace

int VACHOICE(int row, int col, const Value& labels, int initial, const Value& title, Value* helps) {
  if (helps && helps->is_array() && labels.is_array()) helps->items().resize(labels.items().size());
  std::vector<Shown> shown = shown_items(labels, helps);
  if (shown.empty()) return 0;
  con::Console& c = console();
  int w = 0;
  for (const Shown& s : shown) w = std::max(w, int(s.label.size()));
  std::vector<std::string> texts;
  for (Shown& s : shown) texts.push_back(s.label = xb::padr(s.label, w));
  int n = int(shown.size());
  int bottom = row + n + 1, right = col + w + 3;
  con::Attr active = color_attr("C_R1"), current = color_attr("C_I1");

  auto draw_frame = [&](const std::string& frame, con::Attr a) {
    c.box(row, col, bottom, right, frame, a);
    if (title.is_str() && !xb::alltrim(title.str()).empty()) {
      std::string t = xb::left(xb::alltrim(title.str()), std::max(0, w - 2));
      int at = col + 1 + int(w / 2.0 - t.size() / 2.0);
      c.write_at(row, at, " " + t + " ", a);
    }
  };
  {
    con::UpdateBatch batch(c);
    draw_frame(con::kFrameDouble + " ", active);
  }
  take_queued_key();

  con::SavedRect bottom_row = c.save(c.max_row(), 0, c.max_row(), c.max_col());
  con::PickList list(c, row + 1, col + 2, row + n, col + w + 1, texts);
  list.set_attrs(active, current, active);
  bool escaped = false;
  list.set_key_routine([&](con::PickList& pl, int mode) -> int {
    size_t cur = size_t(pl.current() - 1);
    int key = pl.last_key();
    switch (mode) {
      case con::AC_NOITEM: return con::AC_ABORT;
      case con::AC_HITTOP: pl.go_to(n); return con::AC_CONT;
      case con::AC_HITBOTTOM: pl.go_to(1); return con::AC_CONT;
      case con::AC_IDLE:
        if (key == var_code("DODMOUSEBTNREV", con::K_RBUTTONDOWN)) SCANCONTEXT(c.mouse_screen_row(), c.mouse_screen_col());
        if (key == var_code("DODMOUSEDBLREV", con::K_RDBLCLK)) {
          c.clear_keys();
          escaped = true;
          return con::AC_ABORT;
        }
        show_hint(shown[cur].help);
        DISPMEMO();
        return con::AC_CONT;
      default: break;
    }
    switch (key) {
      case con::K_ESC: escaped = true; return con::AC_ABORT;
      case con::K_ENTER: return con::AC_SELECT;
      case con::K_F1:
        c.write_at(row + 1 + int(cur), col + 2, texts[cur], color_attr("C_I"));
        call_if_defined("DISPHELPTEXT", {Value(shown[cur].help)});
        return con::AC_CONT;
      case con::K_SH_F1:
        if (!shown[cur].help.empty()) {
          call_if_defined("EDITHELP", {Value(shown[cur].help)});
          show_hint(shown[cur].help);
        }
        return con::AC_CONT;
      case con::K_LEFT: pl.go_to(cur == 0 ? n : int(cur)); return con::AC_CONT;
      case con::K_RIGHT: pl.go_to(int(cur) + 2 > n ? 1 : int(cur) + 2); return con::AC_CONT;
      default: {
        int i = letter_match(shown, key);
        if (i < 0) return con::AC_CONT;
        pl.go_to(i + 1);
        return con::AC_SELECT;
      }
    }
  });
  int chosen = list.run(start_index(shown, initial) + 1, start_index(shown, initial));
  int last = chosen > 0 ? chosen : list.current();
  if (escaped) c.set_last_key(con::K_ESC);
  c.restore(bottom_row);
  {
    con::UpdateBatch batch(c);
    con::Attr inactive = color_attr("C_R");
    draw_frame(con::kFrameSingle, inactive);
    for (int i = 0; i < n; ++i)
      c.write_at(row + 1 + i, col + 2, texts[size_t(i)], i + 1 == last ? color_attr("C_I") : inactive);
  }
  if (c.last_key() == con::K_ESC || chosen <= 0) return 0;
  return shown[size_t(chosen - 1)].position;
}

int HACHOICE(int row, int col, int gap, const Value& labels, int initial, Value* helps) {
  if (helps && helps->is_array() && labels.is_array()) helps->items().resize(labels.items().size());
  std::vector<Shown> all = shown_items(labels, helps);
  if (gap <= 0) gap = 1;
  std::vector<Shown> shown;
  std::vector<int> offsets;
  int running = 0;
  for (Shown& s : all) {
    if (running + int(s.label.size()) + gap > 81 - col) continue;
    offsets.push_back(running);
    running += int(s.label.size()) + gap;
    shown.push_back(std::move(s));
  }
  if (shown.empty()) return 0;
  con::Console& c = console();
  std::string old = set_color_var("C_R1");
  con::PromptMenu menu;
  menu.set_wrap(true);
  for (size_t i = 0; i < shown.size(); ++i) menu.add(row, col + offsets[i], shown[i].label);
  c.clear(row, col, row, std::min(c.max_col(), col + running - 1), color_attr("C_R1"));
  take_queued_key();
  con::SavedRect bottom_row = c.save(c.max_row(), 0, c.max_row(), c.max_col());
  int chosen;
  {
    con::PromptMenu* m = &menu;
    auto help = xb::make_block([m, &shown](xb::Args) {
      return call_if_defined("DISPHELPTEXT", {Value(shown[size_t(m->current() - 1)].help)});
    });
    con::KeyBindings::Saved saved = c.bindings().save({con::K_F1});
    c.bindings().bind(con::K_F1, help);
    chosen = menu.run(c, start_index(shown, initial) + 1);
    c.bindings().restore(saved);
  }
  c.restore(bottom_row);
  c.set_color(old);
  int last = chosen > 0 ? chosen : menu.current();
  for (size_t i = 0; i < shown.size(); ++i)
    c.write_at(row, col + offsets[i], shown[i].label, int(i) + 1 == last ? color_attr("C_I") : color_attr("C_R"));
  if (c.last_key() == con::K_ESC || chosen <= 0) return 0;
  return shown[size_t(chosen - 1)].position;
}

namespace {

struct ItemBox {
  int row_off, col_off, len;
};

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

bool in_rectangle(int row, int col, const std::vector<ItemBox>& boxes, int mr, int mc) {
  if (boxes.empty()) return false;
  const ItemBox& last = boxes.back();
  return mr >= row && mr <= row + last.row_off && mc >= col && mc <= col + last.col_off + last.len;
}

}  // namespace

int MOUSEMOVE(int row, int col, int current, const Value& items, int mouse_row, int mouse_col) {
  std::vector<ItemBox> boxes = item_boxes(items);
  if (!in_rectangle(row, col, boxes, mouse_row, mouse_col)) return current;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (mouse_row == row) {
      if (boxes[i].row_off == 0 && col + boxes[i].col_off + boxes[i].len >= mouse_col) return int(i) + 1;
    } else if (boxes[i].row_off == mouse_row - row) {
      return int(i) + 1;
    }
  }
  return current;
}

bool MOUSEDBLCLICK(int row, int col, int, const Value& items, int mouse_row, int mouse_col) {
  return in_rectangle(row, col, item_boxes(items), mouse_row, mouse_col);
}

void SETKBUFFER(const Value& text) {
  if (text.is_str()) queue_text() = text.str();
}

const std::string& key_queue_text() { return queue_text(); }

}  // namespace ui
