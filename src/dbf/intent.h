// Intent records: the evidence that a change of several files of one table
// leaves while it runs, and the recovery the next open makes from it.
//
// Beside table "NAME.DBF" lies, while some process changes it, the intent
// file "NAME.$$I".  It is a row of slots of kIntentSlotSize bytes (one page
// each, so a slot is written whole or not at all by a process that is
// killed).  A process changing the table owns one slot: it holds an OFD lock
// on the slot's first byte for as long as the slot says anything, and the
// slot says what it is doing (an `Intent`): the operation, the index files
// that may not match the table until it ends, the files a rewrite swaps by
// renames and whether the swap is complete, the scratch files it made.  When
// the change is over (committed, closed, or undone by the process itself) the
// slot is emptied and its lock released; the last one out removes the file.
//
// A slot with content whose lock nobody holds belongs to a process that died.
// `recover_table` (called by the open routine before it opens the table)
// takes such a slot's lock and puts the files right:
//   - a swap that was not complete is rolled back: each backup is renamed
//     back over its target, so a table whose file is missing while its backup
//     exists is restored from the backup; a complete swap is rolled forward
//     (the backups are deleted);
//   - the scratch files of the dead run are deleted;
//   - the index files that may be stale are deleted (the open routine builds
//     missing indexes from the catalogue, so their texts never run from a
//     file nobody checked);
//   - a memo file that an emptying of the table was recreating is made anew
//     when the table holds no records.
// Recovery works under the table's exclusive share byte; while another
// process has the table open it answers a sharing violation and leaves
// everything as it is.
//
// Power loss.  Every record is synced before the writes it guards: the slot
// of a run of changes before its first record or index page, a scratch
// file's name before the file is made, a swap before its first rename.  The
// intent file is new at the first change of a run; its name is on the disk
// with its synced content on the file systems the system runs on (ext4 and
// XFS make the name of a synced new file durable with it).  Clearing a slot
// is not synced: lost, it only makes the next open rebuild the indexes.
//
// Costs: an open that finds no intent file pays one stat.  Appends and record
// updates record their slot once per run of changes (the first change after
// an open or a commit): one sync per committed batch; a rewrite syncs its
// record a few times (start, each scratch file, the swap).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/os_file.h"
#include "dbf/status.h"

namespace dbf {

inline constexpr size_t kIntentSlotSize = 4096;
inline constexpr int kIntentSlots = 64;

// One target of a swap: `target` becomes `backup`, then `replacement`
// becomes `target`.
struct FileMove {
  std::string target, backup, replacement;
};

struct Intent {
  std::string op;                    // "UPDATE", "PACK", "ZAP", "REGENERATE", "REINDEX", ...
  std::vector<std::string> indexes;  // index files that may not match the table
  std::vector<FileMove> moves;       // the swap of a rewrite
  bool swapped = false;              // every replacement is in place for good
  std::vector<std::string> scratch;  // files of this run, deleted by recovery
  std::string reset_memo;            // memo file recreated when the table is empty
  // Tables that change together (a group): the same record, with one id,
  // lies in the intent file of every member, whose paths it lists.
  std::string group;
  std::vector<std::string> members;

  bool empty() const { return op.empty(); }
  // Text form kept in a slot; paths in the table's folder are kept relative.
  std::string encode(const std::string& folder) const;
  static Intent decode(const std::string& text, const std::string& folder);
};

// The intent file of table `table_path`: its name with the extension "$$I".
std::string intent_path(const std::string& table_path);
// The before-images of the shared save of an index under way (`NAME.$$B`
// beside the index `NAME.NTX`): a file of our own, which the family's other
// programs neither read nor know.  Deleted with the index by the recovery.
std::string save_images_path(const std::string& index_path);

// The slot of one process for one table.  Not copyable; the destructor
// leaves a slot that still says something for the next opener to recover
// (the change did not end cleanly).
class IntentLog {
 public:
  explicit IntentLog(std::string table_path);
  ~IntentLog();
  IntentLog(const IntentLog&) = delete;
  IntentLog& operator=(const IntentLog&) = delete;

  const std::string& table_path() const { return table_; }
  bool active() const { return !current_.empty(); }
  const Intent& current() const { return current_; }

