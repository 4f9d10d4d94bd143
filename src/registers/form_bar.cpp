// The command bar EWCHOICE: labels, cursor keys, letters and the mouse
// turned into commands; the labels and their changes by name.

#include "registers/internal/form_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/keys.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "session/change_register.h"
#include "frame/trace_store.h"
#include "registers/dictionaries.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/record_register.h"
#include "registers/record_write.h"
#include "reports/call_print.h"
#include "reports/sprintsum.h"
#include "reports/wydruk.h"
#include "registers/register_stack.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/help.h"
#include "ui/macros.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace reg::form {

using xb::Value;

constexpr const char* kLabels[10] = {"Szukaj", "Następny", "Poprzedni", "Dopisz", "Aktualizuj",
                                     "Kasuj",  "Różne",    "Wydrukuj",  "F-spec", "Zakończ"};

// --- the command bar ----------------------------------------------------------------------

Value labels_value() {
  Value out = Value::array();
  for (const Value& l : eng().labels) out.items().push_back(l);
  return out;
}

// The labels changed: AM_K shows them.
void labels_changed() {
  eng().menu_changed = true;
  set_form_var("AM_K", labels_value());
}

std::vector<BarItem> bar_items(int col, int spacing, const Value& labels, const Value& helps) {
  std::vector<BarItem> out;
  if (!labels.is_array()) return out;
  int running = 0;
  for (size_t i = 0; i < labels.items().size(); ++i) {
    const Value& l = labels.items()[i];
    if (!l.is_str() || l.str().empty()) continue;
    // A label that no longer fits the line is not shown.
    if (running + int(l.str().size()) + spacing > 81 - col) continue;
    BarItem it;
    it.label = l.str();
    it.col = col + running;
    it.position = int(i) + 1;
    if (helps.is_array() && i < helps.items().size() && helps.items()[i].is_str())
      it.help = std::string(xb::alltrim(helps.items()[i].str()));
    running += int(l.str().size()) + spacing;
    out.push_back(std::move(it));
  }
  return out;
}

// The help record of an item, read from the help table when the item is
// first highlighted (keys typed ahead read none).
const Value& help_record(BarItem& it) {
  if (!it.loaded) {
    Value key(it.help);
    it.record = xb::routines::call(xb::rn::GETHELPITEM, xb::Args(&key, 1));
    it.loaded = true;
  }
  return it.record;
}

void show_help_line(BarItem& it) {
  Value record = help_record(it);
  xb::routines::call(xb::rn::DISPHELPLINE, xb::Args(&record, 1));
}

// A click of the active button over the current pane's list: its scroll
// marks step one line, a line below (above) the current one steps down (up)
// that many records.  0: the click was elsewhere.
int list_click(int row, int col) {
  Engine& e = eng();
  if (!e.running) return 0;
  Pane& pn = *e.cur;
  if (pn.page <= 1 || pn.rows <= 0) return 0;
  if (col == pn.right + 1 && row == pn.last_row) return 12;
  if (col == pn.right + 1 && row == pn.top) return 11;
  if (row < pn.top || row > pn.last_row || col < pn.left || col > pn.right) return 0;
  const int line = std::min((row - pn.top) / pn.rows, std::max(0, pn.filled - 1));
  if (line == pn.line) return 0;
  e.mouse_steps = std::abs(line - pn.line);
  return line > pn.line ? 21 : 20;
}

int item_at(const std::vector<BarItem>& items, int row, int bar_row, int col) {
  if (row != bar_row) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (col >= items[i].col && col < items[i].col + int(items[i].label.size())) return int(i);
  return -1;
}

// EWCHOICE: the command bar on row `row` from column `col`.  Answers the
// chosen label's position (1-10), 0 for Esc, or a movement code: 11 up, 12
// down, 13 Home, 14 End, 17 PgDn, 18 PgUp, 19 F2, 20/21 mouse steps up/down
// (their count in the form's mouse step count), 99 (or the code the
// callback set) after a key callback.  `last` is the highlighted position.
namespace {

// One run of the bar: its items, the highlighted one, and the answer once
// a key chose it.  Each key is taken by the console's modal loop.
class BarRun {
 public:
  // `items` as the labels give them; `rebuild` gives them again after a
  // key callback changed the labels.
  BarRun(int row, std::vector<BarItem> items, std::function<std::vector<BarItem>()> rebuild, int* last, int current)
      : row_(row), rebuild_(std::move(rebuild)), last_(last), items_(std::move(items)) {
    // After a movement code the last position of the bar stays highlighted.
    cur_ = index_of(current >= 1 && current <= 10 ? current : *last);
    if (cur_ < 0) cur_ = index_of(*last);
    if (cur_ < 0) cur_ = 0;
  }

