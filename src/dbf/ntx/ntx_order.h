// NtxOrder: one NTX index file attached to a work area as an order.
//
// The key expression and the FOR condition are compiled from the texts kept
// in the file and evaluated with the order's work area selected, on the
// record in the area's buffer.  The key type is that of the key value (C, N,
// D or L, found by evaluating the key once); character keys follow the PL852
// collation.  In a shared table the index file is opened shared: reads take
// the index lock shared, changes take it exclusive, and pages cached before
// another station's change are dropped when the lock is taken.
//
// Maintenance (called by the work area around every change): before_update
// remembers the stored record's key and FOR result; after_update and
// after_append move the entry when the key changed or the record entered or
// left the FOR condition.  In a UNIQUE index a record whose key already
// belongs to another record is left out.
//
// A key or FOR expression that fails while a record is being maintained
// leaves that record out of the index and marks the order damaged (a rebuild
// puts it right); the failure is reported by the next call that can answer a
// status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbf/driver.h"
#include "dbf/ntx/ntx_file.h"
#include "dbf/order.h"
#include "dbf/status.h"
#include "xbase/eval/expr.h"

namespace dbf {
class WorkArea;
}

namespace ntx {

class KeyPlan;

class NtxOrder final : public dbf::Order {
 public:
  // Opens index file `path` for `area` (shared when the table is shared);
  // with `expect`, only when its stored texts are those (dbf::IndexHooks).
  static dbf::Status open(dbf::WorkArea& area, const std::string& path, const dbf::IndexTexts* expect,
                          std::unique_ptr<dbf::Order>* out);
  // Builds index file `spec.file` on the table of `area` and opens it.  The
  // new file is written under a temporary name in the same folder and
  // renamed into place, so a failed build leaves any old file untouched; an
  // old file that another handle holds open is refused as a sharing
  // violation.  The area's record pointer is restored.
  static dbf::Status create(dbf::WorkArea& area, const dbf::IndexSpec& spec,
                            std::unique_ptr<dbf::Order>* out);
  // The record numbers that index `spec` would hold, in its order, each to
  // `sink` (dbf::IndexHooks); no file is written.
  static dbf::Status sequence(dbf::WorkArea& area, const dbf::IndexSpec& spec,
                              const std::function<dbf::Status(uint32_t recno)>& sink);

  ~NtxOrder() override;

  const std::string& file_name() const override { return file_->path(); }
  const std::string& key_text() const override { return file_->header().key_expr; }
  const std::string& for_text() const override { return file_->header().for_expr; }
  bool unique() const override { return file_->header().unique; }
  bool descending() const override { return file_->header().descending; }

  uint32_t go_top() override;
  uint32_t go_bottom() override;
  uint32_t skip(int direction) override;
  size_t upcoming(int direction, std::span<uint32_t> out) override;
  void sync(uint32_t recno) override;
  SeekResult seek(const xb::Value& key, bool last) override;
  xb::Value key_value() override;

  void before_update(uint32_t recno) override;
  void after_update(uint32_t recno) override;
  void after_append(uint32_t recno) override;
  void on_zap() override;
  dbf::Status commit() override;
  dbf::Status commit_deferred(dbf::SyncJobs* later) override;
  dbf::Status take_error() override;
  uint64_t change_mark() const override { return file_->generation(); }

  // The engine's full check of this order: the file's tree (verify_ntx,
  // strict, record numbers within the table) and its entries against the
  // table: exactly one entry, under the record's key, for every record that
  // meets the FOR condition (UNIQUE: each key of the table once, under a
  // record holding it).  The first fault answers general code 32 naming it.
  // Reads every record and keeps the keys in memory: a check for tests and
  // repair tools, not for every open.  The record pointer is restored.
  dbf::Status verify_against_table();

  KeyType key_type() const { return type_; }
  NtxFile& file() { return *file_; }
  // The first failure met by a call that could not report it (empty: none).
  const NtxStatus& last_error() const { return error_; }

 private:
  NtxOrder(dbf::WorkArea& area, std::unique_ptr<NtxFile> file);
  dbf::Status compile();
  // The current record's key bytes and FOR result; false when an
  // expression failed (error_ is set).
  bool current_key(std::string& key, bool& in_for);
  bool seek_bytes(const xb::Value& v, std::string& bytes);
  void note(const NtxStatus& s);
  void apply_sync();
  uint32_t at_cursor() const { return cursor_.valid ? cursor_.recno : 0; }
  // Ends a run (see run_): the cursor put on the entry handed out last.
  void end_run();
  // The run's end after entries were joined to it, from the walking cursor
  // `c` (taken) when `on_last`.
  void settle_run_end(NtxCursor& c, bool on_last);


  dbf::WorkArea& area_;
  std::unique_ptr<NtxFile> file_;
  xb::eval::ExprPtr key_expr_;
  xb::eval::ExprPtr for_expr_;
  KeyType type_ = KeyType::Char;
  std::unique_ptr<KeyPlan> plan_;  // the key read straight from the record, where it can be
  NtxCursor cursor_;
  uint32_t pending_sync_ = 0;
  // A long walk through a shared index (forward or backward) takes the
  // index lock once per block, not once per step: the entries after the
  // cursor in the walk's direction (run_dir_) are read under one lock into
  // run_ (their keys side by side in run_keys_), and the following steps
  // that way hand them out without the lock, as a read of the whole block
  // would have; run_end_ is the cursor on the last of them.
  // What another station changes meanwhile is seen at the next block.  Any
  // other movement and every change through this order end the run first.
  // The entries a read-ahead asks for on a walk join the run (upcoming).
  static constexpr uint32_t kStepsBeforeRun = 16;
  static constexpr size_t kMaxRun = 1024;
  std::vector<uint32_t> run_;
  std::string run_keys_;
  size_t run_at_ = 0;  // run_[0, run_at_) handed out
  NtxCursor run_end_;
  int run_dir_ = 1;
  uint32_t steps_ = 0;  // steps in a row in run_dir_
  bool have_old_ = false;
  std::string old_key_;
  bool old_in_ = false;
  NtxStatus error_;
};

// Installs the index layer into the table engine (the "DBFNTX" driver's
// index open and create).  Call once at start-up.
void install_ntx();

// The PL852 weight table of character keys.
const uint8_t* pl852_weights();

}  // namespace ntx
