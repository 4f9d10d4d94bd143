// Contracts, offers, pro-forma invoices and orders, with their items and
// notes; packaging given out under a contract.
// Key and FOR texts are byte for byte those of the index files of existing
// installations (odd spacing and lower-case function names included); the
// required fields are the minimum every open enforces, so keys may name
// fields the list lacks.
#include "tables/dictionaries/dict_rows.h"
#include "tables/goods_dictionaries.h"

namespace tables {
namespace dict_rows {

// Contracts, offers and pro-forma invoices each come as a header, item and note table (38/39/212,
// 91/92/93, 94/95/96). Orders are 42/43/211 and packaging under a contract is 14. Each row gives a
// number, an alias, the table file, two empty texts, a folder class code, its index entries and
// the required fields as one text.
const std::vector<Row>& umowy_rows() {
  // The list is built once, on the first call, and kept for the rest of the run; every caller gets
  // a reference to the same vector. Index entries written with two texts take the IndexEntry
  // defaults, so they are not unique and have no FOR condition. The R indexes hold only rows whose
  // ZREALIZ is neither "Z" nor "R". A contract marked "Z" therefore drops out of UMOWYR.NTX but
  // stays in the other six.
  static const std::vector<Row> rows = {
    {38, "UMOWY", "UMOWY.DBF", "", "", "03_BA4",
     {{"UMOWYU.NTX", "FIELD->UMOWA"},
      {"UMOWYK.NTX", "FIELD->KLIENT+FIELD->UMOWA"},
      {"UMOWYD.NTX", "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
      {"UMOWYR.NTX", "FIELD->UMOWA", false, "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\""},
      {"UMOWYO.NTX", "FIELD->ODBIORCA+FIELD->UMOWA"},
      {"UMOWYZ.NTX", "FIELD->KLIENT+FIELD->NRZAMOW"},
      {"UMOWYKD.NTX", "FIELD->KLIENT+descend(dtos(FIELD->DATAUM))"}},
     "field group POLAUM, field group POLAUMS"},
    {39, "UMOWYP", "UMOWYP.DBF", "", "", "03_BA4",
     {{"UMOWYPU.NTX", "FIELD->UMOWA+ FIELD->POZYCJA"},
      {"UMOWYPI.NTX", "FIELD->INDEKS+FIELD->UMOWA"},
      {"UMOWYPZ.NTX", "FIELD->WYSTWGTYP+FIELD->WYSTWG"}},
     "GTU C2, field group POLAUP, field group POLAUPS"},
    {212, "UMOWYN", "UMOWYN.DBF", "", "", "03_BA4",
     {{"UMOWYN.NTX", "FIELD->DOKUMENT+FIELD->POZYCJA+FIELD->NR"}},
     "field group POLAUMN"},
    {91, "OFERTY", "OFERTY.DBF", "", "", "03_BA6",
     {{"OFERTYU.NTX", "FIELD->UMOWA"},
      {"OFERTYK.NTX", "FIELD->KLIENT+FIELD->UMOWA"},
      {"OFERTYD.NTX", "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
      {"OFERTYR.NTX", "FIELD->UMOWA", false, "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\""},
      {"OFERTYO.NTX", "FIELD->ODBIORCA+FIELD->UMOWA"},
      {"OFERTYZ.NTX", "FIELD->KLIENT+FIELD->NRZAMOW"},
      {"OFERTYKD.NTX", "FIELD->KLIENT+descend(dtos(FIELD->DATAUM))"}},
     "field group POLAUM, field group POLAUMS"},
    {92, "OFERTYP", "OFERTYP.DBF", "", "", "03_BA6",
     {{"OFERTYPU.NTX", "FIELD->UMOWA+ FIELD->POZYCJA"},
      {"OFERTYPI.NTX", "FIELD->INDEKS+FIELD->UMOWA"},
      {"OFERTYPZ.NTX", "FIELD->WYSTWGTYP+FIELD->WYSTWG"}},
     "GTU C2, field group POLAUP, field group POLAUPS"},
    {93, "OFERTYN", "OFERTYN.DBF", "", "", "03_BA6",
     {{"OFERTYN.NTX", "FIELD->DOKUMENT+FIELD->POZYCJA+FIELD->NR"}},
     "field group POLAUMN"},
    {94, "PROFOR", "PROFOR.DBF", "", "", "03_BA4",
     {{"PROFORU.NTX", "FIELD->UMOWA"},
      {"PROFORK.NTX", "FIELD->KLIENT+FIELD->UMOWA"},
      {"PROFORD.NTX", "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
      {"PROFORR.NTX", "FIELD->UMOWA", false, "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\""},
      {"PROFORO.NTX", "FIELD->ODBIORCA+FIELD->UMOWA"},
      {"PROFORZ.NTX", "FIELD->KLIENT+FIELD->NRZAMOW"},
      {"PROFROKD.NTX", "FIELD->KLIENT+descend(dtos(FIELD->DATAUM))"}},
     "field group POLAUM, field group POLAUMS"},
    {95, "PROFORP", "PROFORP.DBF", "", "", "03_BA4",
     {{"PROFORPU.NTX", "FIELD->UMOWA+ FIELD->POZYCJA"},
      {"PROFORPI.NTX", "FIELD->INDEKS+FIELD->UMOWA"},
      {"PREFORPZ.NTX", "FIELD->WYSTWGTYP+FIELD->WYSTWG"}},
     "GTU C2, field group POLAUP, field group POLAUPS"},
    {96, "PROFORN", "PROFORN.DBF", "", "", "03_BA4",
     {{"PROFORN.NTX", "FIELD->DOKUMENT+FIELD->POZYCJA+FIELD->NR"}},
     "field group POLAUMN"},
    {42, "UMOWY", "ZAMOW.DBF", "", "", "03_BA3",
     {{"ZAMOWU.NTX", "FIELD->UMOWA"},
      {"ZAMOWK.NTX", "FIELD->KLIENT+FIELD->UMOWA"},
      {"ZAMOWD.NTX", "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
      {"ZAMOWR.NTX", "FIELD->UMOWA", false, "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\""},
      {"ZAMOWL.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATAUM))"}},
     "field group POLAUM, WSK_EXP L1 {.F.}, DATAUZG D8, ODBIORCA C25 {FIELD->KLIENT}, DANODB C50, WYSLANE L1"},
    {43, "UMOWYP", "ZAMOWP.DBF", "", "", "03_BA3",
     {{"ZAMOWPU.NTX", "FIELD->UMOWA+ FIELD->POZYCJA"},
      {"ZAMOWPI.NTX", "FIELD->INDEKS+FIELD->UMOWA"},
      {"ZAMOWPZ.NTX", "FIELD->WYSTWGTYP+FIELD->WYSTWG"}},
     "field group POLAUP, field group POLAUPS, SIGP C25"},
    {211, "UMOWYN", "ZAMOWN.DBF", "", "", "03_BA3",
     {{"ZAMOWN.NTX", "FIELD->DOKUMENT+FIELD->POZYCJA+FIELD->NR"}},
     "field group POLAUMN"},
    {14, "OPZL", "OPAKZLE.DBF", "", "", "03_BA4",
     {{"OPAKZLE.NTX", "FIELD->UMOWATYP+FIELD->UMOWA+FIELD->INDEKS"}},
     "IDENT C6, UMOWA C14, UMOWATYP C1, NRDOK C10, MAGAZYN C3, INDEKS C5, KODPASKOWY C50, CENA N17.2, JEDN C6, "
     "JEDNW C6, PRZEL_JM N10.4, ILOSC N13, WARTOSC N17.2, KSIE C4, "
     "TYPDOKMAG C3 {IIF(EMPTY(FIELD->NRDOK), \"\", \"WZ-\")}, WILOSC N13 {FIELD->ILOSC}, ZILOSC N13, "
     "ZMAGAZYN C3, ZNRDOK C10, ZTYPDOKMAG C3"},
  };
  // The order rows reuse the aliases UMOWY, UMOWYP and UMOWYN of 38, 39 and 212, so an alias does
  // not tell rows apart; BO_UMOWY looks up by number only. In OPAKZLE the braced text after
  // TYPDOKMAG, IIF(EMPTY(FIELD->NRDOK), "", "WZ-"), gives "" for a record with an empty NRDOK and
  // "WZ-" for one that has a document number. WILOSC's braced text copies ILOSC.
  return rows;
}

}  // namespace dict_rows

// The answer is an optional descriptor, looked up by number in this file's rows only. Numbers that
// belong to other dictionaries, such as 60, are not searched here.
std::optional<TableDesc> BO_UMOWY(int number) { return dict_rows::find(dict_rows::umowy_rows(), number); }

}  // namespace tables
