// The launcher session in the registry, the logged-user marks, the user
// messages and the registry clean-up.
//
// A launcher session is the key HKCU\Software\ZUREREZ\SHELL<id> (id: the
// 16-character session identifier of handover.h).  Inside it:
//   value SHELL = "1"           the session exists (written by the launcher)
//   value PID, value STARTED    the launcher's process id and start time:
//                               a session whose launcher is gone is stale
//   USERS, value DATA           the typed text of the launcher's user record
//                               without the password checksum
//   USERS\<ident>, value <module>-<hh:mm:ss> = login time
//                               one per module the user is logged in to
//
// A module started by the launcher takes only the user's number from DATA:
// it reads the user again from UZYTK.DBF and takes it over only when the
// launcher process still runs and that user's record is locked by another
// process (the launcher's login lock), see session_user().
//
// User messages are empty files in the folder MSGS of the installation
// folder named "$$$-<recipient>-<text> <sender>"; the name goes through
// CHKGENFNAME (no separator, drive or wildcard survives) and is cut to 255
// bytes, so no text can reach outside MSGS.  The sender named in a message
// is whatever the sending station wrote: the other programs of the family
// read the same files, and their names carry nothing to check it by.
//
// Outside a launcher session (no identifier) the marks are not written and
// every session question answers no.
#pragma once

#include <optional>
#include <string>

#include "xbase/value.h"

namespace session {

// KEYZUREREZ: "HKCU\Software\ZUREREZ\SHELL" + identifier + "\".
std::string KEYZUREREZ();
// The session key without the root, for the registry layer.
std::string session_key(const std::string& id);

// Launcher side: a new session (identifier made anew while such a key
// exists), SHELL = 1 and the launcher's process written; this process is
// the launcher from then on.  CLEARSHELL deletes the key.
bool SETSHELL();
bool CLEARSHELL();
bool IAMSHELL();
// Whether a launcher session is there for this run: this process is the
// launcher, or the session of the hand-over exists and its launcher runs.
bool IS_SHELL();
// Whether the launcher of session `id` still runs (stored process id and
// start time); false for a key without them.
bool session_alive(const std::string& id);

bool REGADDUSER(const std::string& typed_text);
std::string REGREADUSER();
// The session user's record for a module started by the launcher: the
// number from DATA, the record read again from UZYTK.DBF (active, locked
// by another process); nullopt when any of it fails.  The user table is
// opened when needed.
std::optional<xb::Value> session_user();
// The current user's record as the session keeps it (checksum left out).
std::string session_user_text(const xb::Value& record);

bool REGADDLOGGEDUSER(const std::string& ident, int module);
bool ISUSERLOGGED(const std::string& ident);
// Removes the mark of `ident` in `module` and the keys it leaves empty;
// with `close_locks` (end of work, fatal error) also this process's lock
// register entries.  CHNGUSER: the same for the current module, the lock
// register left open.
bool REGCLEARLOGGEDUSER(const std::string& ident, const xb::Value& module, bool close_locks = true);
bool CHNGUSER(const std::string& ident);

void SETRUNTIME();
std::string GETRUNTIME();
void SETLOGGEDTIME();
std::string GETLOGGEDTIME();

// The message folder: the installation folder + "MSGS\".
std::string message_folder();
// The file name of one message (without the folder).
std::string message_file_name(const std::string& recipient, const std::string& text, const std::string& sender);
// SENDMSGTOUSERS: true when a file was made for at least one user.
bool SENDMSGTOUSERS(const std::string& text);
void READMSGSFROMUSERS();
void CLEARMSGSTOME();

// REGCLEAR: the dialog "Czyszczenie rejestru".  The stale sessions are the
// session keys whose launcher is gone, the current one never.
void REGCLEAR();
// The clean-up of stale sessions alone; answers how many were deleted.
int clear_stale_sessions();

void register_session_marks();

}  // namespace session
