// The launcher's side of its children: modules started from its menu with
// the hand-over on a pipe, tracked until they end.
//
// Where a module runs (hosting()):
//   - inside tmux (TMUX set) in a new tmux window, as a new console window
//     would open; the launcher goes on.  The window holds an idle program;
//     the module, a child of the launcher, draws on the window's terminal
//     and reads its keys there.  The window is closed when the module ends;
//     a window closed by hand hangs the module up (SIGHUP, as a closed
//     terminal would): it ends through its end of work and is reaped.
//   - otherwise in the foreground on the launcher's own terminal: the
//     launcher leaves the screen to it, waits for it and redraws.
//   - detached (tests): output to /dev/null, the launcher goes on.
// In every case the child's standard input is a pipe carrying the 27-byte
// hand-over (then closed), its standard error goes to /dev/null, and every
// child that ended is reaped and taken off the list whatever its exit code
// (SHELLINKEY, ISACTIVEWINDOW and CTRLRUNPRG look).
//
// The command line of a menu item is split at blanks into the program and
// its arguments, handed over as they are: no shell reads them.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace session {

enum class Hosting { kForeground, kTmuxWindow, kDetached };
// The hosting of this run: set_hosting, else by the TMUX variable.
Hosting hosting();
void set_hosting(Hosting h);

struct ChildRecord {
  int module = 0;
  std::string ident;   // menu identifier of the program
  std::string name;    // the module's name, else the program's
  int pid = 0;
  int input = -1;      // pipe to its standard input until the hand-over went
  std::string window;  // tmux window, "" when none
  // The idle program holding the window (id and start time): the window
  // was closed when it is gone.
  int window_pid = 0;
  unsigned long long window_started = 0;
};
const std::vector<ChildRecord>& children();

// Blank-separated words of a command line.
std::vector<std::string> command_words(const std::string& command_line);

// CTRLRUNPRG: 0 started, 1 a child of this menu identifier already runs,
// 2 it could not be started.  `folder` (program path, "" the current one)
// is the child's current folder.
int CTRLRUNPRG(int module, const std::string& ident, const std::string& command_line,
               const std::string& folder = {});
// WRITEMSGTOCHLD: "WIN_ZEVA_IF" + the session identifier to the pipe;
// answers 0 or the DOS code of the failed write.
int WRITEMSGTOCHLD(int fd);
// SETPROGRAM: starts the program of a launcher menu item (module number,
// command line, folder and identifier taken from the item) and reports a
// refusal; answers CTRLRUNPRG's code.
int SETPROGRAM(const xb::Value& item);
// Takes every ended child off the list; answers how many.
int reap_children();
// SHELLINKEY: the launcher's key wait; every 0.2 s the ended children go
// and the messages for the current user are shown.
int SHELLINKEY();
// WININTERVAL: one such round without a key wait.
bool WININTERVAL();
// Installs that housekeeping into every key wait of the console (the
// launcher's menus wait through VACHOICE); false stops it.
void launcher_key_wait(bool on);

xb::Value GETPROCHANDLER(const std::string& ident);
std::string ISACTIVEWINDOW();
void DISPMOD();
xb::Value GETACTIVEMODS(const xb::Value& menu_items);

void register_launcher();

}  // namespace session
