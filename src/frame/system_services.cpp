/*
 * Provides the routines for registry access, process information and control, and the console
 * through the platform layer. Registry paths as text ("ROOT\key\...\last") are split into a
 * RegPath and answered with Windows-style result codes; numeric handles from SDREGOPENKEY stand
 * for a key path held in g_handles until SDREGCLOSEKEY. Process routines read the platform process
 * list and use POSIX kill and setpriority. g_envir, set by SETENVIR, decides which message box
 * reports a failed registry write. register_system_services binds all of these, plus stubs for the
 * missing console library, to their routine names.
 */
#include "frame/system_services.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

#include "console/console.h"
#include "frame/internal/services.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

namespace registry = plat::registry;
using xb::Args;
using xb::arg;
using xb::Value;

// The Windows error codes for success, not found and no more items; the enumeration routines
// answer them as numbers.
constexpr int kWinSuccess = 0, kWinNotFound = 2, kWinNoMoreItems = 259;
constexpr const char* kProgramVersion = "1.0.0.0";

// A registry path as text, split into its root, the key before the last component and the last
// component.
struct RegPath {
  registry::Root root = registry::Root::kCurrentUser;
  std::string key;   // without the last component
  std::string last;  // value name or last key component
  bool valid = false;
  std::string whole() const { return last.empty() ? key : key + "\\" + last; }
};

// For example "HKCU\Software\ZUREREZ\X" gives key "Software\ZUREREZ" and last "X", provided
// parse_root accepts "HKCU". "HKCU\A" gives an empty key and last "A", and "HKCU\A\" gives key "A"
// and an empty last, so whole() is "A" in both cases. A root alone leaves both parts empty, and an
// unknown root leaves valid false.
RegPath split(const std::string& path) {
  RegPath p;
  size_t first = path.find('\\');
  auto root = registry::parse_root(path.substr(0, first));
  if (!root) return p;
  p.root = *root;
  p.valid = true;
  if (first == std::string::npos) return p;
  std::string rest = path.substr(first + 1);
  size_t last = rest.rfind('\\');
  p.key = last == std::string::npos ? std::string() : rest.substr(0, last);
  p.last = last == std::string::npos ? rest : rest.substr(last + 1);
  return p;
}

// nullopt when the root was unknown, or when the platform call answers nullopt for the key.
std::optional<std::vector<std::string>> children(const RegPath& p, bool keys) {
  if (!p.valid) return std::nullopt;
  return keys ? registry::subkeys(p.root, p.whole()) : registry::value_names(p.root, p.whole());
}

// An unreadable or unknown key counts as 0 children.
int count(const std::string& path, bool keys) {
  auto names = children(split(path), keys);
  return names ? int(names->size()) : 0;
}

// The whole list is fetched again on each call, and the name at `index` is cut to 255 characters.
// An out-of-range index, negative ones included, answers no-more-items, which ends a caller's
// loop.
int enumerate(const RegPath& p, int index, std::string& name, bool keys) {
  auto names = children(p, keys);
  if (!names) return kWinNotFound;
  if (index < 0 || size_t(index) >= names->size()) return kWinNoMoreItems;
  name = xb::left((*names)[size_t(index)], 255);
  return kWinSuccess;
}

// Any code other than success or no-more-items, such as kWinNotFound, shows the registry-write
// message before the code is returned.
int report_enum(int code) {
  if (code != kWinSuccess && code != kWinNoMoreItems) CHKREGRESULT(false);
  return code;
}

// An unknown root, or a parent key that does not exist, answers true: there is nothing to delete.
// With an empty key part the parent check is skipped and the platform delete decides.
bool delete_key(const std::string& path, bool tree) {
  RegPath p = split(path);
  if (!p.valid || (!p.key.empty() && !registry::key_exists(p.root, p.key))) return true;
  return registry::delete_key(p.root, p.whole(), tree).is_ok();
}

// 2 selects the system exclamation box in CHKREGRESULT; SETENVIR sets it.
int g_envir = 0;
std::string g_code_page;

struct KeyHandle {
  registry::Root root;
  std::string key;
};
// Handle numbers start at 1 and only grow, so 0 never names a key and a closed number is never
// given out again.
std::map<int, KeyHandle> g_handles;
int g_next_handle = 1;

