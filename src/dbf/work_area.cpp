#include "dbf/work_area.h"

#include <algorithm>
#include <cstring>

#include "dbf/driver.h"
#include "platform/file.h"
#include "dbf/field_codec.h"
#include "dbf/work_areas.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/settings.h"

namespace dbf {

namespace {

Status no_table() { return Status::error(xb::kGenNoTable, xb::pl("Obszar roboczy nie jest używany")); }

Status no_field(int pos) {
  return Status::error(xb::kGenArg, xb::pl("Brak pola nr ") + std::to_string(pos + 1));
}

std::string base_alias(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return xb::pl_upper(base);
}

// Selects an area for the duration of a filter evaluation.
class SelectGuard {
 public:
  SelectGuard(WorkAreas& areas, int n) : areas_(areas), prev_(areas.select(n)) {}
  ~SelectGuard() { areas_.select(prev_); }

 private:
  WorkAreas& areas_;
  int prev_;
};

}  // namespace

Status WorkArea::no_table_status() { return no_table(); }

WorkArea::WorkArea(WorkAreas& areas, int number) : areas_(areas), number_(number) {}

// A destructor has nobody to tell: the program's own close (DBCLOSEAREA,
// WorkAreas::close_every) writes out first and answers a failure.
WorkArea::~WorkArea() {
  if (table_) (void)engine_close();
}

// ---- open and close ----

Status WorkArea::use(const std::string& path, std::string alias, OpenMode mode, Driver* driver) {
  if (table_) DBF_TRY(close());
  driver_ = driver ? driver : drivers().default_driver();
  return driver_->open(*this, path, alias.empty() ? base_alias(path) : std::move(alias), mode);
}

Status WorkArea::close() {
  if (!table_) return Status::ok();
  return driver_->close(*this);
}

Status WorkArea::engine_open(const std::string& path, std::string alias, OpenMode mode) {
  std::unique_ptr<Table> t;
  DBF_TRY(Table::open(path, mode, &t));
  table_ = std::move(t);
  alias_ = xb::pl_upper(alias);
  buf_.assign(table_->record_len(), ' ');
  generation_ = xb::eval::next_field_generation();
  filter_.reset();
  filter_text_.clear();
  orders_.clear();
  controlling_ = 0;
  Status s = go_top();
  // An area is either usable or not in use; the open's failure is the one
  // answered, and nothing was changed through the area yet.
  if (!s) (void)engine_close();
  return s;
}

// Every order and the table are written out even after a failure, and the
// first failure is the answer: records or keys that did not reach the files
// must not close as a success.
Status WorkArea::engine_close() {
  Status s = flush();
  for (auto& o : orders_) {
    Status os = o->commit();
    if (s && !os) s = os;
  }
  orders_.clear();
  controlling_ = 0;
  if (s && !orders_error_.is_ok()) s = orders_error_;
  orders_error_ = Status::ok();
  // Changed since the last commit: the table reaches the disk before the
  // record of the change goes (the indexes did above), so that a power loss
  // never leaves indexes ahead of a table nobody knows to check.
  Status ts = intent_ && intent_->active() ? table_->commit() : table_->flush();
  if (s && !ts) s = ts;
  if (intent_) {
    // Written out: the files agree.  Otherwise the next open rebuilds.
    if (s)
      s = intent_->clear();
    else
      intent_->abandon();
    intent_.reset();
  }
  table_.reset();  // releases every lock
  alias_.clear();
  buf_.clear();
  recno_ = 0;
  eof_ = bof_ = true;
  found_ = dirty_ = appended_ = false;
  filter_.reset();
  filter_text_.clear();
  generation_ = xb::eval::next_field_generation();
  return s;
}

// ---- record buffer ----

void WorkArea::set_phantom() {
  buf_.assign(buf_.size(), ' ');
  recno_ = table_ ? table_->record_count() + 1 : 0;
  eof_ = true;
  dirty_ = appended_ = false;
}

Status WorkArea::write_back() {
  if (!dirty_ || !table_) return Status::ok();
  dirty_ = false;
  DBF_TRY(table_->write_record(recno_, buf_.data()));
  for (auto& o : orders_) o->after_update(recno_);
  sync_orders();  // the key may have moved
  return orders_error();
}

// The first failure the orders met in the hooks just called (each order is
// asked, so that none keeps a failure already answered here).
Status WorkArea::orders_error() {
  Status s;
  for (auto& o : orders_) {
    Status os = o->take_error();
    if (s && !os) s = os;
  }
  return s;
}

IntentLog& WorkArea::intent_log() {
  if (!intent_ || intent_->table_path() != table_->path()) intent_ = std::make_unique<IntentLog>(table_->path());
  return *intent_;
}

std::vector<std::string> WorkArea::order_files() const {
  std::vector<std::string> files;
  for (const auto& o : orders_) files.push_back(o->file_name());
  return files;
}

Status WorkArea::note_change() {
  if (orders_.empty()) return Status::ok();  // one file: nothing to disagree with
  if (intent_ && intent_->active() && intent_->current().indexes.size() == orders_.size()) return Status::ok();
  Intent in;
  in.op = "UPDATE";
  in.indexes = order_files();
  return intent_log().record(in);
}

Status WorkArea::restore_intent(const Intent& before) {
  return before.empty() ? intent_log().finish() : intent_log().record(before);
}

Status WorkArea::begin_change() {
  if (!table_) return no_table();
  if (table_->readonly())
    return Status::error(xb::kGenReadonly, xb::pl("Zbiór otwarty tylko do odczytu"), table_->name());
  if (dirty_) return Status::ok();
  if (!table_->may_write(recno_))
    return Status::error(xb::kGenUnlocked, xb::pl("Zapis do niezablokowanego rekordu"), table_->name());
  DBF_TRY(note_change());
  for (auto& o : orders_) o->before_update(recno_);
  dirty_ = true;
  return Status::ok();
}

bool WorkArea::deleted() const { return table_ && !eof_ && !buf_.empty() && buf_[0] == kDeletedFlag; }

bool WorkArea::filter_visible() {
  SelectGuard guard(areas_, number_);
  xb::Value r = filter_->call({});
  return !r.is_bool() || r.boolean();
}

// ---- movement ----

void WorkArea::sync_orders() {
  if (Order* o = controlling(); o && !eof_) o->sync(recno_);
}

Status WorkArea::step(int direction, bool* moved) {
  *moved = false;
  uint32_t next = 0;
  if (Order* o = controlling()) {
    next = o->skip(direction);
    ++order_steps_;
    DBF_TRY(o->take_error());  // damage met on the way is answered, never taken for the end
    if (next != 0 && !table_->read_ahead_has(next)) read_ahead(*o, direction, next);
  } else if (direction > 0) {
    next = recno_ < table_->record_count() ? recno_ + 1 : 0;
  } else {
    next = recno_ > 1 && recno_ <= table_->record_count() + 1 ? recno_ - 1 : 0;
  }
  if (next == 0) return Status::ok();
  DBF_TRY(load(next));
  *moved = true;
  return Status::ok();
}

// A walk along an order reads records all over the file, one read each:
// once it has gone on for a while, the records of the next entries are read
// ahead together (Table::read_ahead), more of them the longer it goes on.
// A few steps (a browse moving a line) read nothing ahead.
void WorkArea::read_ahead(Order& o, int direction, uint32_t next) {
  constexpr uint32_t kStepsBeforeReadAhead = 16;
  if (order_steps_ < kStepsBeforeReadAhead) return;
  const size_t want = std::min<size_t>(size_t(order_steps_) * 4, table_->read_ahead_room());
  upcoming_.resize(want);
  upcoming_[0] = next;
  const size_t n = 1 + o.upcoming(direction, std::span<uint32_t>(upcoming_).subspan(1));
  if (n > 1) table_->read_ahead(std::span<const uint32_t>(upcoming_.data(), n));
}

Status WorkArea::skip_hidden(int direction) {
  while (!visible()) {
    bool moved;
    DBF_TRY(step(direction, &moved));
    if (!moved) {
      set_phantom();
      return Status::ok();
    }
  }
  return Status::ok();
}

Status WorkArea::go_top() { return go_end(+1); }

Status WorkArea::go_bottom() { return go_end(-1); }

// GO TOP (direction +1) or GO BOTTOM (-1): the first or last record of the
// controlling order, then on to the first visible one in that direction.
Status WorkArea::go_end(int direction) {
  if (!table_) return no_table();
  order_steps_ = 0;
  DBF_TRY(flush());
  found_ = false;
  DBF_TRY(table_->refresh());
  Order* o = controlling();
  uint32_t r;
  if (direction > 0) {
    r = o ? o->go_top() : (table_->record_count() ? 1 : 0);
  } else {
    r = o ? o->go_bottom() : table_->record_count();
  }
  if (o) DBF_TRY(o->take_error());
  if (r == 0) {
    set_phantom();
    bof_ = true;
    return Status::ok();
  }
  DBF_TRY(load(r));
  bof_ = false;
  DBF_TRY(skip_hidden(direction));
  bof_ = eof_;
  return Status::ok();
}

Status WorkArea::go_to(uint32_t recno) {
  if (!table_) return no_table();
  order_steps_ = 0;
  DBF_TRY(flush());
  found_ = false;
  if (recno > table_->record_count()) DBF_TRY(table_->refresh());
  if (table_->shared()) table_->drop_cache();
  bof_ = false;
  if (recno >= 1 && recno <= table_->record_count()) {
    DBF_TRY(load(recno));
    sync_orders();
    return Status::ok();
  }
  set_phantom();
  bof_ = table_->record_count() == 0;
  return Status::ok();
}

Status WorkArea::skip(int64_t n) {
  if (!table_) return no_table();
  DBF_TRY(flush());
  found_ = false;
  if (n == 0) {
    if (eof_) return Status::ok();
    DBF_TRY(table_->refresh());
    return load(recno_);
  }
  if (n == 1 && !eof_ && (controlling_ == 0 || !controlling()) && recno_ < table_->record_count()) {
    // The plain forward step of a scan (natural order: no call to find the
    // controlling order).
    bof_ = false;
    DBF_TRY(load(recno_ + 1));
    if (visible()) return Status::ok();
    bool moved = false;
    do {
      DBF_TRY(step(+1, &moved));
    } while (moved && !visible());
    if (!moved) set_phantom();
    return Status::ok();
  }
  if (n > 0) {
    bof_ = false;
    for (int64_t i = 0; i < n && !eof_; ++i) {
      bool moved = false;
      do {
        DBF_TRY(step(+1, &moved));
      } while (moved && !visible());
      if (!moved) set_phantom();
    }
    return Status::ok();
  }
  for (int64_t i = 0; i < -n; ++i) {
    bool moved = false;
    if (eof_) {
      // Back from the end: the last record of the order.
      Order* o = controlling();
      uint32_t r = o ? o->go_bottom() : table_->record_count();
      if (o) DBF_TRY(o->take_error());
      if (r != 0) {
        DBF_TRY(load(r));
        moved = true;
      }
      while (moved && !visible()) DBF_TRY(step(-1, &moved));
    } else {
      do {
        DBF_TRY(step(-1, &moved));
      } while (moved && !visible());
    }
    if (!moved) {
      DBF_TRY(go_top());
      bof_ = true;
      return Status::ok();
    }
    eof_ = false;
  }
  bof_ = false;
  return Status::ok();
}

namespace {
bool key_matches(const xb::Value& stored, const xb::Value& key) {
  if (stored.is_str() && key.is_str()) return stored.str().compare(0, key.str().size(), key.str()) == 0;
  return stored.same(key);
}
}  // namespace

Status WorkArea::seek(const xb::Value& key, bool soft, bool last) {
  if (!table_) return no_table();
  Order* o = controlling();
  if (!o) return Status::error(xb::kGenNoOrder, xb::pl("Brak aktywnego indeksu"), table_->name());
  DBF_TRY(flush());
  order_steps_ = 0;
  // Shared: the records are read again; the count only when the index
  // changed since it was read (a record another station added has its keys
  // in the index: the seek would see the change), or when a record found
  // lies past it.
  if (table_->shared()) table_->drop_cache();
  found_ = false;
  bof_ = false;
  Order::SeekResult r = o->seek(key, last);
  // A damaged index answers its damage: "not found" from it would look like
  // a record that does not exist.
  if (Status e = o->take_error(); !e) {
    set_phantom();
    return e;
  }
  if (const uint64_t mark = o->change_mark(); table_->shared() && (mark == 0 || mark != counted_at_)) {
    DBF_TRY(table_->refresh());
    counted_at_ = mark;
  }
  if (r.recno == 0 || (!r.found && !soft)) {
    set_phantom();
    return Status::ok();
  }
  DBF_TRY(load(r.recno));
  bool was_visible = visible();
  DBF_TRY(skip_hidden(+1));
  if (eof_) return Status::ok();
  found_ = r.found && (was_visible || key_matches(o->key_value(), key));
  if (!found_ && !soft) set_phantom();
  return Status::ok();
}

// ---- record changes ----

Status WorkArea::delete_record() {
  if (!table_) return no_table();
  return driver_->remove(*this);
}

Status WorkArea::recall() {
  if (!table_) return no_table();
  return driver_->recall(*this);
}

Status WorkArea::engine_delete() {
  if (eof_) return Status::ok();
  if (buf_[0] == kDeletedFlag) return Status::ok();
  DBF_TRY(begin_change());
  buf_[0] = kDeletedFlag;
  return Status::ok();
}

Status WorkArea::engine_recall() {
  if (eof_) return Status::ok();
  if (buf_[0] != kDeletedFlag) return Status::ok();
  DBF_TRY(begin_change());
  buf_[0] = kLiveFlag;
  return Status::ok();
}

Status WorkArea::append_blank(bool keep_locks) {
  if (!table_) return no_table();
  return driver_->append(*this, keep_locks);
}

Status WorkArea::engine_append(bool keep_locks) {
  if (table_->readonly())
    return Status::error(xb::kGenReadonly, xb::pl("Zbiór otwarty tylko do odczytu"), table_->name());
  DBF_TRY(flush());
  const bool shared = table_->shared();
  if (shared && !keep_locks && !table_->file_locked()) DBF_TRY(driver_->unlock(*this, 0));
  DBF_TRY(note_change());
  if (shared) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kAppendLock), 0));
  Status s = table_->refresh();
  const uint32_t n = table_->record_count() + 1;
  bool locked = false;
  if (s && shared) {
    s = driver_->raw_lock(*this, int(LockAction::kRecordLock), n);
    // The releases below give back byte locks of the table's own
    // descriptor: one whose release fails goes with the file's close, and
    // the answer (the refused lock, the failed write or the added record)
    // stays what it is.
    if (!s) {
      (void)driver_->raw_lock(*this, int(LockAction::kAppendUnlock), 0);
      areas_.set_neterr(true);
      return Status::error(xb::kGenAppendLock, xb::pl("Dopisanie rekordu niemożliwe: blokada odmówiona"),
                           table_->name(), s.os_code());
    }
    locked = true;
  }
  std::vector<char> blank(table_->record_len(), ' ');
  uint32_t got = 0;
  if (s) s = table_->add_record(blank.data(), &got);
  if (shared) (void)driver_->raw_lock(*this, int(LockAction::kAppendUnlock), 0);
  if (!s) {
    if (locked) (void)driver_->raw_lock(*this, int(LockAction::kRecordUnlock), n);
    return s;
  }
  std::memcpy(buf_.data(), blank.data(), blank.size());
  recno_ = got;
  eof_ = bof_ = found_ = dirty_ = false;
  appended_ = true;
  areas_.set_neterr(false);
  for (auto& o : orders_) o->after_append(recno_);
  sync_orders();
  return orders_error();
}

