/*
 * Keeps the launcher session as a time-stamped key in the current user's registry, with one mark
 * beneath it for each user and module logged in. It also passes user messages as empty files in a
 * shared folder. SETSHELL creates the key and makes this process the launcher. Modules started by
 * the launcher find the same key through GETINSTANCEFLAG, and they trust it only while the stored
 * process id and start time still match a running process. The process-wide MarkState holds the
 * launcher flag and the run and login times. Each logged-user value name carries the login time,
 * so clearing finds a mark only while GETLOGGEDTIME answers the time it was written with.
 */
#include "session/session_marks.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "console/widgets/get_field.h"
#include "frame/path_services.h"
#include "frame/registry_services.h"
#include "session/call_by_name.h"
#include "session/dialogs.h"
#include "session/handover.h"
#include "session/lock_register.h"
#include "session/logged_users.h"
#include "session/login.h"
#include "session/messages.h"
#include "session/starter.h"
#include "session/table_scope.h"
#include "session/users.h"
#include "frame/system_services.h"
#include "frame/typed_text.h"
#include "platform/clock.h"
#include "platform/doserr.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace session {
namespace {

namespace registry = plat::registry;
using xb::Args;
using xb::Value;

constexpr registry::Root kUser = registry::Root::kCurrentUser;
// Byte cap on a message file name, applied both to the built name and to its host form.
constexpr size_t kMaxFileName = 255;
constexpr char kPrefix[] = "$$$-";

// launcher is true only between SETSHELL and CLEARSHELL in this process. Both times are "hh:mm:ss"
// text and stay empty until set.
struct MarkState {
  bool launcher = false;
  std::string run_time, logged_time;
};
// One instance per process, created on first use.
MarkState& marks() {
  static MarkState s;
  return s;
}

// Pads 0..9 to two digits: 7 gives "07", while 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string clock_text(const plat::LocalTime& t) { return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second); }

// Four-digit year, then month, day and clock_text: 8 + 8 = 16 characters. The resolution is one
// second, which is why SETSHELL retries.
std::string new_identifier() {
  plat::LocalTime t = plat::local_now();
  return std::to_string(t.year) + two(t.month) + two(t.day) + clock_text(t);
}

// Without an instance flag this names the bare "...\SHELL" key, so callers test in_session first.
// clear_stale_sessions skips that bare key.
std::string current_key() { return session_key(GETINSTANCEFLAG()); }
std::string users_key() { return current_key() + "\\USERS"; }

bool in_session() { return !GETINSTANCEFLAG().empty(); }

// A user identifier names a key of its own: no separator may split it.
bool usable_ident(const std::string& ident) { return !ident.empty() && ident.find('\\') == std::string::npos; }

// Hands the result to CHKREGRESULT and returns it unchanged, so a call can sit inside a condition.
bool reported(bool ok) {
  frame::CHKREGRESULT(ok);
  return ok;
}

// False when either listing fails, so a key that cannot be read is never deleted as empty.
bool key_empty(const std::string& key) {
  auto keys = registry::subkeys(kUser, key);
  auto values = registry::value_names(kUser, key);
  return keys && values && keys->empty() && values->empty();
}

std::string trimmed(const std::string& s) { return std::string(xb::alltrim(s)); }

}  // namespace

std::string session_key(const std::string& id) { return std::string(frame::kZurerezKey) + "\\SHELL" + id; }

std::string KEYZUREREZ() { return "HKCU\\" + current_key() + "\\"; }

// Two launchers started in the same second would get the same identifier. While a key of that name
// exists, wait 100 ms and make a new one. If any write fails, the instance flag is not set and the
// process does not become the launcher.
bool SETSHELL() {
  std::string id = new_identifier();
  while (registry::key_exists(kUser, session_key(id))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    id = new_identifier();
  }
  const std::string key = session_key(id);
  const int pid = int(::getpid());
  bool ok = registry::set_value(kUser, key, "SHELL", "1").is_ok() &&
            registry::set_value(kUser, key, "PID", std::to_string(pid)).is_ok() &&
            registry::set_value(kUser, key, "STARTED", std::to_string(plat::process_start_time(pid).value_or(0))).is_ok();
  if (!reported(ok)) return false;
  SETINSTANCEFLAG(id);
  marks().launcher = true;
  return true;
}

