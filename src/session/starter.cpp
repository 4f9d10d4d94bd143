/*
 * Starts a module: logs the user in through the user table or the launcher's hand-over, places the
 * window, builds the launcher's menu, and records running processes and logins in INI files. All
 * functions share one StarterState reached through state(). STARTER fills its options and ready
 * flag on the first call, UZYTKOWNIK caches the user record, and STARTREJMOD stores the register
 * keys that ENDREJMOD later deletes and extends. ENDREJMOD does nothing unless STARTREJMOD ran
 * first. REJLOG2CSV turns monthly login logs into comma-separated files, and register_starter
 * exposes the functions as routines.
 */
#include "session/starter.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "console/console.h"
#include "frame/cpxchange.h"
#include "frame/ini_file.h"
#include "session/handover.h"
#include "session/launcher_menu.h"
#include "session/login.h"
#include "session/modules.h"
#include "session/session_marks.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "session/window_placement.h"
#include "frame/typed_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/file_dialogs.h"
#include "xbase/args.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {

namespace {

using xb::Value;

// `first` stays true until the first STARTER call ends, and `ready` records that this call logged
// in.
struct StarterState {
  bool first = true;
  bool ready = false;
  std::string options;
  // Empty until start_stamp first runs, then fixed for the run.
  std::string stamp;
  Value user;
  std::string log_file;  // where this run's login went
  // The register section and key, the log key, and the identifier used as the log section;
  // ENDREJMOD reuses them all.
  std::string register_section, register_key, log_key, ident;
  std::string script, user_menu;  // the launcher's menu script, the user's own
};
StarterState& state() {
  // Built on first use; starter_reset replaces its contents.
  static StarterState s;
  return s;
}

using xb::routines::call_if_defined;

// Zero-pads to two digits: 7 gives "07", 12 gives "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string now_text() {
  plat::LocalTime t = plat::local_now();
  // dtoc follows the date format in force, so the date part of the stamp changes with it.
  return xb::dtoc(xb::today()) + " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

std::string this_month() {
  plat::LocalTime t = plat::local_now();
  // Year followed by the two-digit month: the suffix of the monthly log name.
  return std::to_string(t.year) + two(t.month);
}

std::string program_path() {
  std::error_code ec;
  // /proc/self/exe is the Linux link to the running executable. When it cannot be read, a fixed
  // name is used.
  std::string p = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  return ec ? std::string("zevafk") : p;
}

std::string current_folder() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  // Empty on failure, else the working folder with a trailing slash, ready for a file name.
  return ec ? std::string() : cwd + "/";
}

bool has(const std::string& options, char letter) {
  for (char c : options)
    if (std::toupper(static_cast<unsigned char>(c)) == letter) return true;
  return false;
}

std::string module_name() {
  Value v = call_if_defined(xb::rn::GCFGNSS);
  std::string name = v.is_str() ? std::string(xb::alltrim(v.str())) : std::string();
  // GCFGNSS's trimmed text when it answers one; else SYSNAME.
  return name.empty() ? SYSNAME() : name;
}

}  // namespace

std::string install_folder() {
  const Value* v = xb::memvar::find("DIRINST");
  if (v && v->is_str()) {
    std::string f(xb::alltrim(v->str()));
    if (!f.empty()) {
      // A backslash is added unless the text already ends in either separator. For example, "D:\Z"
      // gives "D:\Z\"; an empty or non-text DIRINST gives the default below.
      if (f.back() != '\\' && f.back() != '/') f += '\\';
      return f;
    }
  }
  return "\\QZ\\INSTAL\\";
}

std::string start_stamp() {
  // Only the first call takes the time; later calls answer the same stamp.
  if (state().stamp.empty()) state().stamp = now_text();
  return state().stamp;
}

std::string process_register_file() { return install_folder() + "RejStart.ini"; }

std::string login_log_file(const std::string& yyyymm) { return install_folder() + "LOGS\\RejLog" + yyyymm + ".ini"; }

bool ADMIPASS() {
  AreaKeeper keep;
  TableScope users(kUserTable, "HE", true);
  // The user table is opened with its third argument true, and " 0" is sought in the all-users
  // order.
  if (!users.ok() || !seek(users.area(), kUsersAll, " 0")) return false;
  Value record = user_record_from_table();
  const std::string number = record.items()[0].str();
  // A missing password level is passed as -1. Item 6 of the record is set to 5 before H_SETGET
  // makes it the current user.
  if (!no_password(record.items()[3].num_or(-1), number)) return false;
  record.items()[6] = Value(5);
  H_SETGET(record);
  return true;
}

