/*
 * Provides the module's path helpers as routines: normalising trailing backslashes, testing
 * folders and drives, splitting paths into parts, building .MEM file names from the GCFGNS symbol,
 * and checking file or folder names typed into the active input field. Paths use backslashes and
 * drive letters, and plat::resolve and the plat file calls take them in that form. The field
 * checks read the active field's value, write the normalised name back padded to at least its old
 * width, and report problems through the KOMENT hook.
 */
#include "frame/path_services.h"

#include <unistd.h>

#include <memory>

#include "console/widgets/get_field.h"
#include "frame/internal/services.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

using xb::Value;

std::string trimmed(std::string_view s) { return std::string(xb::alltrim(s)); }

// Creates a new file exclusively; with `keep` false deletes it again.
bool create_probe(const std::string& name, bool keep) {
  std::string host = plat::resolve(name);
  std::unique_ptr<plat::File> f;
  // kCreateNew fails when the file already exists, so the probe returns false before it could
  // remove an existing file.
  if (!plat::fs().open(host, plat::OpenMode::kCreateNew, &f)) return false;
  f.reset();
  return keep || plat::fs().remove(host).is_ok();
}

std::string symbol_name(std::string_view tail) {
  // The symbol plus the tail, cut to 8 characters: symbol "AB" gives "ABDEF" and symbol "ABCDEFG"
  // gives "ABCDEFGD".
  return xb::left(call_hook("GCFGNS").str_or() + std::string(tail), 8);
}

}  // namespace

std::string PATHSLASH(std::string_view path) {
  std::string p = trimmed(path);
  // An empty path stays empty, and a drive such as "C:" gets no backslash.
  if (p.empty() || p.back() == '\\' || p.back() == ':') return p;
  return p + "\\";
}

std::string PATHNOTSLASH(std::string_view path) {
  std::string p = trimmed(path);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

bool PATHEXIST(std::string_view path) {
  std::string p = trimmed(path);
  // An empty path counts as existing.
  if (p.empty()) return true;
  std::string drive;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    p = p.substr(2);
  }
  if (p.size() > 1 && p.back() == '\\') p.pop_back();
  // A bare drive or root is tested as that drive's root: "C:" becomes "C:\" and "C:\DATA\" becomes
  // "C:\DATA".
  if (p.empty()) p = drive.empty() ? "." : "\\";
  return plat::dir_exists(drive + p);
}

bool PATHACCESIBLE(std::string_view folder) {
  plat::LocalTime t = plat::local_now();
  long secs = t.hour * 3600L + t.minute * 60L + t.second;
  // Seconds since midnight plus the process id name the probe, for example "$1234_45296.TMP" at
  // 12:34:56 (12*3600 + 34*60 + 56 = 45296).
  std::string name = PATHSLASH(folder) + "$" + std::to_string(::getpid()) + "_" + std::to_string(secs) + ".TMP";
  return create_probe(name, false);
}

bool PATHPREPARE(std::string_view path) {
  std::string p = trimmed(path);
  size_t last = p.find_last_of('\\');
  // A name with no backslash, or only a leading one, needs no folder.
  if (last == std::string::npos || last == 0) return true;
  std::string folder = p.substr(0, last);
  // A file directly under a drive, such as "C:\FILE", needs no folder either.
  if (folder.size() == 2 && folder[1] == ':') return true;
  // Only the folder part of the path, up to its last backslash, is passed to make_dir.
  return plat::make_dir(folder).is_ok();
}

bool ISREADABLE(const Value& drive) {
  // With no text argument the drive is C; any letter up to 'B' answers false.
  char letter = drive.is_str() && !drive.str().empty() ? xb::pl_upper(drive.str()[0]) : 'C';
  if (letter <= 'B') return false;
  return plat::dir_exists(std::string(1, letter) + ":\\");
}

std::vector<std::string> PATHTODIR(std::string_view path) {
  std::vector<std::string> parts;
  std::string p(path);
  bool lead = !p.empty() && p[0] == '\\';
  size_t start = lead ? 1 : 0;
  while (start <= p.size()) {
    size_t next = p.find('\\', start);
    std::string part = p.substr(start, next == std::string::npos ? std::string::npos : next - start);
    // Empty parts from doubled or trailing backslashes are dropped; the first part keeps its
    // leading backslash, so a rooted path stays recognisable.
    if (!part.empty()) parts.push_back(parts.empty() && lead ? "\\" + part : part);
    if (next == std::string::npos) break;
    start = next + 1;
  }
  // The parts come out last first: "\QZ\INSTAL\W.INI" gives {"W.INI", "INSTAL", "\QZ"}.
  return {parts.rbegin(), parts.rend()};
}

