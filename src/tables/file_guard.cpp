/*
 * Guards the replacement of files by holding their reserved share byte exclusively, deletes files
 * under that hold, and reserves and erases scratch tables. take opens the file and locks the byte;
 * release, or the guard's destruction, unlocks and closes it, so a guard must stay alive until the
 * delete or rename it protects has finished. erase_unused takes a guard and removes the file while
 * the guard still lives. reserve_scratch builds candidate names from the clock, tells the caller
 * each one, and then creates its .DBF exclusively; erase_scratch removes every file of a stem.
 */
#include "tables/file_guard.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "dbf/lock_scheme.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace tables {

dbf::Status FileGuard::take(const std::string& host_path, int gen_code, std::unique_ptr<FileGuard>* out) {
  auto g = std::unique_ptr<FileGuard>(new FileGuard());
  if (dbf::file_exists(host_path)) {
    DBF_TRY(g->file_.open(host_path, dbf::OsFile::Mode::kReadWrite, gen_code));
    // On a lock conflict the early return drops g, whose destructor calls release and closes the
    // handle that was just opened.
    DBF_TRY(g->file_.lock(dbf::kShareLockOffset, 1, dbf::OsFile::LockKind::kExclusive, gen_code, 32));
  }
  *out = std::move(g);
  return dbf::Status::ok();
}

FileGuard::~FileGuard() { release(); }

void FileGuard::release() {
  if (file_.is_open()) {
    // The close that follows gives the lock up with the handle.
    (void)file_.unlock(dbf::kShareLockOffset, 1);
    file_.close();
  }
}

dbf::Status erase_unused(const std::string& host_path) {
  if (!dbf::file_exists(host_path)) return dbf::Status::ok();
  std::unique_ptr<FileGuard> guard;
  DBF_TRY(FileGuard::take(host_path, xb::kGenWrite, &guard));
  // The remove runs while guard still holds the byte; the guard is released only when the function
  // returns, after the file is gone.
  return dbf::remove_file(host_path);
}

dbf::Status reserve_scratch(const std::string& host_dir, std::string* stem,
                            const std::function<dbf::Status(const std::string& stem)>& claim) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The first candidate is the seconds since midnight: at 13:05:07 this gives 47107, so the first
  // name tried is "$47107".
  long n = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  for (int tries = 0; tries < 1000; ++tries, ++n) {
    std::string s = "$" + std::to_string(n % 100000000L);
    // A file of this stem with any extension, such as a leftover memo or index, makes the name
    // taken, and the loop tries the next second.
    if (!plat::directory(host_dir + s + ".*").empty()) continue;
    std::string path = host_dir + s + ".DBF";
    // claim runs before the create, so a recorded name may end up with no file when the create
    // fails or finds the name taken.
    if (claim) DBF_TRY(claim(s));
    std::unique_ptr<plat::File> made;
    if (plat::Status os = plat::fs().open(path, plat::OpenMode::kCreateNew, &made); !os) {
      // EEXIST means another opener created the same .DBF after the directory check; the loop
      // moves on to the next number.
      if (os.err() == EEXIST) continue;
      return os.as(xb::kGenCreate, xb::pl("Błąd tworzenia zbioru roboczego"), plat::program_form(path));
    }
    *stem = s;
    return dbf::Status::ok();
  }
  // After 1000 taken names the reservation fails with DOS code 80, naming the folder.
  return dbf::Status::error(xb::kGenCreate, xb::pl("Błąd tworzenia zbioru roboczego"), plat::program_form(host_dir),
                            80);
}

// Called on a failure that is being reported already; a scratch file that
// stays only takes room, and reserve_scratch never picks a taken name.
void erase_scratch(const std::string& host_dir, const std::string& stem) {
  for (const plat::DirEntry& e : plat::directory(host_dir + stem + ".*"))
    if (!e.is_dir) (void)dbf::remove_file(plat::resolve(host_dir + e.name));
}

}  // namespace tables
