#include "dbf/table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "dbf/intent.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

// Read-ahead window for sequential reading, the blocks kept for random
// reading (NTX seeks then GOTO, browsing to and fro) and the write-behind
// tail of an exclusive table.
constexpr size_t kWindowBytes = 512 * 1024;
constexpr size_t kBlockBytes = 1024;
constexpr size_t kCacheBlocks = 16;
constexpr uint32_t kMissesForSingle = 4;  // block misses in a row before single records are read
constexpr size_t kTailBytes = 256 * 1024;
constexpr uint64_t kMinMapBytes = 1 << 20;  // the least room a mapping of an exclusive table takes

std::string memo_path_for(const std::string& path, bool other_case) {
  std::string base = path.size() >= 3 ? path.substr(0, path.size() - 3) : path;
  bool lower = path.size() >= 3 && path.back() >= 'a' && path.back() <= 'z';
  if (other_case) lower = !lower;
  return base + (lower ? "dbt" : "DBT");
}

Status readonly_error(const std::string& path) {
  return Status::error(xb::kGenReadonly, xb::pl("Zbiór otwarty tylko do odczytu"), path);
}

}  // namespace

Table::~Table() {
  // A destructor has nobody to tell: the area's close writes out first and
  // answers a failure, so this only catches what an error path left.
  (void)flush();
  keep_ahead();
  if (map_) ::munmap(const_cast<char*>(map_), map_len_);
  for (auto& [at, len] : old_maps_) ::munmap(at, len);
}

// Maps the file (read-only, one with the page cache, so what this table
// writes through its descriptor shows in the mapping at once) and counts
// the records on the disk it holds.  Only a file in exclusive use is
// mapped: another program shrinking a mapped file would make the next read
// of the lost part fault (SIGBUS), and nobody else may change a file held
// exclusively.  The mapping leaves room to grow into; a file that outgrows
// it is mapped anew (the old mapping stays, views may point into it).
// Records not written yet (the tail), or whose write failed, are read as
// before; so is everything when the mapping is refused.
void Table::map_records() {
  if (mode_.shared || mode_.readonly) return;
  const uint32_t on_disk = tail_count_ ? tail_first_ - 1 : count_;
  const uint64_t need = header_.header_len + uint64_t(on_disk) * header_.record_len;
  if (on_disk == 0) return;
  if (need > map_len_) {
    const int fd = file_.handle();
    if (fd < 0) return;
    const size_t len = size_t(std::max<uint64_t>(need * 2, kMinMapBytes));
    void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return;  // the records mapped so far stay so
    if (map_) old_maps_.emplace_back(const_cast<char*>(map_), map_len_);
    map_ = static_cast<const char*>(m);
    map_len_ = len;
  }
  mapped_count_ = on_disk;
}

