/*
 * Declares the toolkit's hooks that modules and report definitions may replace, and gives
 * MSGEXCLAMATION a working body that hands its text to MYALERT.
 */
#include "ui/hooks.h"

#include "ui/alert.h"
#include "xbase/routines.h"

namespace ui {

void register_hooks() {
  namespace r = xb::routines;
  static constexpr const char* kEmpty[] = {
      "ENDWYDR", "FUNSPEC", "KONWYDR", "LOCALSET", "LOCALUNSET", "PGDN_UP", "PROGSUMA", "STARTFUN",
      "STARTGR", "STARTWYDR", "SZUK_EW", "TABKLAW", "W_FORM1", "WYDSZUK", "WINALERT", "MSGSTOP",
      "MSGOKCANCEL", "MSGYESNO",
  };
  // Each name becomes a hook that answers NIL; LSPEC answers "" instead.
  for (const char* name : kEmpty) r::define_hook(name);
  r::define_hook("LSPEC", xb::Value(""));
  // Replaces an empty hook of that name too: the warning must be seen.
  const xb::Routine* existing = r::find("MSGEXCLAMATION");
  // A real MSGEXCLAMATION that a module has already defined is kept; a missing one or a bare hook
  // is replaced.
  if (!existing || existing->hook) {
    r::define("MSGEXCLAMATION", [](xb::Args a) {
      // Only the first argument goes to MYALERT, and a non-string becomes "", so MYALERT always
      // gets a text and no button list.
      std::vector<xb::Value> args = {xb::arg(a, 0).is_str() ? xb::arg(a, 0) : xb::Value("")};
      return MYALERT(xb::Args(args.data(), args.size()));
    });
  }
}

}  // namespace ui
