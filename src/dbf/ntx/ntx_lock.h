// Byte-range locks on index files: Linux open-file-description locks, so
// that two handles of one file in one process exclude each other and closing
// another handle never drops them.
#pragma once

#include <cstdint>

#include "dbf/ntx/ntx_status.h"
#include "platform/file.h"

namespace ntx {

enum class LockKind { Shared, Exclusive, Unlock };

// Sets or clears the lock of `len` bytes at `offset` on `f`.  With `wait`
// the call blocks until the range is free; without, a conflict answers a
// lock failure (general code 41, system code 33).
NtxStatus ofd_lock(plat::File& f, uint64_t offset, uint64_t len, LockKind kind, bool wait,
                   const std::string& file);

}  // namespace ntx
