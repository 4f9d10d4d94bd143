/*
 * Runs a record register: a list of records of a work area with a command bar on the menu row,
 * whose commands search, page, add, update, delete, group, print, run special functions or end.
 * prepare copies a RegisterSpec into the ListContext variables, and start runs the module's start
 * hook and draws the first page. EWIDENGR then loops: draw binds the navigation keys (SETT), read
 * shows the bar and unbinds them (UNSETT), and on_key dispatches the chosen command number MW_K.
 * The navigation blocks and the Tab-key bindings act on ListContext::current(), so the same blocks
 * serve whichever register is running.
 */
#include "registers/record_register.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/keys.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "session/change_register.h"
#include "registers/internal/common.h"
#include "registers/dictionaries.h"
#include "registers/internal/entry_rows.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/record_write.h"
#include "registers/register_stack.h"
#include "reports/wydruk.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/macros.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace reg {

using xb::Value;

namespace {

using internal::console;
using internal::last_key_esc;
using internal::state;
using internal::user_right;

// Parallel tables indexed by command number minus one: command k (1..10) has callback name
// kCallbacks[k-1], bar label kLabels[k-1] and help key kHelp[k-1]; prepare copies them into AM_P,
// AM_K and EWGRHELP.
constexpr const char* kCallbacks[10] = {"Ds_", "Szuk", "grup", "nag", "Str_", "Rp_", "Us_", "Gt_", "Sp_", "Kas_"};
constexpr const char* kLabels[10] = {"Szukaj", "Następny", "Poprzedni", "Dopisz", "Aktualizuj",
                                     "Kasuj",  "Grupa",    "Wydrukuj",  "F-spec", "Zakończ"};
constexpr const char* kHelp[10] = {"_L_SZUKAJ", "_L_NASTĘPN", "_L_POPRZED", "_L_DOPISZ",  "_L_AKTUALI",
                                   "_L_KASUJ",  "_L_GRUPA",   "_L_WYDRUKU", "_L_F-SPEC", "_L_ZAKOŃCZ"};
// Keys bound only while the bar is not reading; wheel forward moves up like K_UP, wheel backward
// moves down, and F10 redraws the page.
constexpr int kNavigation[9] = {con::K_UP, con::K_MWFORWARD, con::K_DOWN, con::K_MWBACKWARD, con::K_PGUP,
                                con::K_PGDN, con::K_HOME, con::K_END, con::K_F10};

// Shared through state<RegisterState>() by every register: save_on_leaving is reset at each draw
// and handed to ENDEWID, kept holds what SECUNSETT took away until SECSETT, and ours holds the
// navigation blocks, made once.
struct RegisterState {
  bool save_on_leaving = false;
  con::KeyBindings::Saved kept;  // SECUNSETT
  std::vector<std::pair<int, xb::BlockPtr>> ours;
};

int current_row(ListContext& c) { return line_row(c, c.line()); }

// Calls CONTROL 5 with "S", redraws the page, then calls ZAPL_REK on the current line.
void ODTW_STR(ListContext& c) {
  CONTROL(c, 5, Value("S"));
  draw_page(c);
  ZAPL_REK(c);
}

// The block looks up the current register when it is called rather than capturing one, and does
// nothing when none runs. It calls ZGAS_REK before moving and ZAPL_REK after; F10 returns early
// because ODTW_STR already calls ZAPL_REK itself.
xb::BlockPtr navigation_block(int key) {
  return xb::make_block([key](xb::Args) {
    ListContext* c = ListContext::current();
    if (!c) return Value();
    ZGAS_REK(*c);
    switch (key) {
      case con::K_UP:
      case con::K_MWFORWARD: LUP(*c); break;
      case con::K_DOWN:
      case con::K_MWBACKWARD: LDOWN(*c); break;
      case con::K_PGUP: LPGUP(*c); break;
      case con::K_PGDN: LPGDN(*c); break;
      case con::K_HOME: LHOME(*c); break;
      case con::K_END: LEND(*c); break;
      case con::K_F10: ODTW_STR(*c); return Value();
      default: break;
    }
    ZAPL_REK(*c);
    return Value();
  });
}

// The blocks are created on the first call and reused afterwards, so UNSETT can compare block
// pointers and unbind a key only while it still holds our block.
const std::vector<std::pair<int, xb::BlockPtr>>& navigation_blocks() {
  auto& ours = state<RegisterState>().ours;
  if (ours.empty())
    for (int k : kNavigation) ours.push_back({k, navigation_block(k)});
  return ours;
}

using internal::clear_last_row;
using internal::EntryRows;
using internal::escape_line;

// --- commands ---------------------------------------------------------------------

void search(ListContext& c) {
  con::Console& con = console();
  con::ScreenKeeper last(con, con.max_row(), 0, con.max_row(), con.max_col());
  c.set(Var::F, Value("S"));
  if (!xb::memvar::exists("SZUK")) {
    clear_last_row();
    CONTROL(c, 2, Value(current_row(c)), Value("S"));
    c.set_line(0);
    draw_page(c);
  } else {
    xb::routines::call_if_defined(xb::rn::SZUK_EW);
  }
}

// Enters new records one after another below the list until Esc, or after a single record when the
// memvar Dopi exists.
void add(ListContext& c) {
  EntryRows rows;
  dbf::WorkArea* a = list_area();
  if (!a) return;
  c.set(Var::F, Value("D"));
  // NUREK is 0 at eof, otherwise the current record; the final WYSW_STR redraws the page at this
  // record, or at the last record added.
  c.set_num(Var::NUREK, a->eof() ? 0 : a->recno());
  clear_last_row();
  escape_line("- rezygnacja z dopisywania ");
  if (c.num(Var::IL_REK) > 0) c.set_line(std::min(c.num(Var::PEL_STR), c.page()));
  const Value tabs = SETTABKLAW(Value());
  console().set_last_key(0);
  do {
    if (c.line() > c.page() - 1) {
      console().scroll(c.top(), c.left(), c.num(Var::X_WKL), c.right(), c.lines_per_record());
      c.set_line(c.page() - 1);
      set_marks(c);
    }
    c.set_num(Var::BLAD, 0);
    CONTROL(c, 7, Value("D"));
    CONTROL(c, 8, Value(current_row(c)), Value("D"));
    c.set(Var::WSK_REPL, Value(false));
    if (last_key_esc()) break;
    // The && short-circuits, so a record is appended (with ADDRECALL or ADDREC according to RECAL)
    // only after CONTROL 9 accepts the entry.
    if (CONTROL(c, 9, Value("D")).bool_or(false) && DODAJREK(true)) {
      c.set_num(Var::IL_REK, 1);
      CONTROL(c, 6, Value("D"));
      session::Snapshot snap;
      session::REJZMIA_START(snap, 'D');
      // Written before the lock goes; a record that could not be is taken
      // back and the adding ends.
      const dbf::Status written = commit_tables();
      // take_back runs only when the write failed; its status is reported together with the
      // write's.
      const dbf::Status left = written ? dbf::Status::ok() : take_back(*a);
      // The unlock comes after the commit in both cases, so the record stays locked while it is
      // written or taken back.
      dbf::checked("DBRUNLOCK", [&] { return a->unlock(0); });
      if (!written) {
        tell_add_failure(written, left);
        break;
      }
      // The change is registered only after a successful write.
      session::REJZMIA_ZAP({}, 'D');
      c.set(Var::WSK_REPL, Value(true));
      CONTROL(c, 1, Value(current_row(c)), Value("D"), Value(false));
      // The next entry goes one line lower, and NUREK follows the new record so the closing redraw
      // lands on it.
      c.set_line(c.line() + 1);
      c.set_num(Var::NUREK, a->recno());
    }
  } while (!xb::memvar::exists("Dopi") && !last_key_esc());
  // Puts back the Tab, Ctrl-F1 and Alt-F1 bindings saved before the loop.
  SETTABKLAW(tabs);
  clear_last_row();
  // The line was advanced past the last entry, so it moves back one line, never below 0.
  c.set_line(std::max(0, c.line() - 1));
  WYSW_STR(c, uint32_t(c.num(Var::NUREK)));
}

// Edits the current record under a lock. Entry repeats until Esc or until CONTROL 9 accepts it and
// the changes are written.
void update(ListContext& c) {
  EntryRows rows;
  dbf::WorkArea* a = list_area();
  if (!a) return;
  c.set(Var::F, Value("A"));
  escape_line("- rezygnacja z aktualizacji");
  clear_last_row();
  c.set_num(Var::BLAD, 0);
  // A failed lock returns before CONTROL 7 and before SETTABKLAW, so there are no bindings to put
  // back.
  if (!tables::LOCKREC(true, true)) return;
  // Kept so that each unlock releases the record that was locked, wherever the record pointer is
  // by then.
  const uint32_t recno = a->recno();
  CONTROL(c, 7, Value("A"));
  const Value tabs = SETTABKLAW(Value());
  while (true) {
    CONTROL(c, 8, Value(current_row(c)), Value("A"));
    if (last_key_esc()) {
      dbf::checked("DBRUNLOCK", [&] { return a->unlock(recno); });
      break;
    }
    if (CONTROL(c, 9, Value("A")).bool_or(false)) {
      // The record image is taken before CONTROL 6 changes the record, so a failed write can put
      // the old fields back.
      const RecordImage was(*a);
      session::Snapshot snap;
      session::REJZMIA_START(snap, 'A');
      CONTROL(c, 6, Value("A"));
      session::ChangeList changes;
      // The changes are collected between the snapshot and the commit; they are registered only if
      // the write succeeds.
      session::REJZMIA_END(snap, changes);
      const dbf::Status written = commit_tables();
      if (!written) (void)was.restore(*a);  // a table whose write failed keeps what it had
      dbf::checked("DBRUNLOCK", [&] { return a->unlock(recno); });
      if (!written) {
        tell_failure(xb::pl("Nie zapisano zmian rekordu."), written);
        draw_page(c);
        break;
      }
      session::REJZMIA_ZAP(std::move(changes), 'A');
      c.set(Var::WSK_REPL, Value(true));
      if (!in_register(c)) {
        SCOPEHOME(c, c.get(Var::S_F));
        c.set_line(0);
      }
      draw_page(c);
      break;
    }
  }
  SETTABKLAW(tabs);
}

bool remove(ListContext& c) {
  dbf::WorkArea* a = list_area();
  if (!a) return false;
  c.set(Var::F, Value("K"));
  // delete_with_neighbour gets the step, the register test and the confirmation (CONTROL 10 on the
  // current row). Kept means nothing was deleted; Previous moves up a line; Neither leaves an
  // empty list, so the line goes to 0 and IL_REK to 0.
  const AfterDelete after = delete_with_neighbour(
      *a, [&c](int dir) { return step(c, dir); }, [&c] { return in_register(c); },
      [&c] { return CONTROL(c, 10, Value(current_row(c)), Value("K")).bool_or(false); });
  if (after == AfterDelete::Kept) return false;
  c.set(Var::WSK_REPL, Value(true));
  if (after == AfterDelete::Previous) {
    c.set_line(std::max(0, c.line() - 1));
  } else if (after == AfterDelete::Neither) {
    c.set_line(0);
    c.set_num(Var::IL_REK, 0);
  }
  draw_page(c);
  return true;
}

void group(ListContext& c) {
  c.set(Var::F, Value("G"));
  CONTROL(c, 3);
  if (!in_register(c)) LHOME(c);
  else draw_page(c);
}

void print(ListContext& c) {
  con::ScreenKeeper screen(console());
  // The report's callbacks find the register's screen by name as well.
  xb::memvar::make_private("EKR_PW") = ui::SSCREEN();
  c.set(Var::F, Value("W"));
  rpt::WYDRUK(Value(), Value(), "");
}

// FUNSPECX may be an array of {label, callback[, rights level]} entries, offered in a MYALERT
// choice, or a block whose answer becomes the next command. Otherwise FUNSPEC is called.
// last_choice is preselected and updated after each choice.
void special(ListContext& c, int* last_choice) {
  c.set(Var::F, Value("F"));
  const Value* spec = xb::memvar::find("FUNSPECX");
  if (spec && spec->is_array()) {
    std::vector<Value> callbacks;
    Value labels = Value::array();
    for (const Value& e : spec->items()) {
      if (!e.is_array() || e.items().size() < 2) continue;
      // Entries shorter than two are skipped, as are entries with a third element that is not a
      // number or whose level user_right does not grant.
      if (e.items().size() >= 3 && !(e.items()[2].is_num() && user_right(int(e.items()[2].num())))) continue;
      labels.items().push_back(e.items()[0]);
      callbacks.push_back(e.items()[1]);
    }
    if (callbacks.empty()) {
      ui::alert(xb::pl("Nie posiadasz uprawnień do funkcji specjalnych!"));
      return;
    }
    std::vector<Value> args = {Value("Funkcje specjalne"), labels, Value(), Value(), Value(*last_choice)};
    const int chosen = int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
    // A cancelled choice (below 1) leaves last_choice as it was.
    if (chosen < 1) return;
    *last_choice = chosen;
    // callbacks runs parallel to labels, so choice 2 runs callbacks[1]; a callback that is not a
    // block is ignored.
    if (callbacks[size_t(chosen - 1)].is_block()) callbacks[size_t(chosen - 1)].block()->call({});
    return;
  }
  if (spec && spec->is_block()) {
    c.set(Var::MW_K, spec->block()->call({}));
    return;
  }
  xb::routines::call_if_defined(xb::rn::FUNSPEC);
}

void next_or_previous(ListContext& c, bool next) {
  const char* letter = next ? "N" : "P";
  c.set(Var::F, Value(letter));
  const Value* hook = xb::memvar::find("PGDNUP");
  // A PGDNUP block takes precedence. Without it the built-in paging runs unless memvar PgDn or
  // PgUp exists; on a one-line page it moves one record instead of a page.
  if (hook && hook->is_block()) {
    Value arg(letter);
    hook->block()->call(xb::Args(&arg, 1));
  } else if (!xb::memvar::exists(next ? "PgDn" : "PgUp")) {
    if (c.page() == 1) next ? LDOWN(c) : LUP(c);
    else next ? LPGDN(c) : LPGUP(c);
  } else {
    xb::routines::call_if_defined(xb::rn::PGDN_UP, {Value(letter)});
  }
}

// The command handler FUNC_C: an expression over "cargo", compiled once.
void command(ListContext& c) {
  const Value text = c.get(Var::FUNC_C);
  // The text becomes a block with one parameter, cargo. Its answer becomes MW_K, and the argument
  // is copied back into c.cargo after the call.
  xb::eval::Expr* e = c.command_text.of("{|cargo| " + text.str() + "}");
  if (!e) return;
  const Value b = e->eval();
  if (!b.is_block()) return;
  Value arg = c.cargo;
  c.set(Var::MW_K, b.block()->call(xb::Args(&arg, 1)));
  c.cargo = arg;
}

std::string label_letter(ListContext& c, int n) {
  const Value labels = c.get(Var::AM_K);
  // Answers the first character of label n, and an empty string when n is out of range or the
  // label is not text; labels replaced by 0 for lack of rights give no letter.
  if (!labels.is_array() || n < 1 || size_t(n) > labels.items().size()) return {};
  const Value& l = labels.items()[size_t(n - 1)];
  return l.is_str() && !l.str().empty() ? l.str().substr(0, 1) : std::string();
}

// USTZERO: the first drawing of the register.
void USTZERO(ListContext& c) {
  c.set_num(Var::PEL_STR, 0);
  CONTROL(c, 4);
  con::Console& con = console();
  // The cells just right of the list's top and bottom rows are read before the first drawing.
  c.mark_top = con.cell(c.top(), c.right() + 1);
  c.mark_bottom = con.cell(c.bottom(), c.right() + 1);
  compute_page(c);
  dbf::WorkArea* a = list_area();
  const Value go_top = c.get(Var::GO_TOP);
  // LHOME runs unless GO_TOP is exactly false and there is a record; a resumed register instead
  // keeps its line, capped at page() - 1.
  if (!go_top.is_bool() || go_top.boolean() || !a || a->eof()) {
    LHOME(c);
  } else {
    c.set_num(Var::IL_REK, 1);
    c.set_line(std::min(c.line(), c.page() - 1));
    draw_page(c);
  }
}

// The bar's writes: 4 add, 5 update and 6 delete (these two on a record of
// the register); false for another command.
bool run_write(ListContext& c, int k) {
  switch (k) {
    case 4: add(c); return true;
    case 5:
      // Update and delete run only when the list holds a record (IL_REK > 0); ZAPL_REK runs before
      // the delete whether or not one is held.
      if (c.num(Var::IL_REK) > 0) update(c);
      return true;
    case 6:
      ZAPL_REK(c);
      if (c.num(Var::IL_REK) > 0) remove(c);
      return true;
    default: return false;
  }
}

// One command of the register's bar (its callback FUNC_C stands in for the
// commands other than the writes).
void run_bar_command(ListContext& c, int k, int* special_choice) {
  if (run_write(c, k)) return;
  // A non-empty FUNC_C text handles every command that is not a write, including search and
  // paging.
  if (c.get(Var::FUNC_C).is_str() && !c.text(Var::FUNC_C).empty()) command(c);
  else if (k == 2 || k == 3) next_or_previous(c, k == 2);
  else if (k == 1) search(c);
  else if (k == 7) group(c);
  else if (k == 8) print(c);
  else if (k == 9) special(c, special_choice);
}

}  // namespace

