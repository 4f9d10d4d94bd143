// Whole-block positioned reads and writes on an index file of the file
// layer, answering true/false with errno set on failure as the index code's
// error paths expect.  Internal to the index layer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace ntx::full_io {

// Reads exactly `n` bytes at `off`.  False on an error (errno set) or at end
// of file.
inline bool pread_all(plat::File& f, uint8_t* buf, size_t n, uint64_t off) {
  size_t got = 0;
  plat::Status s = f.read_at(int64_t(off), buf, n, &got);
  if (!s) errno = s.err();
  return s && got == n;
}

// Writes exactly `n` bytes at `off`.  False on an error (errno set).
inline bool pwrite_all(plat::File& f, const uint8_t* buf, size_t n, uint64_t off) {
  plat::Status s = f.write_at(int64_t(off), buf, n);
  if (!s) errno = s.err();
  return s.is_ok();
}

// Flushes the file to disk.  False on an error (errno set).
inline bool sync(plat::File& f) {
  plat::Status s = f.sync();
  if (!s) errno = s.err();
  return s.is_ok();
}

}  // namespace ntx::full_io

namespace ntx {

// A write of index pages or of a header (the files' own and their
// before-images): full_io::pwrite_all, counted by the test hook
// crash_after_page_write_for_test.
bool page_write(plat::File& f, const uint8_t* buf, size_t n, uint64_t off);

}  // namespace ntx
