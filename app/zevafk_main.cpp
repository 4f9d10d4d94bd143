// zevafk: starts the finance-accounting maintenance tool (OLMAR) on the
// terminal console.  Every routine of the system is registered by name
// first, so the tool reaches the parts it calls through the registry.
//
// The program's error handler (ERRORSYS) is installed before anything
// runs; however the run ends, its end of work follows (process-register
// entry, logged-user mark, tables committed and closed, terminal restored).
// SIGTERM and SIGHUP end the run through that same end of work at the next
// key read or failed operation (console/signals.h).
//
// Exit codes: 0 after a normal end of work, 1 when there is no usable
// terminal, 2 after a fatal runtime error (logged in ERRORLOG.DBF) or when
// the user leaves after a printer error, 3 when the login was refused,
// 128 + signal when ended by a signal (143 SIGTERM, 129 SIGHUP).
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "fk/register_all.h"
#include "fk/shell.h"
#include "frame/session/error_system.h"
#include "xbase/cp852.h"

int main() {
  std::string error;
  std::unique_ptr<con::TerminalBackend> backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "zevafk: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  std::string warning;
  {
    con::Console console(std::move(backend));
    con::set_active_console(&console);
    fk::register_everything();
    frame::session::ERRORSYS();
    code = frame::session::run_program(fk::run_tool, &warning);
    con::set_active_console(nullptr);
  }
  // The terminal is restored once the console is gone.
  if (!warning.empty()) std::fprintf(stderr, "zevafk: %s\n", xb::cp852_to_utf8(warning).c_str());
  return code;
}
