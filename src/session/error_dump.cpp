/*
 * Builds a plain-text error report, every line ending in CR LF, from nine blocks in a fixed order:
 * company lines and rights, the error with system details, its arguments, the logged users, the
 * call stack, the open tables, the environment, a text copy of the screen and a registry subtree.
 * Each block writes into its own buffer and is appended only when it finishes without an error, so
 * a failing block drops just its own lines. Arguments are masked when the failing operation or a
 * routine on the stack looks secret by name, or when they equal held statistics credentials.
 * Registry keys and values that look like passwords or mail settings are skipped.
 */
#include "session/error_dump.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "console/console.h"
#include "frame/error_texts.h"
#include "session/data_set.h"
#include "session/logged_users.h"
#include "session/starter.h"
#include "session/users.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "tables/areas.h"
#include "tables/table_services.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Value;

// Root of the current-user registry subtree listed in the ninth block.
constexpr char kRegistryRoot[] = "Software\\ZUREREZ";
// Written in place of a masked value; the type label before it stays visible.
constexpr char kMasked[] = "********";

class Dump {
 public:
  // Every line ends in CR LF, whatever the platform.
  void line(std::string_view text) {
    out_.append(text);
    out_ += "\r\n";
  }
  void separator() { line(std::string(70, '*')); }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// Zero-pads the time fields: 7 gives "07", while 100 or more is not cut.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string text_of(xb::RoutineName routine) {
  // An undefined routine gives an empty text, so the module and version lines still appear with
  // blanks.
  if (!xb::routines::exists(routine)) return {};
  return xb::routines::call(routine).str_or();
}

std::string upper(std::string_view s) {
  std::string u(s);
  // Each byte goes through unsigned char so codes above 127 are valid arguments to toupper.
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool contains_any(std::string_view upper_text, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts)
    if (upper_text.find(p) != std::string_view::npos) return true;
  return false;
}

// Thousands separated by commas, no leading blanks ("9,999,999,999").
std::string grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Example: 1234567 puts a comma before indexes 1 and 4, where the digits left are a multiple
    // of three, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// 1. Information: company lines and the user's rights level.
void information(Dump& d) {
  d.separator();
  for (int i = 7; i <= 9; ++i) {
    std::string company(xb::rtrim(SETDRVRPAR(Value(i)).str_or()));
    // The first company line is always written, even when empty; the other two only when not
    // blank.
    if (i == 7 || !company.empty()) d.line(company);
  }
  d.line("Uprawnienia:" + std::to_string(user_level_in(USER_SYSTEM())));
}

std::string severity_word(int severity) {
  switch (severity) {
    case xb::kWarning: return "Warning";
    case xb::kError: return "Error";
    case xb::kCatastrophic: return "Catastrophic Error";
    default: return "Condition";
  }
}

std::string compiler_text() {
#if defined(__clang__)
  return "clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return "C++";
#endif
}

