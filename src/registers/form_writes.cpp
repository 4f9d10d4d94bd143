// Entry and writes: the fields' entry, adding, updating and deleting a
// record under its lock with one change-register entry per change.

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

// --- entry and writes ---------------------------------------------------------------------

// F_FRMGET (row, mode, fields, flag): entry fields over the displayed
// descriptors' values, with their validation and pre-entry callbacks.
std::vector<con::GetPtr> make_gets(int row, const Value& fields) {
  Pane& pn = *eng().cur;
  std::vector<con::GetPtr> gets;
  if (!fields.is_array()) return gets;
  for (int i : pn.shown) {
    if (size_t(i) >= fields.items().size() || !fields.items()[size_t(i)].is_array()) continue;
    Value& d = fields.items()[size_t(i)];
    if (d.items().size() < 10) d.items().resize(10);
    const Value pic = elem(d, kPicture);
    const int col = int(elem(d, kColumn).num_or(0)) + int(elem(d, kLabel).str_or().size());
    // The field holds its descriptor: the entry may outlive the caller's
    // list.
    const xb::ArrayPtr held = d.arr();
    xb::BlockPtr binding = xb::make_block([held](xb::Args a) -> Value {
      if (!a.empty()) held->items[0] = a[0];
      return held->items[0];
    });
    con::GetPtr g = con::GetField::make(row + int(elem(d, kRowOffset).num_or(0)), col, binding, "aElem_frmc[1]",
                                        pic.is_str() ? pic.str() : std::string());
    const Value valid = elem(d, kValid), when = elem(d, kWhen);
    auto wrap = [held](const Value& cb) -> xb::BlockPtr {
      if (!cb.is_block()) return {};
      return xb::make_block([cb, held](xb::Args) {
        Value v = held->items[0];
        return Value(cb.block()->call(xb::Args(&v, 1)).bool_or(true));
      });
    };
    g->set_post_block(wrap(valid));
    g->set_pre_block(wrap(when));
    gets.push_back(g);
  }
  return gets;
}

void d_get(xb::Args a) {
  const int row = int(xb::arg(a, 0).num_or(0));
  Value fields = xb::arg(a, 2);
  std::vector<con::GetPtr> gets = make_gets(row, fields);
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
  internal::EntryRows rows;
  set_form_var("F", Value("D"));
  internal::escape_line("- rezygnacja z dopisywania");
  internal::clear_last_row();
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
  internal::EntryRows rows;
  set_form_var("F", Value("A"));
  set_form_var("BLAD", Value(0));
  internal::escape_line("- rezygnacja z aktualizacji");
  internal::clear_last_row();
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
  const AfterDelete after = !w ? AfterDelete::Kept
                               : delete_with_neighbour(
                                     *w, [&pn](int dir) { return step(pn, dir); }, [&pn] { return in_scope(pn); },
                                     [&e] {
                                       ++e.epoch;
                                       return true;
                                     });
  if (after == AfterDelete::Previous) {
    pn.line = std::max(0, pn.line - 1);
  } else if (after == AfterDelete::Neither) {
    e.present = 0;
    pn.line = 0;
    scope_home(pn);
  }
  set_flag(a, after != AfterDelete::Kept);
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

}  // namespace reg::form
