// OsFile: an open file of the file layer (platform/file.h) with the table
// engine's statuses: positioned I/O and open-file-description byte-range
// locks.
//
// OFD locks belong to the open file description: they conflict between
// processes and between two opens in one process, and closing another
// descriptor of the same file does not drop them.  Record and file locks
// are tried without waiting; `lock_wait` waits.  Every failure answers
// errno as a Status with the DOS code of the OS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "dbf/status.h"
#include "platform/file.h"

namespace dbf {

class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(OsFile&& o) noexcept = default;
  OsFile& operator=(OsFile&& o) noexcept = default;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  enum class Mode { kRead, kReadWrite, kCreate, kCreateNew };
  // `gen_code` is the general code reported on failure (open 21, create 20).
  Status open(const std::string& path, Mode mode, int gen_code);
  void close();
  bool is_open() const { return file_ != nullptr; }
  // The number the runtime shows for the open file.
  int handle() const { return file_ ? file_->handle() : -1; }
  const std::string& path() const { return path_; }
  // The file as the program names it ("\\QZ\\FK\\KS.DBF"): every failure
  // names it so.
  const std::string& name() const { return name_; }
  // The open file now goes under `path` (renamed into place while open).
  void renamed(const std::string& path);

  // Reads exactly `n` bytes at `off`; `*got` (optional) receives how many
  // were there (a short read is not an error when `got` is given).
  Status read_at(int64_t off, void* buf, size_t n, size_t* got = nullptr) const;
  Status write_at(int64_t off, const void* buf, size_t n);
  Status size(int64_t* out) const;
  Status truncate(int64_t len);
  Status sync();

  using LockKind = plat::LockKind;
  // Non-blocking: a conflict answers general code `gen_code` with DOS code
  // 33 (lock) or, for the share byte, 32 (sharing).
  Status lock(int64_t off, int64_t len, LockKind kind, int gen_code, int dos_conflict) const;
  Status lock_wait(int64_t off, int64_t len, LockKind kind) const;
  Status unlock(int64_t off, int64_t len) const;

 private:
  std::unique_ptr<plat::File> file_;
  std::string path_;
  std::string name_;
};

// Deleting or renaming a table, memo or index file: only when nobody has it
// open (the exclusive share byte is taken first and held across the
// change); a file in use fails with general code 21 and DOS code 32.
Status remove_unshared(const std::string& path);
Status rename_unshared(const std::string& from, const std::string& to);

// File helpers for rewrites; a failure names the file as the program does.
Status rename_file(const std::string& from, const std::string& to);
Status remove_file(const std::string& path);
bool file_exists(const std::string& path);

// Flushes to the disk that a COMMIT defers (Table::commit_deferred,
// Order::commit_deferred), each for one file.
using SyncJobs = std::vector<std::function<Status()>>;
// Runs `jobs` and answers the first failure.  On the real file system they
// run at once, each on a thread of its own, so that one disk flush serves
// several files; a file system a test put in front runs them in turn.
Status sync_together(const SyncJobs& jobs);

}  // namespace dbf
