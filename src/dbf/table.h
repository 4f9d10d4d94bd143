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
//   - the record read cache is dropped by `refresh` (shared mode: other
//     processes may have written);
//   - a lock held here is an OFD lock on the table's file description; all
//     of them go when the table is closed.
//
// Share mode: every open takes the reserved share byte (shared or
// exclusive); a conflict fails with general code 21 and OS code 32.
#pragma once

#include <cstdint>
#include <cstring>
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
  // D, L, M are set by the format; names are upper-cased.
  static Status create(const std::string& path, std::span<const FieldDef> fields);

  // The structure of a table file without opening it for work.
  static Status read_structure(const std::string& path, std::vector<FieldDef>* out);

  const std::string& path() const { return path_; }
  const DbfHeader& header() const { return header_; }
  const std::vector<Field>& fields() const { return header_.fields; }
  int field_pos(std::string_view name) const;  // -1 when absent
  uint32_t record_len() const { return header_.record_len; }
  bool shared() const { return mode_.shared; }
  bool readonly() const { return mode_.readonly; }
  bool failed() const { return failed_; }
  bool has_memo_file() const { return memo_ != nullptr; }

  uint32_t record_count() const { return count_; }
  // Shared mode: re-reads the record count from the file size and drops
  // the read cache.  Exclusive mode: nothing to do.
  Status refresh();

  // Drops the read-ahead records (shared mode: a positioned read must see
  // what other processes wrote).
  void drop_cache() { window_count_ = 0; }
  // Reads record `recno` (1..record_count) into `buf` (record_len bytes).
  Status read_record(uint32_t recno, char* buf) {
    if (window_count_ && recno - window_first_ < window_count_ && recno <= count_) {
      std::memcpy(buf, window_.data() + size_t(recno - window_first_) * header_.record_len, header_.record_len);
      return Status::ok();
    }
    return read_record_slow(recno, buf);
  }
  // Writes record `recno`; in shared mode the caller holds its lock.
  Status write_record(uint32_t recno, const char* buf);
  // Adds `buf` as record record_count()+1 (the caller holds the append
  // lock and, in shared mode, the lock of that record number).
  Status add_record(const char* buf, uint32_t* recno);

  // Writes the pending tail and the header (count, date).
  Status flush();
  // flush, then makes the data durable (fsync of table and memo).
  Status commit();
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
  Status read_record_slow(uint32_t recno, char* buf);
  Status write_tail();
  Status load_window(uint32_t recno);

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

  // Read window: consecutive records read ahead.
  std::vector<char> window_;
  uint32_t window_first_ = 0;
  uint32_t window_count_ = 0;

  bool file_locked_ = false;
  std::vector<uint32_t> locked_;
};

}  // namespace dbf