  // Writes `intent` into this process's slot (claiming one first); with
  // `durable` (the rule) the file is synced before the call returns, so
  // that the slot is on the disk before the writes it guards: a power loss
  // then leaves the next open knowing what to put right.
  Status record(const Intent& intent, bool durable = true);
  // Empties the slot, releases it and removes the file when no slot is in
  // use any more.
  Status clear();
  // Lets go of the slot without emptying it: the next opener recovers.
  void abandon();
  // The change is over.  Files of it still on disk (a backup or scratch file
  // whose removal failed; with `indexes_stale`, the index files named) are
  // left in the slot for the next opener to delete; otherwise the slot is
  // cleared.
  Status finish(bool indexes_stale = false);

  // A new scratch file `$<pid>_<n><ext>` in `folder`, recorded in the slot
  // before it is created (exclusively, holding its share byte exclusively),
  // so a run killed at any moment leaves no scratch file unaccounted for.
  Status create_scratch(const std::string& folder, const char* ext, OsFile* file, std::string* name);

 private:
  Status claim();
  Status write_slot(const std::string& bytes, bool durable);

  std::string table_;
  std::string path_;
  OsFile file_;
  int slot_ = -1;
  Intent current_;
};

// What the open found.
struct RecoveryReport {
  int stale = 0;                  // slots of dead processes put right
  int live = 0;                   // slots of processes still at work
  int deferred = 0;               // dead runs of index changes, the table in use
  std::vector<std::string> ops;   // operations of the stale slots
  bool indexes_dropped = false;   // index files were deleted for a rebuild
};

// True when table `table_path` has an intent file (one stat).
bool intent_pending(const std::string& table_path);

// Puts right what dead processes left on table `table_path` (see the top of
// this file).  `on_stale` (optional) is called once, before any file is
// touched, when there is something to put right (the open routine shows its
// progress box).  A table that is missing while a live process is inside a
// swap answers a sharing violation, as does a table another process has open
// while there is a stale slot: the caller waits and tries again.  A stale
// slot of a run of record and index changes alone (no rewrite) on a table
// others have open is left for a later open (`deferred`): such a run was
// made in shared use, whose index saves the index layer keeps whole.
Status recover_table(const std::string& table_path, RecoveryReport* report = nullptr,
                     const std::function<void(const Intent&)>& on_stale = {});

// The swap of a rewrite, recorded in `log` (whose current intent gets
// `moves`).  swap_in renames each target to its backup and each replacement
// to its target, syncing the record first and the folder after; on a
// failure it puts back what it moved.  `*kept` is set when even that failed:
// the backups are then the only copy, the slot keeps saying so, and the next
// open restores them.
Status swap_in(IntentLog& log, const std::vector<FileMove>& moves, bool* kept);
// After swap_in: the new files could not be used; the backups go back.
Status swap_back(IntentLog& log, bool* kept);
// After swap_in: the new files stay for good; the backups are deleted.
void drop_backups(IntentLog& log);

// Tables that change together: rewrites of several tables whose new files
// are all in place or none is.  The swaps of all of them are one record (a
// group: the moves, the index files and scratch files of every member's
// record, one id, the members' paths), written and synced into every
// member's slot (the logs in order) before the first rename, so that the
// next open of any member finds it.  swap_in_group renames all targets to
// their backups, then all replacements to their targets, syncing the
// folders after; on a failure it puts back what it moved (`*kept` as in
// swap_in).  drop_group_backups marks the group complete in every slot, in
// the same order, before a backup goes.  Recovery (recover_table) of a
// member takes the slots of the group in the other members' intent files
// and their tables' share bytes, decides for all of them (complete when any
// slot says so: the marks are written only after the last rename) and
// empties every slot of the group.  A member whose slot is not there yet
// (the writer died before it was written: nothing was renamed) is not
// guarded, and its index files are deleted only when nobody holds them.
Status swap_in_group(const std::vector<IntentLog*>& logs, const std::vector<FileMove>& moves, bool* kept);
Status swap_back_group(const std::vector<IntentLog*>& logs, bool* kept);
void drop_group_backups(const std::vector<IntentLog*>& logs);

// Test hooks.  crash_point() is called between the steps of every swap and
// record; the n-th call from now ends the process at once (_exit with
// kCrashExitCode), as a kill would.  fail_swap_rename_for_test makes the
// renames number first .. first+count-1 of swaps fail (DOS code 5).
inline constexpr int kCrashExitCode = 86;
void crash_at_step_for_test(int n);
void crash_point();
void fail_swap_rename_for_test(int first, int count = 1);

}  // namespace dbf