  int run() {
    con::Console& c = console();
    const int old_mask = c.set_event_mask(con::INKEY_ALL);
    struct MaskBack {
      con::Console& c;
      int mask;
      ~MaskBack() { c.set_event_mask(mask); }
    } mask_back{c, old_mask};
    con::ModalLoop loop;
    loop.draw = [this] { before_key(); };
    loop.on_key = [this](const con::KeyEvent& k) { return on_key(k); };
    con::run_modal(c, loop);
    return answer_;
  }

 private:
  int index_of(int position) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].position == position) return int(i);
    return -1;
  }

  void draw() {
    con::Console& c = console();
    con::UpdateBatch batch(c);
    c.clear(row_, 0, row_, c.max_col());
    for (size_t i = 0; i < items_.size(); ++i)
      c.write_at(row_, items_[i].col, items_[i].label, ui::color_attr(int(i) == cur_ ? "C_I1" : "C_R1"));
  }

  void before_key() {
    draw();
    if (!items_.empty()) {
      *last_ = items_[size_t(cur_)].position;
      if (console().next_key().none()) show_help_line(items_[size_t(cur_)]);
    }
    ui::DISPMEMO();
  }

  con::Turn answer(int code) {
    answer_ = code;
    return con::Turn::End;
  }

  con::Turn chosen(int i) {
    if (items_.empty()) return answer(0);
    *last_ = items_[size_t(i)].position;
    return answer(items_[size_t(i)].position);
  }

  con::Turn on_mouse(const con::KeyEvent& k) {
    const int code = k.code;
    if (code == mouse_code("DODMOUSEBTNREV", con::K_RBUTTONDOWN)) {
      ui::SCANCONTEXT(k.row, k.col);
    } else if (code == mouse_code("DODMOUSEBTN", con::K_LBUTTONDOWN)) {
      if (const int move = list_click(k.wrow, k.wcol)) return answer(move);
      const int i = item_at(items_, k.wrow, row_, k.wcol);
      if (i >= 0) cur_ = i;
    } else if (code == mouse_code("DODMOUSEDBL", con::K_LDBLCLK)) {
      const int i = item_at(items_, k.wrow, row_, k.wcol);
      if (i >= 0) return chosen(i);
    } else if (code == mouse_code("DODMOUSEDBLREV", con::K_RDBLCLK)) {
      console().clear_keys();
      return chosen(cur_);
    }
    return con::Turn::Go;
  }

  // A key bound by the application: its callback runs, and the bar ends
  // with the code it set (99 when none).
  con::Turn bound_key(const xb::BlockPtr& b) {
    Engine& e = eng();
    ++e.epoch;
    e.pending.reset();
    Value arg(99);
    b->call(xb::Args(&arg, 1));
    const int result = e.pending ? *e.pending : int(arg.num_or(99));
    e.pending.reset();
    // A null key: what the callback left as the last key is not taken
    // for the user's.
    console().set_last_key(0);
    if (e.menu_changed) {
      e.menu_changed = false;
      items_ = rebuild_();
      cur_ = std::clamp(cur_, 0, std::max(0, int(items_.size()) - 1));
      draw();
    }
    return answer(result);
  }

  con::Turn on_key(const con::KeyEvent& k) {
    const int code = k.code;
    if (k.is_mouse()) return on_mouse(k);
    switch (code) {
      case con::K_ESC: return answer(0);
      case con::K_ENTER: return chosen(cur_);
      case con::K_F1:
        if (!items_.empty()) ui::DISPHELPTEXT(help_record(items_[size_t(cur_)]));
        return con::Turn::Go;
      case con::K_F2: return answer(19);
      case con::K_SH_F1:
        if (!items_.empty() && !items_[size_t(cur_)].help.empty()) {
          ui::EDITHELP(items_[size_t(cur_)].help);
          items_[size_t(cur_)].loaded = false;
        }
        return con::Turn::Go;
      default: break;
    }
    if (xb::BlockPtr b = console().bindings().find(code)) return bound_key(b);
    switch (code) {
      case con::K_UP: return answer(11);
      case con::K_DOWN: return answer(12);
      case con::K_HOME: return answer(13);
      case con::K_END: return answer(14);
      case con::K_PGUP: return answer(18);
      case con::K_PGDN: return answer(17);
      case con::K_LEFT:
      case con::K_RIGHT:
        if (!items_.empty()) {
          const int n = int(items_.size());
          cur_ = (cur_ + (code == con::K_RIGHT ? 1 : n - 1)) % n;
        }
        return con::Turn::Go;
      default: break;
    }
    if (code >= 32 && code <= 255) {
      const char want = xb::pl_upper(char(code));
      for (size_t i = 0; i < items_.size(); ++i)
        if (xb::pl_upper(items_[i].label[0]) == want) return chosen(int(i));
    }
    return con::Turn::Go;
  }

  const int row_;
  const std::function<std::vector<BarItem>()> rebuild_;
  int* last_;
  std::vector<BarItem> items_;
  int cur_ = 0;
  int answer_ = 0;
};

}  // namespace

