// Long on purpose for now: the form engine's scope, drawing, writes, print
// and command bar still share its state here; they move into rooms of one
// subject each (its state in one internal header) in the next restructuring.

#include "registers/form_engine.h"
#include "registers/form_parts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "console/console.h"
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

namespace {

constexpr const char* kLabels[10] = {"Szukaj", "Następny", "Poprzedni", "Dopisz", "Aktualizuj",
                                     "Kasuj",  "Różne",    "Wydrukuj",  "F-spec", "Zakończ"};
constexpr const char* kHelp[10] = {"_L_SZUKAJ", "_L_NASTĘPN", "_L_POPRZED", "_L_DOPISZ",  "_L_AKTUALI",
                                   "_L_KASUJ",  "_L_GRUPA",   "_L_WYDRUKU", "_L_F-SPEC", "_L_ZAKOŃCZ"};
constexpr uint8_t kMarkUp = 0xAE;    // «
constexpr uint8_t kMarkDown = 0xAF;  // »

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

Engine& eng() {
  static Engine e;
  return e;
}

con::Console& console() { return con::active_console(); }
dbf::WorkAreas* areas() { return dbf::WorkAreas::installed(); }

bool has_n() { return eng().n.area > 0; }
bool in_p() { return eng().cur == &eng().p; }

dbf::WorkArea* pane_area(Pane& pn) {
  dbf::WorkAreas* w = areas();
  if (!w || pn.area <= 0) return nullptr;
  dbf::WorkArea* a = w->area(pn.area);
  return a && a->in_use() ? a : nullptr;
}

void select(Pane& pn) {
  if (areas() && pn.area > 0) areas()->select(pn.area);
}

// The form's private variables (the command, the bar's place and spacing,
// the labels, the loop flags), read and set by name by the callbacks.
Value* form_var(const char* name) { return eng().running ? xb::memvar::find(name) : nullptr; }
void set_form_var(const char* name, Value v) {
  if (Value* p = form_var(name)) *p = std::move(v);
}
int form_int(const char* name, int dflt) {
  const Value* p = form_var(name);
  return p && p->is_num() ? int(p->num()) : dflt;
}

// --- field descriptors -----------------------------------------------------------------

Value elem(const Value& d, int e) {
  if (!d.is_array() || size_t(e) > d.items().size()) return Value();
  return d.items()[size_t(e - 1)];
}

bool positive_number(const Value& v) { return v.is_num() && std::round(v.num() * 10000) > 0; }

std::vector<int> displayed(const Value& fields) {
  std::vector<int> out;
  if (!fields.is_array()) return out;
  for (size_t i = 0; i < fields.items().size(); ++i)
    if (positive_number(elem(fields.items()[i], kColumn))) out.push_back(int(i));
  return out;
}

Value always_true() {
  return Value(xb::make_block([](xb::Args) { return Value(true); }));
}

// --- scope ------------------------------------------------------------------------------

Value scope_value(Pane& pn) {
  if (pn.scope.is_block()) return pn.scope.block()->call({});
  if (pn.scope.is_str() && !xb::alltrim(pn.scope.str()).empty()) {
    xb::eval::Expr* e = pn.text.of(pn.scope.str());
    return e ? e->eval() : Value("");
  }
  return Value("");
}

// Whether the current record of the pane's area is one of the scope whose
// value is `v`.
bool accepts(dbf::WorkArea* a, const Value& v) {
  if (!a || a->eof() || a->reccount() == 0) return false;
  if (v.is_bool()) return v.boolean();
  if (!v.is_str() || v.str().empty()) return true;
  dbf::Order* o = a->controlling();
  const Value key = o ? o->key_value() : Value();
  return key.is_str() && key.str().compare(0, v.str().size(), v.str()) == 0;
}

bool in_scope(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  if (!a || a->eof() || a->reccount() == 0) return false;
  return accepts(a, scope_value(pn));
}

// A walk over the records a condition scope rejects reads the table record
// by record (its cost is the records passed, up to the whole table): every
// kProgressEvery records it tells on the last row how far it got, and puts
// the row back when it ends.
class WalkProgress {
 public:
  static constexpr long kProgressEvery = 10000;
  WalkProgress() = default;
  WalkProgress(const WalkProgress&) = delete;
  WalkProgress& operator=(const WalkProgress&) = delete;
  ~WalkProgress() {
    if (shown_) console().restore(saved_);
  }
  void passed() {
    if (++count_ % kProgressEvery != 0) return;
    con::Console& c = console();
    if (!shown_) {
      saved_ = c.save(c.max_row(), 0, c.max_row(), c.max_col());
      shown_ = true;
    }
    const std::string text = xb::pl("Przeszukiwanie zakresu: przejrzano ") + std::to_string(count_) + xb::pl(" rekordów");
    c.write_at(c.max_row(), 0, xb::padr(text, c.max_col() + 1), ui::color_attr("C_K"));
    c.flush();
  }

 private:
  long count_ = 0;
  bool shown_ = false;
  con::SavedRect saved_;
};

// The record the items' scope depends on: the header's.
uint32_t scope_link(Pane& pn) {
  if (&pn != &eng().p || eng().n.area <= 0) return 0;
  dbf::WorkArea* n = pane_area(eng().n);
  return n ? n->recno() : 0;
}

bool home_known(Pane& pn, dbf::WorkArea* a) {
  return pn.home_recno != 0 && pn.home_epoch == eng().epoch && pn.home_order == a->order_number() &&
         pn.home_link == scope_link(pn);
}

bool end_known(Pane& pn, dbf::WorkArea* a) {
  return pn.end_recno != 0 && pn.end_epoch == eng().epoch && pn.end_order == a->order_number() &&
         pn.end_link == scope_link(pn);
}

bool scope_home(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  if (!a) return false;
  const Value v = scope_value(pn);
  if (v.is_bool() && home_known(pn, a) && a->go_to(pn.home_recno) && in_scope(pn)) return true;
  // A failure of the engine goes to the error handler (dbf::checked).
  if (v.is_str() && !v.str().empty() && a->controlling()) {
    xb::SettingsScope keep;
    xb::settings().soft_seek = false;
    dbf::checked("DBSEEK", [&] { return a->seek(v, false); });
  } else {
    dbf::checked("DBGOTOP", [&] { return a->go_top(); });
    WalkProgress progress;
    if (v.is_bool()) {
      while (!a->eof() && !in_scope(pn)) {
        progress.passed();
        if (!dbf::checked("DBSKIP", [&] { return a->skip(1); })) break;
      }
      if (!a->eof()) {
        pn.home_recno = a->recno();
        pn.home_link = scope_link(pn);
        pn.home_order = a->order_number();
        pn.home_epoch = eng().epoch;
      }
    }
  }
  if (a->eof()) eng().present = 0;
  return !a->eof();
}

// One record on (+1) or back (-1) within the scope; at its edge the record
// stays and the answer is false.
bool step(Pane& pn, int dir) {
  dbf::WorkArea* a = pane_area(pn);
  if (!a || a->eof()) return false;
  const uint32_t from = a->recno();
  WalkProgress progress;
  while (true) {
    if (!dbf::checked("DBSKIP", [&] { return a->skip(dir); }) || a->eof() || (dir < 0 && a->bof())) break;
    const Value v = scope_value(pn);
    if (accepts(a, v)) return true;
    // A key scope ends at the first record outside it; a condition is
    // walked over the records it rejects.
    if (!v.is_bool()) break;
    progress.passed();
  }
  // Back to the record the step left; it was read a moment ago.
  dbf::checked("DBGOTO", [&] { return a->go_to(from); });
  return false;
}

long steps(Pane& pn, long count) {
  long done = 0;
  const int dir = count < 0 ? -1 : 1;
  while (done != count && step(pn, dir)) done += dir;
  return done;
}

// The last record of the scope: one seek past the key prefix and a step
// back; without a scope the last record of the table; a condition scope is
// walked back from the end of the table until the condition holds.
void go_end(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  if (!a) return;
  const Value v = scope_value(pn);
  const uint32_t here = a->recno();
  if (v.is_str() && !v.str().empty() && a->controlling()) {
    xb::SettingsScope keep;
    dbf::checked("DBSEEK", [&] { return a->seek(Value(v.str() + std::string(1, '\xFF')), true); });
    if (a->eof()) dbf::checked("DBGOBOTTOM", [&] { return a->go_bottom(); });
    else dbf::checked("DBSKIP", [&] { return a->skip(-1); });
  } else if (v.is_bool() && end_known(pn, a) && a->go_to(pn.end_recno) && in_scope(pn)) {
    return;
  } else {
    dbf::checked("DBGOBOTTOM", [&] { return a->go_bottom(); });
    WalkProgress progress;
    while (!a->eof() && !a->bof() && !in_scope(pn)) {
      progress.passed();
      if (!dbf::checked("DBSKIP", [&] { return a->skip(-1); })) break;
    }
    if (v.is_bool() && in_scope(pn)) {
      pn.end_recno = a->recno();
      pn.end_link = scope_link(pn);
      pn.end_order = a->order_number();
      pn.end_epoch = eng().epoch;
    }
  }
  if (!in_scope(pn)) dbf::checked("DBGOTO", [&] { return a->go_to(here); });
}

void message_edge(bool at_end) {
  ui::UWAGA(at_end ? xb::pl("Koniec zbioru.") : xb::pl("Początek zbioru."), true, nullptr);
}

// --- the operation protocol --------------------------------------------------------------

bool first_flag(int op) { return op != kFind; }

Value call_block(const Value& b, std::vector<Value>& args, size_t from = 0) {
  if (!b.is_block()) return Value();
  return b.block()->call(xb::Args(args.data() + from, args.size() - from));
}

bool run_op(int op, std::vector<Value>& args) {
  Engine& e = eng();
  if (op <= 0 || op >= kOpCount || op == 3) return false;
  if (!e.ops_ready) CLEARBLOCK();
  const Slot slot = e.ops[size_t(op)];  // a callback may change the table
  std::vector<Value> full;
  full.reserve(args.size() + 2);
  full.push_back(Value(in_p()));
  for (Value& v : args) full.push_back(v);
  const bool image = op == kImage;
  if (!image) full.push_back(Value(first_flag(op)));
  call_block(slot.before, full);
  if (image || full.back().bool_or(false)) call_block(slot.def, full, 1);
  call_block(slot.after, full);
  for (size_t i = 0; i < args.size(); ++i) args[i] = full[i + 1];
  return image ? true : full.back().bool_or(false);
}

// Runs an operation over the current field list and keeps what the
// callbacks made of it.
bool run_fields(int op, std::vector<Value> extra_before = {}) {
  Pane& c = *eng().cur;
  std::vector<Value> args = std::move(extra_before);
  args.push_back(c.fields);
  const bool f = run_op(op, args);
  if (args.back().is_array()) c.fields = args.back();
  return f;
}

void set_flag(xb::Args a, bool v) {
  if (!a.empty()) a.back() = Value(v);
}

// --- drawing ------------------------------------------------------------------------------

int record_row(Pane& pn, int line) { return pn.page > 0 ? pn.top + line * pn.rows : 0; }

void load_values(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  if (!pn.fields.is_array()) return;
  for (Value& d : pn.fields.items()) {
    if (!d.is_array() || d.items().empty()) continue;
    const Value name = elem(d, kFieldName);
    Value v;
    // A name that is no field of the area shows nothing (NIL); a field that
    // cannot be read is raised as FIELDGET would raise it.
    const std::string field = name.is_str() ? std::string(xb::alltrim(name.str())) : std::string();
    if (a && !field.empty() && a->field_pos(field) >= 0) dbf::checked("FIELDGET", [&] { return a->get(field, v); });
    d.items()[0] = v;
  }
}

std::string shown_text(const Value& d) {
  const Value show = elem(d, kShow);
  const Value v = show.is_block() ? show.block()->call({}) : elem(d, kValue);
  if (v.is_nil()) return "";
  const Value pic = elem(d, kPicture);
  return xb::transform(v, pic.is_str() ? pic.str() : std::string_view());
}

void display_record(Pane& pn, int row, const Value& fields) {
  if (!fields.is_array()) return;
  for (int i : pn.shown) {
    if (size_t(i) >= fields.items().size()) continue;
    const Value& d = fields.items()[size_t(i)];
    const int col = int(elem(d, kColumn).num_or(0)) + int(elem(d, kLabel).str_or().size());
    console().write_at(row + int(elem(d, kRowOffset).num_or(0)), col, shown_text(d));
  }
}

void rek_disp(int row) {
  run_fields(kDisp, {Value(row)});
  std::vector<Value> args = {Value(row), eng().cur->fields};
  run_op(kSupDisp, args);
}

void put_cell(int row, int col, const con::Cell& cell) {
  console().write_at(row, col, std::string(1, char(cell.ch)), cell.attr);
}

void show_mark(Pane& pn, bool top, bool on) {
  if (pn.page <= 1) return;
  const int row = top ? pn.top : pn.last_row;
  if (on) console().write_at(row, pn.right + 1, std::string(1, char(top ? kMarkUp : kMarkDown)), ui::color_attr("C_I"));
  else put_cell(row, pn.right + 1, top ? pn.mark_top : pn.mark_bottom);
}

void save_marks(Pane& pn) {
  if (pn.page <= 1) return;
  const con::SavedRect t = console().save(pn.top, pn.right + 1, pn.top, pn.right + 1);
  const con::SavedRect b = console().save(pn.last_row, pn.right + 1, pn.last_row, pn.right + 1);
  if (!t.cells.empty()) pn.mark_top = t.cells.front();
  if (!b.cells.empty()) pn.mark_bottom = b.cells.front();
}

bool has_neighbour(Pane& pn, int dir) {
  dbf::WorkArea* a = pane_area(pn);
  if (!a) return false;
  const uint32_t here = a->recno();
  if (!step(pn, dir)) return false;
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  return true;
}

// F_FRMALLDISP: the page from the current record down.
void all_disp(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  console().clear(pn.top, pn.left, pn.last_row, pn.right);
  pn.filled = 0;
  if (!a || !in_scope(pn)) {
    pn.line = 0;
    show_mark(pn, true, false);
    show_mark(pn, false, false);
    return;
  }
  const uint32_t first = a->recno();
  // Nothing of the scope precedes the start the last walk found.
  const bool at_home = home_known(pn, a) && a->recno() == pn.home_recno;
  show_mark(pn, true, !at_home && has_neighbour(pn, -1));
  bool more = true;
  while (more && pn.filled < pn.page) {
    load_values(pn);
    rek_disp(record_row(pn, pn.filled));
    ++pn.filled;
    if (pn.filled < pn.page) more = step(pn, 1);
  }
  // Nothing of the scope follows the end the last walk found.
  const bool at_end = end_known(pn, a) && a->recno() == pn.end_recno;
  show_mark(pn, false, pn.filled >= pn.page && !at_end && has_neighbour(pn, 1));
  dbf::checked("DBGOTO", [&] { return a->go_to(first); });
}

// F_FRMREDISP over the current pane.
void redisp_default() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* a = pane_area(pn);
  pn.filled = 0;
  if (!a) return;
  if (pn.page > 0) {
    const uint32_t here = a->recno();
    if (!in_scope(pn)) {
      scope_home(pn);
      pn.line = 0;
    }
    const uint32_t current = a->recno();
    const long back = -steps(pn, -pn.line);
    pn.line = int(back);
    all_disp(pn);
    dbf::checked("DBGOTO", [&] { return a->go_to(in_scope(pn) ? current : here); });
    if (a->recno() != current) dbf::checked("DBGOTO", [&] { return a->go_to(current); });
  } else {
    if (&pn == &e.n) {
      select(e.p);
      scope_home(e.p);
      load_values(e.p);
      select(e.n);
    }
    if (in_scope(pn)) {
      load_values(pn);
      rek_disp(0);
    }
  }
  load_values(pn);
}