// ---- fields ----

int WorkArea::fcount() const { return table_ ? int(table_->fields().size()) : 0; }

std::string WorkArea::field_name(int pos) const {
  const Field* f = field(pos);
  return f ? f->name() : std::string();
}

int WorkArea::field_pos(std::string_view name) const { return table_ ? table_->field_pos(name) : -1; }

const Field* WorkArea::field(int pos) const {
  if (!table_ || pos < 0 || pos >= int(table_->fields().size())) return nullptr;
  return &table_->fields()[size_t(pos)];
}

bool WorkArea::field_amount(int pos, xb::Amount* out) const {
  const Field* f = field(pos);
  int64_t units;
  if (!f || f->type() != FieldType::kNum || f->dec() > 9 || !parse_scaled(field_raw(pos), f->dec(), &units))
    return false;
  *out = xb::Amount::from_units(units, f->dec());
  return true;
}

Status WorkArea::get(int pos, xb::Value& out) {
  if (!table_) return no_table();
  const Field* f = field(pos);
  if (!f) return no_field(pos);
  if (eof_) {
    blank_value(*f, out);
    return Status::ok();
  }
  if (f->type() == FieldType::kMemo) {
    std::string text;
    DBF_TRY(table_->read_memo({std::as_const(buf_).data() + f->offset, f->len()}, &text));
    out = xb::Value(std::move(text));
    out.set_memo(true);
    return Status::ok();
  }
  decode_value(*f, std::as_const(buf_).data() + f->offset, out);
  return Status::ok();
}

