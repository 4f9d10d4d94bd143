// The start-up of a module: the login call, the process register and the
// monthly login log.
//
// STARTER is the test of a module's main loop: it answers true only on its
// first call and only after a successful login, so the loop body runs once.
//
// Process register "\QZ\INSTAL\RejStart.ini" (the installation folder is
// DIRINST when that is a text): section = program path + "*" + module
// name, key = process id + "-" + start stamp, value = the user's
// identifier.  Login log "\QZ\INSTAL\LOGS\RejLog<YYYYMM>.ini": section =
// user identifier, key = program path + "*" + module name + "*" + process
// id, value "Login-" + start stamp, extended at the end of work by
// "-Logout-" + date + " " + time.  The logout goes into the file the login
// went to, also when the run crosses into another month.  The start stamp
// is the date (in the date format in force), a blank and the time, taken
// once per run.  A register or log that cannot be written is skipped.
#pragma once

#include <optional>
#include <string>

#include "xbase/value.h"

namespace session {

// The installation folder with its trailing separator.
std::string install_folder();
std::string start_stamp();
std::string process_register_file();
// The login log of the month of `stamp` ("YYYYMM").
std::string login_log_file(const std::string& yyyymm);

// Exit code of a program that cannot start: the user table of the
// installation (\QZ\INSTAL\UZYTK.DBF under the installation root) cannot be
// opened, so no one can log in; or the launcher's menu script is missing or
// refused, so the launcher has nothing to offer.
inline constexpr int kExitCannotStart = 4;

// STARTER (module, options, key queue).  Options: W (no window placement),
// H (no login), M (launcher mode).  On the first call a module that is not
// the launcher itself (IAMSHELL) reads the launcher's hand-over
// (handover.h); when that failed while the launcher's window is open
// (IS_SHELL), the launcher's user is not taken over.  When the user table
// cannot be opened on the first call (its message shown), the program ends
// through xb::ProgramEnd with kExitCannotStart, whose warning names the
// table; so does the launcher (M) whose menu script is missing or refused
// (launcher_menu.h: MAKE_MENU), the warning saying why.
bool STARTER(const xb::Value& module, const std::string& options, const std::string& keys = {});
// UZYTKOWNIK: logs a user in for `module` (preset identifier and password
// handed to the login dialog).
bool UZYTKOWNIK(bool force, const xb::Value& module, const std::string& options,
                const std::optional<std::string>& ident = std::nullopt,
                const std::optional<std::string>& password = std::nullopt);
// ADMIPASS: the administrator (user " 0") without a password becomes the
// current user; false when the table, the record or an empty password is
// missing.
bool ADMIPASS();
// POZIOM_UPR: the cached user's rights digit for `module`; 6 = none.
int POZIOM_UPR(const xb::Value& module);
xb::Value SETUSERH(const xb::Value& record);
std::string GETSTARTERMODE();
// Windows word size: no Windows here, so the answer of a 64-bit system (1).
int CHECKREG();
int GETARCHOS();
// KBDSLEEP: waits `seconds`, dropping every key typed meanwhile.
void KBDSLEEP(const xb::Value& seconds);
// REJLOG2CSV: converts login logs (a file name, an array of them, or
// without one the file chosen in the open dialog "Wybór plików do
// konwersji", filter "Pliki RejLog" RejLog*.INI in the log folder, this
// month's log proposed) to files of the same
// name with the extension "CSV": a header row, then per key of every
// section the user, the key, the login and the logout stamp; cells joined
// by commas, lines ended by CR LF, text in Windows-1250.  Answers how many
// files were written.
int REJLOG2CSV(const xb::Value& files = {});
bool STARTREJMOD();
// The launcher's menu script ("wmenu.scr" of the installation folder, else
// of the current folder) and the logged user's own script ("wmenu.scr" +
// the user number in three digits + ".scr" in the installation folder).
std::string launcher_script();
std::string user_menu_script();
bool ENDREJMOD();

// A new run: the first-call flag set again (for a second start-up in the
// same process, as a test does).
void starter_reset();

void register_starter();

}  // namespace session