bool UZYTKOWNIK(bool force, const Value& module, const std::string& options, const std::optional<std::string>& ident,
                const std::optional<std::string>& password) {
  if (!OPENUSER()) return false;
  int number = 0;
  // A numeric module also becomes the current USER_SYSTEM, which the set filters compare against
  // SYSTEMS.
  if (module.is_num()) {
    number = int(module.num());
    USER_SYSTEM(number);
  }
  bool ok = false;
  // The launcher's session user: only its number is taken from the session;
  // the record comes from the user table, and only while the launcher holds
  // that user's login lock.
  std::optional<Value> launcher_user = force ? std::nullopt : session_user();
  if (launcher_user) {
    H_SETGET(*launcher_user);
    // A taken-over user still has to pass HASLO unless user_level_in answers below 6 for this
    // module.
    ok = user_level_in(number) < 6 || HASLO(module);
  } else if (number == 9 && ADMIPASS()) {
    ok = true;
  } else {
    LoginRequest r;
    if (number > 0) r.module = number;
    // The launcher itself is used by every user; its menu shows each only
    // the modules the user has rights to.
    r.skip_rights = has(options, 'M');
    r.ident = ident;
    r.password = password;
    // Without a preset identifier or password, another_login is requested.
    r.another_login = !ident && !password;
    ok = H_CHECK(r);
  }
  if (!ok) return false;
  StarterState& s = state();
  // The user now current is cached for POZIOM_UPR.
  s.user = H_SETGET();
  // Only the launcher registers the user text. A failed registration, like a failed logged-user
  // entry below, ends the login with false.
  if (IAMSHELL() && !REGADDUSER(session_user_text(s.user))) return false;
  call_if_defined(xb::rn::INITVALPRMS, {Value(USER_IDENT())});
  if (!REGADDLOGGEDUSER(USER_IDENT(), number)) return false;
  // User number "7" gives <install>wmenu.scr007.scr; atoi reads 0 from a text that is not a
  // number.
  s.user_menu = install_folder() + "wmenu.scr" + xb::strzero(std::atoi(USER_STR().c_str()), 3) + ".scr";
  return true;
}

std::string launcher_script() { return state().script; }
std::string user_menu_script() { return state().user_menu; }

int POZIOM_UPR(const Value& module) {
  // Uses the cached record when there is one, else the current one from H_SETGET.
  const Value& user = state().user.is_array() ? state().user : H_SETGET();
  if (!module.is_num() || !user.is_array() || user.items().size() < 5) return 6;
  int n = int(module.num());
  // Item 4 is a rights text with one character per module, and module n reads character n. A blank
  // gives 0, a digit its value, anything else or an out-of-range n gives 6. For example, rights "3
  // x" give 3 for module 1, 0 for 2, and 6 for 3 and 4.
  const std::string rights = user.items()[4].str_or();
  if (n < 1 || size_t(n) > rights.size()) return 6;
  char c = rights[size_t(n) - 1];
  if (c == ' ') return 0;
  return c >= '0' && c <= '9' ? c - '0' : 6;
}

Value SETUSERH(const Value& record) {
  Value previous = state().user;
  // Only an array replaces the cache, as a deep copy. The record held before is always answered.
  if (record.is_array()) state().user = record.deep_copy();
  return previous;
}

std::string GETSTARTERMODE() { return state().options; }

int CHECKREG() { return 1; }
int GETARCHOS() { return CHECKREG(); }

void KBDSLEEP(const Value& seconds) {
  if (!seconds.is_num() || !con::has_active_console()) return;
  con::Console& c = con::active_console();
  const double until = c.now() + seconds.num();
  // Each read waits for the time left until the deadline, so a key only ends one wait, and the
  // loop goes on until the deadline passes. A non-number or no console returns at once.
  for (double left = seconds.num(); left > 0; left = until - c.now()) c.read_key(left);
}

bool STARTREJMOD() {
  StarterState& s = state();
  const std::string pid = std::to_string(::getpid());
  s.ident = USER_IDENT();
  // For program "p", module "M" and process 12, the section is "p*M", the key "12-" plus the
  // stamp, and the log key "p*M*12".
  s.register_section = program_path() + "*" + module_name();
  s.register_key = pid + "-" + start_stamp();
  s.log_key = s.register_section + "*" + pid;
  bool ok = true;
  // A file that cannot be opened is skipped; only a failed UpdateFile makes the answer false.
  if (auto ini = frame::TIniFile::New(process_register_file())) {
    ini->WriteString(s.register_section, s.register_key, s.ident);
    ok = ini->UpdateFile() && ok;
  }
  std::error_code ec;
  // LOGS is created first so the monthly log can be written. An error is kept in `ec` and left to
  // the write.
  std::filesystem::create_directories(plat::resolve(install_folder() + "LOGS"), ec);
  s.log_file = login_log_file(this_month());
  if (auto log = frame::TIniFile::New(s.log_file)) {
    log->WriteString(s.ident, s.log_key, "Login-" + start_stamp());
    ok = log->UpdateFile() && ok;
  }
  return ok;
}

