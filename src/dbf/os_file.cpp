/*
 * Wraps a platform file so that each failure comes back as a Status naming the file the way the
 * program does, with a Polish message. open closes any earlier file first and keeps the path and
 * name only once the open succeeds. The free helpers remove or rename a file only after taking the
 * exclusive share byte through an open of their own. sync_together runs the flushes a COMMIT
 * deferred.
 */
#include "dbf/os_file.h"


#include "dbf/lock_scheme.h"
#include "platform/doserr.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "xbase/cp852.h"

namespace dbf {

namespace {
Status failed(const plat::Status& s, int gen_code, const char* text, const std::string& name) {
  return s.as(gen_code, xb::pl(text), name);
}
}  // namespace

OsFile::~OsFile() { close(); }

Status OsFile::open(const std::string& path, Mode mode, int gen_code) {
  close();
  plat::OpenMode m = plat::OpenMode::kRead;
  switch (mode) {
    case Mode::kRead: m = plat::OpenMode::kRead; break;
    case Mode::kReadWrite: m = plat::OpenMode::kReadWrite; break;
    case Mode::kCreate: m = plat::OpenMode::kCreate; break;
    case Mode::kCreateNew: m = plat::OpenMode::kCreateNew; break;
  }
  // The name is formed before the open so that a failed open can report it.
  std::string name = plat::program_form(path);
  if (Status s = plat::fs().open(path, m, &file_); !s) return failed(s, gen_code, "Nie można otworzyć pliku", name);
  path_ = path;
  name_ = std::move(name);
  return Status::ok();
}

void OsFile::close() { file_.reset(); }

void OsFile::renamed(const std::string& path) {
  path_ = path;
  name_ = plat::program_form(path);
}

// Without got, a short read is an error (kGenRead); with got, the count is handed back and the
// status is ok.
Status OsFile::read_at(int64_t off, void* buf, size_t n, size_t* got) const {
  size_t done = 0;
  if (Status s = file_->read_at(off, buf, n, &done); !s) return failed(s, xb::kGenRead, "Błąd odczytu pliku", name_);
  if (got) {
    *got = done;
    return Status::ok();
  }
  if (done != n) return Status::error(xb::kGenRead, xb::pl("Plik krótszy niż oczekiwano"), name_);
  return Status::ok();
}

Status OsFile::write_at(int64_t off, const void* buf, size_t n) {
  if (Status s = file_->write_at(off, buf, n); !s) return failed(s, xb::kGenWrite, "Błąd zapisu pliku", name_);
  return Status::ok();
}

Status OsFile::size(int64_t* out) const {
  if (Status s = file_->size(out); !s) return failed(s, xb::kGenRead, "Błąd odczytu pliku", name_);
  return Status::ok();
}

Status OsFile::truncate(int64_t len) {
  if (Status s = file_->truncate(len); !s) return failed(s, xb::kGenWrite, "Błąd zapisu pliku", name_);
  return Status::ok();
}

Status OsFile::sync() {
  if (Status s = file_->sync(); !s) return failed(s, xb::kGenWrite, "Błąd zapisu pliku", name_);
  return Status::ok();
}

Status OsFile::lock(int64_t off, int64_t len, LockKind kind, int gen_code, int dos_conflict) const {
  // Never waits (the last argument is false). A conflict answers the caller's codes instead of the
  // code mapped from errno.
  Status s = file_->lock(off, len, kind, false);
  if (s) return Status::ok();
  if (s.is_conflict())
    return Status::error(gen_code, xb::pl("Plik zablokowany przez inne stanowisko"), name_, dos_conflict);
  return failed(s, gen_code, "Błąd blokady pliku", name_);
}

Status OsFile::lock_wait(int64_t off, int64_t len, LockKind kind) const {
  if (Status s = file_->lock(off, len, kind, true); !s) return failed(s, xb::kGenLock, "Błąd blokady pliku", name_);
  return Status::ok();
}

Status OsFile::unlock(int64_t off, int64_t len) const {
  if (Status s = file_->unlock(off, len); !s) return failed(s, xb::kGenLock, "Błąd zwolnienia blokady", name_);
  return Status::ok();
}

Status rename_file(const std::string& from, const std::string& to) {
  if (Status s = plat::fs().rename(from, to, true); !s)
    return failed(s, xb::kGenWrite, "Błąd zmiany nazwy pliku", plat::program_form(from));
  return Status::ok();
}

Status remove_file(const std::string& path) {
  Status s = plat::fs().remove(path);
  // A file that is already missing (ENOENT) counts as removed.
  if (!s && s.err() != ENOENT) return failed(s, xb::kGenWrite, "Błąd usuwania pliku", plat::program_form(path));
  return Status::ok();
}

namespace {
// The lock stays held by f until the caller's OsFile is destroyed on return, which is after the
// remove or rename.
Status take_unshared(const std::string& path, OsFile* f) {
  DBF_TRY(f->open(path, OsFile::Mode::kReadWrite, xb::kGenOpen));
  return f->lock(kShareLockOffset, 1, OsFile::LockKind::kExclusive, xb::kGenOpen, plat::kDosSharing);
}
}  // namespace

Status remove_unshared(const std::string& path) {
  OsFile f;
  DBF_TRY(take_unshared(path, &f));
  return remove_file(path);
}

Status rename_unshared(const std::string& from, const std::string& to) {
  OsFile f;
  DBF_TRY(take_unshared(from, &f));
  return rename_file(from, to);
}

bool file_exists(const std::string& path) {
  plat::FileInfo info;
  return plat::fs().stat(path, &info).is_ok();
}

Status sync_together(const SyncJobs& jobs) {
  std::vector<Status> done(jobs.size());
  // Threads are used only for more than one job on the real POSIX file system. Each result is
  // stored at its job's index, so the failure answered is the first in job order, not the first in
  // time.
  if (jobs.size() > 1 && &plat::fs() == &plat::posix_fs()) {
    plat::on_threads(unsigned(jobs.size()), [&](unsigned i) { done[i] = jobs[i](); });
  } else {
    for (size_t i = 0; i < jobs.size(); ++i) done[i] = jobs[i]();
  }
  for (const Status& s : done)
    if (!s) return s;
  return Status::ok();
}

}  // namespace dbf
