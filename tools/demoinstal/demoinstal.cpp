// demoinstal ROOT: writes the demo installation under ROOT unless one is
// there, and prints the demo users' identifiers and passwords.
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/ntx/ntx_order.h"
#include "frame/register_values.h"
#include "session/demo_install.h"
#include "session/register_session.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/register_tables.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demoinstal ROOT\n");
    return 2;
  }
  std::string root = argv[1];
  const bool fresh = !session::demo_installed(root);
  {
    // The table layer draws on a console; nobody sees this one.
    con::Console console(std::make_unique<con::HeadlessBackend>());
    con::set_active_console(&console);
    plat::set_install_root(root);
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    ntx::install_ntx();
    tables::register_tables_routines();
    frame::register_frame_values();
    session::register_session();
    std::string error;
    // The help table, the launcher's menu and the maker's line are added
    // to an installation written before they were part of it.
    bool ok = session::write_demo_installation(root, &error) && session::write_demo_help(root, &error) &&
              session::write_demo_menu(root, &error) && session::write_demo_maker(&error);
    tables::close_work_areas();
    con::set_active_console(nullptr);
    if (!ok) {
      std::fprintf(stderr, "demoinstal: %s\n", error.c_str());
      return 1;
    }
    if (fresh) std::printf("Demo installation written under %s\n", root.c_str());
  }
  std::printf("Demo users (identifier / password):\n");
  for (const session::DemoUser& u : session::demo_users())
    std::printf("  %-9s / %-11s %s\n", u.ident, u.password, u.name);
  return 0;
}
