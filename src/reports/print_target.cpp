/*
 * Makes a printer or a print file the target of the run. USTAW_SETPRN asks names_printer which
 * kind the name is and normalises a file name. prepare_file then settles an existing file and
 * checks it opens. The output mode is switched through WINCHNG2PRN or WINCHNG2FILE, and the name
 * is stored as item 1 of the current printer record. All of this runs inside xb::guarded, so a
 * runtime error becomes an alert and false. register_print_target binds the short entry names to
 * the printer subsystem's routines.
 */
#include "reports/print_target.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;


using xb::routines::call_if_defined;

// Only tests that the open succeeds; the handle is dropped at once.
bool opens(const std::string& name, plat::OpenMode mode) {
  std::unique_ptr<plat::File> f;
  return plat::fs().open(plat::resolve(name), mode, &f).is_ok();
}

// Steps 3 and 4 of a print file: false (the user told) when it cannot be used.
bool prepare_file(const std::string& name, bool append) {
  if (plat::file_exists(name)) {
    if (!append) {
      int choice = ui::alert(xb::pl("Zbiór wydruków ") + name + " istnieje",
                             {"Kasowanie", "Dopisywanie", "Rezygnacja"});
      // Any answer other than 1 and 3, Esc included, falls through to the open test as for
      // "Dopisywanie".
      if (choice == 3) return false;
      if (choice == 1) {
        if (!plat::erase_file(name).is_ok()) {
          ui::alert(xb::pl("Nie udało się skasować zbioru ") + name);
          return false;
        }
        // After the deletion the file no longer exists, so this call goes to the creating branch.
        return prepare_file(name, append);
      }
    }
    if (opens(name, plat::OpenMode::kReadWrite)) return true;
  } else if (opens(name, plat::OpenMode::kCreate)) {
    return true;
  }
  ui::alert(xb::pl("Brak praw dostępu do ") + name);
  return false;
}

}  // namespace

bool names_printer(std::string_view name) {
  const std::string trimmed(xb::alltrim(name));
  // A blank name is never a printer.
  if (trimmed.empty()) return false;
  return call_if_defined("WINPRNSSCAN", {Value(trimmed)}).num_or(0) > 0 || xb::pl_upper(trimmed) == "LPT1" ||
         trimmed == kPdfEmulator;
}

bool USTAW_SETPRN(const Value& target, bool append, bool keep_case) {
  const std::string trimmed(target.is_str() ? xb::alltrim(target.str()) : std::string_view());
  if (trimmed.empty()) return false;
  const bool printer = names_printer(trimmed);
  std::string name = trimmed;
  if (!printer) {
    if (!keep_case) name = xb::pl_upper(trimmed);
    // The full stop is tested after upper-casing, so the added ".prn" stays lower case; with
    // keep_case, "Raport" becomes "Raport.prn".
    if (name.find('.') == std::string::npos) name += ".prn";
  }
  bool ok = false;
  std::optional<xb::Error> error = xb::guarded([&] {
    // When the file cannot be used, `ok` stays false and the output mode is not touched.
    if (!printer && !prepare_file(name, append)) return;
    if (printer) {
      call_if_defined("WINCHNG2PRN");
    } else {
      call_if_defined("WINCHNG2FILE");
      // Set as not fresh, so the first run appends rather than empties the file the user already
      // settled.
      set_print_target(name, false);
    }
    PRNCONFSET(1, Value(name));
    ok = true;
  });
  if (error) {
    ui::alert(xb::pl("Wystąpił błąd podczas próby ustawienia zbioru wydrukowego."));
    return false;
  }
  return ok;
}

void register_print_target() {
  namespace r = xb::routines;
  r::define("CZYT_PAR_DRUK", [](xb::Args) { return call_if_defined("PRNGETCONFIG"); });
  r::define("SETUP", [](xb::Args) { return call_if_defined("PRNSETCONFIG"); });
  r::define("SETUPD", [](xb::Args) { return call_if_defined("PRNSETCONFIG", {Value(1)}); });
  struct Pitch {
    const char* name;
    int code;
  };
  for (Pitch p : {Pitch{"NORMAL", 7}, Pitch{"ELITE", 8}, Pitch{"KONDENS", 9}})
    r::define(p.name, [code = p.code](xb::Args) { return call_if_defined("PRNOUTCODE", {Value(code)}); });
  r::define("USTAW_SETPRN", [](xb::Args a) {
    // keep_case is not reachable by name and stays false.
    return Value(USTAW_SETPRN(xb::arg(a, 0), xb::arg(a, 1).bool_or(false)));
  });
}

}  // namespace rpt
