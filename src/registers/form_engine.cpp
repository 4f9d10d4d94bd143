// NFORM: the form's run from loading the panes to closing their tables, its
// command loop and the state reached by name.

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

constexpr const char* kHelp[10] = {"_L_SZUKAJ", "_L_NASTĘPN", "_L_POPRZED", "_L_DOPISZ",  "_L_AKTUALI",
                                   "_L_KASUJ",  "_L_GRUPA",   "_L_WYDRUKU", "_L_F-SPEC", "_L_ZAKOŃCZ"};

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

// Step 2: form mode, load, open P, the help lines, open N, assign.
void open_panes(const FormSpec& s) {
  Engine& e = eng();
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
}

// Step 3: the positions by the exit code; answers the pane to start in.
int position_panes(const FormSpec& s, bool window_menu) {
  Engine& e = eng();
  if (window_menu) SETEXIT(1);
  const int code = SETEXIT(std::nullopt);
  if (has_n()) position_pane(e.n, code);
  // The items follow the header: their scope reads the header's record.
  int focus = s.focus;
  position_pane(e.p, code == 1 ? 1 : (code == 3 ? 3 : (code == 0 || code == 2 ? code : -1)), &focus);
  if (window_menu) {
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
  return focus;
}

// Step 5: draw both panes, the one to start in last.
void draw_panes(int focus) {
  Engine& e = eng();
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
}

// Step 7: the command loop.  The form's keys are read by its command bar:
// the command it answers is what the loop dispatches.
void command_loop() {
  Engine& e = eng();
  con::CursorShape cursor{};
  con::ModalLoop loop;
  loop.draw = [&] {
    ++e.epoch;
    if (e.command >= 1 && e.command <= 10) e.last_command = e.command;
    cursor = console().set_cursor(con::CursorShape::None);
    highlight();
    bind_keys();
    e.mouse_steps = 0;
    set_form_var("MW_K", Value(e.command));
  };
  loop.read = [&] {
    e.command = choose();
    set_form_var("MW_K", Value(e.command));
    unbind_keys();
    console().set_cursor(cursor);
    return con::KeyEvent{e.command};
  };
  loop.on_key = [&](const con::KeyEvent&) {
    // A command the loop goes on after (a position of the bar, a movement,
    // a key callback's 99).
    const auto goes_on = [](int k) { return k == 99 || (k >= 1 && k <= 21); };
    // A global key ended the bar without a command (WSK_KON false).
    if (Value* kon = form_var("WSK_KON"); kon && kon->is_bool() && !kon->boolean()) {
      *kon = Value(true);
      return goes_on(e.command) ? con::Turn::Go : con::Turn::End;
    }
    set_form_var("WSK_REPL", Value(false));
    ++e.epoch;  // the user's command: the table may have changed meanwhile
    unhighlight();
    const int k = e.command;
    if (k == 10 || k == 0 || k == 23) {
      SETEXIT(k == 10 ? 0 : k == 0 ? 1 : 2);
      if (k == 23) save_image();
      return con::Turn::End;
    }
    dispatch(k);
    return goes_on(k) ? con::Turn::Go : con::Turn::End;
  };
  con::run_modal(console(), loop);
}

void run_form(const FormSpec& s, const std::function<void()>& menu_loop) {
  open_panes(s);
  draw_panes(position_panes(s, bool(menu_loop)));
  if (menu_loop) {
    // The menu bar's loop of the window-menu variant runs the commands
    // itself through run_command.
    save_marks(*eng().cur);
    menu_loop();
  } else {
    command_loop();
  }
  return_trace_and_close();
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

bool ISGZNUM(const Value& v) { return positive_number(v); }

}  // namespace reg::form
