// The real file system behind the file interface.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/end_request.h"
#include "platform/file.h"

namespace plat {
namespace {

// The write-all loop: `n` bytes at `off`, through signals and short writes.
int write_fully(int fd, const void* buf, size_t n, int64_t off) {
  // Pointer, count and offset advance together after each partial pwrite: if 3 of 10 bytes are
  // stored, the next call writes 7 bytes from buf+3 at off+3.
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, off_t(off));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that stores nothing while bytes remain would loop forever, so it is reported as
    // ENOSPC.
    if (r == 0) return ENOSPC;
    p += r;
    n -= size_t(r);
    off += r;
  }
  return 0;
}

// A File over one descriptor, which it owns and closes when destroyed; every failure becomes a
// Status carrying the errno and the file's path.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : File(std::move(path)), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  int handle() const override { return fd_; }

  Status read_at(int64_t off, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
      // Each retry reads into p + done at off + done, so an interrupted or short read continues
      // where it stopped.
      ssize_t r = ::pread(fd_, p + done, n - done, off_t(off + int64_t(done)));
      if (r < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      // End of file stops the loop with fewer bytes than were asked for.
      if (r == 0) break;
      done += size_t(r);
    }
    // With `got`, the caller accepts a short read and learns its length (4 bytes left before end
    // of file on a 10-byte request gives *got = 4 and success); without it, any short read is EIO.
    if (got) *got = done;
    else if (done != n) return fail(EIO);
    return Status::ok();
  }

  Status write_at(int64_t off, const void* buf, size_t n) override {
    if (int err = write_fully(fd_, buf, n, off)) return fail(err);
    return Status::ok();
  }

  Status size(int64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(errno);
    *out = st.st_size;
    return Status::ok();
  }

  Status truncate(int64_t len) override {
    // ftruncate sets the size exactly: shrinking drops the tail, growing adds zero bytes. It is
    // retried only on EINTR.
    while (::ftruncate(fd_, off_t(len)) != 0)
      if (errno != EINTR) return fail(errno);
    return Status::ok();
  }

  Status sync() override {
    // fdatasync flushes the data and the metadata needed to read it back, such as the size, but
    // may leave timestamps unflushed.
    if (::fdatasync(fd_) != 0) return fail(errno);
    return Status::ok();
  }

  Status set_mode(unsigned mode) override {
    if (::fchmod(fd_, mode_t(mode)) != 0) return fail(errno);
    return Status::ok();
  }

  Status lock(int64_t off, int64_t len, LockKind kind, bool wait) override {
    // Shared maps to a read lock; every other kind maps to a write lock.
    return set_lock(off, len, kind == LockKind::kShared ? F_RDLCK : F_WRLCK, wait);
  }
  Status unlock(int64_t off, int64_t len) override { return set_lock(off, len, F_UNLCK, false); }

 private:
  Status fail(int err) const { return Status::from_errno(err, path_); }

  // Open-file-description locks belong to the open file, not the process, so two PosixFile objects
  // on one path in the same process conflict. Without `wait`, a conflicting lock makes fcntl fail
  // at once.
  Status set_lock(int64_t off, int64_t len, short type, bool wait) {
    // Value-initialising clears every field that is not set below.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(off);
    fl.l_len = off_t(len);
    fl.l_pid = 0;  // required for OFD locks
    // A wait interrupted by a request to end the run gives up, so the
    // program reaches its end of work instead of waiting on.
    while (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0)
      if (errno != EINTR || end_request() != 0) return fail(errno);
    return Status::ok();
  }

  int fd_;
};