// Before the file under the mappings goes (emptied, or replaced by a table
// that adopts this one's memory): blank read-only memory takes their
// place, so a view still pointing there reads zeros, never a fault.
void Table::blank_maps() {
  mapped_count_ = 0;
  if (map_) old_maps_.emplace_back(const_cast<char*>(map_), map_len_);
  map_ = nullptr;
  map_len_ = 0;
  // A map that cannot be blanked stays readable with the old bytes, which
  // nothing reads any more (the counts above say there is no map).
  for (auto& [at, len] : old_maps_)
    (void)::mmap(at, len, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

Status Table::fail(Status s) {
  if (!s) failed_ = true;
  return s;
}

std::string Table::memo_path() const { return memo_ ? memo_->path() : std::string(); }

int Table::field_pos(std::string_view name) const {
  std::string up = xb::pl_upper(name);
  while (!up.empty() && up.back() == ' ') up.pop_back();
  for (size_t i = 0; i < header_.fields.size(); ++i)
    if (header_.fields[i].name() == up) return int(i);
  return -1;
}

Status Table::open(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new Table);
  t->path_ = path;
  t->mode_ = mode;
  DBF_TRY(t->file_.open(path, mode.readonly ? OsFile::Mode::kRead : OsFile::Mode::kReadWrite, xb::kGenOpen));
  // A read-only descriptor cannot hold a write lock: a read-only open is
  // always a shared one.
  bool excl = !mode.shared && !mode.readonly;
  if (mode.readonly) t->mode_.shared = true;
  DBF_TRY(t->file_.lock(kShareLockOffset, 1, excl ? OsFile::LockKind::kExclusive : OsFile::LockKind::kShared,
                        xb::kGenOpen, plat::kDosSharing));
  DBF_TRY(t->read_header());
  t->map_records();
  if (t->header_.has_memo_fields()) {
    std::string mp = memo_path_for(path, false);
    if (!file_exists(mp) && file_exists(memo_path_for(path, true))) mp = memo_path_for(path, true);
    if (!file_exists(mp)) return Status::error(xb::kGenOpen, xb::pl("Brak zbioru memo"), plat::program_form(mp), 2);
    DBF_TRY(DbtFile::open(mp, !excl, mode.readonly, &t->memo_));
  }
  *out = std::move(t);
  return Status::ok();
}

Status Table::read_header() {
  char first[kHeaderSize];
  size_t got;
  DBF_TRY(file_.read_at(0, first, sizeof first, &got));
  uint16_t hlen = DbfHeader::peek_header_len({first, got});
  std::vector<char> head(std::max<size_t>(hlen, got));
  DBF_TRY(file_.read_at(0, head.data(), head.size(), &got));
  DBF_TRY(DbfHeader::decode({head.data(), got}, file_.name(), &header_));
  return read_count_from_file();
}

Status Table::adopt(OsFile file, const std::string& path, Table* memo_of, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new Table);
  t->path_ = path;
  t->mode_ = OpenMode{false, false};
  t->file_ = std::move(file);
  t->file_.renamed(path);
  DBF_TRY(t->read_header());
  if (memo_of) {
    t->memo_ = std::move(memo_of->memo_);
    // Record views may still point into the old table's memory: it lives
    // on here, emptied.
    if (memo_of->header_.record_len == t->header_.record_len) {
      t->window_ = std::move(memo_of->window_);
      t->window_cap_ = memo_of->window_cap_;
      t->block_mem_ = std::move(memo_of->block_mem_);
      t->block_cap_ = memo_of->block_cap_;
      t->blocks_.assign(memo_of->blocks_.size(), Block{});
      t->tail_view_ = std::move(memo_of->tail_view_);
    } else {
      t->retired_.push_back(std::move(memo_of->window_));
      t->retired_.push_back(std::move(memo_of->block_mem_));
    }
    t->retired_.push_back(std::move(memo_of->ahead_mem_));
    memo_of->clear_ahead();
    memo_of->ahead_cap_ = 0;
    for (auto& r : memo_of->retired_) t->retired_.push_back(std::move(r));
    memo_of->blank_maps();
    for (auto& m : memo_of->old_maps_) t->old_maps_.push_back(m);
    memo_of->old_maps_.clear();
    memo_of->window_count_ = 0;
    memo_of->blocks_.clear();
    memo_of->window_cap_ = memo_of->block_cap_ = 0;
  }
  t->map_records();
  *out = std::move(t);
  return Status::ok();
}

Status Table::create(const std::string& path, std::span<const FieldDef> fields, bool only_new) {
  DbfHeader h;
  DBF_TRY(DbfHeader::for_fields(fields, &h));
  OsFile f;
  DBF_TRY(f.open(path, only_new ? OsFile::Mode::kCreateNew : OsFile::Mode::kCreate, xb::kGenCreate));
  DBF_TRY(f.lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenCreate, plat::kDosSharing));
  DBF_TRY(f.truncate(0));
  std::vector<char> bytes = h.encode();
  bytes.push_back(char(kEofMark));
  DBF_TRY(f.write_at(0, bytes.data(), bytes.size()));
  if (h.has_memo_fields()) {
    Status s = DbtFile::create(memo_path_for(path, false), only_new);
    // A new table without its memo file is no table: take it back (the
    // share byte is still held, nobody has it open).
    // The memo's failure is answered; a header-only table that cannot be
    // removed is empty and opens as such.
    if (!s && only_new) (void)remove_file(path);
    DBF_TRY(s);
  }
  return Status::ok();
}