Status WorkArea::get(std::string_view name, xb::Value& out) {
  int pos = field_pos(name);
  if (pos < 0) return Status::error(xb::kGenArg, xb::pl("Brak pola: ") + std::string(name));
  return get(pos, out);
}

Status WorkArea::put(int pos, const xb::Value& v) {
  if (!table_) return no_table();
  return driver_->put_value(*this, pos, v);
}

Status WorkArea::put(std::string_view name, const xb::Value& v) {
  int pos = field_pos(name);
  if (pos < 0) return Status::error(xb::kGenArg, xb::pl("Brak pola: ") + std::string(name));
  return put(pos, v);
}

Status WorkArea::put_raw(int pos, std::string_view raw) {
  if (!table_) return no_table();
  const Field* f = field(pos);
  if (!f) return no_field(pos);
  if (f->type() == FieldType::kMemo || raw.size() != f->len())
    return Status::error(xb::kGenDataWidth, xb::pl("Wartość nie mieści się w polu ") + f->name());
  if (eof_) return Status::ok();  // the phantom record takes no values
  DBF_TRY(begin_change());
  std::memcpy(buf_.data() + f->offset, raw.data(), raw.size());
  return Status::ok();
}

Status WorkArea::engine_put(int pos, const xb::Value& v) {
  const Field* f = field(pos);
  if (!f) return no_field(pos);
  if (eof_) return Status::ok();  // the phantom record takes no values
  char* dst = buf_.data() + f->offset;
  if (f->type() == FieldType::kMemo) {
    if (!v.is_str()) return Status::error(xb::kGenDataType, xb::pl("Niezgodny typ danych pola ") + f->name());
    DBF_TRY(begin_change());
    return table_->write_memo(v.str(), dst);
  }
  char tmp[256];
  std::vector<char> big;
  char* enc = tmp;
  if (f->len() > sizeof tmp) {
    big.resize(f->len());
    enc = big.data();
  }
  DBF_TRY(encode_value(*f, v, enc));
  DBF_TRY(begin_change());
  std::memcpy(dst, enc, f->len());
  return Status::ok();
}

