#include "fk/shell/placeholders.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "frame/module_identity.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

void define_default(xb::RoutineName name, xb::RoutineFn fn) {
  if (!xb::routines::exists(name)) xb::routines::define(name, std::move(fn));
}

}  // namespace

bool end_of_work_question() {
  std::string name = xb::routines::call(xb::rn::GCFGNSS).str_or();
  return ui::alert(xb::pl("Koniec pracy modułu ") + name + " ?", {"Tak", "Nie"}) == 1;
}

void register_placeholders() {
  namespace r = xb::routines;
  static constexpr const char* kEmpty[] = {
      "STARTEWID", "ENDFUN",  "SZUKKONTO", "GETDIRPACZ", "STRUC_GRAP", "STRUC_RAP",  "TAB_SLOW",  "SLOW_ASSIGN",
      "WYS_NAGL",  "SLOW_GET", "SZUKKSYNT", "UST_SUBK",  "FK_KONW",    "CHOICELIST", "XBOOGRAP",  "XBORAP",
      "WEZ_MC",    "WEZ_NPACZ", "WEZMMNRP", "OTWRZ_ZB",  "FKKONTR",    "ROB_ROBMC",  "GENFILENAME", "WSP",
      "ROB_ROB",   "K_KONTSL", "WEZ_DZIENNIK", "INIC_NK", "OTW_ROZR",  "KAS_R_ROZ",
  };
  for (const char* name : kEmpty) r::define_hook(name);

  static constexpr xb::RoutineName kOperations[] = {
      "PRZ_POZ", "UST_NUM", "PRZ_DZ",  "INFOPROGRAMU",
  };
  // An operation of the full accounting program says it is not available
  // here when its menu entry is chosen; a real routine replaces it.
  for (xb::RoutineName name : kOperations) {
    if (r::exists(name)) continue;
    r::define(name, [](Args) {
      ui::alert(xb::pl("Ta funkcja nie jest jeszcze dostępna."));
      return Value();
    })->hook = true;
  }

  auto started = std::make_shared<bool>(false);
  define_default("STARTER", [started](Args a) {
    bool first = !*started;
    *started = true;
    // The login ends the program itself when it is refused.
    if (first && xb::routines::exists(xb::rn::HASLO)) xb::routines::call(xb::rn::HASLO, a.subspan(0, std::min<size_t>(a.size(), 1)));
    return Value(first);
  });
  // The module identity and the menu positions are the frame's own.
  if (!r::exists(xb::rn::GCFGNS)) frame::register_module_identity();

  define_default("KONIECPRACY", [](Args) { return Value(end_of_work_question()); });
  define_default("PATH_EXIST", [](Args a) { return Value(plat::dir_exists(arg(a, 0).str_or())); });
}

}  // namespace fk
