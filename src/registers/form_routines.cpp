// The form engine's own routines by name: the default callbacks of the
// operation table, the movement and drawing steps of the current pane, the
// image routines, the command bar's building blocks and the standard
// print's column helpers.  An application calls them from its callbacks
// (a before callback that runs the default itself, an after callback that
// redraws) with the arguments the operation table passes.
#include <vector>

#include "registers/internal/form_state.h"

#include "console/console.h"
#include "registers/form_engine.h"
#include "registers/form_parts.h"
#include "registers/list_engine.h"
#include "registers/register_stack.h"
#include "ui/colors.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace reg::form {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// Runs the default of `op` with the caller's arguments: `count` of them
// before the result flag, which comes last (missing ones NIL, the flag
// true when not given).  The arguments go back to the caller (they are
// passed by reference); the answer is the flag.
Value run_default(int op, size_t count, Args a) {
  std::vector<Value> args(count + 1);
  for (size_t i = 0; i < count && i < a.size(); ++i) args[i] = a[i];
  args[count] = a.size() > count && a[count].is_bool() ? a[count] : Value(true);
  parts::default_operation(op).block()->call(Args(args.data(), args.size()));
  for (size_t i = 0; i <= count && i < a.size(); ++i) a[i] = args[i];
  return args[count];
}

// The flag argument set true (by reference) and answered.
Value flag_true(Args a, size_t at) {
  if (a.size() > at) a[at] = Value(true);
  return Value(true);
}

void define_defaults() {
  namespace r = xb::routines;
  struct Default {
    const char* name;
    int op;
    size_t count;  // arguments before the flag
  };
  for (Default d : {Default{"F_FRMOPEN", kOpen, 2}, {"F_FRMCLOSE", kClose, 1}, {"F_FRMASSIGN", kAssign, 1},
                    {"F_FRMCURRENT", kCurrent, 1}, {"F_FRMDRAW", kDraw, 1}, {"F_FRMDISP", kDisp, 2},
                    {"F_FRMGET", kGet, 3}, {"F_FRMNEXT", kNext, 1}, {"F_FRMPREVIOUS", kPrevious, 1},
                    {"F_FRMDOWN", kDown, 1}, {"F_FRMUP", kUp, 1}, {"F_FRMHOME", kHome, 1}, {"F_FRMEND", kEnd, 1},
                    {"F_FRMREDISP", kRedisp, 1}, {"F_FRMNREDISP", kNRedisp, 1}, {"F_FRMAPPE", kAppe, 1},
                    {"F_FRMUPDATE", kUpdate, 1}, {"F_FRMDELE", kDele, 1}, {"F_FRMSWITCH", kTSwitch, 1},
                    {"F_DPSWITCH", kSwitch, 2}, {"F_FRMFIND", kFind, 1}, {"F_FRMMISCELL", kMiscell, 2},
                    {"F_FRMGROUP", kGroup, 2}, {"F_FRMFILTER", kFilter, 2}, {"F_FRMORDER", kOrder, 3},
                    {"F_FRMPRINT", kPrint, 0}, {"F_FRMSTRACE", kSetTrace, 1}, {"F_FRMGTRACE", kGetTrace, 2}}) {
    r::define(d.name, [d](Args a) { return run_default(d.op, d.count, a); });
  }
  // F_FRMREPLACE(fields): the write of the fields; the operation table's
  // (mode, fields, flag) is taken as well.
  r::define("F_FRMREPLACE", [](Args a) {
    if (arg(a, 0).is_array()) {
      std::vector<Value> args = {Value(2), a[0], Value(true)};
      const Value f = run_default(kReplace, 2, Args(args.data(), args.size()));
      a[0] = args[1];
      return f;
    }
    return run_default(kReplace, 2, a);
  });
  // FSUBREPLACE(descriptor): the write of one field.
  r::define("FSUBREPLACE", [](Args a) {
    std::vector<Value> args = {Value(2), Value::array({arg(a, 0)}), Value(true)};
    return run_default(kReplace, 2, Args(args.data(), args.size()));
  });
  r::define("F_FRMINIT", [](Args a) {
    if (a.empty() || !a[0].is_array()) return Value();
    parts::init_descriptor(a[0]);
    return a[0];
  });
  // FSUBDRAW(descriptor): the label of one descriptor.
  r::define("FSUBDRAW", [](Args a) {
    std::vector<Value> args = {Value::array({arg(a, 0)}), Value(true)};
    return run_default(kDraw, 1, Args(args.data(), args.size()));
  });
  r::define("F_FRMALLDISP", [](Args) {
    parts::all_disp();
    return Value();
  });
  r::define("F_FRMFSPEC", [](Args a) {
    EWGRMACTIONS();
    return flag_true(a, 0);
  });
  r::define("F_FRMEXIT", [](Args a) {
    parts::frm_exit();
    return flag_true(a, 0);
  });
  r::define("F_FRMTOEWID", [](Args a) {
    F_TOEWID();
    return flag_true(a, 0);
  });
  // The register image of the stack for pane P (the focus part by
  // reference) or N, chosen by the pane-P flag.
  r::define("F_FRMIMAGE", [](Args a) {
    if (arg(a, 0).bool_or(true)) {
      Value focus = arg(a, 1);
      F_PGETIMAGE(&focus);
      if (a.size() > 1) a[1] = focus;
    } else {
      F_NGETIMAGE();
    }
    return Value(true);
  });
  r::define("F_FRMSETIMAGE", [](Args a) {
    if (arg(a, 0).bool_or(true)) F_PSETIMAGE();
    else F_NSETIMAGEEPILOG();
    return Value(true);
  });
  // F_SETIMAGE: the image of the current pane saved; its callbacks are the
  // engine's own.
  r::define("F_SETIMAGE", [](Args) {
    if (GETSLAVEAREA()) F_PSETIMAGE();
    else F_NSETIMAGEEPILOG();
    return Value(true);
  });
}

