// Table: one open DBF file (and its DBT memo file) with its locks.
//
// States: open (after `open` or `create_and_open`) until destroyed; after a
// failed write the table is in an error state (`failed()`) and refuses every
// further write until reopened, so that a half-written change is never
// followed by more changes.
//
// Invariants:
//   - record numbers are 1-based; `record_count()` is the count as last
//     read (exclusive: always current; shared: re-read by `refresh`, by a
//     record or file lock and by every append);
//   - an exclusive table keeps appended records in a tail buffer and its
//     header count in memory until `flush`/`commit`/close; a shared table
//     writes every change through at once;
//   - records read are kept in a read-ahead window (sequential reading)
//     and a few recently read blocks (random reading; while such reads
//     keep missing the blocks, each reads its one record); both are dropped by
//     `refresh`, `drop_cache`, a record or file lock and a shared append
//     (shared mode: other processes may have written), and a write through
//     this table updates them;
//   - the memory of the window and the blocks, once allocated, stays put
//     for the table's lifetime (and passes to a table that adopts it), so a
//     record view (`view_record`) never points at freed memory;
//   - an exclusive table's file is also mapped read-only, and its records
//     on the disk read here and there are viewed in place there (no copy,
//     no kernel call; a walk reads through the window as in shared use); a
//     mapping stays at its address for the table's lifetime (growth maps
//     the file anew beside it; emptying the file or adopting another puts
//     blank memory in its place), so a view never points at unmapped
//     memory, nor past the end of the file;
//   - a lock held here is an OFD lock on the table's file description; all
//     of them go when the table is closed.
//
// Share mode: every open takes the reserved share byte (shared or
// exclusive); a conflict fails with general code 21 and OS code 32.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_header.h"
#include "dbf/dbt_file.h"
#include "dbf/field.h"
#include "dbf/lock_scheme.h"
#include "dbf/os_file.h"
#include "dbf/status.h"

namespace dbf {

struct OpenMode {
  bool shared = false;
  bool readonly = false;
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens `path` (and its .DBT when the table has memo fields).  Damaged
  // headers fail with general code 32 and a description naming the fault.
  static Status open(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out);

  // Takes over `file`, already open read-write on `path` and holding the
  // exclusive share byte, as an exclusive table; the memo file of `memo_of`
  // (which is left without one) becomes this table's.  Used to swap in a
  // rewritten file without letting go of exclusive use.
  static Status adopt(OsFile file, const std::string& path, Table* memo_of, std::unique_ptr<Table>* out);

  // Creates a new table file (replacing an existing one that nobody has
  // open) with `fields`, and a new DBT when a field is a memo.  Widths of
  // D, L, M are set by the format; names are upper-cased.  With `only_new`
  // an existing table or memo file is never replaced: the create fails
  // (DOS code 80, "file exists") and leaves no new file behind.
  static Status create(const std::string& path, std::span<const FieldDef> fields, bool only_new = false);

  // The structure of a table file without opening it for work.
  static Status read_structure(const std::string& path, std::vector<FieldDef>* out);

  const std::string& path() const { return path_; }
  // The table file as the program names it, for messages.
  const std::string& name() const { return file_.name(); }
  const DbfHeader& header() const { return header_; }
  const std::vector<Field>& fields() const { return header_.fields; }
  int field_pos(std::string_view name) const;  // -1 when absent
  uint32_t record_len() const { return header_.record_len; }
  bool shared() const { return mode_.shared; }
  bool readonly() const { return mode_.readonly; }
  bool failed() const { return failed_; }
  bool has_memo_file() const { return memo_ != nullptr; }
  std::string memo_path() const;  // "" without a memo file

  uint32_t record_count() const { return count_; }
  // Shared mode: re-reads the record count from the file size and drops
  // the read cache.  Exclusive mode: nothing to do.
  Status refresh();

