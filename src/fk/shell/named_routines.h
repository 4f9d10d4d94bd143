// FK routines reached by name over their C++ routines (see the .cpp).
#pragma once

namespace fk {

void register_named_routines();

}  // namespace fk
