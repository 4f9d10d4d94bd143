// The FK entries.  Key and FOR texts are byte for byte the texts the index
// files of existing installations hold (odd spacing and lower-case function
// names included): the open routine compares them exactly and rebuilds an
// index whose stored text differs.
#include "tables/fk_dictionary.h"

#include <cstdio>

#include "tables/fill_rules.h"
#include "tables/vars.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

constexpr const char* kFkDir = "\\QZ\\FK\\";
constexpr const char* kWork = ".\\";

const char* const kBalance = "FIELD->POZABILANS<>\"T\"";
const char* const kOffBalance = "FIELD->POZABILANS=\"T\"";

const char* const kKeyObrmc = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
const char* const kKeyObrmc1 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
const char* const kKeyObrmc2 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";
const char* const kKeyDocItem = "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)";

std::string two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// A table kept in a folder variable's folder (default \QZ\FK\), with or
// without a class code.
TableDesc fk(int no, const char* alias, std::string file, const char* var, const char* cls) {
  TableDesc d;
  d.number = no;
  d.alias = alias;
  d.file = std::move(file);
  if (var != nullptr) {
    d.dir = var;
    d.default_dir = kFkDir;
  }
  if (cls != nullptr) d.class_code = cls;
  return d;
}

// A work table: the current folder unless the caller passes one.
TableDesc work(int no, const char* alias, const char* file) {
  TableDesc d;
  d.number = no;
  d.alias = alias;
  d.default_dir = kWork;
  d.file = file;
  return d;
}

void add(std::vector<FieldReq>& v, std::initializer_list<FieldReq> list) {
  v.insert(v.end(), list.begin(), list.end());
}

// Fields `prefix` first..last, each C `w`.
void range_c(std::vector<FieldReq>& v, const std::string& prefix, int first, int last, int w) {
  for (int i = first; i <= last; ++i) v.push_back(C(prefix + std::to_string(i), w));
}

void money(std::vector<FieldReq>& v, std::initializer_list<const char*> names) {
  for (const char* n : names) v.push_back(N(n, 17, 2));
}

// The thirteen or fourteen month pairs: a then b for each month, N17.2.
void month_pairs(std::vector<FieldReq>& v, const char* a, const char* b, int months) {
  for (int m = 1; m <= months; ++m) {
    v.push_back(N(a + two(m), 17, 2));
    v.push_back(N(b + two(m), 17, 2));
  }
}

xb::BlockPtr user_fill() { return fill_const(" 0"); }

std::vector<IndexEntry> kso_indexes() {
  return {{"KSO.NTX", "FIELD->KONTO"},
          {"KSON.NTX", "UPPER(FIELD->NAZWA)"},
          {"KSOB.NTX", "FIELD->KONTO", false, kBalance},
          {"KSONB.NTX", "UPPER(FIELD->NAZWA)", false, kBalance},
          {"KSOP.NTX", "FIELD->KONTO", false, kOffBalance},
          {"KSONP.NTX", "UPPER(FIELD->NAZWA)", false, kOffBalance}};
}

std::vector<FieldReq> kso_fields() {
  std::vector<FieldReq> v;
  money(v, {"BOMA", "BOWN"});
  for (int m = 1; m <= 13; ++m) v.push_back(N("MA" + two(m), 17, 2));
  for (int m = 1; m <= 13; ++m) v.push_back(N("WN" + two(m), 17, 2));
  add(v, {C("NAZWA1", 45), C("NAZWA2", 45), C("NAZWA3", 45), C("KOD_POCZ", 10), C("MIASTO", 20),
          C("ULICA", 50), C("POZABILANS", 1)});
  return v;
}

std::vector<FieldReq> turnover_fields() {
  std::vector<FieldReq> v;
  add(v, {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user_fill()), C("FAKTURA", 14),
          C("DOSTAWA", 14), C("TRESC", 30), N("NR_POZ", 6), N("KOL_POZ", 4, 0, fill_const(1)),
          D("DATA_DOW", fill_field("DATA_K")), C("DZIENNIK", 3, fill_const("DZ ")), C("LP", 6),
          C("NRDOW", 10), D("DATA_OP", fill_date_from_tresc()), C("KONTOP", std::string("KONTO")),
          D("DAT_ZMIANA")});
  return v;
}

