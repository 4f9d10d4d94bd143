// The fixed-asset dictionary (BO_ST): asset cards, annual values, movement
// documents, depreciation, insurance, posting documents and their lines,
// depreciation plans, stocktaking, classification groups, departments,
// persons, funds and document types.  No entry names a folder variable.
//
// Numbers 91-96, 100, 101, 103 and 104 are also the invoice and contract
// dictionaries' numbers; the catalogue asks those first only while its
// invoice-and-contract switch is on.
//
// An inventory number widened to 11 characters is padded on the left: with
// zeros when it starts with 0, else with blanks.  The previous inventory
// number of a movement document (NRINWP) is padded from its own value; only
// where it is empty (as when the field is added) does it take NRINW.
#include "tables/dictionaries/ledger_assets.h"

#include <iterator>

#include "tables/dictionaries/entry_table.h"

namespace tables {
namespace {

// Every entry gives this folder as its default folder, leaves the folder-variable slot empty and
// carries class code ST_DAT. The last entry, 107 PACZFK, has no index files and an empty field
// text, which parses to no fields. Entry 94 keeps two more indexes on NRDOW, with the FOR texts
// EMPTY(FIELD->UZ_EXPORT) and its negation. Each document therefore lies in exactly one of them,
// while STDOW holds them all.
const char* const kSt = "\\QZ\\ST\\";

// The entries, in the order the dictionary tests them.
const DictEntry kStEntries[] = {
    {104, "KRST", "KRST.DBF", "", "", kSt, "ST_DAT",
     {{"KRST.NTX", "FIELD->GRUPA"}}},
    {98, "DZIAL", "DZIALY.DBF", "", "", kSt, "ST_DAT",
     {{"DZIALY.NTX", "FIELD->DZIAL"}}},
    {97, "OSOBY", "OSOBY.DBF", "", "", kSt, "ST_DAT",
     {{"OSOBY.NTX", "FIELD->NREWID"},
      {"OSOBYN.NTX", "FIELD->NAZWISKO"}}},
    {102, "FUNDUSZ", "FUNDUSZ.DBF", "", "", kSt, "ST_DAT",
     {{"FUNDUSZ.NTX", "FIELD->FUNDUSZ"}}},
    {99, "TYPYDOK", "TYPYDOK.DBF", "", "", kSt, "ST_DAT",
     {{"TYPYDOK.NTX", "FIELD->TYPDOK+FIELD->RODZAJ"},
      {"TYPYKLA.NTX", "FIELD->KLASA+FIELD->TYPDOK+FIELD->RODZAJ"}}},
    {103, "KST", "KST.DBF", "", "", kSt, "ST_DAT",
     {{"KST.NTX", "FIELD->ARCHIWUM+FIELD->NRINW"},
      {"KSTGI.NTX", "FIELD->ARCHIWUM+FIELD->GRUPA+FIELD->NRINW"},
      {"KSTGN.NTX", "FIELD->ARCHIWUM+FIELD->NAZWA"},
      {"KSTOGI.NTX", "FIELD->ARCHIWUM+FIELD->DZIAL+FIELD->OSOBA+FIELD->GRUPA+FIELD->NAZWA+FIELD->NRINW"},
      {"KSTPI.NTX", "FIELD->ARCHIWUM+DTOS(FIELD->DATAP)+FIELD->NRINW"},
      {"KSTI.NTX", "FIELD->NRINW"},
      {"KSTL.NTX", "DTOS(FIELD->DATAL)+FIELD->GRUPA+FIELD->NRINW"}}},
    {96, "ROCZ", "ROCZ.DBF", "", "", kSt, "ST_DAT",
     {{"ROCZ1.NTX", "FIELD->NRINW+FIELD->ROK"},
      {"ROCZ2.NTX", "FIELD->ROK+FIELD->GRUPA+FIELD->NRINW"}}},
    {91, "DOKRUCH", "DOKRUCH.DBF", "", "", kSt, "ST_DAT",
     {{"DOKRUCH1.NTX", "DTOS(FIELD->DATADOK)"},
      {"DOKRUCH2.NTX", "FIELD->NRINW+DTOS(FIELD->DATADOK)"},
      {"DOKRUCH3.NTX", "FIELD->TYPDOK+FIELD->NRDOK"},
      {"DOKRUCH4.NTX", "FIELD->KLASA+DTOS(FIELD->DATADOK)"},
      {"DOKRUCH5.NTX", "FIELD->NRINW+FIELD->RRRRMM"}}},
    {92, "AMORT", "AMORT.DBF", "", "", kSt, "ST_DAT",
     {{"AMORTN.NTX", "FIELD->NRINW+FIELD->RRRRMM"},
      {"AMORTR.NTX", "FIELD->RRRRMM+FIELD->GRUPA+FIELD->NRINW"}}},
    {93, "UBEZP", "UBEZP.DBF", "", "", kSt, "ST_DAT",
     {{"UBEZP1.NTX", "FIELD->NRINW+DTOS(FIELD->DATAOD)"},
      {"UBEZP2.NTX", "DTOS(FIELD->TERMIN)+FIELD->NRINW"},
      {"UBEZP3.NTX", "DTOS(FIELD->DATADO)+FIELD->NRINW"}}},
    {94, "STDOW", "STDOW.DBF", "", "", kSt, "ST_DAT",
     {{"STDOW.NTX", "FIELD->NRDOW"},
      {"STDOWNE.NTX", "FIELD->NRDOW", false, "EMPTY(FIELD->UZ_EXPORT)"},
      {"STDOWE.NTX", "FIELD->NRDOW", false, ".NOT. EMPTY(FIELD->UZ_EXPORT)"}}},
    {95, "STDEKR", "STDEKR.DBF", "", "", kSt, "ST_DAT",
     {{"STPACZ.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)"},
      {"STPKONT.NTX", "FIELD->KONTO"},
      {"STDERRMM.NTX", "FIELD->RRRRMM"}}},
    {100, "PLAM", "PLAM.DBF", "", "", kSt, "ST_DAT",
     {{"PLMRRRR.NTX", "str(FIELD->STID)+FIELD->NRINW"},
      {"PLNRRRR.NTX", "FIELD->NRINW+str(FIELD->STID)"}}},
    {101, "PLAP", "PLAP.DBF", "", "", kSt, "ST_DAT",
     {{"PLDKRRRR.NTX", "str(FIELD->STID)+dtos(FIELD->DATAPLAN)"},
      {"PLNDRRRR.NTX", "FIELD->TYPDOK+FIELD->NRDOK"}}},
    {105, "INWM", "INWM.DBF", "", "", kSt, "ST_DAT",
     {{"INWMDATA.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)"}}},
    {106, "INWP", "INWP.DBF", "", "", kSt, "ST_DAT",
     {{"INWPGR0.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->DZIAL+FIELD->NAZWISKO+FIELD->GRUPA+FIELD->NAZWA"},
      {"INWPGR1.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->NAZWISKO+FIELD->DZIAL+FIELD->GRUPA+FIELD->NAZWA"},
      {"INWPGR2.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->NRINW"},
      {"INWPGR3.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->GRUPA+FIELD->NRINW"}}},
    {107, "PACZFK", "PACZFK.DBF", "", "", kSt, "ST_DAT",
     {}},
};

// Their required fields, entry by entry.
const DictFields kStFields[] = {
    {104, "GRUPA C7, NAZWA C70, STAWKA N6.2, KONTO C13, KONTOAM C13, KONTOUM C13"},
    {98, "DZIAL C6, NAZWA C20, KONTO C13"},
    {97, "NREWID C6, NAZWISKO C47"},
    {102, "FUNDUSZ C2, NAZWA C20, KONTO C13"},
    {99, "TYPDOK C2, RODZAJ C2, KLASA C2, NAZWA C20, SYMBOP C10, SYMBFOR C2"},
    {103,
     "ARCHIWUM C1, GRUPA C7, NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, "
     "NAZWA C55, DZIAL C6, OSOBA C6, DATAN D8, DATAP D8, NRFABR C20, ROKPROD C4, PRODUCENT C30, OPIS M10, "
     "WARTOSCP N13.2, POLE1 C20, POLE2 C20, FUNDUSZ C2, RODZAJ C1, ZRFINAN C1, POCHODZ C1, SPLIKW C1, "
     "SEZON C12, SEZONAM C1, RODZAMK C1, RODZAMP C1, STAWKAK N6.2, STAWKAP N6.2, WSPOLCZK N5.2, "
     "WSPOLCZP N5.2, KONTO C13, SYMBUM C10, DATAL D8, STAN C1, POKAZ_AMP L1"},
    {96,
     "GRUPA C7, NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, ROK C4, "
     "RODZAMK C1, RODZAMP C1, STAWKAK N6.2, STAWKAP N6.2, WSPOLCZK N5.2, WSPOLCZP N5.2, W_BOK N13.2, "
     "W_BOP N13.2, W_PRZESZK N13.2, W_PRZESZP N13.2, W_ZWK N13.2, W_ZWP N13.2, W_ZMK N13.2, W_ZMP N13.2, "
     "W_KBK N13.2, W_KBP N13.2, UM_BOK N13.2, UM_BOP N13.2, UM_PRZESZK N13.2, UM_PRZESZP N13.2, "
     "UM_ROKUK N13.2, UM_ROKUP N13.2, UM_JEDNK N13.2, UM_JEDNP N13.2, UM_KORK N13.2, UM_KORP N13.2"},
    {91,
     "TYPDOK C4, NRDOK C10, KLASA C2, DATADOK D8, "
     "NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, "
     "NRINWP C11 {PADL(ALLTRIM(IIF(EMPTY(NRINWP),NRINW,NRINWP)),11,IIF(LEFT(ALLTRIM(IIF(EMPTY(NRINWP),NRINW,NRINWP)),1)=='0','0',' '))}, "
     "DATA D8, DATAN D8, GRUPA C7, GRUPAP C7, DZIAL C6, DZIALP C6, OSOBA C6, OSOBAP C6, STAN C1, STANP C1, "
     "WARTOSCK N13.2, WARTOSCP N13.2, UMORZK N13.2, UMORZP N13.2, RODZAMK C1, RODZAMKP C1, RODZAMP C1, "
     "RODZAMPP C1, STAWKAK N6.2, STAWKAKP N6.2, STAWKAP N6.2, STAWKAPP N6.2, WSPOLCZK N5.2, WSPOLCZKP N5.2, "
     "WSPOLCZP N5.2, WSPOLCZPP N5.2, SYMBOP C10, OPIS M10, USERID C2, DEKRET C6, DATADEKR D8, FK C6, "
     "USERDEKR C2, RRRRMM C6, AKTPLAN L1"},
    {92,
     "GRUPA C7, NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, RRRRMM C6, "
     "RODZAMK C1, RODZAMP C1, STAWKAK N6.2, STAWKAP N6.2, WSPOLCZK N5.2, WSPOLCZP N5.2, WARTOSCK N13.2, "
     "WARTOSCP N13.2, USERID C2, DEKRET C6, DATADEKR D8, FK C6, USERDEKR C2"},
    {93,
     "NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, DATAOD D8, DATADO D8, "
     "NRUMOWY C10, RODZUMOWY C10, WARTOSC N13.2, SKLADKAC N13.2, PLATNOSC C1, TERMIN D8, SKLADKA N13.2, "
     "UWAGI C50"},
    {94, "NRDOW C10, DATA_K D8, DATA_DOW D8, DATA_EXP D8, UZ_EXPORT C2, UZ_WPROW C2, DZIENNIK C3"},
    {95,
     "NRDOW C10, KONTO C13, KONTOMA C13, KONTO4 C13, STR C1, WARTOSC N17.2, FAKTURA C14, TRESC C30, "
     "NR_UZYTK C2, DATA_OP D8, NR_POZ N6, KOL_POZ N2, RODZ_POZ C1, RRRRMM C6"},
    {100,
     "STID N12, W_BK N13.2, W_BP N13.2, W_UMK N13.2, W_UMP N13.2, "
     "NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, NAZWA C55, DATAP D8, "
     "DATAL D8, GRUPA C7, DZIAL C6, OSOBA C6, STAN C1, SEZON C12, SEZONAM C1, RODZAMK C1, RODZAMP C1, "
     "STAWKAK N6.2, STAWKAP N6.2, WSPOLCZK N5.2, WSPOLCZP N5.2, UM_JEDNK N13.2, UM_JEDNP N13.2"},
    {101,
     "STID N12, DATAPLAN D8, DATAKOR D8, MCZMIAK C2 {STRZERO(MONTH(DATAPLAN),2)}, "
     "MCZMIAP C2 {STRZERO(MONTH(DATAPLAN),2)}, GRUPA C7, DZIAL C6, OSOBA C6, STAN C1, RODZAMK C1, RODZAMP C1, "
     "SEZON C12, SEZONAM C1, W_BK N13.2, W_BP N13.2, W_UMK N13.2, W_UMP N13.2, STAWKAK N6.2, STAWKAP N6.2, "
     "WSPOLCZK N5.2, WSPOLCZP N5.2, WARTK01 N13.2, WARTK02 N13.2, WARTK03 N13.2, WARTK04 N13.2, "
     "WARTK05 N13.2, WARTK06 N13.2, WARTK07 N13.2, WARTK08 N13.2, WARTK09 N13.2, WARTK10 N13.2, "
     "WARTK11 N13.2, WARTK12 N13.2, WARTP01 N13.2, WARTP02 N13.2, WARTP03 N13.2, WARTP04 N13.2, "
     "WARTP05 N13.2, WARTP06 N13.2, WARTP07 N13.2, WARTP08 N13.2, WARTP09 N13.2, WARTP10 N13.2, "
     "WARTP11 N13.2, WARTP12 N13.2, USERID C2, TYPDOK C4, NRDOK C10, OPIS C58, "
     "MCZMIAK C6 {STR(YEAR(DATAPLAN),4)+LEFT(MCZMIAK,2)}, MCZMIAP C6 {STR(YEAR(DATAPLAN),4)+LEFT(MCZMIAP,2)}"},
    {105, "STATUS C1, SYMBOL C2 {'01'}, DATAINW D8"},
    {106,
     "DATAINW D8, SYMBOL C2 {'01'}, "
     "NRINW C11 {PADL(ALLTRIM(NRINW),11,IIF(LEFT(ALLTRIM(NRINW),1)=='0','0',' '))}, GRUPA C7, NAZWA C55, "
     "DZIAL C6, OSOBA C6, NAZWISKO C47, WARTOSC N13.2, UMORZ N13.2, ST_KART N3, ST_NATURA N3, UWAGI C69"},
    {107,
""},
};

// The two arrays pair by position, and the field array repeats the entry numbers in the same order
// (104, 98, 97, 102, 99, 103, ...), which consistent() checks. For the padded inventory number,
// "0123" starts with 0 and pads to "00000000123", while "A12" gets eight leading blanks. In 101,
// MCZMIAK is listed first as C2, filled with the plan month (a March DATAPLAN gives "03"), and
// later as C6, filled with the four-digit year followed by the first two characters it already
// holds.
const EntryTable& asset_table() {
  // A function-local static, built on the first call and shared by both functions below; the
  // arrays are copied into the table's vectors.
  static const EntryTable t({std::begin(kStEntries), std::end(kStEntries)},
                            {std::begin(kStFields), std::end(kStFields)});
  return t;
}

}  // namespace

// Hands out the whole table, so a caller can walk all seventeen entries by position with size()
// and at(), or list their numbers with numbers().
const EntryTable& st_entries() { return asset_table(); }

// Answers by number through EntryTable::find. Every number from 91 to 107 occurs exactly once
// here, so each of them reaches its entry and any other number gives an empty result. BO_ST(103),
// for instance, gives KST with seven index files. For a movement document whose NRINWP is empty
// and whose NRINW is "45", the NRINWP fill takes NRINW; since "45" does not start with 0, it pads
// with nine blanks before "45".
std::optional<TableDesc> BO_ST(int number) { return asset_table().find(number); }

}  // namespace tables
