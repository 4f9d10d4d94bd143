// Settlement documents, their ids, the user-defined document kinds, cash
// desks, payment rows, cash reports and their postings, the customers and
// their bank accounts.  Key and FOR texts are byte for byte
// those of the index files of existing installations.
#include "tables/dictionaries/payments_customers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "tables/catalogue.h"
#include "tables/dictionaries/dict_rows.h"
#include "xbase/routines.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

// Both constants test the same two-letter code list, so each index in row 65 that uses them sees
// either cash-desk kinds or all the others, never both.
constexpr const char* kCashKinds = "FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\"";
constexpr const char* kNotCashKinds = ".not.FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\"";

// The rows are built once, on the first call. BO_ZAPLATY inserts the four side indexes just before
// the last index of table 65, so DOKODA.NTX must stay last in that list.
const std::vector<dict_rows::Row>& zaplaty_rows() {
  static const std::vector<dict_rows::Row> rows = {
    {65, "DOBR", "DOKOBROT.DBF", "", "", "06_BA6",
     {{"DOKOID.NTX", "FIELD->DOKID"},
      {"DOKOKLI.NTX", "FIELD->KLIENT+DTOS(FIELD->DATA)"},
      {"DOKOKLIN.NTX", "FIELD->KLIENT+DTOS(FIELD->DATA)", false, "!EQ(FIELD->WARTOSC,FIELD->ROZLICZONE)"},
      {"DOKORKAS.NTX", "LEFT(DTOS(FIELD->DATA),4)+FIELD->IDENT+STR(FIELD->RAPORTLP,5)", false, kCashKinds},
      {"DOKODOK.NTX", "LEFT(DTOS(FIELD->DATA),4)+FIELD->IDENT+FIELD->RODZAJ+FIELD->DOKUMENT", false, kNotCashKinds},
      {"DOKORKAD.NTX", "RK1DOBR(FIELD->DATA,FIELD->IDENT,FIELD->RODZAJ)+FIELD->DOKUMENT", false, kCashKinds},
      {"DOKOKASA.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->DATA),4)+RIGHT(FIELD->IDENT,3)+STR(FIELD->RAPORTLP,5)",
       false, kCashKinds},
      {"DOKOKDAT.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->DATA),4)+RIGHT(FIELD->IDENT,3)+DTOS(FIELD->DATA)", false,
       kCashKinds},
      {"DOKRODZ.NTX", "FIELD->KLIENT+FIELD->RODZAJ"},
      {"DOKDRD.NTX", "FIELD->RODZAJ+FIELD->DOKUMENT", false, kNotCashKinds},
      // The four side indexes (DOKOMA, DOKOMAN, DOKOWN, DOKOWNN) follow,
      // built with the user kinds: see side_indexes().
      {"DOKODA.NTX", "LEFT(FIELD->IDENT,3)+DTOS(FIELD->DATA)", false,
       "FIELD->RODZAJ$\"KP.PO.IP.SO.VO\".and.!EQ(FIELD->WARTOSC,FIELD->DOFIFO)"}},
     "DOKID C5, IDENT C6, RAPORTLP N5, DOKUMENT C14, ORYGINAL C40, ORYGDATA D8, KLIENT C15, RODZAJ C2, DATA D8, "
     "TERMIN D8, TRESC C40, NAZWA C40, WARTOSC N17.2, ROZLICZONE N17.2, WALUTA C3 {\"ZLS\"}, KURS N15.8 {0.0001}, "
     "RODZOP C2, UZ_ZMIANA C2, UZ_EMISJA C2, UZ_ZAMYK C2, KSIE C4, KONTO_P C13, KONTO_4 C13, DATA_WPL D8, "
     "DOKIDZAL C5 {REPLICATE(CHR(0),5)}, NDOKID N13 {KONWERTID(DOBR->DOKID)}, "
     "NDOKIDZAL N13 {KONWERTID(REPLICATE(CHR(0),5))}, UMOWA C14, NRZAMOW C15, ZALICZKA N17.2, R_ODS C1, D_CARGO C5, "
     "KAUCJA_B N17.2, DAT_ZMIANA D8, PLATNIK C15, DOFIFO N17.2, VAT N17.2, VAT_MPP N17.2, NIP C14, "
     "DOKIDMPP C5 {REPLICATE(CHR(0),5)}, NDOKIDMPP N13 {KONWERTID(REPLICATE(CHR(0),5))}"},
    {64, "IDOBR", "IDOBROT.DBF", "", "", "06_BA6", {{"ID.NTX", "FIELD->DOKID"}}, "DOKID C5"},
    {245, "DEROD", "DEROD.DBF", "", "", "06_BA6", {{"DERODR.NTX", "FIELD->RODZAJ+FIELD->STRONA"}},
     "RODZAJ C2, NAZWA C40, STRONA C1, TRESC C40, KASA_BANK C1, OPERACJA C2"},
    // Cash desks and bank accounts, payment rows, cash reports, postings.
    {58, "KA", "KASY.DBF", "", "", "06_KAS", {{"KASABANK.NTX", "if(FIELD->CZYBANK,\"B\",\"K\")+FIELD->KASA"}},
     "WALUTA C3 {\"ZLN\"}, CZYBANK L1 {.F.}, KONTO C13, NRRACHB C40, NAZWA C40, KASA C3, DOMYSLNE L1, "
     "AUTORAPORT N1 {0}, KREDYTOWY L1 {.F.}, AKTYWNY L1 {.T.}, RS_VAT C3, VAT L1 {.F.}"},
    {66, "DZAP", "DOKZAPLA.DBF", "", "", "06_BA6",
     {{"DOKOIDOD.NTX", "FIELD->DOKIDOD"},
      {"DOKOIDDO.NTX", "FIELD->DOKIDDO"},
      {"DOKOIDNO.NTX", "FIELD->DOKIDNOTY", false, "!EMPTY(FIELD->DOKIDNOTY)"},
      {"DOKIDODK.NTX", "DTOS(FIELD->DATA)+FIELD->DOKIDOD", false, "RODZAJ=\"K\""},
      {"DOKIDDOK.NTX", "DTOS(FIELD->DATA)+FIELD->DOKIDDO", false, "RODZAJ=\"K\""},
      {"DOKMPRAP.NTX", "FIELD->KOMPRAP+str(FIELD->KOMPRAPLP,5)", false, "RODZAJ=\"K\""}},
     "DOKIDOD C5, DOKIDDO C5, DATA D8, WARTOSC N17.2, "
     "WARTOSCDO N17.2 {KURS_KURS(DZAP->WARTOSC, DZAP->KURSOD, DZAP->KURSDO)}, KURSOD N15.8 {0.0001}, "
     "KURSDO N15.8 {0.0001}, DOKIDNOTY C5 {REPLICATE(CHR(0),5)}, NRDOW C6, NR_POZ C6, RODZAJ C1, UZ_ZMIANA C2, "
     "RODZOP C2, ROZNICAKUR N17.2 {0}, NDOKIDOD N13 {KONWERTID(DZAP->DOKIDOD)}, "
     "NDOKIDDO N13 {KONWERTID(DZAP->DOKIDDO)}, NDOKIDNOTY N13 {KONWERTID(DZAP->DOKIDNOTY)}, "
     "KURS_ROZOD N15.8 {DZAP->KURSOD}, KURS_ROZDO N15.8 {DZAP->KURSDO}, KOMPRAP C6, KOMPRAPLP N5, "
     "DOKIDZAPL C5 {REPLICATE(CHR(0),5)}, NDOKIDZAPL N13 {KONWERTID(REPLICATE(CHR(0),5))}, DAT_ZMIANA D8"},
    {67, "RKASOWY", "RKASOWY.DBF", "", "", "06_BA6",
     {{"RKASRAPO.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+FIELD->IDENT"},
      {"RKASDATA.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)"},
      {"RKASDATN.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)", false,
       "EMPTY(FIELD->UZ_ZAMYK)"},
      {"RKASKASA.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->ODDATY),4)+RIGHT(FIELD->IDENT,3)"},
      {"RKASORY.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+FIELD->ORYG_NR"},
      {"RKASKAS1.NTX", "LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)+RIGHT(FIELD->IDENT,3)"}},
     "IDENT C6, ODDATY D8, DODATY D8, BILANS N17.2, WINIEN N17.2, MA N17.2, BILANSS N17.2, WINIENS N17.2, "
     "MAS N17.2, UZ_ZAMYK C2, UZ_KSIE C2, DATA_K D8, DZIENNIK C3, KURS_WYPL N16.8 {SETRKKURS()}, UZ_ZMIANA C2, "
     "DAT_ZMIANA D8, ORYG_NR C10 {RIGHT(RKASOWY->IDENT, LEN(RKASOWY->IDENT) - 3)}"},
    {69, "DEKR", "DEKRETY.DBF", "", "", "06_BA6",
     {{"DEKRETY.NTX",
       "FIELD->RODZDEKR+left(dtos(FIELD->DATA_DOW),4)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
      {"DEKRFIFO.NTX", "STR(FIELD->FIFO,12)"}},
     "RODZDEKR C1, NRDOW C6, KONTO C13, STR C1, WARTOSC N17.2, FAKTURA C14, TRESC C30, DATA_K D8, NR_UZYTK C2, "
     "DATA_DOW D8, DZIENNIK C3, DATA_OP D8, KONTO4 C13, NR_POZ N6, KOL_POZ N4, RODZ_POZ C1, NAZWA C40, "
     "DAT_ZMIANA D8, FIFO N12, ORYG_NR C10"},
  };
  return rows;
}

// Customer tables, built once. BO_KLIENCI falls back to klienci_more_rows for any number missing
// here.
const std::vector<dict_rows::Row>& klienci_rows() {
  static const std::vector<dict_rows::Row> rows = {
    {33, "KL", "KLIENCI.DBF", "", "", "04_BA0",
     {{"KLIENCIK.NTX", "FIELD->KLIENT"},
      {"KLIENCIM.NTX", "FIELD->MIASTO+FIELD->KLIENT"},
      {"KLDOSTAW.NTX", "FIELD->KLIENT", false, "FIELD->DOSTAWCA"},
      {"KLODBIOR.NTX", "FIELD->KLIENT", false, "FIELD->ODBIORCA"},
      {"KLRODZAJ.NTX", "FIELD->KLRODZAJ+FIELD->KLIENT", false, "!EMPTY(FIELD->KLRODZAJ)"},
      {"KLNIP.NTX", "cyfry(FIELD->NIP)"},
      {"KLNRKONT.NTX", "FIELD->NUMER_K"},
      {"KLIROZR.NTX", "FIELD->KLIENT", false, "FIELD->DOROZRACH"},
      {"KLFILIE.NTX", "FIELD->CENTRALA+FIELD->TEAM+FIELD->KLIENT", false, "!EMPTY(FIELD->CENTRALA)"},
      {"KLOPIEKUN.NTX", "FIELD->TEAM+FIELD->KLIENT"},
      {"KLNRRB1.NTX", "cyfry(FIELD->NRRACHBANK)"}},
     // Without the customer module's settings file the currency is the
     // module's own, "ZLN".
     "PESEL C11, REGON C9, NIP C14, ROZRACH C1, UWAGI C30, NUMER_K C13, KREDYTNA N17.2, KREDYTZO N17.2, "
     "DOSTAWCA L1, ODBIORCA L1, KLRODZAJ C1, TELEFON C40, NRRACHBANK C80 {SEEKACCOUNT(FIELD->KONTO)[1]}, KONTO C80, "
     "KOD_RAB C2, BEZFAK C1, GMINA C20, POWIAT C30, TELEX C50, WWW C40, OSWODB L1, OSWDATA D8, OSWDATADO D8, "
     "PFRON L1, PFRDATA D8, PFRDATADO D8, PCHRON L1, FORMAZAP C3, DOROZRACH L1 {.T.}, CENTRALA C15, TEAM C10, "
     "MIASTO C25, AW_KODPOCZ C10, AW_MIASTO C25, AW_ULICA C50, KRAJ C20 {\"POLSKA\"}, "
     "WALUTA C3 {IIF(VALTYPE(WALKL())==\"C\",WALKL(),\"ZLN\")}, UWAGI_SK C53, DNDLUG N3, UE_KRAJ C2, "
     "DNDLUGK N3 {FIELD->DNDLUG}, DATAPOCZ D8, ZGODA L1, NR_UZYTK1 C2, CENANAWZ L1 {.T.}, RODZCENY C1, BANKFA C3, "
     "FORMFA C12, NKOPIE N2, KONC1OD D8, KONC1DO D8, KONC2OD D8, KONC2DO D8, KONC3OD D8, KONC3DO D8, KONC4OD D8, "
     "KONC4DO D8, ILN C13, SPRZAM C1, DOD C1, OPKWP C2, OPKWY C2, OPBWP C2, OPBWY C2, RODZFA C2, RODZDO C2, "
     "CENAPOD C1 {\"T\"}, EXPORT C1 {\"N\"}, CENAM N2 {0}, FAKELOD D8, FAKELDO D8, DOAKCW L1, ZWAKCW C1, "
     "NAZWA1 C45, NAZWA2 C45, NAZWA3 C45, KONC1 C10, KONC2 C10, KONC3 C10, KONC4 C10, SRTRAN C3, MKASOWA L1, "
     "DATZGO D8, NRDOWOS C10, OSWUWAGI C14, JPK_TP L1, NRDOMU C6, NRLOKALU C6, AW_NRDOMU C6, AW_NRLOK C6"},
    {259, "IMPKL", "IMPKL.DBF", "\\QZ\\INSTAL\\", "\\QZ\\INSTAL\\", "",
     {{"IMPKLR.NTX", "FIELD->RACHUNEK+FIELD->KLIENT"}, {"IMPKL.NTX", "FIELD->KLIENT+FIELD->RACHUNEK"}},
     "KLIENT C15, RACHUNEK C80, OPER_WPL C2, OPER_WYPL C2"},
  };
  return rows;
}

// The user-defined document kinds for the run, appended into the FOR texts of the side indexes.
struct UserKinds {
  std::string credit;  // GETDRDMALIST: kinds whose side is "W"
  std::string debit;   // GETDRDWNLIST: every other kind
};

// The cache is kept apart from user_kinds so that forget_document_kinds can clear it. Until
// cleared, every lookup of table 65 reuses the same kinds.
std::optional<UserKinds>& kinds_of_run() {
  static std::optional<UserKinds> k;
  return k;
}

// On the first call after a reset, the hooks are consulted and their answers cached. Later calls
// return the cached pair without calling them again.
const UserKinds& user_kinds() {
  std::optional<UserKinds>& k = kinds_of_run();
  if (!k) {
    // Each hook is created once, with a lambda that gives nil for INITDRDLIST and an empty text
    // for each list.
    static const xb::routines::Hook init(xb::rn::INITDRDLIST, [](xb::Args) { return xb::Value(); });
    static const xb::routines::Hook credit(xb::rn::GETDRDMALIST, [](xb::Args) { return xb::Value(""); });
    static const xb::routines::Hook debit(xb::rn::GETDRDWNLIST, [](xb::Args) { return xb::Value(""); });
    // INITDRDLIST is called first, with the folder of class 06_BA6, and only then are the two
    // lists read.
    init({class_folder("06_BA6")});
    const xb::Value c = credit();
    const xb::Value d = debit();
    // A hook answer that is not text becomes an empty string, so the side texts still have head
    // and tail around an empty kinds part.
    k = UserKinds{c.is_str() ? std::string(c.str()) : std::string(), d.is_str() ? std::string(d.str()) : std::string()};
  }
  return *k;
}

// Texts match when they have the same length and agree letter for letter, ignoring case. Casting
// to unsigned char keeps toupper defined for bytes above 127.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Whether `stored` is `head`, a list of user kinds, and `tail`: a side text
// as this program builds it from any kinds.  The list lies inside the
// text's string literal and holds no quote character or control byte, so
// it cannot end the literal: no other code can ride in on it.
bool side_text_of(std::string_view head, std::string_view tail, std::string_view stored) {
  // The stored text must be at least head plus tail. When it is exactly that, the kinds part is
  // empty and still accepted.
  if (stored.size() < head.size() + tail.size()) return false;
  // Head and tail are compared without case, so a stored text that differs only in letter case
  // still counts as this program's.
  if (!same_letters(stored.substr(0, head.size()), head)) return false;
  if (!same_letters(stored.substr(stored.size() - tail.size()), tail)) return false;
  // The middle part is whatever kinds list the stored file was built with, possibly different from
  // this run's.
  const std::string_view kinds = stored.substr(head.size(), stored.size() - head.size() - tail.size());
  // A quote or a control byte in the middle disqualifies the text.
  return std::none_of(kinds.begin(), kinds.end(),
                      [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; });
}

// All four side indexes share the key; only the FOR text differs. head and tail are captured by
// value so for_variant outlives this call.
IndexEntry side_index(const char* file, const std::string& head, const std::string& kinds, const std::string& tail) {
  IndexEntry e(file, "FIELD->KLIENT+DTOS(FIELD->DATA)", false, head + kinds + tail);
  e.for_variant = [head, tail](std::string_view stored) { return side_text_of(head, tail, stored); };
  return e;
}

// DOKOMA, DOKOMAN, DOKOWN, DOKOWNN: a text over 255 bytes is not cut here;
// the index build refuses it with its message.  An index file built from
// other user kinds (another station read them before they changed) is
// accepted while the table is shared: see IndexEntry::for_variant.
std::vector<IndexEntry> side_indexes() {
  // The user kinds are fetched once per run, not once per lookup.
  const UserKinds& k = user_kinds();
  // The head opens the string literal and stops after the last built-in code. The kinds follow it
  // directly, so with credit kinds ".ZA" DOKOMA's FOR reads FIELD->RODZAJ$"FA...VP.ZA".
  const std::string ma = "FIELD->RODZAJ$\"FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP";
  const std::string wn = "FIELD->RODZAJ$\"FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VO";
  // This tail closes the literal and adds the unsettled test. The plain tail "\"" only closes it.
  const std::string unsettled = "\".and.!EQ(FIELD->WARTOSC,FIELD->ROZLICZONE)";
  return {side_index("DOKOMA.NTX", ma, k.credit, "\""), side_index("DOKOMAN.NTX", ma, k.credit, unsettled),
          side_index("DOKOWN.NTX", wn, k.debit, "\""), side_index("DOKOWNN.NTX", wn, k.debit, unsettled)};
}

}  // namespace

