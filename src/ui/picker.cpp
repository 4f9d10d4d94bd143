// The folder-and-file picker.  The folder walked is always a folder from
// the host root ending in "/", in the program's form (platform/paths.h);
// the last folder chosen is module state of the toolkit.
#include "ui/picker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/paths.h"
#include "ui/alert.h"
#include "ui/internal/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace ui {
namespace {

// The folder of the last answer, kept for a later call with use_last; it starts empty, so the
// first such call uses the start folder.
std::string& last_folder() {
  static std::string folder;
  return folder;
}

// Every folder the picker keeps ends in "/"; "" becomes "/".
std::string with_slash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// When the working folder cannot be read, the picker falls back to the root "/".
std::string current_folder() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return with_slash(ec ? std::string("/") : plat::program_names(p.string()));
}

// A failed stat counts as not a folder.
bool is_host_folder(const std::string& host) {
  plat::FileInfo info;
  return plat::fs().stat(host, &info).is_ok() && info.is_dir;
}

bool is_folder(const std::string& folder) { return is_host_folder(plat::resolve(folder)); }

// "/a/b/" -> "/a/"; "/" stays.
std::string parent_of(const std::string& folder) {
  if (folder.size() <= 1) return "/";
  // Searching from size() - 2 skips the trailing "/" so the cut lands on the separator before the
  // last name.
  size_t cut = folder.rfind('/', folder.size() - 2);
  return cut == std::string::npos ? std::string("/") : folder.substr(0, cut + 1);
}

// Names in the picker's order: case aside, in the collation of the system.
bool name_before(const PickerEntry& a, const PickerEntry& b) {
  // Names equal apart from case are ordered by their bytes, so the order does not depend on the
  // input order.
  const int c = xb::pl_compare(xb::pl_upper(a.name), xb::pl_upper(b.name));
  return c != 0 ? c < 0 : a.name < b.name;
}

}  // namespace

std::string picker_folder(std::string_view start) {
  if (start.empty()) return current_folder();
  std::string host = plat::resolve(start);
  if (host.empty()) return current_folder();
  // A relative host path is taken from the current folder. Any empty resolution or non-folder
  // falls back to the current folder.
  if (host.front() != '/') host = plat::resolve(current_folder()) + host;
  // "a/./b/../c" written by a caller: the folder it names.
  std::string normal = std::filesystem::path(host).lexically_normal().string();
  if (!is_host_folder(normal)) return current_folder();
  return with_slash(plat::program_names(normal));
}

std::vector<PickerEntry> picker_entries(const std::string& folder, std::string_view mask) {
  const std::string m = mask.empty() ? std::string("*.*") : std::string(mask);
  std::vector<std::string> names;
  std::vector<PickerEntry> out;
  const std::string host = with_slash(plat::resolve(folder));
  // A folder that cannot be listed shows only "..", or nothing at the root.
  if (!plat::fs().list(host, &names).is_ok()) names.clear();
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    const bool dir = is_host_folder(host + n);
    std::string shown = plat::program_name(n);
    // Folders bypass the mask; files are matched on their program-form name, the one shown.
    if (dir || plat::wild_match(m, shown)) out.push_back({std::move(shown), dir});
  }
  std::sort(out.begin(), out.end(), name_before);
  // ".." is inserted after sorting so it is always first, and only below the root.
  if (folder != "/") out.insert(out.begin(), PickerEntry{"..", true});
  return out;
}

std::string SZPERACZ(std::string_view mask, std::string_view start, bool use_last, bool folder_choice) {
  xb::RoutineFrame frame("SZPERACZ");
  std::string folder = use_last && !last_folder().empty() && is_folder(last_folder()) ? last_folder()
                                                                                      : picker_folder(start);
  for (;;) {
    std::vector<PickerEntry> entries = picker_entries(folder, mask);
    // The list can only be empty at the root, since any other folder has "..".
    if (entries.empty() && !folder_choice) return "";
    std::vector<std::string> labels;
    if (folder_choice) labels.push_back(std::string(kThisFolder));
    for (const PickerEntry& e : entries) labels.push_back(e.is_dir && e.name != ".." ? e.name + "/" : e.name);
    const int chosen =
        alert_choice("Katalog : " + folder + (folder_choice ? xb::pl(";Enter - wejście do folderu lub wybór") : ""),
                     labels);
    // Any choice of 0 or below answers "".
    if (chosen <= 0) return "";
    if (folder_choice && chosen == 1) {
      last_folder() = folder;
      return folder;
    }
    // Choices are 1-based, and with folder_choice the first label is kThisFolder. For example,
    // choice 3 maps to entries[3 - 1 - 1] = entries[1].
    const PickerEntry& e = entries[size_t(chosen - 1 - (folder_choice ? 1 : 0))];
    if (e.name == "..") {
      folder = parent_of(folder);
    } else if (e.is_dir) {
      folder += e.name + "/";
    } else {
      last_folder() = folder;
      return folder + e.name;
    }
  }
}

void register_picker() {
  xb::routines::define("SZPERACZ", [](xb::Args a) {
    return xb::Value(SZPERACZ(internal::str_arg(a, 0), internal::str_arg(a, 1), internal::bool_arg(a, 2),
                              internal::bool_arg(a, 3)));
  });
}

}  // namespace ui