std::vector<FieldReq> template_fields() {
  std::vector<FieldReq> v;
  money(v, {"WARTOSC", "WARTOSCMA", "WARTOSCWN", "BOMA", "BOWN"});
  add(v, {D("DATA_K"), C("NR_UZYTK", 2), C("TRESC", 30), C("FAKTURA", 14), C("DOSTAWA", 14),
          D("DATA_DOW"), C("DZIENNIK", 3), D("DATA_OP"), C("KONTO4", std::string("KONTO")),
          N("NR_POZ", 6), N("KOL_POZ", 4), C("RODZ_POZ", 1), C("LP", 6), C("NRDOW", 10),
          C("NAZWAD", 20)});
  month_pairs(v, "WN", "MA", 13);
  add(v, {C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30), C("PRZYROST", 1),
          C("WYJ", 60), C("KOM", 1)});
  range_c(v, "WEJ", 1, 7, 60);
  range_c(v, "IND", 1, 7, 60);
  range_c(v, "REL", 1, 7, 60);
  add(v, {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("UWAGI", 255), C("NR", 2)});
  range_c(v, "A", 1, 12, 255);
  v.push_back(C("OPIS_M", 40));
  return v;
}

std::vector<FieldReq> algorithm_fields() {
  std::vector<FieldReq> v;
  add(v, {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("WAR3", 255), C("UWAGI", 255), C("NR", 2)});
  range_c(v, "A", 1, 12, 255);
  add(v, {C("LP", 6), L("ZERO", fill_const(false))});
  return v;
}

std::vector<FieldReq> parameter_fields() {
  std::vector<FieldReq> v;
  add(v, {C("NAZWA", 8), C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30),
          C("PRZYROST", 1), C("WYJ", 60), C("KOM", 1)});
  range_c(v, "WEJ", 1, 4, 60);
  range_c(v, "IND", 1, 4, 60);
  range_c(v, "REL", 1, 4, 60);
  v.push_back(L("ZERO", fill_const(false)));
  for (int i = 5; i <= 7; ++i) {
    std::string n = std::to_string(i);
    add(v, {C("WEJ" + n, 60), C("IND" + n, 60), C("REL" + n, 60)});
  }
  add(v, {C("OPIS_M", 40), C("DEFAULT", 1)});
  return v;
}

std::vector<FieldReq> statement_fields() {
  return {C("DZIAL", 2), C("NR", 3), C("NAZWA", 40), N("KWOTAA", 17, 2), N("KWOTAB", 17, 2),
          C("DEFA", 30), C("DEFB", 30), D("DATA"), L("LOG"), M("OPIS", 1)};
}

// Report statements 256-258: each table has index files of its own name
// (two tables of one folder must never share an index file).
TableDesc statement(int no, const char* name) {
  std::string n = name;
  TableDesc d = fk(no, name, n + ".DBF", nullptr, "01_RA1");
  d.indexes = {{n + ".NTX", "FIELD->NAZWA"}, {n + "PR.NTX", "FIELD->DZIAL+FIELD->NR"}};
  d.fields = statement_fields();
  return d;
}

// The value of a file-name variable, trimmed ("FILE" by the catalogue's
// default).
std::string name_var(const char* var) {
  return std::string(xb::alltrim(var_text(var).value_or("FILE")));
}

}  // namespace

const std::vector<int>& fk_numbers() {
  static const std::vector<int> numbers = {117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 128, 129,
                                           130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
                                           142, 143, 144, 145, 146, 147, 148, 149, 231, 256, 257, 258};
  return numbers;
}

