// Helpers shared by the session's registers (the lock register and the
// change register): the run's work areas and the runtime's clock text.
#pragma once

#include <string>

#include "dbf/work_areas.h"
#include "tables/areas.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace session::internal {

inline dbf::WorkAreas& areas() { return tables::work_areas(); }

// The time of day as the runtime's TIME() gives it ("hh:mm:ss").
inline std::string time_now() { return xb::routines::call(xb::rn::TIME).str_or(); }

}  // namespace session::internal