// Arguments by position 0..11; a blank or non-text filter becomes ".T.", lines is at least 1 and
// recal defaults to true.
RegisterSpec RegisterSpec::from_args(xb::Args a) {
  using xb::arg;
  RegisterSpec s;
  s.top = xb::int_arg(a, 0);
  s.left = xb::int_arg(a, 1);
  s.bottom = xb::int_arg(a, 2);
  s.right = xb::int_arg(a, 3);
  s.area = xb::int_arg(a, 4);
  s.scope = arg(a, 5);
  s.filter = arg(a, 6).is_str() && !xb::alltrim(arg(a, 6).str()).empty() ? arg(a, 6).str() : ".T.";
  s.name = arg(a, 7).str_or();
  s.recal = xb::bool_arg(a, 8, true);
  s.command = arg(a, 9);
  s.lines = std::max(1, xb::int_arg(a, 10, 1));
  s.help = arg(a, 11);
  return s;
}

namespace record_register {

void prepare(ListContext& c, const RegisterSpec& spec) {
  c.set_num(Var::X_WP, spec.top);
  c.set_num(Var::X_KP, spec.left);
  c.set_num(Var::X_WK, spec.bottom);
  c.set_num(Var::X_KK, spec.right);
  c.set_num(Var::SELS, spec.area);
  c.set(Var::S_F, spec.scope);
  c.set(Var::E_F, Value(spec.filter));
  c.set(Var::NT, Value(spec.name));
  c.set(Var::RECAL, Value(spec.recal));
  c.set(Var::FUNC_C, spec.command);
  c.set_num(Var::X_LIN, spec.lines);
  Value names = Value::array(), labels = Value::array(), help = Value::array();
  for (int i = 0; i < 10; ++i) {
    names.items().push_back(Value(kCallbacks[i]));
    labels.items().push_back(Value(xb::pl(kLabels[i])));
    help.items().push_back(Value(xb::pl(kHelp[i])));
  }
  // Without right 4, the labels of add, update and delete become 0; run_menu_command then refuses
  // those commands and label_letter gives them no letter.
  if (!user_right(4))
    for (int i : {3, 4, 5}) labels.items()[size_t(i)] = Value(0);
  c.set(Var::AM_P, names);
  c.set(Var::AM_K, labels);
  c.set(Var::EWGRHELP, spec.help.is_array() ? spec.help : help);
  SETNFORM(false);
  c.set_line(0);
  c.set_num(Var::MW_K, 1);
  c.set_num(Var::MW_POCZ, 0);
  c.set_num(Var::MW_ODST, 1);
  c.set(Var::F, Value(" "));
  c.set_num(Var::BLAD, 0);
  c.set(Var::WSK_REPL, Value(false));
  c.conj = conj_default();
  // The work area is selected last, after every variable is set.
  if (spec.area > 0) dbf::WorkAreas::installed()->select(spec.area);
}

// The module's STARTEWID hook gets the cargo as its only argument, and args[0] is copied back
// afterwards. A resumed register sets GO_TOP to false so USTZERO keeps its place; a new one calls
// STARTGREWID first.
void start(ListContext& c, bool resume) {
  {
    std::vector<Value> args = {c.cargo};
    // The module's start of a register (defined above, by the module).
    static const xb::routines::Hook module_start(xb::rn::STARTEWID, xb::routines::no_answer);
    module_start(xb::Args(args.data(), args.size()));
    c.cargo = args[0];
  }
  if (resume) {
    // A register coming back in its window: its record and line as left.
    c.set(Var::GO_TOP, Value(false));
  } else {
    STARTGREWID();
  }
  USTZERO(c);
  CONTROL(c, 5, Value("M"));
  c.set(Var::WSK_KON, Value(true));
  SETEXIT(1);
}

bool run_menu_command(ListContext& c, int k, int* special_choice) {
  const Value labels = c.get(Var::AM_K);
  // A write command (4..6) whose label is a number, the mark of a missing right, is refused.
  const bool granted = !(k >= 4 && k <= 6 && labels.is_array() && size_t(k) <= labels.items().size() &&
                         labels.items()[size_t(k - 1)].is_num());
  if (!granted) {
    // The bar's items carry the right; a command reached another way is
    // refused the same.
    ui::alert(xb::pl("Brak uprawnień do wykonania funkcji."));
    return false;
  }
  c.set(Var::WSK_REPL, Value(false));
  if (run_write(c, k)) return true;
  switch (k) {
    case 1: search(c); break;
    case 2:
    case 3: next_or_previous(c, k == 2); break;
    case 7: group(c); break;
    case 8: print(c); break;
    case 9: special(c, special_choice); break;
    // Answers false for a refused or unknown command, and true once a command ran.
    default: return false;
  }
  return true;
}

}  // namespace record_register

