// Table drivers: named objects through which every table operation of a
// work area goes.
//
// The plain driver "DBFNTX" does the engine's work (WorkArea::engine_*).  A
// derived driver is made with a parent: every operation it does not
// override is the parent's, and an override calls `Driver::op(...)`, which
// hands the call to the parent.  Drivers are registered by name in the
// registry; one of them is the default for new opens.
//
// Index files: the DBF layer does not know the index format.  The index
// layer installs its open and create functions with `set_index_hooks`; the
// plain driver's order operations call them (general code 30 while none is
// installed).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/lock_scheme.h"
#include "dbf/order.h"
#include "dbf/status.h"
#include "dbf/table.h"

namespace dbf {

class WorkArea;

// What an index build needs (INDEX ON / CRTINDEX).
struct IndexSpec {
  std::string file;        // full path of the index file
  std::string key;         // key expression text
  std::string for_cond;    // FOR expression text ("" = none)
  std::string while_cond;  // WHILE expression text ("" = none)
  int64_t next = 0;        // NEXT count (0 = no limit)
  bool rest = false;       // from the current record instead of the top
  bool descending = false;
  bool unique = false;
  // A scratch file of the caller's (already made and accounted for) that
  // the new index is written into before it is renamed onto `file`; empty:
  // a temporary file of the index layer's own.
  std::string scratch;
  std::function<void(uint64_t done, uint64_t total)> progress;
  // Conditions given as code instead of texts (a search form's conditions,
  // whose typed values are bound as values): used in place of the FOR and
  // WHILE texts, which then only name them.
  std::function<bool()> for_test, while_test;
};

// The key and FOR texts an opener expects an index file to hold.  An index
// file is shared and may have been written by anyone: its own texts may be
// compiled and run only once they are known to be these.
struct IndexTexts {
  std::string key;
  std::string for_cond;
  // Null, or whether a stored FOR text other than `for_cond` is one the
  // caller knows as its own too (written by this program with other data
  // in it): such a file passes with the same key text.
  std::function<bool(std::string_view stored_for)> for_variant;
  // Whether stored texts are these (letter case aside, otherwise exactly: a
  // FOR condition the caller lacks is a difference too), or a FOR variant.
  bool matches(std::string_view stored_key, std::string_view stored_for) const;
};

struct IndexHooks {
  // Opens index file `path`.  With `expect`, the texts stored in the file
  // are compared with it on the same open handle before anything of them is
  // compiled; when they differ the open answers ok and no order (`*out`
  // null), and the file is closed again.
  Status (*open)(WorkArea& area, const std::string& path, const IndexTexts* expect,
                 std::unique_ptr<Order>* out) = nullptr;
  Status (*create)(WorkArea& area, const IndexSpec& spec, std::unique_ptr<Order>* out) = nullptr;
  // The record numbers index `spec` would hold, in its key order, each to
  // `sink` (whose first failure stops it); no file is written.  The sort
  // of a table by an order (WorkArea::rewrite_ordered) reads this instead
  // of walking the index file.
  Status (*sequence)(WorkArea& area, const IndexSpec& spec,
                     const std::function<Status(uint32_t recno)>& sink) = nullptr;
};
void set_index_hooks(IndexHooks hooks);
const IndexHooks& index_hooks();

class Driver {
 public:
  // `parent` null: the plain engine driver.
  explicit Driver(std::string name, Driver* parent = nullptr)
      : name_(std::move(name)), parent_(parent) {}
  virtual ~Driver() = default;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  const std::string& name() const { return name_; }
  Driver* parent() const { return parent_; }

  // Operations in the order of the operation table.
  virtual Status append(WorkArea& area, bool keep_locks);
  virtual Status create_fields(const std::string& path, std::span<const FieldDef> fields);
  virtual Status remove(WorkArea& area);  // DELETE
  virtual Status put_value(WorkArea& area, int pos, const xb::Value& v);
  virtual Status recall(WorkArea& area);
  virtual Status close(WorkArea& area);
  virtual Status create(const std::string& path, std::span<const FieldDef> fields);
  virtual Status open(WorkArea& area, const std::string& path, std::string alias, OpenMode mode);
  virtual Status zap(WorkArea& area);
  // The raw lock: `action` is a LockAction code 1-8.
  virtual Status raw_lock(WorkArea& area, int action, uint32_t recno);
  // Record lock (recno != 0) or file lock (recno == 0, `file` true).
  virtual Status lock(WorkArea& area, uint32_t recno, bool file, bool keep_others);
  virtual Status unlock(WorkArea& area, uint32_t recno);
  // `expect` null: any stored texts; else see IndexHooks::open.
  virtual Status open_order(WorkArea& area, const std::string& path, const IndexTexts* expect,
                            std::unique_ptr<Order>* out);
  virtual Status create_order(WorkArea& area, const IndexSpec& spec, std::unique_ptr<Order>* out);
  virtual Status order_sequence(WorkArea& area, const IndexSpec& spec,
                                const std::function<Status(uint32_t recno)>& sink);
  virtual void init() {
    if (parent_) parent_->init();
  }
  virtual void exit() {
    if (parent_) parent_->exit();
  }

 private:
  std::string name_;
  Driver* parent_;
};

// The drivers known to the process, by name (case-insensitive).  "DBFNTX"
// is always registered and is the default until another is chosen.
class DriverRegistry {
 public:
  DriverRegistry();
  // Registers `driver` under its name (replacing none: answers false when
  // the name is taken).
  bool add(std::unique_ptr<Driver> driver);
  Driver* find(std::string_view name) const;
  Driver* default_driver() const { return default_; }
  // Switches the default by name; answers the previous default's name, or
  // "" (and changes nothing) when `name` is unknown.
  std::string set_default(std::string_view name);

 private:
  std::map<std::string, std::unique_ptr<Driver>> drivers_;
  Driver* default_ = nullptr;
};

// The process-wide registry.
DriverRegistry& drivers();

inline constexpr const char* kDefaultDriverName = "DBFNTX";

}  // namespace dbf
