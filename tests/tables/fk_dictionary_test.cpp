// The FK dictionary pinned against the texts stored in the installations'
// index files: a changed key text would make every open rebuild indexes.
#include <gtest/gtest.h>

#include "tables/catalogue.h"
#include "tables/fk_dictionary.h"
#include "xbase/memvar.h"

namespace tables {
namespace {

struct Expect {
  int no;
  const char* alias;
  const char* file;
  const char* var;    // folder variable ("" none)
  const char* cls;    // class code ("" none)
  std::vector<std::pair<const char*, const char*>> indexes;
  size_t field_count;
};

const char* const kObrmc = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
const char* const kObrmc1 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
const char* const kObrmc2 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";
const char* const kItem = "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)";

const std::vector<Expect>& expectations() {
  static const std::vector<Expect> e = {
      {117, "RDZN", "RDZIENN.DBF", "DIR_KSO", "01_BA1", {{"RDZIEN1.NTX", "FIELD->DZIENNIK"}, {"RDZIEN2.NTX", "FIELD->NAZWAD"}}, 31},
      {118, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "01_BA1", {{"GROSZKSO.NTX", "FIELD->KONTO"}}, 0},
      {119, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "01_BA1", {{"GROSZROZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}}, 0},
      {120, "ATRYB", "ATRYB.DBF", "DIR_KSO", "01_RA1", {}, 1},
      {121, "BLPOL", "BLPOL.DBF", "", "", {{"BLPOL.NTX", "FIELD->PATH+FIELD->KONTO+FIELD->NRDOW"}, {"BLPOL1.NTX", "FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK"}}, 0},
      {122, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "01_BA1", {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}}, 3},
      {123, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "01_DO1", {{"DOW_KBO.NTX", "FIELD->NRDOW"}}, 2},
      {124, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", "", {{"DOW_PK.NTX", "FIELD->NRDOW"}}, 4},
      {125, "WZOR", "FKWZOR.DBF", "DIRSYS", "00_FIN", {}, 92},
      {126, "FROB", "FROB.DBF", "", "", {{"FROB.NTX", "FIELD->KONTO"}}, 0},
      {128, "KONTAP", "KONTAP.DBF", "DIR_KONP", "01_BA1", {{"KONTAP.NTX", "FIELD->KONTO"}}, 0},
      {129, "PACZKA", "KORBO.DBF", "DIR_PACZ", "01_DO1", {{"KORBO.NTX", kItem}, {"KORBO1.NTX", "FIELD->KONTO"}}, 13},
      {130, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "01_BA1", {{"KOSZTY.NTX", "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM"}}, 16},
      {131, "KSO", "KSO.DBF", "DIR_KSO", "01_BA1", {{"KSO.NTX", "FIELD->KONTO"}, {"KSON.NTX", "UPPER(FIELD->NAZWA)"}, {"KSOB.NTX", "FIELD->KONTO"}, {"KSONB.NTX", "UPPER(FIELD->NAZWA)"}, {"KSOP.NTX", "FIELD->KONTO"}, {"KSONP.NTX", "UPPER(FIELD->NAZWA)"}}, 35},
      {132, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "01_BA1", {{"NOWEKONT.NTX", "FIELD->KONTO"}}, 0},
      {133, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "01_BA1", {{"OBRMC.NTX", kObrmc}, {"OBRMC1.NTX", kObrmc1}, {"OBRMC2.NTX", kObrmc2}}, 15},
      {134, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "01_BA1", {{"OBRROCZ.NTX", kObrmc}, {"OBRROCZ1.NTX", kObrmc1}, {"OBRROCZ2.NTX", kObrmc2}, {"OBRROCZ3.NTX", "FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)"}}, 15},
      {135, "PACZKA", "PACZKA.DBF", "DIR_PACZ", "", {{"PACZKA.NTX", kItem}, {"PACZKA1.NTX", "FIELD->KONTO"}, {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}, {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}}, 15},
      {136, "PP", "PPK.DBF", "DIR_PACZ", "01_BA1", {{"PPK.NTX", "UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"}}, 1},
      {137, "ROBMC", "ROBMC.DBF", "", "", {{"ROBMC.NTX", "FIELD->KONTO+FIELD->NRDOW"}, {"ROBMC1.NTX", "FIELD->NRDOW+str(FIELD->NRPOZ,5)"}}, 0},
      {138, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "01_BA1", {{"ROZLICZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}}, 13},
      {139, "RRR", "RRR.DBF", "", "", {}, 0},
      {140, "GENRAP", "FILE.RIF", "DIR_GRAP", "01_RA1", {{"FILE.RX1", "LP"}, {"FILE.RX2", "MNEMONIK"}, {"FILE.RX3", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"}}, 1},
      {141, "ALG", "FILE.ALG", "DIRSYS", "01_RA5", {{"FILE.NTX", "FIELD->LP"}}, 20},
      {142, "ALGWZO", "ALG.WZO", "DIRSYS", "01_RA5", {{"FILE.NTX", "FIELD->LP"}}, 2},
      {143, "PAR", "PAR.WZO", "DIRSYS", "01_RA5", {}, 32},
      {144, "RAP", "FILE.EDY", "DIR_GRAP", "01_RA1", {{"FILE.EX1", "NR"}}, 0},
      {145, "NOWEKSO", "KSO.DBF", "DIR_KSO", "01_BA1", {{"KSO.NTX", "FIELD->KONTO"}, {"KSON.NTX", "UPPER(FIELD->NAZWA)"}, {"KSOB.NTX", "FIELD->KONTO"}, {"KSONB.NTX", "UPPER(FIELD->NAZWA)"}, {"KSOP.NTX", "FIELD->KONTO"}, {"KSONP.NTX", "UPPER(FIELD->NAZWA)"}}, 35},
      {146, "ROBFK", "ROBFK.DBF", "", "", {}, 0},
      {147, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "01_BA1", {{"SLOWNIK1.NTX", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO"}, {"SLOWNIK2.NTX", "UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)"}}, 7},
      {148, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "01_BA1", {{"SLOWDEF1.NTX", "UPPER(FIELD->IDENT)"}, {"SLOWDEF2.NTX", "UPPER(FIELD->SLOWNIK)"}}, 15},
      {149, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "01_BA1", {{"SLOWSPE1.NTX", "FIELD->SYNT+STR(FIELD->POZPOCZ,2,0)"}, {"SLOWSPE2.NTX", "UPPER(FIELD->SLOWNIK)"}}, 6},
      {231, "PLANB", "PLANB.DBF", "DIR_PLANB", "01_BA1", {{"PLANB.NTX", "FIELD->KONTO"}}, 3},
      {256, "SFJMI", "SFJMI.DBF", "", "01_RA1", {{"SFJMI.NTX", "FIELD->NAZWA"}, {"SFJMIPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, 10},
      {257, "SFJMA", "SFJMA.DBF", "", "01_RA1", {{"SFJMA.NTX", "FIELD->NAZWA"}, {"SFJMAPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, 10},
      {258, "SFJIN", "SFJIN.DBF", "", "01_RA1", {{"SFJIN.NTX", "FIELD->NAZWA"}, {"SFJINPR.NTX", "FIELD->DZIAL+FIELD->NR"}}, 10},
  };
  return e;
}

TEST(FkDictionary, EveryEntryAsStored) {
  ASSERT_EQ(expectations().size(), 36u);
  ASSERT_EQ(fk_numbers().size(), 36u);
  for (const Expect& x : expectations()) {
    SCOPED_TRACE(x.no);
    std::optional<TableDesc> d = ZEVAFILE(x.no);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->number, x.no);
    EXPECT_EQ(d->alias, x.alias);
    EXPECT_EQ(d->file, x.file);
    EXPECT_EQ(d->dir, x.var);
    EXPECT_EQ(d->class_code, x.cls);
    EXPECT_TRUE(d->memo.empty());
    EXPECT_EQ(d->default_dir, *x.var ? "\\QZ\\FK\\" : (*x.cls ? "" : ".\\"));
    ASSERT_EQ(d->indexes.size(), x.indexes.size());
    for (size_t i = 0; i < x.indexes.size(); ++i) {
      EXPECT_EQ(d->indexes[i].file, x.indexes[i].first);
      EXPECT_EQ(d->indexes[i].key, x.indexes[i].second);
      EXPECT_FALSE(d->indexes[i].unique);
    }
    EXPECT_EQ(d->fields.size(), x.field_count);
  }
}

TEST(FkDictionary, BalanceCardForConditions) {
  for (int no : {131, 145}) {
    TableDesc d = *BO_FINANSE(no);
    const char* bal = "FIELD->POZABILANS<>\"T\"";
    const char* off = "FIELD->POZABILANS=\"T\"";
    std::vector<std::string> fors;
    for (const IndexEntry& e : d.indexes) fors.push_back(e.for_text);
    EXPECT_EQ(fors, (std::vector<std::string>{"", "", bal, bal, off, off}));
  }
}

TEST(FkDictionary, OnlyBalanceCardHasForConditions) {
  for (int no : fk_numbers()) {
    if (no == 131 || no == 145) continue;
    TableDesc d = *BO_FINANSE(no);
    for (const IndexEntry& e : d.indexes) EXPECT_EQ(e.for_text, "") << no;
  }
}

TEST(FkDictionary, FieldOrderAndWidths) {
  auto names = [](int no) {
    std::string s;
    TableDesc d = *BO_FINANSE(no);
    for (const FieldReq& f : d.fields) {
      s += f.name + f.type;
      if (const int* w = std::get_if<int>(&f.width)) s += std::to_string(*w);
      else s += "(" + std::get<std::string>(f.width) + ")";
      if (std::get<int>(f.dec) != 0) s += "." + std::to_string(std::get<int>(f.dec));
      s += f.fill ? "* " : " ";
    }
    return s;
  };
  EXPECT_EQ(names(133),
            "WARTOSCN17.2 DATA_KD8 NR_UZYTKC2* FAKTURAC14 DOSTAWAC14 TRESCC30 NR_POZN6 KOL_POZN4* "
            "DATA_DOWD8* DZIENNIKC3* LPC6 NRDOWC10 DATA_OPD8* KONTOPC(KONTO) DAT_ZMIANAD8 ");
  EXPECT_EQ(names(149), "SYNTC4 SLOWNIKC8 POZPOCZN2 DLUGN2 JESTSL1 KONTROLAL1 ");
  EXPECT_EQ(names(256), "DZIALC2 NRC3 NAZWAC40 KWOTAAN17.2 KWOTABN17.2 DEFAC30 DEFBC30 DATAD8 LOGL1 OPISM1 ");
  std::string kso = names(131);
  EXPECT_EQ(kso.substr(0, 42), "BOMAN17.2 BOWNN17.2 MA01N17.2 MA02N17.2 MA");
  EXPECT_NE(kso.find("MA13N17.2 WN01N17.2"), std::string::npos);
  EXPECT_NE(kso.find("NAZWA1C45"), std::string::npos);
  std::string rdz = names(117);
  EXPECT_NE(rdz.find("MIESWN01N17.2 MIESMA01N17.2 MIESWN02N17.2"), std::string::npos);
  EXPECT_NE(rdz.find("MIESWN14N17.2 MIESMA14N17.2 "), std::string::npos);
  std::string par = names(143);
  EXPECT_NE(par.find("REL4C60 ZEROL1* WEJ5C60 IND5C60 REL5C60 WEJ6C60"), std::string::npos);
  std::string wzor = names(125);
  EXPECT_NE(wzor.find("KONTO4C(KONTO)"), std::string::npos);
  EXPECT_NE(wzor.find("A12C255 OPIS_MC40 "), std::string::npos);
}

TEST(FkDictionary, FileNamesFollowTheNameVariables) {
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("NAZWADBF") = "  BILANS ";
  xb::memvar::make_private("AZB") = "ALG01";
  TableDesc genrap = *ZEVAFILE(140);
  EXPECT_EQ(genrap.file, "BILANS.RIF");
  EXPECT_EQ(genrap.indexes[2].file, "BILANS.RX3");
  EXPECT_EQ(ZEVAFILE(141)->file, "ALG01.ALG");
  EXPECT_EQ(ZEVAFILE(142)->indexes[0].file, "ALG01.NTX");
  EXPECT_EQ(ZEVAFILE(144)->indexes[0].file, "BILANS.EX1");
}

TEST(FkDictionary, UndefinedNumbers) {
  for (int no : {116, 127, 150, 230, 255, 259}) EXPECT_FALSE(BO_FINANSE(no).has_value()) << no;
  EXPECT_FALSE(ZEVAFILE(127).has_value());
}

}  // namespace
}  // namespace tables