// A non-numeric value looks up 0, which is never in the map, so it answers nullptr.
const KeyHandle* handle_of(const Value& v) {
  auto it = g_handles.find(v.is_num() ? int(v.num()) : 0);
  return it == g_handles.end() ? nullptr : &it->second;
}

std::string sub(const KeyHandle& h, const std::string& name) {
  return h.key.empty() ? name : h.key + "\\" + name;
}

void error_box(const std::string& text) { ask_user(text); }

std::string upper(std::string s) { return xb::pl_upper(s); }

// The console library of the family is not part of this system.
const std::string& not_loaded() {
  // Built once on first use and shared by every stub that answers it.
  static const std::string text = xb::pl("Biblioteka dynamiczna ConsoleUtils.dll nie jest załadowana.");
  return text;
}

}  // namespace

bool WIN_REGKEYEXIST(const std::string& path) {
  RegPath p = split(path);
  return p.valid && registry::key_exists(p.root, p.whole());
}

// A key that cannot be read counts as empty. Otherwise it needs no subkeys and a readable, empty
// list of values.
bool WIN_REGKEYEMPTY(const std::string& path) {
  RegPath p = split(path);
  auto keys = children(p, true);
  if (!keys) return true;
  auto values = children(p, false);
  return keys->empty() && values && values->empty();
}

int WIN_REGCOUNTKEYS(const std::string& path) { return count(path, true); }
int WIN_REGCOUNTVALUES(const std::string& path) { return count(path, false); }

// `name` is set only when the code is success.
int WIN_REGENUMKEY(const std::string& path, int index, std::string& name) {
  return report_enum(enumerate(split(path), index, name, true));
}

int WIN_REGENUMVALUE(const std::string& path, int index, std::string& name) {
  return report_enum(enumerate(split(path), index, name, false));
}

bool WIN_REGDELETEKEY(const std::string& path) { return delete_key(path, false); }
bool WIN_REGCLEARKEY(const std::string& path) { return delete_key(path, true); }

bool WIN_REGDELVALUE(const std::string& path) {
  RegPath p = split(path);
  // Here last is a value name: "HKCU\A\V" deletes value "V" of key "A". A missing key answers
  // false, unlike the key deletes above.
  if (!p.valid || !registry::key_exists(p.root, p.key)) return false;
  return registry::delete_value(p.root, p.key, p.last).is_ok();
}

// Subkeys of `root` whose names start with `prefix` are deleted with their trees, unless their
// last 16 characters equal keep_id. Names are collected first and deleted afterwards, so the walk
// never runs over a list that is changing. The answer counts only the deletions that succeeded.
int WIN_REGCLEARZEVAKEY(const std::string& root, const std::string& keep_id, const std::string& prefix) {
  RegPath p = split(root);
  auto names = children(p, true);
  if (!names) return 0;
  std::vector<std::string> stale;
  for (const auto& n : *names)
    if (n.starts_with(prefix) && xb::right(n, 16) != keep_id) stale.push_back(n);
  int deleted = 0;
  for (const auto& n : stale)
    if (registry::delete_key(p.root, p.whole() + "\\" + n, true)) ++deleted;
  return deleted;
}

// Silent on success. On failure the message goes to the exclamation hook when g_envir is 2 and a
// routine is installed for it, otherwise to ask_user.
void CHKREGRESULT(bool ok) {
  if (ok) return;
  std::string text = xb::pl(
      "Wystąpił błąd podczas próby zapisu do rejestru.;Proszę sprawdzić i ewentualnie skorygować "
      "uprawnienia;użytkownika do klucza:;HKCU\\Software\\ZUREREZ\\");
  // The system's own exclamation box (user interface layer), when there is one.
  static const xb::routines::Hook exclamation(xb::rn::MSGEXCLAMATION, xb::routines::no_answer);
  if (g_envir == 2 && exclamation.installed()) {
    exclamation({Value(text), Value(xb::pl("Błąd czyszczenia rejestru"))});
    return;
  }
  ask_user(text);
}

// Answers 0 for an unknown root or a missing key. Otherwise it stores the full key path under a
// new number, which the SDREG routines then accept.
int open_key_handle(const std::string& path) {
  RegPath p = split(path);
  if (!p.valid || !registry::key_exists(p.root, p.whole())) return 0;
  g_handles[g_next_handle] = KeyHandle{p.root, p.whole()};
  return g_next_handle++;
}

