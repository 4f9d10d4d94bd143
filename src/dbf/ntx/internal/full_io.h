// Whole-block positioned reads and writes on an index file descriptor.
// Internal to the index layer.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace ntx::full_io {

// Reads exactly `n` bytes at `off`, retrying after signals and short reads.
// False on an error (errno set) or at end of file.
inline bool pread_all(int fd, uint8_t* buf, size_t n, uint64_t off) {
  while (n > 0) {
    ssize_t r = ::pread(fd, buf, n, off_t(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= size_t(r);
    off += uint64_t(r);
  }
  return true;
}

// Writes exactly `n` bytes at `off`, retrying after signals and short
// writes.  False on an error (errno set) or when nothing could be written.
inline bool pwrite_all(int fd, const uint8_t* buf, size_t n, uint64_t off) {
  while (n > 0) {
    ssize_t r = ::pwrite(fd, buf, n, off_t(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= size_t(r);
    off += uint64_t(r);
  }
  return true;
}

}  // namespace ntx::full_io
