#include "session/lock_register.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dbf/driver.h"
#include "dbf/lock_scheme.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "frame/param_store.h"
#include "session/dialogs.h"
#include "session/internal/registers.h"
#include "session/users.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "tables/ui_bridge.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

constexpr const char* kLockRegisterFile = "\\QZ\\INSTAL\\LOCKS.DBF";
constexpr int kByTable = 1, kByProcess = 2, kByUser = 3;

struct LockRegisterState {
  bool open = false;
  int64_t pid = 0;
  std::string pid_text;  // 12 characters, right-aligned
  std::string user;      // padded to 8
  std::string previous_driver;
  bool recording = true;
  std::string message;
  std::string holder_user;
  std::vector<std::string> tables;       // the driver's table-name stack
  std::unique_ptr<plat::File> live;      // holds this process's byte
  // This process's entries (table path padded to 128 + record as 12
  // characters -> register record) and the records it emptied since, which
  // its next entries take first: the usual lock and release find their
  // records without a look in the indexes.
  std::multimap<std::string, uint32_t> own;
  std::vector<uint32_t> spare;
  // Locks refused here since: the station that gets one sweeps the stale
  // entries for it.
  std::set<std::string> refused;
  // A failure to write the register was told and nothing was written since.
  bool failure_told = false;
};

LockRegisterState& lock_state() {
  static LockRegisterState s;
  return s;
}

std::string num12(int64_t n) { return xb::padl(std::to_string(n), 12); }
std::string table128(const std::string& t) { return xb::padr(t, 128); }

using internal::areas;
dbf::WorkArea& lock_area() { return *areas().area(kLockRegister); }

// Selects the register for the scope.
class OnRegister {
 public:
  OnRegister() : prev_(areas().select(kLockRegister)) {}
  ~OnRegister() { areas().select(prev_); }
  OnRegister(const OnRegister&) = delete;
  OnRegister& operator=(const OnRegister&) = delete;

 private:
  int prev_;
};

bool register_ready() {
  LockRegisterState& s = lock_state();
  return s.open && lock_area().in_use() && lock_area().alias() == "LOCKS";
}

// A field that cannot be read reads blank: such an entry matches no key of
// this process and, naming no live process, counts as stale.
std::string field_text(const char* name) {
  Value v;
  (void)lock_area().get(name, v);
  return v.str_or();
}
int64_t field_num(const char* name) {
  Value v;
  (void)lock_area().get(name, v);  // unreadable reads 0, as above: a stale entry
  return int64_t(v.num_or());
}

// The register never stops the work, but an entry it could not write or
// release is told: the user learns the lock messages may go wrong.  Told
// once until the register takes an entry again (a damaged register would
// otherwise speak at every lock).  Answers `ok`.
bool noted(bool ok, const std::string& why = {}) {
  LockRegisterState& g = lock_state();
  if (ok) return true;
  if (!g.failure_told)
    tables::alert(xb::pl("Nie udało się zapisać wpisu w rejestrze blokad") + (why.empty() ? "" : ";" + why));
  g.failure_told = true;
  return false;
}
bool noted(const dbf::Status& s) { return noted(s.is_ok(), s ? std::string() : frame::status_text(s)); }

// "hh:mm:ss" of the runtime's clock.
using internal::time_now;

// Blanks, deletes and releases the current record of the selected area.
// The register's own entries need not survive a power loss (a lost entry
// names nobody, a stale one is found by its process byte): without
// `durable` they are written out by the unlock, without waiting for the disk.
bool delete_entry(bool durable) {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use() || a.eof()) return false;
  const uint32_t rec = a.recno();
  if (!a.lock_record(rec, false).is_ok()) return false;
  bool ok = tables::CZYSCREK() && a.delete_record().is_ok();
  if (durable) ok = a.commit().is_ok() && ok;
  return a.unlock(rec).is_ok() && ok;
}

// Releases the register's entry just written (written out by the unlock).
bool end_entry() {
  dbf::WorkArea& a = areas().selected_area();
  return a.in_use() && noted(a.unlock(a.recno()));
}

// The key of an entry in `own`.
std::string own_key(const std::string& table, int64_t record) { return table128(table) + num12(record); }

