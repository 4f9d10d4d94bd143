/*
 * Reads a file only after checks, made on the opened descriptors themselves, show that no one but
 * root or the effective user can have written it. read_owned_file opens the folder, opens the name
 * inside it with openat and O_NOFOLLOW, fstats both, and applies the checks in order; the first
 * check that fails is the result. Fd closes each descriptor on every return path, and open_failure
 * turns an errno into a result.
 */
#include "platform/owned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace plat {
namespace {

// Closes a descriptor at the end of a scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);  // read only: nothing to lose on close
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// ENOENT and ENOTDIR count as missing; info->error is filled only for kUnreadable.
OwnedFile open_failure(int err, OwnedFileInfo* info) {
  if (err == ENOENT || err == ENOTDIR) return OwnedFile::kMissing;
  if (err == ELOOP) return OwnedFile::kSymlink;  // O_NOFOLLOW on a link
  if (info) info->error = err;
  return OwnedFile::kUnreadable;
}

}  // namespace

// out is cleared first, so every refusal returns it empty.
OwnedFile read_owned_file(std::string_view path, std::string& out, OwnedFileInfo* info) {
  out.clear();
  const std::string folder = folder_of(path);
  const size_t slash = path.find_last_of('/');
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return open_failure(errno, info);
  // O_NONBLOCK: a pipe put in the script's place must not hang the open.
  Fd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return open_failure(errno, info);
  struct stat fst {}, dst {};
  // fstat on descriptors rather than paths, so the checks apply to exactly the objects that are
  // read.
  if (::fstat(file.get(), &fst) != 0 || ::fstat(dir.get(), &dst) != 0) return open_failure(errno, info);
  // The owner is recorded before the type and owner checks, so a refusal can report it.
  if (info) info->owner = fst.st_uid;
  if (!S_ISREG(fst.st_mode)) return OwnedFile::kNotRegular;
  if (fst.st_uid != 0 && fst.st_uid != ::geteuid()) return OwnedFile::kForeignOwner;
  // Mode 0664 is refused and 0644 accepted.
  if (fst.st_mode & (S_IWGRP | S_IWOTH)) return OwnedFile::kWritableByOthers;
  // A folder with mode 0777 is refused and one with 1777 accepted; a group-writable 0775 folder
  // passes.
  if ((dst.st_mode & S_IWOTH) && !(dst.st_mode & S_ISVTX)) return OwnedFile::kFolderWritable;
  char buf[1 << 14];
  for (;;) {
    ssize_t got = ::read(file.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      out.clear();
      // A read error reported as ENOENT is changed to EIO so it is never taken for a missing file;
      // out is cleared so no partial content is returned.
      return open_failure(err == ENOENT ? EIO : err, info);
    }
    if (got == 0) return OwnedFile::kRead;
    out.append(buf, size_t(got));
  }
}

}  // namespace plat
