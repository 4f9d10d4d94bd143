#include "frame/run_log.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace frame {
namespace {

// The whole file is locked while a line is appended; the range lies beyond
// any size a log reaches, as the table locks do.
constexpr int64_t kLogLockOffset = 1000000000;

std::string stamp() {
  plat::LocalTime t = plat::local_now();
  char b[32];
  std::snprintf(b, sizeof b, "%04d.%02d.%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return b;
}

}  // namespace

bool log_note(std::string_view cp852) {
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(plat::resolve(kRunLog), plat::OpenMode::kCreate, &f)) return false;
  if (!f->lock(kLogLockOffset, 1, plat::LockKind::kExclusive, true)) return false;
  std::string line = stamp() + std::string(cp852) + "\r\n";
  int64_t end = 0;
  bool ok = f->size(&end) && f->write_at(end, line.data(), line.size());
  (void)f->unlock(kLogLockOffset, 1);  // the handle's close just after gives the lock up as well
  return ok;
}

}  // namespace frame
