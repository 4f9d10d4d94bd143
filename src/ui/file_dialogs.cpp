/*
 * Path-entry versions of the save, open and folder dialogs. Each dialog is a MYALERT holding one
 * path field; while it is open, the picker key is bound to a block that runs the SZPERACZ routine
 * and writes its choice into that field. ask_file repeats the entry until the typed name is not
 * empty, not a wildcard mask and not a folder, and its accept callback takes it. The save and open
 * dialogs differ only in that callback, which completes the name and may reject it.
 * register_file_dialogs exposes the dialogs as runtime routines, copying arguments into a
 * FileDialogSpec and writing results back into by-reference arguments.
 */
#include "ui/file_dialogs.h"

#include <functional>

#include "console/console.h"
#include "console/keys.h"
#include "frame/error_texts.h"
#include "platform/clock.h"
#include "platform/handles.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using xb::Value;

// Every path value is right-padded to this width, so the field always has room for a longer path
// than the one proposed.
constexpr int kPathWidth = 250;
constexpr char kPathPicture[] = "@S60";
constexpr int kSaveFlags = 524290, kOpenFlags = 524288;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Absolute means it starts with a separator or has a drive colon as its second character, such as
// "C:DANE".
bool is_absolute(std::string_view name) {
  return !name.empty() && (is_separator(name[0]) || (name.size() >= 2 && name[1] == ':'));
}

// `name` in `folder` unless it names its own place.
std::string in_folder(const std::string& folder, const std::string& name) {
  // The separator matches the folder's own style: folder "C:\DANE" and name "X.TXT" give
  // "C:\DANE\X.TXT", while "/dane" gives "/dane/X.TXT".
  if (folder.empty() || is_absolute(name)) return name;
  std::string out = folder;
  if (!is_separator(out.back())) out += folder.find('\\') != std::string::npos ? '\\' : '/';
  return out + name;
}

// An extension is added only when the file-name part has none: with ext "TXT", "RAPORT" becomes
// "RAPORT.TXT", "RAPORT." becomes "RAPORT.TXT" without a second point, and "RAPORT.CSV" stays as
// it is.
std::string with_default_ext(const std::string& name, const std::string& ext) {
  if (ext.empty() || !plat::ext_part(plat::name_part(name)).empty()) return name;
  if (!name.empty() && name.back() == '.') return name + ext;
  return name + "." + ext;
}

// filter_index counts from 1, and an index out of range falls back to the first filter; only the
// first mask is used, so "*.XML;*.TXT" gives "*.XML".
std::string first_mask(const std::vector<FileFilter>& filters, int index) {
  if (filters.empty()) return "*.*";
  const FileFilter& f = filters[size_t(index >= 1 && index <= int(filters.size()) ? index - 1 : 0)];
  std::string mask = f.mask.substr(0, f.mask.find(';'));
  return mask.empty() ? "*.*" : mask;
}

std::string filter_line(const std::vector<FileFilter>& filters, int index) {
  if (filters.empty()) return {};
  const FileFilter& f = filters[size_t(index >= 1 && index <= int(filters.size()) ? index - 1 : 0)];
  // A label that already names its pattern ("... (*.xlsx)") is shown as it is.
  const std::string pattern = " (" + f.mask + ")";
  // The leading semicolon separates this line from the title, as semicolons separate the parts of
  // the other alert texts here.
  if (f.label.size() >= pattern.size() && f.label.ends_with(pattern)) return ";" + f.label;
  return ";" + f.label + pattern;
}

// The Polish text of a system error, as every other message names it.

// The folder the picker starts in: the folder part of the typed path when
// it exists, else the dialog's folder.
std::string picker_start(const std::string& typed, const std::string& folder) {
  std::string dir(plat::dir_part(typed));
  // A typed path that is itself an existing folder wins over its folder part.
  if (!typed.empty() && plat::dir_exists(typed)) dir = typed;
  return !dir.empty() && plat::dir_exists(dir) ? dir : folder;
}

