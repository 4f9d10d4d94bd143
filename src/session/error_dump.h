// The error dump: the text the error handler keeps of a fatal error, in
// the memo of its ERRORLOG.DBF record and in ERRORS.TXT.
//
// Nine blocks in this order, every line ended by CR LF, a separator being a
// line of 70 "*": information (company lines, the user's rights level),
// the error (build, date, module and library versions, severity, codes,
// file, the system), the arguments, the users logged in, the call stack,
// the tables open, the environment (folder, disk, memory, files, last key,
// cursor), the screen as it was, and the registry tree
// HKCU\Software\ZUREREZ.  Each block is built on its own: a block that
// fails (a table that cannot be read, say) is left out, never the dump.
//
// Secrets never reach a dump:
//   - the arguments of an error raised inside a password, login, user-record
//     or mail routine (anywhere on its call stack, or as its operation) are
//     shown by kind only, their values masked; so is any text argument equal
//     to the statistics service's login or password (IDOLOG, IDOPSW);
//   - the registry block leaves out every key whose name begins with "MAIL"
//     (with its subkeys), the launcher's saved user record (the value DATA of
//     a USERS key) and every value whose name speaks of a password ("PASS",
//     "PSW", "PSWD", "HASL").
#pragma once

#include <string>
#include <string_view>

#include "console/cell_grid.h"
#include "xbase/error.h"

namespace session {

// What the handler saw when the error arrived, before it showed anything.
struct DumpScene {
  int last_key = 0;
  int row = 0, col = 0;
  con::CellGrid screen;
};

// The scene of the active console now (an empty one without a console).
DumpScene current_scene();

// The whole dump of `e`.
std::string error_dump(const xb::Error& e, const DumpScene& scene);

// Whether the arguments of an error on this call stack / operation are
// masked: a routine of passwords, logins, user records or mail is involved.
bool secret_routine(std::string_view name);
// Whether the registry block leaves out the value `name` of key `key` (a
// path below HKCU, "Software\ZUREREZ\..."); an empty `name` asks about the
// key itself (and so its subtree).
bool registry_hidden(std::string_view key, std::string_view name);

}  // namespace session