  // Drops the read-ahead window and the cached blocks (shared mode: a
  // positioned read must see what other processes wrote).
  void drop_cache() {
    window_count_ = 0;
    for (Block& b : blocks_) b.count = 0;
    clear_ahead();
  }
  // Read-ahead for a walk in index order, whose records lie all over the
  // file: the records it will visit next, given in visiting order, are
  // read in record-number order into a store that view_record reads from
  // until drop_cache() or the next read_ahead (a write through this table
  // updates it).  Records close together in the file are read in one go
  // (a gap up to a few KB costs less to copy than a read of its own); many
  // separate reads are shared out among a few threads.
  // Records not yet written to the file or past it are left to the plain
  // reads, as is any read that fails.  The store has room for
  // read_ahead_room() records (4 MiB).  An exclusive table reads ahead
  // too: a record on a page of the mapping not touched yet costs the
  // system a fault (tens of microseconds on a virtual machine), several
  // times a read of it, so a walk all over the file reads its records
  // ahead and takes them from the store; the mapping serves the rest.
  // Appended records still in memory count as read ahead already.
  void read_ahead(std::span<const uint32_t> recnos);
  uint32_t read_ahead_room() const;
  bool read_ahead_has(uint32_t recno) const {
    // Appended records not yet written are in memory: nothing to read.
    if (tail_count_ && recno - tail_first_ < tail_count_) return true;
    if (ahead_next_ < ahead_order_.size() && ahead_order_[ahead_next_] == recno) return true;
    return ahead_sorted_slot(recno) != kNoSlot;
  }
  // Record `recno` (1..record_count) in place: `*rec` points at its
  // record_len bytes until the next view_record or read_record of this
  // table (which may put other bytes there) or its end.  The bytes must not
  // be changed; a caller that changes a record copies it first.
  Status view_record(uint32_t recno, const char** rec) {
    // A walk (a few steps to the next or the previous record in a row)
    // reads through the window also in exclusive use: a fresh mapping costs
    // a page fault per few pages at its first reading, several times what
    // reading the same bytes into the window costs, and a pass over the
    // whole table would hold the whole table resident.  The mapping serves
    // the reads here and there (seeks, GOTO, a browse moving a line).
    // A record already in the window is taken from there first, so that a
    // walk costs an exclusive table no more than a shared one: the same
    // window, the same one test a record (the window holds what the file
    // and the mapping hold; writes through this table update both).
    if (recno - window_first_ < window_count_ && recno <= count_) {
      *rec = window_.get() + size_t(recno - window_first_) * header_.record_len;
      walk_steps_ = kWalkSteps;
      last_read_ = recno;
      return Status::ok();
    }
    if (recno != last_read_) walk_steps_ = recno == last_read_ + 1 || recno + 1 == last_read_ ? walk_steps_ + 1 : 0;
    if (recno - 1 < mapped_count_ && walk_steps_ < kWalkSteps) {
      if (ahead_order_.empty() || !(*rec = ahead_record(recno)))
        *rec = map_ + header_.header_len + size_t(recno - 1) * header_.record_len;
      last_read_ = recno;
      return Status::ok();
    }
    return view_record_slow(recno, rec);
  }
  // Reads record `recno` (1..record_count) into `buf` (record_len bytes).
  Status read_record(uint32_t recno, char* buf) {
    const char* rec;
    DBF_TRY(view_record(recno, &rec));
    std::memcpy(buf, rec, header_.record_len);
    return Status::ok();
  }
  // A visitor of whole records as stored (deletion mark first): `count`
  // records from number `first`, record_len bytes each, valid during the
  // call only.
  using BlockVisitor = std::function<void(uint32_t first, uint32_t count, const char* records)>;
  // Hands records `first`..`last` to `visit` in blocks read straight from
  // the file (past the read window and the block cache, which it leaves as
  // they are), and the appends an exclusive table has not written yet from
  // memory.  With `threads` > 1 that many threads each read a block and
  // visit it, so blocks come in any order and at once: `visit` must be safe
  // to call from several threads.  Memory: one block (256 KiB) a thread, in
  // any table size.  A record the file no longer holds (truncated since the
  // count) is a damage error; the first failure stops the scan.
  Status scan(uint32_t first, uint32_t last, unsigned threads, const BlockVisitor& visit) const;
  // Writes record `recno`; in shared mode the caller holds its lock.
  Status write_record(uint32_t recno, const char* buf);
  // Adds `buf` as record record_count()+1 (the caller holds the append
  // lock and, in shared mode, the lock of that record number).
  Status add_record(const char* buf, uint32_t* recno);

  // Writes the pending tail and the header (count, date).
  Status flush();
  // flush, then makes the data durable (fsync of table and memo).
  Status commit();
  // commit with the flushes to the disk left to `later` (sync_together).
  Status commit_deferred(SyncJobs* later);
  // Removes every record (exclusive use).
  Status zap();

  // Memo text of pointer field bytes `ptr` (10 bytes); blank = "".
  Status read_memo(std::string_view ptr, std::string* text);
  // Stores `text` as the memo of pointer `ptr` (rewritten in place when it
  // fits the old blocks, else appended) and fills `ptr` with the new
  // pointer (blank for an empty text).
  Status write_memo(std::string_view text, char* ptr);

