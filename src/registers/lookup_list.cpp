#include "registers/lookup_list.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/keys.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "registers/internal/common.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "ui/colors.h"
#include "ui/dialog_window.h"
#include "ui/help.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace reg {

using xb::Value;

namespace {

using internal::console;
using internal::mouse_code;

// One running look-up list: its context, the arguments it was opened with
// and what the search field covered (put back when the search text is
// emptied; the list's own screen is put back as a whole at its end).
struct Run {
  ListContext* c;
  LookupSpec spec;
  std::optional<con::ScreenKeeper> field;
};
std::vector<Run*>& runs() {
  static std::vector<Run*> r;
  return r;
}
Run* current_run() { return runs().empty() ? nullptr : runs().back(); }

const char* kHint = "Strzałki, Home, End, PgUp ,PgDn - przeglądanie    Esc - koniec przeglądania";

// The number of the register's records around the current one, up to
// `limit`; the current record stays.
int records_around(ListContext& c, int limit) {
  dbf::WorkArea* a = list_area();
  if (!a || !in_register(c)) return 0;
  const uint32_t here = a->recno();
  const long after = steps(c, limit - 1);
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  const long before = after + 1 < limit ? -steps(c, -(limit - 1 - after)) : 0;
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  return int(after + 1 + before);
}

std::string field_text(ListContext& c) {
  const Value* prefix = xb::memvar::find("ZM_SS");
  return (prefix && prefix->is_str() ? prefix->str() : std::string()) + c.text(Var::ZM_S);
}

int field_width(ListContext& c) {
  const Value* prefix = xb::memvar::find("ZM_SS");
  return c.num(Var::LEN_S) + int(prefix && prefix->is_str() ? prefix->str().size() : 0);
}

void show_search_text(Run& r) {
  ListContext& c = *r.c;
  if (c.text(Var::ZM_S).empty()) {
    if (r.field) r.field->restore();
    return;
  }
  console().write_at(c.num(Var::X_WI), c.num(Var::X_KI) + 1, xb::padr(field_text(c), field_width(c)),
                     ui::color_attr("C_I"));
}

// The key of the current record in the controlling order, as text.
std::string current_key() {
  dbf::WorkArea* a = list_area();
  dbf::Order* o = a ? a->controlling() : nullptr;
  const Value k = o && !a->eof() ? o->key_value() : Value();
  return k.is_str() ? k.str() : std::string();
}

int compare_left(const std::string& key, const std::string& wanted) {
  return xb::pl_compare(std::string_view(key).substr(0, wanted.size()), wanted);
}

// Moves to the first record whose key begins with `wanted`: within the
// lines shown first, then by one seek.  False (record and line kept) when no
// record of the register has such a key.
bool search_for(ListContext& c, const std::string& wanted) {
  dbf::WorkArea* a = list_area();
  if (!a || !a->controlling()) return false;
  const uint32_t here = a->recno();
  const int line = c.line();
  const int last = std::max(1, std::min(c.page(), c.num(Var::PEL_STR))) - 1;
  // Up the page while the key is greater, and over equal keys to the first.
  while (c.line() > 0) {
    const int cmp = compare_left(current_key(), wanted);
    if (cmp < 0 || !step(c, -1)) break;
    if (cmp == 0 && compare_left(current_key(), wanted) != 0) {
      step(c, 1);
      break;
    }
    c.set_line(c.line() - 1);
  }
  while (c.line() < last && compare_left(current_key(), wanted) < 0 && step(c, 1)) c.set_line(c.line() + 1);
  // On the page's first line the first of several equal keys may lie above
  // it: the seek finds that one.
  if (compare_left(current_key(), wanted) == 0 && c.line() > 0) return true;
  // Without an order there is no key to search by: the record stays.
  if (a->controlling()) dbf::checked("DBSEEK", [&] { return a->seek(Value(wanted), true); });
  if (!a->eof() && in_register(c) && compare_left(current_key(), wanted) == 0) {
    c.set_line(line);
    draw_page(c);
    return true;
  }
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  c.set_line(line);
  return false;
}

// The Tab callback gets the look-up variables by reference and may change
// them.
void call_tab(Run& r) {
  ListContext& c = *r.c;
  if (xb::memvar::exists("PodTab")) {
    const std::string name = "Tab_" + c.text(Var::NT);
    xb::routines::call_if_defined(xb::RoutineName::held(name));
    return;
  }
  if (!r.spec.tab.is_block()) return;
  const Var vars[] = {Var::X_WP, Var::X_KP, Var::X_WK, Var::X_KK, Var::S_F,   Var::E_F,   Var::NT,
                      Var::FUN_U, Var::PR,  Var::X_LIN, Var::LEN_S, Var::X_KI, Var::EKR90, Var::ZM_S};
  std::vector<Value> args;
  for (Var v : vars) args.push_back(c.get(v));
  const Value* prefix = xb::memvar::find("ZM_SS");
  args.push_back(prefix ? *prefix : Value());
  r.spec.tab.block()->call(xb::Args(args.data(), args.size()));
  for (size_t i = 0; i < std::size(vars); ++i) c.set(vars[i], args[i]);
  if (prefix && args.back().is_str()) xb::memvar::assign("ZM_SS", args.back());
  compute_page(c);
  if (!in_register(c)) {
    SCOPEHOME(c, c.get(Var::S_F));
    c.set_line(0);
  }
  c.set_line(std::min(c.line(), c.page() - 1));
  draw_page(c);
}

// The line of the current record when a page is drawn afresh: line 0 when a
// full page follows it, otherwise the line that puts the register's last
// record on the last line.
int fresh_line(ListContext& c) {
  dbf::WorkArea* a = list_area();
  if (!a || !in_register(c)) return 0;
  const uint32_t here = a->recno();
  const long after = steps(c, c.page() - 1);
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  return after == c.page() - 1 ? 0 : position_line(c, c.page());
}

void move_by(ListContext& c, int n) {
  for (int i = 0; i < std::abs(n); ++i) {
    if (n > 0) LDOWN(c);
    else LUP(c);
  }
}

// One event of the loop; answers WYJ.
int handle(Run& r, const con::KeyEvent& k) {
  ListContext& c = *r.c;
  con::Console& con = console();
  const int key = k.code;
  const bool dbl = key == mouse_code("DODMOUSEDBL", con::K_LDBLCLK);
  if (key == mouse_code("DODMOUSEBTN", con::K_LBUTTONDOWN) || dbl) {
    const int row = con.mouse_row(), col = con.mouse_col();
    const Value rect = Value::array({Value(c.top()), Value(c.left()), Value(c.num(Var::X_WKL)), Value(c.right())});
    if (MOUSEINDOWN(c, row, col)) LDOWN(c);
    else if (MOUSEINUP(c, row, col)) LUP(c);
    else if (MOUSEINLIST(rect, row, col) > 0) {
      move_by(c, HITTEST(rect, row, col, c.line(), c.lines_per_record()));
      if (dbl) con.push_key(con::K_ENTER);
    } else if (dbl && xb::routines::exists(xb::rn::MOUSEINBTNOK) &&
               xb::routines::call(xb::rn::MOUSEINBTNOK).bool_or(false)) {
      return 1;
    } else if (dbl && xb::routines::exists(xb::rn::MOUSEINBTNCANCEL) &&
               xb::routines::call(xb::rn::MOUSEINBTNCANCEL).bool_or(false)) {
      return 0;
    }
  }
  switch (key) {
    // Ctrl+PgUp and Ctrl+PgDn are the first and last record, as in every
    // other list of the tool.
    case con::K_HOME:
    case con::K_CTRL_PGUP: LHOME(c); break;
    case con::K_PGDN: LPGDN(c); break;
    case con::K_UP:
    case con::K_MWFORWARD: LUP(c); break;
    case con::K_END:
    case con::K_CTRL_PGDN: LEND(c); break;
    case con::K_PGUP: LPGUP(c); break;
    case con::K_DOWN:
    case con::K_MWBACKWARD: LDOWN(c); break;
    case con::K_F1: ui::DISPHELPTEXT(r.spec.help); break;
    case con::K_SH_F1:
      if (!r.spec.help.str_or().empty()) {
        ui::EDITHELP(r.spec.help.str());
        ui::DISPHELPLINE(r.spec.help);
      }
      break;
    case con::K_TAB:
    case con::K_ALT_F1:
      // A Tab the caller bound (a table hint's key action) is the caller's.
      if (!con.bindings().bound(key)) {
        call_tab(r);
        break;
      }
      [[fallthrough]];
    default:
      // A key the caller bound (SET KEY) runs its block; the list is drawn
      // again, as the block may have moved the table.  A block that changed
      // the order (a hint's order switch) gets the page laid out afresh
      // around the current record, as when the list opened.
      if (key != con::K_ENTER && key != con::K_ESC && con.bindings().bound(key)) {
        dbf::WorkArea* a = list_area();
        const int order = a ? a->order_number() : 0;
        std::vector<Value> args = {Value("POMTAB"), Value(c.line()), Value("")};
        con.bindings().find(key)->call(xb::Args(args.data(), args.size()));
        a = list_area();
        const bool reordered = a && a->order_number() != order;
        if (!in_register(c)) {
          SCOPEHOME(c, c.get(Var::S_F));
          if (reordered) c.set_line(0);
        }
        if (reordered) c.set_line(fresh_line(c));
        c.set_line(std::min(c.line(), c.page() - 1));
        draw_page(c);
      }
  }
  const Value rect = Value::array({Value(c.top()), Value(c.left()), Value(c.num(Var::X_WKL)), Value(c.right())});
  if (key == mouse_code("DODMOUSEDBLREV", con::K_RDBLCLK) && MOUSEINLIST(rect, con.mouse_row(), con.mouse_col()))
    return 1;
  const std::string handler = c.text(Var::FUN_U);
  if (!handler.empty()) {
    std::vector<Value> args = {Value(c.line())};
    return int(xb::routines::call(xb::RoutineName::held(handler), xb::Args(args.data(), args.size())).num_or(2));
  }
  if (key == con::K_ENTER) return 1;
  if (key == con::K_ESC) return 0;
  return 2;
}

}  // namespace