// A register record this process emptied: its entries there are gone and
// its next entry may take it.
void emptied(uint32_t rec) {
  LockRegisterState& s = lock_state();
  std::erase_if(s.own, [rec](const auto& e) { return e.second == rec; });
  constexpr size_t kSpare = 16;
  if (s.spare.size() < kSpare) s.spare.push_back(rec);
}

// Makes the record `rec`, just locked, current as it is now in the file
// (the lock of the current record reads it again by itself).
bool reread_locked(dbf::WorkArea& r, uint32_t rec) {
  if (r.recno() == rec && !r.eof()) return true;
  return r.go_to(rec).is_ok() && !r.eof();
}

// Locks one of the records this process emptied, still removed (another
// station may have taken it since), and recalls it.
bool take_spare() {
  LockRegisterState& s = lock_state();
  dbf::WorkArea& r = lock_area();
  while (!s.spare.empty()) {
    const uint32_t rec = s.spare.back();
    s.spare.pop_back();
    if (!r.lock_record(rec, true).is_ok()) continue;
    if (reread_locked(r, rec) && r.deleted() && r.recall().is_ok()) return true;
    noted(r.unlock(rec));
  }
  return false;
}

bool add_entry(const std::string& table, int64_t record) {
  LockRegisterState& s = lock_state();
  OnRegister on;
  if (!take_spare() && !BDBAPPE(false)) return noted(false);
  dbf::WorkArea& r = lock_area();
  dbf::Status put = r.put("PROC_ID", Value(double(s.pid)));
  if (put) put = r.put("TABLE", Value(table));
  if (put) put = r.put("RECORD", Value(double(record)));
  if (put) put = r.put("USER_ID", Value(s.user));
  if (put) put = r.put("DATE_L", Value(xb::today()));
  if (put) put = r.put("TIME_L", Value(time_now()));
  const bool ok = noted(put);
  if (ok) s.own.emplace(own_key(table, record), r.recno());
  if (!end_entry() || !ok) return false;
  s.failure_told = false;
  return true;
}

// Removes this process's entries recorded under `key` through their record
// numbers, each checked under its lock.  False when one could not be
// removed that way (the caller then searches the indexes).
bool remove_own(const std::string& key) {
  LockRegisterState& s = lock_state();
  auto [from, to] = s.own.equal_range(key);
  if (from == to) return true;
  std::vector<uint32_t> recs;
  for (auto it = from; it != to; ++it) recs.push_back(it->second);
  s.own.erase(from, to);
  OnRegister on;
  dbf::WorkArea& r = lock_area();
  bool all = true;
  for (uint32_t rec : recs) {
    if (!r.lock_record(rec, false).is_ok() || !reread_locked(r, rec)) {
      noted(r.unlock(rec));
      all = false;
      continue;
    }
    const bool ours = !r.deleted() && field_num("PROC_ID") == s.pid && field_text("USER_ID") == s.user &&
                      own_key(field_text("TABLE"), field_num("RECORD")) == key;
    if (ours && tables::CZYSCREK() && r.delete_record().is_ok()) {
      if (r.unlock(rec).is_ok()) emptied(rec);
    } else {
      noted(r.unlock(rec));
      all = false;
    }
  }
  return all;
}

// Removes every entry of the order `order` whose key begins with `key`;
// with `only_stale`, only entries of processes that are gone (the others
// are stepped over).
void remove_matching(int order, const std::string& key, bool only_stale) {
  OnRegister on;
  dbf::WorkArea& r = lock_area();
  if (!r.set_order(order).is_ok()) return;
  xb::SettingsScope keep;
  xb::settings().exact = false;
  if (!r.seek(Value(key), false).is_ok()) return;
  while (r.found() && !r.eof()) {
    if (only_stale && process_alive(field_num("PROC_ID"))) {
      // Step to the next entry with the same key prefix.
      if (!r.skip(1).is_ok() || r.eof()) return;
      std::string t = table128(field_text("TABLE")) + num12(field_num("RECORD"));
      if (t.compare(0, key.size(), key) != 0) return;
      continue;
    }
    const uint32_t rec = r.recno();
    if (!delete_entry(false)) return;  // an entry that cannot be taken stays
    emptied(rec);
    if (!r.seek(Value(key), false).is_ok()) return;
  }
}

// The path of the table of an area, "" when none.
std::string table_of(dbf::WorkArea& a) { return a.in_use() ? a.table()->path() : std::string(); }

