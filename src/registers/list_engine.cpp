/*
 * Runs a register or look-up list over the selected work area, reading all of its geometry and
 * state from the current ListContext. Scope tests (ISINSCOPE, ISE_F) decide membership, `step`
 * moves one accepted record and returns to the starting record at an edge, and everything else is
 * built on `step`. WYSCAL draws records through callback 1 and always ends on the record it
 * started from, so the movement routines first set the record and PR, then draw. The two globals
 * keep the menu row and the conjunction default between contexts.
 */
#include "registers/list_engine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "registers/internal/common.h"
#include "ui/colors.h"
#include "ui/status_line.h"
#include "xbase/cp852.h"
#include "xbase/ops.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace reg {

using xb::Value;

namespace {

using internal::console;

// The row MOUSEINESC tests; changed only through set_menu_row.
int g_menu_row = 0;
bool g_conj = false;


// A block scope is never empty; only NIL or blank text means "no scope".
bool empty_scope(const Value& scope) {
  return scope.is_nil() || (scope.is_str() && xb::alltrim(scope.str()).empty());
}

// The scope's value: a callback's answer, a text's value (NIL when the text
// does not compile).
Value scope_value(ListContext& c, const Value& scope) {
  if (scope.is_block()) return scope.block()->call({});
  if (!scope.is_str()) return Value();
  // Compiled once per distinct text through the context's scope_text.
  xb::eval::Expr* e = c.scope_text.of(scope.str());
  return e ? e->eval() : Value();
}

// Only a logical false rejects: a missing, blank or uncompilable E_F, or a non-logical answer,
// lets the record through.
bool filter_holds(ListContext& c) {
  const Value f = c.get(Var::E_F);
  if (!f.is_str() || xb::alltrim(f.str()).empty()) return true;
  xb::eval::Expr* e = c.filter_text.of(f.str());
  if (!e) return true;
  const Value v = e->eval();
  return v.is_bool() ? v.boolean() : true;
}

void show_mark(ListContext& c, bool top, bool on) {
  // A one-record page gets no marks.
  if (c.page() <= 1) return;
  show_scroll_mark(top ? c.top() : c.bottom(), c.right() + 1, top, on, top ? c.mark_top : c.mark_bottom);
}

bool has_neighbour(ListContext& c, int direction) {
  return neighbour_by(list_area(), [&c](int dir) { return step(c, dir); }, direction);
}

void clear_list(ListContext& c) {
  // Clears down to X_WKL, the last row of whole records, not to the window bottom X_WK.
  console().clear(c.top(), c.left(), c.num(Var::X_WKL), c.right());
}

}  // namespace

// Stops at the first refused step; n = 0 does nothing. For n = -3 with the edge two records back,
// the answer is -2.
long steps_by(const std::function<bool(int)>& step, long n) {
  long done = 0;
  const int dir = n < 0 ? -1 : 1;
  while (done != n && step(dir)) done += dir;
  return done;
}

bool neighbour_by(dbf::WorkArea* a, const std::function<bool(int)>& step, int direction) {
  if (!a) return false;
  const uint32_t here = a->recno();
  // A refused step has already left the record where it was, so only a success needs the return.
  if (!step(direction)) return false;
  // Back where the test started; the record was there a moment ago.
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  return true;
}

void show_scroll_mark(int row, int col, bool top, bool on, const con::Cell& under) {
  constexpr uint8_t kMarkUp = 0xAE;    // «
  constexpr uint8_t kMarkDown = 0xAF;  // »
  if (on) console().write_at(row, col, std::string(1, char(top ? kMarkUp : kMarkDown)), ui::color_attr("C_I"));
  else console().write_at(row, col, std::string(1, char(under.ch)), under.attr);
}

void edge_message(bool at_end) {
  ui::UWAGA(at_end ? xb::pl("Koniec zbioru.") : xb::pl("Początek zbioru."), true, nullptr);
}

dbf::WorkArea* list_area() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return nullptr;
  dbf::WorkArea& a = areas->selected_area();
  return a.in_use() ? &a : nullptr;
}

