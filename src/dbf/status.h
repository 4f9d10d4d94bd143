// The table engine answers with the one status type of the lower layers
// (platform/status.h): the runtime's general code, the DOS code, a CP852
// description and the file concerned.  `xb::to_error` makes the runtime's
// error object of it where a routine raises it.
#pragma once

#include "platform/status.h"
#include "xbase/error.h"

namespace dbf {

using Status = plat::Status;

// Answers from the enclosing function when `expr` fails.
#define DBF_TRY(expr) ZV_TRY(expr)

}  // namespace dbf