// The bar's labels are AM_K and its chosen command is MW_K. Command 0 (Esc) or 10 ends the
// register; any other command runs between STARTFUN and ENDEWID/ENDFUN.
void EWIDENGR(const RegisterSpec& spec) {
  xb::RoutineFrame frame("EWIDENGR");
  ListContext c(ListContext::Kind::Register);
  record_register::prepare(c, spec);
  record_register::start(c, false);
  int special_choice = 1;
  con::Console& con = console();
  con::CursorShape cursor{};
  con::ModalLoop loop;
  loop.draw = [&] {
    // Each turn starts with save_on_leaving false; a command sets it through SETMWEWID for ENDEWID
    // to read.
    state<RegisterState>().save_on_leaving = false;
    c.set(Var::F, Value(" "));
    cursor = con.set_cursor(con::CursorShape::None);
    ZAPL_REK(c);
    con.clear(menu_row(), 0, menu_row(), con.max_col());
    SETT();
  };
  // The register's keys are read by its command bar: the chosen command
  // (MW_K) is what the loop dispatches.
  loop.read = [&] {
    Value helps = c.get(Var::EWGRHELP);
    const Value rect =
        Value::array({Value(c.top()), Value(c.left()), Value(c.num(Var::X_WKL)), Value(c.right())});
    c.set_num(Var::MW_K, ui::HACHOICE(menu_row(), c.num(Var::MW_POCZ), c.num(Var::MW_ODST), c.get(Var::AM_K),
                                      c.num(Var::MW_K), &helps, rect));
    UNSETT();
    con.set_cursor(cursor);
    // A register marked as leaving answers 0 whatever was chosen, so the loop ends.
    if (c.leaving) c.set_num(Var::MW_K, 0);
    return con::KeyEvent{c.num(Var::MW_K)};
  };
  loop.on_key = [&](const con::KeyEvent&) {
    // With WSK_KON false the turn runs no command and only sets it back to true; ENDEWID and the
    // end hook still run.
    if (!c.flag(Var::WSK_KON)) {
      c.set(Var::WSK_KON, Value(true));
    } else {
      c.set(Var::WSK_REPL, Value(false));
      ZGAS_REK(c);
      const int k = c.num(Var::MW_K);
      // STARTFUN is called with the command's label letter before the command runs; commands 0 and
      // 10 end the loop without ENDEWID.
      if (k > 0) xb::routines::call_if_defined(xb::rn::STARTFUN, {Value(label_letter(c, k))});
      if (k == 0 || k == 10) return con::Turn::End;
      run_bar_command(c, k, &special_choice);
    }
    ENDEWID(c.num(Var::MW_K), state<RegisterState>().save_on_leaving);
    // A command may change MW_K, for example through FUNSPECX or FUNC_C; a value of 0 or below
    // ends the register.
    if (c.num(Var::MW_K) <= 0) return con::Turn::End;
    const std::string letter = label_letter(c, c.num(Var::MW_K));
    // The application's end of a special function; none by default.
    static const xb::routines::Hook end_function(xb::rn::ENDFUN, xb::routines::no_answer);
    end_function({letter.empty() ? Value() : Value(letter)});
    return con::Turn::Go;
  };
  con::run_modal(con, loop);
  ui::CLEARCONTEXT(false);
}

