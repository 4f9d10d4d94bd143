// The dictionaries of the ledger (BO_KPR), vehicle-mileage (BO_EPP),
// fixed-asset (BO_ST) and equipment (BO_KSI) modules, and the ledger's
// settings that the annual-turnover index depends on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tables/descriptor.h"

namespace tables {

class EntryTable;

// The descriptor of table `number` of the module, or empty for a number the
// dictionary does not define.
std::optional<TableDesc> BO_KPR(int number);
std::optional<TableDesc> BO_EPP(int number);
std::optional<TableDesc> BO_ST(int number);
std::optional<TableDesc> BO_KSI(int number);

// The dictionaries' entries, in the order each tests them.
const EntryTable& kpr_entries();
const EntryTable& epp_entries();
const EntryTable& st_entries();
const EntryTable& ksi_entries();

// The two-digit account prefixes of the ledger's annual-turnover index
// KPRROCZ3.NTX, from the visible variables:
//   MEMCHNGBK a text and empty:                 "00;07;08;10;11;12;13;14;16"
//   else MEMCHNGKBR a text and the first four characters of MEMMC followed
//   by MEMMM at or after it:                    "00;07;08;10;11;12;13;15;16"
//   else                                        "00;07;08;10;11;12;13;15"
std::string kpr_account_list();
// The index's FOR condition for a prefix list:
// left(FIELD->KONTO,2) $ "<list>".
std::string kpr_account_for(std::string_view list);

// The name of the ledger's settings file, in the folder given to INITKPRMEM.
inline constexpr const char* kKprSettingsFile = "VeKKPRMe.mem";

// Declares the public variables MEMCHNGBK, MEMCHNGKBR, MEMMC and MEMMM (a
// variable that exists already is left as it is) and, when the folder holds
// the ledger's settings file, restores those four names from it (other names
// in the file are ignored and logged).  MEMMC and MEMMM are the FK period in
// this program: whatever the file holds and however the restore ends, the
// values they had before the call are what they hold after it; the file's
// values stay only where the call itself declared the variables.  Answers
// whether the file was read.
bool INITKPRMEM(const std::string& folder);

}  // namespace tables