void highlight() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* a = pane_area(pn);
  if (a && a->bof()) dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  if (!in_scope(pn)) return;
  e.present = 1;
  const std::string old = ui::set_color_var("C_1");
  const int row = record_row(pn, pn.line);
  if (pn.page > 1) console().write_at(row, pn.left, ">");
  load_values(pn);
  set_form_var("WS_WYS", Value(true));
  rek_disp(row);
  set_form_var("WS_WYS", Value(false));
  console().set_color(old);
}

void unhighlight() {
  Pane& pn = *eng().cur;
  if (!in_scope(pn)) return;
  const int row = record_row(pn, pn.line);
  if (pn.page > 1) console().write_at(row, pn.left, " ");
  load_values(pn);
  rek_disp(row);
}

void scroll(Pane& pn, int direction) {
  if (pn.page <= 1) return;
  console().scroll(pn.top, pn.left, pn.last_row, pn.right, direction * pn.rows);
  show_mark(pn, direction < 0, true);
}

bool line_down(bool scroll_list) {
  Pane& pn = *eng().cur;
  if (!step(pn, 1)) {
    message_edge(true);
    return false;
  }
  if (++pn.line > std::max(0, pn.page - 1)) {
    pn.line = std::max(0, pn.page - 1);
    if (scroll_list) scroll(pn, 1);
  }
  return true;
}

bool line_up(bool scroll_list) {
  Pane& pn = *eng().cur;
  if (!step(pn, -1)) {
    message_edge(false);
    return false;
  }
  if (--pn.line < 0) {
    pn.line = 0;
    if (scroll_list) scroll(pn, -1);
    pn.filled = std::min(pn.page, pn.filled + 1);
  }
  return true;
}

// --- the engine's default operations ----------------------------------------------------

void d_current(xb::Args a) {
  load_values(*eng().cur);
  if (a.size() >= 2 && a[a.size() - 2].is_array()) a[a.size() - 2] = eng().cur->fields;
  set_flag(a, true);
}

void d_open(xb::Args a) {
  // (area, order, flag): the area is opened by the application or by the
  // catalogue; here it is put in order and on its first record.
  const int area = int(xb::arg(a, 0).num_or(0));
  dbf::WorkArea* w = areas() ? areas()->area(area) : nullptr;
  bool ok = w && w->in_use();
  if (ok) {
    const int order = int(xb::arg(a, 1).num_or(1));
    if (order > 0 && order <= w->order_count()) ok = bool(w->set_order(order));
    if (ok) dbf::checked("DBGOTOP", [&] { return w->go_top(); });
  }
  set_flag(a, ok);
}

void d_assign(xb::Args a) {
  // F_FRMINIT of each descriptor: ten elements, label "" and offset 0
  // when absent, the value from the table field.
  if (a.size() >= 2 && a[0].is_array()) {
    for (Value& d : a[0].items()) {
      if (!d.is_array()) continue;
      if (d.items().size() < 10) d.items().resize(10);
      if (!d.items()[kLabel - 1].is_str()) d.items()[kLabel - 1] = Value("");
      if (!d.items()[kRowOffset - 1].is_num()) d.items()[kRowOffset - 1] = Value(0);
    }
  }
  set_flag(a, true);
}

void d_draw(xb::Args a) {
  if (!a.empty() && a[0].is_array())
    for (const Value& d : a[0].items()) {
      const std::string label = elem(d, kLabel).str_or();
      if (!label.empty() && positive_number(elem(d, kColumn)))
        console().write_at(int(elem(d, kRowOffset).num_or(0)), int(elem(d, kColumn).num()), label);
    }
  set_flag(a, true);
}

void d_disp(xb::Args a) {
  display_record(*eng().cur, int(xb::arg(a, 0).num_or(0)), xb::arg(a, 1));
  set_flag(a, true);
}

void d_move(xb::Args a, bool down, bool scroll_list) {
  const bool ok = down ? line_down(scroll_list) : line_up(scroll_list);
  load_values(*eng().cur);
  set_flag(a, ok);
}

void d_home(xb::Args a) {
  Engine& e = eng();
  e.cur->line = 0;
  e.present = 1;
  scope_home(*e.cur);
  load_values(*e.cur);
  set_flag(a, true);
}

void d_end(xb::Args a) {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  go_end(pn);
  if (w && in_scope(pn) && pn.page > 0) {
    const uint32_t last = w->recno();
    pn.line = int(-steps(pn, -(pn.page - 1)));
    dbf::checked("DBGOTO", [&] { return w->go_to(last); });
  } else {
    pn.line = 0;
  }
  load_values(pn);
  set_flag(a, true);
}

void d_redisp(xb::Args a) {
  redisp_default();
  set_flag(a, true);
}

void d_nredisp(xb::Args a) {
  Engine& e = eng();
  if (has_n() && e.cur == &e.n) rek_disp(0);
  set_flag(a, true);
}

void inner_switch() {
  Engine& e = eng();
  e.cur = in_p() ? &e.n : &e.p;
  e.slave = in_p();
  select(*e.cur);
  load_values(*e.cur);
}

void d_tswitch(xb::Args a) {
  inner_switch();
  set_flag(a, true);
}

// F_USTWSP: the header's window fitted around the rectangle of the items.
void fit_header(const Value& rect) {
  Pane& n = eng().n;
  const Pane& given = eng().n_given;
  if (!rect.is_array() || rect.items().size() < 4) return;
  const auto& r = rect.items();
  const int rt = int(r[0].num_or(0)), rb = int(r[2].num_or(0));
  n.bottom = n.bottom <= rb ? std::min(rt - 1, given.bottom) : given.bottom;
  n.top = n.top >= rt ? std::max(rb + 1, given.top) : given.top;
  n.compute_page();
  n.line = std::clamp(n.line, 0, std::max(0, n.page - 1));
}

void d_switch(xb::Args a) {
  Engine& e = eng();
  if (!has_n()) {
    set_flag(a, false);
    return;
  }
  // Leaving the header: its window keeps clear of the items' rectangle.
  if (e.cur == &e.n && xb::arg(a, 1).is_array()) fit_header(xb::arg(a, 1));
  if (e.cur->page > 0 || e.cur == &e.n) {
    redisp_default();
    highlight();
  }
  inner_switch();
  save_marks(*e.cur);
  redisp_default();
  set_flag(a, true);
}

void d_close(xb::Args a) {
  const int area = int(xb::arg(a, 0).num_or(0));
  dbf::WorkArea* w = areas() && area > 0 ? areas()->area(area) : nullptr;
  bool ok = true;
  // Closing writes the record buffer out (and to the disk when the table
  // changed) before the table's locks go; a table only read is not synced.
  if (w && w->in_use()) ok = bool(w->close());
  set_flag(a, ok);
}

void d_find(xb::Args a) {
  Engine& e = eng();
  load_values(*e.cur);
  redisp_default();
  if (!in_p()) {
    select(e.p);
    scope_home(e.p);
    e.p.line = e.p.filled = 0;
    load_values(e.p);
    select(e.n);
  }
  set_flag(a, true);
}

Value trace_key(int area) { return Value("NFORM" + std::to_string(area)); }

void d_settrace(xb::Args a) {
  const int area = int(xb::arg(a, 0).num_or(0));
  dbf::WorkArea* w = areas() && area > 0 ? areas()->area(area) : nullptr;
  // The order goes with the key: a key means nothing in another order.
  if (w && w->in_use() && w->controlling() && !w->eof())
    frame::TR35SET(trace_key(area), Value::array({Value(w->order_number()), w->controlling()->key_value()}));
  set_flag(a, true);
}