// Binds in the reverse order of UNSETT: default keys are cleared, SET_T runs, then the navigation
// keys are bound.
void SETT() {
  ui::ZER_DEF_KLAW();
  SET_T();
  for (const auto& [key, block] : navigation_blocks()) console().bindings().bind(key, block);
}

void UNSETT() {
  // Unbinds a navigation key only if it still holds our block, so a binding made by someone else
  // in the meantime stays.
  for (const auto& [key, block] : navigation_blocks())
    if (console().bindings().find(key) == block) console().bindings().unbind(key);
  UNSET_T();
  ui::CZYT_DEF_KLAW();
}

// Saves the navigation keys that hold a binding into kept and then unbinds them; kept is cleared
// first, so SECSETT restores only what the latest call took away.
void SECUNSETT() {
  std::vector<int> keys(std::begin(kNavigation), std::end(kNavigation));
  state<RegisterState>().kept.clear();
  for (const auto& k : console().bindings().save(keys))
    if (k.second) state<RegisterState>().kept.push_back(k);
  for (const auto& k : state<RegisterState>().kept) console().bindings().unbind(k.first);
}

void SECSETT() { console().bindings().restore(state<RegisterState>().kept); }

// Given an array, restores {key, block} pairs and answers NIL. Otherwise it saves Tab, Ctrl-F1 and
// Alt-F1 as {key, block or NIL}, binds all three to one block that calls TABKLAW with its
// arguments, and answers the saved array.
Value SETTABKLAW(const Value& saved) {
  con::KeyBindings& b = console().bindings();
  const std::vector<int> keys = {con::K_TAB, con::K_CTRL_F1, con::K_ALT_F1};
  if (saved.is_array()) {
    con::KeyBindings::Saved back;
    for (const Value& e : saved.items())
      if (e.is_array() && e.items().size() == 2)
        back.push_back({int(e.items()[0].num_or(0)), e.items()[1].is_block() ? e.items()[1].block() : nullptr});
    b.restore(back);
    return Value();
  }
  Value previous = Value::array();
  for (const auto& [key, block] : b.save(keys))
    previous.items().push_back(Value::array({Value(key), block ? Value(block) : Value()}));
  auto hook = xb::make_block([](xb::Args a) {
    std::vector<Value> args(a.begin(), a.end());
    return xb::routines::call_if_defined(xb::rn::TABKLAW, args);
  });
  for (int k : keys) b.bind(k, hook);
  return previous;
}

