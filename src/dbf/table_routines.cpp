/*
 * Defines the program's table functions as routines, each a lambda that acts on the selected work
 * area of the installed WorkAreas set. Every failing Status goes through checked, which raises it
 * to the error handler and repeats the operation while the handler answers Retry and the error
 * allows it. State and lock queries answer a neutral value (0, false, an empty string or date)
 * when no table is in use. Movement and change functions raise a no-table error instead and answer
 * NIL. register_table_routines defines all five groups in one call to register_once.
 */
#include "dbf/table_routines.h"

#include <functional>
#include <utility>

#include "dbf/driver.h"
#include "dbf/work_areas.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace dbf {

// The loop ends only through a return: true on the first success, false as soon as the handler
// answers anything but Retry or the error cannot be retried.
bool checked(const char* name, const std::function<Status()>& op) {
  for (int tries = 1;; ++tries) {
    Status s = op();
    if (s) return true;
    xb::Error e = xb::to_error(s, name, "DBFNTX");
    // tries counts attempts from 1, so the handler sees 1 on the first failure, 2 after one retry,
    // and so on.
    e.tries = tries;
    xb::ErrorAnswer ans = xb::raise(e);
    if (ans.action != xb::ErrorAction::Retry || !e.can_retry) return false;
  }
}

