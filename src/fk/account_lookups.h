// Look-up actions of account-like entry fields: contra accounts of KONTAP
// (K_PRZEC), the invoice identifiers of the package (SZUKIDEN), the header
// of a package document copied into a form (POB_NAG) and the account an
// entry starts from (WEZ_KONTO).  Each leaves the chosen value in the
// field; Esc leaves the field as it was (K_PRZEC blanks it first).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace fk {

// K_PRZEC: with MEMKONTP, a contra account of `account` picked from
// KONTAP into `field` (blanked DL_K wide first).  True.
bool K_PRZEC(std::string& field, std::string_view account);
// SZUKIDEN: an invoice identifier of the package picked, "" unless MEMFAK
// or when the package is not open or holds none.  Reads the package in
// record order without any scratch index or table.
std::string SZUKIDEN(std::string& field);
// POB_NAG: form rows 7 (DATA_K), 8 (NR_UZYTK), 9 (DATA_DOW), 10
// (DZIENNIK) from the package header of document `number`; without one,
// rows 7 and 9 get the last day of the posting month MEMMM of the year
// starting MEMMC.  `form` holds rows 1.. (grown to 10 when shorter).
bool POB_NAG(std::vector<xb::Value>& form, std::string_view number);
// WEZ_KONTO: the account an entry starts from (see the entry form context).
std::string WEZ_KONTO(const xb::Value& value);

void register_account_lookups();

}  // namespace fk