// A key already gone counts as success. The launcher flag is dropped even when the deletion fails.
// Outside a session nothing is deleted and the answer is true.
bool CLEARSHELL() {
  bool ok = true;
  if (in_session()) {
    plat::Status s = registry::delete_key(kUser, current_key(), true);
    ok = s.is_ok() || s.err() == ENOENT;
  }
  marks().launcher = false;
  return ok;
}

bool IAMSHELL() { return marks().launcher; }

// atoi turns non-numeric text into 0, which n > 0 rejects. The start time is compared as text with
// the stored one, so a later process that reuses the id does not pass as the launcher.
bool session_alive(const std::string& id) {
  const std::string key = session_key(id);
  auto pid = registry::get_value(kUser, key, "PID");
  auto started = registry::get_value(kUser, key, "STARTED");
  if (!pid || !started) return false;
  int n = std::atoi(pid->c_str());
  auto actual = plat::process_start_time(n);
  return n > 0 && plat::process_alive(n) && actual && std::to_string(*actual) == *started;
}

// The launcher itself answers without reading the registry. Any other process needs SHELL = "1"
// and a live launcher.
bool IS_SHELL() {
  if (IAMSHELL()) return true;
  return in_session() && registry::get_value(kUser, current_key(), "SHELL").value_or("") == "1" &&
         session_alive(GETINSTANCEFLAG());
}

// The deep copy keeps the caller's record intact. Only arrays of four or more elements have
// element index 3 replaced; anything else is written as it is.
std::string session_user_text(const Value& record) {
  Value copy = record.deep_copy();
  if (copy.is_array() && copy.items().size() >= 4) copy.items()[3] = Value(0);
  return frame::A2S(copy);
}

// Overwrites the single DATA value. Outside a session it writes nothing and answers false.
bool REGADDUSER(const std::string& typed_text) {
  if (!in_session()) return false;
  return reported(registry::set_value(kUser, users_key(), "DATA", typed_text).is_ok());
}

std::string REGREADUSER() {
  if (!in_session()) return {};
  return registry::get_value(kUser, users_key(), "DATA").value_or("");
}

// The launcher itself, and any run without a live session, get nullopt. Element 0 of DATA must be
// a string: the user number that is looked up in the users order.
std::optional<Value> session_user() {
  if (IAMSHELL() || !IS_SHELL()) return std::nullopt;
  Value stored = frame::S2A(REGREADUSER());
  if (!stored.is_array() || stored.items().empty() || !stored.items()[0].is_str()) return std::nullopt;
  const std::string number = stored.items()[0].str();
  if (!OPENUSER()) return std::nullopt;
  AreaKeeper keep;
  dbf::WorkArea& a = *tables::work_areas().area(kUserTable);
  if (!seek(a, kUsersAll, number) || !field_bool(a, "AKTYWNY")) return std::nullopt;
  const uint32_t rec = a.recno();
  // The launcher holds the lock of its user's record for its whole run: a
  // record nobody else holds was not logged in by a launcher.
  if (a.record_locked(rec)) return std::nullopt;
  // If this lock succeeds, nobody else held the record. It is released at once so the probe leaves
  // no lock, and the user is refused. Only a failed lock attempt leads to the takeover.
  if (a.lock_record(rec, true).is_ok()) {
    dbf::checked("DBRUNLOCK", [&] { return a.unlock(rec); });
    return std::nullopt;
  }
  return user_record_from_table();
}

// Outside a session there is nothing to mark, so the answer is true. An empty identifier, or one
// containing a backslash, is refused. Module 3 logged in at 08:05:09 gives the value "3-08:05:09".
bool REGADDLOGGEDUSER(const std::string& ident, int module) {
  if (!in_session()) return true;
  if (!usable_ident(ident)) return false;
  const std::string t = GETLOGGEDTIME();
  return reported(registry::set_value(kUser, users_key() + "\\" + ident, std::to_string(module) + "-" + t, t).is_ok());
}