void WorkArea::get_field(int pos, xb::Value& out) {
  Status s = get(pos, out);
  if (!s) out = xb::raise_or_break(xb::to_error(s, "FIELDGET", "DBFNTX"));
}

void WorkArea::put_field(int pos, const xb::Value& v) {
  Status s = put(pos, v);
  // Raised: the handler told the user or broke out; a substituted value
  // has no meaning for a put.
  if (!s) (void)xb::raise_or_break(xb::to_error(s, "FIELDPUT", "DBFNTX"));
}

// ---- locks ----

Status WorkArea::lock_record(uint32_t recno, bool keep_others) {
  if (!table_) return no_table();
  return driver_->lock(*this, recno ? recno : recno_, false, keep_others);
}

Status WorkArea::lock_file() {
  if (!table_) return no_table();
  return driver_->lock(*this, 0, true, false);
}

Status WorkArea::unlock(uint32_t recno) {
  if (!table_) return Status::ok();
  return driver_->unlock(*this, recno);
}

bool WorkArea::record_locked(uint32_t recno) const { return table_ && table_->record_locked(recno); }
bool WorkArea::file_locked() const { return table_ && table_->file_locked(); }

Status WorkArea::engine_raw_lock(int action, uint32_t recno) {
  if (action < 1 || action > 8) return Status::error(xb::kGenArg, xb::pl("Niedozwolony kod blokady"));
  return table_->raw_lock(LockAction(action), recno);
}