// 2. The error, with the system block.
void error_block(Dump& d, const xb::Error& e) {
  d.separator();
  plat::LocalTime t = plat::local_now();
  d.line("Compiler:    " + compiler_text());
  // The date comes from the xbase date and format, the time from a separate platform clock read.
  d.line("Date:        " + xb::dtoc(xb::today()) + " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second));
  d.line("Module:      " + text_of(xb::rn::GCFGNS) + "/" + text_of(xb::rn::GCFGNSS) + "/" + text_of(xb::rn::GCFGNSSS));
  d.line("Mod.version: " + text_of(xb::rn::GCFGINTERNAL) + " " + text_of(xb::rn::GCFGDATETIME));
  d.line("Lib.version: " + text_of(xb::rn::GCFGLIBINTERNAL) + " " + text_of(xb::rn::GCFGLIBDATETIME));
  d.line("Severity:    " + severity_word(e.severity));
  d.line("Subsystem:   " + e.subsystem);
  d.line("subCode:     " + std::to_string(e.sub_code));
  d.line("genCode:     " + std::to_string(e.gen_code));
  // A filename is preceded by one extra blank.
  d.line("fileName:    " + (e.filename.empty() ? std::string() : " " + e.filename));
  d.line("osCode:      " + std::to_string(e.os_code) + " " + frame::ERRDOSDESC(Value(e.os_code)));
  d.separator();
  // No Windows here: the kernel's own numbers and name stand in for the
  // Windows version and its name.
  plat::KernelVersion k = plat::kernel_version();
  char version[32];
  // Each figure is taken modulo 100 so it fits its two-column field.
  std::snprintf(version, sizeof version, "Major: %2d Minor: %2d", k.major % 100, k.minor % 100);
  d.line(version);
  if (!k.name.empty()) d.line(k.name + " " + k.release);
  // Only an answer of 1 prints 64-bit; anything else prints 32-bit.
  d.line(GETARCHOS() == 1 ? "64-bity" : "32-bity");
  d.separator();
  d.line("Desctiption: " + e.description);
  d.line("Operation:   " + e.operation);
}

bool masked_call(const xb::Error& e) {
  // Masking covers the whole call when its operation or any routine on the stack looks secret by
  // name.
  if (secret_routine(e.operation)) return true;
  return std::any_of(e.call_stack.begin(), e.call_stack.end(), [](const std::string& n) { return secret_routine(n); });
}

// The statistics service's login and password, when the run holds them.
bool statistics_secret(const Value& v) {
  // A blank argument is never taken for a credential.
  if (!v.is_str() || xb::blank_text(v.str())) return false;
  for (const char* name : {"IDOLOG", "IDOPSW"}) {
    const Value* held = xb::memvar::find(name);
    // Both sides are trimmed, so padding differences still match.
    if (held && held->is_str() && xb::alltrim(held->str()) == xb::alltrim(v.str())) return true;
  }
  return false;
}

std::string argument_text(const Value& v, bool masked) {
  auto shown = [&](std::string clear) { return masked ? std::string(kMasked) : clear; };
  switch (v.type()) {
    case xb::Type::Nil: return "       NIL";
    case xb::Type::Array: return "     Array  (" + std::to_string(v.items().size()) + ")";
    case xb::Type::Block: return "     Block";
    case xb::Type::Str:
      // Strings are cut to 40 characters; masking replaces the cut value as a whole.
      return (v.is_memo() ? "      Memo: " : " Character: ") + shown(xb::left(v.str(), 40));
    case xb::Type::Date: return "      Date: " + shown(xb::dtos(v.date()));
    // A masked logical shows '?' instead of T or F.
    case xb::Type::Bool: return std::string("   Logical  (.") + (masked ? '?' : v.boolean() ? 'T' : 'F') + ")";
    case xb::Type::Num: return "   Numeric: " + shown(std::string(xb::alltrim(xb::str(v.number()))));
    case xb::Type::Object: return "    Object: " + v.object()->class_name();
  }
  return "   Unknown";
}

// 3. Arguments.
void arguments(Dump& d, const xb::Error& e) {
  // Without arguments only a separator is written; with them the list follows the error block
  // directly, with no separator.
  if (e.args.empty()) {
    d.separator();
    return;
  }
  bool masked = masked_call(e);
  d.line("Arguments:");
  for (size_t i = 0; i < e.args.size(); ++i) {
    // Numbered from 1, right-aligned in 10 columns; a single argument is masked when it equals a
    // held credential even if the call is not secret.
    d.line(xb::padl(std::to_string(i + 1), 10) + argument_text(e.args[i], masked || statistics_secret(e.args[i])));
  }
}

// 4. The users logged in.
void users(Dump& d) {
  d.separator();
  d.line(xb::pl("Pracujący użytkownicy:"));
  Value list;
  // The dump is written for another error: a list that cannot be read is left out.
  (void)xb::guarded([&] { list = AKTUZ(true); });
  if (list.is_array())
    for (const Value& u : list.items()) {
      // Entries that are not arrays of at least three items are skipped; the first three are
      // joined with '*'.
      if (!u.is_array() || u.items().size() < 3) continue;
      d.line(u.items()[0].str_or() + "*" + u.items()[1].str_or() + "*" + u.items()[2].str_or());
    }
  d.separator();
}

// 5. The call stack, from the routine where the error arose outwards.  The
// routines of this system carry no source lines: the line is 0.
void call_stack(Dump& d, const xb::Error& e) {
  if (e.call_stack.empty()) {
    d.separator();
    return;
  }
  d.line("CallStack:");
  for (size_t i = 0; i < e.call_stack.size(); ++i) {
    // Index from 0 in 3 columns, name padded to 12, then the fixed "(0)" line field padded to 6.
    d.line(xb::padl(std::to_string(i), 3) + ". " + xb::padr(e.call_stack[i], 12) + xb::padr("(0)", 6));
  }
}

// 6. The tables open.
void tables_open(Dump& d) {
  d.separator();
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // Without installed work areas only the heading appears, with current shown as 0.
  d.line("Databases:    (current: " + std::to_string(areas ? areas->selected() : 0) + ")");
  if (!areas) return;
  // Areas 1 to 512 are probed; an area that yields an empty line is left out.
  for (int n = 1; n <= 512; ++n) {
    std::string l = tables::area_line(n);
    if (!l.empty()) d.line(l);
  }
}

// 7. The environment.
void environment(Dump& d, const DumpScene& scene) {
  d.separator();
  char cwd[4096];
  // A failed getcwd gives an empty directory.
  d.line("curDir:      " + plat::program_names(::getcwd(cwd, sizeof cwd) ? cwd : ""));
  d.line("diskSpace:   " + grouped(tables::DISKFREE()));
  auto m = plat::memory_figures();
  auto p = plat::process_memory();
  // Five figures separated by '/': available memory and largest block, then the process's size,
  // resident and peak, each in KB and 0 when not known.
  d.line("Memory:      " + std::to_string(m ? m->available_kb : 0) + "/" + std::to_string(m ? m->largest_block_kb : 0) +
         "/" + std::to_string(p ? p->size_kb : 0) + "/" + std::to_string(p ? p->resident_kb : 0) + "/" +
         std::to_string(p ? p->peak_kb : 0));
  d.line("canOpen:     " + std::to_string(tables::FILES()));
  d.line("lastKey:     " + std::to_string(scene.last_key));
  d.line("cursorPos:   " + std::to_string(scene.row) + "," + std::to_string(scene.col));
}

// 8. The screen.
void screen(Dump& d, const DumpScene& scene) {
  d.separator();
  for (int r = 0; r < scene.screen.rows(); ++r) {
    std::string row;
    // Only each cell's character is copied; attributes are dropped.
    for (int c = 0; c < scene.screen.cols(); ++c) row += char(scene.screen.at(r, c).ch);
    d.line(row);
  }
}

void registry_key(Dump& d, const std::string& key) {
  d.line("HKEY_CURRENT_USER\\" + key);
  // Names that cannot be listed give no lines; a value that cannot be read prints '?'.
  if (auto names = plat::registry::value_names(plat::registry::Root::kCurrentUser, key))
    for (const std::string& name : *names) {
      if (registry_hidden(key, name)) continue;
      auto v = plat::registry::get_value(plat::registry::Root::kCurrentUser, key, name);
      d.line(name + "=" + (v ? *v : std::string("?")));
    }
  if (auto subs = plat::registry::subkeys(plat::registry::Root::kCurrentUser, key))
    for (const std::string& sub : *subs) {
      std::string path = key + "\\" + sub;
      // A hidden subkey is skipped with its whole subtree; every other subkey is listed
      // recursively.
      if (!registry_hidden(path, {})) registry_key(d, path);
    }
}

// 9. The registry.
void registry(Dump& d) {
  d.separator();
  d.line("Rjestr");
  // When the root key is absent only the heading is written.
  if (plat::registry::key_exists(plat::registry::Root::kCurrentUser, kRegistryRoot)) registry_key(d, kRegistryRoot);
}

// Runs one block; a block that fails leaves itself out, not the dump.
void block(Dump& d, const std::function<void(Dump&)>& build) {
  Dump part;
  std::optional<xb::Error> failed;
  try {
    // guarded reports an xbase error as a value; ProgramEnd is rethrown so the dump never swallows
    // the program's end, and other standard exceptions drop the block.
    failed = xb::guarded([&] { build(part); });
  } catch (const xb::ProgramEnd&) {
    throw;
  } catch (const std::exception&) {
    return;
  }
  // A failed block's partial lines are discarded.
  if (!failed) d.text() += part.text();
}

}  // namespace

