#include "dbf/intent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

#include "dbf/dbt_file.h"
#include "dbf/lock_scheme.h"
#include "platform/doserr.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

// Taken shared while a slot is claimed and written, exclusive while the
// file is checked for removal: a claimer never writes into a file that is
// being unlinked.
constexpr int64_t kGuardOffset = int64_t(kIntentSlots) * int64_t(kIntentSlotSize);
constexpr const char* kMagic = "ZVINTENT 1";

int64_t slot_offset(int k) { return int64_t(k) * int64_t(kIntentSlotSize); }

using plat::folder_of;

std::string relative(const std::string& path, const std::string& folder) {
  const std::string prefix = folder + "/";
  if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
    return path.substr(prefix.size());
  return path;
}

std::string absolute(const std::string& name, const std::string& folder) {
  return !name.empty() && name[0] == '/' ? name : folder + "/" + name;
}

// The slot's text (up to its first NUL); empty for an empty slot.
Status read_slot(const OsFile& f, int k, std::string* text) {
  std::string buf(kIntentSlotSize, '\0');
  size_t got = 0;
  DBF_TRY(f.read_at(slot_offset(k), buf.data(), buf.size(), &got));
  buf.resize(got);
  size_t nul = buf.find('\0');
  if (nul != std::string::npos) buf.resize(nul);
  *text = std::move(buf);
  return Status::ok();
}

Status empty_slot(OsFile& f, int k) {
  const char z = 0;
  return f.write_at(slot_offset(k), &z, 1);
}

// Writes `text` into slot `k` (with its closing NUL) and, with `durable`,
// syncs the file.
Status put_slot(OsFile& f, int k, const std::string& text, bool durable) {
  std::string slot = text;
  slot.push_back('\0');
  if (slot.size() > kIntentSlotSize)
    return Status::error(xb::kGenWrite, xb::pl("Zbyt długi zapis zamiaru"), plat::program_form(f.name()));
  DBF_TRY(f.write_at(slot_offset(k), slot.data(), slot.size()));
  return durable ? f.sync() : Status::ok();
}

bool is_conflict(const Status& s) { return s.os_code() == plat::kDosLock; }

int slots_in(const OsFile& f) {
  int64_t size = 0;
  if (!f.size(&size)) return 0;
  return int(std::min<int64_t>(kIntentSlots, (size + int64_t(kIntentSlotSize) - 1) / int64_t(kIntentSlotSize)));
}

// `f` still names the file at `path` (nobody removed it since it was opened).
bool still_named(const OsFile& f, const std::string& path) {
  struct stat a, b;
  return ::fstat(f.handle(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
         a.st_dev == b.st_dev;
}

// A new id for a group of tables that change together.
std::string new_group_id() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void add_missing(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const std::string& f : from)
    if (std::find(to.begin(), to.end(), f) == to.end()) to.push_back(f);
}

// Removes the intent file when no slot says anything and none is held.  A
// slot or guard held by another process keeps the file; other failures are
// answered.
Status remove_if_unused(const OsFile& f, const std::string& path) {
  Status s = f.lock(kGuardOffset, 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock);
  if (!s) return is_conflict(s) ? Status::ok() : s;
  bool unused = still_named(f, path);
  for (int k = 0, n = slots_in(f); k < n && unused && s; ++k) {
    std::string text;
    s = read_slot(f, k, &text);
    if (!s || !text.empty()) {
      unused = false;
      continue;
    }
    s = f.lock(slot_offset(k), 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock);
    if (s) {
      s = f.unlock(slot_offset(k), 1);
    } else if (is_conflict(s)) {
      s = Status::ok();
      unused = false;
    }
  }
  if (s && unused) s = remove_file(path);
  Status u = f.unlock(kGuardOffset, 1);
  return s ? u : s;
}

// Makes the renames in `folder` durable.  The renames themselves are done
// and the intent record covers a power loss before they reach the disk
// (the next open finishes or undoes the swap), so a folder that cannot be
// synced leaves nothing for the caller to put right.
void sync_folder(const std::string& folder) { (void)plat::fs().sync_dir(folder); }

int g_crash_countdown = 0;
int g_rename_fail_first = 0, g_rename_fail_count = 0, g_renames = 0;

Status rename_step(const std::string& from, const std::string& to) {
  ++g_renames;
  if (g_rename_fail_first > 0 && g_renames >= g_rename_fail_first &&
      g_renames < g_rename_fail_first + g_rename_fail_count)
    return Status::error(xb::kGenWrite, xb::pl("Błąd zmiany nazwy pliku"), plat::program_form(from), 5);
  Status s = rename_file(from, to);
  crash_point();
  return s;
}

}  // namespace