Status Table::read_structure(const std::string& path, std::vector<FieldDef>* out) {
  std::unique_ptr<Table> t;
  DBF_TRY(open(path, OpenMode{true, true}, &t));
  *out = structure_of(t->fields());
  return Status::ok();
}

// The count, from the header's count and the file's size:
//  - the file holds the counted records, or more: the header count, unless
//    whole records follow the counted ones without an end mark between:
//    those are records of an append whose count has not reached the header
//    yet (another station's, or one cut short), and they count;
//  - bytes after the last whole record (a record cut short by a torn
//    append) are no record: never read, written over by the next append;
//  - a file too short for the records its header counts is damaged: the
//    open fails and says so, nothing is read by the size alone.
Status Table::read_count_from_file() {
  int64_t size;
  DBF_TRY(file_.size(&size));
  int64_t body = size - header_.header_len;
  const int64_t whole = body > 0 ? body / header_.record_len : 0;
  if (whole < int64_t(header_.count))
    return Status::error(xb::kGenCorruption,
                         xb::pl("Uszkodzony zbiór: nagłówek podaje ") + std::to_string(header_.count) +
                             xb::pl(" rekordów, plik mieści ") + std::to_string(whole),
                         file_.name());
  uint32_t n = uint32_t(std::min<int64_t>(whole, UINT32_MAX - 1));
  if (n > header_.count) {
    char c = 0;
    size_t got = 0;
    DBF_TRY(file_.read_at(header_.header_len + int64_t(header_.count) * header_.record_len, &c, 1, &got));
    if (got == 1 && uint8_t(c) == kEofMark) n = header_.count;
  }
  count_ = n;
  return Status::ok();
}

Status Table::refresh() {
  if (!mode_.shared) return Status::ok();
  drop_cache();
  return read_count_from_file();
}

Status Table::beyond_end(uint32_t recno, const std::string& path) {
  return Status::error(xb::kGenCorruption,
                       xb::pl("Uszkodzony zbiór: rekord ") + std::to_string(recno) + xb::pl(" poza końcem pliku"),
                       path);
}

// Reads records into the window: forward (`direction` 1) a window's worth
// from `recno`, backward (-1) a window's worth ending at `recno`.
Status Table::load_window(uint32_t recno, int direction) {
  const uint32_t rl = header_.record_len;
  const uint32_t on_disk = tail_count_ ? tail_first_ - 1 : count_;
  if (!window_) {
    window_cap_ = uint32_t(std::max<size_t>(1, kWindowBytes / rl));
    window_.reset(new char[size_t(window_cap_) * rl]);
  }
  uint32_t first = recno;
  if (direction < 0) first = recno > window_cap_ ? recno - window_cap_ + 1 : 1;
  uint32_t n = direction < 0 ? recno - first + 1 : window_cap_;
  n = std::min(n, on_disk - first + 1);
  window_count_ = 0;  // until the read succeeds
  size_t got;
  DBF_TRY(file_.read_at(header_.header_len + int64_t(first - 1) * rl, window_.get(), size_t(n) * rl, &got));
  window_first_ = first;
  window_count_ = uint32_t(got / rl);
  if (recno - window_first_ >= window_count_) return beyond_end(recno, file_.name());
  return Status::ok();
}

