// The consistency checks of the FK tables (menu "1 Kontrole bazy danych"):
// the sum checks (checks_sums.h), the balance card against the annual
// turnovers (K_SP2), the journal register against the turnovers (K_SP3),
// duplicate accounts in KSO (DUPKSO), and the routines of the full
// accounting program that answer true here and do nothing.
#pragma once

namespace fk {

// K_DUP_W: the selection dialog of the duplicate checks of five tables,
// without effect; answers true.
bool K_DUP_W();

void register_checks();

}  // namespace fk
