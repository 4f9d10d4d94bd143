// WorkArea: one numbered work area (1..kMaxAreas) and the table in use
// there.
//
// A work area exists for every number whether or not a table is in use; an
// unused area answers RECNO 0, EOF and BOF true and has no fields.  With a
// table in use it holds the record pointer, a one-record buffer, the order
// list, the filter and the found flag.
//
// Record pointer: 1..reccount() on a record; reccount()+1 at end of file
// (the "phantom" record whose fields read blank).  EOF is set when a move
// runs past the last visible record or a GOTO leaves the range; BOF when a
// backward move runs before the first.
//
// Changes: the first change of a record (field put, DELETE, RECALL) calls
// every order's before_update with the record as stored; the changed
// record is written back when the pointer moves, on COMMIT, on unlock and
// on close, and every order then gets after_update.  APPEND BLANK writes
// the blank record at once (append protocol) and calls after_append.  An
// order whose update failed makes the operation that wrote the record fail
// (the record itself stays written).  Close writes the record, every order
// and the table out and answers the first failure.  In shared mode a
// change needs the record's lock or the file lock.
//
// Visibility: records hidden by the "deleted records hidden" setting
// (xb::settings().deleted) or by the filter are skipped by GO TOP, GO
// BOTTOM, SKIP and SEEK, both in natural order and through the controlling
// order.  GOTO goes anywhere.  The filter is evaluated with this area
// selected; a filter that raises an error (xb::ErrorBreak) leaves the
// pointer on the record it was evaluated for.
//
// Crash evidence: while the files of the table and its indexes may not
// agree (from the first change after an open or a commit until the next
// commit or close, and throughout ZAP and PACK) the area keeps an intent
// record beside the table (intent.h) naming its index files; a process
// killed meanwhile leaves it for the next open, which rebuilds them.
//
// Every operation that a table driver can override (open, close, append,
// delete, recall, put, zap, locks) goes through the area's driver.  The
// engine_* members are the plain behaviour that the base driver calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/field.h"
#include "dbf/intent.h"
#include "dbf/order.h"
#include "dbf/record_buffer.h"
#include "dbf/status.h"
#include "dbf/table.h"
#include "xbase/amount.h"
#include "xbase/eval/context.h"
#include "xbase/settings.h"
#include "xbase/value.h"

namespace dbf {

class Driver;
class WorkAreas;
struct IndexSpec;
struct IndexTexts;

inline constexpr int kMaxAreas = 1024;

// Progress of long operations (PACK, copy): position and total.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

class WorkArea final : public xb::eval::FieldSource {
 public:
  WorkArea(WorkAreas& areas, int number);
  ~WorkArea() override;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  WorkAreas& areas() const { return areas_; }
  bool in_use() const { return table_ != nullptr; }
  Table* table() { return table_.get(); }
  const Table* table() const { return table_.get(); }
  Driver* driver() const { return driver_; }

  // ---- open and close (through the driver) ----
  // Opens table file `path` under `alias` (empty: the file's base name,
  // upper case).  An area already in use is closed first.
  Status use(const std::string& path, std::string alias, OpenMode mode, Driver* driver = nullptr);
  Status close();