// Numbers missing from zaplaty_rows are looked up in zaplaty_more_rows. A number present in both
// lists is answered by the first.
std::optional<TableDesc> BO_ZAPLATY(int number) {
  std::optional<TableDesc> d = dict_rows::find(zaplaty_rows(), number);
  // For table 65 the side indexes are built at each lookup, from the cached user kinds.
  if (d && number == 65) {
    std::vector<IndexEntry> sides = side_indexes();
    // Inserting before end()-1 keeps DOKODA.NTX last, giving ..., DOKDRD, DOKOMA, DOKOMAN, DOKOWN,
    // DOKOWNN, DOKODA. This needs row 65 to have at least one index.
    d->indexes.insert(d->indexes.end() - 1, sides.begin(), sides.end());
  }
  if (!d) d = dict_rows::find(dict_rows::zaplaty_more_rows(), number);
  return d;
}

std::optional<TableDesc> BO_KLIENCI(int number) {
  std::optional<TableDesc> d = dict_rows::find(klienci_rows(), number);
  if (!d) d = dict_rows::find(dict_rows::klienci_more_rows(), number);
  return d;
}

// The main numbers come first and the extra ones are appended after them. Duplicates are not
// removed.
std::vector<int> zaplaty_numbers() {
  std::vector<int> n = dict_rows::numbers_of(zaplaty_rows());
  for (int more : dict_rows::numbers_of(dict_rows::zaplaty_more_rows())) n.push_back(more);
  return n;
}
std::vector<int> klienci_numbers() {
  std::vector<int> n = dict_rows::numbers_of(klienci_rows());
  for (int more : dict_rows::numbers_of(dict_rows::klienci_more_rows())) n.push_back(more);
  return n;
}

// After this call, the next lookup of table 65 runs the three hooks again and picks up changed
// kinds.
void forget_document_kinds() { kinds_of_run().reset(); }

}  // namespace tables
