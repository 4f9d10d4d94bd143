// Warehouse documents, current and archived, and their numbering.  The
// archive (81, 82) keeps the current tables' index files and item fields.
// Key and FOR texts are byte for byte those of the index files of existing
// installations; the required fields are the minimum every open enforces,
// so keys may name fields the list lacks.
#include "tables/dictionaries/dict_rows.h"
#include "tables/goods_dictionaries.h"

namespace tables {
namespace dict_rows {
namespace {

// The document key shared by headers and items; the derived keys below are joined to it by
// adjacent string literals at compile time, and both macros are undefined once those constants
// exist.
#define DOC_KEY "FIELD->WYR+FIELD->MAGAZYN+FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->NRDOK+FIELD->WYR1+FIELD->MAG1"
// The shared tail of the store and goods orderings of items: the date as DTOS, then PRZYROZ,
// RODZDOK and NRDOK.
#define ITEM_BY_GOODS "+DTOS(FIELD->DATAD)+FIELD->PRZYROZ+FIELD->RODZDOK+FIELD->NRDOK"

const char* const kKeyDoc = DOC_KEY;
// Prefixes the first 15 characters of OPIS, or of ODBIORCA in the next key, to the full document
// key, so entries of one name still sort in document order.
const char* const kKeyDocByName = "SUBSTR(FIELD->OPIS,1,15)+" DOC_KEY;
const char* const kKeyDocByRecipient = "SUBSTR(FIELD->ODBIORCA,1,15)+" DOC_KEY;
// An item key is its document's key followed by POZYCJA, so a document's items lie together in
// item order.
const char* const kKeyItem = DOC_KEY "+FIELD->POZYCJA";
const char* const kKeyItemByStore = "FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW" ITEM_BY_GOODS;
const char* const kKeyItemByGoods = "FIELD->SWW+FIELD->WYR+FIELD->MAGAZYN" ITEM_BY_GOODS;
const char* const kKeyItemByPlace = DOC_KEY "+FIELD->LOKALIZ";

// The same required fields for the current items (79), the turnover items (77) and the archived
// items (82).
const char* const kItemFields =
    "NRKOL C6, DATA_AKT D8, WSK_REZ C1, CENA N17.2, CENA1 N17.2, UWAGIP C20, JEDNW C6, PRZEL_JM N10.4, "
    "CENAW N19.4, POZYCJA C4 {\" \" + FIELD->POZYCJA}, KODPASKOWY C13, NRDOK C10, RODZOP C4, KONTOPRZEC C5, "
    "KONTO4 C(KONTOPRZEC).(KONTOPRZEC), LASTUZ C2, DATZMIA D8, WAZNYDO D8, LOKALIZ C6, NRSER C10, PARTIA C10, "
    "KCKONTO4 C13, UPPOS N6.2, UPPOSKW N17.2, NOWE1 C15, NRFAKTURY C14, WAGA N12.3";

#undef DOC_KEY
#undef ITEM_BY_GOODS

}  // namespace

const std::vector<Row>& obroty_rows() {
  // Shared by the turnover pair (76, 77) and the archive pair (81, 82), so both pairs use the same
  // index file names and keys, each pair in its own folder variable (DIROB and DIRAR).
  const std::vector<IndexEntry> obrn = {
      {"OBRN.NTX", kKeyDoc}, {"OBRNK.NTX", kKeyDocByName}, {"OBRNO.NTX", kKeyDocByRecipient}};
  const std::vector<IndexEntry> obrp = {{"OBRP.NTX", kKeyItem},
                                        {"OBRP1.NTX", kKeyItemByStore},
                                        {"OBRP2.NTX", kKeyItemByGoods},
                                        {"OBRPL.NTX", kKeyItemByPlace}};
  // Built on the first call only. The three header tables differ in ODBIORCA's braced text: 78
  // takes OPIS only for WZ documents, 76 takes OPIS, and 81 takes OPIS after a space. The archive
  // header 81 also lists no WALUTA, NRZLEC or APSIONIE.
  static const std::vector<Row> rows = {
    {80, "NR", "DOKNR.DBF", "DIRGM", "\\QZ\\GM\\", "05_DO1",
     {{"DOKNR.NTX", "FIELD->WYR+FIELD->MAGAZYN+FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->WSK"}},
     "NUMER C10"},
    {78, "DO", "DOKN.DBF", "DIRRO", "\\QZ\\GM\\", "05_DO1",
     {{"DOKN.NTX", kKeyDoc}, {"DOKNK.NTX", kKeyDocByName}, {"DOKNO.NTX", kKeyDocByRecipient}},
     "WARTFAKT N17.2, KONTO4N C13, KONTOPRZEN C13, RODZOPN C4, WALUTA C3, NRFAKTURY C14, NRZAM C15, "
     "NRZLEC C14, NRPROF C14, NRDOK C10, LASTUZ C2, DATZMIA D8, "
     "ODBIORCA C15 {IIF(FIELD->RODZDOK == \"WZ\", FIELD->OPIS, \"\")}, NRFAKDOS C20, NRRAP C8, DRUK L1, "
     "APSIONIE C1, NRDOKMM C10, DRUKIL N2, NROFER C14, DATEX D8, P4JPK C36, NRPRZEWOZ C35"},
    {79, "DOP", "DOKP.DBF", "DIRRO", "\\QZ\\GM\\", "05_DO1",
     {{"DOKP.NTX", kKeyItem},
      {"DOKP1.NTX", kKeyItemByStore},
      {"DOKP2.NTX", kKeyItemByGoods},
      {"DOKPL.NTX", kKeyItemByPlace}},
     kItemFields},
    {76, "OB", "OBRN.DBF", "DIROB", "\\QZ\\GM\\", "05_DO1", obrn,
     "WARTFAKT N17.2, KONTO4N C13, KONTOPRZEN C13, RODZOPN C4, WALUTA C3, NRFAKTURY C14, NRZAM C15, "
     "NRZLEC C14, NRPROF C14, NRDOK C10, LASTUZ C2, DATZMIA D8, ODBIORCA C15 {FIELD->OPIS}, NRFAKDOS C20, "
     "NRRAP C8, DRUK L1, APSIONIE C1, NRDOKMM C10, DRUKIL N2, NROFER C14, DATEX D8, P4JPK C36, NRPRZEWOZ C35"},
    {77, "OBP", "OBRP.DBF", "DIROB", "\\QZ\\GM\\", "05_DO1", obrp, kItemFields},
    {81, "AR", "OBRN.DBF", "DIRAR", "\\QZ\\GM\\", "09_MAG", obrn,
     "WARTFAKT N17.2, RODZOPN C4, KONTO4N C13, KONTOPRZEN C13, NRFAKTURY C14, NRZAM C15, NRPROF C14, "
     "NRDOK C10, LASTUZ C2, DATZMIA D8, ODBIORCA C15 {\" \" + FIELD->OPIS}, NRFAKDOS C20, NRRAP C8, DRUK L1, "
     "NRDOKMM C10, DRUKIL N2, NROFER C14, DATEX D8, P4JPK C36, NRPRZEWOZ C35"},
    {82, "ARP", "OBRP.DBF", "DIRAR", "\\QZ\\GM\\", "09_MAG", obrp, kItemFields},
  };
  return rows;
}

}  // namespace dict_rows

// Looks number up among the seven rows of obroty_rows.
std::optional<TableDesc> BO_OBROTY(int number) { return dict_rows::find(dict_rows::obroty_rows(), number); }

}  // namespace tables