// Runs the picker by name; answers its choice or "".
std::string run_picker(const std::string& mask, const std::string& start) {
  // With no routine of that name defined, the picker key does nothing; a non-string result also
  // counts as no choice.
  if (!xb::routines::exists("SZPERACZ")) return {};
  Value args[4] = {Value(mask), Value(start), Value(false), Value(true)};
  Value chosen = xb::routines::call("SZPERACZ", xb::Args(args, 4));
  return chosen.is_str() ? std::string(xb::alltrim(chosen.str())) : std::string();
}

struct Entry {
  std::string title, prompt, footer_mask, folder;
  bool folder_only = false;
};

// The path-entry dialog over `path` (padded to kPathWidth); the picker key
// puts the picker's choice into the field.  False on Esc.
bool run_entry(const Entry& e, const std::string& extra_line, Value& path) {
  con::Console& c = con::active_console();
  // The block holds `e` and `path` by reference, so it is usable only while this call runs; the
  // binding is undone before returning.
  xb::BlockPtr pick = xb::make_block([&](xb::Args) {
    std::string typed(xb::alltrim(path.str_or()));
    std::string chosen = run_picker(e.footer_mask, picker_start(typed, e.folder));
    if (!chosen.empty()) {
      if (e.folder_only) chosen = std::string(plat::dir_part(chosen));
      // A folder chosen for a file keeps the typed name.
      else if (is_separator(chosen.back())) chosen += std::string(plat::name_part(typed));
      path = Value(xb::padr(chosen, kPathWidth));
    }
    return Value();
  });
  // The previous binding of the key is kept and put back after the dialog, so an outer dialog
  // keeps its own picker block.
  xb::BlockPtr old = c.bindings().bind(picker_key(), pick);
  AlertGetSpec s;
  s.binding = con::ref_binding(path);
  s.name = "CFILEPATH";
  s.picture = kPathPicture;
  s.prompt = e.prompt;
  BGetPtr field = ALERTGET(s);
  std::vector<Value> args = {Value(e.title + extra_line), Value::array({Value(xb::ObjectPtr(field))}),
                             Value(xb::pl("Ctrl+↓ - wybór z folderów"))};
  // Only the answer 1 counts as accepted; any other answer, Esc included, gives false.
  const bool ok = MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 1;
  c.bindings().bind(picker_key(), old);
  return ok;
}

// A typed mask instead of a name: the picker over it.
bool picked_by_mask(const std::string& name, const Entry& e, Value& path) {
  // A name without wildcards is left to the caller. With a mask, the typed mask stays in the field
  // when the picker returns nothing, and true makes the caller show the entry again.
  if (!plat::has_wildcards(plat::name_part(name))) return false;
  std::string chosen = run_picker(std::string(plat::name_part(name)), picker_start(name, e.folder));
  path = Value(xb::padr(chosen.empty() ? name : chosen, kPathWidth));
  return true;
}

// The name must not be empty; ask_file checks that before calling it.
bool is_folder_name(const std::string& name) { return is_separator(name.back()) || plat::dir_exists(name); }

}  // namespace

int picker_key() { return con::K_CTRL_DOWN; }

std::vector<FileFilter> filters_of(const Value& v) {
  std::vector<FileFilter> out;
  if (!v.is_array()) return out;
  // Pairs whose first two items are not both strings are dropped without a message.
  auto pair = [&](const Value& p) {
    if (p.is_array() && p.items().size() >= 2 && p.items()[0].is_str() && p.items()[1].is_str())
      out.push_back({p.items()[0].str(), p.items()[1].str()});
  };
  // A string as the first item means the whole argument is one {label, mask} pair rather than a
  // list of pairs.
  if (!v.items().empty() && v.items()[0].is_str())
    pair(v);
  else
    for (const Value& p : v.items()) pair(p);
  return out;
}