// Without a controlling order the key is NIL and goes to the equality branch. A string key is
// matched by prefix: key "KOWALSKI" with want "KOW" is inside. Other types compare with SET EXACT
// off, and the SettingsScope puts the setting back.
bool ISINSCOPE(ListContext& c, const Value& scope) {
  dbf::WorkArea* a = list_area();
  if (!a || a->eof()) return false;
  if (!empty_scope(scope)) {
    dbf::Order* o = a->controlling();
    const Value key = o ? o->key_value() : Value();
    const Value want = scope_value(c, scope);
    bool inside;
    if (key.is_str() && want.is_str()) inside = key.str().compare(0, want.str().size(), want.str()) == 0;
    else {
      xb::SettingsScope keep;
      xb::settings().exact = false;
      inside = xb::truth(xb::op_eq(key, want));
    }
    // Deleted records are rejected only when there is a scope.
    if (!inside || a->deleted()) return false;
  }
  // With no scope this reduces to the filter when SETCONJ is on, and to true otherwise.
  return !c.conj || filter_holds(c);
}

// Only a block scope is tested here. A text scope is bounded solely by SCOPEHOME's seek, after
// which the filter alone decides.
bool ISE_F(ListContext& c) {
  const Value scope = c.get(Var::S_F);
  if (scope.is_block()) return ISINSCOPE(c, scope);
  dbf::WorkArea* a = list_area();
  return a && !a->eof() && filter_holds(c);
}

bool in_register(ListContext& c) {
  dbf::WorkArea* a = list_area();
  return a && !a->eof() && ISE_F(c);
}

void SCOPEHOME(ListContext& c, const Value& scope) {
  dbf::WorkArea* a = list_area();
  if (!a) return;
  // A failure of the engine goes to the error handler (dbf::checked); a
  // key scope without an order leaves the area where it is.
  if (empty_scope(scope)) {
    // Soft seek is off for a block scope and follows SET SOFTSEEK for a text scope; a text that
    // does not compile goes to the top instead.
    dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  } else if (scope.is_block()) {
    if (a->controlling()) dbf::checked("DBSEEK", [&] { return a->seek(scope_value(c, scope), false); });
  } else if (xb::eval::Expr* e = c.scope_text.of(scope.str_or())) {
    if (a->controlling()) dbf::checked("DBSEEK", [&] { return a->seek(e->eval(), xb::settings().soft_seek); });
  } else {
    dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  }
  // Under SETCONJ this moves forward to the first accepted record and ends at EOF when there is
  // none.
  if (c.conj)
    while (!a->eof() && !ISE_F(c))
      if (!dbf::checked("DBSKIP", [&] { return a->skip(1); })) break;
}

bool step(ListContext& c, int direction) {
  dbf::WorkArea* a = list_area();
  if (!a || a->eof()) return false;
  const uint32_t from = a->recno();
  const bool moved = dbf::checked("DBSKIP", [&] { return a->skip(direction); });
  // A backward skip that lands on BOF counts as the edge, as does a failed DBSKIP.
  if (moved && !a->eof() && !(direction < 0 && a->bof()) && ISE_F(c)) return true;
  // Back to the record the step left; it was read a moment ago.
  dbf::checked("DBGOTO", [&] { return a->go_to(from); });
  return false;
}

long steps(ListContext& c, long n) {
  return steps_by([&c](int dir) { return step(c, dir); }, n);
}

// The page is whole records only, and at least one. Example: window rows 5..20 with X_LIN 3 gives
// 16/3 = 5 records, and X_WKL is 5 + 15 - 1 = 19, so row 20 stays unused.
void compute_page(ListContext& c) {
  const int lines = c.lines_per_record();
  const int il = std::max(1, (c.bottom() - c.top() + 1) / lines);
  c.set_num(Var::X_IL, il);
  c.set_num(Var::X_WKL, c.top() + il * lines - 1);
}

int line_row(ListContext& c, int line) { return c.top() + line * c.lines_per_record(); }