// Answers the old value; called without a logical it only reads the flag.
bool SETMWEWID(std::optional<bool> on) {
  const bool old = state<RegisterState>().save_on_leaving;
  if (on) state<RegisterState>().save_on_leaving = *on;
  return old;
}

bool DODAJREK(bool ask) {
  ListContext* c = ListContext::current();
  // Without a current register, or when RECAL is not a logical, records are added with ADDRECALL.
  const bool recall = !c || c->get(Var::RECAL).bool_or(true);
  return recall ? tables::ADDRECALL(ask) : tables::ADDREC(ask);
}

void register_record_register() {
  namespace r = xb::routines;
  r::define("EWIDENGR", [](xb::Args a) {
    EWIDENGR(RegisterSpec::from_args(a));
    return Value();
  });
  struct Plain {
    const char* name;
    void (*fn)();
  };
  for (Plain p : {Plain{"SETT", SETT}, Plain{"UNSETT", UNSETT}, Plain{"SECUNSETT", SECUNSETT},
                  Plain{"SECSETT", SECSETT}}) {
    auto fn = p.fn;
    r::define(p.name, [fn](xb::Args) {
      fn();
      return Value();
    });
  }
  r::define("SETTABKLAW", [](xb::Args a) { return SETTABKLAW(xb::arg(a, 0)); });
  r::define("SETMWEWID", [](xb::Args a) {
    return Value(SETMWEWID(xb::arg(a, 0).is_bool() ? std::optional<bool>(xb::arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("DODAJREK", [](xb::Args a) { return Value(DODAJREK(xb::bool_arg(a, 0))); });
  // Runs CONTROL 7 with the first argument and answers the current register's cargo, or NIL when
  // no register runs.
  r::define("GETSELFCARGO", [](xb::Args a) {
    ListContext* c = ListContext::current();
    if (!c) return Value();
    CONTROL(*c, 7, xb::arg(a, 0));
    return c->cargo;
  });
  r::define("ODTW_STR", [](xb::Args) {
    if (ListContext* c = ListContext::current()) ODTW_STR(*c);
    return Value();
  });
}

}  // namespace reg