LookupSpec LookupSpec::from_args(xb::Args a) {
  using xb::arg;
  LookupSpec s;
  s.top = xb::int_arg(a, 0);
  s.left = xb::int_arg(a, 1);
  s.bottom = xb::int_arg(a, 2);
  s.right = xb::int_arg(a, 3);
  s.scope = arg(a, 4);
  s.filter = arg(a, 5).is_str() && !xb::alltrim(arg(a, 5).str()).empty() ? arg(a, 5).str() : ".T.";
  s.name = arg(a, 6).str_or();
  s.search = xb::bool_arg(a, 12, false);
  s.handler = arg(a, 7).is_str() ? arg(a, 7).str() : std::string(s.search ? "Szuklit" : "");
  if (s.handler.empty() && s.search && !arg(a, 7).is_str()) s.handler = "Szuklit";
  s.start_line = xb::int_arg(a, 8);
  s.frame = xb::bool_arg(a, 9, true);
  s.header = arg(a, 10).str_or();
  s.hint_line = xb::bool_arg(a, 11, false);
  s.search_length = xb::int_arg(a, 13);
  s.search_column = xb::int_arg(a, 14);
  s.lines = std::max(1, xb::int_arg(a, 15, 1));
  s.help = arg(a, 16);
  s.tab = arg(a, 17);
  s.own_window = xb::bool_arg(a, 18, false);
  return s;
}

