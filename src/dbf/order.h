// Order: one index order (one NTX file) attached to a work area.
//
// The contract between the table engine and the index layer.  The work area
// owns its orders (an order list; one of them controls movement, 0 = natural
// order).  It calls the maintenance hooks around every change of a record,
// so that every open order stays up to date, and moves through the
// controlling order with the cursor calls.  Record numbers are 1-based; 0
// means "no record" (past the last or before the first key).
//
// Visibility (deleted records hidden, the filter) is the work area's job: it
// skips through the order until a visible record comes.  The order knows only
// keys, its FOR condition and record numbers.
//
// Key values are computed by the order from the work area's current record
// (the work area has the record loaded in its buffer when it calls a hook).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dbf/os_file.h"
#include "dbf/status.h"
#include "xbase/value.h"

namespace dbf {

class WorkArea;

class Order {
 public:
  virtual ~Order() = default;

  // The index file (full path) and the texts kept in it.
  virtual const std::string& file_name() const = 0;
  virtual const std::string& key_text() const = 0;
  virtual const std::string& for_text() const = 0;
  virtual bool unique() const = 0;
  virtual bool descending() const = 0;

  // Cursor movement in key order.  Each answers the record number the cursor
  // lands on, or 0 at either end.
  virtual uint32_t go_top() = 0;
  virtual uint32_t go_bottom() = 0;
  virtual uint32_t skip(int direction) = 0;  // +1 or -1 from the cursor
  // The record numbers of the entries after the cursor in `direction`
  // (+1 or -1), nearest first, as many as fit `out`, without moving it:
  // what a walk will read next.  An order may answer none.
  virtual size_t upcoming(int direction, std::span<uint32_t> out) { return 0; }
  // The work area moved to `recno` by other means (GOTO, append, natural
  // skip); the order places its cursor on that record's key (lazily is fine).
  virtual void sync(uint32_t recno) = 0;

  struct SeekResult {
    uint32_t recno = 0;  // 0: past the last key
    bool found = false;
  };
  // First key equal to `key` (for character keys: starting with it; `last`
  // the last such key).  When none is equal, the cursor stays on the next
  // greater key (the caller decides by the soft-seek setting whether to land
  // there or at the end).
  virtual SeekResult seek(const xb::Value& key, bool last) = 0;

  // A mark that changes whenever the order sees a change of its index
  // (its own or another station's) and is never the same for two orders;
  // 0: the order cannot tell.  Every station that adds a record adds its
  // keys to the table's indexes, so while the mark stays the table's
  // record count read after it holds for what the order can find.
  virtual uint64_t change_mark() const { return 0; }

  // The key value of the current record as the order computes it.
  virtual xb::Value key_value() = 0;

  // Maintenance, called by the work area with the record in its buffer:
  // before_update with the record as stored, after_update with the record as
  // changed (fields or deletion flag), after_append with a new record.  The
  // order compares old and new key and FOR result and moves its entry.
  virtual void before_update(uint32_t recno) = 0;
  virtual void after_update(uint32_t recno) = 0;
  virtual void after_append(uint32_t recno) = 0;
  // The table was emptied (ZAP): the order becomes empty.
  virtual void on_zap() = 0;

  // COMMIT: index changes held in memory reach the file and the disk.
  // Also answers (once) a failure that a maintenance hook above met and
  // could not report, such as a damaged index file.
  virtual Status commit() { return Status::ok(); }
  // The same with the flush to the disk left to `later`, which the caller
  // runs (sync_together) before it counts on the file; the job must not
  // outlive the order.
  virtual Status commit_deferred(SyncJobs* later) { return commit(); }
  // The failure a maintenance hook or a movement (go_top, go_bottom, skip,
  // seek) just met (answered once, as commit would answer it), or a failure
  // that keeps the index from being read or written at all; nothing is
  // written.  The work area asks right after the hooks, so that the change
  // whose index update failed reports it, and right after every movement, so
  // that a damaged index is never taken for the end of the order or for a
  // key that is not there.
  virtual Status take_error() { return Status::ok(); }
};

}  // namespace dbf
