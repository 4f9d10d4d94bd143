// The invoice identifiers of the posting package: the work table IDFAK
// (alias IDFAK, work area 503, IDFAK.DBF in the current folder with
// IDFAK.NTX on FAKTURA) that holds each identifier once, and the pick list
// over it.
#pragma once

#include <string>
#include <string_view>

namespace fk {

// OPENIDFA: opens IDFAK with the open modes `mode` (its FAKTURA as wide as
// the package's, else DL_F).
bool OPENIDFA(std::string_view mode = {});
// SZUKIDEN: "" unless MEMFAK.  IDFAK is emptied (its files deleted) and
// filled with every non-empty FAKTURA of the open package once, while the
// comment line says so; the package's order, record and indexes are left
// as they were.  A pick list of IDFAK ("Ident.faktury") answers the chosen
// identifier (also put in `field`); Esc, an empty package or an IDFAK that
// cannot be emptied or opened answer "".  IDFAK is closed again.
std::string SZUKIDEN(std::string& field);

void register_invoice_ids();

}  // namespace fk