// A random read: the block of records holding `recno`, from the cache or
// read into the least recently used slot.
Status Table::load_block(uint32_t recno, const char** rec) {
  const uint32_t rl = header_.record_len;
  if (!block_mem_) {
    block_cap_ = uint32_t(std::max<size_t>(1, kBlockBytes / rl));
    block_mem_.reset(new char[kCacheBlocks * block_cap_ * rl]);
    blocks_.assign(kCacheBlocks, Block{});
  }
  size_t slot = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    if (recno - b.first < b.count) {
      blocks_[i].used = ++tick_;
      misses_ = 0;
      *rec = block_mem_.get() + (i * block_cap_ + (recno - b.first)) * rl;
      return Status::ok();
    }
    if (b.used < blocks_[slot].used) slot = i;
  }
  // Reads that keep missing the blocks (a walk in key order, seeks all
  // over the table) read the one record: a block's other records would
  // only be copied for nothing.  One hit (browsing near a record) brings
  // whole blocks back.
  const uint32_t on_disk = tail_count_ ? tail_first_ - 1 : count_;
  const bool single = misses_ >= kMissesForSingle;
  misses_ = misses_ < kMissesForSingle ? misses_ + 1 : misses_;
  const uint32_t first = single ? recno : (recno - 1) / block_cap_ * block_cap_ + 1;
  const uint32_t n = single ? 1 : std::min(block_cap_, on_disk - first + 1);
  Block& b = blocks_[slot];
  b.count = 0;  // until the read succeeds
  char* mem = block_mem_.get() + slot * block_cap_ * rl;
  size_t got;
  DBF_TRY(file_.read_at(header_.header_len + int64_t(first - 1) * rl, mem, size_t(n) * rl, &got));
  b.first = first;
  b.count = uint32_t(got / rl);
  b.used = ++tick_;
  if (recno - b.first >= b.count) return beyond_end(recno, file_.name());
  *rec = mem + size_t(recno - first) * rl;
  return Status::ok();
}

Status Table::view_record_slow(uint32_t recno, const char** rec) {
  const uint32_t rl = header_.record_len;
  // Shared: a record number past the last count (found in an index) may be
  // a record another station appended since; count again.
  if (recno > count_ && mode_.shared) DBF_TRY(refresh());
  if (recno < 1 || recno > count_)
    return Status::error(xb::kGenRead, xb::pl("Numer rekordu poza zbiorem: ") + std::to_string(recno), file_.name());
  if (const char* r = ahead_order_.empty() ? nullptr : ahead_record(recno)) {
    *rec = r;
    last_read_ = recno;
    return Status::ok();
  }
  if (tail_count_ && recno >= tail_first_) {
    tail_view_.assign(tail_.data() + size_t(recno - tail_first_) * rl,
                      tail_.data() + size_t(recno - tail_first_ + 1) * rl);
    *rec = tail_view_.data();
    last_read_ = recno;
    return Status::ok();
  }
  const bool forward = last_read_ != 0 && recno == last_read_ + 1;
  const bool backward = recno + 1 == last_read_;
  const bool cached = std::any_of(blocks_.begin(), blocks_.end(),
                                  [recno](const Block& b) { return recno - b.first < b.count; });
  if (!cached && (forward || backward)) {
    DBF_TRY(load_window(recno, forward ? 1 : -1));
    *rec = window_.get() + size_t(recno - window_first_) * rl;
  } else {
    DBF_TRY(load_block(recno, rec));
  }
  last_read_ = recno;
  return Status::ok();
}

void Table::update_cached(uint32_t recno, const char* buf) {
  const uint32_t rl = header_.record_len;
  if (!ahead_order_.empty())
    if (uint32_t slot = ahead_sorted_slot(recno); slot != kNoSlot) std::memcpy(ahead_mem_.get() + size_t(slot) * rl, buf, rl);
  if (recno - window_first_ < window_count_)
    std::memcpy(window_.get() + size_t(recno - window_first_) * rl, buf, rl);
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (recno - blocks_[i].first < blocks_[i].count)
      std::memcpy(block_mem_.get() + (i * block_cap_ + (recno - blocks_[i].first)) * rl, buf, rl);
}

