// The payment and customer tables this program does not open itself but
// knows, so that the catalogue answers for every table of the two
// dictionaries: settled payments, interest, settlements, cash operations and
// payment matches (BO_ZAPLATY); the customers' kinds, talks, history,
// projects, register checks, branches, prices, discounts, promotions,
// limits, complaints, contacts, teams, countries and post codes
// (BO_KLIENCI).  Key and FOR texts are byte for byte those of the index
// files of existing installations.
#include "tables/dictionaries/dict_rows.h"

namespace tables::dict_rows {

// Payment-side rows: settled payments (60), interest (59), settlements (61), cash operations (68)
// and payment matches (255), all in folder class 06_BA6. In the payment and settlement rows,
// WALUTA and KURS are followed by the braced texts "ZLS" and 0.0001.
const std::vector<Row>& zaplaty_more_rows() {
  // The function-local static is built on the first call and shared by reference from then on.
  // ODSETKI's two FOR indexes split the rows by UST_BUDZ: ODSETKIE.NTX holds those where it is
  // empty and ODSETKIU.NTX those where it is "U". A row with any other value is only in
  // ODSETKI.NTX. OPERKAS.NTX keys on RODZAJ, then '+' when CZYWPLATA is true and '-' otherwise,
  // then RODZOP. With RODZAJ "B", CZYWPLATA true and RODZOP "01", the key is "B+01".
  static const std::vector<Row> rows = {
    {60, "ZA", "FAKTURYZ.DBF", "", "", "06_BA6",
     {{"FAKTURZF.NTX", "FIELD->KIERUNEK+FIELD->FAKTURA+DTOS(FIELD->DATAZAP)"},
      {"FAKTURZD.NTX", "FIELD->KASA+DTOS(FIELD->DATAZAP)+FIELD->KIERUNEK+FIELD->FAKTURA"}},
     "NR_UZYTK C2, KIERUNEK C1, KASA C3, KSIE C4, KONTO C10, ROZL L1, KWOTZAP N17.2, ODSETKI N17.2, "
     "WALUTA C3 {\"ZLS\"}, KURS N15.8 {0.0001}, IDENT C6"},
    {59, "OD", "ODSETKI.DBF", "", "", "06_BA6",
     {{"ODSETKI.NTX", "DTOS(FIELD->DATAODS)+FIELD->UST_BUDZ"},
      {"ODSETKIE.NTX", "DTOS(FIELD->DATAODS)", false, "Empty(FIELD->Ust_Budz)"},
      {"ODSETKIU.NTX", "DTOS(FIELD->DATAODS)", false, "(FIELD->Ust_Budz = \"U\")"}},
     "UST_BUDZ C1"},
    {61, "RZ", "ROZLICZX.DBF", "", "", "06_BA6",
     {{"ROZLICZX.NTX", "FIELD->KLIENT+FIELD->KIERUNEK+FIELD->FAKTURA+FIELD->RODZOBR+DTOS(FIELD->DATADOK)"}},
     "WARTOSC N17.2, WALUTA C3 {\"ZLS\"}, KURS N15.8 {0.0001}"},
    {68, "OPK", "OPERKAS.DBF", "", "", "06_BA6",
     {{"OPERKAS.NTX", "FIELD->RODZAJ+if(FIELD->CZYWPLATA,'+','-')+FIELD->RODZOP"}},
     "CZYBANK L1, CZYWPLATA L1, RODZAJ C1 {IIF(FIELD->CZYBANK, \"B\", \"K\")}, RODZOP C2, KONTO_P C13, "
     "KONTO_4 C13, NAZWA C30"},
    {255, "FIFO", "FIFO.DBF", "", "", "06_BA6",
     {{"FIFOWYPL.NTX", "FIELD->WYPLID"}, {"FIFOWPL.NTX", "FIELD->WPLID"}},
     "WPLID C5, WYPLID C5, NWPLID N13, NWYPLID N13, WARTOSC N17.2"},
  };
  // FIFO carries one index on WYPLID and one on WPLID, so a match can be reached from either
  // identifier.
  return rows;
}

namespace {

// The customers' kinds, talks, history, projects and register checks.
std::vector<Row> customer_notes() {
  // A new vector is built at each call. This function and its two siblings sit in an unnamed
  // namespace and are called only from the static below. PROJEKTY.NTX holds only rows with AKTYWNY
  // true, while PROJEKTW.NTX holds every row under the same key. BRANZE (50) has an empty field
  // text and uses folder class 08_KBR.
  return {
    {63, "KLR", "KLRODZAJ.DBF", "", "", "04_BA0",
     {{"KLRRODZA.NTX", "FIELD->KLRODZAJ"}, {"KLRNAZWA.NTX", "FIELD->NAZWA"}},
     "KLRODZAJ C1, NAZWA C10"},
    {34, "RO", "ROZMOW1.DBF", "", "", "04_BA1",
     {{"ROZMOW1.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA)+FIELD->CZAS)"}},
     "NAZWISKO C30, NR_UZYTK C2, ZMIENIL C2, CZAS C4"},
    {35, "HI", "HISTOR1.DBF", "", "", "04_BA1",
     {{"HISTOR1.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))"}},
     "NAZWISKO C30, NR_UZYTK C2, ZMIENIL C2"},
    {302, "PROJ", "PROJEKTY.DBF", "", "", "04_BA1",
     {{"PROJEKTY.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))", false, "FIELD->AKTYWNY"},
      {"PROJEKTW.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))"}},
     "KLIENT C15, DATA D8, DATAA D8, DATAR D8, SKROT C40, STATUS C1, WART N7, SYMB C3, NR_UZYTK C2, "
     "ZMIENIL C2, AKTYWNY L1, TRESC M10"},
    {303, "SNIP", "SNIP.DBF", "", "", "04_BA1",
     {{"SNIP.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))+DESCEND(FIELD->CZAS)"}},
     "KLIENT C15, DATA D8, CZAS C8, WYNIK N1, NR_UZYTK C2, BAZA L1 {.T.}"},
    {305, "SBL", "SBL.DBF", "", "", "04_BA1",
     {{"SBL.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))+DESCEND(FIELD->CZAS)"}},
     "KLIENT C15, DATA D8, CZAS C8, WYNIK C1, WERYF C15, NIP C10, NRRACH C26, NR_UZYTK C2"},
    {50, "BRANZE", "BRANZE.DBF", "", "", "08_KBR", {{"BRANZE.NTX", "FIELD->BRANZA"}}, ""},
  };
}

// The customers' prices, discounts and promotions.
std::vector<Row> customer_prices() {
  // Each of KL_RAB's five discount columns is followed by IIF(RABKL(n), FIELD->RABAT, 0), with n
  // being 1, 2, 3, 4 and 6. PROM_KLB.NTX holds rows with an empty KLIENT and PROM_KLK.NTX rows
  // with an empty BRANZA. A row with both filled is only in PROM_KL.NTX; a row with both empty is
  // in all three. PROM_KC follows the same pattern with INDEKS and RODZT.
  return {
    {51, "KC_KLI", "KC_KLI.DBF", "", "", "06_DO1",
     {{"KC_KLIK.NTX", "FIELD->KLIENT+FIELD->SWW"}, {"KC_KLII.NTX", "FIELD->SWW+FIELD->KLIENT"}},
     "WALUTA C3 {\"ZLS\"}, KURS N15.8 {0.0001}, CENA N17.2, SIGP C25, NAZWA C40, TERMIN N3"},
    {216, "KL_CEN", "KL_CEN.DBF", "", "", "06_DO1",
     {{"KL_CENK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}, {"KL_CENI.NTX", "FIELD->INDEKS+FIELD->KLIENT"}},
     "WALUTA C3, KLIENT C15, INDEKS C5, CENA N17.2, INDEKS_KL C12"},
    {28, "KL_RAB", "KL_RAB.DBF", "", "", "06_DO1", {{"KL_RABK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}},
     "KLIENT C15, INDEKS C5, INDEKS_DO C5, CENA0 C1, CENAZA N6.2 {IIF(RABKL(1), FIELD->RABAT, 0)}, "
     "CENAHB N6.2 {IIF(RABKL(2), FIELD->RABAT, 0)}, CENAH N6.2 {IIF(RABKL(3), FIELD->RABAT, 0)}, "
     "CENAD N6.2 {IIF(RABKL(4), FIELD->RABAT, 0)}, CENAM N6.2 {IIF(RABKL(6), FIELD->RABAT, 0)}"},
    {238, "PROM", "PROMOCJE.DBF", "", "", "06_DO1",
     {{"PROM.NTX", "FIELD->SYMBOL"}, {"PROMD1.NTX", "DTOS(FIELD->DATA_OD)"}, {"PROMD2.NTX", "DTOS(FIELD->DATA_DO)"}},
     "SYMBOL C15, NAZWA C50, WALUTA C3, DATA_OD D8, DATA_DO D8, UWAGI C50, TYP C1, ILOSCTAK L1, MAGAZYN C3, "
     "RODZFA C2"},
    {239, "PROMK", "PROM_KL.DBF", "", "", "06_DO1",
     {{"PROM_KLB.NTX", "FIELD->SYMBOL+FIELD->BRANZA", false, "empty(FIELD->KLIENT)"},
      {"PROM_KLK.NTX", "FIELD->SYMBOL+FIELD->KLIENT", false, "empty(FIELD->BRANZA)"},
      {"PROM_KL.NTX", "FIELD->KLIENT+FIELD->BRANZA+DTOS(FIELD->DATA_DO)"}},
     "SYMBOL C15, BRANZA C2, KLIENT C15, DATA_DO D8"},
    {240, "PROMP", "PROM_KC.DBF", "", "", "06_DO1",
     {{"PROM_KCR.NTX", "FIELD->SYMBOL+FIELD->RODZT", false, "empty(FIELD->INDEKS)"},
      {"PROM_KCI.NTX", "FIELD->SYMBOL+FIELD->INDEKS", false, "empty(FIELD->RODZT )"},
      {"PROM_KC.NTX", "FIELD->INDEKS+FIELD->RODZT"}},
     "SYMBOL C15, RODZT C10, INDEKS C10, ILOSC N13, CENAPR N17.2, CENAZA N6.2, CENAHB N6.2, CENAH N6.2, "
     "CENAD N6.2, CENAM N6.2, RODZCENY C1, INDEKS_KL C12"},
    {214, "KRABATK", "KRABATK.DBF", "", "", "04_BA0", {{"KRABATK.NTX", "FIELD->KOD"}},
     "KOD C2, PROCENT N5.1, OPIS C30, WSK C1 {\"N\"}"},
    {29, "KLIMIT", "KLIMIT.DBF", "", "", "06_DO1", {{"KLIMIT.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->FORMAZAP"}},
     "KIERUNEK C1 {\"N\"}, KLIENT C15, FORMAZAP C3, LIMIT N17.2, DNZWLOKI N3"},
  };
}

// Complaints, contact persons, teams, countries and post codes.
std::vector<Row> customer_contacts() {
  // KLOSOBY.NTX upper-cases the surname in its key, so "abc" and "ABC" fall under the same key for
  // a customer. KLTEAM has one index in each direction: team then user, and user then team.
  return {
    {55, "REKLAM", "REKLAM.DBF", "", "", "04_BA1",
     {{"REKLAMD.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+DTOS(FIELD->DATA)"},
      {"REKLAMF.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->FAKTURA+DTOS(FIELD->DATA)"},
      {"REKLAMU.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->UMOWA+DTOS(FIELD->DATA)"}},
     "KIERUNEK C1 {\"N\"}, KLIENT C15, FAKTURA C14, UMOWA C14, DATA D8, SYMB C3, SKROT C40, TRESC M10, "
     "NR_UZYTK C2, ZMIENIL C2"},
    {17, "KLOS", "KLOSOBY.DBF", "", "", "04_BA0", {{"KLOSOBY.NTX", "FIELD->KLIENT+upper(FIELD->NAZWISKO)"}},
     "KLIENT C15, NAZWISKO C30, STANOW C15, UWAGI C30, TELEFON C40, TELEX C50, TEMAT C15"},
    {19, "TEAM", "KLTEAM.DBF", "", "", "04_BA0",
     {{"KLTEAM.NTX", "FIELD->TEAM+FIELD->NR_UZYTK"}, {"KLTEAMU.NTX", "FIELD->NR_UZYTK+FIELD->TEAM"}},
     "TEAM C10, NR_UZYTK C2, PROCENT N5.2, WOJEW C16"},
    {225, "KRAJP", "KRAJP.DBF", "", "", "04_BA0", {{"KRAJP.NTX", "FIELD->KODKRAJU"}},
     "KODKRAJU C2, OPIS C30, UE L1 {TOUE(FIELD->KODKRAJU)}, OBYW C25"},
    {244, "KODP", "KODP.DBF", "", "", "04_BA0", {{"KODP.NTX", "FIELD->KOD_POCZ+FIELD->MIASTO"}},
     "KOD_POCZ C10, MIASTO C25, GMINA C20, POWIAT C30, WOJEW C20"},
  };
}

}  // namespace

const std::vector<Row>& klienci_more_rows() {
  // The three helper lists are passed to joined in the order notes, prices, contacts. This happens
  // once, inside the static's initializer, and the helper vectors are temporaries of that single
  // evaluation.
  static const std::vector<Row> rows = joined(joined(customer_notes(), customer_prices()), customer_contacts());
  return rows;
}

}  // namespace tables::dict_rows
