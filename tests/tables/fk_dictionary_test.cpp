// The FK dictionary pinned against the texts stored in the installations'
// index files: a changed key text would make every open rebuild indexes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tables/catalogue.h"
#include "tables/fk_dictionary.h"
#include "xbase/memvar.h"

namespace tables {
namespace {

// One row per FK catalogue number, giving the descriptor ZEVAFILE must return for it, with the key
// texts spelled exactly as they are stored.
struct Expect {
  int no;
  const char* alias;
  const char* file;
  const char* var;    // folder variable ("" none)
  const char* cls;    // class code ("" none)
  // Pairs of index file name and key text, in the descriptor's order; EveryEntryAsStored compares
  // them position by position, so reordering them fails the test.
  std::vector<std::pair<const char*, const char*>> indexes;
  // Number of required fields in the descriptor, not of the full table; zero means the descriptor
  // enforces no field at all.
  size_t field_count;
};

// Shared by OBRMC (133) and OBRROCZ (134), so both tables' first three keys stay identical; the
// mixed "str" and "STR" casing is kept as stored, because the comparison is exact.
const char* const kObrmc = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
const char* const kObrmc1 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
const char* const kObrmc2 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";
// The first key of both KORBO (129) and PACZKA (135).
const char* const kItem = "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)";

// Built once on first call as a function-local static; 36 rows, the count checked against
// fk_numbers(). Aliases repeat (DOWOD for 123 and 124, PACZKA for 129 and 135), and so does a file
// (KSO.DBF for 131 and 145); the double blank inside PACZKA3's key is part of the stored text.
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
  // A reference to the static is returned, so callers never copy the table.
  return e;
}

// The required fields of table `no`: name, type, width (or the field it
// copies), decimals, and '*' for a fill rule.
std::string names(int no) {
  std::string s;
  // Every number passed here is one the dictionary defines, so the optional is dereferenced
  // directly.
  TableDesc d = *BO_FINANSE(no);
  for (const FieldReq& f : d.fields) {
    s += f.name + f.type;
    // A width is either a number or the name of the field whose width it copies, printed in
    // parentheses: "KONTOPC(KONTO)" is KONTOP, type C, as wide as KONTO.
    if (const int* w = std::get_if<int>(&f.width)) s += std::to_string(*w);
    else s += "(" + std::get<std::string>(f.width) + ")";
    // Decimals appear only when nonzero, giving "WARTOSCN17.2" but "DATA_KD8".
    if (std::get<int>(f.dec) != 0) s += "." + std::to_string(std::get<int>(f.dec));
    // Every entry ends in a blank, so each expected string ends with a trailing space.
    s += f.fill ? "* " : " ";
  }
  return s;
}

TEST(FkDictionary, EveryEntryAsStored) {
  // Both counts are checked first, so a number added on either side fails here before the per-row
  // loop.
  ASSERT_EQ(expectations().size(), 36u);
  ASSERT_EQ(fk_numbers().size(), 36u);
  for (const Expect& x : expectations()) {
    // Attaches the catalogue number to every failure inside the loop.
    SCOPED_TRACE(x.no);
    std::optional<TableDesc> d = ZEVAFILE(x.no);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->number, x.no);
    EXPECT_EQ(d->alias, x.alias);
    EXPECT_EQ(d->file, x.file);
    EXPECT_EQ(d->dir, x.var);
    EXPECT_EQ(d->class_code, x.cls);
    EXPECT_TRUE(d->memo.empty());
    // Derived from the two codes: a folder variable gives "\\QZ\\FK\\" (117); no variable but a
    // class code gives "" (256); neither gives ".\\" (121).
    EXPECT_EQ(d->default_dir, *x.var ? "\\QZ\\FK\\" : (*x.cls ? "" : ".\\"));
    // Asserted rather than expected, so the loop below never indexes past the descriptor's list.
    ASSERT_EQ(d->indexes.size(), x.indexes.size());
    for (size_t i = 0; i < x.indexes.size(); ++i) {
      EXPECT_EQ(d->indexes[i].file, x.indexes[i].first);
      EXPECT_EQ(d->indexes[i].key, x.indexes[i].second);
      // No FK index is unique.
      EXPECT_FALSE(d->indexes[i].unique);
    }
    EXPECT_EQ(d->fields.size(), x.field_count);
  }
}

// The balance card's six indexes come in pairs: the first two have no condition, the next two hold
// balance accounts and the last two hold off-balance accounts.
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

// Only 131 and 145 may carry FOR conditions; `<< no` names the failing number, since there is no
// scoped trace here.
TEST(FkDictionary, OnlyBalanceCardHasForConditions) {
  for (int no : fk_numbers()) {
    if (no == 131 || no == 145) continue;
    TableDesc d = *BO_FINANSE(no);
    for (const IndexEntry& e : d.indexes) EXPECT_EQ(e.for_text, "") << no;
  }
}

