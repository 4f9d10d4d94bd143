// The family's shared system tables, defined by the catalogue itself.  Key
// and FOR texts are the texts stored in the installations' index files.
#include <string>

#include "tables/catalogue.h"
#include "tables/fill_rules.h"

namespace tables {
namespace {

// With the C++ escapes undone this is \QZ\INSTAL\, with a trailing separator so that a file name
// can follow directly.
constexpr const char* kInstDir = "\\QZ\\INSTAL\\";

// A table of the installation folder (variable DIRINST).
TableDesc inst(int no, const char* alias, const char* file) {
  // dir holds the variable's name, not a path; default_dir is what it falls back to. The caller
  // fills in the fields and indexes.
  TableDesc d;
  d.number = no;
  d.alias = alias;
  d.dir = "DIRINST";
  d.default_dir = kInstDir;
  d.file = file;
  return d;
}

// A table of the current folder.
TableDesc cur(int no, const char* alias, const char* file) {
  // Differs from inst only in leaving dir and default_dir unset; case 13 sets default_dir on its
  // own.
  TableDesc d;
  d.number = no;
  d.alias = alias;
  d.file = file;
  return d;
}

TableDesc help_table(bool all_orders) {
  // Catalogue numbers 1 and 2 both give descriptor number 1; they differ only in how many orders
  // are opened.
  TableDesc d = inst(1, "ZEVAHELP", "ZEVAHELP.DBF");
  // ZEVAHELP.NTX is order 1 in both variants; the other three come only with all_orders.
  d.indexes = {{"ZEVAHELP.NTX", "FIELD->POLE+STR(FIELD->SYSTEM,2,0)"}};
  if (all_orders) {
    d.indexes.push_back({"ZEVAHEL2.NTX", "STR(FIELD->SYSTEM,2,0)+FIELD->POLE"});
    d.indexes.push_back({"ZEVAHEL3.NTX", "UPPER(SUBSTR(FIELD->LINIA,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"});
    d.indexes.push_back({"ZEVAHEL4.NTX", "UPPER(SUBSTR(FIELD->TEKST,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"});
  }
  d.fields = {C("POLE", 10), N("SYSTEM", 2), C("LINIA", 80), M("TEKST")};
  return d;
}

TableDesc users() {
  TableDesc d = inst(3, "UZ", "UZYTK.DBF");
  // UZYTKA.NTX keeps only records whose AKTYWNY is true; UZYTKALL.NTX has the same key with no
  // condition, so it covers every user.
  d.indexes = {{"UZYTKA.NTX", "FIELD->NR_UZYTK", false, "FIELD->AKTYWNY"},
               {"UZYTKID.NTX", "FIELD->IDENT"},
               {"UZYTKALL.NTX", "FIELD->NR_UZYTK"}};
  d.fields = {C("NR_UZYTK", 2),  C("IDENT", 8),   C("NAZWISKO", 20), C("KATALOG", 40),
              N("HASLO", 9),     C("UPR", 20),    C("SETS", 100),    C("GROUPS", 100),
              C("KASAZAPLA", 3), C("DR_FISK", 30),
              C("WYDRUK", 26, fill_const(std::string(26, '1'))),
              L("AKTYWNY", fill_const(true)), N("NRMOD", 2)};
  return d;
}

TableDesc set_groups() {
  TableDesc d = inst(23, "GROUP", "SETGROUP.DBF");
  d.indexes = {{"SETGGROU.NTX", "FIELD->SETGROUP+FIELD->NAME"}, {"SETGNUM.NTX", "SSS(FIELD->GROUP)"}};
  // NAME is filled from GROUPTYPE, a field this list does not require, and GROUP is filled from
  // the record number.
  d.fields = {C("SETGROUP", 15), C("NAME", 20, fill_field("GROUPTYPE")), C("PREFIX", 4),
              C("ACCOUNT", 4), N("GROUP", 6, 0, fill_recno()), C("PATH", 30),
              C("NAZWA1", 35, fill_field("SETGROUP")), C("NAZWA2", 35), C("NAZWA3", 35),
              C("KOD_POCZ", 10), C("MIASTO", 20), C("ULICA", 50), C("TELEFON", 20), C("FAX", 20),
              C("NIP", 14), C("NAZWAF1", 60, fill_field("SETGROUP"))};
  // Six more fields, NAZWAF2 to NAZWAF7, each 60 wide, come straight after NAZWAF1, so the seven
  // stay side by side in the required order.
  for (int i = 2; i <= 7; ++i) d.fields.push_back(C("NAZWAF" + std::to_string(i), 60));
  d.fields.insert(d.fields.end(),
                  {C("WALUTA", 3, fill_home_currency()), C("REGON", 14), C("WOJ", 20), C("POWIAT", 20),
                   C("GMINA", 20), C("ULICA1", 50), C("NRDOMU", 10), C("NRLOKALU", 10),
                   C("POCZTA", 20), C("KODUS", 4), C("PATHJPK", 50), C("MAIL", 50), C("KRS", 14)});
  return d;
}

}  // namespace

// Numbers the switch does not list, such as 8, 14 or 25, give nullopt.
std::optional<TableDesc> system_table(int no) {
  // Every case builds d anew through inst or cur, so nothing carries over from one case to the
  // next.
  TableDesc d;
  switch (no) {
    case 1:
      return help_table(false);
    case 2:
      return help_table(true);
    case 3:
      return users();
    case 4:
      d = inst(no, "UZP", "UZYTKP.DBF");
      d.indexes = {{"UZYTKP.NTX", "FIELD->NR_UZYTK+FIELD->KATEX"}};
      d.fields = {C("NR_UZYTK", 2), C("KATEX", 15), C("UWAGI", 40)};
      return d;
    case 5:
      d = inst(no, "SCH", "SCHEMAT.DBF");
      d.indexes = {{"SCHEMAT.NTX", "FIELD->TYP_ZB+FIELD->NAZWA_POLA"}};
      // Cases 5, 6 and 7 require no fields, so the file's own structure stands as it is.
      return d;
    case 6:
      d = inst(no, "TZB", "TYPYZB.DBF");
      d.indexes = {{"TYPYZB1.NTX", "FIELD->SYSTEM+FIELD->TYP_ZB+FIELD->NAZWA_ZB+FIELD->ZM_DIR"},
                   {"TYPYZB2.NTX", "FIELD->SYSTEM+FIELD->ZM_DIR+FIELD->TYP_ZB+FIELD->NAZWA_ZB"}};
      return d;
    case 7:
      return inst(no, "MOD", "MODULY.DBF");
    case 9:
      d = inst(no, "UZPSSWD", "UZPSSWD.DBF");
      d.indexes = {{"UZPSSWDD.NTX", "FIELD->NR_UZYTK+DToS(FIELD->DATA)"},
                   {"UZPSSWDP.NTX", "FIELD->NR_UZYTK+Str(FIELD->PASSWD, 9)+Descend(DToS(FIELD->DATA))"}};
      d.fields = {C("NR_UZYTK", 2), N("PASSWD", 9), D("DATA")};
      return d;
    case 10:
    case 11:
    case 12:
      // Cases 10, 11 and 12 share one definition, but each keeps its own number.
      d = cur(no, "FORM", "FORM.DBF");
      d.indexes = {{"FORM.NTX", "str(FIELD->NRLINII,4,0)"}};
      d.fields = {C("LINIA", 0), N("NRLINII", 4), C("ZNAKI", 42)};
      return d;
    case 13:
      d = cur(no, "ERR", "ERRORLOG.DBF");
      d.default_dir = kInstDir;
      d.fields = {C("NS", 3), D("DATE"), C("TIME", 8), C("ERROR", 20), C("LOCATION", 20),
                  C("OPERATION", 40), M("MEMO")};
      return d;
    case 15:
      d = cur(no, "WKD", "WALUTY.DBF");
      d.class_code = "05_WAL";
      d.indexes = {{"WALUTY.NTX", "FIELD->WALUTA"}};
      d.fields = {C("WALUTA", 3), C("NAZWA", 20), C("SKROT", 10), C("KRAJ", 20), N("KURS", 11, 4),
                  D("DATA"), N("P_EURO", 16, 8), C("TYP_WAL", 1, fill_currency_kind()),
                  N("JEDNOSTKA", 5, 0, fill_const(1))};
      return d;
    case 16:
      d = cur(no, "WKR", "KURSY.DBF");
      d.class_code = "05_WAL";
      d.indexes = {{"KURS_KOD.NTX", "FIELD->WALUTA+descend(dtos(FIELD->data))"},
                   {"KURS_DAT.NTX", "descend(dtos(FIELD->DATA))+FIELD->WALUTA"}};
      d.fields = {C("WALUTA", 3), D("DATA"), C("TABELA_KUR", 5), N("KURS_ZAKUP", 11, 4),
                  N("KURS_SPRZE", 11, 4), N("KURS_SRED", 11, 4), N("JEDNOSTKA", 5, 0, fill_const(1))};
      return d;
    case 20:
      d = inst(no, "HEAD", "SETHEADS.DBF");
      d.indexes = {{"SETHNAME.NTX", "UPPER(FIELD->SETGROUP+FIELD->SYMBOL+FIELD->NAME)"},
                   {"SETHSET.NTX", "SSS(FIELD->SET)"}};
      d.fields = {N("SET", 6), C("NAME", 40), C("SYSTEMS", 40), C("SYMBOL", 4), C("SETGROUP", 15)};
      return d;
    case 21:
      d = inst(no, "ITEM", "SETITEMS.DBF");
      d.indexes = {{"SETISET.NTX", "SSS(FIELD->SET)+FIELD->TYPE"}, {"SETICLAS.NTX", "SSS(FIELD->CLASS)"}};
      d.fields = {N("SET", 6), N("CLASS", 6), C("TYPE", 6)};
      return d;
    case 22:
      d = inst(no, "CLASS", "SETCLASS.DBF");
      d.indexes = {{"SETCCLAS.NTX", "SSS(FIELD->CLASS)"},
                   {"SETCTYPE.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)"},
                   {"SETCTPAT.NTX", "FIELD->TYPE+FIELD->PATH"},
                   {"SETCTDZI.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)", false,
                    "FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\""}};
      d.fields = {N("CLASS", 6), C("NAME", 40), C("TYPE", 6), C("PATH", 40)};
      return d;
    case 23:
      return set_groups();
    case 24:
      d = inst(no, "DEPTS", "SETDEPTS.DBF");
      d.indexes = {{"SETDDEPT.NTX", "UPPER(FIELD->DEPT)+FIELD->TYPE"}, {"SETDCLAS.NTX", "SSS(FIELD->CLASS)"}};
      d.fields = {C("TYPE", 1), C("DEPT", 6), C("NAME", 20), N("CLASS", 6), C("BACCOUNT", 5),
                  C("STATE", 1)};
      return d;
    case 56:
      d = inst(no, "AKASA", "AUTOKASA.DBF");
      d.indexes = {{"AUTOKASA.NTX", "SSS(FIELD->SET,6)+FIELD->NR_UZYTK+KODF"}};
      d.fields = {N("SET", 6), C("NR_UZYTK", 2), C("KODF", 1), C("KASAZAPLA", 3), L("CZYBANK")};
      return d;
    case 248:
      d = cur(no, "FORM_G", "FORM_G.DBF");
      d.indexes = {{"FORM_G.NTX", "FIELD->FLAGS+str(FIELD->TOP,5,0)+str(FIELD->LEFT,5,0)"}};
      d.fields = {C("FLAGS", 1), C("PATHF", 80), N("LEFT", 5),      N("TOP", 5),    N("WIDTH_CH", 5),
                  N("HEIGHT_CH", 5), N("WIDTH", 5), N("HEIGHT", 5), L("UNDER_TXT")};
      return d;
    case 500:
      d = inst(no, "LOCKS", "LOCKS.DBF");
      // STR(...,12,0) pads each number to the full width of its N12 field, so the joined keys sort
      // PROC_ID and RECORD by value.
      d.indexes = {{"LOCKTBL.NTX", "FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
                   {"LOCKPRTB.NTX", "STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
                   {"LOCKUS.NTX", "FIELD->USER_ID+STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)"}};
      d.fields = {N("PROC_ID", 12), C("TABLE", 128), N("RECORD", 12), C("USER_ID", 8), D("DATE_L"),
                  C("TIME_L", 8)};
      return d;
    default:
      return std::nullopt;
  }
}

}  // namespace tables