int bar_choice(int row, int col, int spacing, const std::function<Value()>& labels_now, int* last, int current,
               const Value& helps) {
  spacing = spacing <= 0 ? 1 : spacing;
  auto build = [col, spacing, &labels_now, &helps] { return bar_items(col, spacing, labels_now(), helps); };
  return BarRun(row, build(), build, last, current).run();
}

// The items as EWUSTMENU gives them: {label, row offset, column, position,
// help line, help identifier, help loaded}.
std::vector<BarItem> items_of(const Value& items) {
  std::vector<BarItem> out;
  if (!items.is_array()) return out;
  for (const Value& v : items.items()) {
    if (!v.is_array() || v.items().size() < 4 || !v.items()[0].is_str() || v.items()[0].str().empty()) continue;
    const auto& it = v.items();
    BarItem b;
    b.label = it[0].str();
    b.col = int(it[2].num_or(0));
    b.position = int(it[3].num_or(0));
    if (it.size() > 5 && it[5].is_str()) b.help = std::string(xb::alltrim(it[5].str()));
    out.push_back(std::move(b));
  }
  return out;
}

int EWHANDLEMENU(const Value& items, int row, int* highlighted) {
  std::vector<BarItem> list = items_of(items);
  const int current = *highlighted;
  return BarRun(row, list, [list] { return list; }, highlighted, current).run();
}

// The form's command bar.
int choose() {
  Engine& e = eng();
  int last = e.last_command;
  const int code = bar_choice(
      menu_row(), form_int("MW_POCZ", 0), form_int("MW_ODST", 1), [] { return labels_value(); }, &last, e.command,
      e.helps);
  e.last_command = last;
  return code;
}

void reset_labels() {
  Engine& e = eng();
  for (int i = 0; i < 10; ++i) e.labels[size_t(i)] = Value(xb::pl(kLabels[i]));
  if (!user_right(4))
    for (int i : {3, 4, 5}) e.labels[size_t(i)] = Value(0);
}

int DELMENU(int position) {
  Engine& e = eng();
  if (position < 1 || position > 10) return e.command;
  e.labels[size_t(position - 1)] = Value(0);
  if (e.command >= position) e.command = std::max(1, e.command - 1);
  // Between forms the command may be Esc's 0.
  e.command = std::clamp(e.command, 1, 10);
  // The command must stay one the bar shows.
  if (!e.labels[size_t(e.command - 1)].is_str() || e.labels[size_t(e.command - 1)].str().empty())
    for (int i = 0; i < 10; ++i)
      if (e.labels[size_t(i)].is_str() && !e.labels[size_t(i)].str().empty()) {
        e.command = i + 1;
        break;
      }
  labels_changed();
  return e.command;
}

void RESTMENU(int position) {
  if (position < 1 || position > 10) return;
  eng().labels[size_t(position - 1)] = Value(xb::pl(kLabels[position - 1]));
  labels_changed();
}

Value PUTMENU(int position, const Value& label) {
  if (position < 1 || position > 10) return Value();
  Value old = eng().labels[size_t(position - 1)];
  if (label.is_str() || label.is_num()) eng().labels[size_t(position - 1)] = label;
  labels_changed();
  return old;
}

}  // namespace reg::form
