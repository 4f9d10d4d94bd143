// The FK entries, one row of the table below per catalogue number.  Key and
// FOR texts are byte for byte the texts the index files of existing
// installations hold (odd spacing and lower-case function names included):
// the open routine compares them exactly and rebuilds an index whose stored
// text differs.
//
// Folders: a table with a folder variable lives in that variable's folder
// (\QZ\FK\ when it holds no text); a work table (neither variable nor class
// code) in the current folder unless the caller passes one; the report
// statements (class code, no variable) wherever the caller puts them.
#include "tables/fk_dictionary.h"

#include <cstdio>
#include <string>
#include <utility>

#include "tables/fill_rules.h"
#include "tables/fk_fields.h"
#include "tables/vars.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

// kFkDir is the default for a table whose folder variable holds no text; kWork is the current
// folder used for work tables.
constexpr const char* kFkDir = "\\QZ\\FK\\";
constexpr const char* kWork = ".\\";

using Fields = std::vector<FieldReq>;
using Indexes = std::vector<IndexEntry>;

// One row of the dictionary.  A '*' in the table or an index file name
// stands for the trimmed value of the variable `name_var`.
struct Row {
  int number;
  const char* alias;
  const char* file;
  // Chooses the folder: a named variable gives kFkDir as the default folder in descriptor.
  const char* var;  // folder variable, "" for none
  // When var is empty, a non-empty class code leaves the default folder empty, while an empty one
  // makes the row a work table in kWork.
  const char* cls;  // class code, "" for none
  // Index file names may hold a '*', expanded like the table name.
  Indexes indexes;
  // The minimum fields every open enforces; an empty list requires none.
  Fields fields;
  // Used only when the table or an index name holds a '*'.
  const char* name_var = "";
};

