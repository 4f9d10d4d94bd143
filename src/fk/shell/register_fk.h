// Registers the FK tool's routines by name (OLMAR, the menu routines, the
// set-up and year choice, the screen routines and information keys) and
// declares the hooks of placeholders.h.  Safe to call more than once.
#pragma once

namespace fk {

void register_fk();

}  // namespace fk