// ---- the driver ----

class LogDriver final : public dbf::Driver {
 public:
  explicit LogDriver(dbf::Driver* parent) : dbf::Driver("LOGRDD", parent) {}

  dbf::Status append(dbf::WorkArea& area, bool keep_locks) override {
    Push p(table_of(area));
    return Driver::append(area, keep_locks);
  }
  dbf::Status lock(dbf::WorkArea& area, uint32_t recno, bool file, bool keep_others) override {
    Push p(table_of(area));
    return Driver::lock(area, recno, file, keep_others);
  }
  dbf::Status unlock(dbf::WorkArea& area, uint32_t recno) override {
    Push p(table_of(area));
    return Driver::unlock(area, recno);
  }

  dbf::Status close(dbf::WorkArea& area) override {
    const std::string path = table_of(area);
    const int no = area.number();
    dbf::Status s = Driver::close(area);
    if (s && !path.empty()) BUNSETLOCKS(no, path, std::nullopt);
    return s;
  }

  dbf::Status open(dbf::WorkArea& area, const std::string& path, std::string alias,
                   dbf::OpenMode mode) override {
    const bool tracked = register_ready() && lock_state().recording && TOLOCKS(area.number());
    if (tracked) {
      std::string file = path;
      if (plat::ext_part(plat::name_part(file)).empty()) file += ".DBF";
      if (!share_free(file, mode.shared)) BSETLOCKS(true, area.number(), file, std::nullopt);
    }
    dbf::Status s = Driver::open(area, path, std::move(alias), mode);
    if (s && tracked && !mode.shared) BSETLOCKS(false, area.number(), table_of(area), std::nullopt);
    return s;
  }

  dbf::Status raw_lock(dbf::WorkArea& area, int action, uint32_t recno) override {
    dbf::Status s = Driver::raw_lock(area, action, recno);
    LockRegisterState& g = lock_state();
    if (g.tables.empty() || !TOLOCKS(area.number()) || !g.recording || !g.open) return s;
    const std::string table = g.tables.back();  // the stack grows while the register is written
    using A = dbf::LockAction;
    if (!s) {
      if (action == int(A::kRecordLock) || action == int(A::kFileLock) || action == int(A::kAppendLock)) {
        g.message.clear();
        g.holder_user.clear();
        std::optional<uint32_t> rec;
        if (action == int(A::kRecordLock)) rec = recno;
        if (tables::in_timed_attempt()) {
          std::string text;
          BSETLOCKS(true, area.number(), table, rec, &text);
        } else {
          BSETLOCKS(true, area.number(), table, rec);
        }
      }
      return s;
    }
    // Exclusive use: every lock is granted and nothing is shared.
    if (!area.table()->shared() || area.table()->readonly()) return s;
    switch (A(action)) {
      case A::kRecordLock:
      case A::kAppendLock: BSETLOCKS(false, area.number(), table, recno); break;
      case A::kRecordUnlock:
      case A::kAppendUnlock: BUNSETLOCKS(area.number(), table, recno); break;
      case A::kFileLock: BSETLOCKS(false, area.number(), table, std::nullopt); break;
      case A::kFileUnlock: BUNSETLOCKS(area.number(), table, std::nullopt); break;
      default: break;
    }
    return s;
  }

 private:
  struct Push {
    explicit Push(std::string t) { lock_state().tables.push_back(std::move(t)); }
    ~Push() { lock_state().tables.pop_back(); }
    Push(const Push&) = delete;
    Push& operator=(const Push&) = delete;
  };

  // Whether the file could be opened now with the sharing asked for (the
  // share byte of every open, dbf/lock_scheme.h).
  static bool share_free(const std::string& file, bool shared) {
    std::unique_ptr<plat::File> f;
    if (!plat::fs().open(file, plat::OpenMode::kRead, &f)) return true;  // the open itself reports
    plat::LockKind kind = shared ? plat::LockKind::kShared : plat::LockKind::kExclusive;
    if (!f->lock(dbf::kShareLockOffset, 1, kind, false)) return false;
    (void)f->unlock(dbf::kShareLockOffset, 1);  // the probe's close gives the lock up as well
    return true;
  }
};

