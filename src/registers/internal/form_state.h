// The form engine's state and the steps its files share (form_*.cpp):
// the two panes, the operation table, the command bar's labels, and what
// each subject offers the others.  Internal to src/registers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "dbf/status.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "registers/form_engine.h"
#include "registers/internal/common.h"
#include "registers/list_context.h"
#include "xbase/args.h"
#include "xbase/memvar.h"
#include "xbase/value.h"

namespace reg::form {

using xb::Value;
using internal::areas;
using internal::console;
using internal::last_key_esc;
using internal::mouse_code;
using internal::user_right;

struct Pane {
  int area = 0, order = 1;
  int top = 0, left = 0, bottom = 0, right = 0;
  int rows = 0, page = 0, last_row = 0;
  Value scope;
  CompiledText text;
  bool recycle = true, continuous = true;
  int line = 0, filled = 0;
  Value fields = Value::array();
  std::vector<int> shown;  // 0-based indexes of the displayed descriptors
  con::Cell mark_top{}, mark_bottom{};
  // The first record of a condition scope found by the last walk, good
  // while the command that walked runs (same moment, header record and
  // order): the scope's start and the top mark need no second walk.
  uint32_t home_recno = 0, home_link = 0;
  int home_order = 0;
  uint64_t home_epoch = 0;
  // The same for the last record, found by the walk back from the end.
  uint32_t end_recno = 0, end_link = 0;
  int end_order = 0;
  uint64_t end_epoch = 0;