Status WorkArea::engine_lock_record(uint32_t recno, bool keep_others) {
  DBF_TRY(flush());
  if (!keep_others) {
    if (table_->file_locked()) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kFileUnlock), 0));
    std::vector<uint32_t> held = table_->locked_records();
    for (uint32_t r : held)
      if (r != recno) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kRecordUnlock), r));
  }
  if (recno > table_->record_count()) DBF_TRY(table_->refresh());
  if (recno < 1 || recno > table_->record_count())
    return Status::error(xb::kGenLock, xb::pl("Blokada rekordu spoza zbioru"), table_->name());
  DBF_TRY(driver_->raw_lock(*this, int(LockAction::kRecordLock), recno));
  if (recno == recno_ && !eof_) DBF_TRY(load(recno_));  // read again under the lock
  return Status::ok();
}

Status WorkArea::engine_lock_file() {
  DBF_TRY(flush());
  if (table_->file_locked()) return Status::ok();
  std::vector<uint32_t> held = table_->locked_records();
  for (uint32_t r : held) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kRecordUnlock), r));
  DBF_TRY(driver_->raw_lock(*this, int(LockAction::kFileLock), 0));
  if (!eof_) DBF_TRY(load(recno_));
  return Status::ok();
}

Status WorkArea::engine_unlock(uint32_t recno) {
  DBF_TRY(flush());
  if (recno != 0) return driver_->raw_lock(*this, int(LockAction::kRecordUnlock), recno);
  if (table_->file_locked()) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kFileUnlock), 0));
  std::vector<uint32_t> held = table_->locked_records();
  for (uint32_t r : held) DBF_TRY(driver_->raw_lock(*this, int(LockAction::kRecordUnlock), r));
  return Status::ok();
}