void ensure_driver() {
  if (dbf::drivers().find("LOGRDD")) return;
  dbf::Driver* parent = dbf::drivers().find(dbf::kDefaultDriverName);
  dbf::drivers().add(std::make_unique<LogDriver>(parent));
}

// Takes this process's byte of the register file (shared: stations on
// other machines may have the same process id).
void hold_live_byte() {
  LockRegisterState& s = lock_state();
  s.live.reset();
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(plat::resolve(kLockRegisterFile), plat::OpenMode::kReadWrite, &f)) return;
  if (!f->lock(kLiveLockBase + s.pid, 1, plat::LockKind::kShared, false)) return;
  s.live = std::move(f);
}

}  // namespace

bool process_alive(int64_t pid) {
  if (pid <= 0) return false;
  if (pid == lock_state().pid && lock_state().live) return true;
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(plat::resolve(kLockRegisterFile), plat::OpenMode::kReadWrite, &f)) return true;
  if (!f->lock(kLiveLockBase + pid, 1, plat::LockKind::kExclusive, false)) return true;
  (void)f->unlock(kLiveLockBase + pid, 1);  // the probe's close gives the lock up as well
  return false;
}

void INITLOCKSDBF() {
  Value p = frame::GETPARVAL("LOGLOCKS");
  bool on = p.is_str() && !p.str_or().empty() && std::string("T;t").find(p.str_or()) != std::string::npos;
  xb::memvar::make_public("FLAGLOCKS") = Value(on);
}

bool OPENLOCKS(const std::string& mode) {
  LockRegisterState& s = lock_state();
  if (s.open) return false;
  ensure_driver();
  s.previous_driver = dbf::drivers().set_default("LOGRDD");
  if (!plat::file_exists(plat::resolve(kLockRegisterFile))) {
    bool dict = tables::GETOPENMODE();
    tables::GETOPENMODE(true);
    if (!tables::ZEVAOPEN(kLockRegister, {}, "AP"))
      tables::alert(xb::pl("Brak rejestru blokowań - LOCKS.DBF"));
    else
      tables::ZEVACLOSE(kLockRegister);
    tables::GETOPENMODE(dict);
  }
  // The register is shared by every station unless the caller asks otherwise.
  const bool exclusive = mode.find_first_of("XxRrIi") != std::string::npos;
  // An open that fails has told why; the check below says the register is missing.
  if (plat::file_exists(plat::resolve(kLockRegisterFile)))
    (void)tables::ZEVAOPEN(kLockRegister, {}, exclusive ? mode : mode + "H");
  if (areas().selected_area().alias() != "LOCKS") {
    tables::alert(xb::pl("Błąd otwarcia rejestru blokad."));
    return false;
  }
  s.open = true;
  s.pid = int64_t(::getpid());
  s.pid_text = num12(s.pid);
  s.user = xb::padr(USER_IDENT(), 8);
  s.own.clear();
  s.spare.clear();
  s.refused.clear();
  hold_live_byte();
  return true;
}

void CLOSELOCKS() {
  LockRegisterState& s = lock_state();
  if (!s.open) return;
  remove_matching(kByProcess, s.pid_text, false);
  s.own.clear();
  s.spare.clear();
  s.open = false;
  tables::ZEVACLOSE(kLockRegister);
  s.live.reset();
  if (!s.previous_driver.empty()) dbf::drivers().set_default(s.previous_driver);
  s.previous_driver.clear();
}

void CLEARLOCKS(bool pack) {
  const bool was = lock_state().open;
  std::string mode;
  CLOSELOCKS();
  if (pack) {
    if (!tables::ZEVAOPEN(kLockRegister, {}, "X")) {
      tables::alert(xb::pl("Błąd podczas czyszczenia tabeli blokad"));
      return;
    }
    const dbf::Status zapped = lock_area().zap();
    tables::ZEVACLOSE(kLockRegister);
    if (!zapped) {
      tables::alert(xb::pl("Błąd podczas czyszczenia tabeli blokad;") + frame::status_text(zapped));
      return;
    }
    tables::alert(xb::pl("Czyszczenie wykonane."));
  }
  if (tables::ZEVAOPEN(kLockRegister, {}, "R")) {
    tables::ZEVACLOSE(kLockRegister);
    tables::alert(xb::pl("Reorganizacja wykonana."));
  } else {
    tables::alert(xb::pl("Błąd podczas reorganizacji tabeli blokad"));
  }
  if (was) (void)OPENLOCKS();  // OPENLOCKS tells its own failure
}

