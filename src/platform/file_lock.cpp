/*
 * Takes an exclusive write lock on the whole file a program path names, waiting as long as needed
 * and starting again when the path was pointed at another file while it waited. The locked
 * descriptor stays open in fd_ until release.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/paths.h"

namespace plat {

Status FileWriteLock::acquire(std::string_view path) {
  // A lock still held from an earlier acquire is dropped first, so one object never holds two.
  release();
  std::string host = resolve(path);
  for (;;) {
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Status::from_errno(errno, host);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    do {
      // The call blocks until the lock is granted. A wait cut short by a signal is simply retried.
      rc = ::fcntl(fd, F_OFD_SETLKW, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int err = errno;
      ::close(fd);
      return Status::from_errno(err, host);
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(host.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      return Status::ok();
    }
    ::close(fd);  // replaced (or removed) while we waited: lock the new one
  }
}

void FileWriteLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
