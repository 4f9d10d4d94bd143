// The program's file handles: an open `File` (file.h) behind an int.
//
// Routines of the runtime hand the program a number for an open file (a
// print file, the file of the save dialog, the HANDLE of an INI object)
// and later read, write, seek and close it by that number.  The table keeps
// the `File` and a position for each number, so all such I/O goes through
// the file interface: a test's file system in front (`ScopedFs`) sees every
// write, and new files get the mode of a plain create.
//
// A handle is the number the open file shows (`File::handle()`, its
// descriptor), so it is never negative and no two open files share one;
// negative means "no file".  An entry lives from `open`/`adopt` to `close`;
// a number that is not (or no longer) in the table answers EBADF, never a
// crash.  Appending handles write at the end of the file whatever their
// position.  The table is shared by the whole process and guarded by a
// mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/status.h"

namespace plat {

enum class Whence { kStart, kCurrent, kEnd };

class Handles {
 public:
  // Opens `path` (a host path) through `fs()`; `*handle` is the new number,
  // -1 on failure.  With `append` every write goes to the end of the file.
  Status open(const std::string& path, OpenMode mode, int* handle, bool append = false);
  // Puts an open file in the table at position 0 and answers its number.
  int adopt(std::unique_ptr<File> f, bool append = false);
  // Closes the file and frees its number; EBADF when it is not open.
  Status close(int handle);
  bool is_open(int handle) const;

  // Up to `n` bytes at the position, which moves past them; `*got` says how
  // many came (fewer at the end of the file).
  Status read(int handle, void* buf, size_t n, size_t* got);
  // All of `data` at the position (at the end for an appending handle); the
  // position moves past it.  A failed write leaves the position as it was,
  // and on an appending handle takes back any part of it that went.
  Status write(int handle, std::string_view data);
  // Reads and writes at `off`, the position left as it is.
  Status read_at(int handle, int64_t off, void* buf, size_t n, size_t* got);
  Status write_at(int handle, int64_t off, std::string_view data);
  // Moves the position; a position before the start is refused (EINVAL).
  // `*pos`, when given, receives the new position.
  Status seek(int handle, int64_t off, Whence whence, int64_t* pos = nullptr);
  Status tell(int handle, int64_t* pos) { return seek(handle, 0, Whence::kCurrent, pos); }
  Status size(int handle, int64_t* out);

 private:
  struct Entry {
    std::unique_ptr<File> file;
    int64_t pos = 0;
    bool append = false;
  };
  Entry* find(int handle);
  static Status bad(int handle);

  mutable std::mutex mu_;
  std::map<int, Entry> open_;
};

// The table of the process.
Handles& handles();

// Closes a handle of the table when it goes out of scope.
class HandleCloser {
 public:
  explicit HandleCloser(int handle) : handle_(handle) {}
  // A close fails only for a number that is not open: nothing to close.
  ~HandleCloser() {
    if (handle_ >= 0) (void)handles().close(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  int handle_;
};

}  // namespace plat