  void compute_page() {
    page = rows > 0 ? std::max(0, (bottom - top + 1) / rows) : 0;
    last_row = top + page * rows - 1;
  }
};

struct Slot {
  Value before, def, after;
};

struct Engine {
  Pane p, n;
  Pane* cur = &p;
  bool running = false;
  bool refresh = false, std_print = false;
  int std_lines = 0;  // lines of the standard print running (PRNLINE)
  int present = 0;
  int command = 1;       // MW_K
  int last_command = 1;  // the last real command-bar position
  std::optional<int> pending;  // SETCOMMAND from a key callback
  bool menu_changed = false;
  bool slave = true;
  int mouse_steps = 0;
  std::array<Value, 10> labels;
  Value helps;  // the help identifiers of the ten commands
  std::array<Slot, kOpCount> ops;
  Value header_rect;
  Pane n_given;  // the header's window as the form was given it
  Value p_base, n_base;     // the scopes the form was given
  uint64_t epoch = 1;       // a new one at every command and every change
  std::string filter_text;  // the last condition typed under "Filtr"
  bool ops_ready = false;
  dbf::Status replaced;  // why the last default write of the fields failed
};

inline Engine& eng() {
  static Engine e;
  return e;
}

inline bool has_n() { return eng().n.area > 0; }
inline bool in_p() { return eng().cur == &eng().p; }

inline dbf::WorkArea* pane_area(Pane& pn) {
  dbf::WorkAreas* w = areas();
  if (!w || pn.area <= 0) return nullptr;
  dbf::WorkArea* a = w->area(pn.area);
  return a && a->in_use() ? a : nullptr;
}

inline void select(Pane& pn) {
  if (areas() && pn.area > 0) areas()->select(pn.area);
}

// The form's private variables (the command, the bar's place and spacing,
// the labels, the loop flags), read and set by name by the callbacks.
inline Value* form_var(const char* name) { return eng().running ? xb::memvar::find(name) : nullptr; }
inline void set_form_var(const char* name, Value v) {
  if (Value* p = form_var(name)) *p = std::move(v);
}
inline int form_int(const char* name, int dflt) {
  const Value* p = form_var(name);
  return p && p->is_num() ? int(p->num()) : dflt;
}

// Field descriptors.
inline Value elem(const Value& d, int e) {
  if (!d.is_array() || size_t(e) > d.items().size()) return Value();
  return d.items()[size_t(e - 1)];
}

inline bool positive_number(const Value& v) { return v.is_num() && std::round(v.num() * 10000) > 0; }

inline std::vector<int> displayed(const Value& fields) {
  std::vector<int> out;
  if (!fields.is_array()) return out;
  for (size_t i = 0; i < fields.items().size(); ++i)
    if (positive_number(elem(fields.items()[i], kColumn))) out.push_back(int(i));
  return out;
}

inline Value always_true() {
  return Value(xb::make_block([](xb::Args) { return Value(true); }));
}

// A column of the standard print: a displayed field of the items whose
// shown value is not empty.
struct PrintColumn {
  size_t field = 0;  // the descriptor's index in pane P's list
  int width = 0;
  std::string heading;
};

// An item of the bar: a label that fits, its column, its place in the label
// list and its help line (read when first shown).
struct BarItem {
  std::string label;
  int col = 0, position = 0;
  std::string help;
  Value record;
  bool loaded = false;
};

// The scope (form_scope.cpp).
Value scope_value(Pane& pn);
bool in_scope(Pane& pn);
bool home_known(Pane& pn, dbf::WorkArea* a);
bool end_known(Pane& pn, dbf::WorkArea* a);
bool scope_home(Pane& pn);
bool step(Pane& pn, int dir);
long steps(Pane& pn, long count);
void go_end(Pane& pn);

// The operation table (form_operations.cpp).
bool run_op(int op, std::vector<Value>& args);
// Runs an operation over the current field list and keeps what the
// callbacks made of it.
bool run_fields(int op, std::vector<Value> extra_before = {});
void set_flag(xb::Args a, bool v);
Value default_block(int op);
void d_assign(xb::Args a);
void d_close(xb::Args a);
void d_load(xb::Args a);
void inner_switch();
void fit_header(const Value& rect);

// Drawing (form_draw.cpp).
int record_row(Pane& pn, int line);
void load_values(Pane& pn);
std::string shown_text(const Value& d);
void display_record(Pane& pn, int row, const Value& fields);
void rek_disp(int row);
void show_mark(Pane& pn, bool top, bool on);
void save_marks(Pane& pn);
bool has_neighbour(Pane& pn, int dir);
void all_disp(Pane& pn);
void redisp_default();
void highlight();
void unhighlight();
void scroll(Pane& pn, int direction);
bool line_down(bool scroll_list);
bool line_up(bool scroll_list);

// Entry and writes (form_writes.cpp).
void d_get(xb::Args a);
// F_FRMINIGET: the entry fields of the current pane's displayed fields at
// record row `row`, each bound to its descriptor's value, without reading.
std::vector<con::GetPtr> make_gets(int row, const Value& fields);
// PRNLINE: a line of the standard print: pane P's values loaded, the line
// counted; answers the lines so far.
int PRNLINE();
void d_replace(xb::Args a);
void d_appe(xb::Args a);
void d_update(xb::Args a);
void d_dele(xb::Args a);
bool add_one();
bool FSUBGET(int row, int index);

// Group, filter, order (form_narrowing.cpp).
Value& base_scope(Pane& pn);
void d_group(xb::Args a);
void d_filter(xb::Args a);
void d_order(xb::Args a);
void d_miscell(xb::Args a);

// Print (form_print.cpp).
void PFWYDRUK();
void d_print(xb::Args a);
std::vector<PrintColumn> print_columns();
int F_FRMSTDPRINT(const Value& report, bool preview);
bool print_op(std::vector<Value>& args);

// Movement commands (form_moves.cpp).
void dp_home();
void dp_end();
void dp_down();
void dp_up();
void items_from_start(bool redraw);
bool frm_move(int count, bool down);
void next_previous(bool next);

// The command bar (form_bar.cpp).
Value labels_value();
std::vector<BarItem> bar_items(int col, int spacing, const Value& labels, const Value& helps);
int bar_choice(int row, int col, int spacing, const std::function<Value()>& labels_now, int* last, int current,
               const Value& helps);
// EWHANDLEMENU: the wait of the bar over items built by EWUSTMENU, drawn
// on `row`; `highlighted` is the highlighted item's position, in and out.
// Answers as EWCHOICE (a key callback's label changes are the caller's to
// show: it builds the items again).
int EWHANDLEMENU(const Value& items, int row, int* highlighted);
int choose();
void reset_labels();

// The run (form_engine.cpp).
Value window_value(const Pane& pn);
void F_FRMMHOME();
void bind_keys();
void unbind_keys();
void save_image();

}  // namespace reg::form