bool ISOPENLOCKS() { return lock_state().open; }

bool SETONLOCK(std::optional<bool> on) {
  bool prev = lock_state().recording;
  if (on) lock_state().recording = *on;
  return prev;
}

bool TOLOCKS(int area) {
  switch (area) {
    case 3: case 4: case 9: case 1: case 20: case 21: case 22: case 23: case 24: case 13: case 500:
      return false;
    default:
      return true;
  }
}

std::string GETLOCKMESSAGE() { return lock_state().message; }
void CLEARLOCKMESSAGE() {
  lock_state().message.clear();
  lock_state().holder_user.clear();
}
std::string lock_holder_user() { return lock_state().holder_user; }

void BSETLOCKS(bool failed, int area, const std::string& table, std::optional<uint32_t> record,
               std::string* text) {
  LockRegisterState& s = lock_state();
  if (!s.recording || !TOLOCKS(area) || !register_ready()) return;
  const int64_t rec = record ? int64_t(*record) : 0;
  const std::string key = own_key(table, rec);
  if (!failed) {
    // This station holds the lock now: entries of gone stations for it,
    // met while it waited, are stale.
    if (s.refused.erase(key)) remove_matching(kByTable, key, true);
    (void)add_entry(table, rec);  // add_entry tells its own failure
    return;
  }
  constexpr size_t kRefused = 256;
  if (s.refused.size() >= kRefused) s.refused.clear();
  s.refused.insert(key);
  std::string user;
  {
    // The exact entry first, then any of the table; stale ones are removed on the way.
    for (const std::string& key : {table128(table) + num12(rec), table128(table)}) {
      remove_matching(kByTable, key, true);
      OnRegister on;
      xb::SettingsScope keep;
      xb::settings().exact = false;
      if (lock_area().set_order(kByTable).is_ok() && lock_area().seek(Value(key), false).is_ok() && lock_area().found()) {
        user = std::string(xb::alltrim(field_text("USER_ID")));
        if (user.empty()) user = "?";
        break;
      }
    }
  }
  if (user.empty()) return;
  std::string msg = record ? xb::pl("Rekord ") + std::to_string(rec) + " w tabeli " + std::string(xb::alltrim(table)) +
                                 xb::pl(";jest blokowany przez ") + user
                           : xb::pl("Tabela ") + std::string(xb::alltrim(table)) + xb::pl(";jest blokowana przez ") + user;
  if (!text) {
    tables::alert(msg);
    return;
  }
  *text = msg;
  s.message = msg;
  s.holder_user = user;
}

void BUNSETLOCKS(int area, const std::string& table, std::optional<uint32_t> record, bool all) {
  LockRegisterState& s = lock_state();
  if (!TOLOCKS(area) || !s.recording || !register_ready()) return;
  if (all) {
    remove_matching(kByProcess, s.pid_text, false);
    return;
  }
  std::string path = table.empty() ? table_of(areas().selected_area()) : table;
  std::string rec = record ? num12(*record) : std::string(11, ' ') + "0";
  // The entries this process wrote are found through their records; an
  // entry that could not be removed that way is searched for.
  if (remove_own(table128(path) + rec)) return;
  // Only the trailing blanks go: an empty user identifier is 8 blanks in
  // the index key too.
  std::string key = s.user + s.pid_text + table128(path) + rec;
  remove_matching(kByUser, std::string(xb::rtrim(key)), false);
}

bool BDBAPPE(bool release_others) {
  dbf::WorkAreas& wa = areas();
  dbf::WorkArea& a = wa.selected_area();
  if (!a.in_use()) return false;
  bool reused = false;
  {
    xb::SettingsScope keep;
    xb::settings().deleted = false;
    reused = tables::lock_removed_record(a, !release_others);
  }
  if (reused) return a.recall().is_ok() && !wa.neterr();
  return a.append_blank(!release_others).is_ok() && !wa.neterr();
}

bool BDBDELE() { return delete_entry(true); }

void BSDBENDREC() {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return;
  dbf::checked("DBCOMMIT", [&] { return a.commit(); });
  dbf::checked("DBRUNLOCK", [&] { return a.unlock(a.recno()); });
}

