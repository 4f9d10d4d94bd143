#include "dbf/ntx/ntx_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/doserr.h"
#include "xbase/cp852.h"

namespace ntx {

NtxStatus ofd_lock(int fd, uint64_t offset, uint64_t len, LockKind kind, bool wait,
                   const std::string& file) {
  struct flock fl {};
  fl.l_type = kind == LockKind::Shared ? F_RDLCK : kind == LockKind::Exclusive ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(len);
  fl.l_pid = 0;
  int r;
  do {
    r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return NtxStatus::ok();
  int err = errno;
  if (err == EAGAIN || err == EACCES)
    return NtxStatus::error(xb::kGenLock, xb::pl("Zbiór indeksowy zablokowany: ") + file,
                            plat::kDosLock);
  return NtxStatus::error(xb::kGenLock, xb::pl("Błąd blokady zbioru indeksowego ") + file,
                          plat::dos_error(err));
}

}  // namespace ntx