bool USTAWRAMKE() {
  Run* r = current_run();
  if (!r) return false;
  ListContext& c = *r->c;
  dbf::WorkArea* a = list_area();
  if (!a) return false;
  const uint32_t old = a->recno();
  if (!in_register(c)) {
    SCOPEHOME(c, c.get(Var::S_F));
    if (!in_register(c)) dbf::checked("DBGOTO", [&] { return a->go_to(old); });
  }
  compute_page(c);
  c.set_num(Var::IL_REK, 1);
  if (!in_register(c)) {
    return false;
  }
  if (c.flag(Var::F_RAM)) {
    const int n = records_around(c, c.page());
    if (n < c.page()) {
      c.set_num(Var::X_WK, c.top() + n * c.lines_per_record() - 1);
      compute_page(c);
    }
  }
  con::Console& con = console();
  const bool header = !c.text(Var::NAGL).empty();
  const int top = c.top() - (header ? 1 : 0);
  con.clear(top, c.left(), c.bottom(), c.right());
  if (header) con.write_at(c.top() - 1, c.left(), c.text(Var::NAGL));
  if (c.flag(Var::F_RAM)) con.box(top - 1, c.left() - 1, c.bottom() + 1, c.right() + 1, con::kFrameSingle);
  c.mark_top = con.cell(c.top(), c.right() + 1);
  c.mark_bottom = con.cell(c.bottom(), c.right() + 1);
  if (c.flag(Var::FL_SZ)) {
    c.set_num(Var::X_WI, c.bottom() + 1);
    r->field.emplace(con, c.num(Var::X_WI), c.num(Var::X_KI) + 1, c.num(Var::X_WI),
                     c.num(Var::X_KI) + std::max(1, field_width(c)));
    r->field->release();  // put back only when the search text is emptied
  }
  c.set_line(fresh_line(c));
  return true;
}

