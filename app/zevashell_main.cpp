// zevashell: the family's launcher on the terminal console.  It opens a
// launcher session in the registry, logs the user in once, shows the menu
// of wmenu.scr (installation folder, else the current one) and starts the
// modules of its items with the session's hand-over (session/
// launcher.h); the session key goes when the launcher ends.  Exit codes as
// terminal_program.h says.
#include "session/session_marks.h"
#include "session/starter.h"
#include "terminal_program.h"
#include "xbase/value.h"

int main() {
  return app::run_on_terminal(
      "zevashell",
      [] {
        if (!session::SETSHELL()) return;
        session::STARTER(xb::Value(), "M");
      },
      [] { session::CLEARSHELL(); });
}
