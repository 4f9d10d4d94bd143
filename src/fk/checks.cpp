/*
 * Registers the check routines: the four groups of sums, merge, duplicates and journal come first.
 * Then routines of the full program are defined as stubs answering true or nil. Here K_DUP_W
 * answers true without any dialog.
 */
#include "fk/checks.h"

#include "fk/checks_dup.h"
#include "fk/checks_journal.h"
#include "fk/checks_merge.h"
#include "fk/checks_sums.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace fk {

bool K_DUP_W() { return true; }

void register_checks() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::Value;
  register_checks_sums();
  register_checks_merge();
  register_checks_dup();
  register_checks_journal();
  // Checks of the full accounting program that this tool does not offer.
  for (const char* name : {"K_SP1", "K_SP4", "K_SP5", "ST_WYS", "ZM_DLKS", "ZM_RRMM", "COF_PM", "COF_POPM",
                           "WYK_DOW", "KAS_DOW"})
    r::define(name, [](Args) { return Value(true); });
  // These two answer nil rather than true.
  r::define("SPRPOZABILANS", [](Args) { return Value(); });
  r::define("KON_DUP", [](Args) { return Value(); });
  r::define("K_DUP_W", [](Args) { return Value(K_DUP_W()); });
}

}  // namespace fk
