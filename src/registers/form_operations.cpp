// The form's operation table: the protocol (before, default while the flag
// holds, after) and the engine's default of every operation.

#include "registers/internal/form_state.h"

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

// --- the operation protocol --------------------------------------------------------------

bool first_flag(int op) { return op != kFind; }

// The arguments from `from` onward are passed. A slot that is not a callback does nothing and
// answers NIL, which is how kSupDisp's empty default is skipped.
Value call_block(const Value& b, std::vector<Value>& args, size_t from = 0) {
  if (!b.is_block()) return Value();
  return b.block()->call(xb::Args(args.data() + from, args.size() - from));
}

// Callbacks get {in-items pane, args..., flag}, and the default gets them without the first
// element. For example, Next with {fields} gives {true, fields, true}, and the default sees
// {fields, true}. A before callback that clears the flag skips the default. kImage has no flag:
// its default always runs and the answer is true.
bool run_op(int op, std::vector<Value>& args) {
  Engine& e = eng();
  // Numbers outside 1-33, and the unused 3, are refused.
  if (op <= 0 || op >= kOpCount || op == 3) return false;
  // The first use fills the table with the defaults.
  if (!e.ops_ready) CLEARBLOCK();
  const Slot slot = e.ops[size_t(op)];  // a callback may change the table
  std::vector<Value> full;
  full.reserve(args.size() + 2);
  full.push_back(Value(in_p()));
  for (Value& v : args) full.push_back(v);
  const bool image = op == kImage;
  // kFind starts with a false flag, so its default runs only when a before callback sets the flag.
  if (!image) full.push_back(Value(first_flag(op)));
  call_block(slot.before, full);
  if (image || full.back().bool_or(false)) call_block(slot.def, full, 1);
  call_block(slot.after, full);
  // Changes the callbacks made to the arguments are copied back to the caller.
  for (size_t i = 0; i < args.size(); ++i) args[i] = full[i + 1];
  return image ? true : full.back().bool_or(false);
}

// The current pane's descriptors go last, before the flag, and an array left there by a callback
// becomes the pane's descriptors.
bool run_fields(int op, std::vector<Value> extra_before) {
  Pane& c = *eng().cur;
  std::vector<Value> args = std::move(extra_before);
  args.push_back(c.fields);
  const bool f = run_op(op, args);
  if (args.back().is_array()) c.fields = args.back();
  return f;
}

// The flag is always the last argument.
void set_flag(xb::Args a, bool v) {
  if (!a.empty()) a.back() = Value(v);
}

// --- the engine's default operations ----------------------------------------------------

void d_current(xb::Args a) {
  load_values(*eng().cur);
  // The descriptors just before the flag are replaced by the pane's freshly loaded ones.
  if (a.size() >= 2 && a[a.size() - 2].is_array()) a[a.size() - 2] = eng().cur->fields;
  set_flag(a, true);
}

void d_open(xb::Args a) {
  // (area, order, flag): the area is opened by the application or by the
  // catalogue; here it is put in order and on its first record.
  const int area = int(xb::arg(a, 0).num_or(0));
  // A zero, unknown or unused area answers false. An order outside 1 to the order count keeps the
  // area's order.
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
    // Entries that are not arrays are skipped. Shorter descriptors are padded with NIL up to ten
    // elements.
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
  // Only descriptors with a label and a positive column draw; the row offset element is used as
  // the row.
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
  // Next, Previous, Down and Up all share this routine, each with the list scrolled.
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
  // Only the header is redrawn, and only while it is current.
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
  // Only the top and bottom of the items' rectangle are used. For example, a header given 2-20 and
  // items 12-22: the bottom 20 <= 22 becomes min(11, 20) = 11, the top 2 < 12 stays 2, and the
  // header shrinks to rows 2-11. The line is then clamped into the new page.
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
  // The pane being left is redrawn and highlighted before the switch, and the newly current one
  // after it.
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
  // No area, or no table in use, counts as success; only a failed close answers false.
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
  // From the header, the items follow the header's new record from their scope's start.
  if (!in_p()) {
    select(e.p);
    scope_home(e.p);
    e.p.line = e.p.filled = 0;
    load_values(e.p);
    select(e.n);
  }
  set_flag(a, true);
}

// The area number follows the prefix; for example, area 3 gives "NFORM3".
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
  // The seek is exact, so only a record with the stored key answers true.
  const bool found = bool(w->seek(kept.items()[1], false)) && w->found();
  set_flag(a, found);
}

void d_load(xb::Args a) {
  // F_FRMLOAD: a new form starts from a clean state.
  Engine& e = eng();
  e.menu_changed = false;
  // An area is replaced only when a number is given for it.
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
    // The image routine may change the focus, which is written back into the first argument; this
    // operation has no flag.
    Value focus = xb::arg(a, 0);
    F_PGETIMAGE(&focus);
    if (!a.empty()) a[0] = focus;
  } else {
    F_NGETIMAGE();
  }
}

void d_true(xb::Args a) { set_flag(a, true); }

using Default = void (*)(xb::Args);

// Every engine routine is wrapped in a callback that answers NIL; its result lies in the flag
// argument. kSupDisp alone has no default.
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

Value BLCHANGE(int op, const Value& before, const Value& def, const Value& after) {
  Engine& e = eng();
  if (op <= 0 || op >= kOpCount || op == 3) return Value();
  if (!e.ops_ready) CLEARBLOCK();
  Slot& s = e.ops[size_t(op)];
  Value old = Value::array({s.before, s.def, s.after});
  Value b = before, d = def, a = after;
  // A single array of three may stand for all three callbacks. Only callbacks replace a slot, so
  // NIL keeps the current one.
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
  // Before and after are emptied, and each default is the engine's routine again.
  for (int op = 1; op < kOpCount; ++op) e.ops[size_t(op)] = Slot{Value(), default_block(op), Value()};
  e.ops_ready = true;
}

bool run(int op, std::vector<Value>& args) { return run_op(op, args); }

}  // namespace reg::form