void d_gettrace(xb::Args a) {
  const int area = int(xb::arg(a, 0).num_or(0));
  dbf::WorkArea* w = areas() && area > 0 ? areas()->area(area) : nullptr;
  if (!w || !w->in_use() || !frame::TR35EXIST(trace_key(area))) {
    set_flag(a, false);
    return;
  }
  const Value kept = frame::TR35GET(trace_key(area));
  if (!kept.is_array() || kept.items().size() < 2 || !kept.items()[0].is_num() ||
      !w->set_order(int(kept.items()[0].num()))) {
    set_flag(a, false);
    return;
  }
  const bool found = bool(w->seek(kept.items()[1], false)) && w->found();
  set_flag(a, found);
}

void d_load(xb::Args a) {
  // F_FRMLOAD: a new form starts from a clean state.
  Engine& e = eng();
  e.menu_changed = false;
  if (xb::arg(a, 0).is_num()) e.p.area = int(xb::arg(a, 0).num());
  if (xb::arg(a, 1).is_num()) e.n.area = int(xb::arg(a, 1).num());
  for (Pane* pn : {&e.p, &e.n}) {
    pn->line = pn->filled = 0;
    pn->shown.clear();
    pn->compute_page();
  }
  e.present = 0;
  e.refresh = false;
  e.std_print = false;
  set_flag(a, true);
}

void d_image(xb::Args a) {
  // (focus): the register image of the stack for the current pane.
  if (in_p()) {
    Value focus = xb::arg(a, 0);
    F_PGETIMAGE(&focus);
    if (!a.empty()) a[0] = focus;
  } else {
    F_NGETIMAGE();
  }
}

// --- entry and writes ---------------------------------------------------------------------

bool last_key_esc() { return console().last_key() == con::K_ESC; }

// Saves the menu line and the last row, puts them back at the end.
class Rows {
 public:
  Rows() : menu_(console().save(menu_row(), 0, menu_row(), console().max_col())),
           last_(console().save(console().max_row(), 0, console().max_row(), console().max_col())) {}
  ~Rows() {
    console().restore(last_);
    console().restore(menu_);
  }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

 private:
  con::SavedRect menu_, last_;
};

void escape_line(const char* text) {
  con::Console& c = console();
  c.clear(menu_row(), 0, menu_row(), c.max_col());
  c.write_at(menu_row(), 1, "Esc", ui::color_attr("C_I"));
  c.write_at(menu_row(), 4, xb::pl(text));
  c.clear(c.max_row(), 0, c.max_row(), c.max_col());
}

// F_FRMGET (row, mode, fields, flag): entry fields over the displayed
// descriptors' values, with their validation and pre-entry callbacks.
void d_get(xb::Args a) {
  const int row = int(xb::arg(a, 0).num_or(0));
  Value fields = xb::arg(a, 2);
  Pane& pn = *eng().cur;
  std::vector<con::GetPtr> gets;
  if (fields.is_array())
    for (int i : pn.shown) {
      if (size_t(i) >= fields.items().size() || !fields.items()[size_t(i)].is_array()) continue;
      Value& d = fields.items()[size_t(i)];
      if (d.items().size() < 10) d.items().resize(10);
      const Value pic = elem(d, kPicture);
      const int col = int(elem(d, kColumn).num_or(0)) + int(elem(d, kLabel).str_or().size());
      con::GetPtr g = con::GetField::make(row + int(elem(d, kRowOffset).num_or(0)), col,
                                          con::ref_binding(d.items()[0]), "aElem_frmc[1]",
                                          pic.is_str() ? pic.str() : std::string());
      const Value valid = elem(d, kValid), when = elem(d, kWhen);
      Value* place = &d.items()[0];
      auto wrap = [place](const Value& cb) -> xb::BlockPtr {
        if (!cb.is_block()) return {};
        return xb::make_block([cb, place](xb::Args) {
          Value v = *place;
          return Value(cb.block()->call(xb::Args(&v, 1)).bool_or(true));
        });
      };
      g->set_post_block(wrap(valid));
      g->set_pre_block(wrap(when));
      gets.push_back(g);
    }
  console().set_last_key(0);
  if (!gets.empty() && xb::arg(a, 3).bool_or(true)) ui::READMODAL(gets);
  if (a.size() >= 3) a[2] = fields;
  set_flag(a, !last_key_esc());
}

// F_FRMREPLACE (mode, fields, flag): each named field gets the write
// callback's value, or the descriptor's value.
void d_replace(xb::Args a) {
  dbf::WorkArea* w = pane_area(*eng().cur);
  const Value fields = xb::arg(a, 1);
  dbf::Status first = w ? dbf::Status::ok() : dbf::Status::error(xb::kGenNoTable, xb::pl("Obszar roboczy nie jest używany"));
  if (w && fields.is_array())
    for (const Value& d : fields.items()) {
      const Value name = elem(d, kFieldName);
      if (!name.is_str() || xb::alltrim(name.str()).empty()) continue;
      const Value write = elem(d, kWrite);
      const Value v = write.is_block() ? write.block()->call({}) : elem(d, kValue);
      dbf::Status s = w->put(xb::alltrim(name.str()), v);
      if (first && !s) first = std::move(s);
    }
  set_flag(a, first.is_ok());
  eng().replaced = std::move(first);
}

// The value a new record's field starts from: empty, of the field's type.
Value blank_like(const Value& v) {
  if (v.is_str()) return Value(std::string(v.str().size(), ' '));
  if (v.is_num()) return Value(0);
  if (v.is_bool()) return Value(false);
  return Value();
}

// The write operation (mode 1 add, 2 update) and the commit of every
// table: the first failure.  The application's callbacks may stand in for
// the default write; a write they refuse without a reason fails as such.
dbf::Status write_fields(int mode) {
  Engine& e = eng();
  e.replaced = dbf::Status::ok();
  if (!run_fields(kReplace, {Value(mode)})) {
    if (e.replaced) return dbf::Status::error(xb::kGenWrite, xb::pl("Nie zapisano pól rekordu"));
    return e.replaced;
  }
  return commit_tables();
}

// One record added (FSUBAPPE); false when the entry ended with Esc or the
// record could not be written (the user is told, the record taken back).
bool add_one() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w) return false;
  set_form_var("BLAD", Value(0));
  // A new record starts from empty values; the application's callbacks
  // (before "get") may copy the current record's values in.
  load_values(pn);
  for (Value& d : pn.fields.items())
    if (d.is_array() && !d.items().empty()) d.items()[0] = blank_like(d.items()[0]);
  const bool ok = run_fields(kGet, {Value(GETGETPOS()), Value(1)});
  if (!ok || last_key_esc()) return false;
  set_form_var("WSK_REPL", Value(false));
  if (!(pn.recycle ? tables::ADDRECALL(true) : tables::ADDREC(true))) return false;
  e.present = 1;
  ++e.epoch;
  session::Snapshot snap;
  session::REJZMIA_START(snap, 'D');
  // The record is written before its lock goes.
  const uint32_t recno = w->recno();
  const dbf::Status written = write_fields(1);
  const dbf::Status left = written ? dbf::Status::ok() : take_back(*w);
  dbf::checked("DBRUNLOCK", [&] { return w->unlock(recno); });
  if (!written) {
    tell_add_failure(written, left);
    redisp_default();
    return false;
  }
  session::REJZMIA_ZAP({}, 'D');
  set_form_var("WSK_REPL", Value(true));
  pn.line = 0;
  redisp_default();
  set_form_var("NUREK", Value(double(recno)));
  return true;
}

void d_appe(xb::Args a) {
  Engine& e = eng();
  Pane& pn = *e.cur;
  Rows rows;
  set_form_var("F", Value("D"));
  escape_line("- rezygnacja z dopisywania");
  const int line = pn.line;
  uint32_t added = 0;
  do {
    if (!add_one()) break;
    if (dbf::WorkArea* w = pane_area(pn)) added = w->recno();
  } while (pn.continuous && !last_key_esc());
  pn.line = line;
  dbf::WorkArea* w = pane_area(pn);
  if (w && added) {
    dbf::checked("DBGOTO", [&] { return w->go_to(added); });
    if (!in_scope(pn)) scope_home(pn);
    pn.line = pn.page > 0 ? std::min(pn.line, pn.page - 1) : 0;
  }
  if (e.refresh || in_p()) redisp_default();
  set_flag(a, added != 0);
}

void d_update(xb::Args a) {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  Rows rows;
  set_form_var("F", Value("A"));
  set_form_var("BLAD", Value(0));
  escape_line("- rezygnacja z aktualizacji");
  if (!w || !tables::LOCKREC(true, true)) {
    set_flag(a, false);
    return;
  }
  const uint32_t recno = w->recno();
  load_values(pn);
  const bool ok = run_fields(kGet, {Value(record_row(pn, pn.line)), Value(2)}) && !last_key_esc();
  if (ok) {
    ++eng().epoch;
    const RecordImage was(*w);
    session::Snapshot snap;
    session::REJZMIA_START(snap, 'A');
    const dbf::Status written = write_fields(2);
    session::ChangeList changes;
    session::REJZMIA_END(snap, changes);
    if (!written) (void)was.restore(*w);  // a table whose write failed keeps what it had
    dbf::checked("DBRUNLOCK", [&] { return w->unlock(recno); });
    if (written) {
      session::REJZMIA_ZAP(std::move(changes), 'A');
      set_form_var("WSK_REPL", Value(true));
    } else {
      tell_failure(xb::pl("Nie zapisano zmian rekordu."), written);
    }
    redisp_default();
    set_flag(a, written.is_ok());
    return;
  }
  dbf::checked("DBRUNLOCK", [&] { return w->unlock(recno); });
  set_flag(a, false);
}

void d_dele(xb::Args a) {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w || !tables::LOCKREC(true, true)) {
    set_flag(a, false);
    return;
  }
  const uint32_t recno = w->recno();
  bool deleted = false;
  // "Rezygnacja" is preselected: Enter alone deletes nothing.
  const Value choices = Value::array({Value("Kasowanie"), Value("Rezygnacja")});
  if (ui::VACHOICE(3, 65, choices, 2, Value(), nullptr) == 1) {
    const uint32_t next = step(pn, 1) ? w->recno() : 0;
    dbf::checked("DBGOTO", [&] { return w->go_to(recno); });
    const uint32_t previous = step(pn, -1) ? w->recno() : 0;
    dbf::checked("DBGOTO", [&] { return w->go_to(recno); });
    ++e.epoch;
    deleted = delete_current(*w);  // a record not deleted stays current
    dbf::checked("DBRUNLOCK", [&] { return w->unlock(recno); });
    if (!deleted || (next && w->go_to(next).is_ok() && in_scope(pn))) {
    } else if (previous && w->go_to(previous).is_ok() && in_scope(pn)) {
      pn.line = std::max(0, pn.line - 1);
    } else {
      e.present = 0;
      pn.line = 0;
      scope_home(pn);
    }
  } else {
    dbf::checked("DBRUNLOCK", [&] { return w->unlock(recno); });
  }
  set_flag(a, deleted);
}

// --- "Różne": group, filter, order ----------------------------------------------------------