// ---- the record ----

std::string Intent::encode(const std::string& folder) const {
  std::string out = std::string(kMagic) + "\nop " + op + "\npid " + std::to_string(::getpid()) + "\n";
  for (const std::string& i : indexes) out += "index " + relative(i, folder) + "\n";
  for (const FileMove& m : moves)
    out += "move " + relative(m.target, folder) + "\t" + relative(m.backup, folder) + "\t" +
           relative(m.replacement, folder) + "\n";
  if (swapped) out += "swapped\n";
  for (const std::string& s : scratch) out += "scratch " + relative(s, folder) + "\n";
  if (!reset_memo.empty()) out += "memo " + relative(reset_memo, folder) + "\n";
  if (!group.empty()) out += "group " + group + "\n";
  for (const std::string& m : members) out += "member " + relative(m, folder) + "\n";
  return out + "end\n";
}

Intent Intent::decode(const std::string& text, const std::string& folder) {
  Intent in;
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kMagic) {
    in.op = "?";  // not ours: nothing known to put right
    return in;
  }
  while (std::getline(lines, line)) {
    size_t sp = line.find(' ');
    std::string tag = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (tag == "op") {
      in.op = rest;
    } else if (tag == "index") {
      in.indexes.push_back(absolute(rest, folder));
    } else if (tag == "move") {
      size_t t1 = rest.find('\t'), t2 = rest.find('\t', t1 == std::string::npos ? t1 : t1 + 1);
      if (t1 == std::string::npos || t2 == std::string::npos) continue;
      in.moves.push_back({absolute(rest.substr(0, t1), folder), absolute(rest.substr(t1 + 1, t2 - t1 - 1), folder),
                          absolute(rest.substr(t2 + 1), folder)});
    } else if (tag == "swapped") {
      in.swapped = true;
    } else if (tag == "scratch") {
      in.scratch.push_back(absolute(rest, folder));
    } else if (tag == "memo") {
      in.reset_memo = absolute(rest, folder);
    } else if (tag == "group") {
      in.group = rest;
    } else if (tag == "member") {
      in.members.push_back(absolute(rest, folder));
    }
  }
  if (in.op.empty()) in.op = "?";
  return in;
}

namespace {

std::string beside(const std::string& path, const char* suffix) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  std::string base =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return base + suffix;
}

}  // namespace

std::string intent_path(const std::string& table_path) { return beside(table_path, ".$$I"); }

std::string save_images_path(const std::string& index_path) { return beside(index_path, ".$$B"); }

// ---- one process's slot ----

IntentLog::IntentLog(std::string table_path) : table_(std::move(table_path)), path_(intent_path(table_)) {}

IntentLog::~IntentLog() {
  if (slot_ >= 0) abandon();
}

// Claims a free slot and leaves the guard byte held shared (write_slot
// releases it once the slot says something).
Status IntentLog::claim() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    DBF_TRY(file_.open(path_, OsFile::Mode::kCreate, xb::kGenCreate));
    DBF_TRY(file_.lock_wait(kGuardOffset, 1, OsFile::LockKind::kShared));
    if (!still_named(file_, path_)) {  // removed by its last user meanwhile
      file_.close();
      continue;
    }
    for (int k = 0; k < kIntentSlots; ++k) {
      Status s = file_.lock(slot_offset(k), 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock);
      if (!s) {
        if (is_conflict(s)) continue;
        // The failure answered is the lock's; a byte lock whose release fails
        // goes with the file's close (the lock is the descriptor's).
        (void)file_.unlock(kGuardOffset, 1);
        return s;
      }
      std::string text;
      s = read_slot(file_, k, &text);
      if (s && text.empty()) {
        slot_ = k;
        return Status::ok();
      }
      // A dead process's slot: left for the open routine to put right.  The
      // releases here and below only give locks back early: the close of
      // the file releases them as well, and the failure answered is the
      // read's or the full journal's.
      (void)file_.unlock(slot_offset(k), 1);
      if (!s) {
        (void)file_.unlock(kGuardOffset, 1);
        return s;
      }
    }
    (void)file_.unlock(kGuardOffset, 1);
    file_.close();
    return Status::error(xb::kGenWrite, xb::pl("Zbyt wiele jednoczesnych zmian zbioru"), plat::program_form(path_));
  }
  return Status::error(xb::kGenWrite, xb::pl("Błąd zapisu zbioru zamiarów"), plat::program_form(path_));
}