namespace {

using xb::Args;
using xb::Value;
using xb::arg;

// May be nullptr when no set is installed, so each caller tests it before use.
WorkAreas* set() { return WorkAreas::installed(); }

// The selected area with a table, or nullptr.
WorkArea* cur() {
  WorkAreas* s = set();
  if (!s) return nullptr;
  WorkArea& a = s->selected_area();
  // A selected area without a table counts as no table, so callers need only test for nullptr.
  return a.in_use() ? &a : nullptr;
}

// Runs `op` and hands a failure to the error handler, retrying while it
// asks for a retry.  Answers whether the operation succeeded.
bool run(const char* name, const std::function<Status()>& op) { return checked(name, op); }

// The same for a function that answers NIL either way: the failure was
// raised (shown and logged by the handler), so its answer tells nobody more.
void act(const char* name, const std::function<Status()>& op) { checked(name, op); }

// A failure of a table function called with no table in use.
Value no_table(const char* name) {
  // The lambda fails on every call, so the function always answers NIL once the handler has seen
  // the error.
  act(name, [] { return Status::error(xb::kGenNoTable, xb::pl("Obszar roboczy nie jest używany")); });
  return Value();
}

// A number is taken as the area number, a string is looked up as an alias, and anything else gives
// the selected area; with no set installed the answer is 0.
int area_arg(const Value& v) {
  WorkAreas* s = set();
  if (!s) return 0;
  if (v.is_num()) return int(v.num());
  if (v.is_str()) return s->find_alias(v.str());
  return s->selected();
}

Value num(uint64_t n) { return Value(static_cast<long long>(n)); }

// A program path of a table: ".DBF" added when the name has no extension,
// then resolved onto the host (case-insensitively).
std::string table_path(const std::string& name) {
  // Only the extension of the name part is checked, so a dot in a folder does not count:
  // "DATA.OLD/CUST" becomes "DATA.OLD/CUST.DBF".
  std::string p = name;
  if (plat::ext_part(plat::name_part(p)).empty()) p += ".DBF";
  return plat::resolve(p);
}

void define_state() {
  using xb::routines::define;
  define("RECNO", [](Args) { WorkArea* a = cur(); return num(a ? a->recno() : 0); });
  define("EOF", [](Args) { WorkArea* a = cur(); return Value(a ? a->eof() : true); });
  define("BOF", [](Args) { WorkArea* a = cur(); return Value(a ? a->bof() : true); });
  define("FOUND", [](Args) { WorkArea* a = cur(); return Value(a ? a->found() : false); });
  define("DELETED", [](Args) { WorkArea* a = cur(); return Value(a ? a->deleted() : false); });
  define("RECCOUNT", [](Args) { WorkArea* a = cur(); return num(a ? a->reccount() : 0); });
  define("LASTREC", [](Args) { WorkArea* a = cur(); return num(a ? a->reccount() : 0); });
  define("FCOUNT", [](Args) { WorkArea* a = cur(); return num(a ? a->fcount() : 0); });
  define("FIELDNAME", [](Args args) {
    WorkArea* a = cur();
    // The program's positions are 1-based and the work area's are 0-based: FIELDNAME(1) asks for
    // field 0.
    return Value(a && arg(args, 0).is_num() ? a->field_name(int(arg(args, 0).num()) - 1) : std::string());
  });
  define("FIELD", [](Args args) {
    WorkArea* a = cur();
    return Value(a && arg(args, 0).is_num() ? a->field_name(int(arg(args, 0).num()) - 1) : std::string());
  });
  define("FIELDPOS", [](Args args) {
    WorkArea* a = cur();
    // field_pos answers a 0-based position, so adding 1 puts the answer on the same 1-based scale
    // as FIELDGET's argument.
    return num(a && arg(args, 0).is_str() ? a->field_pos(arg(args, 0).str()) + 1 : 0);
  });
  define("FIELDGET", [](Args args) {
    WorkArea* a = cur();
    Value out;
    if (!a || !arg(args, 0).is_num()) return out;
    int pos = int(arg(args, 0).num()) - 1;
    // A position the table does not have answers NIL without raising an error, because field(pos)
    // is tested before the read.
    if (!a->field(pos)) return out;
    act("FIELDGET", [&] { return a->get(pos, out); });
    return out;
  });
  define("FIELDPUT", [](Args args) {
    WorkArea* a = cur();
    if (!a || !arg(args, 0).is_num()) return Value();
    int pos = int(arg(args, 0).num()) - 1;
    if (!a->field(pos)) return Value();
    Value v = arg(args, 1);
    // The value written is answered only when put succeeds, possibly after retries; otherwise the
    // answer is NIL.
    return run("FIELDPUT", [&] { return a->put(pos, v); }) ? v : Value();
  });
  define("ALIAS", [](Args args) {
    WorkAreas* s = set();
    if (!s) return Value(std::string());
    // A numeric argument names the area; without one the selected area is used, and an area that
    // is missing or not in use answers "".
    WorkArea* a = s->area(arg(args, 0).is_num() ? int(arg(args, 0).num()) : s->selected());
    return Value(a && a->in_use() ? std::string(a->alias()) : std::string());
  });
  define("DBF", [](Args) { WorkArea* a = cur(); return Value(a ? std::string(a->alias()) : std::string()); });
  define("SELECT", [](Args args) { return num(uint64_t(area_arg(arg(args, 0)))); });
  define("USED", [](Args) { return Value(cur() != nullptr); });
  define("NETERR", [](Args args) {
    WorkAreas* s = set();
    // The previous flag is answered, and the flag is changed only when a logical argument is
    // passed.
    bool prev = s && s->neterr();
    if (s && arg(args, 0).is_bool()) s->set_neterr(arg(args, 0).boolean());
    return Value(prev);
  });
  define("HEADER", [](Args) { WorkArea* a = cur(); return num(a ? a->table()->header().header_len : 0); });
  define("RECSIZE", [](Args) { WorkArea* a = cur(); return num(a ? a->table()->record_len() : 0); });
  define("LUPDATE", [](Args) {
    WorkArea* a = cur();
    if (!a) return Value(xb::Date{});
    const DbfHeader& h = a->table()->header();
    return Value(xb::make_date(h.year, h.month, h.day));
  });
  define("DBSTRUCT", [](Args) {
    WorkArea* a = cur();
    Value out = Value::array();
    if (!a) return out;
    // Each row is {name, one-letter type, length, decimals}, the same layout that DBCREATE reads.
    for (const Field& f : a->table()->fields())
      out.items().push_back(Value::array({Value(f.name()), Value(std::string(1, f.def.type)),
                                          Value(int(f.len())), Value(int(f.dec()))}));
    return out;
  });
}

void define_movement() {
  using xb::routines::define;
  define("DBGOTOP", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBGOTOP");
    act("DBGOTOP", [&] { return a->go_top(); });
    return Value();
  });
  define("DBGOBOTTOM", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBGOBOTTOM");
    act("DBGOBOTTOM", [&] { return a->go_bottom(); });
    return Value();
  });
  define("DBGOTO", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBGOTO");
    double n = arg(args, 0).num_or(0);
    // A negative record number is sent as 0, and a missing or non-numeric argument is 0 as well.
    act("DBGOTO", [&] { return a->go_to(n < 0 ? 0 : uint32_t(n)); });
    return Value();
  });
  define("DBSKIP", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBSKIP");
    // A missing or non-numeric count moves one record forward.
    int64_t n = arg(args, 0).is_num() ? int64_t(arg(args, 0).num()) : 1;
    act("DBSKIP", [&] { return a->skip(n); });
    return Value();
  });
  define("DBSEEK", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBSEEK");
    // Without a logical second argument, the current SOFTSEEK setting decides.
    bool soft = arg(args, 1).is_bool() ? arg(args, 1).boolean() : xb::settings().soft_seek;
    bool last = arg(args, 2).bool_or(false);
    Value key = arg(args, 0);
    act("DBSEEK", [&] { return a->seek(key, soft, last); });
    // FOUND is read after the handler has had its say, so a seek that failed still answers the
    // area's current flag.
    return Value(a->found());
  });
  define("DBSETORDER", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBSETORDER");
    int n = int(arg(args, 0).num_or(0));
    act("DBSETORDER", [&] { return a->set_order(n); });
    return Value();
  });
  define("INDEXORD", [](Args) { WorkArea* a = cur(); return num(a ? uint64_t(a->order_number()) : 0); });
}

