// A program on a real terminal for the tests of a requested end: it
// registers itself in the process register, opens T.DBF of the given
// folder exclusively, appends 700 records (held in the table's buffer),
// shows "GOTOWY" and then, by its mode, waits in a menu ("menu") or blocks
// outside any key read ("blocked").  In the modes "bad_alloc" and
// "logic_error" the menu's second item calls a routine that throws that
// exception.  It leaves through the program's end of work and answers the
// end's exit code.
//
//   end_signal_child <installation root> <menu|blocked|bad_alloc|logic_error>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "frame/register_values.h"
#include "session/error_system.h"
#include "session/register_session.h"
#include "session/starter.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/register_tables.h"
#include "ui/alert.h"
#include "ui/register_ui.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/routines.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string root = argv[1], mode = argv[2];
  plat::set_install_root(root);
  std::string error;
  auto backend = con::TerminalBackend::open(&error);
  if (!backend) return 1;
  int code = 0;
  {
    con::Console console(std::move(backend));
    con::set_active_console(&console);
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    ntx::install_ntx();
    dbf::register_table_routines();
    tables::register_tables_routines();
    frame::register_frame_values();
    ui::register_ui();
    session::register_session();
    session::ERRORSYS();
    code = session::run_program(
        [&] {
          if (!session::STARTREJMOD()) throw xb::ProgramEnd(10, "register");
          dbf::WorkAreas& areas = tables::work_areas();
          if (!areas.use(1, root + "/T.DBF", "T", dbf::OpenMode{})) throw xb::ProgramEnd(11, "open");
          dbf::WorkArea& t = *areas.area(1);
          for (int i = 1; i <= 700; ++i)
            if (!t.append_blank() || !t.put(0, xb::Value(double(i)))) throw xb::ProgramEnd(12, "append");
          console.write_at(0, 0, "GOTOWY " + std::to_string(::getpid()));
          if (mode == "blocked")
            for (;;) ::pause();
          xb::routines::define("ZAWODNA", [&mode](xb::Args) -> xb::Value {
            if (mode == "bad_alloc") throw std::bad_alloc();
            throw std::logic_error("zawodna procedura");
          });
          for (;;)
            if (ui::alert_choice("Menu", {"Jeden", "Dwa"}) == 2 && mode != "menu") xb::routines::call("ZAWODNA");
        },
        &error);
    con::set_active_console(nullptr);
  }
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return code;
}
