// Hooks of the toolkit: routines that modules and report definitions name
// and may replace by defining a routine of the same name.  Each answers
// NIL and does nothing, except:
//   LSPEC            answers "" (extra report lines: none);
//   MSGEXCLAMATION   shows its text in a message box with one button and
//                    answers 1 (Enter) or 0 (Esc): the login and the
//                    registry services warn the user through it, and a
//                    warning must not be swallowed.
// WINALERT, MSGSTOP, MSGOKCANCEL and MSGYESNO stay empty: MYALERT hands its
// arguments to WINALERT only while the Windows-dialog switch is on, which
// this system never turns on.
#pragma once

namespace ui {

// Declares the hooks without replacing routines already defined.
void register_hooks();

}  // namespace ui
