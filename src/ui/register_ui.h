// Registers every routine of the text user interface toolkit in the routine
// registry under its name (MYALERT, VACHOICE, RAMA0, KOMENT, ODOMETER1 ...)
// and declares the toolkit's hooks.  Safe to call more than once; routines
// the program defined itself before the first call are replaced, hooks are
// not.
#pragma once

namespace ui {

void register_ui();

}  // namespace ui
