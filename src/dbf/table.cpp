#include "dbf/table.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/doserr.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

// Read-ahead window for sequential reading and the write-behind tail of an
// exclusive table.
constexpr size_t kWindowBytes = 512 * 1024;
constexpr size_t kTailBytes = 256 * 1024;

std::string memo_path_for(const std::string& path, bool other_case) {
  std::string base = path.size() >= 3 ? path.substr(0, path.size() - 3) : path;
  bool lower = path.size() >= 3 && path.back() >= 'a' && path.back() <= 'z';
  if (other_case) lower = !lower;
  return base + (lower ? "dbt" : "DBT");
}

void today(DbfHeader& h) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h.year = tm.tm_year + 1900;
  h.month = tm.tm_mon + 1;
  h.day = tm.tm_mday;
}

Status readonly_error(const std::string& path) {
  return Status::error(xb::kGenReadonly, xb::pl("Zbiór otwarty tylko do odczytu"), path);
}

}  // namespace

Table::~Table() { (void)flush(); }

Status Table::fail(Status s) {
  if (!s) failed_ = true;
  return s;
}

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
  if (t->header_.has_memo_fields()) {
    std::string mp = memo_path_for(path, false);
    if (!file_exists(mp) && file_exists(memo_path_for(path, true))) mp = memo_path_for(path, true);
    if (!file_exists(mp))
      return Status::error(xb::kGenOpen, xb::pl("Brak zbioru memo"), mp, 2);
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
  DBF_TRY(DbfHeader::decode({head.data(), got}, path_, &header_));
  return read_count_from_file();
}

Status Table::adopt(OsFile file, const std::string& path, Table* memo_of, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new Table);
  t->path_ = path;
  t->mode_ = OpenMode{false, false};
  t->file_ = std::move(file);
  DBF_TRY(t->read_header());
  if (memo_of) t->memo_ = std::move(memo_of->memo_);
  *out = std::move(t);
  return Status::ok();
}

Status Table::create(const std::string& path, std::span<const FieldDef> fields) {
  DbfHeader h;
  DBF_TRY(DbfHeader::for_fields(fields, &h));
  OsFile f;
  DBF_TRY(f.open(path, OsFile::Mode::kCreate, xb::kGenCreate));
  DBF_TRY(f.lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenCreate, plat::kDosSharing));
  DBF_TRY(f.truncate(0));
  std::vector<char> bytes = h.encode();
  bytes.push_back(char(kEofMark));
  DBF_TRY(f.write_at(0, bytes.data(), bytes.size()));
  if (h.has_memo_fields()) DBF_TRY(DbtFile::create(memo_path_for(path, false)));
  return Status::ok();
}

Status Table::read_structure(const std::string& path, std::vector<FieldDef>* out) {
  std::unique_ptr<Table> t;
  DBF_TRY(open(path, OpenMode{true, true}, &t));
  *out = structure_of(t->fields());
  return Status::ok();
}