void close_key_handle(int handle) { g_handles.erase(handle); }

// Answers a flat array of pairs (pid, program path cut to 260 characters) for at most 1024
// processes. A process whose path cannot be read becomes two empty values, and those pairs go
// after all readable ones. For example, with processes p1, p2 and p3 where p2 is unreadable, the
// array is [p1, exe1, p3, exe3, NIL, NIL].
Value GETPROCESSESNT() {
  std::vector<Value> items, unreadable;
  auto all = plat::list_processes();
  if (all.size() > 1024) all.resize(1024);
  for (const auto& p : all) {
    if (p.exe.empty()) {
      unreadable.emplace_back();
      unreadable.emplace_back();
      continue;
    }
    items.emplace_back(p.pid);
    items.emplace_back(xb::left(p.exe, 260));
  }
  items.insert(items.end(), unreadable.begin(), unreadable.end());
  return Value::array(std::move(items));
}

// Both names go through pl_upper before comparison, so the match ignores case. Processes without a
// readable path never match.
Value GETPIDS(const std::string& exe) {
  std::vector<Value> out;
  std::string want = upper(exe);
  for (const auto& p : plat::list_processes())
    if (!p.exe.empty() && upper(p.exe) == want) out.emplace_back(p.pid);
  return Value::array(std::move(out));
}

// The first matching pid in list order, or 0 when none matches.
int GETPID(const std::string& exe) {
  Value all = GETPIDS(exe);
  return all.items().empty() ? 0 : int(all.items()[0].num());
}

// A dead pid answers an empty string; otherwise the program name is upper-cased.
std::string GETEXENAMEBYPID(int pid) {
  if (!plat::process_alive(pid)) return {};
  return upper(plat::program_names(plat::process_exe(pid).value_or("")));
}

// -1 when the platform cannot tell the parent.
int GETPARENTPID(int pid) { return plat::parent_pid(pid).value_or(-1); }

// The instance argument is ignored. A non-empty file name must match this program's own name,
// ignoring case, or an empty array comes back. Otherwise each requested name gets a fixed answer:
// the version for FileVersion and ProductVersion, "zevafk" for ProductName and InternalName, and
// "" for anything else, in the order asked.
Value FILEVERSINFO(const Value& names, const Value& instance, const Value& file) {
  (void)instance;
  if (file.is_str() && !file.str().empty()) {
    auto self = plat::process_exe(::getpid());
    if (!self || upper(plat::program_names(*self)) != upper(file.str())) return Value::array();
  }
  std::vector<Value> out;
  if (!names.is_array()) return Value::array();
  for (const Value& n : names.items()) {
    std::string key = n.str_or();
    if (key == "FileVersion" || key == "ProductVersion") out.emplace_back(kProgramVersion);
    else if (key == "ProductName" || key == "InternalName") out.emplace_back("zevafk");
    else out.emplace_back("");
  }
  return Value::array(std::move(out));
}

// Only the Shift, Ctrl and Alt virtual-key codes, generic and left/right, are answered, from the
// modifiers of the console's last event. -128 sets the high bit that marks a pressed key; every
// other key, and any call without a console, answers 0.
int GETKEYSTATE(int vk) {
  if (!con::has_active_console()) return 0;
  uint8_t mods = con::active_console().last_event().mods;
  bool down = false;
  switch (vk) {
    case 0x10: case 0xA0: case 0xA1: down = mods & con::kModShift; break;
    case 0x11: case 0xA2: case 0xA3: down = mods & con::kModCtrl; break;
    case 0x12: case 0xA4: case 0xA5: down = mods & con::kModAlt; break;
    default: break;
  }
  return down ? -128 : 0;
}

// Answers the previous code; a non-numeric argument changes nothing, so SETENVIR() only reads.
int SETENVIR(const Value& code) {
  int previous = g_envir;
  if (code.is_num()) g_envir = int(code.num());
  return previous;
}

