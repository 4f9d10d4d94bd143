// The one place where an errno value becomes the DOS error number that the
// system's messages quote, and the Polish text users read of it.
#pragma once

#include <string>

namespace plat {

// ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES/EPERM 5, EEXIST 80, ENOSPC 112;
// anything else 31 (general failure).  Sharing (32) and lock (33) conflicts
// are not errno values: the code that detects them uses the constants.
int dos_error(int err);

// The Polish text (CP852) of DOS code 1..88, the family's own; "" for any
// other code.
std::string dos_error_text(int code);
// The Polish text (CP852) of a system error number (errno): the text of the
// DOS code it stands for, "Brak miejsca na dysku." for a full disk.  What
// users read of a failure of the system, never the C library's English.
std::string system_error_text(int err);

inline constexpr int kDosSharing = 32;
inline constexpr int kDosLock = 33;

}  // namespace plat
