// The pick-list forms of MYALERT (single choice and multi choice with
// marks) and the mark-string services built on them.
#include <algorithm>
#include <cmath>

#include "console/widgets/pick_list.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/internal/alert_forms.h"
#include "ui/internal/args.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using internal::call_if_defined;
using internal::console;
using xb::Value;

// The bar sits in the column right of the area, and the two ends are drawn over it in the standard
// colour.
void draw_list_scroll_bar(con::PickList& list, int top, int bottom, int col) {
  VSCROLLBAR(top, col, bottom, list.size(), list.current(), list.row());
  con::Console& c = console();
  con::Attr a = c.standard_attr();
  c.write_at(top, col, "\xAE", a);     // «
  c.write_at(bottom, col, "\xAF", a);  // »
}

// The button code comes from the named variable when it holds a number, else from the default.
bool is_mouse_code(int key, std::string_view var, int dflt) {
  const Value* v = xb::memvar::find(var);
  return key == (v && v->is_num() ? int(v->num()) : dflt);
}

// Help is one text for all items, or an array indexed by the caller's 1-based position; otherwise
// it is empty.
std::string help_of(const Value& help, int position) {
  if (help.is_str()) return help.str();
  if (help.is_array() && position >= 1 && size_t(position) <= help.items().size()) {
    const Value& h = help.items()[size_t(position - 1)];
    if (h.is_str()) return h.str();
  }
  return {};
}

}  // namespace