void define_movement() {
  namespace r = xb::routines;
  r::define("F_ISINSCOPE", [](Args a) { return Value(parts::is_in_scope(arg(a, 0))); });
  r::define("F_SCOPEHOME", [](Args a) { return Value(parts::scope_home(arg(a, 0))); });
  r::define("F_SKIP", [](Args a) { return Value(double(parts::skip(long(arg(a, 0).num_or(1)), arg(a, 1)))); });
  r::define("F_SKOKI", [](Args a) { return Value(double(parts::skoki(int(arg(a, 0).num_or(1))))); });
  r::define("F_SKEND", [](Args a) {
    const int line = parts::skend(int(arg(a, 0).num_or(GETPOSITION())), int(arg(a, 1).num_or(0)));
    if (!a.empty()) a[0] = Value(line);
    return Value(line);
  });
  r::define("F_GOEND", [](Args) {
    parts::go_end();
    return Value();
  });
  r::define("F_LDOWN", [](Args a) { return Value(parts::line_down(arg(a, 0).bool_or(true))); });
  r::define("F_LUP", [](Args a) { return Value(parts::line_up(arg(a, 0).bool_or(true))); });
  r::define("F_SCROLL", [](Args a) {
    parts::scroll(int(arg(a, 0).num_or(1)));
    return Value();
  });
  r::define("F_SPRGORA", [](Args) { return Value(parts::check_top()); });
  r::define("F_SPRDOL", [](Args) { return Value(parts::check_bottom()); });
  // F_STRZG / F_STRZD (restore): the top / bottom mark drawn, or its
  // saved cell put back.
  r::define("F_STRZG", [](Args a) {
    parts::mark(true, !arg(a, 0).bool_or(false));
    return Value();
  });
  r::define("F_STRZD", [](Args a) {
    parts::mark(false, !arg(a, 0).bool_or(false));
    return Value();
  });
  r::define("F_FRMZAPL", [](Args) {
    parts::highlight();
    return Value();
  });
  r::define("F_FRMZGAS", [](Args) {
    parts::unhighlight();
    return Value();
  });
  // F_CZPOL: the current pane's list rectangle cleared.
  r::define("F_CZPOL", [](Args) {
    const Pane& pn = *eng().cur;
    console().clear(pn.top, pn.left, pn.last_row, pn.right);
    return Value();
  });
  struct Command {
    const char* name;
    void (*fn)();
  };
  for (Command c : {Command{"F_DPHOME", parts::dp_home}, {"F_DPEND", parts::dp_end}, {"F_DPDN", parts::dp_down},
                    {"F_DPUP", parts::dp_up}}) {
    auto fn = c.fn;
    r::define(c.name, [fn](Args) {
      fn();
      return Value();
    });
  }
  r::define("F_DPPREV", [](Args) {
    parts::dp_step(false);
    return Value();
  });
  r::define("F_DPNEXT", [](Args) {
    parts::dp_step(true);
    return Value();
  });
  r::define("FRM_NUP", [](Args a) { return Value(parts::frm_move(int(arg(a, 0).num_or(1)), false)); });
  r::define("FRM_NDOWN", [](Args a) { return Value(parts::frm_move(int(arg(a, 0).num_or(1)), true)); });
  r::define("F_DODAJREK", [](Args) { return Value(parts::add_record()); });
  r::define("FSUBAPPE", [](Args) { return Value(parts::add_one()); });
  r::define("F_USTWSP", [](Args a) {
    parts::fit_header(arg(a, 0));
    return Value();
  });
  // F_DISPINI(@list, fields): the 1-based positions of the displayed
  // descriptors.
  r::define("F_DISPINI", [](Args a) {
    Value list = Value::array();
    for (int i : parts::displayed(arg(a, 1).is_array() ? arg(a, 1) : parts::fields())) list.items().emplace_back(i + 1);
    if (!a.empty()) a[0] = list;
    return list;
  });
}

