// Registers the session services of the frame (data sets and their choice,
// the module list, users, rights, login, password policy, logged-in users)
// in the routine registry under their names, replacing the hooks that the
// layers below declare.  Routines of other layers or of programs of the
// family not built here that these services call are reached by name when
// present: CHECKMTEWID (declared
// here as an empty hook answering no open windows), ISUSERLOGGED (declared
// answering false: a module started without the launcher has no launcher
// session), the parameter store (INITVALPRMS, READVALPRMS, GETPARVAL,
// GETPARRIGHT, UPDATEVALPRM), PRNGETCONFIG and the help routines.
#pragma once

namespace session {

void register_session();

}  // namespace session
