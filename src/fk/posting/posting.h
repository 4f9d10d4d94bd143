// Routines of package posting and of the account look-up list that the FK
// modules share: journal ordinal numbers, the trial-posting folder check
// and the list of balance-card accounts for an entry field.
#pragma once

#include <string>

#include "xbase/value.h"

namespace con {
class GetField;
}

namespace fk {

// POB_OSTP: the last journal ordinal used in `month` (annual numbering:
// before it) from the annual turnovers OBRROCZ (open under that alias);
// 0 when none.
int POB_OSTP(const std::string& journal, const std::string& month, bool annual);
// WEZ_LP: the ordinal of the current ROBMC record's journal entry, from
// the list of journals met ({journal, document, item, ordinal} records,
// changed in place) or from OBRMC and OBRROCZ; a number text of width 6.
std::string WEZ_LP(xb::Value& list, const std::string& month, bool annual);
// PROBAOK: the trial-posting folder holds its tables and PRO.MEM, whose
// month agrees with MEMMM (or the user goes on anyway).
bool PROBAOK();

// STARTFK: opens KSO and reads the parameter file of the year in force for
// the picture and posting month the list shows; every MEM* variable is
// put back as it was.  True when KSO opened and the file was there.
bool STARTFK();
void ENDFK();
// KSOKONTO: the hint list of KSO accounts (with their balances through the
// kept posting month when `with_balance`) for an entry field.
bool KSOKONTO(con::GetField& field, bool with_balance);

void register_posting();

}  // namespace fk