// Whole numbers below 1e15 print without decimals: 3 gives "3". Other numbers drop trailing zeros:
// 2.5 gives "2.500000", then "2.5". Dates use dtos, logicals give T or F, and other types give "".
std::string mark_text(const Value& v) {
  if (v.is_str()) return std::string(xb::alltrim(v.str()));
  if (v.is_num()) {
    double d = v.num();
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string((long long)d);
    std::string s = std::to_string(d);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  if (v.is_date()) return xb::dtos(v.date());
  if (v.is_bool()) return v.boolean() ? "T" : "F";
  return {};
}

// Spaces around both sides make only whole tokens match. Example: marks "1 12" and value 2 search
// " 1 12 " for " 2 " and answer false. A nil value answers nil.
Value PURECHOOSED(std::string_view marks, const Value& value) {
  if (value.is_nil()) return {};
  std::string hay = " " + std::string(xb::alltrim(marks)) + " ";
  return Value(hay.find(" " + mark_text(value) + " ") != std::string::npos);
}

bool CHOOSED(std::string_view marks, const Value& value) {
  std::string_view t = xb::alltrim(marks);
  // The all-mark at the start of the trimmed marks counts every value as chosen, nil included.
  if (t.substr(0, 3) == kAllMark) return true;
  return !value.is_nil() && PURECHOOSED(marks, value).bool_or(false);
}

namespace internal {

int run_single_choice(xb::Args a, const std::vector<Value>& items) {
  std::vector<std::string> labels;
  std::vector<int> positions;
  std::vector<bool> flags;
  bool all_flagged = true;
  int widest = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string l = element_label(items[i]);
    if (bool_arg(a, 9, true)) l = std::string(xb::alltrim(l));
    if (l.empty()) continue;
    labels.push_back(l);
    positions.push_back(int(i) + 1);
    const Value& e = items[i];
    // An item is disabled only through a logical second element.
    bool flagged = e.is_array() && e.items().size() >= 2 && e.items()[1].is_bool();
    all_flagged = all_flagged && flagged;
    flags.push_back(flagged ? e.items()[1].boolean() : true);
    widest = std::max(widest, int(l.size()));
  }
  if (labels.empty()) return 0;
  // Flags take effect only when every shown element carries one; otherwise all items stay
  // selectable.
  if (!all_flagged) flags.assign(labels.size(), true);
  const Value help = xb::arg(a, 5);

  AlertBoxRequest r = request_from(a);
  r.k = int(labels.size());
  r.w = widest;
  AlertBox box = MYALERTBOX(r);
  int rows = box.area_bottom - box.area_top + 1;
  // The bar is needed only when there are more labels than area rows.
  bool scroll_bar = int(labels.size()) > rows;
  for (std::string& l : labels) l = xb::padr(l, widest);

  con::Console& c = console();
  // The previous colour is kept and restored once the list ends.
  std::string old = set_color_var("C_R");
  con::PickList list(c, box.area_top, box.area_left, box.area_bottom, box.area_right, labels);
  list.set_selectable(flags);
  // Every answer passes through here, so the scroll bar is redrawn after each key routine call.
  auto after = [&](int answer) {
    if (scroll_bar) draw_list_scroll_bar(list, box.area_top, box.area_bottom, box.area_right + 1);
    return answer;
  };
  list.set_key_routine([&](con::PickList& pl, int mode) -> int {
    int key = pl.last_key();
    // A left click on the bar's bottom or top row is turned into Down or Up, and a right
    // double-click into Esc.
    if (mode == con::AC_IDLE && is_mouse_code(key, "DODMOUSEBTN", con::K_LBUTTONDOWN) && scroll_bar &&
        c.mouse_col() == box.area_right + 1) {
      if (c.mouse_row() == box.area_bottom) c.push_key(con::K_DOWN);
      if (c.mouse_row() == box.area_top) c.push_key(con::K_UP);
    }
    if (mode == con::AC_IDLE && is_mouse_code(key, "DODMOUSEDBLREV", con::K_RDBLCLK)) c.push_key(con::K_ESC);
    if (mode == con::AC_NOITEM) return after(con::AC_ABORT);
    if (mode != con::AC_EXCEPT) return after(con::AC_CONT);
    // Help is looked up by the caller's position of the current item.
    std::string key_help = help_of(help, positions[size_t(pl.current() - 1)]);
    switch (key) {
      case con::K_F1: call_if_defined("DISPHELPTEXT", {Value(key_help)}); return after(con::AC_CONT);
      case con::K_SH_F1: call_if_defined("EDITHELP", {Value(key_help)}); return after(con::AC_CONT);
      // Home and End are passed on as Ctrl+PgUp and Ctrl+PgDn.
      case con::K_HOME: c.push_key(con::K_CTRL_PGUP); return after(con::AC_CONT);
      case con::K_END: c.push_key(con::K_CTRL_PGDN); return after(con::AC_CONT);
      case con::K_ESC: return after(con::AC_ABORT);
      case con::K_ENTER: return after(con::AC_SELECT);
      default: return after(con::AC_GOTO);
    }
  });
  int start = 1;
  // Slot 4 holds a caller position; it is mapped to a shown index, and an unmatched or hidden
  // position starts at 1.
  int wanted = int_arg(a, 4, 1);
  for (size_t i = 0; i < positions.size(); ++i)
    if (positions[i] == wanted) start = int(i) + 1;
  // The start row is capped at half the list. Example: 10 labels and start 8 give row 5.
  int row = std::min(int(labels.size()) / 2, start - 1);
  int chosen = list.run(start, row);
  c.set_color(old);
  DLGALERTEPILOG();
  return chosen > 0 ? positions[size_t(chosen - 1)] : 0;
}

// Every element becomes an item, even one with an empty label. An item without a second element
// has a nil value: it shows ■ and cannot be marked.
int run_multi_choice(xb::Args a, const std::vector<Value>& source) {
  struct Item {
    std::string label;
    Value value;
  };
  std::vector<Item> items;
  bool any_nil = false;
  for (const Value& e : source) {
    Item it{element_label(e), e.is_array() && e.items().size() > 1 ? e.items()[1] : Value()};
    any_nil = any_nil || it.value.is_nil();
    items.push_back(std::move(it));
  }
  const Value all_label = xb::arg(a, 3);
  // The all item is added only with a non-empty label and when no item has a nil value; its value
  // is the all-mark.
  if (all_label.is_str() && !all_label.str().empty() && !any_nil)
    items.insert(items.begin(), Item{"\xAF" + std::string(xb::alltrim(all_label.str())), Value(kAllMark)});
  bool has_all = !items.empty() && items[0].value.is_str() && items[0].value.str() == kAllMark &&
                 all_label.is_str() && !any_nil;
  if (items.empty()) return 0;

  const std::string given = xb::arg(a, 4).str_or();
  // The length of the given marks string is a hard limit: a new mark that would make the marks
  // longer is refused. Example: with "1 2   " (6 characters), marking 10 gives "1 2 10" and fits,
  // and any further mark is refused.
  const size_t capacity = given.size();
  std::vector<bool> marked(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].value.is_nil()) continue;
    // The all item is marked when the trimmed given marks start with the all-mark; other items are
    // marked when their value appears in the marks.
    marked[i] = i == 0 && has_all ? std::string_view(xb::alltrim(given)).substr(0, 3) == kAllMark
                                  : PURECHOOSED(given, items[i].value).bool_or(false);
  }
  // Marks are written space-separated in list order, with the all-mark first when it is marked.
  auto marks_of = [&](const std::vector<bool>& m) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!m[i]) continue;
      std::string t = i == 0 && has_all ? std::string(kAllMark) : mark_text(items[i].value);
      out += out.empty() ? t : " " + t;
    }
    return out;
  };
  size_t longest = 0;
  for (const Item& it : items) longest = std::max(longest, it.label.size());
  // Two extra columns hold the mark character and its space.
  int w = int(longest) + 2;
  AlertBoxRequest r = request_from(a);
  r.k = int(items.size());
  r.w = w;
  AlertBox box = MYALERTBOX(r);
  int rows = box.area_bottom - box.area_top + 1;
  bool scroll_bar = int(items.size()) > rows;
  auto mark_char = [&](size_t i) -> std::string {
    if (items[i].value.is_nil()) return "\xFE";  // ■
    return marked[i] ? ">" : " ";
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < items.size(); ++i) lines.push_back(mark_char(i) + " " + xb::padr(items[i].label, w - 2));

  std::string help_key = xb::arg(a, 5).is_str() ? xb::arg(a, 5).str() : std::string("___CHOOSER");
  con::Console& c = console();
  std::string old = set_color_var("C_R");
  con::PickList list(c, box.area_top, box.area_left, box.area_bottom, box.area_right, lines);
  // Only the mark column of the visible rows is rewritten, keeping each cell's colour so the
  // highlight survives.
  auto redraw = [&](con::PickList& pl) {
    for (int row = 0; row < rows; ++row) {
      size_t i = size_t(pl.first_shown() - 1 + row);
      if (i >= items.size()) break;
      con::Cell cell = c.cell(box.area_top + row, box.area_left);
      c.write_at(box.area_top + row, box.area_left, mark_char(i), cell.attr);
    }
    if (scroll_bar) draw_list_scroll_bar(pl, box.area_top, box.area_bottom, box.area_right + 1);
  };
  list.set_key_routine([&](con::PickList& pl, int mode) -> int {
    int answer = con::AC_CONT;
    int key = pl.last_key();
    size_t i = size_t(pl.current() - 1);
    if (mode == con::AC_NOITEM) answer = con::AC_ABORT;
    else if (mode == con::AC_EXCEPT) {
      if (key == con::K_ESC) answer = con::AC_ABORT;
      else if (key == con::K_ENTER) answer = con::AC_SELECT;
      else if (key == con::K_F1) call_if_defined("DISPHELPTEXT", {Value(help_key)});
      else if (key == con::K_SH_F1) call_if_defined("EDITHELP", {Value(help_key)});
      else if (key == ' ') {
        if (items[i].value.is_nil()) {
          // An item with a nil value only sounds a tone.
          c.tone(100, 1 / 18.2);
        } else if (marked[i]) {
          marked[i] = false;
        } else {
          // A trial copy measures the longer marks before the real mark is set.
          std::vector<bool> next = marked;
          next[i] = true;
          if (marks_of(next).size() > capacity) alert(xb::pl("Zbyt dużo wybranych!"));
          else marked[i] = true;
        }
      }
    }
    redraw(pl);
    return answer;
  });
  int chosen = list.run(1, 0);
  c.set_color(old);
  DLGALERTEPILOG();
  // Marks go back into slot 4 only after Enter, padded to the original length; Esc leaves the
  // caller's marks as they were. The answer is the list's own index and counts the all item.
  if (chosen > 0) internal::set_ref(a, 4, Value(xb::padr(marks_of(marked), long(capacity))));
  return chosen;
}

}  // namespace internal

