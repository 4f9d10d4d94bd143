/*
 * Sets or clears a byte-range lock on the platform file and maps the outcome onto an index status.
 */
#include "dbf/ntx/ntx_lock.h"

#include "platform/doserr.h"
#include "platform/paths.h"
#include "xbase/cp852.h"

namespace ntx {

NtxStatus ofd_lock(plat::File& f, uint64_t offset, uint64_t len, LockKind kind, bool wait,
                   const std::string& file) {
  plat::Status s =
      kind == LockKind::Unlock
          ? f.unlock(int64_t(offset), int64_t(len))
          : f.lock(int64_t(offset), int64_t(len),
                   kind == LockKind::Shared ? plat::LockKind::kShared : plat::LockKind::kExclusive, wait);
  if (s) return NtxStatus::ok();
  // A conflict gets the DOS lock code; any other failure keeps the platform error's own details.
  if (s.is_conflict())
    return NtxStatus::error(xb::kGenLock, xb::pl("Zbiór indeksowy zablokowany: ") + plat::program_form(file), {},
                            plat::kDosLock);
  const std::string name = plat::program_form(file);
  return s.as(xb::kGenLock, xb::pl("Błąd blokady zbioru indeksowego ") + name, name);
}

}  // namespace ntx