void define_changes() {
  using xb::routines::define;
  define("DBAPPEND", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBAPPEND");
    bool release = arg(args, 0).is_bool() ? arg(args, 0).boolean() : true;
    // The argument tells whether to release locks, true when missing; append_blank receives its
    // negation.
    act("DBAPPEND", [&] { return a->append_blank(!release); });
    return Value();
  });
  define("DBDELETE", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBDELETE");
    act("DBDELETE", [&] { return a->delete_record(); });
    return Value();
  });
  define("DBRECALL", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBRECALL");
    act("DBRECALL", [&] { return a->recall(); });
    return Value();
  });
  define("DBCOMMIT", [](Args) {
    WorkArea* a = cur();
    if (a) act("DBCOMMIT", [&] { return a->commit(); });
    return Value();
  });
  define("DBCOMMITALL", [](Args) {
    WorkAreas* s = set();
    for (int i = 1; s && i <= kMaxAreas; ++i)
      if (WorkArea* a = s->by_number(i) ? s->area(i) : nullptr) act("DBCOMMITALL", [&] { return a->commit(); });
    return Value();
  });
  define("__DBZAP", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("__DBZAP");
    act("__DBZAP", [&] { return a->zap(); });
    return Value();
  });
  define("__DBPACK", [](Args) {
    WorkArea* a = cur();
    if (!a) return no_table("__DBPACK");
    act("__DBPACK", [&] { return a->pack(); });
    return Value();
  });
}

void define_locks() {
  using xb::routines::define;
  // RLOCK(): the current record alone; DBRLOCK(n): adds record n (or the
  // current one) to the locks held.
  define("RLOCK", [](Args) {
    WorkArea* a = cur();
    // Record 0 with false asks for the current record alone. Lock functions answer a logical and
    // never pass a failure to the handler.
    return Value(a && a->lock_record(0, false).is_ok());
  });
  define("DBRLOCK", [](Args args) {
    WorkArea* a = cur();
    uint32_t n = arg(args, 0).is_num() ? uint32_t(arg(args, 0).num()) : 0;
    return Value(a && a->lock_record(n, true).is_ok());
  });
  define("FLOCK", [](Args) {
    WorkArea* a = cur();
    return Value(a && a->lock_file().is_ok());
  });
  define("DBUNLOCK", [](Args) {
    if (WorkArea* a = cur()) act("DBUNLOCK", [&] { return a->unlock(0); });
    return Value();
  });
  define("DBRUNLOCK", [](Args args) {
    uint32_t n = arg(args, 0).is_num() ? uint32_t(arg(args, 0).num()) : 0;
    if (WorkArea* a = cur()) act("DBRUNLOCK", [&] { return a->unlock(n); });
    return Value();
  });
  define("DBUNLOCKALL", [](Args) {
    WorkAreas* s = set();
    for (int i = 1; s && i <= kMaxAreas; ++i)
      if (s->by_number(i)) act("DBUNLOCKALL", [&] { return s->area(i)->unlock(0); });
    return Value();
  });
  define("DBRLOCKLIST", [](Args) {
    Value out = Value::array();
    if (WorkArea* a = cur())
      for (uint32_t r : a->table()->locked_records()) out.items().push_back(num(r));
    return out;
  });
}

