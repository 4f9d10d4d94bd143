/*
 * Asks the user for a file to save to, or for a TrueType file to read. A dialog installed through
 * save_file_dialog is used first, then the file-dialog layer's routine when it is defined,
 * otherwise a one-field alert. ask_save_file repeats the question until the name can be written
 * and is not the file being printed, putting the current folder back after each answer.
 */
#include "reports/devices/save_dialog.h"

#include <filesystem>
#include <vector>

#include "session/call_by_name.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/output_file.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using session::call_if_defined;
using xb::Value;

std::string field_dialog(const SaveFileRequest& r) {
  std::string start = r.folder;
  // A separator goes between folder and name only when the folder lacks one: folder "C:\out" and
  // name "a" with default_ext "PDF" give "C:\out\a.PDF".
  if (!start.empty() && start.back() != '\\' && start.back() != '/') start += '\\';
  start += r.default_name;
  if (!r.default_ext.empty() && plat::ext_part(start).empty()) start += "." + r.default_ext;
  Value name(xb::padr(start, 60));
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(name);
  s.name = "CPLIK";
  s.picture = "@S40";
  std::vector<Value> args = {Value(r.title + ";" + r.filter_name + " (" + r.filter_mask + ")"),
                             Value::array({Value(xb::ObjectPtr(ui::ALERTGET(s)))})};
  // Only answer 1 of the alert takes the typed name; any other answer gives "", as if the user
  // gave up.
  if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) return {};
  return std::string(xb::alltrim(name.str_or()));
}

std::string default_dialog(const SaveFileRequest& r) {
  if (!xb::routines::exists(xb::rn::WIN_GETSAVEFILENAME)) return field_dialog(r);
  Value filters = Value::array({Value::array({Value(r.filter_name), Value(r.filter_mask)})});
  return call_if_defined(xb::rn::WIN_GETSAVEFILENAME, {Value(r.default_name), Value(r.title), filters, Value(524290),
                                                  Value(r.folder), Value(r.default_ext), Value(1)})
      .str_or();
}

}  // namespace

SaveFileDialog& save_file_dialog() {
  static SaveFileDialog d;
  return d;
}

std::string ask_save_file(const SaveFileRequest& r) {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  for (;;) {
    std::string name = save_file_dialog() ? save_file_dialog()(r) : default_dialog(r);
    // The dialog may move the current folder, so it is put back after every answer, including an
    // empty one.
    if (!cwd.empty()) std::filesystem::current_path(cwd, ec);
    name = std::string(xb::alltrim(name));
    if (name.empty()) return {};
    // Only the name part is checked for an extension, so a dot in a folder name does not stop
    // ".PDF" being added.
    if (!r.default_ext.empty() && plat::ext_part(plat::name_part(name)).empty()) name += "." + r.default_ext;
    std::string error;
    // With the error code given, equivalent answers false when a name does not exist yet, so a new
    // file is never refused here.
    if (!r.not_over.empty() && std::filesystem::equivalent(plat::resolve(name), plat::resolve(r.not_over), ec))
      ui::alert(xb::pl("Zbiór ") + name + xb::pl(" jest drukowany;i nie może zostać zastąpiony wydrukiem."));
    else if (OutputFile::can_write(plat::resolve(name), &error))
      return name;
    else
      ui::alert(xb::pl("Brak dostępu do zbioru: ") + name + ";" + error);
    // A test dialog that keeps answering the same refused name would loop.
    if (save_file_dialog()) return {};
  }
}

std::string ask_ttf_file(const std::string& current) {
  SaveFileRequest r;
  r.title = xb::pl("Wybór pliku TTF");
  r.filter_name = "Pliki TTF";
  r.filter_mask = "*.TTF";
  r.default_ext = "TTF";
  r.default_name = current;
  r.folder = "\\qz\\bin\\";
  std::string name;
  if (save_file_dialog()) {
    name = save_file_dialog()(r);
  } else if (xb::routines::exists(xb::rn::WIN_GETOPENFILENAME)) {
    Value filters = Value::array({Value::array({Value(r.filter_name), Value(r.filter_mask)})});
    name = call_if_defined(xb::rn::WIN_GETOPENFILENAME, {Value(current), Value(r.title), filters, Value(524288),
                                                    Value(r.folder), Value(r.default_ext), Value(1)})
               .str_or();
  } else {
    name = field_dialog(r);
  }
  name = std::string(xb::alltrim(name));
  // A cancelled dialog and a name of a missing file both give "".
  return !name.empty() && plat::file_exists(name) ? name : std::string();
}

// A module symbol of "KS" gives "KS_raport".
std::string default_report_file_name() { return call_if_defined(xb::rn::GCFGNS).str_or() + "_raport"; }

}  // namespace rpt