// The routine name is AM_P[n] joined to NT. It is cached per position and looked up again when the
// name changes or was not found before.
Value CONTROL(ListContext& c, int n, Value a, Value b, Value d) {
  if (n < 1 || n > 10) return Value();
  const Value names = c.get(Var::AM_P);
  if (!names.is_array() || size_t(n) > names.items().size()) return Value();
  const std::string name = names.items()[size_t(n - 1)].str_or() + c.text(Var::NT);
  auto& slot = c.callbacks[size_t(n - 1)];
  if (slot.first != name || !slot.second) slot = {name, xb::routines::find(xb::RoutineName::held(name))};
  if (!slot.second) return Value();
  std::vector<Value> args = {std::move(a), std::move(b), std::move(d), c.cargo};
  Value r = slot.second->call(xb::Args(args.data(), args.size()));
  // Whatever the callback left in its fourth argument becomes the new context record.
  c.cargo = args[3];
  return r;
}

// Draws up to `lines` records from `row`, starting `skip` records away. If those records cannot
// all be stepped, it draws from the current record instead and sets PR to 0; draw_page relies on
// this when fewer than PR records precede. It always ends on the record it started on.
void WYSCAL(ListContext& c, long skip, int row, int lines) {
  dbf::WorkArea* a = list_area();
  if (!a) return;
  const uint32_t remembered = a->recno();
  if (skip != 0 && steps(c, skip) != skip) {
    // The record was current a moment ago.
    dbf::checked("DBGOTO", [&] { return a->go_to(remembered); });
    c.set_line(0);
  }
  const int lines_per = c.lines_per_record();
  const int last_row = c.num(Var::X_WKL);
  int r = row, drawn = 0;
  bool ran_out = !in_register(c);
  // The top mark is decided only when drawing starts on the first row.
  if (!ran_out && row == c.top()) show_mark(c, true, has_neighbour(c, -1));
  while (!ran_out && drawn < lines && r <= last_row) {
    CONTROL(c, 1, Value(r), Value("S"), Value(false));
    ++drawn;
    r += lines_per;
    // Steps on only when another line is wanted, so the record after the last drawn one is never
    // visited here.
    if (drawn < lines && r <= last_row && !step(c, 1)) ran_out = true;
  }
  if (ran_out || r > last_row) {
    c.set_num(Var::PEL_STR, (row - c.top()) / lines_per + drawn);
    // The bottom mark is lit only when the page is full and a further record exists.
    show_mark(c, false, !ran_out && drawn > 0 && has_neighbour(c, 1));
  }
  if (a->recno() != remembered) dbf::checked("DBGOTO", [&] { return a->go_to(remembered); });
}

void draw_page(ListContext& c) {
  clear_list(c);
  c.set_num(Var::PEL_STR, 0);
  WYSCAL(c, -c.line(), c.top(), c.page());
  if (!in_register(c)) {
    show_mark(c, true, false);
    show_mark(c, false, false);
  }
}

void set_marks(ListContext& c) {
  dbf::WorkArea* a = list_area();
  if (!a || c.page() <= 1) return;
  if (!in_register(c)) {
    show_mark(c, true, false);
    show_mark(c, false, false);
    return;
  }
  const uint32_t here = a->recno();
  const long back = steps(c, -c.line());
  show_mark(c, true, back == -c.line() && has_neighbour(c, -1));
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  const int below = std::max(0, c.num(Var::PEL_STR) - 1 - c.line());
  const long ahead = steps(c, below);
  show_mark(c, false, ahead == below && c.num(Var::PEL_STR) >= c.page() && has_neighbour(c, 1));
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
}

// Highlights the current line: ">" in the left column on multi-record pages, then callback 1 with
// "Z" and true while WS_WYS is true. Off the register, a register calls callback 4 instead, and
// IL_REK 0 tells ZGAS_REK that there is nothing to unhighlight.
void ZAPL_REK(ListContext& c) {
  if (!in_register(c)) {
    if (c.kind() == ListContext::Kind::Register) CONTROL(c, 4);
    c.set_num(Var::IL_REK, 0);
    return;
  }
  c.set_num(Var::IL_REK, 1);
  con::Console& con = console();
  const std::string old = ui::set_color_var("C_1");  // KOLOR1
  const int row = line_row(c, c.line());
  if (c.page() > 1) con.write_at(row, c.left(), ">");
  c.set(Var::WS_WYS, Value(true));
  CONTROL(c, 1, Value(row), Value("Z"), Value(true));
  c.set(Var::WS_WYS, Value(false));
  con.set_color(old);
}