int POMTAB() {
  Run* r = current_run();
  if (!r) return 0;
  ListContext& c = *r->c;
  con::Console& con = console();
  ui::DISPHELPLINE(ui::GETHELPITEM(r->spec.help));
  if (in_register(c)) draw_page(c);
  else LHOME(c);
  int result = 2;
  int previous = 0;
  // The list takes the mouse as well as the keyboard while it waits.
  struct EventMask {
    con::Console& con;
    int old;
    ~EventMask() { con.set_event_mask(old); }
  } mask{con, con.set_event_mask(con::INKEY_ALL)};
  con::ModalLoop loop;
  loop.draw = [&] {
    if (previous == con::K_RBUTTONUP && con.bindings().bound(con::K_RBUTTONUP)) {
      std::vector<Value> args = {Value("POMTAB"), Value(c.line()), Value("")};
      con.bindings().find(con::K_RBUTTONUP)->call(xb::Args(args.data(), args.size()));
    }
    if (previous != con::K_MOUSEMOVE) ZAPL_REK(c);
  };
  loop.on_key = [&](const con::KeyEvent& k) {
    c.set(Var::ZN, Value(k.code));
    if (k.code != con::K_MOUSEMOVE) ZGAS_REK(c);
    previous = k.code;
    result = handle(*r, k);
    c.set_num(Var::WYJ, result);
    return result == 2 ? con::Turn::Go : con::Turn::End;
  };
  con::run_modal(con, loop);
  return result == 1 ? 1 : 0;
}

