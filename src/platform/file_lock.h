// An exclusive advisory lock over a shared file for one read-modify-write.
//
// Shared settings files (INI files, the parameter store, the registry files)
// are rewritten whole by an atomic replace, so a lock on one inode would be
// left behind by the rename.  The lock therefore holds on the file that the
// path names at the moment it is granted: after the lock is taken the path is
// checked to still name the locked file, and the wait starts again when a
// writer replaced it meanwhile.  A holder that dies drops its lock with its
// descriptors.  The lock is an open-file-description lock (F_OFD_SETLKW), so
// it also excludes other handles of the same process.
//
// States: unlocked (default, after a failed acquire, after release) and
// locked (between a successful acquire and release or destruction).
#pragma once

#include <string_view>

#include "platform/status.h"

namespace plat {

class FileWriteLock {
 public:
  FileWriteLock() = default;
  ~FileWriteLock() { release(); }
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  // Waits for the lock on `path` (a program path), creating an empty file
  // when none exists.  Fails when the file cannot be opened or created.
  Status acquire(std::string_view path);
  void release();
  bool locked() const { return fd_ >= 0; }
  // The descriptor of the locked file (read and write), -1 when unlocked.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace plat
