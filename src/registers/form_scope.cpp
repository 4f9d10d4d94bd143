// The form's scope: which records of a pane's area it shows and the steps
// through them (a key prefix read by seeks, a condition walked record by
// record with its progress on the last row).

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
  void passed() {
    if (++count_ % kProgressEvery != 0) return;
    con::Console& c = console();
    if (!row_) row_.emplace(c, c.max_row(), 0, c.max_row(), c.max_col());
    const std::string text = xb::pl("Przeszukiwanie zakresu: przejrzano ") + std::to_string(count_) + xb::pl(" rekordów");
    c.write_at(c.max_row(), 0, xb::padr(text, c.max_col() + 1), ui::color_attr("C_K"));
    c.flush();
  }

 private:
  long count_ = 0;
  std::optional<con::ScreenKeeper> row_;  // the last row, once the progress shows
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
  return steps_by([&pn](int dir) { return step(pn, dir); }, count);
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

}  // namespace reg::form