// A one-line entry on the last row under `prompt`; false on Esc.
bool ask_text(const char* prompt, std::string* text) {
  con::Console& c = console();
  Rows rows;
  c.clear(c.max_row(), 0, c.max_row(), c.max_col());
  const std::string p = xb::pl(prompt);
  c.write_at(c.max_row(), 1, p);
  Value place(*text);
  con::GetPtr g = con::GetField::make(c.max_row(), 2 + int(p.size()), con::ref_binding(place), "NewS_F");
  console().set_last_key(0);
  ui::READMODAL({g});
  if (last_key_esc()) return false;
  *text = place.str_or();
  return true;
}

void tell(const std::string& cp852) { ui::KOMENT(cp852); }

// The scope the pane was given by the form (the items' link to their
// header); a group, filter or order narrows it and never replaces it.
Value& base_scope(Pane& pn) { return &pn == &eng().p ? eng().p_base : eng().n_base; }

void d_group(xb::Args a) {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  const Value base = base_scope(pn);
  Pane probe;
  probe.area = pn.area;
  probe.scope = base;
  const Value v = scope_value(probe);
  const Value now = scope_value(pn);
  if (!w || !v.is_str() || !now.is_str() || !w->controlling()) {
    set_flag(a, false);
    return;
  }
  // The entry holds what follows the given prefix, padded to the key.
  const Value key = w->controlling()->key_value();
  const size_t key_len = key.is_str() ? key.str().size() : 20;
  std::string rest = now.str().size() > v.str().size() ? now.str().substr(v.str().size()) : std::string();
  rest.resize(key_len > v.str().size() ? key_len - v.str().size() : 1, ' ');
  std::string prompt = "Wprowadź początek wyrażenia kluczowego";
  if (!ask_text(prompt.c_str(), &rest)) {
    set_flag(a, false);
    return;
  }
  const std::string suffix(xb::rtrim(rest));
  ++eng().epoch;
  pn.scope = Value(xb::make_block([base, suffix](xb::Args) {
    Pane probe;
    probe.scope = base;
    const Value b = scope_value(probe);
    return Value(b.str_or() + suffix);
  }));
  scope_home(pn);
  pn.line = 0;
  redisp_default();
  set_flag(a, true);
}

void d_filter(xb::Args a) {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  std::string text = eng().filter_text;
  text.resize(std::max<size_t>(60, text.size()), ' ');
  if (!w || !ask_text("Wprowadź warunek filtru", &text)) {
    set_flag(a, false);
    return;
  }
  const std::string cond(xb::alltrim(text));
  // A typed condition is data, never code: fields of the pane's table,
  // literals, operators and the pure functions only.
  xb::eval::CompileOptions o;
  o.restricted = true;
  xb::eval::CompileResult r = cond.empty() ? xb::eval::compile(".T.", o) : xb::eval::compile(cond, o);
  if (!r.ok()) {
    tell(xb::pl("Błędny warunek filtru: ") + r.error.description);
    set_flag(a, false);
    return;
  }
  Value probe;
  const std::optional<xb::Error> failed = xb::guarded([&] { probe = r.expr->eval(); });
  if (failed || !probe.is_bool()) {
    tell(xb::pl("Warunek filtru musi być wyrażeniem logicznym."));
    set_flag(a, false);
    return;
  }
  eng().filter_text = cond;
  ++eng().epoch;
  const Value base = base_scope(pn);
  const xb::eval::ExprPtr expr = r.expr;
  pn.scope = Value(xb::make_block([base, expr](xb::Args) {
    Pane probe_pane;
    probe_pane.scope = base;
    const Value b = scope_value(probe_pane);
    if (b.is_bool() && !b.boolean()) return Value(false);
    bool ok = false;
    // A record the condition cannot be evaluated on is not shown.
    if (xb::guarded([&] { ok = expr->eval().bool_or(false); })) return Value(false);
    return Value(ok);
  }));
  scope_home(pn);
  pn.line = 0;
  redisp_default();
  set_flag(a, true);
}

// F_FRMORDER (scope, orders, fields, flag): the key expressions of the open
// indexes; the chosen one becomes the order.  The items keep their header:
// a key prefix of the order the form was given becomes a condition on that
// order's key (walked record by record).
void d_order(xb::Args a) {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w || w->order_count() == 0) {
    set_flag(a, false);
    return;
  }
  Value labels = Value::array();
  for (int i = 1; i <= w->order_count(); ++i) labels.items().push_back(Value(w->order(i)->key_text()));
  const int chosen = ui::VACHOICE(3, 20, labels, std::max(1, w->order_number()),
                                  Value(xb::pl("Wybierz porządek wyświetlania:")), nullptr);
  if (chosen < 1) {
    set_flag(a, false);
    return;
  }
  const uint32_t here = w->recno();
  ++e.epoch;
  dbf::checked("ORDSETFOCUS", [&] { return w->set_order(chosen); });
  const Value base = base_scope(pn);
  const int given = pn.order;
  if (base.is_block() || (base.is_str() && !xb::alltrim(base.str()).empty())) {
    pn.scope = Value(xb::make_block([base, given, area = pn.area](xb::Args) {
      Pane probe;
      probe.area = area;
      probe.scope = base;
      const Value b = scope_value(probe);
      if (!b.is_str()) return b;
      if (b.str().empty()) return Value(true);
      dbf::WorkArea* wa = areas() ? areas()->area(area) : nullptr;
      dbf::Order* o = wa ? wa->order(given) : nullptr;
      const Value k = o ? o->key_value() : Value();
      return Value(k.is_str() && k.str().compare(0, b.str().size(), b.str()) == 0);
    }));
  } else {
    pn.scope = Value("");
  }
  dbf::checked("DBGOTO", [&] { return w->go_to(here); });
  if (!in_scope(pn)) scope_home(pn);
  pn.line = 0;
  redisp_default();
  set_flag(a, true);
}

void d_miscell(xb::Args a) {
  Pane& pn = *eng().cur;
  const bool text = scope_value(pn).is_str();
  const Value items = Value::array({Value(text ? "Grupa" : "Filtr"), Value(xb::pl("Porządek"))});
  const int chosen = ui::VACHOICE(3, 60, items, 1, Value(), nullptr);
  bool ok = false;
  if (chosen == 1) ok = run_fields(text ? kGroup : kFilter, {pn.scope});
  else if (chosen == 2) ok = run_fields(kOrder, {pn.scope, Value()});
  set_flag(a, ok);
}

// The register print: the report menu over the current table.
void PFWYDRUK() {
  const Value screen = ui::SSCREEN();
  rpt::WYDRUK(Value(), Value(), "");
  ui::RSCREEN(screen);
}

void d_print(xb::Args a) {
  PFWYDRUK();
  set_flag(a, true);
}

void d_true(xb::Args a) { set_flag(a, true); }

using Default = void (*)(xb::Args);

Value default_block(int op) {
  Default f = d_true;
  switch (op) {
    case kOpen: f = d_open; break;
    case kAssign: f = d_assign; break;
    case kLoad: f = d_load; break;
    case kCurrent: f = d_current; break;
    case kDraw: f = d_draw; break;
    case kDisp: f = d_disp; break;
    case kNext: f = [](xb::Args a) { d_move(a, true, true); }; break;
    case kPrevious: f = [](xb::Args a) { d_move(a, false, true); }; break;
    case kDown: f = [](xb::Args a) { d_move(a, true, true); }; break;
    case kUp: f = [](xb::Args a) { d_move(a, false, true); }; break;
    case kHome: f = d_home; break;
    case kEnd: f = d_end; break;
    case kImage: f = d_image; break;
    case kClose: f = d_close; break;
    case kNRedisp: f = d_nredisp; break;
    case kSwitch: f = d_switch; break;
    case kTSwitch: f = d_tswitch; break;
    case kRedisp: f = d_redisp; break;
    case kFind: f = d_find; break;
    case kGetTrace: f = d_gettrace; break;
    case kSetTrace: f = d_settrace; break;
    case kGet: f = d_get; break;
    case kReplace: f = d_replace; break;
    case kAppe: f = d_appe; break;
    case kUpdate: f = d_update; break;
    case kDele: f = d_dele; break;
    case kGroup: f = d_group; break;
    case kPrint: f = d_print; break;
    case kFilter: f = d_filter; break;
    case kOrder: f = d_order; break;
    case kMiscell: f = d_miscell; break;
    case kSupDisp: return Value();
    default: break;
  }
  return Value(xb::make_block([f](xb::Args a) {
    f(a);
    return Value();
  }));
}

// --- the standard print ---------------------------------------------------------------------

// A column of the standard print: a displayed field of the items whose
// shown value is not empty.
struct PrintColumn {
  size_t field = 0;  // the descriptor's index in pane P's list
  int width = 0;
  std::string heading;
};

std::vector<PrintColumn> print_columns() {
  Pane& p = eng().p;
  std::vector<PrintColumn> out;
  if (!p.fields.is_array()) return out;
  for (int i : p.shown) {
    if (size_t(i) >= p.fields.items().size()) continue;
    const Value& d = p.fields.items()[size_t(i)];
    // A column is as wide as the value shown now, and never narrower than
    // its table field: a display callback that trims its text would cut
    // the longer values of the other records.
    int width = int(shown_text(d).size());
    if (width <= 0) continue;
    const Value pic = elem(d, kPicture);
    if (const Value v = elem(d, kValue); !v.is_nil() && !elem(d, kFieldName).str_or().empty())
      width = std::max(width, int(xb::transform(v, pic.is_str() ? pic.str() : std::string_view()).size()));
    std::string heading = elem(d, kLabel).str_or();
    if (xb::alltrim(heading).empty()) heading = std::string(xb::alltrim(elem(d, kFieldName).str_or()));
    out.push_back({size_t(i), width, heading});
  }
  return out;
}

// The report object of the standard print: a summing report named and
// titled "Wydruk ewidencji ", the headings and their rule as the page
// header, one line per record of the columns' shown values (each line its
// own record's values: the callback loads them before the line is made).
// A column is its width and a blank, so the last one is a blank wider.
// The one place that builds it.
rpt::SPrintSumPtr std_report(const std::vector<PrintColumn>& cols, int* lines) {
  rpt::SPrintSumPtr o = rpt::SPRINTSUM(xb::make_block([lines](xb::Args a) {
    if (a.size() < 2 || a[1].is_nil()) return Value();
    load_values(eng().p);
    ++*lines;  // PRNLINE
    return Value();
  }));
  const std::string title = "Wydruk ewidencji ";
  o->set_name(title);
  o->RHEADER(Value::array({Value::array({Value(title)}), Value::array({Value(int(title.size()))})}), 1);
  Value cells = Value::array(), headings = Value::array(), widths = Value::array();
  int total = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t field = cols[i].field;
    cells.items().emplace_back(xb::make_block([field](xb::Args) {
      Pane& p = eng().p;
      return Value(field < p.fields.items().size() ? shown_text(p.fields.items()[field]) : std::string());
    }));
    headings.items().emplace_back(cols[i].heading);
    widths.items().emplace_back(cols[i].width + (i + 1 == cols.size() ? 1 : 0));
    total += cols[i].width + 1;
  }
  o->ADDPHEADER(Value::array({headings, widths}));
  o->ADDPHEADER(Value::array({Value::array({Value(std::string(size_t(total), '-'))}), Value::array({Value(total)})}));
  o->ADDLINE(Value::array({cells, widths}));
  return o;
}

