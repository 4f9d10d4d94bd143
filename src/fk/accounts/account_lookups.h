// Look-up actions of account-like entry fields: contra accounts of KONTAP
// (K_PRZEC, POP_KONT), settlement identifiers of ROZLICZ (SZUKFAK), the accounts of KSO with
// their balances (TAB_KONT), the package's documents (TAB_DOW), the
// account fields of the document form (POD_KWN, POD_KMA, POD_K4), the
// header of a package document copied into a form (POB_NAG) and the
// account an entry starts from (WEZ_KONTO).  Each leaves the chosen value
// in the field; Esc leaves the field as it was (K_PRZEC blanks it first).
//
// The lists over tables read only the records they show (the look-up
// list), so they open at once on tables of any size.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace con {
class GetField;
}

namespace fk {

// K_PRZEC: with MEMKONTP, a contra account of `account` picked from
// KONTAP into `field` (blanked DL_K wide first).  True.
bool K_PRZEC(std::string& field, std::string_view account);
// POB_NAG: form rows 7 (DATA_K), 8 (NR_UZYTK), 9 (DATA_DOW), 10
// (DZIENNIK) from the package header of document `number`; without one,
// rows 7 and 9 get the last day of the posting month MEMMM of the year
// starting MEMMC.  `form` holds rows 1.. (grown to 10 when shorter).
bool POB_NAG(std::vector<xb::Value>& form, std::string_view number);
// WEZ_KONTO: the account an entry starts from (see the entry form context).
std::string WEZ_KONTO(const xb::Value& value);

// The account fields of the document form; the form's account is the
// field's own value (the form is the full program's).  POD_KWN: after Tab
// the account search (SZUKKONTO), otherwise the entry window checked by
// F_KONO.  POD_KMA: after Tab POP_KONT, after Alt+F1 the entry window.
// POD_K4: outside the form the account search, inside after Alt+F1 the
// entry window.  True.
bool POD_KWN(con::GetField& g, int mode, int column);
bool POD_KMA(con::GetField& g, int mode, int column);
bool POD_K4(con::GetField& g, int mode, int column, bool in_form);
// POP_KONT: after Tab the account search with `text`, else K_PRZEC.
bool POP_KONT(con::GetField& g, std::string_view text, std::string_view account);
// SZUKFAK: a settlement identifier of ROZLICZ of the settlement account
// among `debit` and `credit` (of both when both are); true when neither is.
bool SZUKFAK(con::GetField& g, std::string_view debit, std::string_view credit);
// TAB_KONT: an account of KSO beginning with what the field holds, listed
// with its name and balance; true when one was chosen.
bool TAB_KONT(con::GetField& g);
// TAB_DOW: a document of the package headers DOW_PK; `accept` (when given)
// leaves headers out.  A field whose value is a list gets the number in
// its first element when that is empty; any other field gets it whole.
bool TAB_DOW(con::GetField& g, const std::function<bool()>& accept = {});

void register_account_lookups();

}  // namespace fk