std::string EXTRACTPATH(std::string_view path) {
  std::vector<std::string> parts = PATHTODIR(path);
  std::string out;
  // The parts are rebuilt from the outermost one and index 0, the file, is skipped: {"W.INI",
  // "INSTAL", "\QZ"} gives "\QZ\INSTAL\".
  for (size_t i = parts.size(); i-- > 1;) out += parts[i] + "\\";
  return out;
}

std::string EXTRACTFILE(std::string_view path) {
  std::vector<std::string> parts = PATHTODIR(path);
  return parts.empty() ? std::string() : parts.front();
}

Value EXTRACTNAME(const Value& name) {
  if (!name.is_str()) return Value("");
  const std::string& s = name.str();
  // The name is cut at the first dot, so "A.B.C" gives "A", while EXTRACTEXT cuts at the last dot
  // and gives "C".
  return Value(s.substr(0, s.find('.')));
}

Value EXTRACTEXT(const Value& name) {
  if (!name.is_str()) return Value("");
  const std::string& s = name.str();
  size_t dot = s.rfind('.');
  return Value(dot == std::string::npos ? std::string() : s.substr(dot + 1));
}

Value PATHFILE(const Value& folder, const Value& file, bool add_slash) {
  if (!folder.is_str() || !file.is_str()) return {};
  return Value((add_slash ? PATHSLASH(folder.str()) : folder.str()) + file.str());
}

Value CHKGENFNAME(const Value& text, const Value& replacement) {
  if (!text.is_str() || text.str().empty()) return Value("");
  char with = replacement.is_str() && !replacement.str().empty() ? replacement.str()[0] : '_';
  std::string out = text.str();
  for (char& c : out)
    if (std::string_view("*?/\\:<>|\"").find(c) != std::string_view::npos) c = with;
  return Value(out);
}

std::string PATHDEF() { return symbol_name("DEF") + ".MEM"; }

std::string PATHDIR(const Value& n) {
  // 0 or a non-number gives extension MEM; any other number gives three digits, so 7 gives symbol
  // + "DIR.007".
  int k = n.is_num() ? int(n.num()) : 0;
  return symbol_name("DIR") + "." + (k == 0 ? std::string("MEM") : xb::strzero(k, 3));
}

std::string PATHPASW() {
  const Value* dir = xb::memvar::find("DIRSYS");
  // Without a text DIRSYS variable the name has no folder in front.
  std::string folder = dir && dir->is_str() ? dir->str() : std::string();
  return folder + symbol_name("PASW") + ".MEM";
}

std::string PATHMEM(const Value& path_key) {
  Value args[] = {path_key, Value(false)};
  // SETDRVRPATH is called with the key and false, and its trimmed text answer is the folder.
  std::string folder = trimmed(call_hook(xb::rn::SETDRVRPATH, xb::Args(args, 2)).str_or());
  return PATHSLASH(folder) + symbol_name("MEM") + ".MEM";
}

// Return codes: 0 accepted, 1 empty but required, 2 holds a wildcard, 3 cannot be created, 4
// missing. The trimmed name, with its extension when one is added, is left in `name`.
int check_file_name(std::string& name, const std::string& ext, bool required, int mode) {
  name = trimmed(name);
  if (name.empty()) return required ? 1 : 0;
  if (name.find_first_of("*?") != std::string::npos) return 2;
  Value args[] = {Value(name), Value(ext)};
  if (!ext.empty()) {
    call_hook(xb::rn::EXTENSION, xb::Args(args, 2));  // adds the extension (tables layer)
    name = args[0].str_or(name);
  }
  bool exists = plat::file_exists(name);
  switch (mode) {
    // Mode 1 checks that the file could be created and removes the probe, mode 3 creates it and
    // keeps it, mode 2 requires it to exist, and any other mode accepts the name.
    case 1: return exists || create_probe(name, false) ? 0 : 3;
    case 2: return exists ? 0 : 4;
    case 3: return exists || create_probe(name, true) ? 0 : 3;
    default: return 0;
  }
}

