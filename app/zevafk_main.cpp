// zevafk: starts the finance-accounting maintenance tool (OLMAR) on the
// terminal console.  Every routine of the system is registered by name
// first, so the tool reaches the parts it calls through the registry.
//
// Exit codes: 0 after a normal end of work, 1 when there is no usable
// terminal, 2 after a fatal runtime error, 3 when the login was refused.
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "fk/register_all.h"
#include "fk/shell.h"
#include "frame/session/starter.h"
#include "tables/areas.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

int main() {
  std::string error;
  std::unique_ptr<con::TerminalBackend> backend = con::TerminalBackend::open(&error);
  if (!backend) {
    std::fprintf(stderr, "zevafk: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  std::string fatal;
  {
    con::Console console(std::move(backend));
    con::set_active_console(&console);
    fk::register_everything();
    try {
      fk::run_tool();
    } catch (const xb::ErrorBreak& e) {
      code = 2;
      fatal = e.what();
    } catch (const xb::ProgramEnd& e) {
      code = e.code;
      fatal = xb::cp852_to_utf8(e.warning);
    }
    // End of work: this run leaves the process register and its logout
    // goes into the login log (nothing when the run never registered).
    try {
      frame::session::ENDREJMOD();
    } catch (...) {
    }
    tables::close_work_areas();
    con::set_active_console(nullptr);
  }
  // The terminal is restored once the console is gone.
  if (!fatal.empty()) std::fprintf(stderr, "zevafk: %s\n", fatal.c_str());
  return code;
}