// The identifier is trimmed first. Only the user key's existence is tested; its values are not
// read.
bool ISUSERLOGGED(const std::string& ident) {
  const std::string id = trimmed(ident);
  return in_session() && usable_ident(id) && registry::key_exists(kUser, users_key() + "\\" + id);
}

// A non-numeric module skips the registry part, but close_locks still runs. The answer is true
// only when the mark itself was deleted.
bool REGCLEARLOGGEDUSER(const std::string& ident, const Value& module, bool close_locks) {
  const std::string id = trimmed(ident);
  bool deleted = false;
  if (module.is_num() && !id.empty() && in_session() && usable_ident(id)) {
    const std::string user = users_key() + "\\" + id;
    const std::string name = std::to_string(int(module.num())) + "-" + GETLOGGEDTIME();
    const std::string failed = xb::pl("Wystąpił błąd podczas usuwania informacji o zalogowanym użytkowniku;");
    plat::Status removed = registry::delete_value(kUser, user, name);
    if (!removed.is_ok()) {
      // A mark already gone (the end of work removed it before the end of
      // the run did) is no failure.
      if (removed.err() != ENOENT) message(failed + xb::pl("Nie udało się usunąć zapisu o użytkowniku."));
    } else {
      deleted = true;
      // Emptiness is checked from the user key up to USERS and then the session key, so each
      // parent is tested after its child is gone.
      if (key_empty(user) && !registry::delete_key(kUser, user, false).is_ok())
        message(failed + xb::pl("Nie udało się usunąć klucza użytkownika."));
      // The keys above hold nobody's mark once empty: one that stays is
      // only taken again by the next login.
      if (key_empty(users_key())) (void)registry::delete_key(kUser, users_key(), false);
      // The launcher's SHELL, PID and STARTED values keep its key non-empty, so this removes only
      // a session key that has lost them.
      if (key_empty(current_key())) (void)registry::delete_key(kUser, current_key(), false);
    }
  }
  if (close_locks) {
    BUNSETLOCKS(0, {}, std::nullopt, true);
    CLOSELOCKS();
  }
  return deleted;
}

// The current module is the number USER_SYSTEM answers.
bool CHNGUSER(const std::string& ident) { return REGCLEARLOGGEDUSER(ident, Value(USER_SYSTEM()), false); }

// Both times have one-second resolution. Two logins to the same module within one second would
// share a value name.
void SETRUNTIME() { marks().run_time = clock_text(plat::local_now()); }
std::string GETRUNTIME() { return marks().run_time; }
void SETLOGGEDTIME() { marks().logged_time = clock_text(plat::local_now()); }
std::string GETLOGGEDTIME() { return marks().logged_time; }

std::string message_folder() { return install_folder() + "MSGS\\"; }

// Recipient and sender are trimmed on both sides, the text only on the right. Control characters
// become '_' before CHKGENFNAME. Recipient "K1", text "Hi" and sender "K2" give "$$$-K1-Hi K2".
std::string message_file_name(const std::string& recipient, const std::string& text, const std::string& sender) {
  std::string name = kPrefix + trimmed(recipient) + "-" + std::string(xb::rtrim(text)) + " " + trimmed(sender);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '_';
  name = frame::CHKGENFNAME(Value(name), Value("_")).str_or();
  return name.substr(0, kMaxFileName);
}

namespace {

// The host's name of a message file (UTF-8), cut so that the host takes it.
std::string message_host_name(std::string name) {
  // Drops one trailing byte at a time until the host form fits. An emptied name ends the loop.
  std::string host = plat::host_name(name);
  while (host.size() > kMaxFileName && !name.empty()) {
    name.pop_back();
    host = plat::host_name(name);
  }
  return host;
}

}  // namespace

