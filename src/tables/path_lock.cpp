/*
 * Creates and holds a folder's lock file and tells whether a folder is held, through an OsFile
 * kept open with its share byte locked exclusively.
 */
#include "tables/path_lock.h"

#include "dbf/lock_scheme.h"
#include "dbf/os_file.h"
#include "platform/paths.h"
#include "tables/file_guard.h"
#include "xbase/error.h"

namespace tables {
namespace {

class OpenPathLock final : public PathLock {
 public:
  int handle() const override { return file_.handle(); }
  const std::string& file_name() const override { return name_; }

  dbf::OsFile file_;
  std::string name_;
};

std::string lock_path(std::string_view folder) {
  std::string dir(folder);
  // A backslash is added only when the folder does not already end in a separator or a drive
  // colon: "F:" gives "F:PATHLOCK.$$$", and an empty folder gives the bare name.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir + kPathLockName;
}

}  // namespace

std::unique_ptr<PathLock> LOCKPATH(std::string_view folder) {
  auto lock = std::make_unique<OpenPathLock>();
  lock->name_ = lock_path(folder);
  std::string host = plat::resolve(lock->name_);
  // Creating only a new file makes an existing lock file, held or left over, fail the call.
  if (!lock->file_.open(host, dbf::OsFile::Mode::kCreateNew, xb::kGenCreate)) return nullptr;
  if (!lock->file_.lock(dbf::kShareLockOffset, 1, dbf::OsFile::LockKind::kExclusive, xb::kGenCreate, 32)) {
    lock->file_.close();
    return nullptr;
  }
  return lock;
}

bool ISPATHFREE(std::string_view folder) {
  std::string host = plat::resolve(lock_path(folder));
  if (!dbf::file_exists(host)) return true;
  return erase_unused(host).is_ok();
}

}  // namespace tables
