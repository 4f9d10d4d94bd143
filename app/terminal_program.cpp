#include "terminal_program.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "fk/shell/register_all.h"
#include "platform/net/net.h"
#include "session/error_system.h"
#include "xbase/cp852.h"

namespace app {

int run_on_terminal(const char* name, const std::function<void()>& program, const std::function<void()>& after) {
  std::string error;
  std::unique_ptr<con::TerminalBackend> backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  int code = 0;
  std::string warning;
  // The network layer's library, started once for the run.
  plat::net::Library network;
  {
    con::Console console(std::move(backend));
    con::set_active_console(&console);
    // run_program answers every exception of the run; one before or after
    // it ends the program as fatal all the same, with the terminal restored.
    try {
      fk::register_everything();
      session::ERRORSYS();
      // A SIGTERM (a window being closed) asks before the work ends.
      session::ask_before_requested_end(true);
      code = session::run_program(program, &warning);
      if (after) after();
    } catch (const std::exception& e) {
      code = session::kFatalExitCode;
      warning = xb::pl("Nieoczekiwany wyjątek programu: ") + e.what();
    }
    con::set_active_console(nullptr);
  }
  if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", name, xb::cp852_to_utf8(warning).c_str());
  return code;
}

}  // namespace app
