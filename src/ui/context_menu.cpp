// Context menus opened by the other mouse button over registered screen
// areas, and the registration of the menu routines.
#include <algorithm>

#include "ui/alert.h"
#include "ui/internal/args.h"
#include "ui/menu.h"
#include "xbase/cp852.h"

namespace ui {
namespace {

using xb::Value;

struct ContextEntry {
  int area[4];
  std::vector<Value> labels, blocks;
};
using ContextTable = std::vector<ContextEntry>;

ContextTable& active_table() {
  static ContextTable t;
  return t;
}
ContextTable& saved_table() {
  static ContextTable t;
  return t;
}

bool area_of(const Value& v, int out[4]) {
  if (!v.is_array() || v.items().size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (!v.items()[size_t(i)].is_num()) return false;
    out[i] = int(v.items()[size_t(i)].num());
  }
  return true;
}

void append_items(ContextEntry& e, const Value& menu) {
  const auto& m = menu.items();
  if (m.size() > 0 && m[0].is_array()) e.labels.insert(e.labels.end(), m[0].items().begin(), m[0].items().end());
  if (m.size() > 1 && m[1].is_array()) e.blocks.insert(e.blocks.end(), m[1].items().begin(), m[1].items().end());
}

}  // namespace

void ADDCONTEXTMENU(const Value& area, const Value& menu) {
  int a[4];
  if (!area_of(area, a)) {
    alert(xb::pl("Błędny pierwszy parametr."));
    return;
  }
  if (!menu.is_array()) {
    alert(xb::pl("Błędny drugi parametr."));
    return;
  }
  if (int i = SCANCOORD(area)) {
    append_items(active_table()[size_t(i - 1)], menu);
    return;
  }
  ContextEntry e{{a[0], a[1], a[2], a[3]}, {}, {}};
  append_items(e, menu);
  active_table().push_back(std::move(e));
}

void CLEARCONTEXT(bool saved) { (saved ? saved_table() : active_table()).clear(); }

void SETCONTEXT() {
  if (saved_table().empty()) return;
  active_table() = saved_table();
  saved_table().clear();
}

int SCANCOORD(const Value& area) {
  int a[4];
  if (!area_of(area, a)) return 0;
  const ContextTable& t = active_table();
  for (size_t i = 0; i < t.size(); ++i)
    if (std::equal(a, a + 4, t[i].area)) return int(i) + 1;
  return 0;
}

void SCANCONTEXT(int mouse_row, int mouse_col) {
  for (const ContextEntry& e : active_table()) {
    if (mouse_row < e.area[0] || mouse_row > e.area[2] || mouse_col < e.area[1] || mouse_col > e.area[3]) continue;
    std::vector<Value> args(13);
    args[0] = Value("");
    args[1] = Value::array(e.labels);
    args[2] = Value("");
    args[4] = Value(1);
    args[6] = Value(mouse_row);
    args[7] = Value(mouse_col);
    int chosen = int(MYALERT(xb::Args(args.data(), args.size())).num_or(0));
    if (chosen > 0 && size_t(chosen) <= e.blocks.size() && e.blocks[size_t(chosen - 1)].is_block()) {
      Value pos(chosen);
      e.blocks[size_t(chosen - 1)].block()->call(xb::Args(&pos, 1));
    }
    return;
  }
}

void register_menu() {
  using internal::int_arg;
  using xb::Args;
  namespace r = xb::routines;
  r::define("VACHOICE", [](Args a) {
    Value helps = xb::arg(a, 5);
    int answer = VACHOICE(int_arg(a, 0), int_arg(a, 1), xb::arg(a, 2), int_arg(a, 3, 1), xb::arg(a, 4), &helps);
    internal::set_ref(a, 5, helps);
    return Value(answer);
  });
  r::define("HACHOICE", [](Args a) {
    Value helps = xb::arg(a, 6);
    int answer =
        HACHOICE(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2, 1), xb::arg(a, 3), int_arg(a, 5, 1), &helps, xb::arg(a, 7));
    internal::set_ref(a, 6, helps);
    return Value(answer);
  });
  r::define("MOUSEMOVE", [](Args a) {
    return Value(MOUSEMOVE(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2), xb::arg(a, 3), int_arg(a, 4), int_arg(a, 5)));
  });
  r::define("MOUSEDBLCLICK", [](Args a) {
    return Value(
        MOUSEDBLCLICK(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2), xb::arg(a, 3), int_arg(a, 4), int_arg(a, 5)));
  });
  r::define("SETKBUFFER", [](Args a) { SETKBUFFER(xb::arg(a, 0)); return Value(); });
  r::define("ADDCONTEXTMENU", [](Args a) { ADDCONTEXTMENU(xb::arg(a, 0), xb::arg(a, 1)); return Value(); });
  r::define("CLEARCONTEXT", [](Args a) { CLEARCONTEXT(internal::bool_arg(a, 0, false)); return Value(); });
  r::define("SETCONTEXT", [](Args) { SETCONTEXT(); return Value(); });
  r::define("SCANCOORD", [](Args a) { return Value(SCANCOORD(xb::arg(a, 0))); });
  r::define("SCANCONTEXT", [](Args a) { SCANCONTEXT(int_arg(a, 0), int_arg(a, 1)); return Value(); });
}

}  // namespace ui
