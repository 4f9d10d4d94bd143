// The byte ranges that the family's programs lock in shared files.
//
// Locks are semaphores on bytes past the data (advisory on Linux, taken as
// open-file-description locks so that they hold between processes and
// between two handles of one process).  Every program of the family uses
// the same offsets, so a lock taken here is seen by all of them.
#pragma once

#include <cstdint>

namespace dbf {

// Append and header lock of a table: one byte.  Waited for (never refused
// for long: holders keep it only while adding a record).
inline constexpr int64_t kHeaderLockOffset = 1'000'000'000;
// Record lock of record n: the byte kRecordLockBase + n.
inline constexpr int64_t kRecordLockBase = 1'000'000'000;
// File lock: every record byte, not the header byte.
inline constexpr int64_t kFileLockOffset = 1'000'000'001;
inline constexpr int64_t kFileLockLength = 1'000'000'000;
// Index file lock: one byte of the index file (shared to read, exclusive
// to write).
inline constexpr int64_t kIndexLockOffset = 1'000'000'000;
// Share-mode emulation: every open of a table, memo or index file takes
// this byte, shared for a shared open and exclusive for an exclusive one.
// Far from the ranges above and from the family's alternative scheme at
// 4,000,000,000.
inline constexpr int64_t kShareLockOffset = 0x7FFF'FFFF;

// The raw lock actions a driver receives (with a record number).
enum class LockAction : int {
  kFileLock = 1,
  kFileUnlock = 2,
  kRecordLock = 3,
  kRecordUnlock = 4,
  kHeaderLock = 5,
  kHeaderUnlock = 6,
  kAppendLock = 7,
  kAppendUnlock = 8,
};

}  // namespace dbf