// With no text given, a 50-character field is offered. A cancelled form or blank text answers
// false. Each logged-in user except the sender and blank identifiers gets a file of their own. The
// file is closed again when mark leaves scope each iteration, so it stays empty.
bool SENDMSGTOUSERS(const std::string& given) {
  std::string text = given;
  if (text.empty()) {
    Value typed(std::string(50, ' '));
    auto field = con::GetField::make(0, 0, con::ref_binding(typed), "sMsg", "");
    if (!field_form(xb::pl("Wiadomość"), {{"", field}})) return false;
    text = std::string(xb::rtrim(typed.str_or()));
  }
  if (trimmed(text).empty()) return false;
  const std::string own = trimmed(USER_IDENT());
  const std::string folder = plat::resolve(message_folder());
  // A folder there already fails here; one that cannot be made fails every
  // mark below, and the answer says that no message went out.
  (void)plat::make_dir(folder);
  bool made = false;
  const Value logged = AKTUZ(true);
  for (const Value& user : logged.items()) {
    const std::string recipient = trimmed(user.items()[1].str_or());
    if (recipient.empty() || recipient == own) continue;
    const std::string path = folder + "/" + message_host_name(message_file_name(recipient, text, own));
    // A mark in the shared folder never follows a link another user put there.
    std::unique_ptr<plat::File> mark;
    if (!plat::fs().open(path, plat::OpenMode::kCreateNoLink, &mark)) continue;
    made = true;
  }
  return made;
}

namespace {

// The file's modification time in local time, with the date formatted through dtoc followed by
// hh:mm:ss.
std::string file_time(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  xb::Date d = xb::make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return xb::dtoc(d) + " " + two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec);
}

// Every message to the current user, deleted; `show` shows each.
void take_messages(bool show) {
  const std::string own = trimmed(USER_IDENT());
  if (own.empty()) return;
  const std::string prefix = kPrefix + own + "-";
  const std::string folder = message_folder();
  for (const plat::DirEntry& e : plat::directory(folder + "*")) {
    if (e.is_dir || e.name.size() <= prefix.size() || e.name.compare(0, prefix.size(), prefix) != 0) continue;
    plat::Status erased = plat::erase_file(folder + e.name);
    if (!show) continue;
    if (erased.is_ok())
      message(e.name.substr(prefix.size()) + " " + file_time(e.mtime));
    else
      message(xb::pl("Próba usunięcia wiadomości zakończyła się błędem: ") + std::to_string(plat::dos_error(erased.err())));
  }
}

}  // namespace

void READMSGSFROMUSERS() { take_messages(true); }
void CLEARMSGSTOME() { take_messages(false); }

// Takes the subkeys whose first five characters, upper-cased, are "SHELL". The bare SHELL key, the
// current session and sessions whose launcher still runs are kept. Answers how many keys were
// deleted.
int clear_stale_sessions() {
  const std::string root = frame::kZurerezKey;
  auto names = registry::subkeys(kUser, root);
  if (!names) return 0;
  const std::string current = in_session() ? "SHELL" + GETINSTANCEFLAG() : std::string();
  int deleted = 0;
  for (const std::string& n : *names) {
    if (xb::pl_upper(xb::left(n, 5)) != "SHELL" || n.size() == 5 || n == current) continue;
    if (session_alive(n.substr(5))) continue;
    if (registry::delete_key(kUser, root + "\\" + n, true).is_ok()) ++deleted;
  }
  return deleted;
}