bool ENDREJMOD() {
  StarterState& s = state();
  // Without a key (STARTREJMOD not run, or ENDREJMOD already run) it answers false. Clearing the
  // key at the end makes a second call do nothing.
  if (s.register_key.empty()) return false;
  bool ok = true;
  if (auto ini = frame::TIniFile::New(process_register_file())) {
    ini->DeleteKey(s.register_section, s.register_key);
    ok = ini->UpdateFile() && ok;
  }
  // The logout goes to the log of the month it happens in: a run that
  // crossed a month end leaves in the new month's log a value that begins
  // with the hyphen before "Logout-" (its login stays in the old one).
  std::error_code ec;
  std::filesystem::create_directories(plat::resolve(install_folder() + "LOGS"), ec);
  s.log_file = login_log_file(this_month());
  if (auto log = frame::TIniFile::New(s.log_file)) {
    // The login value is read and extended, so "Login-" plus the stamp becomes that text plus
    // "-Logout-" plus the current time.
    std::string value = log->ReadString(s.ident, s.log_key, "");
    log->WriteString(s.ident, s.log_key, value + "-Logout-" + now_text());
    ok = log->UpdateFile() && ok;
  }
  s.register_key.clear();
  return ok;
}

// Each value is split at every hyphen. "Login-s1-Logout-s2" gives the parts Login, s1, Logout and
// s2, so parts 1 and 3 fill the login and logout columns.
static bool rejlog_to_csv(const std::string& ini_file) {
  auto log = frame::TIniFile::New(ini_file);
  if (!log) return false;
  auto cells = [](std::vector<std::string> row) {
    std::string line;
    // Every cell, header included, goes from code page 852 to Windows-1250; no quoting is added.
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + frame::CPXCHANGE(row[i], frame::kCp852, frame::kCpWin1250);
    return line + "\r\n";
  };
  std::string out = cells({xb::pl("Użytkownik"), "Exe*Nazwa*PID", "LogIn", "LogOut"});
  for (const std::string& user : log->ReadSections()) {
    for (const std::string& key : log->ReadSection(user)) {
      std::vector<std::string> parts;
      std::string value = log->ReadString(user, key, "");
      if (!value.empty())
        for (size_t from = 0;;) {
          size_t dash = value.find('-', from);
          parts.push_back(value.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
          if (dash == std::string::npos) break;
          from = dash + 1;
        }
      auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
      out += cells({user, key, part(1), part(3)});
    }
  }
  std::string csv = ini_file;
  size_t dot = csv.find_last_of('.');
  size_t sep = csv.find_last_of("\\/");
  // The extension is cut only when the last dot follows the last separator. "LOGS\RejLog.ini"
  // becomes "LOGS\RejLog.CSV", while a dot in a folder name is kept.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) csv.resize(dot);
  return plat::write_file_atomic(plat::resolve(csv + ".CSV"), out).is_ok();
}

// Non-text array items are skipped. The answer counts only files whose CSV was written.
int REJLOG2CSV(const Value& files) {
  std::vector<std::string> names;
  if (files.is_str()) {
    names.push_back(files.str());
  } else if (files.is_array()) {
    for (const Value& v : files.items())
      if (v.is_str()) names.push_back(v.str());
  } else {
    // Without a file the user picks one in the open dialog (a mask typed
    // there opens the folder picker over it); Esc converts nothing.
    ui::FileDialogSpec spec;
    spec.title = xb::pl("Wybór plików do konwersji");
    spec.filters = {{"Pliki RejLog", "RejLog*.INI"}};
    spec.folder = install_folder() + "LOGS\\";
    spec.name = "RejLog" + this_month() + ".INI";
    spec.default_ext = "INI";
    spec.flags = ui::kFileMustExist;
    // Without an active console nothing is asked and no file is converted.
    if (con::has_active_console()) {
      const std::string chosen = ui::WIN_GETOPENFILENAME(spec);
      if (!chosen.empty()) names.push_back(chosen);
    }
  }
  int written = 0;
  for (const std::string& n : names) written += rejlog_to_csv(n) ? 1 : 0;
  return written;
}

bool STARTER(const Value& module, const std::string& options, const std::string& keys) {
  StarterState& s = state();
  // Options are kept only from the first call. Later calls' options still steer window placement
  // and the title, but launcher mode follows the stored ones.
  if (s.first) s.options = options;
  if (!has(options, 'W')) GETWINPROPERTY(module_name());
  // The message folder inside the installation folder, never the folders
  // of an installation that is not there.
  std::error_code ec;
  if (std::filesystem::is_directory(plat::resolve(install_folder()), ec))
    std::filesystem::create_directory(plat::resolve(install_folder() + "MSGS"), ec);
  call_if_defined("SAMBA", {Value(options)});
  if (con::has_active_console()) con::active_console().set_title(has(options, 'M')
      ? xb::pl("Win ZEVA Zintegrowany System Zarządzania Firmą") : module_name());
  s.script = install_folder() + "wmenu.scr";
  // The installation's script wins. The current folder's copy is used only when the installation
  // has none, and it is made absolute.
  if (!plat::file_exists(s.script) && plat::file_exists("wmenu.scr")) s.script = current_folder() + "wmenu.scr";
  const bool launcher = has(s.options, 'M');
  bool logged = true;
  const bool first = s.first;
  if (first) {
    // A hand-over that did not come while the launcher's window is open:
    // the launcher's user is not taken over.
    bool force = false;
    if (!IAMSHELL()) force = READMSGFROMPRNT() != 0 && IS_SHELL();
    SETLOGGEDTIME();
    SETRUNTIME();
    if (!has(options, 'H')) {
      // Without the user table no one can log in: the program cannot start.
      if (!OPENUSER())
        throw xb::ProgramEnd(kExitCannotStart, xb::pl("Nie można otworzyć zbioru użytkowników ") + install_folder() +
                                                   xb::pl("UZYTK.DBF; program nie może zostać uruchomiony."));
      // With option H no login happens, and `logged` stays true.
      logged = UZYTKOWNIK(force, module, options);
    }
    // A launcher without its menu has no work to do: it ends as a program
    // that cannot start, with the reason (already shown) as its warning.
    if (logged && launcher && !MAKE_MENU(s.script)) throw xb::ProgramEnd(kExitCannotStart, menu_failure());
    if (logged) s.ready = true;
  }
  call_if_defined(xb::rn::READMAILPARAMS);
  call_if_defined(xb::rn::SELDICTINIT);
  s.first = false;
  // Only the first call can answer true. Later calls still run the mail and dictionary set-up but
  // answer false, which ends the module's loop.
  bool answer = first && logged && s.ready;
  if (answer) {
    // Register and log entries are written only on a successful first start; STARTREJMOD's answer
    // is not used.
    STARTREJMOD();
    const Value* locks = xb::memvar::find("FLAGLOCKS");
    if (locks && locks->is_bool() && locks->boolean()) call_if_defined("OPENLOCKS");
  }
  if (launcher) {
    if (answer) {
      std::string k = keys;
      // A key queue beginning with KEYB= in any case puts the rest into the keyboard buffer;
      // "keyb=AB" queues "AB".
      if (xb::pl_upper(xb::left(k, 5)) == "KEYB=") call_if_defined(xb::rn::SETKBUFFER, {Value(k.substr(5))});
    }
    // The launcher's whole work is its menu; the program ends after it.
    return answer && call_if_defined("START_MENU").bool_or(false);
  }
  if (answer) {
    std::string k = keys;
    if (xb::pl_upper(xb::left(k, 5)) == "KEYB=") call_if_defined(xb::rn::SETKBUFFER, {Value(k.substr(5))});
  }
  return answer;
}

// Resets every field, including the stamp and register keys, so the next run takes a new stamp.
void starter_reset() { state() = StarterState{}; }

void register_starter() {
  namespace r = xb::routines;
  using xb::Args;
  auto opt = [](Args a, size_t i) {
    // Only a text argument counts as given. NIL or a number becomes nullopt, so the login dialog
    // gets no preset.
    return i < a.size() && a[i].is_str() ? std::optional<std::string>(a[i].str()) : std::nullopt;
  };
  r::define("STARTER", [=](Args a) { return Value(STARTER(xb::arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2))); });
  r::define("UZYTKOWNIK", [=](Args a) {
    return Value(UZYTKOWNIK(xb::bool_arg(a, 0), xb::arg(a, 1), xb::str_arg(a, 2), opt(a, 3), opt(a, 4)));
  });
  r::define("ADMIPASS", [](Args) { return Value(ADMIPASS()); });
  r::define("POZIOM_UPR", [=](Args a) { return Value(POZIOM_UPR(xb::arg(a, 0))); });
  r::define("SETUSERH", [=](Args a) { return SETUSERH(xb::arg(a, 0)); });
  r::define("GETSTARTERMODE", [](Args) { return Value(GETSTARTERMODE()); });
  r::define("CHECKREG", [](Args) { return Value(CHECKREG()); });
  r::define("GETARCHOS", [](Args) { return Value(GETARCHOS()); });
  r::define("KBDSLEEP", [=](Args a) {
    KBDSLEEP(xb::arg(a, 0));
    return Value();
  });
  r::define("STARTREJMOD", [](Args) { return Value(STARTREJMOD()); });
  r::define("ENDREJMOD", [](Args) { return Value(ENDREJMOD()); });
  r::define("REJLOG2CSV", [=](Args a) { return Value(REJLOG2CSV(xb::arg(a, 0))); });
}

}  // namespace session