int EWIDTAB(const LookupSpec& spec) {
  xb::RoutineFrame frame("EWIDTAB");
  con::Console& con = console();
  Run run{nullptr, spec, {}};
  ListContext c(ListContext::Kind::LookUp);
  run.c = &c;
  int top = spec.top, left = spec.left, bottom = spec.bottom, right = spec.right;
  bool window = false;
  if (spec.own_window) {
    ui::DialogWindowSpec w;
    w.row = top;
    w.col = left;
    w.height = bottom - top;
    w.width = right - left;
    ui::DLGALERTPROLOG(w);
    window = true;
    bottom -= top;
    right -= left;
    top = left = 0;
  }
  c.set_num(Var::X_WP, top);
  c.set_num(Var::X_KP, left);
  c.set_num(Var::X_WK, bottom);
  c.set_num(Var::X_KK, right);
  c.set(Var::S_F, spec.scope);
  c.set(Var::E_F, Value(spec.filter));
  c.set(Var::NT, Value(spec.name));
  c.set(Var::FUN_U, Value(spec.handler));
  c.set_num(Var::PR, spec.start_line);
  c.set(Var::F_RAM, Value(spec.frame));
  c.set(Var::NAGL, Value(spec.header));
  c.set(Var::MEN, Value(spec.hint_line));
  c.set(Var::FL_SZ, Value(spec.search));
  c.set_num(Var::LEN_S, spec.search_length);
  c.set_num(Var::X_KI, spec.search_column);
  c.set(Var::ZM_S, Value(""));
  c.set_num(Var::X_LIN, spec.lines);
  c.set(Var::AM_P, Value::array({Value("Ds_")}));
  c.conj = conj_default();
  runs().push_back(&run);
  int result = 0;
  bool empty = false;
  {
    con::ScreenKeeper screen(con);
    if (spec.hint_line) con.write_at(menu_row(), 0, xb::padr(xb::pl(kHint), con.max_col() + 1));
    try {
      if (USTAWRAMKE()) result = POMTAB();
      else empty = true;
    } catch (...) {
      // An error leaves the screen as it was when it happened, for the error
      // handler to show over it.
      screen.release();
      runs().pop_back();
      throw;
    }
    runs().pop_back();
  }
  if (window) ui::DLGALERTEPILOG();
  if (empty) ui::KOMENT(xb::pl("Brak pozycji."), std::nullopt, true);
  return result;
}

int SZUKLIT() {
  Run* r = current_run();
  if (!r) return 2;
  ListContext& c = *r->c;
  const int key = c.num(Var::ZN);
  std::string text = c.text(Var::ZM_S);
  int result = 2;
  switch (key) {
    case con::K_ENTER: return 1;
    case con::K_ESC: return 0;
    case con::K_HOME:
    case con::K_PGDN:
    case con::K_UP:
    case con::K_END:
    case con::K_PGUP:
    case con::K_DOWN:
    case con::K_CTRL_PGUP:
    case con::K_CTRL_PGDN:
      text.clear();
      break;
    default: {
      const std::string before = text;
      if (key == con::K_BS) {
        if (!text.empty()) text.pop_back();
      } else if (key >= 32 && key <= 228 && int(text.size()) < c.num(Var::LEN_S)) {
        const Value* upper = xb::memvar::find("UPPER");
        const char ch = char(key);
        text += upper && upper->is_bool() ? ch : xb::pl_upper(ch);
      } else {
        break;
      }
      if (text.empty() || text == before) break;
      const Value scope = c.get(Var::S_F);
      std::string wanted;
      if (scope.is_block()) wanted = scope.block()->call({}).str_or();
      else if (scope.is_str() && !xb::alltrim(scope.str()).empty())
        if (xb::eval::Expr* e = c.scope_text.of(scope.str())) wanted = e->eval().str_or();
      if (!search_for(c, wanted + text)) {
        console().tone(100, 1 / 18.2);
        text.pop_back();
      }
    }
  }
  c.set(Var::ZM_S, Value(text));
  show_search_text(*r);
  return result;
}

void register_lookup_list() {
  namespace r = xb::routines;
  r::define("EWIDTAB", [](xb::Args a) { return Value(EWIDTAB(LookupSpec::from_args(a))); });
  r::define("POMTAB", [](xb::Args) { return Value(POMTAB()); });
  r::define("SZUKLIT", [](xb::Args) { return Value(SZUKLIT()); });
  r::define("USTAWRAMKE", [](xb::Args) { return Value(USTAWRAMKE()); });
}

}  // namespace reg