void ZGAS_REK(ListContext& c) {
  // Does nothing when nothing was highlighted.
  if (c.num(Var::IL_REK) == 0 || !in_register(c)) return;
  const int row = line_row(c, c.line());
  if (c.page() > 1) console().write_at(row, c.left(), " ");
  CONTROL(c, 1, Value(row), Value("Z"), Value(false));
}

void LDOWN(ListContext& c) {
  if (!step(c, 1)) {
    edge_message(true);
    return;
  }
  if (c.line() < c.page() - 1) {
    c.set_line(c.line() + 1);
    return;
  }
  // On the last line the list scrolls up by one record and the new record is drawn at the bottom;
  // PR stays and the top mark turns on, because a record has left the top.
  console().scroll(c.top(), c.left(), c.num(Var::X_WKL), c.right(), c.lines_per_record());
  WYSCAL(c, 0, line_row(c, c.page() - 1), 1);
  show_mark(c, true, true);
}

void LUP(ListContext& c) {
  if (!step(c, -1)) {
    edge_message(false);
    return;
  }
  if (c.line() > 0) {
    c.set_line(c.line() - 1);
    return;
  }
  // Read before the scroll, because the scroll pushes the last record off a full page.
  const bool was_full = c.num(Var::PEL_STR) >= c.page();
  console().scroll(c.top(), c.left(), c.num(Var::X_WKL), c.right(), -c.lines_per_record());
  WYSCAL(c, 0, c.top(), 1);
  c.set_num(Var::PEL_STR, std::min(c.page(), c.num(Var::PEL_STR) + 1));
  if (was_full) show_mark(c, false, true);
}

void LPGDN(ListContext& c) {
  const int page = c.page();
  if (page == 1) {
    // A one-record page jumps 15 records and redraws.
    if (steps(c, 15) == 0) edge_message(true);
    draw_page(c);
    return;
  }
  const int last = std::max(1, std::min(page, c.num(Var::PEL_STR))) - 1;
  if (c.line() < last) {
    c.set_line(c.line() + int(steps(c, last - c.line())));
    return;
  }
  const long moved = steps(c, page);
  if (moved == 0) {
    edge_message(true);
    // Already at the end: LEND settles the last page.
    LEND(c);
    return;
  }
  // The record reached goes on the last line; draw_page moves it up if fewer records precede it.
  c.set_line(page - 1);
  draw_page(c);
}

void LPGUP(ListContext& c) {
  const int page = c.page();
  if (page == 1) {
    if (steps(c, -15) == 0) edge_message(false);
    c.set_line(0);
    draw_page(c);
    return;
  }
  if (c.line() > 0) {
    steps(c, -c.line());
    c.set_line(0);
    return;
  }
  if (steps(c, -page) == 0) {
    edge_message(false);
    LHOME(c);
    return;
  }
  c.set_line(0);
  draw_page(c);
}

void LHOME(ListContext& c) {
  c.set_line(0);
  SCOPEHOME(c, c.get(Var::S_F));
  if (!in_register(c)) c.set_num(Var::IL_REK, 0);
  draw_page(c);
}

void LEND(ListContext& c) {
  dbf::WorkArea* a = list_area();
  if (!a) return;
  const Value scope = c.get(Var::S_F);
  // The last record of the register: a seek past the scope's keys and one
  // record back where the scope is a key prefix, the last record of the
  // table for no scope; a register kept by its filter alone is walked
  // forward from the current record.
  if (empty_scope(scope) && !c.conj) {
    // With no scope and no conjunction, goes to the table's end, then back over the records the
    // filter rejects.
    dbf::checked("DBGOBOTTOM", [&] { return a->go_bottom(); });
    while (!a->eof() && !a->bof() && !ISE_F(c))
      if (!dbf::checked("DBSKIP", [&] { return a->skip(-1); })) break;
  } else if (scope.is_block() && a->controlling()) {
    const Value want = scope_value(c, scope);
    const uint32_t here = a->recno();
    if (want.is_str()) {
      // The byte appended after the prefix, with soft seek on, lands past every key that begins
      // with it.
      dbf::checked("DBSEEK", [&] { return a->seek(Value(want.str() + std::string(1, '\xFF')), true); });
      if (a->eof()) dbf::checked("DBGOBOTTOM", [&] { return a->go_bottom(); });
      else dbf::checked("DBSKIP", [&] { return a->skip(-1); });
      // When the record before is not in the register, the walk starts from where LEND was called.
      if (!in_register(c)) dbf::checked("DBGOTO", [&] { return a->go_to(here); });
    }
    while (step(c, 1)) {
    }
  } else {
    // Each call moves as far as it can, so the walk stops at the register's last record: with 234
    // records ahead, two strides of 100 are made and the third stops after 34.
    for (long n : {100L, 10L, 1L})
      while (steps(c, n) == n) {
      }
  }
  if (!in_register(c)) {
    c.set_num(Var::IL_REK, 0);
    c.set_line(0);
    draw_page(c);
    return;
  }
  const uint32_t end = a->recno();
  const long before = -steps(c, -(c.page() - 1));
  // The last record was current a moment ago.
  dbf::checked("DBGOTO", [&] { return a->go_to(end); });
  c.set_line(int(before));
  draw_page(c);
}

