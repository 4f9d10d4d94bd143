#include "reports/call_print.h"

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "reports/print_target.h"
#include "reports/printer.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "ui/viewer.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace rpt {

using xb::Value;

namespace {

std::string name_for(long seconds) { return "$ps" + std::to_string(seconds) + ".prn"; }

// Both spellings must be free: a print file of another run may have taken
// the name in upper case.
bool taken(const std::string& name) {
  return plat::file_exists(name) || plat::file_exists(xb::pl_upper(name));
}

}  // namespace

std::string preview_file_name() {
  const plat::LocalTime t = plat::local_now();
  long seconds = long(t.hour) * 3600 + t.minute * 60 + t.second;
  // Up to 5 digits: a day has 86,400 seconds; the search wraps within them.
  for (int tries = 0; tries < 86400 && taken(name_for(seconds)); ++tries) seconds = (seconds + 1) % 86400;
  return name_for(seconds);
}

int CALLPRINT(const Value& callbacks, bool to_preview, const Value& argument) {
  xb::RoutineFrame routine("CALLPRINT");
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("UCIECZKA") = Value(false);
  std::vector<Value> list;
  if (callbacks.is_array()) list = callbacks.items();
  else list.push_back(callbacks);

  std::string file;
  const std::string old_target = print_target();
  const Value old_item1 = PRNCONFGET(1);
  // The control codes in force (a printer's or a file's) come back too.
  const std::vector<std::string> old_codes = codes_in_force(), old_labels = code_labels();
  const std::vector<int> old_numbers = code_numbers();
  auto back = [&] {
    PRNCONFSET(1, old_item1);
    restore_print_target(old_target);
    set_code_table(old_codes, old_labels, old_numbers);
  };
  if (to_preview) {
    file = preview_file_name();
    const plat::Status gone = plat::erase_file(file);
    // Error 2 (no such file) is the usual answer: there was nothing to delete.
    if (!gone && gone.os_code() > 2) {
      ui::alert(xb::pl("Nie można utworzyć tymczasowego;zbioru wydrukowego"));
      return -1;
    }
    // A file that cannot be made has been told about by USTAW_SETPRN.
    if (!USTAW_SETPRN(Value(file), false, true)) {
      back();
      return -1;
    }
    file = PRNCONFGET(1).str_or();
  }

  double sum = 0;
  for (const Value& cb : list) {
    if (!cb.is_block()) continue;
    Value arg = argument;
    const Value r = cb.block()->call(xb::Args(&arg, 1));
    if (r.is_num()) sum += r.num();
    const Value* stop = xb::memvar::find("UCIECZKA");
    if (stop && stop->bool_or(false)) break;
  }

  if (to_preview) {
    // The reports close their output at the end of their run: the file is
    // whole here.
    if (sum > 0) ui::VIEWFILE(file);
    if (plat::Status s = plat::erase_file(file); !s && s.os_code() > 2)
      ui::alert(xb::pl("Nie można usunąć tymczasowego zbioru wydrukowego ") + file);
    back();
  }
  return int(sum);
}

void register_call_print() {
  xb::routines::define("CALLPRINT", [](xb::Args a) {
    return Value(CALLPRINT(xb::arg(a, 0), xb::arg(a, 1).bool_or(false), xb::arg(a, 2)));
  });
}

}  // namespace rpt