// Takes a by value, so each + copies the left list and appends b; cheap enough here because the
// rows are built once.
Fields operator+(Fields a, const Fields& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Zero-pads the month suffix: two(3) gives "03".
std::string two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// Fields `prefix`first .. `prefix`last, each like `like`.
Fields numbered(const std::string& prefix, int first, int last, const FieldReq& like) {
  // Unlike monthly, names are not padded: numbered("WEJ", 1, 7, C("", 60)) gives WEJ1 to WEJ7,
  // each a copy of like with its name replaced.
  Fields v;
  for (int i = first; i <= last; ++i) {
    v.push_back(like);
    v.back().name = prefix + std::to_string(i);
  }
  return v;
}

// N17.2 amounts: `prefix`01 .. `prefix`NN.
Fields monthly(const std::string& prefix, int months) {
  Fields v;
  // monthly("MA", 13) gives MA01 to MA13.
  for (int m = 1; m <= months; ++m) v.push_back(N(prefix + two(m), 17, 2));
  return v;
}

// N17.2 month pairs: `a`01, `b`01, `a`02, `b`02, ...
Fields month_pairs(const std::string& a, const std::string& b, int months) {
  Fields v;
  // Interleaves the two series: month_pairs("WN", "MA", 13) gives 26 fields WN01, MA01, WN02, MA02
  // and so on up to MA13.
  for (int m = 1; m <= months; ++m) v = v + Fields{N(a + two(m), 17, 2), N(b + two(m), 17, 2)};
  return v;
}

// The creation list `list` as required fields (for the lists that hold no
// width variable, the same whatever the year's template).
Fields creation_list(const char* list) {
  Fields v;
  // Passes default FkWidths and adds no fill rule, so the list's own types, lengths and decimals
  // become requirements.
  for (const dbf::FieldDef& f : fk_field_list(list, FkWidths{})) v.push_back({f.name, f.type, int(f.len), int(f.dec), nullptr});
  return v;
}

// Splits the accounts for the KSO indexes: balance accounts are those whose POZABILANS is not "T",
// off-balance accounts those whose POZABILANS equals "T".
const char* const kBalance = "FIELD->POZABILANS<>\"T\"";
const char* const kOffBalance = "FIELD->POZABILANS=\"T\"";

// Shared by the month turnover (133) and the annual turnover (134), so both files are indexed by
// the same key texts.
const char* const kKeyObrmc = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
const char* const kKeyObrmc1 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
const char* const kKeyObrmc2 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";
const char* const kKeyDocItem = "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)";
const char* const kKeySettle = "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW";

// Runs once, when rows() first initializes its static table.
std::vector<Row> build_rows() {
  // The values existing records get when a field is added.
  const xb::BlockPtr user = fill_const(" 0");
  const xb::BlockPtr one = fill_const(1);
  const xb::BlockPtr no = fill_const(false);
  const xb::BlockPtr book_date = fill_field("DATA_K");
  const xb::BlockPtr from_tresc = fill_date_from_tresc();

  // Shared by 131 and 145, which open the same KSO.DBF under the aliases KSO and NOWEKSO.
  const Indexes kso_indexes = {{"KSO.NTX", "FIELD->KONTO"},
                               {"KSON.NTX", "UPPER(FIELD->NAZWA)"},
                               {"KSOB.NTX", "FIELD->KONTO", false, kBalance},
                               {"KSONB.NTX", "UPPER(FIELD->NAZWA)", false, kBalance},
                               {"KSOP.NTX", "FIELD->KONTO", false, kOffBalance},
                               {"KSONP.NTX", "UPPER(FIELD->NAZWA)", false, kOffBalance}};
  // 35 fields: the opening balances BOMA and BOWN, MA01 to MA13, WN01 to WN13, then three name
  // lines, address fields and POZABILANS.
  const Fields kso = Fields{N("BOMA", 17, 2), N("BOWN", 17, 2)} + monthly("MA", 13) + monthly("WN", 13) +
                     Fields{C("NAZWA1", 45), C("NAZWA2", 45), C("NAZWA3", 45), C("KOD_POCZ", 10),
                            C("MIASTO", 20), C("ULICA", 50), C("POZABILANS", 1)};
  // The required fields of both turnover tables, 133 and 134.
  const Fields turnover = {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user), C("FAKTURA", 14),
                           C("DOSTAWA", 14), C("TRESC", 30), N("NR_POZ", 6), N("KOL_POZ", 4, 0, one),
                           D("DATA_DOW", book_date), C("DZIENNIK", 3, fill_const("DZ ")), C("LP", 6),
                           C("NRDOW", 10), D("DATA_OP", from_tresc), C("KONTOP", std::string("KONTO")),
                           D("DAT_ZMIANA")};
  const Fields input_rules = Fields{C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30),
                                    C("PRZYROST", 1), C("WYJ", 60), C("KOM", 1)};
  // Shared by the template (125) and the algorithm files (141).
  const Fields algorithm_head = Fields{C("GR", 3), C("WAR1", 255), C("WAR2", 255)};
  // The same fields for the three report statements, 256 to 258.
  const Fields statement = {C("DZIAL", 2), C("NR", 3),       C("NAZWA", 40), N("KWOTAA", 17, 2),
                            N("KWOTAB", 17, 2), C("DEFA", 30), C("DEFB", 30), D("DATA"),
                            L("LOG"),        M("OPIS", 1)};

  // Each number occurs once, so BO_FINANSE finds at most one row, and fk_numbers lists the numbers
  // in this order.
  return {
      {117, "RDZN", "RDZIENN.DBF", "DIR_KSO", "01_BA1",
       {{"RDZIEN1.NTX", "FIELD->DZIENNIK"}, {"RDZIEN2.NTX", "FIELD->NAZWAD"}},
       Fields{C("DZIENNIK", 3), C("UZYTK", 45), C("NAZWAD", 20)} + month_pairs("MIESWN", "MIESMA", 14)},
      {118, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "01_BA1", {{"GROSZKSO.NTX", "FIELD->KONTO"}}, {}},
      {119, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "01_BA1", {{"GROSZROZ.NTX", kKeySettle}}, {}},
      {120, "ATRYB", "ATRYB.DBF", "DIR_KSO", "01_RA1", {}, {C("ATR", 20)}},
      {121, "BLPOL", "BLPOL.DBF", "", "",
       {{"BLPOL.NTX", "FIELD->PATH+FIELD->KONTO+FIELD->NRDOW"},
        {"BLPOL1.NTX", "FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK"}},
       {}},
      {122, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "01_BA1",
       {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}},
       {C("TYP_K", 1), C("POZABILANS", 1), C("KOSZT", 1)}},
      {123, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "01_DO1", {{"DOW_KBO.NTX", "FIELD->NRDOW"}},
       {D("DATA_K"), C("NR_UZYTK", 2, user)}},
      {124, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", "", {{"DOW_PK.NTX", "FIELD->NRDOW"}},
       {D("DATA_K"), C("NR_UZYTK", 2, user), C("DZIENNIK", 3), D("DATA_DOW")}},
      {125, "WZOR", "FKWZOR.DBF", "DIRSYS", "00_FIN", {},
       Fields{N("WARTOSC", 17, 2), N("WARTOSCMA", 17, 2), N("WARTOSCWN", 17, 2), N("BOMA", 17, 2),
              N("BOWN", 17, 2), D("DATA_K"), C("NR_UZYTK", 2), C("TRESC", 30), C("FAKTURA", 14),
              C("DOSTAWA", 14), D("DATA_DOW"), C("DZIENNIK", 3), D("DATA_OP"),
              C("KONTO4", std::string("KONTO")), N("NR_POZ", 6), N("KOL_POZ", 4), C("RODZ_POZ", 1),
              C("LP", 6), C("NRDOW", 10), C("NAZWAD", 20)} +
           month_pairs("WN", "MA", 13) + input_rules + numbered("WEJ", 1, 7, C("", 60)) +
           numbered("IND", 1, 7, C("", 60)) + numbered("REL", 1, 7, C("", 60)) + algorithm_head +
           Fields{C("UWAGI", 255), C("NR", 2)} + numbered("A", 1, 12, C("", 255)) + Fields{C("OPIS_M", 40)}},
      {126, "FROB", "FROB.DBF", "", "", {{"FROB.NTX", "FIELD->KONTO"}}, {}},
      {128, "KONTAP", "KONTAP.DBF", "DIR_KONP", "01_BA1", {{"KONTAP.NTX", "FIELD->KONTO"}}, {}},
      {129, "PACZKA", "KORBO.DBF", "DIR_PACZ", "01_DO1",
       {{"KORBO.NTX", kKeyDocItem}, {"KORBO1.NTX", "FIELD->KONTO"}},
       {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user), C("FAKTURA", 14), C("DOSTAWA", 14),
        C("TRESC", 30), D("DATA_DOW", book_date), C("DZIENNIK", 3), D("DATA_OP", from_tresc),
        C("KONTO4", 13), N("NR_POZ", 6), N("KOL_POZ", 4), C("RODZ_POZ", 1)}},
      {130, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "01_BA1",
       {{"KOSZTY.NTX", "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM"}},
       {N("WARTOSC", 17, 2), C("KONTO4", 13), C("KONTO5", 13), C("DZIENNIK", 3), C("LP", 6), D("DATA_K"),
        C("NR_UZYTK", 2, user), C("FAKTURA", 14), C("DOSTAWA", 14), C("TRESC", 30), N("NR_POZ", 6),
        N("KOL_POZ", 4, 0, one), D("DATA_DOW", book_date), C("NRDOW", 10), D("DATA_OP", from_tresc),
        D("DAT_ZMIANA")}},
      {131, "KSO", "KSO.DBF", "DIR_KSO", "01_BA1", kso_indexes, kso},
      {132, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "01_BA1", {{"NOWEKONT.NTX", "FIELD->KONTO"}}, {}},
      {133, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "01_BA1",
       {{"OBRMC.NTX", kKeyObrmc}, {"OBRMC1.NTX", kKeyObrmc1}, {"OBRMC2.NTX", kKeyObrmc2}}, turnover},
      {134, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "01_BA1",
       {{"OBRROCZ.NTX", kKeyObrmc},
        {"OBRROCZ1.NTX", kKeyObrmc1},
        {"OBRROCZ2.NTX", kKeyObrmc2},
        {"OBRROCZ3.NTX", "FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)"}},
       turnover},
      {135, "PACZKA", "PACZKA.DBF", "DIR_PACZ", "",
       {{"PACZKA.NTX", kKeyDocItem},
        {"PACZKA1.NTX", "FIELD->KONTO"},
        {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
        {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}},
       {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user), C("TRESC", 30), D("DATA_DOW", book_date),
        C("DZIENNIK", 3), D("DATA_OP", from_tresc), C("KONTO4", std::string("KONTO")), N("NR_POZ", 6),
        N("KOL_POZ", 4), C("NRDOW", 10), C("RODZ_POZ", 1), N("KOL_POZP", 4), C("DOSTAWA", 14),
        D("DAT_ZMIANA")}},
      {136, "PP", "PPK.DBF", "DIR_PACZ", "01_BA1", {{"PPK.NTX", "UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"}},
       {C("DEFAULT", 1)}},
      {137, "ROBMC", "ROBMC.DBF", "", "",
       {{"ROBMC.NTX", "FIELD->KONTO+FIELD->NRDOW"}, {"ROBMC1.NTX", "FIELD->NRDOW+str(FIELD->NRPOZ,5)"}},
       {}},
      {138, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "01_BA1", {{"ROZLICZ.NTX", kKeySettle}},
       {N("WARTOSC", 17, 2), C("FAKTURA", 14), C("DOSTAWA", 14), C("RRMM", 6),
        D("DATA_K", fill_date_from_rrmm()), C("NR_UZYTK", 2, user), C("TRESC", 30), C("DZIENNIK", 3),
        C("LP", 6), C("NRDOW", 10), D("DATA_OP", from_tresc), D("DATA_DOW", book_date), D("DAT_ZMIANA")}},
      {139, "RRR", "RRR.DBF", "", "", {}, {}},
      {140, "GENRAP", "*.RIF", "DIR_GRAP", "01_RA1",
       {{"*.RX1", "LP"}, {"*.RX2", "MNEMONIK"}, {"*.RX3", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"}},
       {N("LP", 4)}, "NAZWADBF"},
      {141, "ALG", "*.ALG", "DIRSYS", "01_RA5", {{"*.NTX", "FIELD->LP"}},
       algorithm_head + Fields{C("WAR3", 255), C("UWAGI", 255), C("NR", 2)} + numbered("A", 1, 12, C("", 255)) +
           Fields{C("LP", 6), L("ZERO", no)},
       "AZB"},
      {142, "ALGWZO", "ALG.WZO", "DIRSYS", "01_RA5", {{"*.NTX", "FIELD->LP"}}, {C("LP", 6), L("ZERO", no)},
       "AZB"},
      {143, "PAR", "PAR.WZO", "DIRSYS", "01_RA5", {},
       Fields{C("NAZWA", 8)} + input_rules + numbered("WEJ", 1, 4, C("", 60)) +
           numbered("IND", 1, 4, C("", 60)) + numbered("REL", 1, 4, C("", 60)) +
           Fields{L("ZERO", no), C("WEJ5", 60), C("IND5", 60), C("REL5", 60), C("WEJ6", 60), C("IND6", 60),
                  C("REL6", 60), C("WEJ7", 60), C("IND7", 60), C("REL7", 60), C("OPIS_M", 40),
                  C("DEFAULT", 1)}},
      {144, "RAP", "*.EDY", "DIR_GRAP", "01_RA1", {{"*.EX1", "NR"}}, {}, "NAZWADBF"},
      {145, "NOWEKSO", "KSO.DBF", "DIR_KSO", "01_BA1", kso_indexes, kso},
      {146, "ROBFK", "ROBFK.DBF", "", "", {}, {}},
      {147, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "01_BA1",
       {{"SLOWNIK1.NTX", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO"},
        {"SLOWNIK2.NTX", "UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)"}},
       creation_list("STRUC_SLOW")},
      {148, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "01_BA1",
       {{"SLOWDEF1.NTX", "UPPER(FIELD->IDENT)"}, {"SLOWDEF2.NTX", "UPPER(FIELD->SLOWNIK)"}},
       {C("IDENT", 10), C("SLOWNIK", 8), C("NAZWAS", 40), N("DLUG", 2), C("NAZSUB", 30), C("POLE1", 30),
        C("NAGL1", 15), C("POLE2", 30), C("NAGL2", 15), C("POLE3", 30), C("NAGL3", 15), C("POLE4", 30),
        C("NAGL4", 15), C("POLE5", 30), C("NAGL5", 15)}},
      {149, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "01_BA1",
       {{"SLOWSPE1.NTX", "FIELD->SYNT+STR(FIELD->POZPOCZ,2,0)"}, {"SLOWSPE2.NTX", "UPPER(FIELD->SLOWNIK)"}},
       creation_list("STRUC_SSPE")},
      {231, "PLANB", "PLANB.DBF", "DIR_PLANB", "01_BA1", {{"PLANB.NTX", "FIELD->KONTO"}},
       {N("WARTOSC", 17, 2), C("KONTO", 13), C("ZADANIE", 3)}},
      // Report statements: each table has index files of its own name (two
      // tables of one folder must never share an index file).
      {256, "SFJMI", "SFJMI.DBF", "", "01_RA1",
       {{"SFJMI.NTX", "FIELD->NAZWA"}, {"SFJMIPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, statement},
      {257, "SFJMA", "SFJMA.DBF", "", "01_RA1",
       {{"SFJMA.NTX", "FIELD->NAZWA"}, {"SFJMAPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, statement},
      {258, "SFJIN", "SFJIN.DBF", "", "01_RA1",
       {{"SFJIN.NTX", "FIELD->NAZWA"}, {"SFJINPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, statement},
  };
}

const std::vector<Row>& rows() {
  // The table is built on first use and kept for the life of the process.
  static const std::vector<Row> table = build_rows();
  return table;
}

// `name` with its '*' replaced by the trimmed value of `var` ("FILE" by the
// catalogue's default).
std::string named(const std::string& name, const char* var) {
  // Only the first '*' is replaced: "*.RX1", with NAZWADBF holding " ABC ", gives "ABC.RX1"; with
  // no value for the variable it gives "FILE.RX1".
  size_t star = name.find('*');
  if (star == std::string::npos) return name;
  std::string value(xb::alltrim(var_text(var).value_or("FILE")));
  return name.substr(0, star) + value + name.substr(star + 1);
}

TableDesc descriptor(const Row& r) {
  TableDesc d;
  d.number = r.number;
  d.alias = r.alias;
  d.file = named(r.file, r.name_var);
  d.dir = r.var;
  // For example KSO (131) gets \QZ\FK\, BLPOL (121) gets .\, and SFJMI (256) gets an empty default
  // folder.
  d.default_dir = *r.var ? kFkDir : (*r.cls ? "" : kWork);
  d.class_code = r.cls;
  d.indexes = r.indexes;
  // The index names are expanded with the same variable, so for 141 the table *.ALG and its index
  // *.NTX share one stem.
  for (IndexEntry& e : d.indexes) e.file = named(e.file, r.name_var);
  d.fields = r.fields;
  return d;
}

}  // namespace

// Built once, in the order of the rows.
const std::vector<int>& fk_numbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> v;
    for (const Row& r : rows()) v.push_back(r.number);
    return v;
  }();
  return numbers;
}

// A linear search; the descriptor is built anew on each call, so its '*' names take the variable's
// value at the moment of the call. An unknown number gives nullopt.
std::optional<TableDesc> BO_FINANSE(int number) {
  for (const Row& r : rows())
    if (r.number == number) return descriptor(r);
  return std::nullopt;
}

}  // namespace tables