// ---- filter and orders ----

void WorkArea::set_filter(xb::BlockPtr cond, std::string text) {
  filter_ = std::move(cond);
  filter_text_ = std::move(text);
}

void WorkArea::clear_filter() {
  filter_.reset();
  filter_text_.clear();
}

Status WorkArea::scan(unsigned threads, const Table::BlockVisitor& visit) {
  if (!table_) return no_table();
  DBF_TRY(flush());
  DBF_TRY(table_->refresh());
  return table_->scan(1, table_->record_count(), threads, visit);
}

Status WorkArea::add_order_file(const std::string& path, const IndexTexts* expect, bool* matched) {
  if (matched) *matched = false;
  if (!table_) return no_table();
  std::unique_ptr<Order> o;
  DBF_TRY(driver_->open_order(*this, path, expect, &o));
  if (!o) return Status::ok();
  if (matched) *matched = true;
  add_order(std::move(o));
  return Status::ok();
}

Status WorkArea::create_order(const IndexSpec& spec, bool add) {
  if (!table_) return no_table();
  DBF_TRY(flush());
  std::unique_ptr<Order> o;
  DBF_TRY(build_order(spec, &o));
  if (add && o) add_order(std::move(o));
  return Status::ok();
}

Status WorkArea::build_order(const IndexSpec& spec, std::unique_ptr<Order>* out) {
  if (!table_) return no_table();
  if (!spec.scratch.empty()) return driver_->create_order(*this, spec, out);
  IntentLog log(table_->path());
  Intent in;
  in.op = "INDEX";
  DBF_TRY(log.record(in));
  IndexSpec build = spec;
  OsFile reserve;
  Status s = log.create_scratch(plat::folder_of(spec.file), ".NTX", &reserve, &build.scratch);
  reserve.close();
  if (s) s = driver_->create_order(*this, build, out);
  // The build's failure is answered; a scratch file that stays is named in
  // the record, which finish() keeps for the next open to delete it.
  if (!s && !build.scratch.empty()) (void)remove_file(build.scratch);
  Status f = log.finish();
  DBF_TRY(s);
  return f;
}

void WorkArea::add_order(std::unique_ptr<Order> order) {
  orders_.push_back(std::move(order));
  if (orders_.size() == 1) {
    controlling_ = 1;
    sync_orders();
  }
}

// The orders are written out before they go; a failure is kept for the
// next commit or close to answer.
void WorkArea::clear_orders() {
  Status s = flush();
  for (auto& o : orders_) {
    Status os = o->commit();
    if (s && !os) s = os;
  }
  if (!s && orders_error_.is_ok()) orders_error_ = s;
  orders_.clear();
  controlling_ = 0;
}

Order* WorkArea::order(int n) {
  if (n < 1 || n > int(orders_.size())) return nullptr;
  return orders_[size_t(n - 1)].get();
}

Status WorkArea::set_order(int n) {
  if (n < 0 || n > int(orders_.size()))
    return Status::error(xb::kGenNoOrder, xb::pl("Brak indeksu nr ") + std::to_string(n));
  DBF_TRY(flush());
  controlling_ = n;
  sync_orders();
  return Status::ok();
}

}  // namespace dbf