void WYSW_STR(ListContext& c, uint32_t recno) {
  dbf::WorkArea* a = list_area();
  if (!a) return;
  // A record that cannot be reached, or one outside the register, gives the top of the scope.
  if (!a->go_to(recno) || !in_register(c)) {
    SCOPEHOME(c, c.get(Var::S_F));
    c.set_line(0);
    draw_page(c);
    return;
  }
  c.set_line(position_line(c, c.page()));
  draw_page(c);
}

int position_line(ListContext& c, int page) {
  dbf::WorkArea* a = list_area();
  if (!a || !in_register(c)) return 0;
  const uint32_t here = a->recno();
  const long after = steps(c, page - 1);
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  const long before = -steps(c, -(page - 1));
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  // The line is capped by the records before and leaves room for those after. With page 5, 4
  // before and 1 after, the answer is min(4, 4 - 1) = 3.
  return int(std::max(0L, std::min(before, long(page - 1) - after)));
}

int MOUSEINLIST(const Value& rect, int row, int col) {
  // Answers the 1-based row inside the rectangle, or 0 when outside or when the rectangle has
  // fewer than four items.
  if (!rect.is_array() || rect.items().size() < 4) return 0;
  const auto& r = rect.items();
  const int top = int(r[0].num_or(0)), left = int(r[1].num_or(0)), bottom = int(r[2].num_or(0)),
            right = int(r[3].num_or(0));
  if (row < top || row > bottom || col < left || col > right) return 0;
  return row - top + 1;
}

int HITTEST(const Value& rect, int row, int col, int line, int lines_per_record) {
  const int r = MOUSEINLIST(rect, row, col);
  if (r == 0) return 0;
  // Records relative to the current line: a click on rectangle row 7 with X_LIN 3 and PR 1 gives
  // 6/3 - 1 = 1. It is also 0 on the current line.
  return (r - 1) / std::max(1, lines_per_record) - line;
}

namespace {
bool mouse_in_cell(int row, int col, int cell_row, int cell_col, const Value& cell) {
  // A {row, col} cell overrides the default position; items that are not numbers keep the
  // defaults.
  if (cell.is_array() && cell.items().size() >= 2) {
    cell_row = int(cell.items()[0].num_or(cell_row));
    cell_col = int(cell.items()[1].num_or(cell_col));
  }
  return row == cell_row && col == cell_col;
}
}  // namespace

bool MOUSEINDOWN(ListContext& c, int row, int col, const Value& cell) {
  // The default cell is the bottom mark's, one column right of the list.
  return mouse_in_cell(row, col, c.bottom(), c.right() + 1, cell);
}
bool MOUSEINUP(ListContext& c, int row, int col, const Value& cell) {
  return mouse_in_cell(row, col, c.top(), c.right() + 1, cell);
}
// Columns 1..29 of the menu row.
bool MOUSEINESC(int row, int col) { return row == g_menu_row && col >= 1 && col <= 29; }

int menu_row() { return g_menu_row; }
// Answers the previous row, so a caller can put it back.
int set_menu_row(int row) {
  const int old = g_menu_row;
  g_menu_row = row;
  return old;
}
bool conj_default() { return g_conj; }
// Answers the previous default, as set_menu_row does.
bool set_conj_default(bool on) {
  const bool old = g_conj;
  g_conj = on;
  return old;
}

}  // namespace reg
