/*
 * Puts another file system behind a simulated power cut that rolls files back to their last synced
 * bytes. Every change operation calls step() first; step() counts it and, on the chosen count,
 * runs cut() and ends the process before the operation happens. Files opened for writing or
 * created are wrapped in PowerFile and recorded by inode in durable_, with their current path and
 * synced content. A successful sync replaces that content and a successful rename moves the path.
 * cut() reopens each recorded path, checks that the inode still matches and rewrites the file to
 * the recorded content.
 */
#include "platform/power_loss_fs.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

uint64_t inode_of(const File& f) {
  struct stat st;
  // 0 stands for a file that fstat cannot describe, and track() then skips that file.
  return ::fstat(f.handle(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

uint64_t inode_at(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

std::string content_of(File& f) {
  int64_t size = 0;
  std::string bytes;
  // A failed size call or an empty file gives empty content; a failed read keeps nothing, so an
  // unreadable file counts as empty.
  if (!f.size(&size) || size <= 0) return bytes;
  bytes.resize(size_t(size));
  size_t got = 0;
  if (!f.read_at(0, bytes.data(), bytes.size(), &got)) got = 0;
  bytes.resize(got);
  return bytes;
}

class PowerFile final : public File {
 public:
  PowerFile(PowerLossFs& owner, std::unique_ptr<File> base)
      : File(base->path()), owner_(owner), base_(std::move(base)) {}

  int handle() const override { return base_->handle(); }
  Status read_at(int64_t off, void* buf, size_t n, size_t* got) override { return base_->read_at(off, buf, n, got); }
  Status write_at(int64_t off, const void* buf, size_t n) override {
    // step() runs before the base call, so the operation chosen as the cut never reaches the disk.
    owner_.step();
    return base_->write_at(off, buf, n);
  }
  Status size(int64_t* out) override { return base_->size(out); }
  Status truncate(int64_t len) override {
    owner_.step();
    return base_->truncate(len);
  }
  Status sync() override {
    owner_.step();
    Status s = base_->sync();
    // Only a successful sync updates the recorded content, which is read back from the file
    // itself.
    if (s) owner_.synced(*base_);
    return s;
  }
  Status set_mode(unsigned mode) override { return base_->set_mode(mode); }
  Status lock(int64_t off, int64_t len, LockKind kind, bool wait) override { return base_->lock(off, len, kind, wait); }
  Status unlock(int64_t off, int64_t len) override { return base_->unlock(off, len); }

 private:
  PowerLossFs& owner_;
  std::unique_ptr<File> base_;
};

}  // namespace

void PowerLossFs::step() {
  // The count starts at 1 after the increment, so target_ 0 never matches; after cut_at(3), the
  // third change operation is the cut.
  if (++seen_ != target_) return;
  cut();
  ::_exit(kPowerCutExitCode);
}

void PowerLossFs::cut() {
  for (const auto& [ino, d] : durable_) {
    std::unique_ptr<File> f;
    // The path may now name another file or none at all; comparing inodes keeps cut() from
    // overwriting a different file.
    if (!base_.open(d.path, OpenMode::kReadWrite, &f) || inode_of(*f) != ino) continue;  // gone
    // Nothing more can be done about a file that cannot be put back: the
    // check after the cut then finds it as it is.
    (void)f->truncate(0);
    if (!d.content.empty()) (void)f->write_at(0, d.content.data(), d.content.size());
    (void)f->sync();
  }
}

void PowerLossFs::synced(File& f) {
  auto it = durable_.find(inode_of(f));
  if (it != durable_.end()) it->second.content = content_of(f);
}

void PowerLossFs::track(File& f, bool fresh) {
  const uint64_t ino = inode_of(f);
  // A file that is already recorded keeps its first content, so reopening it does not turn
  // unsynced writes into synced ones.
  if (ino == 0 || durable_.count(ino)) return;
  durable_[ino] = Durable{f.path(), fresh ? std::string() : content_of(f)};
}

std::unique_ptr<File> PowerLossFs::wrap(std::unique_ptr<File> f, bool fresh) {
  track(*f, fresh);
  return std::make_unique<PowerFile>(*this, std::move(f));
}

Status PowerLossFs::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  if (mode == OpenMode::kRead) return base_.open(path, mode, out);
  // This is checked before the open, because kCreate or kTruncate would make the file exist.
  const bool existed = inode_at(path) != 0;
  // kReadWrite neither creates nor empties a file, so opening in that mode is not counted as a
  // change.
  if (mode != OpenMode::kReadWrite) step();
  // Emptied by the open: what was synced of it before is kept.
  std::unique_ptr<File> keep;
  // The old file is recorded through a read-only handle before the truncating open empties it, so
  // its pre-truncate content is what cut() restores.
  if (existed && mode == OpenMode::kTruncate && base_.open(path, OpenMode::kRead, &keep)) track(*keep, false);
  std::unique_ptr<File> f;
  Status s = base_.open(path, mode, &f);
  // A file that did not exist before starts with empty synced content.
  if (s) *out = wrap(std::move(f), !existed);
  return s;
}

Status PowerLossFs::scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                            std::unique_ptr<File>* out) {
  step();
  std::unique_ptr<File> f;
  Status s = base_.scratch(folder, stem, suffix, &f);
  if (s) *out = wrap(std::move(f), true);
  return s;
}

Status PowerLossFs::unnamed(const std::string& folder, std::unique_ptr<File>* out) {
  return base_.unnamed(folder, out);  // goes with the process anyway
}

Status PowerLossFs::rename(const std::string& from, const std::string& to, bool replace) {
  step();
  // The inode is looked up before renaming, because afterwards `from` no longer names the file.
  const uint64_t ino = inode_at(from);
  Status s = base_.rename(from, to, replace);
  if (s) {
    auto it = durable_.find(ino);
    if (it != durable_.end()) it->second.path = to;
  }
  return s;
}

Status PowerLossFs::remove(const std::string& path) {
  step();
  return base_.remove(path);
}

Status PowerLossFs::make_dir(const std::string& path) {
  step();
  return base_.make_dir(path);
}

Status PowerLossFs::sync_dir(const std::string& folder) {
  step();
  return base_.sync_dir(folder);
}

}  // namespace plat