std::optional<TableDesc> BO_FINANSE(int no) {
  TableDesc d;
  switch (no) {
    case 117:
      d = fk(no, "RDZN", "RDZIENN.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"RDZIEN1.NTX", "FIELD->DZIENNIK"}, {"RDZIEN2.NTX", "FIELD->NAZWAD"}};
      add(d.fields, {C("DZIENNIK", 3), C("UZYTK", 45), C("NAZWAD", 20)});
      month_pairs(d.fields, "MIESWN", "MIESMA", 14);
      return d;
    case 118:
      d = fk(no, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"GROSZKSO.NTX", "FIELD->KONTO"}};
      return d;
    case 119:
      d = fk(no, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "01_BA1");
      d.indexes = {{"GROSZROZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}};
      return d;
    case 120:
      d = fk(no, "ATRYB", "ATRYB.DBF", "DIR_KSO", "01_RA1");
      d.fields = {C("ATR", 20)};
      return d;
    case 121:
      d = work(no, "BLPOL", "BLPOL.DBF");
      d.indexes = {{"BLPOL.NTX", "FIELD->PATH+FIELD->KONTO+FIELD->NRDOW"},
                   {"BLPOL1.NTX", "FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK"}};
      return d;
    case 122:
      d = fk(no, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}};
      d.fields = {C("TYP_K", 1), C("POZABILANS", 1), C("KOSZT", 1)};
      return d;
    case 123:
      d = fk(no, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "01_DO1");
      d.indexes = {{"DOW_KBO.NTX", "FIELD->NRDOW"}};
      d.fields = {D("DATA_K"), C("NR_UZYTK", 2, user_fill())};
      return d;
    case 124:
      d = fk(no, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", nullptr);
      d.indexes = {{"DOW_PK.NTX", "FIELD->NRDOW"}};
      d.fields = {D("DATA_K"), C("NR_UZYTK", 2, user_fill()), C("DZIENNIK", 3), D("DATA_DOW")};
      return d;
    case 125:
      d = fk(no, "WZOR", "FKWZOR.DBF", "DIRSYS", "00_FIN");
      d.fields = template_fields();
      return d;
    case 126:
      d = work(no, "FROB", "FROB.DBF");
      d.indexes = {{"FROB.NTX", "FIELD->KONTO"}};
      return d;
    case 128:
      d = fk(no, "KONTAP", "KONTAP.DBF", "DIR_KONP", "01_BA1");
      d.indexes = {{"KONTAP.NTX", "FIELD->KONTO"}};
      return d;
    case 129:
      d = fk(no, "PACZKA", "KORBO.DBF", "DIR_PACZ", "01_DO1");
      d.indexes = {{"KORBO.NTX", kKeyDocItem}, {"KORBO1.NTX", "FIELD->KONTO"}};
      d.fields = {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user_fill()), C("FAKTURA", 14),
                  C("DOSTAWA", 14), C("TRESC", 30), D("DATA_DOW", fill_field("DATA_K")),
                  C("DZIENNIK", 3), D("DATA_OP", fill_date_from_tresc()), C("KONTO4", 13),
                  N("NR_POZ", 6), N("KOL_POZ", 4), C("RODZ_POZ", 1)};
      return d;
    case 130:
      d = fk(no, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "01_BA1");
      d.indexes = {{"KOSZTY.NTX", "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM"}};
      d.fields = {N("WARTOSC", 17, 2), C("KONTO4", 13), C("KONTO5", 13), C("DZIENNIK", 3), C("LP", 6),
                  D("DATA_K"), C("NR_UZYTK", 2, user_fill()), C("FAKTURA", 14), C("DOSTAWA", 14),
                  C("TRESC", 30), N("NR_POZ", 6), N("KOL_POZ", 4, 0, fill_const(1)),
                  D("DATA_DOW", fill_field("DATA_K")), C("NRDOW", 10),
                  D("DATA_OP", fill_date_from_tresc()), D("DAT_ZMIANA")};
      return d;
    case 131:
    case 145:
      d = fk(no, no == 131 ? "KSO" : "NOWEKSO", "KSO.DBF", "DIR_KSO", "01_BA1");
      d.indexes = kso_indexes();
      d.fields = kso_fields();
      return d;
    case 132:
      d = fk(no, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"NOWEKONT.NTX", "FIELD->KONTO"}};
      return d;
    case 133:
      d = fk(no, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "01_BA1");
      d.indexes = {{"OBRMC.NTX", kKeyObrmc}, {"OBRMC1.NTX", kKeyObrmc1}, {"OBRMC2.NTX", kKeyObrmc2}};
      d.fields = turnover_fields();
      return d;
    case 134:
      d = fk(no, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "01_BA1");
      d.indexes = {{"OBRROCZ.NTX", kKeyObrmc},
                   {"OBRROCZ1.NTX", kKeyObrmc1},
                   {"OBRROCZ2.NTX", kKeyObrmc2},
                   {"OBRROCZ3.NTX", "FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)"}};
      d.fields = turnover_fields();
      return d;
    case 135:
      d = fk(no, "PACZKA", "PACZKA.DBF", "DIR_PACZ", nullptr);
      d.indexes = {
          {"PACZKA.NTX", kKeyDocItem},
          {"PACZKA1.NTX", "FIELD->KONTO"},
          {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
          {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}};
      d.fields = {N("WARTOSC", 17, 2), D("DATA_K"), C("NR_UZYTK", 2, user_fill()), C("TRESC", 30),
                  D("DATA_DOW", fill_field("DATA_K")), C("DZIENNIK", 3),
                  D("DATA_OP", fill_date_from_tresc()), C("KONTO4", std::string("KONTO")),
                  N("NR_POZ", 6), N("KOL_POZ", 4), C("NRDOW", 10), C("RODZ_POZ", 1), N("KOL_POZP", 4),
                  C("DOSTAWA", 14), D("DAT_ZMIANA")};
      return d;
    case 136:
      d = fk(no, "PP", "PPK.DBF", "DIR_PACZ", "01_BA1");
      d.indexes = {{"PPK.NTX", "UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"}};
      d.fields = {C("DEFAULT", 1)};
      return d;
    case 137:
      d = work(no, "ROBMC", "ROBMC.DBF");
      d.indexes = {{"ROBMC.NTX", "FIELD->KONTO+FIELD->NRDOW"},
                   {"ROBMC1.NTX", "FIELD->NRDOW+str(FIELD->NRPOZ,5)"}};
      return d;
    case 138:
      d = fk(no, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "01_BA1");
      d.indexes = {{"ROZLICZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}};
      d.fields = {N("WARTOSC", 17, 2), C("FAKTURA", 14), C("DOSTAWA", 14), C("RRMM", 6),
                  D("DATA_K", fill_date_from_rrmm()), C("NR_UZYTK", 2, user_fill()), C("TRESC", 30),
                  C("DZIENNIK", 3), C("LP", 6), C("NRDOW", 10), D("DATA_OP", fill_date_from_tresc()),
                  D("DATA_DOW", fill_field("DATA_K")), D("DAT_ZMIANA")};
      return d;
    case 139:
      return work(no, "RRR", "RRR.DBF");
    case 140: {
      std::string n = name_var("NAZWADBF");
      d = fk(no, "GENRAP", n + ".RIF", "DIR_GRAP", "01_RA1");
      d.indexes = {{n + ".RX1", "LP"}, {n + ".RX2", "MNEMONIK"},
                   {n + ".RX3", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"}};
      d.fields = {N("LP", 4)};
      return d;
    }
    case 141: {
      std::string n = name_var("AZB");
      d = fk(no, "ALG", n + ".ALG", "DIRSYS", "01_RA5");
      d.indexes = {{n + ".NTX", "FIELD->LP"}};
      d.fields = algorithm_fields();
      return d;
    }
    case 142:
      d = fk(no, "ALGWZO", "ALG.WZO", "DIRSYS", "01_RA5");
      d.indexes = {{name_var("AZB") + ".NTX", "FIELD->LP"}};
      d.fields = {C("LP", 6), L("ZERO", fill_const(false))};
      return d;
    case 143:
      d = fk(no, "PAR", "PAR.WZO", "DIRSYS", "01_RA5");
      d.fields = parameter_fields();
      return d;
    case 144: {
      std::string n = name_var("NAZWADBF");
      d = fk(no, "RAP", n + ".EDY", "DIR_GRAP", "01_RA1");
      d.indexes = {{n + ".EX1", "NR"}};
      return d;
    }
    case 146:
      return work(no, "ROBFK", "ROBFK.DBF");
    case 147:
      d = fk(no, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"SLOWNIK1.NTX", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO"},
                   {"SLOWNIK2.NTX", "UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)"}};
      add(d.fields, {C("IDENT", 10), C("SUBKONTO", 10)});
      range_c(d.fields, "OPIS", 1, 5, 30);
      return d;
    case 148:
      d = fk(no, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"SLOWDEF1.NTX", "UPPER(FIELD->IDENT)"}, {"SLOWDEF2.NTX", "UPPER(FIELD->SLOWNIK)"}};
      add(d.fields, {C("IDENT", 10), C("SLOWNIK", 8), C("NAZWAS", 40), N("DLUG", 2), C("NAZSUB", 30)});
      for (int i = 1; i <= 5; ++i)
        add(d.fields, {C("POLE" + std::to_string(i), 30), C("NAGL" + std::to_string(i), 15)});
      return d;
    case 149:
      d = fk(no, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "01_BA1");
      d.indexes = {{"SLOWSPE1.NTX", "FIELD->SYNT+STR(FIELD->POZPOCZ,2,0)"},
                   {"SLOWSPE2.NTX", "UPPER(FIELD->SLOWNIK)"}};
      d.fields = {C("SYNT", 4), C("SLOWNIK", 8), N("POZPOCZ", 2), N("DLUG", 2), L("JESTS"),
                  L("KONTROLA")};
      return d;
    case 231:
      d = fk(no, "PLANB", "PLANB.DBF", "DIR_PLANB", "01_BA1");
      d.indexes = {{"PLANB.NTX", "FIELD->KONTO"}};
      d.fields = {N("WARTOSC", 17, 2), C("KONTO", 13), C("ZADANIE", 3)};
      return d;
    case 256:
      return statement(no, "SFJMI");
    case 257:
      return statement(no, "SFJMA");
    case 258:
      return statement(no, "SFJIN");
    default:
      return std::nullopt;
  }
}

}  // namespace tables
