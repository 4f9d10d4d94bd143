/*
 * Implements the chain of table drivers and the process-wide driver registry. Each Driver
 * operation forwards to the parent when there is one; the driver at the root does the work through
 * the work area's engine_* members. Order operations reach the index layer only through the hooks
 * it installs. The registry keys drivers by their upper-cased names and starts out holding the
 * plain driver as its default.
 */
#include "dbf/driver.h"

#include <algorithm>
#include <cctype>

#include "dbf/work_area.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {
// Empty until `set_index_hooks` copies the index layer's function pointers in; order operations
// test each pointer before calling it.
IndexHooks g_hooks;
}

void set_index_hooks(IndexHooks hooks) { g_hooks = hooks; }

bool IndexTexts::matches(std::string_view stored_key, std::string_view stored_for) const {
  // Compares byte by byte, with case folded by std::toupper. The cast to unsigned char keeps bytes
  // above 0x7F valid arguments.
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
  };
  if (!same(stored_key, key)) return false;
  // The key texts must match first. A stored FOR text then passes if it equals the expected one or
  // if `for_variant` accepts it. An expected "" against a stored "X>1" fails unless the variant
  // says yes.
  return same(stored_for, for_cond) || (for_variant && for_variant(stored_for));
}
const IndexHooks& index_hooks() { return g_hooks; }

// Each operation: the parent's when there is one, else the engine's.

Status Driver::append(WorkArea& area, bool keep_locks) {
  return parent_ ? parent_->append(area, keep_locks) : area.engine_append(keep_locks);
}

Status Driver::create_fields(const std::string& path, std::span<const FieldDef> fields) {
  return parent_ ? parent_->create_fields(path, fields) : Table::create(path, fields);
}

Status Driver::remove(WorkArea& area) { return parent_ ? parent_->remove(area) : area.engine_delete(); }

Status Driver::put_value(WorkArea& area, int pos, const xb::Value& v) {
  return parent_ ? parent_->put_value(area, pos, v) : area.engine_put(pos, v);
}

Status Driver::recall(WorkArea& area) { return parent_ ? parent_->recall(area) : area.engine_recall(); }

Status Driver::close(WorkArea& area) { return parent_ ? parent_->close(area) : area.engine_close(); }

// Without a parent, create goes through the virtual create_fields of this same object.
Status Driver::create(const std::string& path, std::span<const FieldDef> fields) {
  return parent_ ? parent_->create(path, fields) : create_fields(path, fields);
}

Status Driver::open(WorkArea& area, const std::string& path, std::string alias, OpenMode mode) {
  return parent_ ? parent_->open(area, path, std::move(alias), mode)
                 : area.engine_open(path, std::move(alias), mode);
}

Status Driver::zap(WorkArea& area) { return parent_ ? parent_->zap(area) : area.engine_zap(); }

Status Driver::raw_lock(WorkArea& area, int action, uint32_t recno) {
  return parent_ ? parent_->raw_lock(area, action, recno) : area.engine_raw_lock(action, recno);
}

Status Driver::lock(WorkArea& area, uint32_t recno, bool file, bool keep_others) {
  if (parent_) return parent_->lock(area, recno, file, keep_others);
  // A file lock ignores `recno` and `keep_others`.
  return file ? area.engine_lock_file() : area.engine_lock_record(recno, keep_others);
}

Status Driver::unlock(WorkArea& area, uint32_t recno) {
  return parent_ ? parent_->unlock(area, recno) : area.engine_unlock(recno);
}

Status Driver::open_order(WorkArea& area, const std::string& path, const IndexTexts* expect,
                          std::unique_ptr<Order>* out) {
  if (parent_) return parent_->open_order(area, path, expect, out);
  // With no hook installed the answer is kGenUnsupported, naming the file in its program form.
  if (!g_hooks.open)
    return Status::error(xb::kGenUnsupported, xb::pl("Brak obsługi indeksów"), plat::program_form(path));
  return g_hooks.open(area, path, expect, out);
}

Status Driver::create_order(WorkArea& area, const IndexSpec& spec, std::unique_ptr<Order>* out) {
  if (parent_) return parent_->create_order(area, spec, out);
  if (!g_hooks.create)
    return Status::error(xb::kGenUnsupported, xb::pl("Brak obsługi indeksów"), plat::program_form(spec.file));
  return g_hooks.create(area, spec, out);
}

Status Driver::order_sequence(WorkArea& area, const IndexSpec& spec,
                              const std::function<Status(uint32_t recno)>& sink) {
  if (parent_) return parent_->order_sequence(area, spec, sink);
  if (!g_hooks.sequence)
    return Status::error(xb::kGenUnsupported, xb::pl("Brak obsługi indeksów"), plat::program_form(spec.file));
  return g_hooks.sequence(area, spec, sink);
}

DriverRegistry::DriverRegistry() {
  // The plain driver has no parent and is stored under kDefaultDriverName as it stands. It is not
  // passed to `init`, whose base version only forwards to a parent.
  auto plain = std::make_unique<Driver>(kDefaultDriverName);
  default_ = plain.get();
  drivers_.emplace(kDefaultDriverName, std::move(plain));
}

bool DriverRegistry::add(std::unique_ptr<Driver> driver) {
  std::string key = xb::pl_upper(driver->name());
  // A duplicate name is refused before `init`, so a rejected driver is never initialised; it is
  // destroyed with its unique_ptr.
  if (drivers_.count(key)) return false;
  driver->init();
  drivers_.emplace(std::move(key), std::move(driver));
  return true;
}

Driver* DriverRegistry::find(std::string_view name) const {
  auto it = drivers_.find(xb::pl_upper(name));
  return it == drivers_.end() ? nullptr : it->second.get();
}

// An unknown name answers "" and leaves the default as it was.
std::string DriverRegistry::set_default(std::string_view name) {
  Driver* d = find(name);
  if (!d) return {};
  std::string prev = default_->name();
  default_ = d;
  return prev;
}

DriverRegistry& drivers() {
  // A function-local static, built on the first call.
  static DriverRegistry registry;
  return registry;
}

}  // namespace dbf