  // ---- position ----
  uint32_t recno() const { return recno_; }
  uint32_t reccount() const { return table_ ? table_->record_count() : 0; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  Status go_to(uint32_t recno);
  Status go_top();
  Status go_bottom();
  Status skip(int64_t n = 1);
  // Seek in the controlling order (general code 36 without one).  `soft`
  // lands on the next greater key when none is equal; `last` finds the
  // last equal key.
  Status seek(const xb::Value& key, bool soft, bool last = false);

  // ---- the current record ----
  bool deleted() const;
  Status delete_record();  // DELETE
  Status recall();         // RECALL
  // APPEND BLANK: adds a blank record and makes it current and locked.  A
  // refused lock sets the network-error flag and answers general code 40;
  // the pointer then stays where it was.
  Status append_blank(bool keep_locks = false);

  int fcount() const;
  std::string field_name(int pos) const;  // "" when out of range
  int field_pos(std::string_view name) const override;
  const Field* field(int pos) const;
  // Field value of the current record (blank value at EOF).  This is the
  // general value path: an N field comes out as a double, exact for up to
  // 15 significant digits, right for display, keys and expressions.  Sums
  // and amount comparisons read `field_amount` instead.
  Status get(int pos, xb::Value& out);
  Status get(std::string_view name, xb::Value& out);
  // Stores a value into a field of the current record (exactly: a number
  // that does not fit is general code 34, nothing is stored).
  Status put(int pos, const xb::Value& v);
  Status put(std::string_view name, const xb::Value& v);
  // Stores `raw` (exactly the field's width) into C, N, D or L field `pos`
  // of the current record as it is: an exact copy of stored bytes, such as
  // a number with more digits than a double holds.
  Status put_raw(int pos, std::string_view raw);
  // The stored bytes of field `pos` of the current record (no conversion).
  std::string_view field_raw(int pos) const {
    if (!table_ || pos < 0 || size_t(pos) >= table_->fields().size()) return {};
    const Field& f = table_->fields()[size_t(pos)];
    return {buf_.data() + f.offset, f.len()};
  }
  // The exact path: N field `pos` of the current record as an exact amount
  // of its own decimals (up to 9); false when the field is not N, has more
  // decimals or does not hold a number (asterisks, letters).
  bool field_amount(int pos, xb::Amount* out) const;
  // The whole record buffer (deletion flag first).
  std::string_view record_raw() const { return {buf_.data(), buf_.size()}; }

  // ---- whole table ----
  // Every record of the table, in blocks as stored, to `visit` on up to
  // `threads` threads at once (Table::scan), after a changed buffer is
  // written; a shared table's count is read afresh first.  The position
  // does not move.  For sums and checks that read every record: they
  // apply the deletion mark themselves, no filter or order is used.
  Status scan(unsigned threads, const Table::BlockVisitor& visit);
  // Writes the record and the header, syncs, and commits every open order;
  // answers the first failure, an order's pending one included.
  Status commit();
  Status zap();     // exclusive use
  // PACK: removes deleted records by writing a new file and swapping it in
  // (exclusive use; the old file is the backup until the new one is in
  // place).  Open orders are rebuilt in bulk and reopened in their places;
  // after a failed rebuild the old index files that were not replaced are
  // removed (they describe the old record numbers) and the area has none.
  Status pack(const Progress& progress = {});
  // The rewrite PACK is made of: every record passes through `edit` (its
  // number and bytes, deletion flag first, changed in place; false leaves
  // it out) into a new file that is synced and swapped in under the intent
  // record `op`, so a run killed at any moment leaves the old file or the
  // new one; open orders are then rebuilt in bulk (exclusive use).
  using RecordEdit = std::function<bool(uint32_t recno, char* rec)>;
  // `stop`, when given, is checked after every record: a failure there ends
  // the rewrite with that failure and the old file left as it was.
  Status rewrite(const RecordEdit& edit, const char* op = "REWRITE", const Progress& progress = {},
                 const Status* stop = nullptr);
  // The same rewrite in two steps, for tables that change together.
  // prepare_rewrite writes the new file as rewrite does and keeps it,
  // synced, under its scratch name (named in the area's intent record);
  // swap_in_together then puts the prepared files of several areas in place
  // as one group (dbf/intent.h): a run killed at any moment leaves every
  // table old or every table new, whichever of them the next open meets
  // first.  A prepared file not swapped in goes with drop_rewrite.
  struct PreparedRewrite {
    OsFile file;
    std::string tmp;  // its scratch name
    Intent before;    // the area's record before the rewrite
    Intent own;       // the area's record with the new file named
    bool ready = false;
  };
  Status prepare_rewrite(const RecordEdit& edit, const char* op, PreparedRewrite* out,
                         const Status* stop = nullptr);
  void drop_rewrite(PreparedRewrite& p);
  // All or none: a failure before the files are in place removes the new
  // files (the tables stay as they were); once they are in place they stay,
  // and an area whose new file cannot be read back is closed (its table on
  // disk is the new one) and the failure answered.  Open orders are rebuilt
  // in bulk as after rewrite.
  static Status swap_in_together(const std::vector<std::pair<WorkArea*, PreparedRewrite*>>& parts);
  // The same rewrite with the records in the controlling order's key order
  // (a sort of the file), sorted afresh from the records by the index
  // layer in bounded memory (the index file is not read): every visible
  // record once, as stored.  `progress` is called every thousand records
  // or so and at the end, the position at the record last written.  A
  // record the order would not hold must be one hidden as deleted (which
  // is left out); otherwise (an order with a FOR condition or UNIQUE)
  // nothing is changed and the error says so.  Refused while a filter is
  // set.
  Status rewrite_ordered(const char* op = "SORT", const Progress& progress = {});
  // COPY TO: a new table `path` with the fields named in `fields` (all when
  // empty) holding the visible records from the top of the current order.
  // `copied` receives the count.
  Status copy_to(const std::string& path, const std::vector<std::string>& fields = {},
                 uint64_t* copied = nullptr, const Progress& progress = {});

  // The intent record of this area's table: maintenance code that changes
  // several files of the table records what it does here (intent.h).
  IntentLog& intent_log();
  // The index files of the open orders.
  std::vector<std::string> order_files() const;

  // ---- locks (through the driver) ----
  // Locks record `recno` (0: the current one).  Without `keep_others` every
  // other lock of this area is released first.  Never waits.
  Status lock_record(uint32_t recno = 0, bool keep_others = false);
  Status lock_file();
  // Releases the lock of `recno`, or every lock when 0.
  Status unlock(uint32_t recno = 0);
  bool record_locked(uint32_t recno) const;
  bool file_locked() const;

  // ---- filter ----
  // `cond` answers a logical; `text` is the expression text (DBFILTER()).
  void set_filter(xb::BlockPtr cond, std::string text);
  void clear_filter();
  const std::string& filter_text() const { return filter_text_; }
  bool has_filter() const { return filter_ != nullptr; }
  const xb::BlockPtr& filter_block() const { return filter_; }

  // ---- orders ----
  // Opens index file `path` through the driver and adds it to the list;
  // the first order added becomes controlling.  With `expect`, a file whose
  // stored texts differ is closed unread and not added, and `*matched` (when
  // given) says which happened.
  Status add_order_file(const std::string& path, const IndexTexts* expect = nullptr, bool* matched = nullptr);
  // Builds index `spec` through the driver (INDEX ON); with `add` the new
  // order joins the list (and controls movement when it is the first).
  Status create_order(const IndexSpec& spec, bool add = true);
  // The build every INDEX ON goes through: without a scratch file of the
  // caller's, the new index is written into one that an intent record names
  // before it exists (a build killed midway leaves nothing unaccounted for)
  // and renamed onto `spec.file` when complete.
  Status build_order(const IndexSpec& spec, std::unique_ptr<Order>* out);
  void add_order(std::unique_ptr<Order> order);
  // Writes out and drops every order; a failure is answered by the next
  // commit or close.
  void clear_orders();
  int order_count() const { return int(orders_.size()); }
  Order* order(int n);  // 1-based; nullptr when out of range
  // Sets the controlling order (0: natural order) without moving.
  Status set_order(int n);
  int order_number() const { return controlling_; }
  Order* controlling() { return order(controlling_); }

  // ---- FieldSource ----
  std::string_view alias() const override { return alias_; }
  void get_field(int pos, xb::Value& out) override;
  void put_field(int pos, const xb::Value& v) override;
  uint64_t generation() const override { return generation_; }

  // ---- plain behaviour called by the base driver ----
  Status engine_open(const std::string& path, std::string alias, OpenMode mode);
  Status engine_close();
  Status engine_append(bool keep_locks);
  Status engine_delete();
  Status engine_recall();
  Status engine_put(int pos, const xb::Value& v);
  Status engine_zap();
  Status engine_lock_record(uint32_t recno, bool keep_others);
  Status engine_lock_file();
  Status engine_unlock(uint32_t recno);
  Status engine_raw_lock(int action, uint32_t recno);

 private:
  static Status no_table_status();
  // Reads a record into the buffer, in place (the phantom record on
  // failure).
  Status load(uint32_t recno) {
    const char* rec;
    Status s = table_->view_record(recno, &rec);
    if (!s) {
      set_phantom();
      return s;
    }
    buf_.view(rec);
    recno_ = recno;
    eof_ = false;
    dirty_ = appended_ = false;
    return s;
  }
  void set_phantom();           // pointer past the end, blank buffer
  Status flush() { return dirty_ ? write_back() : Status(); }  // a changed buffer
  Status write_back();
  Status orders_error();        // a failure of the hooks just called
  Status begin_change();        // checks the lock, calls before_update
  // Records that the indexes may not match the table from now on (once per
  // run of changes).
  Status note_change();
  // Back to the record an interrupted operation found (`before`), or to none.
  Status restore_intent(const Intent& before);
  // Deleted-hidden and filter.
  bool visible() {
    if (eof_) return true;
    if (std::as_const(buf_)[0] == kDeletedFlag && xb::settings().deleted) return false;
    return !filter_ || filter_visible();
  }
  bool filter_visible();
  // From the loaded record on, the first visible one in `direction`; past
  // the end the phantom record.
  Status skip_hidden(int direction);
  Status go_end(int direction);
  Status step(int direction, bool* moved);
  void sync_orders();
  Status rebuild_orders();
  Status swap_in_rewritten(OsFile file, const std::string& tmp);
  // The new file of a rewrite: `feed` hands every record of it to the sink
  // in turn; then the swap and the bulk rebuild of the open orders.
  using RecordSink = std::function<Status(const char* rec)>;
  using RecordFeed = std::function<Status(const RecordSink& put)>;
  Status rewrite_from(const RecordFeed& feed, const char* op);
  // The new file of a rewrite written and synced under its scratch name.
  Status write_rewrite(const RecordFeed& feed, const char* op, PreparedRewrite* out);
  // The one-table swap of a prepared file.
  Status swap_in_prepared(PreparedRewrite& p);
  // After the new file is in place: the orders rebuilt, the record
  // finished, the pointer at the top.
  Status after_rewrite();
  RecordFeed edit_feed(const RecordEdit& edit, const Progress& progress, const Status* stop);

  WorkAreas& areas_;
  int number_;
  Driver* driver_ = nullptr;
  std::unique_ptr<Table> table_;
  std::string alias_;
  uint64_t generation_ = 0;

  RecordBuffer buf_;  // the current record; read in place until changed
  uint32_t recno_ = 0;
  // Steps in a row along the controlling order (read-ahead grows with it).
  uint32_t order_steps_ = 0;
  std::vector<uint32_t> upcoming_;
  void read_ahead(Order& o, int direction, uint32_t next);
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  uint64_t counted_at_ = 0;  // a shared table's count was read at this change mark of an order
  bool dirty_ = false;
  bool appended_ = false;  // the buffer is a record appended by this area

  xb::BlockPtr filter_;
  std::string filter_text_;

  std::vector<std::unique_ptr<Order>> orders_;
  int controlling_ = 0;
  Status orders_error_ = Status::ok();  // of orders dropped by clear_orders
  std::unique_ptr<IntentLog> intent_;
};

}  // namespace dbf