void define_areas() {
  using xb::routines::define;
  // DBUSEAREA(new area, driver, file, alias, shared, read-only)
  define("DBUSEAREA", [](Args args) {
    WorkAreas* s = set();
    if (!s) return Value(false);
    // select_number(0) runs before selected() is read, so n is whichever area that selection
    // leaves selected.
    if (arg(args, 0).bool_or(false)) s->select_number(0);
    std::string driver = arg(args, 1).str_or();
    std::string path = table_path(arg(args, 2).str_or());
    std::string alias = arg(args, 3).str_or();
    // Without a logical argument, the table opens shared unless SET EXCLUSIVE is on.
    bool shared = arg(args, 4).is_bool() ? arg(args, 4).boolean() : !xb::settings().exclusive;
    bool readonly = arg(args, 5).bool_or(false);
    int n = s->selected();
    return Value(run("DBUSEAREA", [&] { return s->use(n, path, alias, OpenMode{shared, readonly}, driver); }));
  });
  define("DBCLOSEAREA", [](Args) {
    if (WorkAreas* s = set()) act("DBCLOSEAREA", [&] { return s->close(0); });
    return Value();
  });
  define("DBCLOSEALL", [](Args) {
    if (WorkAreas* s = set()) {
      // Every table is closed whatever the handler answers: a retry has
      // nothing left to write, so the failure is raised once.
      Status failed = s->close_every();
      // std::exchange hands out the failure and leaves ok behind, so if the handler answers Retry,
      // the next call succeeds and checked's loop ends.
      act("DBCLOSEALL", [&] { return std::exchange(failed, Status::ok()); });
    }
    return Value();
  });
  define("DBSELECTAREA", [](Args args) {
    WorkAreas* s = set();
    if (!s) return Value();
    const Value& v = arg(args, 0);
    if (v.is_num())
      s->select_number(int(v.num()));
    else if (v.is_str())
      s->select_alias(v.str());
    return Value();
  });
  // DBCREATE(file, {{name, type, len, dec}, ...}, driver)
  define("DBCREATE", [](Args args) {
    const Value& st = arg(args, 1);
    if (!arg(args, 0).is_str() || !st.is_array()) {
      act("DBCREATE", [] { return Status::error(xb::kGenArg, "DBCREATE"); });
      return Value(false);
    }
    std::vector<FieldDef> defs;
    for (const Value& row : st.items()) {
      // Rows that are not arrays or have fewer than three items are skipped silently, not
      // reported.
      if (!row.is_array() || row.items().size() < 3) continue;
      const auto& it = row.items();
      FieldDef d;
      d.name = it[0].str_or();
      // The first letter of the type is used, and 'C' is used when the type is missing or empty.
      d.type = it[1].str_or("C").empty() ? 'C' : it[1].str_or("C")[0];
      // The length is cast straight to 16 bits and the decimals to 8, with no range check.
      d.len = uint16_t(it[2].num_or(0));
      d.dec = uint8_t(it.size() > 3 ? it[3].num_or(0) : 0);
      defs.push_back(d);
    }
    Driver* drv = arg(args, 2).is_str() ? drivers().find(arg(args, 2).str()) : drivers().default_driver();
    // An unknown driver name falls back to the default driver, as does a missing one.
    if (!drv) drv = drivers().default_driver();
    std::string path = table_path(arg(args, 0).str());
    return Value(run("DBCREATE", [&] { return drv->create(path, defs); }));
  });
  define("DBSETFILTER", [](Args args) {
    WorkArea* a = cur();
    if (!a) return no_table("DBSETFILTER");
    if (arg(args, 0).is_block())
      a->set_filter(arg(args, 0).block(), arg(args, 1).str_or(arg(args, 0).block()->text()));
    else
      a->clear_filter();
    return Value();
  });
  define("DBFILTER", [](Args) { WorkArea* a = cur(); return Value(a ? a->filter_text() : std::string()); });
  define("DBCLEARFILTER", [](Args) {
    if (WorkArea* a = cur()) a->clear_filter();
    return Value();
  });
  define("RDDSETDEFAULT", [](Args args) {
    // The name is read before any change, so the answer is always the default that was in force
    // before the call.
    std::string prev = drivers().default_driver()->name();
    // An unknown name changes nothing; the program learns the default from
    // the answer of its next call, as it always did.
    if (arg(args, 0).is_str()) drivers().set_default(arg(args, 0).str());
    return Value(prev);
  });
  define("RDDNAME", [](Args) {
    WorkArea* a = cur();
    return Value(a && a->driver() ? a->driver()->name() : std::string());
  });
}

}  // namespace

void register_table_routines() {
  xb::routines::register_once([] {
    define_state();
    define_movement();
    define_changes();
    define_locks();
    define_areas();
  });
}

}  // namespace dbf