Status IntentLog::write_slot(const std::string& bytes, bool durable) {
  return put_slot(file_, slot_, bytes, durable);
}

Status IntentLog::record(const Intent& intent, bool durable) {
  const bool claiming = slot_ < 0;
  if (claiming) DBF_TRY(claim());
  Status s = write_slot(intent.encode(folder_of(table_)), durable);
  // The guard byte only keeps the journal from being removed while a slot is
  // claimed; one left held goes with the journal's close, and a slot given
  // up after a failed write is the same: the write's failure is answered.
  if (claiming) (void)file_.unlock(kGuardOffset, 1);
  if (!s) {
    if (claiming) {
      (void)file_.unlock(slot_offset(slot_), 1);
      slot_ = -1;
    }
    return s;
  }
  current_ = intent;
  crash_point();
  return Status::ok();
}

Status IntentLog::clear() {
  current_ = Intent{};
  if (slot_ < 0) return Status::ok();
  Status s = empty_slot(file_, slot_);
  Status u = file_.unlock(slot_offset(slot_), 1);
  slot_ = -1;
  Status r = remove_if_unused(file_, path_);
  file_.close();
  return !s ? s : !u ? u : r;
}

Status IntentLog::finish(bool indexes_stale) {
  Intent left;
  left.op = current_.op;
  if (indexes_stale)
    for (const std::string& i : current_.indexes)
      if (file_exists(i)) left.indexes.push_back(i);
  // A backup whose replacement took the target's place is not needed, also
  // when drop_backups could not record the swap as complete.
  for (const FileMove& m : current_.moves)
    if (file_exists(m.backup) &&
        (current_.swapped || (file_exists(m.target) && !file_exists(m.replacement))))
      left.scratch.push_back(m.backup);
  for (const std::string& s : current_.scratch)
    if (file_exists(s)) left.scratch.push_back(s);
  if ((left.scratch.empty() && left.indexes.empty()) || !record(left)) return clear();
  abandon();
  return Status::ok();
}

void IntentLog::abandon() {
  // The close below releases the slot's lock in any case.
  if (slot_ >= 0) (void)file_.unlock(slot_offset(slot_), 1);
  slot_ = -1;
  file_.close();
  current_ = Intent{};
}

Status IntentLog::create_scratch(const std::string& folder, const char* ext, OsFile* file, std::string* name) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    const std::string n = folder + "/$" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ext;
    Intent next = current_;
    next.scratch.push_back(n);
    DBF_TRY(record(next));  // synced: the name is on the disk before the file
    Status s = file->open(n, OsFile::Mode::kCreateNew, xb::kGenCreate);
    if (s) {
      *name = n;
      return file->lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenCreate, plat::kDosSharing);
    }
    next.scratch.pop_back();  // another process's file: never ours to delete
    DBF_TRY(record(next, false));
    if (s.os_code() != 80) return s;  // anything but "exists"
  }
  return Status::error(xb::kGenCreate, xb::pl("Nie można utworzyć zbioru roboczego"), plat::program_form(folder));
}

// ---- recovery ----

