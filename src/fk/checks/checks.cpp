/*
 * Registers the check routines and holds K_DUP_W, a dialog with five check boxes, one per table.
 * Each box writes into a shared Value. After OK, the marks become an array of five booleans passed
 * to KON_DUP when any is set. Esc and OK with nothing marked both end with true.
 */
#include "fk/checks/checks.h"

#include "fk/checks/checks_dup.h"
#include "fk/checks/checks_journal.h"
#include "fk/checks/checks_merge.h"
#include "fk/checks/checks_sums.h"
#include "fk/data/fk_vars.h"
#include "ui/dialog_controls.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace fk {

bool K_DUP_W() {
  xb::RoutineFrame routine("K_DUP_W");
  // The label at index i belongs to the box whose field name is "OLM_D_SP" + (i + 1), e.g. index 1
  // gives OLM_D_SP2 with " OBRMC".
  static constexpr const char* kLabels[] = {" KSO", " OBRMC", " OBRROCZ", " ROZLICZ", " KOSZTY"};
  std::vector<ui::DialogState> marks;
  std::vector<ui::BGetPtr> fields;
  for (int i = 0; i < 5; ++i) {
    // The check box writes its state into this shared Value, which is read back after the dialog
    // closes.
    marks.push_back(std::make_shared<xb::Value>(false));
    fields.push_back(ui::check_box(6 + i, 13, ("OLM_D_SP" + std::to_string(i + 1)).c_str(), kLabels[i], marks.back()));
  }
  // Cancel answers true as well, so the caller cannot tell it from a confirmed choice.
  if (!ui::run_ok_cancel_dialog("", fields, 8, 28)) return true;
  xb::Value chosen = xb::Value::array();
  bool any = false;
  for (const ui::DialogState& m : marks) {
    const bool on = m->bool_or(false);
    any = any || on;
    chosen.items().emplace_back(on);
  }
  // Example: only OBRMC marked gives {false, true, false, false, false}; with no mark the call is
  // skipped.
  if (any) call_if("KON_DUP", std::vector<xb::Value>(1, chosen));
  return true;
}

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
  r::define("SPRPOZABILANS", [](Args) { return Value(); });
  // KON_DUP is registered to answer nil.
  r::define("KON_DUP", [](Args) { return Value(); });
  r::define("K_DUP_W", [](Args) { return Value(K_DUP_W()); });
}

}  // namespace fk
