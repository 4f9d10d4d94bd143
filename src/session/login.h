// The login, the screen lock and the end of a refused run.
//
// Logged in means holding the lock on one's own record of UZYTK.DBF: the
// login takes it (keeping the locks already held) and it is kept until the
// user table is closed at the end of the run.  A repeated login takes the
// new user's lock before it lets go of the previous user's, so a failed
// re-login leaves the previous user current and still logged in, and the
// station is never without a logged-in mark while it has a current user.
//
// LAST_ID.CFG in the current folder holds the identifier of the last
// successful login followed by one byte 0x1A.
#pragma once

#include <optional>
#include <string>

#include "xbase/value.h"

namespace session {

// Exit code of a run ended by a refused login.
inline constexpr int kExitLoginRefused = 3;

struct LoginRequest {
  bool skip_rights = false;
  std::optional<int> module;              // stored in NRMOD; USER_SYSTEM when empty
  std::optional<std::string> ident;       // given by the launcher
  std::optional<std::string> password;    // given by the launcher
  // "Tak" to "Czy chcesz zalogować się jako inny użytkownik?" starts the
  // next round with an empty identifier (the rounds still count) instead
  // of answering false: the module's own start-up, where the user expects
  // the login box again.
  bool another_login = false;
};
// H_CHECK: at most five rounds of identifier and password; the sixth round
// ends the program with the intruder warning.
bool H_CHECK(const LoginRequest& r);
// HASLO: sets the module, runs the login and ends the program when it fails.
bool HASLO(const xb::Value& module);
// SPRHASLO: asks the current user's password unless there is none.
bool SPRHASLO();
// HASLO0: the screen lock; released only by the right password.
void HASLO0();

// The record number this run holds the login lock on, 0 when none.
uint32_t login_lock();

std::string read_last_id();
bool write_last_id(const std::string& ident);

// Closes every table, clears the screen and ends the program with the
// refused-login code, showing `warning` on the top row first when given.
[[noreturn]] void end_refused_run(const std::string& warning = {});

void register_login();

}  // namespace session