// Runs the standard print over pane P's scope (a key prefix, or a condition
// tested on each record); answers the number of lines printed.
int run_std_print() {
  Engine& e = eng();
  dbf::WorkArea* w = pane_area(e.p);
  if (!w) return 0;
  dbf::WorkAreas* all = areas();
  const int selected = all->selected();
  select(e.p);
  const uint32_t here = w->recno();
  const std::vector<PrintColumn> cols = print_columns();
  int lines = 0;
  rpt::SPrintSumPtr o = std_report(cols, &lines);
  const Value v = scope_value(e.p);
  if (v.is_bool()) {
    Pane* p = &e.p;
    o->DBEXECUTE(Value(), Value(xb::make_block([p](xb::Args) { return Value(in_scope(*p)); })));
  } else {
    o->DBEXECUTE(v.is_str() && !v.str().empty() ? v : Value());
  }
  dbf::checked("DBGOTO", [&] { return w->go_to(here); });
  load_values(e.p);
  all->select(selected);
  return lines;
}

// F_FRMSTDPRINT (report, preview): the standard print through CALLPRINT.
int F_FRMSTDPRINT(const Value& report, bool preview) {
  const Value run = Value(xb::make_block([](xb::Args) { return Value(run_std_print()); }));
  return rpt::CALLPRINT(run, preview, report);
}

// The print operation: the print and preview callbacks of the report menu
// print the items in the standard layout.
bool print_op(std::vector<Value>& args) {
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("CZYM_DRUK") =
      Value(xb::make_block([](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), false)); }));
  xb::memvar::make_private("CZYM_PRZEG") =
      Value(xb::make_block([](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), true)); }));
  xb::memvar::make_private("NT") = Value("");
  return run_op(kPrint, args);
}

// A form left for another register: its image keeps both panes (the items'
// record and line, the header's record) and the pane that had the focus, so
// that it comes back where it was when the other register ends with Esc.
void save_image() {
  Engine& e = eng();
  Pane* const was = e.cur;
  ENDEWID(9, true);
  e.cur = &e.p;
  select(e.p);
  F_PSETIMAGE();
  if (has_n()) {
    e.cur = &e.n;
    select(e.n);
    F_NSETIMAGEEPILOG();
  }
  e.cur = was;
  select(*was);
  const Value image = SETIMAGE(Value());
  if (image.is_array() && image.items().size() >= 11) {
    Value changed = image.deep_copy();
    changed.items()[10] = Value(was == &e.n ? 2 : 1);
    SETIMAGE(changed);
  }
}

// --- helpers reached by name -----------------------------------------------------------------

Value window_value(const Pane& pn) {
  return Value::array({Value(pn.top), Value(pn.left), Value(pn.bottom), Value(pn.right)});
}

// F_FRMMHOME: the header on its first record, the items from the start of
// their scope, redrawn.
void F_FRMMHOME() {
  Engine& e = eng();
  if (!e.running) return;
  Pane* const was = e.cur;
  if (has_n()) {
    select(e.n);
    e.cur = &e.n;
    if (pane_area(e.n)) {
      e.n.line = 0;
      scope_home(e.n);
    }
    load_values(e.n);
    if (e.n.page == 0 && in_scope(e.n)) rek_disp(0);
  }
  select(e.p);
  e.cur = &e.p;
  e.p.line = e.p.filled = 0;
  scope_home(e.p);
  redisp_default();
  load_values(e.p);
  e.cur = was;
  select(*was);
}

// FSUBGET: the entry of one displayed descriptor (0-based) of the current
// pane at the record row `row`.
bool FSUBGET(int row, int index) {
  Pane& pn = *eng().cur;
  if (!pn.fields.is_array() || index < 0 || size_t(index) >= pn.fields.items().size()) return false;
  const std::vector<int> keep = pn.shown;
  pn.shown = {index};
  std::vector<Value> args = {Value(row), Value(2), pn.fields, Value(true)};
  d_get(xb::Args(args.data(), args.size()));
  pn.shown = keep;
  if (args[2].is_array()) pn.fields = args[2];
  return args[3].bool_or(false);
}

// --- movement commands --------------------------------------------------------------------

void dp_home() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w) return;
  steps(pn, -pn.line);
  if (step(pn, -1)) {
    run_fields(kHome);
    run_fields(kRedisp);
  } else if (!in_scope(pn)) {
    scope_home(pn);
  }
  pn.line = 0;
  load_values(pn);
}

void dp_end() {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w) return;
  const long below = std::max(0, pn.filled - 1 - pn.line);
  const long moved = steps(pn, below);
  if (moved == below && step(pn, 1)) {
    run_fields(kEnd);
    pn.filled = 0;
    run_fields(kRedisp);
  } else {
    pn.line += int(moved);
  }
  load_values(pn);
}

void dp_down() {
  Pane& pn = *eng().cur;
  if (pn.page <= 1) {
    if (steps(pn, 15) == 0) {
      message_edge(true);
      dp_end();
    }
    run_fields(kRedisp);
    return;
  }
  const int last = std::max(1, std::min(pn.page, pn.filled)) - 1;
  if (pn.line < last) {
    const long moved = steps(pn, last - pn.line);
    pn.line += int(moved);
    if (moved < last - pn.line + moved) {
      message_edge(true);
      dp_end();
    }
    return;
  }
  if (steps(pn, pn.page) == 0) {
    message_edge(true);
    dp_end();
    return;
  }
  run_fields(kRedisp);
}

void dp_up() {
  Pane& pn = *eng().cur;
  if (pn.page <= 1) {
    if (steps(pn, -15) == 0) {
      message_edge(false);
      dp_home();
    }
    pn.line = 0;
    run_fields(kRedisp);
    return;
  }
  if (pn.line > 0) {
    steps(pn, -pn.line);
    pn.line = 0;
    return;
  }
  if (steps(pn, -pn.page) == 0) {
    message_edge(false);
    dp_home();
    return;
  }
  pn.line = 0;
  run_fields(kRedisp);
  pn.filled = pn.page;
}

// After a move in the header: the items from the start of their scope.
void items_from_start(bool redraw) {
  Engine& e = eng();
  select(e.p);
  e.p.filled = 0;
  e.p.line = 0;
  scope_home(e.p);
  load_values(e.p);
  if (redraw) {
    e.cur = &e.p;
    redisp_default();
    e.cur = &e.n;
  }
  select(e.n);
}

bool frm_move(int count, bool down) {
  Engine& e = eng();
  bool flag = false;
  for (int i = 0; i < count; ++i) {
    dbf::WorkArea* w = pane_area(*e.cur);
    if (!w || (down ? w->eof() : w->bof())) break;
    flag = run_fields(down ? kDown : kUp);
    if (!in_p()) {
      items_from_start(e.refresh);
    }
  }
  return flag;
}

void next_previous(bool next) {
  Engine& e = eng();
  if (!has_n()) {
    run_fields(next ? kNext : kPrevious);
    return;
  }
  const bool p_was = in_p();
  if (p_was) {
    run_fields(kTSwitch);
    if (e.header_rect.is_array()) fit_header(e.header_rect);
  }
  unhighlight();
  run_fields(next ? kNext : kPrevious);
  highlight();
  select(e.p);
  e.p.filled = 0;
  scope_home(e.p);
  load_values(e.p);
  e.p.line = 0;
  e.cur = &e.p;
  if (e.refresh || p_was) {
    run_fields(kRedisp);
    dp_home();
  }
  if (!p_was) inner_switch();
}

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

// An item of the bar: a label that fits, its column, its place in the label
// list and its help line (read when first shown).
struct BarItem {
  std::string label;
  int col = 0, position = 0;
  std::string help;
  Value record;
  bool loaded = false;
};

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

int mouse_code(const char* var, int dflt) {
  const Value* v = xb::memvar::find(var);
  return v && v->is_num() ? int(v->num()) : dflt;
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
int bar_choice(int row, int col, int spacing, const std::function<Value()>& labels_now, int* last, int current,
               const Value& helps) {
  Engine& e = eng();
  con::Console& c = console();
  if (spacing <= 0) spacing = 1;
  std::vector<BarItem> items = bar_items(col, spacing, labels_now(), helps);
  auto index_of = [&items](int position) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].position == position) return int(i);
    return -1;
  };
  // After a movement code the last position of the bar stays highlighted.
  int cur = index_of(current >= 1 && current <= 10 ? current : *last);
  if (cur < 0) cur = index_of(*last);
  if (cur < 0) cur = 0;
  const int old_mask = c.set_event_mask(con::INKEY_ALL);
  struct MaskBack {
    con::Console& c;
    int mask;
    ~MaskBack() { c.set_event_mask(mask); }
  } mask_back{c, old_mask};
  auto draw = [&] {
    con::UpdateBatch batch(c);
    c.clear(row, 0, row, c.max_col());
    for (size_t i = 0; i < items.size(); ++i)
      c.write_at(row, items[i].col, items[i].label, ui::color_attr(int(i) == cur ? "C_I1" : "C_R1"));
  };
  auto chosen = [&](int i) {
    if (items.empty()) return 0;
    *last = items[size_t(i)].position;
    return items[size_t(i)].position;
  };
  while (true) {
    draw();
    if (!items.empty()) {
      *last = items[size_t(cur)].position;
      if (c.next_key().none()) show_help_line(items[size_t(cur)]);
    }
    ui::DISPMEMO();
    const con::KeyEvent k = c.read_key();
    const int code = k.code;
    if (k.is_mouse()) {
      if (code == mouse_code("DODMOUSEBTNREV", con::K_RBUTTONDOWN)) {
        ui::SCANCONTEXT(k.row, k.col);
      } else if (code == mouse_code("DODMOUSEBTN", con::K_LBUTTONDOWN)) {
        if (const int move = list_click(k.wrow, k.wcol)) return move;
        const int i = item_at(items, k.wrow, row, k.wcol);
        if (i >= 0) cur = i;
      } else if (code == mouse_code("DODMOUSEDBL", con::K_LDBLCLK)) {
        const int i = item_at(items, k.wrow, row, k.wcol);
        if (i >= 0) return chosen(i);
      } else if (code == mouse_code("DODMOUSEDBLREV", con::K_RDBLCLK)) {
        c.clear_keys();
        return chosen(cur);
      }
      continue;
    }
    switch (code) {
      case con::K_ESC: return 0;
      case con::K_ENTER: return chosen(cur);
      case con::K_F1:
        if (!items.empty()) ui::DISPHELPTEXT(help_record(items[size_t(cur)]));
        continue;
      case con::K_F2: return 19;
      case con::K_SH_F1:
        if (!items.empty() && !items[size_t(cur)].help.empty()) {
          ui::EDITHELP(items[size_t(cur)].help);
          items[size_t(cur)].loaded = false;
        }
        continue;
      default: break;
    }
    if (xb::BlockPtr b = c.bindings().find(code)) {
      ++e.epoch;
      e.pending.reset();
      Value arg(99);
      b->call(xb::Args(&arg, 1));
      const int result = e.pending ? *e.pending : int(arg.num_or(99));
      e.pending.reset();
      // A null key: what the callback left as the last key is not taken
      // for the user's.
      c.set_last_key(0);
      if (e.menu_changed) {
        e.menu_changed = false;
        items = bar_items(col, spacing, labels_now(), helps);
        cur = std::clamp(cur, 0, std::max(0, int(items.size()) - 1));
        draw();
      }
      return result;
    }
    switch (code) {
      case con::K_UP: return 11;
      case con::K_DOWN: return 12;
      case con::K_HOME: return 13;
      case con::K_END: return 14;
      case con::K_PGUP: return 18;
      case con::K_PGDN: return 17;
      case con::K_LEFT:
      case con::K_RIGHT:
        if (!items.empty()) {
          const int n = int(items.size());
          cur = (cur + (code == con::K_RIGHT ? 1 : n - 1)) % n;
        }
        continue;
      default: break;
    }
    if (code >= 32 && code <= 255) {
      const char want = xb::pl_upper(char(code));
      for (size_t i = 0; i < items.size(); ++i)
        if (xb::pl_upper(items[i].label[0]) == want) return chosen(int(i));
    }
  }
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

