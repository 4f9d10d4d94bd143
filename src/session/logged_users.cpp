/*
 * Lists the users logged in at any station by trying the lock on each active user record without
 * waiting: a refused lock marks a record held by a running login. HotKeysAside clears the hot-key
 * bindings for the scan and restores them when it is destroyed. entry builds a four-element
 * {number, identifier, name, module} array, and line_of formats it for display. AKTUZ puts the
 * current user's own record first and skips it in the walk, then restores the table's order and
 * position before it shows the list.
 */
#include "session/logged_users.h"

#include "console/console.h"
#include "session/login.h"
#include "session/modules.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace session {
namespace {

using xb::Value;

// The range handed to both clear_range and restore_range; the two ends must match so the saved
// bindings go back where they were taken from.
constexpr int kFirstHotKey = -50;
constexpr int kLastHotKey = 430;

// The hot keys are out of reach for the time of the scan.
class HotKeysAside {
 public:
  HotKeysAside() : c_(con::active_console()), saved_(c_.bindings().clear_range(kFirstHotKey, kLastHotKey)) {}
  ~HotKeysAside() { c_.bindings().restore_range(kFirstHotKey, kLastHotKey, saved_); }
  HotKeysAside(const HotKeysAside&) = delete;
  HotKeysAside& operator=(const HotKeysAside&) = delete;

 private:
  con::Console& c_;
  con::KeyBindings::Saved saved_;
};

Value entry(dbf::WorkArea& a) {
  return Value::array({Value(field_text(a, "NR_UZYTK")), Value(field_trim(a, "IDENT")),
                       Value(field_trim(a, "NAZWISKO")), Value(int(field_num(a, "NRMOD")))});
}

std::string line_of(const Value& e) {
  const std::vector<Value>& v = e.items();
  return v[0].str() + " " + xb::padr(v[1].str(), 8) + " " + xb::padr(v[2].str(), 20) + " " + SYSNAME(v[3]);
}

}  // namespace

Value AKTUZ(bool silent) {
  // Built only when there is a console, since HotKeysAside takes the active console's bindings.
  std::optional<HotKeysAside> keys;
  if (con::has_active_console()) keys.emplace();
  AreaKeeper keep;
  Value found = Value::array();
  dbf::WorkArea& a = *tables::work_areas().area(kUserTable);
  if (!a.in_use()) return found;
  const uint32_t was = a.recno();
  const int order = a.order_number();
  const uint32_t own = user_recno();
  // The current user goes first and is taken without a lock probe; own 0 means this run holds no
  // login record, and nothing is added.
  if (own != 0 && a.go_to(own).is_ok()) found.items().push_back(entry(a));
  walk(a, kUsersActive, [&] {
    const uint32_t rec = a.recno();
    if (rec == own) return true;
    // One attempt, no waiting: a record that cannot be locked belongs to a
    // logged-in user.
    if (!a.lock_record(rec, true).is_ok()) {
      found.items().push_back(entry(a));
    } else if (!dbf::checked("DBRUNLOCK", [&] { return a.unlock(rec); })) {
      return false;  // a probe lock kept would show this user logged in twice
    }
    return true;
  });
  // The order and position are restored; was 0 (no current record) leaves the position where the
  // walk left it.
  dbf::checked("ORDSETFOCUS", [&] { return a.set_order(order); });
  if (was != 0) dbf::checked("DBGOTO", [&] { return a.go_to(was); });

  Value out = Value::array();
  for (const Value& e : found.items())
    out.items().push_back(Value::array({e.items()[0], e.items()[1], e.items()[2]}));
  if (!silent && con::has_active_console()) {
    std::vector<std::string> lines;
    for (const Value& e : found.items()) lines.push_back(line_of(e));
    std::string title = xb::pl("Lista zalogowanych użytkowników - ") + xb::padl(std::to_string(lines.size()), 2);
    // The bindings come back before the list is shown, so the dialog runs with the usual hot keys.
    keys.reset();
    ui::alert_choice(title, lines, 1);
  }
  return out;
}

void register_logged_users() {
  xb::routines::define("AKTUZ", [](xb::Args a) { return AKTUZ(xb::arg(a, 0).bool_or(false)); });
}

}  // namespace session