void register_system_services() {
  namespace r = xb::routines;
  r::define("WIN_REGKEYEXIST", [=](Args a) { return Value(WIN_REGKEYEXIST(xb::str_arg(a, 0))); });
  r::define("WIN_REGKEYEMPTY", [=](Args a) { return Value(WIN_REGKEYEMPTY(xb::str_arg(a, 0))); });
  r::define("WIN_REGCOUNTKEYS", [=](Args a) { return Value(WIN_REGCOUNTKEYS(xb::str_arg(a, 0))); });
  r::define("WIN_REGCOUNTVALUES", [=](Args a) { return Value(WIN_REGCOUNTVALUES(xb::str_arg(a, 0))); });
  // Wraps a path enumerator. The name goes into argument 2 only when the code is success and that
  // argument was passed.
  auto enum_fn = [=](int (*fn)(const std::string&, int, std::string&)) {
    return [=](Args a) {
      std::string name;
      int code = fn(xb::str_arg(a, 0), xb::int_arg(a, 1), name);
      if (code == kWinSuccess && a.size() > 2) a[2] = Value(name);
      return Value(code);
    };
  };
  r::define("WIN_REGENUMKEY", enum_fn(WIN_REGENUMKEY));
  r::define("WIN_REGENUMVALUE", enum_fn(WIN_REGENUMVALUE));
  r::define("WIN_REGDELETEKEY", [=](Args a) { return Value(WIN_REGDELETEKEY(xb::str_arg(a, 0))); });
  r::define("WIN_REGCLEARKEY", [=](Args a) { return Value(WIN_REGCLEARKEY(xb::str_arg(a, 0))); });
  r::define("WIN_REGDELVALUE", [=](Args a) { return Value(WIN_REGDELVALUE(xb::str_arg(a, 0))); });
  r::define("WIN_REGCLEARZEVAKEY",
            [=](Args a) { return Value(WIN_REGCLEARZEVAKEY(xb::str_arg(a, 0), xb::str_arg(a, 1), xb::str_arg(a, 2))); });
  // A missing argument counts as success, so no message is shown.
  r::define("CHKREGRESULT", [](Args a) { CHKREGRESULT(arg(a, 0).bool_or(true)); return Value(); });
  r::define("SDREGOPENKEY", [=](Args a) { return Value(open_key_handle(xb::str_arg(a, 0))); });
  r::define("SDREGCLOSEKEY", [=](Args a) { close_key_handle(xb::int_arg(a, 0)); return Value(); });
  r::define("SDREGDELETEVALUE", [=](Args a) {
    const KeyHandle* h = handle_of(arg(a, 0));
    // An unknown handle answers false without touching the registry.
    return Value(h && registry::delete_value(h->root, h->key, xb::str_arg(a, 1)).is_ok());
  });
  // Deletes a subkey named relative to the handle's key; tree=true also removes everything below
  // it.
  auto del = [=](bool tree) {
    return [=](Args a) {
      const KeyHandle* h = handle_of(arg(a, 0));
      return Value(h && registry::delete_key(h->root, sub(*h, xb::str_arg(a, 1)), tree).is_ok());
    };
  };
  r::define("SDREGDELETEKEY", del(false));
  r::define("SDREGCLEARKEY", del(true));
  auto count_fn = [=](bool keys) {
    return [=](Args a) {
      const KeyHandle* h = handle_of(arg(a, 0));
      // -1 for an unknown handle or a key that can no longer be read.
      if (!h) return Value(-1);
      auto names = keys ? registry::subkeys(h->root, h->key) : registry::value_names(h->root, h->key);
      return Value(names ? int(names->size()) : -1);
    };
  };
  r::define("SDREGCOUNTKEYS", count_fn(true));
  r::define("SDREGCOUNTVALUES", count_fn(false));
  auto henum = [=](bool keys) {
    return [=](Args a) {
      const KeyHandle* h = handle_of(arg(a, 0));
      // 6 is the Windows code for an invalid handle. The handle's key is enumerated directly: an
      // empty last makes whole() the key itself.
      if (!h) return Value(6);  // invalid handle
      RegPath p{h->root, h->key, "", true};
      std::string name;
      int code = enumerate(p, xb::int_arg(a, 1), name, keys);
      if (code == kWinSuccess && a.size() > 2) a[2] = Value(name);
      return Value(code);
    };
  };
  r::define("SDREGENUMKEYEX", henum(true));
  r::define("SDREGENUMVALUE", henum(false));

  r::define("GETPROCESSESNT", [](Args) { return GETPROCESSESNT(); });
  r::define("GETPID", [=](Args a) { return Value(GETPID(xb::str_arg(a, 0))); });
  r::define("GETPIDS", [=](Args a) { return GETPIDS(xb::str_arg(a, 0)); });
  r::define("GETEXENAMEBYPID", [=](Args a) { return Value(GETEXENAMEBYPID(xb::int_arg(a, 0))); });
  r::define("GETPARENTPID", [=](Args a) { return Value(GETPARENTPID(xb::int_arg(a, 0))); });
  // Unlike GETPROCESSESNT, the list has no cap and no reordering, and it pairs each pid with the
  // process name rather than the executable path.
  r::define("GETPROCESSLIST", [](Args) {
    std::vector<Value> items;
    for (const auto& p : plat::list_processes()) {
      items.emplace_back(p.pid);
      items.emplace_back(plat::program_name(p.name));
    }
    return Value::array(std::move(items));
  });
  auto invalid = [] { error_box("Invalid Process Id!"); };
  r::define("KILLPROCESS", [=](Args a) {
    int pid = xb::int_arg(a, 0);
    if (!plat::process_alive(pid)) { invalid(); return Value(false); }
    return Value(::kill(pid, SIGKILL) == 0);
  });
  r::define("SETPROCESSPRIORITY", [=](Args a) {
    // Codes 1 to 6 index the nice values (code 4, for example, gives 19); index 0 is never used
    // because codes below 1 are rejected.
    static constexpr int kNice[] = {0, -5, 5, -10, 19, 0, -20};
    int pid = xb::int_arg(a, 0), code = xb::int_arg(a, 1);
    if (!plat::process_alive(pid)) { invalid(); return Value(false); }
    if (code < 1 || code > 6) return Value(false);
    return Value(::setpriority(PRIO_PROCESS, id_t(pid), kNice[code]) == 0);
  });
  r::define("GETPROCESSPRIORITY", [=](Args a) {
    int pid = xb::int_arg(a, 0);
    if (!plat::process_alive(pid)) { invalid(); return Value(0); }
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(pid));
    // The nice value is mapped back: 19 or more answers -1, -20 or less answers 2, -10 or less
    // answers 1, anything else 0. A process set with code 3 (nice -10) therefore reads back as 1.
    if (nice >= 19) return Value(-1);
    if (nice <= -20) return Value(2);
    if (nice <= -10) return Value(1);
    return Value(0);
  });

  r::define("FILEVERSINFO", [](Args a) { return FILEVERSINFO(arg(a, 0), arg(a, 1), arg(a, 2)); });
  r::define("GETKEYSTATE", [=](Args a) { return Value(GETKEYSTATE(xb::int_arg(a, 0))); });
  r::define("INITPLSET", [](Args) { g_code_page = "PL852"; return Value(); });
  r::define("SETENVIR", [](Args a) { return Value(SETENVIR(arg(a, 0))); });
  r::define("SETCONSATTR", [](Args) {
    // The console key is named after this program's path with every slash and backslash turned
    // into "_", for example "/opt/x/zevafk" gives "CONSOLE\_opt_x_zevafk". When that key is
    // missing, the SETMODE hook is called with 25 and 80.
    auto self = plat::process_exe(::getpid()).value_or("");
    std::string key = "CONSOLE\\" + xb::strtran(xb::strtran(self, "/", "_"), "\\", "_");
    if (!registry::key_exists(registry::Root::kCurrentUser, key)) {
      Value args[] = {Value(25), Value(80)};
      call_hook(xb::rn::SETMODE, xb::Args(args, 2));
    }
    return Value();
  });
  // The console-library routines are stubs: they answer false, nothing, or the not-loaded text.
  r::define("LOADDLLUTILS", [](Args) { return Value(false); });
  r::define("FREEDLLUTILS", [](Args) { return Value(); });
  r::define("SECDLLCALL", [](Args) { return Value(not_loaded()); });
  r::define("SETCONSSIZE", [](Args) { return Value(false); });
  r::define("SETCONSTITTLE", [](Args) { return Value(false); });
  r::define("SETCONSFULLSCREEN", [](Args) { return Value(false); });
  r::define("SHELLEXEC", [](Args) { return Value(not_loaded()); });
}

}  // namespace frame
