/*
 * Keeps a map from each open file's descriptor to its File, a position and an append flag, all
 * guarded by one mutex. Opening goes through fs() and then adopt, which files the File under the
 * number it shows. Every later call looks the number up while holding the lock, and an unknown
 * number answers EBADF. read and write move the stored position, while read_at and write_at leave
 * it alone.
 */
#include "platform/handles.h"

#include <cassert>
#include <cerrno>

namespace plat {

Status Handles::bad(int) { return Status::from_errno(EBADF, {}); }

// Answers a pointer into the map that is valid only while mu_ is held, so every caller takes the
// lock first.
Handles::Entry* Handles::find(int handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

Status Handles::open(const std::string& path, OpenMode mode, int* handle, bool append) {
  *handle = -1;
  std::unique_ptr<File> f;
  if (Status s = fs().open(path, mode, &f); !s) return s;
  *handle = adopt(std::move(f), append);
  return Status::ok();
}

int Handles::adopt(std::unique_ptr<File> f, bool append) {
  const int handle = f->handle();
  std::lock_guard<std::mutex> lock(mu_);
  assert(handle >= 0 && open_.count(handle) == 0);  // an open file's descriptor is its own
  open_[handle] = Entry{std::move(f), 0, append};
  return handle;
}

Status Handles::close(int handle) {
  std::unique_ptr<File> f;  // closed after the table is let go
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_.find(handle);
  if (it == open_.end()) return bad(handle);
  f = std::move(it->second.file);
  open_.erase(it);
  return Status::ok();
}

bool Handles::is_open(int handle) const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_.count(handle) != 0;
}

Status Handles::read(int handle, void* buf, size_t n, size_t* got) {
  std::lock_guard<std::mutex> lock(mu_);
  *got = 0;
  Entry* e = find(handle);
  if (!e) return bad(handle);
  // The lock stays held across the read, so two reads through one number never start at the same
  // position.
  if (Status s = e->file->read_at(e->pos, buf, n, got); !s) return s;
  e->pos += int64_t(*got);
  return Status::ok();
}

Status Handles::write(int handle, std::string_view data) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry* e = find(handle);
  if (!e) return bad(handle);
  int64_t at = e->pos;
  // Appending writes start at the current size, whatever the position. A 100-byte file takes the
  // next write at 100, and the position becomes 100 plus its length.
  if (e->append)
    if (Status s = e->file->size(&at); !s) return s;
  if (Status s = e->file->write_at(at, data.data(), data.size()); !s) {
    // What part of it went is taken back, so the file ends where it did and
    // the same text can be written again.  The write's failure is answered
    // either way.
    if (e->append) (void)e->file->truncate(at);
    return s;
  }
  e->pos = at + int64_t(data.size());
  return Status::ok();
}

Status Handles::read_at(int handle, int64_t off, void* buf, size_t n, size_t* got) {
  std::lock_guard<std::mutex> lock(mu_);
  *got = 0;
  Entry* e = find(handle);
  if (!e) return bad(handle);
  return e->file->read_at(off, buf, n, got);
}

Status Handles::write_at(int handle, int64_t off, std::string_view data) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry* e = find(handle);
  if (!e) return bad(handle);
  return e->file->write_at(off, data.data(), data.size());
}

Status Handles::seek(int handle, int64_t off, Whence whence, int64_t* pos) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry* e = find(handle);
  if (!e) return bad(handle);
  int64_t base = 0;
  if (whence == Whence::kCurrent) base = e->pos;
  if (whence == Whence::kEnd)
    if (Status s = e->file->size(&base); !s) return s;
  // For example, position 10 with kCurrent and -15 gives -5, which is refused and leaves the
  // position at 10.
  if (base + off < 0) return Status::from_errno(EINVAL, e->file->path());
  e->pos = base + off;
  if (pos) *pos = e->pos;
  return Status::ok();
}

Status Handles::size(int handle, int64_t* out) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry* e = find(handle);
  if (!e) return bad(handle);
  return e->file->size(out);
}

Handles& handles() {
  static Handles* table = new Handles;  // lives to the end of the process, past other statics
  return *table;
}

}  // namespace plat