Status Table::write_record(uint32_t recno, const char* buf) {
  if (failed_) return Status::error(xb::kGenWrite, xb::pl("Zbiór w stanie błędu po nieudanym zapisie"), file_.name());
  if (mode_.readonly) return readonly_error(file_.name());
  const uint32_t rl = header_.record_len;
  if (recno < 1 || recno > count_)
    return Status::error(xb::kGenWrite, xb::pl("Numer rekordu poza zbiorem: ") + std::to_string(recno), file_.name());
  if (tail_count_ && recno >= tail_first_) {
    std::memcpy(tail_.data() + size_t(recno - tail_first_) * rl, buf, rl);
  } else {
    DBF_TRY(fail(file_.write_at(header_.header_len + int64_t(recno - 1) * rl, buf, rl)));
    update_cached(recno, buf);
  }
  // Shared: the header is written only under the append lock (by
  // add_record), never with a count that may be stale.
  if (!mode_.shared) header_dirty_ = true;
  return Status::ok();
}

Status Table::add_record(const char* buf, uint32_t* recno) {
  if (failed_) return Status::error(xb::kGenWrite, xb::pl("Zbiór w stanie błędu po nieudanym zapisie"), file_.name());
  if (mode_.readonly) return readonly_error(file_.name());
  const uint32_t rl = header_.record_len;
  if (count_ == UINT32_MAX) return Status::error(xb::kGenWrite, xb::pl("Za dużo rekordów"), file_.name());
  const uint32_t n = count_ + 1;
  if (!mode_.shared) {
    if (!tail_count_) tail_first_ = n;
    tail_.insert(tail_.end(), buf, buf + rl);
    ++tail_count_;
    count_ = n;
    header_dirty_ = true;
    *recno = n;
    if (tail_.size() >= kTailBytes) DBF_TRY(write_tail());
    return Status::ok();
  }
  // Shared: the record and the end mark, then the header count.  The
  // count was re-read under the append lock: so are the records.
  drop_cache();
  std::vector<char> bytes(buf, buf + rl);
  bytes.push_back(char(kEofMark));
  DBF_TRY(fail(file_.write_at(header_.header_len + int64_t(n - 1) * rl, bytes.data(), bytes.size())));
  count_ = n;
  header_.count = n;
  header_.stamp_today();
  char prefix[8];
  header_.encode_prefix(prefix);
  DBF_TRY(fail(file_.write_at(0, prefix, sizeof prefix)));
  *recno = n;
  return Status::ok();
}

Status Table::write_tail() {
  if (!tail_count_) return Status::ok();
  const uint32_t rl = header_.record_len;
  tail_.push_back(char(kEofMark));
  Status s = fail(file_.write_at(header_.header_len + int64_t(tail_first_ - 1) * rl, tail_.data(), tail_.size()));
  tail_.clear();
  tail_count_ = 0;
  if (s) map_records();
  return s;
}

Status Table::flush() {
  if (mode_.readonly) return Status::ok();
  // Changes lost by the failed write cannot be brought back by a later
  // flush: the failure stays the answer until the table is reopened.
  if (failed_) return Status::error(xb::kGenWrite, xb::pl("Zbiór w stanie błędu po nieudanym zapisie"), file_.name());
  DBF_TRY(write_tail());
  if (!header_dirty_) return Status::ok();
  header_.count = count_;
  header_.stamp_today();
  char prefix[8];
  header_.encode_prefix(prefix);
  DBF_TRY(fail(file_.write_at(0, prefix, sizeof prefix)));
  header_dirty_ = false;
  return Status::ok();
}

Status Table::commit() {
  DBF_TRY(flush());
  if (mode_.readonly) return Status::ok();
  DBF_TRY(file_.sync());
  if (memo_) DBF_TRY(memo_->sync());
  return Status::ok();
}

Status Table::commit_deferred(SyncJobs* later) {
  DBF_TRY(flush());
  if (mode_.readonly) return Status::ok();
  later->push_back([this] { return file_.sync(); });
  if (memo_) later->push_back([this] { return memo_->sync(); });
  return Status::ok();
}