// The count: whole records in the file; a header count below that is kept
// only when an end mark follows the counted records (stale bytes after a
// foreign pack).  A partial last record is ignored.
Status Table::read_count_from_file() {
  int64_t size;
  DBF_TRY(file_.size(&size));
  int64_t body = size - header_.header_len;
  uint32_t by_size = body > 0 ? uint32_t(std::min<int64_t>(body / header_.record_len, UINT32_MAX)) : 0;
  uint32_t n = by_size;
  if (by_size > header_.count) {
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
  window_count_ = 0;
  return read_count_from_file();
}

Status Table::load_window(uint32_t recno) {
  const uint32_t rl = header_.record_len;
  const uint32_t on_disk = tail_count_ ? tail_first_ - 1 : count_;
  uint32_t per = uint32_t(std::max<size_t>(1, kWindowBytes / rl));
  uint32_t first = recno, n = 1;
  if (window_count_ && recno == window_first_ + window_count_) {
    n = per;  // reading forward
  } else if (window_count_ && recno + 1 == window_first_) {
    first = recno > per ? recno - per + 1 : 1;  // reading backward
    n = recno - first + 1;
  }
  n = std::min(n, on_disk - first + 1);
  window_.resize(size_t(n) * rl);
  size_t got;
  DBF_TRY(file_.read_at(header_.header_len + int64_t(first - 1) * rl, window_.data(), window_.size(), &got));
  window_first_ = first;
  window_count_ = uint32_t(got / rl);
  if (recno >= window_first_ + window_count_)
    return Status::error(xb::kGenCorruption, xb::pl("Uszkodzony zbiór: rekord ") + std::to_string(recno) +
                                                 xb::pl(" poza końcem pliku"), path_);
  return Status::ok();
}

Status Table::read_record_slow(uint32_t recno, char* buf) {
  const uint32_t rl = header_.record_len;
  if (recno < 1 || recno > count_)
    return Status::error(xb::kGenRead, xb::pl("Numer rekordu poza zbiorem: ") + std::to_string(recno), path_);
  if (tail_count_ && recno >= tail_first_) {
    std::memcpy(buf, tail_.data() + size_t(recno - tail_first_) * rl, rl);
    return Status::ok();
  }
  if (!(window_count_ && recno >= window_first_ && recno < window_first_ + window_count_))
    DBF_TRY(load_window(recno));
  std::memcpy(buf, window_.data() + size_t(recno - window_first_) * rl, rl);
  return Status::ok();
}

Status Table::write_record(uint32_t recno, const char* buf) {
  if (failed_) return Status::error(xb::kGenWrite, xb::pl("Zbiór w stanie błędu po nieudanym zapisie"), path_);
  if (mode_.readonly) return readonly_error(path_);
  const uint32_t rl = header_.record_len;
  if (recno < 1 || recno > count_)
    return Status::error(xb::kGenWrite, xb::pl("Numer rekordu poza zbiorem: ") + std::to_string(recno), path_);
  if (tail_count_ && recno >= tail_first_) {
    std::memcpy(tail_.data() + size_t(recno - tail_first_) * rl, buf, rl);
  } else {
    DBF_TRY(fail(file_.write_at(header_.header_len + int64_t(recno - 1) * rl, buf, rl)));
    if (window_count_ && recno >= window_first_ && recno < window_first_ + window_count_)
      std::memcpy(window_.data() + size_t(recno - window_first_) * rl, buf, rl);
  }
  // Shared: the header is written only under the append lock (by
  // add_record), never with a count that may be stale.
  if (!mode_.shared) header_dirty_ = true;
  return Status::ok();
}

Status Table::add_record(const char* buf, uint32_t* recno) {
  if (failed_) return Status::error(xb::kGenWrite, xb::pl("Zbiór w stanie błędu po nieudanym zapisie"), path_);
  if (mode_.readonly) return readonly_error(path_);
  const uint32_t rl = header_.record_len;
  if (count_ == UINT32_MAX) return Status::error(xb::kGenWrite, xb::pl("Za dużo rekordów"), path_);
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
  // Shared: the record and the end mark, then the header count.
  std::vector<char> bytes(buf, buf + rl);
  bytes.push_back(char(kEofMark));
  DBF_TRY(fail(file_.write_at(header_.header_len + int64_t(n - 1) * rl, bytes.data(), bytes.size())));
  count_ = n;
  header_.count = n;
  today(header_);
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
  return s;
}

Status Table::flush() {
  if (mode_.readonly || failed_) return Status::ok();
  DBF_TRY(write_tail());
  if (!header_dirty_) return Status::ok();
  header_.count = count_;
  today(header_);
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

Status Table::zap() {
  if (mode_.readonly) return readonly_error(path_);
  if (mode_.shared) return Status::error(xb::kGenShared, xb::pl("Operacja wymaga wyłącznego dostępu"), path_);
  tail_.clear();
  tail_count_ = 0;
  window_count_ = 0;
  count_ = 0;
  char eof = char(kEofMark);
  DBF_TRY(fail(file_.truncate(header_.header_len)));
  DBF_TRY(fail(file_.write_at(header_.header_len, &eof, 1)));
  header_dirty_ = true;
  DBF_TRY(flush());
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
    return Status::error(xb::kGenCorruption, xb::pl("Uszkodzony wskaźnik memo"), path_);
  if (block == 0) return Status::ok();
  if (!memo_) return Status::error(xb::kGenCorruption, xb::pl("Brak zbioru memo"), path_);
  return memo_->read(block, text);
}

Status Table::write_memo(std::string_view text, char* ptr) {
  if (!memo_) return Status::error(xb::kGenWrite, xb::pl("Brak zbioru memo"), path_);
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
      window_count_ = 0;  // the record is read again under the lock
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
  return Status::error(xb::kGenArg, "bad lock action");
}

}  // namespace dbf