namespace {

// Runs the path entry until `accept` takes the completed name (it may
// change it or ask the user); "" on Esc.
std::string ask_file(const FileDialogSpec& s, const std::function<bool(std::string&)>& accept) {
  // The picker in this entry starts from the selected filter's first mask.
  const Entry e{s.title, "Plik: ", first_mask(s.filters, s.filter_index), s.folder};
  Value path(xb::padr(in_folder(s.folder, std::string(xb::alltrim(s.name))), kPathWidth));
  for (;;) {
    if (!run_entry(e, filter_line(s.filters, s.filter_index), path)) return {};
    std::string name(xb::alltrim(path.str_or()));
    // An empty entry and a wildcard mask both show the dialog again instead of returning.
    if (name.empty() || picked_by_mask(name, e, path)) continue;
    name = in_folder(s.folder, name);
    if (is_folder_name(name)) {
      alert(xb::pl("Podaj nazwę pliku w folderze: ") + name);
      continue;
    }
    // The completed name goes back into the field even when it is rejected, so the next round
    // shows the extension that was added.
    const bool taken = accept(name);
    path = Value(xb::padr(name, kPathWidth));
    if (taken) return name;
  }
}

}  // namespace

std::string WIN_GETSAVEFILENAME(FileDialogSpec s) {
  if (s.title.empty()) s.title = xb::pl("Wybierz docelowy katalog i nazwę pliku");
  if (s.filters.empty()) s.filters = {{"Wszystkie pliki", "*.*"}};
  if (s.flags < 0) s.flags = kSaveFlags;
  return ask_file(s, [&s](std::string& name) {
    name = with_default_ext(name, s.default_ext);
    // The overwrite question is asked only when the flag is set; any answer other than "Tak" (1)
    // sends the user back to the entry.
    if ((s.flags & kOverwritePrompt) && plat::file_exists(name) &&
        alert(xb::pl("Zbiór ") + name + xb::pl(" już istnieje.;Zastąpić go?"), {"Tak", "Nie"}) != 1)
      return false;
    // The write check applies whether or not the file already exists.
    if (int err = plat::write_access_error(name); err != 0) {
      alert(xb::pl("Brak dostępu do zbioru: ") + name + ";" + frame::system_error_text(err));
      return false;
    }
    return true;
  });
}

std::string WIN_GETOPENFILENAME(FileDialogSpec s) {
  if (s.title.empty()) s.title = "Wybierz plik";
  if (s.filters.empty()) s.filters = {{"Wszystkie pliki", "*.*"}};
  if (s.flags < 0) s.flags = kOpenFlags;
  return ask_file(s, [&s](std::string& name) {
    // The default extension is tried only when the name as typed does not exist, so an existing
    // "DANE" without an extension is kept as it is.
    if (!plat::file_exists(name)) name = with_default_ext(name, s.default_ext);
    if ((s.flags & kFileMustExist) && !plat::file_exists(name)) {
      alert(xb::pl("Brak zbioru: ") + name);
      return false;
    }
    return true;
  });
}

std::string WIN_BROWSEFORFOLDER(const std::string& title, int, const std::string&, const std::string& initial) {
  const Entry e{title.empty() ? std::string("Wybierz folder") : title, "Folder: ", "*.*", initial, true};
  Value path(xb::padr(initial, kPathWidth));
  for (;;) {
    if (!run_entry(e, "", path)) return {};
    // Trailing separators are removed except where one follows a drive colon or is the only
    // character: "C:\DANE\" gives "C:\DANE", while "C:\" and "/" stay as they are.
    std::string folder(xb::alltrim(path.str_or()));
    while (folder.size() > 1 && is_separator(folder.back()) && folder[folder.size() - 2] != ':') folder.pop_back();
    if (folder.empty()) continue;
    if (!plat::dir_exists(folder)) {
      alert(xb::pl("Brak folderu: ") + folder);
      continue;
    }
    return folder;
  }
}

