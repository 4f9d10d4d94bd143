// The one file interface of the system: every layer opens, reads, writes,
// flushes, renames, locks and lists files through `plat::fs()`.
//
// Paths here are host paths (already resolved, see paths.h).  `posix_fs()`
// is the real file system; tests put a `FaultyFs` (fault_fs.h) in front of
// it with `ScopedFs` to make chosen operations fail.
//
// Locks are Linux open-file-description locks: they belong to the open
// file, conflict between processes and between two opens in one process,
// and closing another handle of the same file does not drop them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace plat {

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file
  kCreate,     // created when missing, kept otherwise
  kCreateNew,  // created; an existing file fails (EEXIST)
  kTruncate,   // created when missing, emptied otherwise
  kCreateNoLink,  // as kCreate, but a symbolic link at the path is refused (ELOOP)
};

enum class LockKind { kShared, kExclusive };

// Access mode of a plain create (0666 less the process umask).
unsigned plain_create_mode();

class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& path() const { return path_; }
  // The number the runtime shows for the open file (its descriptor).
  virtual int handle() const = 0;

  // Reads `n` bytes at `off`.  With `got` a short read (end of file) is not
  // an error and `*got` says how many bytes came; without, it answers EIO.
  virtual Status read_at(int64_t off, void* buf, size_t n, size_t* got = nullptr) = 0;
  // Writes all `n` bytes at `off` (the one write-all loop of the system).
  virtual Status write_at(int64_t off, const void* buf, size_t n) = 0;
  virtual Status size(int64_t* out) = 0;
  virtual Status truncate(int64_t len) = 0;
  // Flushes the data to the disk (and the size when it changed).
  virtual Status sync() = 0;
  virtual Status set_mode(unsigned mode) = 0;
  // Byte-range lock.  Without `wait` a conflict answers at once with a
  // status whose `is_conflict()` holds.
  virtual Status lock(int64_t off, int64_t len, LockKind kind, bool wait) = 0;
  virtual Status unlock(int64_t off, int64_t len) = 0;

 protected:
  explicit File(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

struct FileInfo {
  int64_t size = 0;
  std::time_t mtime = 0;
  unsigned mode = 0;  // permission bits
  bool is_dir = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  // A new file with a unique name "<stem>XXXXXX<suffix>" in `folder`,
  // created exclusively with the mode of a plain create; `out->path()` names
  // it.  The one way the system makes temporary and scratch files.
  virtual Status scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                         std::unique_ptr<File>* out) = 0;
  // A new file without a name in `folder` for work data that must not
  // outlive the run: it goes when closed, and a run that is killed leaves
  // nothing behind.  `out->path()` is the folder.
  virtual Status unnamed(const std::string& folder, std::unique_ptr<File>* out) = 0;
  // Rename; `replace` false refuses an existing target (EEXIST).
  virtual Status rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual Status remove(const std::string& path) = 0;
  virtual Status make_dir(const std::string& path) = 0;  // with missing parents
  virtual Status sync_dir(const std::string& folder) = 0;
  virtual Status stat(const std::string& path, FileInfo* out) = 0;
  // Names in `folder` ("." and ".." left out), in no particular order.
  virtual Status list(const std::string& folder, std::vector<std::string>* names) = 0;
  virtual bool writable(const std::string& path) = 0;
};

// The real file system.
FileSystem& posix_fs();
// The file system every layer uses (the real one unless a test put another
// in front).
FileSystem& fs();

// Puts `f` in front for the lifetime of the object.
class ScopedFs {
 public:
  explicit ScopedFs(FileSystem& f);
  ~ScopedFs();
  ScopedFs(const ScopedFs&) = delete;
  ScopedFs& operator=(const ScopedFs&) = delete;

 private:
  FileSystem* prev_;
};

// The folder of a host path ("." for a bare name, "/" for a root entry).
std::string folder_of(std::string_view path);

}  // namespace plat