// --- entry --------------------------------------------------------------------------------

void bind_keys() {
  ui::ZER_DEF_KLAW();
  SET_T();
}
void unbind_keys() {
  console().bindings().unbind(con::K_F10);
  UNSET_T();
  ui::CZYT_DEF_KLAW();
}

bool user_right(int level) {
  if (!xb::routines::exists(xb::rn::USER_RIGHT)) return true;
  std::vector<Value> args = {Value(level)};
  return xb::routines::call(xb::rn::USER_RIGHT, xb::Args(args.data(), args.size())).bool_or(false);
}

// Whatever way the form ends: both tables closed (the record written
// before its lock goes), the operation table back to its defaults, the key
// bindings as they were, the form mode as before.
class FormGuard {
 public:
  FormGuard() : keys_(console().bindings().save_range(INT_MIN / 2, INT_MAX / 2)), mode_(SETNFORM(true)) {
    eng().running = true;
  }
  ~FormGuard() {
    Engine& e = eng();
    for (Pane* pn : {&e.p, &e.n})
      if (pn->area > 0) {
        std::vector<Value> a = {Value(pn->area), Value(true)};
        d_close(xb::Args(a.data(), a.size()));
      }
    CLEARBLOCK();
    console().bindings().restore_range(INT_MIN / 2, INT_MAX / 2, keys_);
    SETNFORM(mode_);
    e.running = false;
  }
  FormGuard(const FormGuard&) = delete;
  FormGuard& operator=(const FormGuard&) = delete;

 private:
  con::KeyBindings::Saved keys_;
  bool mode_;
};

// The key help of a two-pane form tells about F2, once: a help text that
// already has the line is left as it is.
void add_switch_help() {
  const std::string line1 = xb::pl("F2        przełączanie aktywnej części ewidencji między część nagłówkową,");
  const std::string line2 = xb::pl("          a część specyfikacji");
  const Value kept = ui::HLPGET("KLAWISZEFUNKCYJNE");
  std::string text = kept.is_str() ? kept.str() : std::string();
  if (text.find(line1) != std::string::npos) return;
  const std::string add = std::string(76, '\xC4') + "\r\n" + line1 + "\r\n" + line2 + "\r\n";
  const size_t eol = text.find("\r\n");
  if (eol == std::string::npos) text += (text.empty() ? "" : "\r\n") + add;
  else text.insert(eol + 2, add);
  ui::HLPPUT(Value("KLAWISZEFUNKCYJNE"), Value(text));
}

void assign_pane(Pane& pn) {
  std::vector<Value> args = {pn.fields};
  run_op(kAssign, args);
  pn.fields = args[0].is_array() ? args[0] : Value::array();
  pn.shown = displayed(pn.fields);
  for (Value& d : pn.fields.items()) {
    if (!d.is_array()) continue;
    if (d.items().size() < 10) d.items().resize(10);
    if (!d.items()[kValid - 1].is_block()) d.items()[kValid - 1] = always_true();
    if (!d.items()[kWhen - 1].is_block()) d.items()[kWhen - 1] = always_true();
  }
  load_values(pn);
}

void position_pane(Pane& pn, int code, int* focus = nullptr) {
  select(pn);
  eng().cur = &pn;
  if (code == 1) {
    // A numeric focus is replaced by the pane the image saved.
    std::vector<Value> a = {focus ? Value(*focus) : Value()};
    run_op(kImage, a);
    if (focus && a[0].is_num()) *focus = int(a[0].num());
  } else if (code == 0 || code == 2) {
    std::vector<Value> a = {Value(pn.area), pn.scope};
    run_op(kGetTrace, a);
  } else {
    scope_home(pn);
  }
  if (!in_scope(pn)) {
    // A remembered position outside the scope: the order the form was
    // given and the start of the scope.
    if (dbf::WorkArea* w = pane_area(pn); w && pn.order > 0 && pn.order <= w->order_count())
      dbf::checked("ORDSETFOCUS", [&] { return w->set_order(pn.order); });
    scope_home(pn);
    pn.line = 0;
  }
  if (pn.page > 0) pn.line = std::clamp(pn.line, 0, pn.page - 1);
  else pn.line = 0;
}

// One command of the form: a position of the bar (1-9) or a movement code.
void dispatch(int k) {
  Engine& e = eng();
  switch (k) {
    case 19:
      if (has_n()) {
        std::vector<Value> a = {e.cur->fields, e.header_rect};
        run_op(kSwitch, a);
      }
      break;
    case 11: frm_move(1, false); break;
    case 12: frm_move(1, true); break;
    case 20:
      if (e.mouse_steps > 0) frm_move(e.mouse_steps, false);
      break;
    case 21:
      if (e.mouse_steps > 0) frm_move(e.mouse_steps, true);
      break;
    case 13:
    case 14:
    case 17:
    case 18:
      if (k == 13) dp_home();
      else if (k == 14) dp_end();
      else if (k == 17) dp_down();
      else dp_up();
      if (!in_p()) items_from_start(e.refresh);
      break;
    case 2:
    case 3: next_previous(k == 2); break;
    case 1: run_fields(kFind); break;
    case 4: run_fields(kAppe); break;
    case 5:
    case 6:
      if (in_scope(*e.cur)) run_fields(k == 5 ? kUpdate : kDele);
      if (k == 6) run_fields(kRedisp);
      break;
    case 7: run_fields(kMiscell, {e.cur->scope}); break;
    case 8:
      if (e.std_print) {
        std::vector<Value> a;
        print_op(a);
      } else {
        PFWYDRUK();
      }
      break;
    case 9: EWGRMACTIONS(); break;
    default: break;
  }
}

// Step 10: the trace and the tables (the guard closes them).
void return_trace_and_close() {
  Engine& e = eng();
  for (Pane* pn : {&e.p, &e.n})
    if (pn->area > 0) {
      select(*pn);
      std::vector<Value> a = {Value(pn->area)};
      run_op(kSetTrace, a);
      std::vector<Value> c = {Value(pn->area)};
      run_op(kClose, c);
    }
}

void run_form(const FormSpec& s, const std::function<void()>& menu_loop) {
  Engine& e = eng();
  // Step 2: form mode, load, open P, the help lines, open N, assign.
  {
    std::vector<Value> a = {Value(s.p_area), Value(s.n_area)};
    run_op(kLoad, a);
  }
  e.cur = &e.p;
  select(e.p);
  {
    std::vector<Value> a = {Value(s.p_area), Value(s.p_order)};
    run_op(kOpen, a);
  }
  if (has_n()) {
    add_switch_help();
    select(e.n);
    std::vector<Value> a = {Value(s.n_area), Value(s.n_order)};
    run_op(kOpen, a);
  }
  select(e.p);
  assign_pane(e.p);
  if (has_n()) {
    select(e.n);
    e.cur = &e.n;
    assign_pane(e.n);
    e.cur = &e.p;
    select(e.p);
  }
  // Step 3: the positions by the exit code.
  if (menu_loop) SETEXIT(1);
  const int code = SETEXIT(std::nullopt);
  if (has_n()) position_pane(e.n, code);
  // The items follow the header: their scope reads the header's record.
  int focus = s.focus;
  position_pane(e.p, code == 1 ? 1 : (code == 3 ? 3 : (code == 0 || code == 2 ? code : -1)), &focus);
  if (menu_loop) {
    // The window-menu variant starts once more from the remembered keys
    // (a register window coming back finds its records); a key not found
    // again leaves the position found above.
    for (Pane* pn : {&e.n, &e.p}) {
      dbf::WorkArea* w = pn->area > 0 ? pane_area(*pn) : nullptr;
      if (!w) continue;
      select(*pn);
      e.cur = pn;
      const uint32_t at = w->recno();
      const int order = w->order_number();
      std::vector<Value> a = {Value(pn->area), pn->scope};
      if (!run_op(kGetTrace, a) || !in_scope(*pn)) {
        dbf::checked("ORDSETFOCUS", [&] { return w->set_order(order); });
        dbf::checked("DBGOTO", [&] { return w->go_to(at); });
      }
    }
  }
  e.cur = &e.p;
  select(e.p);
  load_values(e.p);
  // Step 5: draw.
  auto draw_pane = [&](Pane& pn) {
    e.cur = &pn;
    select(pn);
    run_fields(kDraw);
    run_fields(kRedisp);
  };
  if (focus == 2 && has_n()) {
    draw_pane(e.p);
    draw_pane(e.n);
  } else {
    if (has_n()) {
      // Drawing a one-record header puts the items at the start of their
      // scope; the position found for them above is kept.
      dbf::WorkArea* w = pane_area(e.p);
      const uint32_t items_at = w ? w->recno() : 0;
      draw_pane(e.n);
      select(e.p);
      if (w && w->go_to(items_at) && !in_scope(e.p)) scope_home(e.p);
    }
    draw_pane(e.p);
  }
  save_marks(*e.cur);
  // Step 7: the command loop, or the menu bar's loop of the window-menu
  // variant (it runs the commands itself through run_command).
  if (menu_loop) {
    save_marks(*e.cur);
    menu_loop();
    return_trace_and_close();
    return;
  }
  // Step 7: the command loop.
  while (true) {
    ++e.epoch;
    if (e.command >= 1 && e.command <= 10) e.last_command = e.command;
    const con::CursorShape cursor = console().set_cursor(con::CursorShape::None);
    highlight();
    bind_keys();
    e.mouse_steps = 0;
    set_form_var("MW_K", Value(e.command));
    e.command = choose();
    set_form_var("MW_K", Value(e.command));
    unbind_keys();
    console().set_cursor(cursor);
    // A global key ended the bar without a command (WSK_KON false).
    if (Value* kon = form_var("WSK_KON"); kon && kon->is_bool() && !kon->boolean()) {
      *kon = Value(true);
      if (e.command == 99 || (e.command >= 1 && e.command <= 21)) continue;
      break;
    }
    set_form_var("WSK_REPL", Value(false));
    ++e.epoch;  // the user's command: the table may have changed meanwhile
    unhighlight();
    const int k = e.command;
    if (k == 10 || k == 0 || k == 23) {
      SETEXIT(k == 10 ? 0 : k == 0 ? 1 : 2);
      if (k == 23) save_image();
      break;
    }
    dispatch(k);
    if (!(k == 99 || (k >= 1 && k <= 21))) break;
  }
  return_trace_and_close();
}

void reset_labels() {
  Engine& e = eng();
  for (int i = 0; i < 10; ++i) e.labels[size_t(i)] = Value(xb::pl(kLabels[i]));
  if (!user_right(4))
    for (int i : {3, 4, 5}) e.labels[size_t(i)] = Value(0);
}

}  // namespace

// --- the engine's own routines for their names (form_parts.h) ---------------------------------