// Draws the bar's items on `row`, the item at `current` (from 1) in the
// highlight colour.
void draw_items(const Value& items, int row, int current) {
  if (!items.is_array()) return;
  con::Console& c = con::active_console();
  for (size_t i = 0; i < items.items().size(); ++i) {
    const Value& it = items.items()[i];
    if (!it.is_array() || it.items().size() < 3) continue;
    c.write_at(row + int(it.items()[1].num_or(0)), int(it.items()[2].num_or(0)), it.items()[0].str_or(),
               ui::color_attr(int(i) + 1 == current ? "C_I1" : "C_R1"));
  }
}

void define_bar_and_print() {
  namespace r = xb::routines;
  // EWUSTMENU / EWUPDMENU (column, spacing, labels, help identifiers): the
  // items of the bar (built again after the labels changed).
  for (const char* name : {"EWUSTMENU", "EWUPDMENU"})
    r::define(name, [](Args a) {
      return parts::bar(int(arg(a, 0).num_or(0)), int(arg(a, 1).num_or(1)), arg(a, 2), arg(a, 3));
    });
  // DISPALL(items, current, row): every item, the current one highlighted.
  r::define("DISPALL", [](Args a) {
    draw_items(arg(a, 0), int(arg(a, 2).num_or(menu_row())), int(arg(a, 1).num_or(0)));
    return Value();
  });
  // DISPOPTION(item, highlighted, row): one item.
  r::define("DISPOPTION", [](Args a) {
    draw_items(Value::array({arg(a, 0)}), int(arg(a, 2).num_or(menu_row())), arg(a, 1).bool_or(false) ? 1 : 0);
    return Value();
  });
  r::define("FRM_DEFARRAY", [](Args) { return parts::print_layout(true); });
  r::define("FRM_LENHEAD", [](Args) { return parts::print_layout(false); });
  r::define("FRM_LENCONV", [](Args a) { return Value(int(parts::shown(arg(a, 0)).size())); });
  r::define("FRM_VALCONV", [](Args a) { return Value(parts::shown(arg(a, 0))); });
  // PRNLINE: a line of the standard print: pane P's values of the record
  // being printed loaded and the line counted; answers the lines so far.
  r::define("PRNLINE", [](Args) { return Value(PRNLINE()); });
}

// NFORM, the operation table and its wrappers by name.
void define_form_calls() {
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
}

// The form's state by name: position, exit, command, the bar's labels.
void define_form_state() {
  namespace r = xb::routines;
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
  // EWHANDLEMENU (items of EWUSTMENU, @highlighted position, row): the
  // bar's wait; answers as EWCHOICE.
  r::define("EWHANDLEMENU", [](xb::Args a) {
    int highlighted = int(xb::arg(a, 1).num_or(1));
    const int code = EWHANDLEMENU(xb::arg(a, 0), int(xb::arg(a, 2).num_or(menu_row())), &highlighted);
    if (a.size() > 1) a[1] = Value(highlighted);
    return Value(code);
  });
  r::define("F_FRMLOAD", [](xb::Args a) {
    std::vector<Value> args(a.begin(), a.end());
    args.resize(3);
    d_load(xb::Args(args.data(), args.size()));
    return Value(true);
  });
}

// The panes' windows and scopes by name, for the current pane and for P and N.
void define_pane_state() {
  namespace r = xb::routines;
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
}

// The panes' field lists, the key bindings, entry and the standard print by name.
void define_fields_and_entry() {
  namespace r = xb::routines;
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
  // F_FRMINIGET (row, mode, fields): the entry fields of the current pane's
  // displayed fields, each bound to its descriptor's value; nothing is read.
  r::define("F_FRMINIGET", [](xb::Args a) {
    Value list = Value::array();
    for (const con::GetPtr& g : make_gets(int(xb::arg(a, 0).num_or(0)), xb::arg(a, 2)))
      list.items().emplace_back(xb::ObjectPtr(g));
    return list;
  });
  // FSUBGET (row, descriptor position from 1): the entry of one field of
  // the current pane; answers false when it ended with Esc.
  r::define("FSUBGET", [](xb::Args a) {
    return Value(FSUBGET(int(xb::arg(a, 0).num_or(0)), int(xb::arg(a, 1).num_or(0)) - 1));
  });
  r::define("F_FRMSTDPRINT", [](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), xb::arg(a, 1).bool_or(false))); });
}

}  // namespace

namespace parts {

void register_form_routines() {
  xb::routines::register_once([] {
    define_defaults();
    define_movement();
    define_bar_and_print();
  });
}

}  // namespace parts

void register_form_engine() {
  define_form_calls();
  define_form_state();
  define_pane_state();
  define_fields_and_entry();
}

}  // namespace reg::form