TEST(FkDictionary, FieldOrderAndWidths) {
  EXPECT_EQ(names(133),
            "WARTOSCN17.2 DATA_KD8 NR_UZYTKC2* FAKTURAC14 DOSTAWAC14 TRESCC30 NR_POZN6 KOL_POZN4* "
            "DATA_DOWD8* DZIENNIKC3* LPC6 NRDOWC10 DATA_OPD8* KONTOPC(KONTO) DAT_ZMIANAD8 ");
  EXPECT_EQ(names(149), "SYNTC4 SLOWNIKC8 POZPOCZN2 DLUGN2 JESTSL1 KONTROLAL1 ");
  EXPECT_EQ(names(256), "DZIALC2 NRC3 NAZWAC40 KWOTAAN17.2 KWOTABN17.2 DEFAC30 DEFBC30 DATAD8 LOGL1 OPISM1 ");
  std::string kso = names(131);
  // Four 10-character entries give 40, plus "MA" makes 42, so the card starts with the two opening
  // balances and then the MA months.
  EXPECT_EQ(kso.substr(0, 42), "BOMAN17.2 BOWNN17.2 MA01N17.2 MA02N17.2 MA");
  // MA13 is followed directly by WN01, so all MA months precede the WN months.
  EXPECT_NE(kso.find("MA13N17.2 WN01N17.2"), std::string::npos);
  EXPECT_NE(kso.find("NAZWA1C45"), std::string::npos);
  std::string rdz = names(117);
  EXPECT_NE(rdz.find("MIESWN01N17.2 MIESMA01N17.2 MIESWN02N17.2"), std::string::npos);
  // The trailing blank pins MIESMA14 as exactly N17.2 and as the end of that entry.
  EXPECT_NE(rdz.find("MIESWN14N17.2 MIESMA14N17.2 "), std::string::npos);
  std::string par = names(143);
  // The filled ZERO field sits between REL4 and WEJ5, not at the end.
  EXPECT_NE(par.find("REL4C60 ZEROL1* WEJ5C60 IND5C60 REL5C60 WEJ6C60"), std::string::npos);
  std::string wzor = names(125);
  EXPECT_NE(wzor.find("KONTO4C(KONTO)"), std::string::npos);
  EXPECT_NE(wzor.find("A12C255 OPIS_MC40 "), std::string::npos);
}

// The whole names() string must match, including the trailing blank and every '*'.
TEST(FkDictionary, WholeFieldLists) {
  struct Case {
    int no;
    const char* fields;
  };
  const Case cases[] = {
      {125,
       "WARTOSCN17.2 WARTOSCMAN17.2 WARTOSCWNN17.2 BOMAN17.2 BOWNN17.2 DATA_KD8 NR_UZYTKC2 "
       "TRESCC30 FAKTURAC14 DOSTAWAC14 DATA_DOWD8 DZIENNIKC3 DATA_OPD8 KONTO4C(KONTO) NR_POZN6 "
       "KOL_POZN4 RODZ_POZC1 LPC6 NRDOWC10 NAZWADC20 WN01N17.2 MA01N17.2 WN02N17.2 MA02N17.2 "
       "WN03N17.2 MA03N17.2 WN04N17.2 MA04N17.2 WN05N17.2 MA05N17.2 WN06N17.2 MA06N17.2 "
       "WN07N17.2 MA07N17.2 WN08N17.2 MA08N17.2 WN09N17.2 MA09N17.2 WN10N17.2 MA10N17.2 "
       "WN11N17.2 MA11N17.2 WN12N17.2 MA12N17.2 WN13N17.2 MA13N17.2 WEJC60 WEJIC60 POLKMIESC30 "
       "POLAMIESC30 PRZYROSTC1 WYJC60 KOMC1 WEJ1C60 WEJ2C60 WEJ3C60 WEJ4C60 WEJ5C60 WEJ6C60 "
       "WEJ7C60 IND1C60 IND2C60 IND3C60 IND4C60 IND5C60 IND6C60 IND7C60 REL1C60 REL2C60 REL3C60 "
       "REL4C60 REL5C60 REL6C60 REL7C60 GRC3 WAR1C255 WAR2C255 UWAGIC255 NRC2 A1C255 A2C255 "
       "A3C255 A4C255 A5C255 A6C255 A7C255 A8C255 A9C255 A10C255 A11C255 A12C255 OPIS_MC40 "},
      {130,
       "WARTOSCN17.2 KONTO4C13 KONTO5C13 DZIENNIKC3 LPC6 DATA_KD8 NR_UZYTKC2* FAKTURAC14 "
       "DOSTAWAC14 TRESCC30 NR_POZN6 KOL_POZN4* DATA_DOWD8* NRDOWC10 DATA_OPD8* DAT_ZMIANAD8 "},
      {138,
       "WARTOSCN17.2 FAKTURAC14 DOSTAWAC14 RRMMC6 DATA_KD8* NR_UZYTKC2* TRESCC30 DZIENNIKC3 "
       "LPC6 NRDOWC10 DATA_OPD8* DATA_DOWD8* DAT_ZMIANAD8 "},
      {141,
       "GRC3 WAR1C255 WAR2C255 WAR3C255 UWAGIC255 NRC2 A1C255 A2C255 A3C255 A4C255 A5C255 "
       "A6C255 A7C255 A8C255 A9C255 A10C255 A11C255 A12C255 LPC6 ZEROL1* "},
      {143,
       "NAZWAC8 WEJC60 WEJIC60 POLKMIESC30 POLAMIESC30 PRZYROSTC1 WYJC60 KOMC1 WEJ1C60 WEJ2C60 "
       "WEJ3C60 WEJ4C60 IND1C60 IND2C60 IND3C60 IND4C60 REL1C60 REL2C60 REL3C60 REL4C60 ZEROL1* "
       "WEJ5C60 IND5C60 REL5C60 WEJ6C60 IND6C60 REL6C60 WEJ7C60 IND7C60 REL7C60 OPIS_MC40 "
       "DEFAULTC1 "},
      {148,
       "IDENTC10 SLOWNIKC8 NAZWASC40 DLUGN2 NAZSUBC30 POLE1C30 NAGL1C15 POLE2C30 NAGL2C15 "
       "POLE3C30 NAGL3C15 POLE4C30 NAGL4C15 POLE5C30 NAGL5C15 "},
  };
  // `<< c.no` names the failing table.
  for (const Case& c : cases) EXPECT_EQ(names(c.no), c.fields) << c.no;
}