namespace {

// Records in a table file, counted by its size (0 when unreadable).
uint64_t records_by_size(const std::string& table_path) {
  OsFile f;
  if (!f.open(table_path, OsFile::Mode::kRead, xb::kGenOpen)) return 0;
  unsigned char head[12];
  size_t got = 0;
  int64_t size = 0;
  if (!f.read_at(0, head, sizeof head, &got) || got < sizeof head || !f.size(&size)) return 0;
  const int64_t hlen = head[8] | head[9] << 8, rlen = head[10] | head[11] << 8;
  return rlen > 0 && size > hlen ? uint64_t((size - hlen) / rlen) : 0;
}

// Deletes `path` unless another process holds it (a live process's file of
// the same name); answers other failures.
Status remove_if_free(const std::string& path) {
  if (!file_exists(path)) return Status::ok();
  Status s = remove_unshared(path);
  return s || s.is_sharing_violation() ? Status::ok() : s;
}

// `lenient`: an index file somebody holds is left (it belongs to a member
// of a group whose writer died before anything of that member was touched,
// and which is in use since).
Status put_right(const Intent& in, const std::string& table_path, bool lenient = false) {
  if (!in.swapped) {
    for (const FileMove& m : in.moves)
      if (file_exists(m.backup)) DBF_TRY(rename_file(m.backup, m.target));
    for (const FileMove& m : in.moves) DBF_TRY(remove_if_free(m.replacement));
  } else {
    for (const FileMove& m : in.moves) {
      if (!file_exists(m.target) && file_exists(m.replacement)) DBF_TRY(rename_file(m.replacement, m.target));
      DBF_TRY(remove_if_free(m.backup));
    }
  }
  for (const std::string& s : in.scratch) DBF_TRY(remove_if_free(s));
  if (!in.reset_memo.empty() && file_exists(table_path) && records_by_size(table_path) == 0)
    DBF_TRY(DbtFile::create(in.reset_memo));
  for (const std::string& i : in.indexes) {
    if (file_exists(i)) DBF_TRY(lenient ? remove_if_free(i) : remove_unshared(i));
    if (!file_exists(i)) DBF_TRY(remove_if_free(save_images_path(i)));
  }
  return Status::ok();
}

Status busy(const std::string& table_path) {
  return Status::error(xb::kGenOpen, xb::pl("Zbiór w trakcie zmiany na innym stanowisku"),
                       plat::program_form(table_path), plat::kDosSharing);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_ino == y.st_ino && x.st_dev == y.st_dev;
}

// Another member's part of a group under recovery: its intent file with
// the group's slot locked, and its table's share byte.
struct MemberSlot {
  std::string journal_path;
  OsFile journal, guard;
  int slot = -1;
  Intent record;
};

// Takes member `table`'s slot of group `id` and its table's share byte.
// No slot of the group there: `m->slot` stays -1 and nothing is held.  A
// slot or table held by another process answers a sharing violation (the
// caller waits like an open).
Status take_member(const std::string& id, const std::string& table, MemberSlot* m) {
  m->journal_path = intent_path(table);
  if (!file_exists(m->journal_path)) return Status::ok();
  if (Status s = m->journal.open(m->journal_path, OsFile::Mode::kReadWrite, xb::kGenOpen); !s)
    return s.os_code() == 2 ? Status::ok() : s;
  const std::string folder = folder_of(table);
  for (int k = 0, n = slots_in(m->journal); k < n; ++k) {
    std::string text;
    DBF_TRY(read_slot(m->journal, k, &text));
    if (text.empty() || Intent::decode(text, folder).group != id) continue;
    Status s = m->journal.lock(slot_offset(k), 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock);
    if (!s) return is_conflict(s) ? busy(table) : s;
    s = read_slot(m->journal, k, &text);  // emptied by another recovery meanwhile?
    if (s && !text.empty()) m->record = Intent::decode(text, folder);
    if (!s || text.empty() || m->record.group != id) {
      (void)m->journal.unlock(slot_offset(k), 1);  // the lock of a read-only look: nothing to keep
      DBF_TRY(s);
      continue;
    }
    m->slot = k;
    if (file_exists(table)) {
      DBF_TRY(m->guard.open(table, OsFile::Mode::kReadWrite, xb::kGenOpen));
      DBF_TRY(m->guard.lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenOpen, plat::kDosSharing));
    }
    return Status::ok();
  }
  return Status::ok();
}

