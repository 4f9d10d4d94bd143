/*
 * FaultyFs forwards every call to a base file system after first asking hit whether this call is
 * the counted one to fail with EIO. Files it opens are wrapped in FaultyFile, which routes writes,
 * truncates, syncs and locks through the same hit on its owner. Reads, size, mode, unlock, stat,
 * list and writable are never counted. The owner must outlive every file it wrapped, since each
 * file holds a reference to it.
 */
#include "platform/fault_fs.h"

#include <strings.h>

#include <cerrno>

#include "platform/paths.h"

namespace plat {
namespace {

// Every injected failure is EIO naming the path that was hit.
Status injected(const std::string& path) { return Status::from_errno(EIO, path); }

class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFs& owner, std::unique_ptr<File> base)
      : File(base->path()), owner_(owner), base_(std::move(base)) {}

  int handle() const override { return base_->handle(); }
  Status read_at(int64_t off, void* buf, size_t n, size_t* got) override {
    return base_->read_at(off, buf, n, got);
  }
  Status write_at(int64_t off, const void* buf, size_t n) override {
    // A write is logged only after it passes the fault check and before the base write runs, so
    // writes() lists what was passed down even when the base then fails.
    if (owner_.hit(FaultyFs::kWrite, path_)) return injected(path_);
    owner_.wrote(off, n);
    return base_->write_at(off, buf, n);
  }
  Status size(int64_t* out) override { return base_->size(out); }
  Status truncate(int64_t len) override {
    if (owner_.hit(FaultyFs::kTruncate, path_)) return injected(path_);
    return base_->truncate(len);
  }
  Status sync() override {
    if (owner_.hit(FaultyFs::kSync, path_)) return injected(path_);
    return base_->sync();
  }
  Status set_mode(unsigned mode) override { return base_->set_mode(mode); }
  Status lock(int64_t off, int64_t len, LockKind kind, bool wait) override {
    if (owner_.hit(FaultyFs::kLock, path_)) return injected(path_);
    return base_->lock(off, len, kind, wait);
  }
  Status unlock(int64_t off, int64_t len) override { return base_->unlock(off, len); }

 private:
  FaultyFs& owner_;
  std::unique_ptr<File> base_;
};

}  // namespace

void FaultyFs::fail_nth(int n, unsigned ops) {
  target_ = n;
  ops_ = ops;
  seen_ = 0;
  fired_ = false;
}

bool FaultyFs::hit(Op op, const std::string& path) {
  if (target_ <= 0 || !(ops_ & op)) return false;
  // The name filter comes before counting, so operations on other files never advance seen_.
  if (!only_.empty() && strcasecmp(std::string(name_part(path)).c_str(), only_.c_str()) != 0) return false;
  // seen_ passes target_ once and never equals it again, so the fault fires only once. With
  // fail_nth(3), the third matching operation fails and later ones run normally.
  if (++seen_ != target_) return false;
  fired_ = true;
  return true;
}

std::unique_ptr<File> FaultyFs::wrap(std::unique_ptr<File> f) {
  return std::make_unique<FaultyFile>(*this, std::move(f));
}

Status FaultyFs::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  // Opens that cannot create are not counted, so they never fail here.
  if (mode != OpenMode::kRead && mode != OpenMode::kReadWrite && hit(kCreate, path)) return injected(path);
  std::unique_ptr<File> f;
  Status s = base_.open(path, mode, &f);
  // Only a successful open is wrapped; on failure *out is left untouched.
  if (s) *out = wrap(std::move(f));
  return s;
}

Status FaultyFs::scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                         std::unique_ptr<File>* out) {
  if (hit(kCreate, folder)) return injected(folder);
  std::unique_ptr<File> f;
  Status s = base_.scratch(folder, stem, suffix, &f);
  if (s) *out = wrap(std::move(f));
  return s;
}

Status FaultyFs::unnamed(const std::string& folder, std::unique_ptr<File>* out) {
  if (hit(kCreate, folder)) return injected(folder);
  std::unique_ptr<File> f;
  Status s = base_.unnamed(folder, &f);
  if (s) *out = wrap(std::move(f));
  return s;
}

Status FaultyFs::rename(const std::string& from, const std::string& to, bool replace) {
  if (hit(kRename, from)) return injected(from);
  return base_.rename(from, to, replace);
}

Status FaultyFs::remove(const std::string& path) {
  if (hit(kRemove, path)) return injected(path);
  return base_.remove(path);
}

Status FaultyFs::make_dir(const std::string& path) {
  if (hit(kCreate, path)) return injected(path);
  return base_.make_dir(path);
}

Status FaultyFs::sync_dir(const std::string& folder) {
  if (hit(kSync, folder)) return injected(folder);
  return base_.sync_dir(folder);
}

}  // namespace plat