std::string automatic_file_name() {
  const plat::LocalTime t = plat::local_now();
  // Eight characters plus the terminator fit in 16; for example, 5 March at 14:07:38 gives
  // "C0514073".
  char name[16];
  std::snprintf(name, sizeof name, "%c%02d%02d%02d%d", char('A' + (t.month - 1) % 12), t.day % 100, t.hour % 100,
                t.minute % 100, (t.second / 10) % 10);
  return name;
}

bool WIN_OPENSAVEFILE(int* handle, std::string* name, FileDialogSpec spec, bool automatic_name) {
  if (automatic_name) spec.name = automatic_file_name();
  const std::string chosen = WIN_GETSAVEFILENAME(std::move(spec));
  if (chosen.empty()) return false;
  const std::string host = plat::resolve(chosen);
  int fd = -1;
  // The file is opened in truncate mode, so an existing file is emptied; on failure neither output
  // is touched.
  if (const plat::Status st = plat::handles().open(host, plat::OpenMode::kTruncate, &fd); !st) {
    alert(xb::pl("Brak dostępu do zbioru: ") + chosen + ";" + frame::system_error_text(st.err()));
    return false;
  }
  *handle = fd;
  *name = chosen;
  return true;
}

void register_file_dialogs() {
  namespace r = xb::routines;
  // The six spec arguments follow in a fixed order from `first`: title, filters, flags, folder,
  // default extension and filter index.
  auto spec_of = [](xb::Args a, size_t first) {
    FileDialogSpec s;
    s.title = xb::arg(a, first).str_or();
    s.filters = filters_of(xb::arg(a, first + 1));
    // A non-numeric flags argument becomes -1, so each dialog applies its own default flags.
    s.flags = xb::arg(a, first + 2).is_num() ? int(a[first + 2].num()) : -1;
    s.folder = xb::arg(a, first + 3).str_or();
    s.default_ext = xb::arg(a, first + 4).str_or();
    s.filter_index = xb::arg(a, first + 5).is_num() ? int(a[first + 5].num()) : 1;
    return s;
  };
  r::define("WIN_GETSAVEFILENAME", [spec_of](xb::Args a) {
    FileDialogSpec s = spec_of(a, 1);
    s.name = xb::arg(a, 0).str_or();
    return Value(WIN_GETSAVEFILENAME(std::move(s)));
  });
  r::define("WIN_GETOPENFILENAME", [spec_of](xb::Args a) {
    FileDialogSpec s = spec_of(a, 1);
    s.name = xb::arg(a, 0).str_or();
    std::string chosen = WIN_GETOPENFILENAME(std::move(s));
    if (!a.empty() && !chosen.empty()) a[0] = Value(chosen);  // the name buffer by reference
    return Value(chosen);
  });
  r::define("WIN_BROWSEFORFOLDER", [](xb::Args a) {
    return Value(WIN_BROWSEFORFOLDER(xb::arg(a, 0).str_or(), xb::int_arg(a, 1), xb::arg(a, 2).str_or(),
                                     xb::arg(a, 3).str_or()));
  });
  r::define("WIN_OPENSAVEFILE", [spec_of](xb::Args a) {
    // Arguments 0 and 1 are the handle and name by reference, so the spec occupies arguments 2 to
    // 7 and the automatic-name flag is argument 8.
    FileDialogSpec s = spec_of(a, 2);
    int handle = -1;
    std::string name;
    // The by-reference arguments are written only on success and only when both were passed.
    const bool ok = WIN_OPENSAVEFILE(&handle, &name, std::move(s), xb::arg(a, 8).bool_or(false));
    if (ok && a.size() > 1) {
      a[0] = Value(handle);
      a[1] = Value(name);
    }
    return Value(ok);
  });
}

}  // namespace ui
