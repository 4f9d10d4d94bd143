// Routines of other programs of the family (constants of
// xbase/routine_names.h), reached by name: a missing routine is a step a
// run without that program skips.
#pragma once

#include <string_view>
#include <vector>

#include "xbase/routines.h"
#include "xbase/value.h"

namespace session {

// Calls routine `name` when it is registered; NIL otherwise.
using xb::routines::call_if_defined;

}  // namespace session