// The title goes into the text slot and the items into slot 1. The marks are always made text, so
// MYALERT takes the multi-choice form. The updated marks come back only on a positive answer.
Value CHOOSER(const Value& marks, const Value& items, const Value& title, const Value& all) {
  std::vector<Value> args(13);
  args[0] = title.is_str() ? title : Value("");
  args[1] = items;
  // nil, false, "" and 0 all mean no all item.
  bool with_all = !(all.is_nil() || (all.is_bool() && !all.boolean()) || (all.is_str() && all.str().empty()) ||
                    (all.is_num() && all.num() == 0));
  if (with_all) args[3] = Value(xb::pl("░WSZYSTKIE"));
  args[4] = marks.is_str() ? marks : Value("");
  Value r = MYALERT(xb::Args(args.data(), args.size()));
  return r.num_or(0) > 0 ? args[4] : marks;
}

void register_alert() {
  using xb::Args;
  namespace r = xb::routines;
  r::define("MYALERT", [](Args a) { return MYALERT(a); });
  r::define("MYALERTBOX", [](Args a) {
    AlertBoxRequest q = internal::request_from(a);
    AlertBox b = MYALERTBOX(q);
    return Value(b.window);
  });
  // The routine's arguments are taken from slots 0, 4, 5 and 6.
  r::define("CHOOSER", [](Args a) { return CHOOSER(xb::arg(a, 0), xb::arg(a, 4), xb::arg(a, 5), xb::arg(a, 6)); });
  r::define("CHOOSED", [](Args a) { return Value(CHOOSED(xb::arg(a, 0).str_or(), xb::arg(a, 1))); });
  r::define("MYALCHSED", [](Args a) { return Value(CHOOSED(xb::arg(a, 0).str_or(), xb::arg(a, 1))); });
  r::define("PURECHOOSED", [](Args a) { return PURECHOOSED(xb::arg(a, 0).str_or(), xb::arg(a, 1)); });
  // PREPLABELS answers its first argument unchanged.
  r::define("PREPLABELS", [](Args a) { return xb::arg(a, 0); });
  r::define("MYALCHADD", [](Args a) {
    const Value& third = xb::arg(a, 2);
    // The third element is a deep copy, so later changes to the caller's value do not reach the
    // new array.
    return Value::array({xb::arg(a, 0), xb::arg(a, 1), third.deep_copy()});
  });
  // No routine fills the OK/Cancel position record, so the two tests answer
  // false (the look-up list calls them too).
  r::define("MOUSEINBTNOK", [](Args) { return Value(false); });
  r::define("MOUSEINBTNCANCEL", [](Args) { return Value(false); });
}

}  // namespace ui
