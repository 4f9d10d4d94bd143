#include "dbf/os_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dbf/lock_scheme.h"
#include "platform/doserr.h"
#include "xbase/cp852.h"

namespace dbf {

namespace {
int g_fault_countdown = 0;
// True when the operation being started is the one chosen to fail.
bool fault_now() {
  if (g_fault_countdown <= 0) return false;
  return --g_fault_countdown == 0;
}
}  // namespace

void inject_fault_after(int n) { g_fault_countdown = n; }

OsFile::~OsFile() { close(); }

OsFile& OsFile::operator=(OsFile&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

Status OsFile::open(const std::string& path, Mode mode, int gen_code) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kReadWrite: flags |= O_RDWR; break;
    case Mode::kCreate: flags |= O_RDWR | O_CREAT; break;
    case Mode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::os_error(gen_code, errno, xb::pl("Nie można otworzyć pliku"), path);
  fd_ = fd;
  path_ = path;
  return Status::ok();
}

void OsFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status OsFile::read_at(int64_t off, void* buf, size_t n, size_t* got) const {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, off + int64_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::os_error(xb::kGenRead, errno, xb::pl("Błąd odczytu pliku"), path_);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  if (got) {
    *got = done;
    return Status::ok();
  }
  if (done != n) return Status::error(xb::kGenRead, xb::pl("Plik krótszy niż oczekiwano"), path_);
  return Status::ok();
}

Status OsFile::write_at(int64_t off, const void* buf, size_t n) {
  if (fault_now()) return Status::os_error(xb::kGenWrite, EIO, xb::pl("Błąd zapisu pliku"), path_);
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, off + int64_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::os_error(xb::kGenWrite, errno, xb::pl("Błąd zapisu pliku"), path_);
    }
    done += size_t(r);
  }
  return Status::ok();
}

Status OsFile::size(int64_t* out) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Status::os_error(xb::kGenRead, errno, xb::pl("Błąd odczytu pliku"), path_);
  *out = st.st_size;
  return Status::ok();
}

Status OsFile::truncate(int64_t len) {
  if (fault_now()) return Status::os_error(xb::kGenWrite, EIO, xb::pl("Błąd zapisu pliku"), path_);
  if (::ftruncate(fd_, len) != 0) return Status::os_error(xb::kGenWrite, errno, xb::pl("Błąd zapisu pliku"), path_);
  return Status::ok();
}

Status OsFile::sync() {
  if (fault_now()) return Status::os_error(xb::kGenWrite, EIO, xb::pl("Błąd zapisu pliku"), path_);
  if (::fdatasync(fd_) != 0) return Status::os_error(xb::kGenWrite, errno, xb::pl("Błąd zapisu pliku"), path_);
  return Status::ok();
}

namespace {
struct flock make_lock(int64_t off, int64_t len, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = len;
  fl.l_pid = 0;  // required for OFD locks
  return fl;
}
}  // namespace

Status OsFile::lock(int64_t off, int64_t len, LockKind kind, int gen_code, int dos_conflict) const {
  struct flock fl = make_lock(off, len, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES)
      return Status::error(gen_code, xb::pl("Plik zablokowany przez inne stanowisko"), path_, dos_conflict);
    return Status::os_error(gen_code, errno, xb::pl("Błąd blokady pliku"), path_);
  }
  return Status::ok();
}

Status OsFile::lock_wait(int64_t off, int64_t len, LockKind kind) const {
  struct flock fl = make_lock(off, len, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
  while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    return Status::os_error(xb::kGenLock, errno, xb::pl("Błąd blokady pliku"), path_);
  }
  return Status::ok();
}

Status OsFile::unlock(int64_t off, int64_t len) const {
  struct flock fl = make_lock(off, len, F_UNLCK);
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    return Status::os_error(xb::kGenLock, errno, xb::pl("Błąd zwolnienia blokady"), path_);
  }
  return Status::ok();
}

Status rename_file(const std::string& from, const std::string& to) {
  if (fault_now()) return Status::os_error(xb::kGenWrite, EIO, xb::pl("Błąd zmiany nazwy pliku"), from);
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return Status::os_error(xb::kGenWrite, errno, xb::pl("Błąd zmiany nazwy pliku"), from);
  return Status::ok();
}

Status remove_file(const std::string& path) {
  if (fault_now()) return Status::os_error(xb::kGenWrite, EIO, xb::pl("Błąd usuwania pliku"), path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return Status::os_error(xb::kGenWrite, errno, xb::pl("Błąd usuwania pliku"), path);
  return Status::ok();
}

namespace {
Status take_unshared(const std::string& path, OsFile* f) {
  DBF_TRY(f->open(path, OsFile::Mode::kReadWrite, xb::kGenOpen));
  return f->lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenOpen, plat::kDosSharing);
}
}  // namespace

Status remove_unshared(const std::string& path) {
  OsFile f;
  DBF_TRY(take_unshared(path, &f));
  return remove_file(path);
}

Status rename_unshared(const std::string& from, const std::string& to) {
  OsFile f;
  DBF_TRY(take_unshared(from, &f));
  return rename_file(from, to);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dbf