namespace {

void koment(const std::string& text) {
  Value v(text);
  call_hook(xb::rn::KOMENT, xb::Args(&v, 1));
}

std::shared_ptr<con::GetField> active_field() {
  Value g = call_hook(xb::rn::GETACTIVE);
  return g.is_object() ? std::dynamic_pointer_cast<con::GetField>(g.object()) : nullptr;
}

bool VALIDFILE(const std::string& ext, bool required, int mode) {
  auto g = active_field();
  if (!g) return true;
  std::string raw = g->value().str_or();
  std::string name = raw;
  // Mode 3 is checked as mode 0, so no file is ever created while a field is being checked.
  int code = check_file_name(name, ext, required, mode == 3 ? 0 : mode);
  switch (code) {
    case 1: koment(xb::pl("Nazwa zbioru nie może być pusta")); return false;
    case 2: koment(xb::pl("Nazwa zbioru nie może zawierać znaków \"*\" i \"?\" !!!")); return false;
    default: break;
  }
  if (!name.empty()) {
    // The name is written back padded to at least the field's old length, so the buffer keeps its
    // width.
    g->var_put(Value(xb::padr(name, long(std::max(raw.size(), name.size())))));
    g->update_buffer();
  }
  // Codes 3 and 4 can come only from modes 1 and 2; the corrected name is written back before
  // either is reported.
  if (code == 4) {
    koment("Brak zbioru " + name);
    return false;
  }
  if (code == 3) {
    koment(xb::pl("Utworzenie zbioru ") + name + xb::pl(" nie jest możliwe!!!"));
    return false;
  }
  // An accepted name clears any earlier message.
  koment("");
  return true;
}

bool SPR_SC(bool check_access) {
  auto g = active_field();
  if (!g) return true;
  std::string raw = g->value().str_or();
  // The folder is written back ending in a backslash whether or not access is then checked.
  std::string folder = PATHSLASH(raw);
  g->var_put(Value(xb::padr(folder, long(std::max(raw.size(), folder.size())))));
  g->update_buffer();
  if (check_access && !PATHACCESIBLE(folder)) {
    koment(xb::pl("Brak dostępu do katalogu: ") + folder);
    return false;
  }
  return true;
}

}  // namespace

void register_path_services() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("PATHSLASH", [=](Args a) { return Value(PATHSLASH(xb::str_arg(a, 0))); });
  r::define("SPRSCIEZKA", [=](Args a) { return Value(PATHSLASH(xb::str_arg(a, 0))); });
  r::define("PATHNOTSLASH", [=](Args a) { return Value(PATHNOTSLASH(xb::str_arg(a, 0))); });
  r::define("PATHEXIST", [=](Args a) { return Value(PATHEXIST(xb::str_arg(a, 0))); });
  r::define("PATHACCESIBLE", [=](Args a) { return Value(PATHACCESIBLE(xb::str_arg(a, 0))); });
  r::define("PATH_EXIST", [=](Args a) { return Value(PATHACCESIBLE(xb::str_arg(a, 0))); });
  r::define("PATHPREPARE", [=](Args a) { return Value(PATHPREPARE(xb::str_arg(a, 0))); });
  // Always answers true, whatever the argument.
  r::define("ISWRITEABLE", [](Args) { return Value(true); });
  r::define("ISREADABLE", [](Args a) { return Value(ISREADABLE(arg(a, 0))); });
  r::define("PATHTODIR", [=](Args a) {
    std::vector<Value> items;
    for (auto& p : PATHTODIR(xb::str_arg(a, 0))) items.emplace_back(p);
    return Value::array(std::move(items));
  });
  r::define("EXTRACTPATH", [=](Args a) { return Value(EXTRACTPATH(xb::str_arg(a, 0))); });
  r::define("EXTRACTFILE", [=](Args a) { return Value(EXTRACTFILE(xb::str_arg(a, 0))); });
  r::define("EXTRACTNAME", [](Args a) { return EXTRACTNAME(arg(a, 0)); });
  r::define("EXTRACTEXT", [](Args a) { return EXTRACTEXT(arg(a, 0)); });
  r::define("PATHFILE", [](Args a) { return PATHFILE(arg(a, 0), arg(a, 1), arg(a, 2).bool_or()); });
  r::define("CHKGENFNAME", [](Args a) { return CHKGENFNAME(arg(a, 0), arg(a, 1)); });
  r::define("PATHDEF", [](Args) { return Value(PATHDEF()); });
  r::define("PATHDIR", [](Args a) { return Value(PATHDIR(arg(a, 0))); });
  r::define("PATHPASW", [](Args) { return Value(PATHPASW()); });
  r::define("PATHMEM", [](Args a) { return Value(PATHMEM(arg(a, 0))); });
  r::define("NEWVALIDFILE", [=](Args a) {
    auto g = active_field();
    std::string name = g ? g->value().str_or() : std::string();
    // Answers the numeric code instead of a logical value, shows no message and leaves the field
    // unchanged.
    return Value(check_file_name(name, xb::str_arg(a, 0), arg(a, 1).bool_or(), int(arg(a, 2).num_or())));
  });
  r::define("VALIDFILE", [=](Args a) {
    return Value(VALIDFILE(xb::str_arg(a, 0), arg(a, 1).bool_or(), int(arg(a, 2).num_or())));
  });
  r::define("SPR_SC", [](Args a) { return Value(SPR_SC(arg(a, 0).bool_or())); });
}

}  // namespace frame
