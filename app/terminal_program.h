// The start of a program on the terminal console, shared by the program
// entries: the terminal is opened, every routine of the system registered
// by name, the program's error handler (ERRORSYS) installed, and `program`
// run through session::run_program, so that however the run ends its
// end of work follows (process-register entry, logged-user mark, tables
// committed and closed); `after` runs while the console is still there.
// The terminal is restored once the console is gone, and the warning of the
// run, if any, goes to standard error after `name`.
//
// Exit codes: 0 after a normal end of work, 1 when there is no usable
// terminal, 2 after a fatal runtime error (logged in ERRORLOG.DBF) or when
// the user leaves after a printer error, 3 when the login was refused, 4
// when the program cannot start (no user table: no installation at the
// root; the launcher's menu script missing or refused: session/starter.h),
// 128 + signal when ended by a signal (143 SIGTERM, 129 SIGHUP).
#pragma once

#include <functional>

namespace app {

int run_on_terminal(const char* name, const std::function<void()>& program, const std::function<void()>& after = {});

}  // namespace app