  // Raw locks (the driver's raw lock operation lands here).  Record and
  // file locks never wait; header and append locks wait.  Answers general
  // code 41 (OS code 33) when refused.
  Status raw_lock(LockAction action, uint32_t recno);
  bool file_locked() const { return file_locked_; }
  bool record_locked(uint32_t recno) const;
  const std::vector<uint32_t>& locked_records() const { return locked_; }
  // True when this handle may write record `recno` (exclusive use, file
  // lock or that record's lock).
  bool may_write(uint32_t recno) const;

 private:
  Table() = default;
  Status fail(Status s);
  Status read_header();
  Status read_count_from_file();
  Status view_record_slow(uint32_t recno, const char** rec);
  // Memory of the reads of many records (scan blocks, read-ahead), kept
  // for the next table that needs a block of that size: a fresh block
  // costs the system a fault per 4 KiB page at its first write, several
  // times what filling it from the page cache costs.  A few blocks of each
  // size are kept, whatever the tables.
  static std::unique_ptr<char[]> take_block(size_t bytes);
  static void keep_block(std::unique_ptr<char[]> block, size_t bytes);
  // The read-ahead memory given back to those kept (at the end).
  void keep_ahead();
  Status write_tail();
  Status load_window(uint32_t recno, int direction);
  Status load_block(uint32_t recno, const char** rec);
  void update_cached(uint32_t recno, const char* buf);
  void map_records();
  void blank_maps();
  static Status beyond_end(uint32_t recno, const std::string& path);

  std::string path_;
  OpenMode mode_;
  OsFile file_;
  DbfHeader header_;
  std::unique_ptr<DbtFile> memo_;
  uint32_t count_ = 0;
  bool header_dirty_ = false;
  bool failed_ = false;

  // Appended records not yet written (exclusive mode).
  std::vector<char> tail_;
  uint32_t tail_first_ = 0;  // record number of the first tail record
  uint32_t tail_count_ = 0;

  // Read window: consecutive records read ahead (window_cap_ records of
  // room).  An empty window has window_count_ 0.
  std::unique_ptr<char[]> window_;
  uint32_t window_cap_ = 0;
  uint32_t window_first_ = 0;
  uint32_t window_count_ = 0;
  uint32_t last_read_ = 0;  // the record last viewed: tells sequential from random

  // Recently read blocks: records first..first+count-1, block_cap_ records
  // of room each, at block_mem_ + slot * block_cap_ * record_len.
  struct Block {
    uint32_t first = 0;
    uint32_t count = 0;
    uint64_t used = 0;  // tick of the last hit (least recently used goes)
  };
  std::vector<Block> blocks_;
  std::unique_ptr<char[]> block_mem_;
  uint32_t block_cap_ = 0;
  uint64_t tick_ = 0;
  uint32_t misses_ = 0;  // block misses in a row
  // Records read ahead: slot i of ahead_mem_ (i * record_len; room for
  // ahead_cap_, allocated once) holds record ahead_sorted_[i].first, the
  // numbers ascending; ahead_order_ lists them as the walk will ask for
  // them, with their slots in ahead_order_slot_, and ahead_next_ is where
  // the walk is (the usual request costs one comparison).
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  std::vector<uint32_t> ahead_order_;
  std::vector<uint32_t> ahead_order_slot_;
  std::vector<std::pair<uint32_t, uint32_t>> ahead_sorted_;  // (recno, visiting index)
  size_t ahead_next_ = 0;
  std::unique_ptr<char[]> ahead_mem_;
  std::unique_ptr<char[]> ahead_span_;  // one stretch of the file read in one go
  uint32_t ahead_cap_ = 0;
  uint32_t ahead_sorted_slot(uint32_t recno) const;
  const char* ahead_record(uint32_t recno);
  void clear_ahead() {
    ahead_order_.clear();
    ahead_order_slot_.clear();
    ahead_sorted_.clear();
    ahead_next_ = 0;
  }
  // One tail record viewed (exclusive mode, appended and not yet written).
  std::vector<char> tail_view_;
  // Window and block memory of a table whose record length differed, kept
  // while views into it may exist.
  std::vector<std::unique_ptr<char[]>> retired_;

  // The mapping of an exclusive table's file: map_len_ bytes from map_
  // (more than the file holds: room to grow into), records
  // 1..mapped_count_ both in it and written to the file.  Mappings the file
  // outgrew stay (views may point into them) until the end, in old_maps_.
  const char* map_ = nullptr;
  size_t map_len_ = 0;
  uint32_t mapped_count_ = 0;
  static constexpr uint32_t kWalkSteps = 4;
  uint32_t walk_steps_ = 0;  // steps in a row to a neighbouring record
  std::vector<std::pair<void*, size_t>> old_maps_;

  bool file_locked_ = false;
  std::vector<uint32_t> locked_;
};

}  // namespace dbf