Status Table::zap() {
  if (mode_.readonly) return readonly_error(file_.name());
  if (mode_.shared) return Status::error(xb::kGenShared, xb::pl("Operacja wymaga wyłącznego dostępu"), file_.name());
  tail_.clear();
  tail_count_ = 0;
  drop_cache();
  blank_maps();
  count_ = 0;
  // The header says 0 before the records go: a process killed in between
  // leaves a table that opens with every record (counted by the file size),
  // never one whose header counts records the file no longer holds.
  header_dirty_ = true;
  DBF_TRY(flush());
  crash_point();
  char eof = char(kEofMark);
  DBF_TRY(fail(file_.truncate(header_.header_len)));
  DBF_TRY(fail(file_.write_at(header_.header_len, &eof, 1)));
  crash_point();
  if (memo_) {
    std::string mp = memo_->path();
    memo_.reset();
    DBF_TRY(DbtFile::create(mp));
    DBF_TRY(DbtFile::open(mp, false, false, &memo_));
  }
  return Status::ok();
}

Status Table::read_memo(std::string_view ptr, std::string* text) {
  text->clear();
  uint32_t block;
  if (!parse_memo_pointer(ptr, &block))
    return Status::error(xb::kGenCorruption, xb::pl("Uszkodzony wskaźnik memo"), file_.name());
  if (block == 0) return Status::ok();
  if (!memo_) return Status::error(xb::kGenCorruption, xb::pl("Brak zbioru memo"), file_.name());
  return memo_->read(block, text);
}

Status Table::write_memo(std::string_view text, char* ptr) {
  if (!memo_) return Status::error(xb::kGenWrite, xb::pl("Brak zbioru memo"), file_.name());
  uint32_t old = 0;
  if (!parse_memo_pointer({ptr, kMemoWidth}, &old)) old = 0;
  uint32_t block;
  DBF_TRY(memo_->write(text, old, &block));
  format_memo_pointer(block, ptr);
  return Status::ok();
}

bool Table::record_locked(uint32_t recno) const {
  return std::find(locked_.begin(), locked_.end(), recno) != locked_.end();
}

bool Table::may_write(uint32_t recno) const {
  return !mode_.shared || file_locked_ || record_locked(recno);
}

Status Table::raw_lock(LockAction action, uint32_t recno) {
  // Exclusive use: nobody else has the file, every lock is granted.
  if (!mode_.shared || mode_.readonly) return Status::ok();
  switch (action) {
    case LockAction::kFileLock:
      if (file_locked_) return Status::ok();
      // The file lock below covers every record either way; a record lock
      // whose release fails goes with the file's close.
      for (uint32_t r : locked_) (void)file_.unlock(kRecordLockBase + r, 1);
      locked_.clear();
      DBF_TRY(file_.lock(kFileLockOffset, kFileLockLength, OsFile::LockKind::kExclusive, xb::kGenLock,
                         plat::kDosLock));
      file_locked_ = true;
      return refresh();
    case LockAction::kFileUnlock:
      if (!file_locked_) return Status::ok();
      file_locked_ = false;
      return file_.unlock(kFileLockOffset, kFileLockLength);
    case LockAction::kRecordLock:
      if (file_locked_ || record_locked(recno)) return Status::ok();
      DBF_TRY(file_.lock(kRecordLockBase + recno, 1, OsFile::LockKind::kExclusive, xb::kGenLock, plat::kDosLock));
      locked_.push_back(recno);
      drop_cache();  // the record is read again under the lock
      return Status::ok();
    case LockAction::kRecordUnlock: {
      auto it = std::find(locked_.begin(), locked_.end(), recno);
      if (it == locked_.end()) return Status::ok();
      locked_.erase(it);
      return file_.unlock(kRecordLockBase + recno, 1);
    }
    case LockAction::kHeaderLock:
    case LockAction::kAppendLock:
      return file_.lock_wait(kHeaderLockOffset, 1, OsFile::LockKind::kExclusive);
    case LockAction::kHeaderUnlock:
    case LockAction::kAppendUnlock:
      return file_.unlock(kHeaderLockOffset, 1);
  }
  return Status::error(xb::kGenArg, xb::pl("Nieznany rodzaj blokady"));
}

}  // namespace dbf
