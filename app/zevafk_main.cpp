// zevafk: starts the finance-accounting maintenance tool (OLMAR) on the
// terminal console.  Every routine of the system is registered by name
// first, so the tool reaches the parts it calls through the registry.
//
// The program's error handler (ERRORSYS) is installed before anything
// runs; however the run ends, its end of work follows (process-register
// entry, logged-user mark, tables committed and closed, terminal restored).
// SIGTERM and SIGHUP end the run through that same end of work at the next
// key read or failed operation (console/signals.h).  Exit codes as
// terminal_program.h says.
#include "fk/shell/shell.h"
#include "terminal_program.h"

int main() { return app::run_on_terminal("zevafk", fk::run_tool); }