bool secret_routine(std::string_view name) {
  std::string u = upper(name);
  // Matched on the uppercased name, so any spelling case counts, and each word matches anywhere
  // inside the name.
  if (contains_any(u, {"PASS", "PASWD", "PSW", "HASL", "MAIL", "CHKSUM"})) return true;
  static constexpr std::string_view kNamed[] = {"H_CHECK", "H_SETGET", "UZYTKOWNIK", "SETUSERH", "S2A",
                                                "SETADRESS", "SETSERVEROUT", "SETOUT", "SETPORT", "SETTRACE",
                                                "REGADDUSER", "REGREADUSER"};
  // The listed names must match the whole name.
  return std::find(std::begin(kNamed), std::end(kNamed), u) != std::end(kNamed);
}

bool registry_hidden(std::string_view key, std::string_view name) {
  std::string k = upper(key);
  std::vector<std::string_view> parts;
  // Splits the uppercased key at backslashes: "A\MAILX\B" gives A, MAILX and B; a doubled or
  // trailing backslash adds an empty part.
  for (size_t from = 0;;) {
    size_t slash = k.find('\\', from);
    parts.push_back(std::string_view(k).substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  for (std::string_view p : parts)
    if (p.substr(0, 4) == "MAIL") return true;
  // An empty name asks about the key alone.
  if (name.empty()) return false;
  std::string n = upper(name);
  // A value named DATA directly under a key whose last part is USERS is hidden.
  if (!parts.empty() && parts.back() == "USERS" && n == "DATA") return true;
  return contains_any(n, {"PASS", "PSW", "HASL"});
}

DumpScene current_scene() {
  DumpScene s;
  // Without an active console the scene keeps its defaults.
  if (!con::has_active_console()) return s;
  con::Console& c = con::active_console();
  s.last_key = c.last_key();
  s.row = c.row();
  s.col = c.col();
  s.screen = c.screen();
  return s;
}

std::string error_dump(const xb::Error& e, const DumpScene& scene) {
  Dump d;
  // The call order fixes the report's layout; each block writes its own separators.
  block(d, information);
  block(d, [&](Dump& p) { error_block(p, e); });
  block(d, [&](Dump& p) { arguments(p, e); });
  block(d, users);
  block(d, [&](Dump& p) { call_stack(p, e); });
  block(d, tables_open);
  block(d, [&](Dump& p) { environment(p, scene); });
  block(d, [&](Dump& p) { screen(p, scene); });
  block(d, registry);
  return d.text();
}

}  // namespace session