// Puts right a group's record found in slot `k` of this table's intent file
// `own` (locked): the other members' slots of the group are taken first,
// the swap of every member is finished when any slot says it is complete
// and undone otherwise, and the other members' slots are emptied (this
// one is emptied by the caller).
Status put_right_group(const Intent& in, const std::string& table_path, OsFile& own, int k) {
  std::vector<std::unique_ptr<MemberSlot>> others;
  Intent whole = in;
  bool lenient = false;
  Status s;
  for (const std::string& table : in.members) {
    if (same_file(intent_path(table), intent_path(table_path))) continue;
    auto m = std::make_unique<MemberSlot>();
    s = take_member(in.group, table, m.get());
    if (!s) {
      others.push_back(std::move(m));
      break;
    }
    if (m->slot < 0) {
      lenient = true;  // written before this member's slot: nothing of it was moved
    } else {
      whole.swapped = whole.swapped || m->record.swapped;
      add_missing(whole.indexes, m->record.indexes);
      add_missing(whole.scratch, m->record.scratch);
    }
    others.push_back(std::move(m));
  }
  // Decided for good: a recovery ended halfway is finished the same way.
  if (s && whole.swapped && !in.swapped) s = put_slot(own, k, whole.encode(folder_of(table_path)), true);
  if (s) s = put_right(whole, table_path, lenient);
  for (auto& m : others) {
    if (m->slot < 0) continue;
    if (s) s = empty_slot(m->journal, m->slot);
    (void)m->journal.unlock(slot_offset(m->slot), 1);  // released with the file's close anyway
    if (s) s = remove_if_unused(m->journal, m->journal_path);
  }
  return s;
}

}  // namespace

bool intent_pending(const std::string& table_path) { return file_exists(intent_path(table_path)); }

namespace {

// A run of changes of a table's records and its indexes, and nothing else.
bool only_indexes(const Intent& in) {
  return in.moves.empty() && in.scratch.empty() && in.reset_memo.empty() && in.group.empty() && in.members.empty();
}

}  // namespace

Status recover_table(const std::string& table_path, RecoveryReport* report,
                     const std::function<void(const Intent&)>& on_stale) {
  RecoveryReport local;
  RecoveryReport& r = report ? *report : local;
  r = RecoveryReport{};
  const std::string jp = intent_path(table_path);
  if (!file_exists(jp)) return Status::ok();
  OsFile j;
  if (Status s = j.open(jp, OsFile::Mode::kReadWrite, xb::kGenOpen); !s)
    return s.os_code() == 2 ? Status::ok() : s;
  const std::string folder = folder_of(table_path);
  OsFile table_guard;  // the table's share byte, held while files are put right
  for (int k = 0, n = slots_in(j); k < n; ++k) {
    std::string text;
    DBF_TRY(read_slot(j, k, &text));
    if (text.empty()) continue;
    Status s = j.lock(slot_offset(k), 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock);
    if (!s) {
      if (!is_conflict(s)) return s;
      ++r.live;
      continue;
    }
    s = read_slot(j, k, &text);  // emptied by its owner meanwhile?
    if (s && !text.empty()) {
      const Intent in = Intent::decode(text, folder);
      if (!table_guard.is_open() && file_exists(table_path)) {
        s = table_guard.open(table_path, OsFile::Mode::kReadWrite, xb::kGenOpen);
        if (s)
          s = table_guard.lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenOpen,
                               plat::kDosSharing);
        if (!s) table_guard.close();
      }
      if (!s && s.is_sharing_violation() && only_indexes(in)) {
        // Open on other stations, so the dead one had it shared too: its
        // index saves are whole (the index layer puts back a save it left
        // half done), only keys it had not yet saved are missing.  The next
        // open that finds the table unused rebuilds the indexes.
        ++r.deferred;
        (void)j.unlock(slot_offset(k), 1);  // released with the journal's close anyway
        continue;
      }
      if (s && r.stale == 0 && on_stale) on_stale(in);
      if (s) s = in.group.empty() ? put_right(in, table_path) : put_right_group(in, table_path, j, k);
      if (s) s = empty_slot(j, k);
      if (s) {
        ++r.stale;
        r.ops.push_back(in.op);
        r.indexes_dropped = r.indexes_dropped || !in.indexes.empty();
      }
    }
    (void)j.unlock(slot_offset(k), 1);  // released with the journal's close anyway
    DBF_TRY(s);
  }
  DBF_TRY(remove_if_unused(j, jp));
  if (r.live > 0 && !file_exists(table_path)) return busy(table_path);
  return Status::ok();
}

// ---- swaps ----