// Fill rules that do not read the record give the same value everywhere.
TEST(FkDictionary, ConstantFills) {
  struct Case {
    int no;
    const char* field;
    xb::Value value;
  };
  const Case cases[] = {{123, "NR_UZYTK", " 0"},
                        {133, "NR_UZYTK", " 0"},
                        {133, "KOL_POZ", 1},
                        {133, "DZIENNIK", "DZ "},
                        {130, "KOL_POZ", 1},
                        {141, "ZERO", false},
                        {143, "ZERO", false}};
  for (const Case& c : cases) {
    TableDesc d = *BO_FINANSE(c.no);
    // The first field with that name is taken.
    auto f = std::find_if(d.fields.begin(), d.fields.end(), [&](const FieldReq& r) { return r.name == c.field; });
    ASSERT_NE(f, d.fields.end()) << c.no << " " << c.field;
    // Asserted, so a missing fill never reaches the call below.
    ASSERT_TRUE(f->fill) << c.no << " " << c.field;
    std::vector<xb::Value> none;
    // Called with no arguments; a rule that reads no record needs none.
    xb::Value v = f->fill->call(xb::Args(none));
    // Types are compared first; then only the accessor that matches the type is checked.
    ASSERT_EQ(v.type(), c.value.type()) << c.no << " " << c.field;
    if (v.is_str()) { EXPECT_EQ(v.str(), c.value.str()) << c.no << " " << c.field; }
    if (v.is_num()) { EXPECT_EQ(v.num(), c.value.num()) << c.no << " " << c.field; }
    if (v.is_bool()) { EXPECT_EQ(v.boolean(), c.value.boolean()) << c.no << " " << c.field; }
  }
}

TEST(FkDictionary, FileNamesFollowTheNameVariables) {
  xb::memvar::PrivateFrame frame;
  // Blanks on both sides are dropped: "  BILANS " yields "BILANS.RIF".
  xb::memvar::make_private("NAZWADBF") = "  BILANS ";
  xb::memvar::make_private("AZB") = "ALG01";
  TableDesc genrap = *ZEVAFILE(140);
  EXPECT_EQ(genrap.file, "BILANS.RIF");
  // The third index of 140 is renamed along with the table.
  EXPECT_EQ(genrap.indexes[2].file, "BILANS.RX3");
  // AZB names the ALG tables, 141 and 142, while 140 and 144 follow NAZWADBF.
  EXPECT_EQ(ZEVAFILE(141)->file, "ALG01.ALG");
  EXPECT_EQ(ZEVAFILE(142)->indexes[0].file, "ALG01.NTX");
  EXPECT_EQ(ZEVAFILE(144)->indexes[0].file, "BILANS.EX1");
}

TEST(FkDictionary, UndefinedNumbers) {
  // Each number borders defined ones: 116 before 117, 127 in the gap, 150 after 149, 230 before
  // 231, 255 before 256, 259 after 258.
  for (int no : {116, 127, 150, 230, 255, 259}) EXPECT_FALSE(BO_FINANSE(no).has_value()) << no;
  EXPECT_FALSE(ZEVAFILE(127).has_value());
}

}  // namespace
}  // namespace tables