namespace parts {
namespace {

// Runs `f` on the current pane, with its scope replaced by `scope` for the
// call when one is given (a callback, or the value a scope answers).
template <class F>
auto with_scope(const Value& scope, F f) {
  Pane& pn = *eng().cur;
  struct Back {
    Pane& pn;
    Value kept;
    bool changed;
    ~Back() {
      if (!changed) return;
      pn.scope = kept;
      ++eng().epoch;
    }
  } back{pn, pn.scope, !scope.is_nil()};
  if (back.changed) {
    // A value (a key prefix or a logical) stands for a scope answering it.
    pn.scope = scope.is_block() ? scope : Value(xb::make_block([scope](xb::Args) { return scope; }));
    ++eng().epoch;
  }
  return f(pn);
}

}  // namespace

Value default_operation(int op) { return default_block(op); }
bool is_in_scope(const Value& scope) { return with_scope(scope, [](Pane& pn) { return in_scope(pn); }); }
bool scope_home(const Value& scope) { return with_scope(scope, [](Pane& pn) { return form::scope_home(pn); }); }
long skip(long n, const Value& scope) { return with_scope(scope, [n](Pane& pn) { return steps(pn, n); }); }
long skoki(int by) {
  Pane& pn = *eng().cur;
  long count = 0;
  while (by != 0 && in_scope(pn) && steps(pn, by) == by) ++count;
  return count;
}
int skend(int line, int page) {
  Pane& pn = *eng().cur;
  const long passed = steps(pn, std::max(0, page));
  go_end(pn);
  return int(std::max(0L, std::min<long>(page - 1, line + passed)));
}
void go_end() { form::go_end(*eng().cur); }
bool line_down(bool scroll_list) { return form::line_down(scroll_list); }
bool line_up(bool scroll_list) { return form::line_up(scroll_list); }
void scroll(int direction) { form::scroll(*eng().cur, direction < 0 ? -1 : 1); }
bool check_top() {
  const bool more = has_neighbour(*eng().cur, -1);
  show_mark(*eng().cur, true, more);
  return more;
}
bool check_bottom() {
  Pane& pn = *eng().cur;
  dbf::WorkArea* a = pane_area(pn);
  if (!a) return false;
  const uint32_t here = a->recno();
  const long below = steps(pn, std::max(0, pn.filled - 1 - pn.line));
  const bool more = below == std::max(0, pn.filled - 1 - pn.line) && pn.filled >= pn.page && has_neighbour(pn, 1);
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  show_mark(pn, false, more);
  return more;
}
void mark(bool top, bool on) { show_mark(*eng().cur, top, on); }
void highlight() { form::highlight(); }
void unhighlight() { form::unhighlight(); }
void all_disp() { form::all_disp(*eng().cur); }
void dp_home() { form::dp_home(); }
void dp_end() { form::dp_end(); }
void dp_down() { form::dp_down(); }
void dp_up() { form::dp_up(); }
void dp_step(bool next) {
  form::unhighlight();
  run_fields(next ? kNext : kPrevious);
  form::highlight();
}
bool frm_move(int count, bool down) { return form::frm_move(count, down); }
void fit_header(const Value& rect) { form::fit_header(rect); }
bool add_record() { return eng().cur->recycle ? tables::ADDRECALL(true) : tables::ADDREC(true); }
bool add_one() { return form::add_one(); }
Value fields() { return eng().cur->fields; }
std::vector<int> displayed(const Value& fields) { return form::displayed(fields); }
void init_descriptor(Value& d) {
  std::vector<Value> args = {Value::array({d}), Value(true)};
  d_assign(xb::Args(args.data(), args.size()));
  Pane one;
  one.area = eng().cur->area;
  one.fields = args[0];
  load_values(one);
  d = one.fields.items()[0];
}
Value bar(int col, int spacing, const Value& labels, const Value& helps) {
  Value out = Value::array();
  for (const BarItem& it : bar_items(col, std::max(1, spacing), labels, helps))
    out.items().push_back(Value::array(
        {Value(it.label), Value(0), Value(it.col), Value(it.position), Value(""), Value(it.help), Value(false)}));
  return out;
}
Value print_layout(bool with_items) {
  Value headings = Value::array(), widths = Value::array(), items = Value::array();
  for (const PrintColumn& c : print_columns()) {
    headings.items().emplace_back(c.heading);
    widths.items().emplace_back(c.width);
    const Value& d = eng().p.fields.items()[c.field];
    const Value pic = elem(d, kPicture);
    items.items().push_back(pic.is_str() ? Value::array({elem(d, kShow), pic}) : Value(shown_text(d)));
  }
  return with_items ? Value::array({headings, widths, items}) : Value::array({headings, widths});
}
std::string shown(const Value& descriptor) { return shown_text(descriptor); }
void frm_exit() {
  eng().command = 0;
  SETEXIT(1);
  set_form_var("MW_K", Value(0));
}

}  // namespace parts

FormSpec FormSpec::from_args(xb::Args a) {
  FormSpec s;
  auto num = [&](size_t i, int d) { return int(xb::arg(a, i).num_or(d)); };
  auto flag = [&](size_t i, bool d) { return xb::arg(a, i).is_bool() ? xb::arg(a, i).boolean() : d; };
  s.p_top = num(0, 0);
  s.p_left = num(1, 0);
  s.p_bottom = num(2, 0);
  s.p_right = num(3, 0);
  s.p_area = num(4, 0);
  s.p_order = num(5, 1);
  s.p_scope = xb::arg(a, 6);
  s.p_recycle = flag(7, true);
  s.p_rows = num(8, 0);
  s.help = xb::arg(a, 9);
  s.p_continuous = flag(10, true);
  s.n_top = num(11, 0);
  s.n_left = num(12, 0);
  s.n_bottom = num(13, 0);
  s.n_right = num(14, 0);
  s.n_area = num(15, 0);
  s.n_order = num(16, 1);
  s.n_scope = xb::arg(a, 17);
  s.n_recycle = flag(18, true);
  s.n_rows = num(19, 0);
  s.n_continuous = flag(20, true);
  s.focus = num(21, 0);
  s.header_rect = xb::arg(a, 22);
  return s;
}

bool form_running() { return eng().running; }

bool NFORM(const FormSpec& s, const std::function<void()>& menu_loop) {
  Engine& e = eng();
  if (e.running) {
    // The state is the whole process's: a second form would wipe the first.
    ui::KOMENT(xb::pl("Formularz jest już otwarty: drugiego nie można uruchomić."));
    return false;
  }
  auto set_pane = [](Pane& pn, int t, int l, int b, int r, int area, int order, const Value& scope, bool recycle,
                     int rows, bool continuous) {
    pn = Pane();
    pn.top = t, pn.left = l, pn.bottom = b, pn.right = r;
    pn.area = area, pn.order = order;
    pn.scope = scope.is_block() || scope.is_str() ? scope : Value("");
    pn.recycle = recycle;
    pn.continuous = continuous;
    pn.rows = std::max(0, rows);
    pn.compute_page();
  };
  set_pane(e.p, s.p_top, s.p_left, s.p_bottom, s.p_right, s.p_area, s.p_order, s.p_scope, s.p_recycle, s.p_rows,
           s.p_continuous);
  set_pane(e.n, s.n_top, s.n_left, s.n_bottom, s.n_right, s.n_area, s.n_order, s.n_scope, s.n_recycle, s.n_rows,
           s.n_continuous);
  e.cur = &e.p;
  e.n_given = e.n;
  e.p_base = e.p.scope;
  e.n_base = e.n.scope;
  e.header_rect = s.header_rect;
  ++e.epoch;
  e.pending.reset();
  e.command = e.last_command = 1;
  reset_labels();
  if (s.help.is_array()) {
    e.helps = s.help.deep_copy();
  } else {
    e.helps = Value::array();
    for (const char* h : kHelp) e.helps.items().push_back(Value(xb::pl(h)));
  }
  // The form's variables, visible by name to its callbacks.
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("MW_K") = Value(1);
  xb::memvar::make_private("WS_WYS") = Value(false);
  xb::memvar::make_private("MW_POCZ") = Value(0);
  xb::memvar::make_private("MW_ODST") = Value(1);
  xb::memvar::make_private("WSK_REPL") = Value(false);
  xb::memvar::make_private("WSK_KON") = Value(true);
  xb::memvar::make_private("AM_K") = labels_value();
  xb::memvar::make_private("F") = Value(" ");
  xb::memvar::make_private("BLAD") = Value(0);
  xb::memvar::make_private("NUREK") = Value(0);
  bool broken = false;
  {
    FormGuard guard;
    try {
      run_form(s, menu_loop);
    } catch (const FormExit&) {
      broken = true;
    }
  }
  if (broken && SETEXIT(std::nullopt) == 1) {
    console().clear_keys();
    (void)console().read_key();  // any key: it only acknowledges the end of the form
  }
  ui::CLEARCONTEXT(false);
  return true;
}

bool NFORM(const FormSpec& s) { return NFORM(s, {}); }

void run_command(int k) {
  Engine& e = eng();
  if (!e.running) return;
  e.mouse_steps = 0;
  unhighlight();
  if (k == 23) {
    SETEXIT(2);
    save_image();
  } else if (k >= 4 && k <= 6 && !e.labels[size_t(k - 1)].is_str()) {
    // The bar's items carry the right; a command reached another way is
    // refused the same.
    ui::alert(xb::pl("Brak uprawnień do wykonania funkcji."));
  } else {
    dispatch(k);
  }
  if (k >= 1 && k <= 10) e.last_command = k;
  highlight();
}

void SETNFORMKEYS() {
  static const std::pair<int, int> keys[] = {{con::K_UP, 11},   {con::K_DOWN, 12}, {con::K_HOME, 13},
                                             {con::K_END, 14},  {con::K_PGUP, 18}, {con::K_PGDN, 17},
                                             {con::K_F2, 19}};
  for (auto [key, code] : keys) {
    const int k = code;
    console().bindings().bind(key, xb::make_block([k](xb::Args) {
      run_command(k);
      return Value();
    }));
  }
}

Value BLCHANGE(int op, const Value& before, const Value& def, const Value& after) {
  Engine& e = eng();
  if (op <= 0 || op >= kOpCount || op == 3) return Value();
  if (!e.ops_ready) CLEARBLOCK();
  Slot& s = e.ops[size_t(op)];
  Value old = Value::array({s.before, s.def, s.after});
  Value b = before, d = def, a = after;
  if (before.is_array() && before.items().size() >= 3) {
    b = before.items()[0];
    d = before.items()[1];
    a = before.items()[2];
  }
  if (b.is_block()) s.before = b;
  if (d.is_block()) s.def = d;
  if (a.is_block()) s.after = a;
  return old;
}

void CLEARBLOCK() {
  Engine& e = eng();
  for (int op = 1; op < kOpCount; ++op) e.ops[size_t(op)] = Slot{Value(), default_block(op), Value()};
  e.ops_ready = true;
}

bool run(int op, std::vector<Value>& args) { return run_op(op, args); }

bool F_EXIT() {
  Engine& e = eng();
  e.command = 0;
  SETEXIT(1);
  if (e.running) throw FormExit{};
  return true;
}

int GETPOSITION() { return eng().cur->line; }
int SETPOSITION(std::optional<int> line) {
  const int old = eng().cur->line;
  if (line) eng().cur->line = std::max(0, *line);
  return old;
}
int GETEXIT() { return SETEXIT(std::nullopt); }
bool SETEXIT_checked(const Value& code, int* previous) {
  *previous = SETEXIT(std::nullopt);
  if (!code.is_num() || code.num() < 0 || code.num() > 3 || code.num() != std::floor(code.num())) {
    ui::KOMENT(xb::pl("Błędny parametr"));
    return false;
  }
  SETEXIT(int(code.num()));
  return true;
}
void SETCOMMAND(int code) {
  eng().pending = code;
  eng().command = code;
  set_form_var("MW_K", Value(code));
}
bool SETREFRESH(std::optional<bool> on) {
  const bool old = eng().refresh;
  if (on) eng().refresh = *on;
  return old;
}
bool SETSTDPRINT(std::optional<bool> on) {
  const bool old = eng().std_print;
  if (on) eng().std_print = *on;
  return old;
}
bool GETSLAVEAREA() { return eng().slave; }
int GETPAREA() { return eng().p.area; }
int GETNAREA() { return eng().n.area; }

