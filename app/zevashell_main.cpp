// zevashell: the family's launcher on the terminal console.  It opens a
// launcher session in the registry, logs the user in once, shows the menu
// of wmenu.scr (installation folder, else the current one) and starts the
// modules of its items with the session's hand-over (frame/session/
// launcher.h); the session key goes when the launcher ends.
//
// Exit codes as zevafk's: 0 after a normal end, 1 without a usable
// terminal, 2 after a fatal runtime error, 3 when the login was refused.
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "fk/register_all.h"
#include "frame/session/error_system.h"
#include "frame/session/session_marks.h"
#include "frame/session/starter.h"
#include "xbase/cp852.h"

int main() {
  std::string error;
  std::unique_ptr<con::TerminalBackend> backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "zevashell: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  std::string warning;
  {
    con::Console console(std::move(backend));
    con::set_active_console(&console);
    fk::register_everything();
    frame::session::ERRORSYS();
    code = frame::session::run_program(
        [] {
          if (!frame::session::SETSHELL()) return;
          frame::session::STARTER(xb::Value(), "M");
        },
        &warning);
    frame::session::CLEARSHELL();
    con::set_active_console(nullptr);
  }
  if (!warning.empty()) std::fprintf(stderr, "zevashell: %s\n", xb::cp852_to_utf8(warning).c_str());
  return code;
}