namespace {

// Whether an area's locks are recorded by its driver already.
bool self_recorded(dbf::WorkArea& a) { return a.driver() && a.driver()->name() == "LOGRDD"; }

// Every entry of this process for the table of `a` (records and table level).
void forget_table(dbf::WorkArea& a, const std::string& path) {
  LockRegisterState& s = lock_state();
  if (path.empty() || self_recorded(a) || !TOLOCKS(a.number()) || !s.recording || !register_ready()) return;
  remove_matching(kByUser, s.user + s.pid_text + table128(path), false);
}

// The register side of a lock taken by a wrapper in an area whose driver
// does not record it.
void report_lock(dbf::WorkArea& a, bool ok, std::optional<uint32_t> rec) {
  if (self_recorded(a)) return;
  if (ok && (!a.table()->shared() || a.table()->readonly())) return;
  BSETLOCKS(!ok, a.number(), table_of(a), rec);
}

}  // namespace

bool BSDBRLOCK(uint32_t recno) {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return false;
  const uint32_t rec = recno ? recno : a.recno();
  const bool ok = a.lock_record(rec, true).is_ok();
  report_lock(a, ok, rec);
  return ok;
}

void BSDBRUNLOCK(uint32_t recno) {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return;
  // A lock still held stays in the register too.
  if (!dbf::checked("DBRUNLOCK", [&] { return a.unlock(recno); })) return;
  if (self_recorded(a)) return;
  if (recno)
    BUNSETLOCKS(a.number(), table_of(a), recno);
  else
    forget_table(a, table_of(a));
}

bool BSFLOCK() {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return false;
  const bool ok = a.lock_file().is_ok();
  if (ok) forget_table(a, table_of(a));  // the file lock replaced the record locks
  report_lock(a, ok, std::nullopt);
  return ok;
}

void BSDBUNLOCK() { BSDBRUNLOCK(0); }

void BSDBUNLOCKALL() {
  dbf::WorkAreas& wa = areas();
  for (int n = 1; n <= dbf::kMaxAreas; ++n) {
    if (!wa.by_number(n)) continue;
    dbf::WorkArea& a = *wa.area(n);
    if (dbf::checked("DBUNLOCK", [&] { return a.unlock(0); })) forget_table(a, table_of(a));
  }
}

bool BSDBAPPEND(bool release_others) {
  dbf::WorkAreas& wa = areas();
  dbf::WorkArea& a = wa.selected_area();
  if (!a.in_use()) return false;
  if (release_others) forget_table(a, table_of(a));
  const bool ok = a.append_blank(!release_others).is_ok() && !wa.neterr();
  if (ok) report_lock(a, true, a.recno());
  return ok;
}

void BSDBCLOSEAREA() {
  dbf::WorkArea& a = areas().selected_area();
  if (!a.in_use()) return;
  const std::string path = table_of(a);
  const bool self = self_recorded(a);
  if (!areas().close(0).is_ok() || self) return;
  LockRegisterState& s = lock_state();
  if (TOLOCKS(a.number()) && s.recording && register_ready())
    remove_matching(kByUser, s.user + s.pid_text + table128(path), false);
}

void BSDBCLOSEALL() {
  const bool was = lock_state().open;
  CLOSELOCKS();
  if (const dbf::Status s = areas().close_every(); !s)
    xb::routines::alert(xb::pl("Błąd zamknięcia zbiorów;") + frame::status_text(s));
  if (was) (void)OPENLOCKS();  // OPENLOCKS tells its own failure
}

void ZEVAPARSFL() {
  const Value* f = xb::memvar::find("FLAGLOCKS");
  DialogState on = std::make_shared<Value>(Value(f && f->is_bool() && f->boolean()));
  std::vector<ui::BGetPtr> fields = {
      check_box(1, 0, "lLocks", xb::pl("            Śledzenie blokowań tabel i rekordów "), on)};
  if (!run_dialog(xb::pl("Śledzenie blokad"), std::move(fields), 1, 14)) {
    tables::alert("Rezygnacja");
    return;
  }
  const bool flag = on->bool_or(false);
  xb::memvar::make_public("FLAGLOCKS") = Value(flag);
  frame::SETPARVAL("LOGLOCKS", Value(std::string(flag ? "T" : "F")));
  if (flag)
    (void)OPENLOCKS();  // as above
  else
    CLOSELOCKS();
}