namespace {

// The renames of a recorded swap (see swap_in): every target to its backup,
// then every replacement to its target; the folders synced after.  On a
// failure what was moved goes back; when even that fails the logs are let
// go of (`*kept`): their records have the next open restore the backups.
Status rename_all(const std::vector<IntentLog*>& logs, const std::vector<FileMove>& moves, bool* kept) {
  std::vector<bool> backed(moves.size(), false), placed(moves.size(), false);
  Status s;
  for (size_t i = 0; i < moves.size() && s; ++i) {
    if (!file_exists(moves[i].target)) continue;
    s = rename_step(moves[i].target, moves[i].backup);
    backed[i] = s.is_ok();
  }
  for (size_t i = 0; i < moves.size() && s; ++i) {
    if (!file_exists(moves[i].replacement)) continue;
    s = rename_step(moves[i].replacement, moves[i].target);
    placed[i] = s.is_ok();
  }
  if (s) {
    std::vector<std::string> folders;
    for (const IntentLog* l : logs) add_missing(folders, {folder_of(l->table_path())});
    for (const FileMove& m : moves) add_missing(folders, {folder_of(m.target)});
    for (const std::string& f : folders) sync_folder(f);
    return Status::ok();
  }
  // Back as it was: the new files to their scratch names, the backups home.
  bool ok = true;
  for (size_t i = moves.size(); i-- > 0;)
    if (placed[i]) ok = rename_step(moves[i].target, moves[i].replacement).is_ok() && ok;
  for (size_t i = moves.size(); i-- > 0;)
    if (backed[i]) ok = rename_step(moves[i].backup, moves[i].target).is_ok() && ok;
  if (!ok) {
    *kept = true;
    for (IntentLog* l : logs) l->abandon();  // the next open restores the backups
  }
  return s;
}

}  // namespace

Status swap_in(IntentLog& log, const std::vector<FileMove>& moves, bool* kept) {
  *kept = false;
  Intent in = log.current();
  in.moves = moves;
  in.swapped = false;
  DBF_TRY(log.record(in, true));
  return rename_all({&log}, moves, kept);
}

Status swap_in_group(const std::vector<IntentLog*>& logs, const std::vector<FileMove>& moves, bool* kept) {
  *kept = false;
  if (logs.empty()) return Status::ok();
  Intent in;
  in.op = logs.front()->current().op;
  in.moves = moves;
  in.group = new_group_id();
  for (const IntentLog* l : logs) {
    add_missing(in.indexes, l->current().indexes);
    add_missing(in.scratch, l->current().scratch);
    in.members.push_back(l->table_path());
  }
  // Every member's slot says it before the first rename; a failure here
  // has renamed nothing (the caller puts its own records back).
  for (IntentLog* l : logs) DBF_TRY(l->record(in, true));
  return rename_all(logs, moves, kept);
}

Status swap_back_group(const std::vector<IntentLog*>& logs, bool* kept) {
  *kept = false;
  if (logs.empty()) return Status::ok();
  const std::vector<FileMove> moves = logs.front()->current().moves;
  Status first;
  for (const FileMove& m : moves) {
    if (!file_exists(m.backup)) continue;
    Status s = rename_step(m.target, m.replacement);
    if (s) s = rename_step(m.backup, m.target);
    if (!s && first) first = s;
  }
  if (!first) {
    *kept = true;
    for (IntentLog* l : logs) l->abandon();
  }
  return first;
}

Status swap_back(IntentLog& log, bool* kept) { return swap_back_group({&log}, kept); }

void drop_group_backups(const std::vector<IntentLog*>& logs) {
  if (logs.empty()) return;
  // The first mark decides: a slot still saying "not swapped" beside one
  // that says it is counts as swapped for the next open.
  for (size_t i = 0; i < logs.size(); ++i) {
    Intent in = logs[i]->current();
    in.swapped = true;
    if (!logs[i]->record(in)) {
      if (i == 0) return;  // no slot says "swapped": the next open keeps the old files
      break;
    }
  }
  for (const FileMove& m : logs.front()->current().moves) {
    if (!file_exists(m.backup)) continue;
    // A backup left behind is deleted by finish() or the next open: its
    // failed removal leaves nothing for the user to do.
    (void)remove_file(m.backup);
    crash_point();
  }
}

void drop_backups(IntentLog& log) { drop_group_backups({&log}); }

// ---- test hooks ----

void crash_at_step_for_test(int n) { g_crash_countdown = n; }

void crash_point() {
  if (g_crash_countdown > 0 && --g_crash_countdown == 0) ::_exit(kCrashExitCode);
}

void fail_swap_rename_for_test(int first, int count) {
  g_rename_fail_first = first;
  g_rename_fail_count = count;
  g_renames = 0;
}

}  // namespace dbf