// All three boxes start unchecked, and a cancelled dialog does nothing. Each chosen clean-up runs
// on its own, in the order printers, sessions, windows. padl pads the count to three places: 7
// becomes "  7".
void REGCLEAR() {
  DialogState printers = std::make_shared<Value>(false), sessions = std::make_shared<Value>(false),
              windows = std::make_shared<Value>(false);
  std::vector<ui::BGetPtr> f;
  f.push_back(check_box(0, 0, "BPRNT", xb::pl(" Usunięcie informacji o zainstalowanych drukarkach"), printers));
  f.push_back(check_box(1, 0, "BSHELL", xb::pl(" Usunięcie informacji o niepoprawnie zakończonych sesjach Win ZEVA"),
                        sessions));
  f.push_back(check_box(2, 0, "BWNDS", xb::pl(" Usunięcie informacji o pozycjach i wymiarach okien modułów"), windows));
  if (!run_dialog("Czyszczenie rejestru", std::move(f), 2, 20)) return;
  if (printers->bool_or(false)) {
    frame::REGCLEARKEY("PRINTERS");
    message(xb::pl("Usunięto informacje o drukarkach."));
  }
  if (sessions->bool_or(false)) {
    int n = clear_stale_sessions();
    if (n > 0)
      message(xb::pl("Usunięto informacje o ") + xb::padl(std::to_string(n), 3) +
              xb::pl(" niepoprawnie zakończonych sesjach Win ZEVA."));
    else
      message(xb::pl("Nie usunięto informacji o niepoprawnie zakończonych sesjach Win ZEVA."));
  }
  if (windows->bool_or(false)) {
    frame::REGCLEARKEY("WINDOWS");
    message(xb::pl("Usunięto informacje o pozycjach i wymiarach okien modułów."));
  }
}

// nil makes a void routine answer an empty Value. SETINSTANCEFLAG without a string argument takes
// a fresh identifier. REGADDLOGGEDUSER without a number uses USER_SYSTEM. REGCLEARLOGGEDUSER
// called by name always closes the lock register too.
void register_session_marks() {
  namespace r = xb::routines;
  using xb::arg;
  auto nil = [](auto f) {
    return [f](Args a) {
      f(a);
      return Value();
    };
  };
  r::define("KEYZUREREZ", [](Args) { return Value(KEYZUREREZ()); });
  r::define("SETSHELL", [](Args) { return Value(SETSHELL()); });
  r::define("CLEARSHELL", [](Args) { return Value(CLEARSHELL()); });
  r::define("IAMSHELL", [](Args) { return Value(IAMSHELL()); });
  r::define("IS_SHELL", [](Args) { return Value(IS_SHELL()); });
  r::define("SETINSTANCEFLAG", nil([](Args a) {
              SETINSTANCEFLAG(arg(a, 0).is_str() ? arg(a, 0).str() : new_identifier());
            }));
  r::define("REGADDUSER", [](Args a) { return Value(REGADDUSER(xb::str_arg(a, 0))); });
  r::define("REGREADUSER", [](Args) { return Value(REGREADUSER()); });
  r::define("REGADDLOGGEDUSER", [](Args a) {
    int module = arg(a, 1).is_num() ? int(arg(a, 1).num()) : USER_SYSTEM();
    return Value(REGADDLOGGEDUSER(trimmed(xb::str_arg(a, 0)), module));
  });
  r::define("ISUSERLOGGED", [](Args a) { return Value(ISUSERLOGGED(xb::str_arg(a, 0))); });
  r::define("REGCLEARLOGGEDUSER", [](Args a) { return Value(REGCLEARLOGGEDUSER(xb::str_arg(a, 0), arg(a, 1))); });
  r::define("CHNGUSER", [](Args a) { return Value(CHNGUSER(xb::str_arg(a, 0))); });
  r::define("SETRUNTIME", nil([](Args) { SETRUNTIME(); }));
  r::define("GETRUNTIME", [](Args) { return Value(GETRUNTIME()); });
  r::define("SETLOGGEDTIME", nil([](Args) { SETLOGGEDTIME(); }));
  r::define("GETLOGGEDTIME", [](Args) { return Value(GETLOGGEDTIME()); });
  r::define("SENDMSGTOUSERS", [](Args a) { return Value(SENDMSGTOUSERS(xb::str_arg(a, 0))); });
  r::define("READMSGSFROMUSERS", nil([](Args) { READMSGSFROMUSERS(); }));
  r::define("CLEARMSGSTOME", nil([](Args) { CLEARMSGSTOME(); }));
  r::define("REGCLEAR", nil([](Args) { REGCLEAR(); }));
}

}  // namespace session