void register_lock_register() {
  ensure_driver();
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  auto opt_rec = [](const Value& v) -> std::optional<uint32_t> {
    if (v.is_num() && v.num_or() > 0) return uint32_t(v.num_or());
    return std::nullopt;
  };
  r::define("LOGRDD", [](Args) { return Value(); });
  r::define("QOR_LOGRDDINHERIT", [](Args) { return Value(std::string(dbf::kDefaultDriverName)); });
  r::define("INITLOCKSDBF", [](Args) {
    INITLOCKSDBF();
    return Value();
  });
  r::define("OPENLOCKS", [](Args a) { return Value(OPENLOCKS(arg(a, 0).str_or())); });
  r::define("CLOSELOCKS", [](Args) {
    CLOSELOCKS();
    return Value();
  });
  r::define("CLEARLOCKS", [](Args a) {
    CLEARLOCKS(arg(a, 0).bool_or());
    return Value();
  });
  r::define("ISOPENLOCKS", [](Args) { return Value(ISOPENLOCKS()); });
  r::define("SETONLOCK", [](Args a) {
    return Value(SETONLOCK(arg(a, 0).is_bool() ? std::optional<bool>(arg(a, 0).boolean()) : std::nullopt));
  });
  r::define("TOLOCKS", [](Args a) { return Value(TOLOCKS(int(arg(a, 0).num_or()))); });
  r::define("GETLOCKMESSAGE", [](Args) { return Value(GETLOCKMESSAGE()); });
  r::define("GETLOCKHOLDER", [](Args) { return Value(lock_holder_user()); });
  r::define("CLEARLOCKMESSAGE", [](Args) {
    CLEARLOCKMESSAGE();
    return Value();
  });
  r::define("BSETLOCKS", [opt_rec](Args a) {
    if (a.size() > 4 && !arg(a, 4).is_nil()) {
      std::string text;
      BSETLOCKS(arg(a, 0).bool_or(), int(arg(a, 1).num_or()), arg(a, 2).str_or(), opt_rec(arg(a, 3)), &text);
      a[4] = Value(text);
    } else {
      BSETLOCKS(arg(a, 0).bool_or(), int(arg(a, 1).num_or()), arg(a, 2).str_or(), opt_rec(arg(a, 3)));
    }
    return Value();
  });
  r::define("BUNSETLOCKS", [opt_rec](Args a) {
    int area = arg(a, 0).is_num() ? int(arg(a, 0).num_or()) : areas().selected();
    BUNSETLOCKS(area, arg(a, 1).str_or(), opt_rec(arg(a, 2)), arg(a, 3).bool_or());
    return Value();
  });
  r::define("BDBAPPE", [](Args a) { return Value(BDBAPPE(arg(a, 0).bool_or())); });
  r::define("BDBDELE", [](Args) { return Value(BDBDELE()); });
  r::define("BSDBENDREC", [](Args) {
    BSDBENDREC();
    return Value();
  });
  auto rec_arg = [](const Value& v) { return v.is_num() && v.num_or() > 0 ? uint32_t(v.num_or()) : 0u; };
  r::define("BSDBRLOCK", [rec_arg](Args a) { return Value(BSDBRLOCK(rec_arg(arg(a, 0)))); });
  r::define("BSDBRUNLOCK", [rec_arg](Args a) {
    BSDBRUNLOCK(rec_arg(arg(a, 0)));
    return Value();
  });
  r::define("BSFLOCK", [](Args) { return Value(BSFLOCK()); });
  r::define("BSDBUNLOCK", [](Args) {
    BSDBUNLOCK();
    return Value();
  });
  r::define("BSDBUNLOCKALL", [](Args) {
    BSDBUNLOCKALL();
    return Value();
  });
  r::define("BSDBAPPEND", [](Args a) {
    return Value(BSDBAPPEND(arg(a, 0).is_bool() ? arg(a, 0).boolean() : true));
  });
  r::define("BSDBCLOSEAREA", [](Args) {
    BSDBCLOSEAREA();
    return Value();
  });
  r::define("BSDBCLOSEALL", [](Args) {
    BSDBCLOSEALL();
    return Value();
  });
  r::define("ZEVAPARSFL", [](Args) {
    ZEVAPARSFL();
    return Value();
  });
}

}  // namespace session
