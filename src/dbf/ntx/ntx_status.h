// The index layer answers with the one status type of the lower layers
// (platform/status.h).  Expected failures (an unreadable or damaged index
// file, a refused lock, a full disk) come back as a status carrying the
// runtime's general code, the DOS code and a Polish message (CP852);
// nothing in the index layer throws.  A damaged file always answers
// kGenCorruption, so callers can offer a rebuild.
#pragma once

#include <string>

#include "platform/status.h"
#include "xbase/error.h"

namespace ntx {

using NtxStatus = plat::Status;
template <class T>
using NtxResult = plat::Result<T>;

// A structural fault of the file named `file`; `what` says which.
NtxStatus damaged(const std::string& file, const std::string& what);

// Propagates a failed status to the caller.
#define NTX_TRY(expr) ZV_TRY(expr)

}  // namespace ntx
