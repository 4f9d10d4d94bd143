// The one place where an errno value becomes the DOS error number that the
// system's messages quote.
#pragma once

namespace plat {

// ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES/EPERM 5, EEXIST 80, ENOSPC 112;
// anything else 31 (general failure).  Sharing (32) and lock (33) conflicts
// are not errno values: the code that detects them uses the constants.
int dos_error(int err);

inline constexpr int kDosSharing = 32;
inline constexpr int kDosLock = 33;

}  // namespace plat
