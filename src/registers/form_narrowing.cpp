// "Różne": the group (a longer key prefix), the filter (a condition typed
// by the user) and the order of a pane; each narrows the scope the form
// was given and never replaces it.

#include "registers/internal/form_state.h"
#include "registers/internal/entry_rows.h"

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

// --- "Różne": group, filter, order ----------------------------------------------------------

// A one-line entry on the last row under `prompt`; false on Esc.
bool ask_text(const char* prompt, std::string* text) {
  con::Console& c = console();
  internal::EntryRows rows;
  internal::clear_last_row();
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

}  // namespace reg::form