class PosixFs final : public FileSystem {
 public:
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    // O_CLOEXEC keeps the descriptor out of programs this process starts later.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::kTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
      case OpenMode::kCreateNoLink: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
    }
    int fd;
    // 0666 applies only when the file is created, and the umask narrows it then.
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::from_errno(errno, path);
    *out = std::make_unique<PosixFile>(fd, path);
    return Status::ok();
  }

  Status scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                 std::unique_ptr<File>* out) override {
    // An empty folder means the current directory, and a slash is added only when missing, so
    // "logs" gives "logs/" + stem + "XXXXXX" + suffix.
    std::string name = (folder.empty() ? std::string(".") : folder);
    if (name.back() != '/') name += '/';
    name.append(stem).append("XXXXXX").append(suffix);
    // mkostemps replaces the six X's in place while keeping suffix.size() trailing bytes, so
    // `name` then holds the real path.
    int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) return Status::from_errno(errno, name);
    // The 0600 file is widened to what a plain create gives under the current umask (0644 under
    // umask 022); if that fails, the file is closed and removed.
    if (::fchmod(fd, mode_t(plain_create_mode())) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return Status::from_errno(err, name);
    }
    *out = std::make_unique<PosixFile>(fd, name);
    return Status::ok();
  }

  Status unnamed(const std::string& folder, std::unique_ptr<File>* out) override {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    int fd;
    // O_TMPFILE makes an inode with no name in `dir`; the File's path is the folder itself.
    do fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *out = std::make_unique<PosixFile>(fd, dir);
      return Status::ok();
    }
    // Only these errors mean O_TMPFILE is unsupported here; any other error is returned as is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Status::from_errno(errno, dir);
    // A file system without unnamed files: a scratch file whose name goes
    // at once.
    std::unique_ptr<File> f;
    // The scratch name exists only between its creation and the unlink below.
    if (Status s = scratch(dir, ".zv", ".tmp", &f); !s) return s;
    if (::unlink(f->path().c_str()) != 0) return Status::from_errno(errno, f->path());
    *out = std::move(f);
    return Status::ok();
  }

  Status rename(const std::string& from, const std::string& to, bool replace) override {
    if (replace) {
      if (::rename(from.c_str(), to.c_str()) != 0) return Status::from_errno(errno, from);
      return Status::ok();
    }
    // RENAME_NOREPLACE does the existence check and the rename in one call, failing with EEXIST
    // when `to` exists.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return Status::ok();
    if (errno != EINVAL && errno != ENOSYS) return Status::from_errno(errno, from);
    // File systems without RENAME_NOREPLACE: check, then rename.
    struct stat st;
    // lstat also counts a dangling symbolic link at `to` as present.
    if (::lstat(to.c_str(), &st) == 0) return Status::from_errno(EEXIST, to);
    if (::rename(from.c_str(), to.c_str()) != 0) return Status::from_errno(errno, from);
    return Status::ok();
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Status::from_errno(errno, path);
    return Status::ok();
  }

  Status make_dir(const std::string& path) override {
    std::error_code ec;
    // create_directories makes missing parents too and succeeds when the folder already exists.
    std::filesystem::create_directories(path, ec);
    if (ec) return Status::from_errno(ec.value(), path);
    return Status::ok();
  }

  Status sync_dir(const std::string& folder) override {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(errno, folder);
    // errno is saved before close, which may change it.
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems refuse fsync on folders; the change itself is done.
    return rc == 0 || err == EINVAL ? Status::ok() : Status::from_errno(err, folder);
  }

  Status stat(const std::string& path, FileInfo* out) override {
    struct stat st;
    // stat follows symbolic links, so the information describes the target.
    if (::stat(path.c_str(), &st) != 0) return Status::from_errno(errno, path);
    out->size = int64_t(st.st_size);
    out->mtime = st.st_mtime;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    out->mode = unsigned(st.st_mode & 07777);
    out->is_dir = S_ISDIR(st.st_mode);
    return Status::ok();
  }

  Status list(const std::string& folder, std::vector<std::string>* names) override {
    names->clear();
    // An empty folder lists the current directory; names come in readdir's order, unsorted.
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return Status::from_errno(errno, folder);
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
    }
    ::closedir(d);
    return Status::ok();
  }

  // access checks with the real user and group ids, not the effective ones.
  bool writable(const std::string& path) override { return ::access(path.c_str(), W_OK) == 0; }
};

// The file system that fs() answers starts as the POSIX one; as a function-local static, it is set
// up on first use.
FileSystem*& current() {
  static FileSystem* f = &posix_fs();
  return f;
}

}  // namespace

unsigned plain_create_mode() {
  static const unsigned mode = [] {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; the first
    // call's result is cached (umask 022 gives 0644).
    mode_t mask = ::umask(0);
    ::umask(mask);
    return unsigned(0666 & ~mask);
  }();
  return mode;
}

FileSystem& posix_fs() {
  static PosixFs f;
  return f;
}

FileSystem& fs() { return *current(); }

// The current file system is replaced for the scope's lifetime and restored afterwards, so nested
// scopes unwind in reverse order; the pointer is shared by all threads.
ScopedFs::ScopedFs(FileSystem& f) : prev_(current()) { current() = &f; }
ScopedFs::~ScopedFs() { current() = prev_; }

// "a/b/c" gives "a/b", "/x" gives "/", and "name" gives ".".
std::string folder_of(std::string_view path) {
  size_t p = path.find_last_of('/');
  if (p == std::string_view::npos) return ".";
  return p == 0 ? "/" : std::string(path.substr(0, p));
}

}  // namespace plat