int GETGETPOS() {
  Pane& pn = *eng().cur;
  if (pn.page <= 0) return 0;
  if (eng().present) {
    pn.line = std::min(pn.filled, pn.page);
    if (pn.line > pn.page - 1) {
      scroll(pn, 1);
      pn.line = pn.page - 1;
      show_mark(pn, true, true);
    }
  } else {
    pn.line = 0;
  }
  return pn.top + pn.line * pn.rows;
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

bool ISGZNUM(const Value& v) { return positive_number(v); }

void register_form_engine() {
  namespace r = xb::routines;
  r::define("NFORM", [](xb::Args a) { return Value(NFORM(FormSpec::from_args(a))); });
  r::define("SETNFORMKEYS", [](xb::Args) {
    SETNFORMKEYS();
    return Value();
  });
  r::define("BLCHANGE", [](xb::Args a) {
    return BLCHANGE(int(xb::arg(a, 0).num_or(0)), xb::arg(a, 1), xb::arg(a, 2), xb::arg(a, 3));
  });
  r::define("CLEARBLOCK", [](xb::Args) {
    CLEARBLOCK();
    return Value();
  });
  struct Wrapper {
    const char* name;
    int op;
  };
  // Each wrapper takes the operation's arguments and the flag last (by
  // reference) and answers the flag.
  for (Wrapper w : {Wrapper{"F_LOAD", kLoad}, {"F_OPEN", kOpen}, {"F_CLOSE", kClose}, {"F_ASSIGN", kAssign},
                    {"F_FIND", kFind}, {"F_SWITCH", kSwitch}, {"F_TSWITCH", kTSwitch}, {"F_SETTRACE", kSetTrace},
                    {"F_GETTRACE", kGetTrace}, {"F_IMAGE", kImage}, {"F_CURRENT", kCurrent}, {"F_DRAW", kDraw},
                    {"F_DISP", kDisp}, {"F_REDISP", kRedisp}, {"F_NREDISP", kNRedisp}, {"F_SUPDISP", kSupDisp},
                    {"F_PREVIOUS", kPrevious}, {"F_NEXT", kNext}, {"F_UP", kUp}, {"F_DOWN", kDown},
                    {"F_HOME", kHome}, {"F_END", kEnd}, {"F_APPE", kAppe}, {"F_UPDATE", kUpdate},
                    {"F_DELE", kDele}, {"F_GET", kGet}, {"F_REPLACE", kReplace}, {"F_GROUP", kGroup},
                    {"F_FILTER", kFilter}, {"F_ORDER", kOrder}, {"F_MISCELL", kMiscell}, {"F_PRINT", kPrint}}) {
    const int op = w.op;
    r::define(w.name, [op](xb::Args a) {
      // The caller's trailing flag is the protocol's own.
      std::vector<Value> args(a.begin(), a.end());
      if (op != kImage && !args.empty() && args.back().is_bool()) args.pop_back();
      const bool f = op == kPrint ? print_op(args) : run_op(op, args);
      for (size_t i = 0; i < args.size() && i < a.size(); ++i) a[i] = args[i];
      if (op != kImage && a.size() > args.size()) a[args.size()] = Value(f);
      return Value(f);
    });
  }
  r::define("F_EXIT", [](xb::Args) { return Value(F_EXIT()); });
  r::define("F_REKDISP", [](xb::Args a) {
    rek_disp(int(xb::arg(a, 0).num_or(0)));
    return Value(true);
  });
  r::define("GETPOSITION", [](xb::Args) { return Value(GETPOSITION()); });
  r::define("SETPOSITION", [](xb::Args a) {
    return Value(SETPOSITION(xb::arg(a, 0).is_num() ? std::optional<int>(int(xb::arg(a, 0).num())) : std::nullopt));
  });
  r::define("SETCOMMAND", [](xb::Args a) {
    if (xb::arg(a, 0).is_num()) SETCOMMAND(int(xb::arg(a, 0).num()));
    return Value();
  });
  r::define("GETEXIT", [](xb::Args) { return Value(GETEXIT()); });
  r::define("SETREFRESH", [](xb::Args a) {
    return Value(SETREFRESH(xb::arg(a, 0).is_bool() ? std::optional<bool>(xb::arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("GETSTDPRINT", [](xb::Args) { return Value(SETSTDPRINT(std::nullopt)); });
  r::define("SETSTDPRINT", [](xb::Args a) {
    return Value(SETSTDPRINT(xb::arg(a, 0).is_bool() ? std::optional<bool>(xb::arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("GETSLAVEAREA", [](xb::Args) { return Value(GETSLAVEAREA()); });
  r::define("GETPAREA", [](xb::Args) { return Value(GETPAREA()); });
  r::define("GETNAREA", [](xb::Args) { return Value(GETNAREA()); });
  r::define("GETGETPOS", [](xb::Args) { return Value(GETGETPOS()); });
  r::define("DELMENU", [](xb::Args a) { return Value(DELMENU(int(xb::arg(a, 0).num_or(0)))); });
  r::define("RESTMENU", [](xb::Args a) {
    RESTMENU(int(xb::arg(a, 0).num_or(0)));
    return Value();
  });
  r::define("PUTMENU", [](xb::Args a) { return PUTMENU(int(xb::arg(a, 0).num_or(0)), xb::arg(a, 1)); });
  r::define("ISGZNUM", [](xb::Args a) { return Value(ISGZNUM(xb::arg(a, 0))); });
  // EWCHOICE (row, column, spacing, labels, @last position, current, help
  // identifiers).
  r::define("EWCHOICE", [](xb::Args a) {
    int last = int(xb::arg(a, 4).num_or(1));
    const Value labels = xb::arg(a, 3);
    const int code = bar_choice(int(xb::arg(a, 0).num_or(menu_row())), int(xb::arg(a, 1).num_or(0)),
                                int(xb::arg(a, 2).num_or(1)), [labels] { return labels; }, &last,
                                int(xb::arg(a, 5).num_or(1)), xb::arg(a, 6));
    if (a.size() > 4) a[4] = Value(last);
    return Value(code);
  });
  r::define("F_FRMLOAD", [](xb::Args a) {
    std::vector<Value> args(a.begin(), a.end());
    args.resize(3);
    d_load(xb::Args(args.data(), args.size()));
    return Value(true);
  });
  // The remaining state by name.  A setter answers the previous value and
  // changes the state only when given a value of the right type.
  auto pane_of = [](char which) -> Pane& {
    Engine& e = eng();
    return which == 'P' ? e.p : which == 'N' ? e.n : *e.cur;
  };
  for (char which : {'C', 'P', 'N'}) {
    const std::string suffix = which == 'C' ? "" : std::string(1, which);
    // Window {top, left, bottom, right}; the setter takes its numbers.
    r::define("GETXY" + suffix, [pane_of, which](xb::Args) { return window_value(pane_of(which)); });
    r::define("SETXY" + suffix, [pane_of, which](xb::Args a) {
      Pane& pn = pane_of(which);
      const Value old = window_value(pn);
      const Value w = xb::arg(a, 0);
      if (w.is_array()) {
        int* sides[4] = {&pn.top, &pn.left, &pn.bottom, &pn.right};
        for (size_t i = 0; i < 4 && i < w.items().size(); ++i)
          if (w.items()[i].is_num()) *sides[i] = int(w.items()[i].num());
        pn.compute_page();
        pn.line = pn.page > 0 ? std::clamp(pn.line, 0, pn.page - 1) : 0;
        // The pane's window as given follows the application's change.
        if (&pn == &eng().n) eng().n_given = pn;
      }
      return old;
    });
    r::define("GETXIL" + suffix, [pane_of, which](xb::Args) { return Value(pane_of(which).page); });
    r::define("GETXWP" + suffix, [pane_of, which](xb::Args) { return Value(pane_of(which).top); });
    r::define("GETXWK" + suffix, [pane_of, which](xb::Args) { return Value(pane_of(which).bottom); });
    // The scope: a setter takes a callback only.
    r::define("GETS_F" + suffix, [pane_of, which](xb::Args) {
      if (which == 'C' && !eng().running) {
        ListContext* c = ListContext::current();
        return c ? c->get(Var::S_F) : Value();
      }
      return pane_of(which).scope;
    });
    r::define("SETS_F" + suffix, [pane_of, which](xb::Args a) {
      const Value v = xb::arg(a, 0);
      if (which == 'C' && !eng().running) {
        ListContext* c = ListContext::current();
        if (!c) return Value();
        const Value old = c->get(Var::S_F);
        if (v.is_block()) c->set(Var::S_F, v);
        return old;
      }
      Pane& pn = pane_of(which);
      const Value old = pn.scope;
      if (v.is_block()) {
        pn.scope = v;
        base_scope(pn) = v;
        ++eng().epoch;
      }
      return old;
    });
  }
  // Field lists: a copy each way.
  auto cargo = [](Pane& pn, const Value& v) {
    const Value old = pn.fields.deep_copy();
    if (v.is_array()) {
      pn.fields = v.deep_copy();
      pn.shown = displayed(pn.fields);
    }
    return old;
  };
  r::define("GETCARGO", [cargo](xb::Args a) { return cargo(*eng().cur, xb::arg(a, 0)); });
  r::define("GETCARGOP", [cargo](xb::Args a) { return cargo(eng().p, xb::arg(a, 0)); });
  r::define("GETCARGON", [cargo](xb::Args a) { return cargo(eng().n, xb::arg(a, 0)); });
  r::define("SETCARGO", [cargo](xb::Args a) { return cargo(*eng().cur, xb::arg(a, 0)); });
  for (const char* name : {"SETPCARGO", "SETCARGOP"})
    r::define(name, [cargo](xb::Args a) { return cargo(eng().p, xb::arg(a, 0)); });
  for (const char* name : {"SETNCARGO", "SETCARGON"})
    r::define(name, [cargo](xb::Args a) { return cargo(eng().n, xb::arg(a, 0)); });
  r::define("SETPAREA", [](xb::Args a) {
    const int old = eng().p.area;
    if (xb::arg(a, 0).is_num()) eng().p.area = int(xb::arg(a, 0).num());
    return Value(old);
  });
  r::define("SETNAREA", [](xb::Args a) {
    const int old = eng().n.area;
    if (xb::arg(a, 0).is_num()) eng().n.area = int(xb::arg(a, 0).num());
    return Value(old);
  });
  r::define("GETNFORM", [](xb::Args) { return Value(SETNFORM(std::nullopt)); });
  r::define("F_SETT", [](xb::Args) {
    bind_keys();
    return Value();
  });
  r::define("F_UNSETT", [](xb::Args) {
    unbind_keys();
    return Value();
  });
  r::define("F_FRMMHOME", [](xb::Args a) {
    F_FRMMHOME();
    if (a.size() >= 3) a[2] = Value(true);
    return Value(true);
  });
  // FRMVALID / FRMWHEN (value, value, callback, read argument): a missing
  // callback answers true, otherwise the callback's answer.
  for (const char* name : {"FRMVALID", "FRMWHEN"})
    r::define(name, [](xb::Args a) {
      const Value cb = xb::arg(a, 2);
      if (!cb.is_block()) return Value(true);
      Value v = xb::arg(a, 0);
      return Value(cb.block()->call(xb::Args(&v, 1)).bool_or(true));
    });
  // FSUBGET (row, descriptor position from 1): the entry of one field of
  // the current pane; answers false when it ended with Esc.
  r::define("FSUBGET", [](xb::Args a) {
    return Value(FSUBGET(int(xb::arg(a, 0).num_or(0)), int(xb::arg(a, 1).num_or(0)) - 1));
  });
  r::define("F_FRMSTDPRINT", [](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), xb::arg(a, 1).bool_or(false))); });
}

}  // namespace reg::form
