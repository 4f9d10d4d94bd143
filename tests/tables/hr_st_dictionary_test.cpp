// The HR and payroll, ledger, vehicle-mileage, fixed-asset and equipment
// dictionaries pinned as data: counts taken from the modules' own lists,
// entries with their folders, and the key and FOR texts the modules' index
// files hold (a changed text would make every open rebuild the index).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tables/catalogue.h"
#include "tables/dictionaries/entry_table.h"
#include "tables/dictionaries/field_text.h"
#include "tables/dictionaries/hr_payroll.h"
#include "tables/dictionaries/ledger_assets.h"
#include "xbase/memvar.h"

namespace tables {
namespace {

struct Counts {
  size_t entries, numbers, fields, fills, indexes, fors;
};

// Walks every entry by position through at(i), so entries that share a number (113 has five) each
// add their fields and indexes. Only numbers comes from numbers(), which yields each number once.
// A field counts towards fills when its fill member tests true, and an index counts towards fors
// when its FOR text is non-empty.
Counts count(const EntryTable& t) {
  Counts c{t.size(), t.numbers().size(), 0, 0, 0, 0};
  for (size_t i = 0; i < t.size(); ++i) {
    TableDesc d = t.at(i);
    c.fields += d.fields.size();
    for (const FieldReq& f : d.fields) c.fills += f.fill ? 1 : 0;
    c.indexes += d.indexes.size();
    for (const IndexEntry& e : d.indexes) c.fors += e.for_text.empty() ? 0 : 1;
  }
  return c;
}

// SCOPED_TRACE labels any failing comparison with the dictionary name; without it, the six
// EXPECT_EQs would not say which dictionary differs.
void expect_counts(const char* what, const Counts& got, const Counts& want) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.entries, want.entries);
  EXPECT_EQ(got.numbers, want.numbers);
  EXPECT_EQ(got.fields, want.fields);
  EXPECT_EQ(got.fills, want.fills);
  EXPECT_EQ(got.indexes, want.indexes);
  EXPECT_EQ(got.fors, want.fors);
}

// Adds the six tallies member by member. A number defined by more than one of the summed
// dictionaries would be counted once for each of them.
Counts sum(std::initializer_list<Counts> l) {
  Counts s{0, 0, 0, 0, 0, 0};
  for (const Counts& c : l) {
    s.entries += c.entries, s.numbers += c.numbers, s.fields += c.fields;
    s.fills += c.fills, s.indexes += c.indexes, s.fors += c.fors;
  }
  return s;
}

// Counted by hand from the modules' lists: entries, distinct numbers,
// required fields, fill rules, index files, FOR conditions.
TEST(HrStDictionaries, CountsAsListed) {
  // Each dictionary must pass its own consistent() check, so a count mismatch below points at the
  // listed data rather than a malformed table.
  for (const EntryTable* t : {&kadpla_entries(), &kpr_entries(), &epp_entries(), &st_entries(), &ksi_entries()})
    EXPECT_TRUE(t->consistent());
  // The brace lists follow the member order of Counts: entries, numbers, fields, fills, indexes,
  // fors.
  expect_counts("BO_KADPLA", count(kadpla_entries()), {30, 30, 734, 106, 71, 6});
  const Counts kpr = count(kpr_entries()), epp = count(epp_entries()), st = count(st_entries()),
               ksi = count(ksi_entries());
  expect_counts("BO_KPR", kpr, {7, 7, 88, 6, 20, 1});
  expect_counts("BO_EPP", epp, {5, 1, 29, 0, 8, 0});
  expect_counts("BO_ST", st, {17, 17, 261, 14, 41, 2});
  expect_counts("BO_KSI", ksi, {3, 3, 51, 3, 14, 0});
  Counts all = sum({kpr, epp, st, ksi});
  all.numbers = 28;  // 113 counted once
  // The field total is the sum of the four dictionaries: 88 + 29 + 261 + 51 = 429. Fills are 6 + 0
  // + 14 + 3 = 23, indexes 20 + 8 + 41 + 14 = 83, and FORs 1 + 0 + 2 + 0 = 3.
  expect_counts("ledger, vehicles, assets, equipment", all, {32, 28, 429, 23, 83, 3});
}

// What the catalogue answers: every number of the two module groups, from
// the dictionary that owns it, with as many fields and indexes as the
// first entry of its number lists.
TEST(HrStDictionaries, CatalogueAnswersEveryNumber) {
  // Clears memory variables and turns the switch off. Lookups of the shared numbers depend on
  // OPUM, and the ledger's FOR text depends on memory variables, so both are reset first.
  xb::memvar::clear_all();
  OPUM(false);
  size_t tables = 0, fields = 0, indexes = 0;
  for (const EntryTable* t : {&kadpla_entries(), &kpr_entries(), &epp_entries(), &st_entries(), &ksi_entries()}) {
    for (int no : t->numbers()) {
      SCOPED_TRACE(no);
      std::optional<TableDesc> d = ZEVAFILE(no);
      ASSERT_TRUE(d.has_value());
      // find returns the first entry of a number, which is the one the catalogue must answer with
      // (EPPST.DBF for 113).
      TableDesc want = *t->find(no);
      EXPECT_EQ(d->file, want.file);
      EXPECT_EQ(d->alias, want.alias);
      ++tables;
      fields += d->fields.size();
      indexes += d->indexes.size();
    }
  }
  EXPECT_EQ(tables, 30u + 28u);
  // Only the first entry of each number is counted here. So 404 is 429 minus the 25 fields of
  // 113's four later entries, and 76 is 83 minus their 7 indexes.
  EXPECT_EQ(fields, 734u + 404u);
  EXPECT_EQ(indexes, 71u + 76u);
}

// Expected placement of one catalogue table. var is what the descriptor's dir holds: a variable
// name, a literal folder (176, 178) or empty. dir is the default folder and cls the class code.
struct Where {
  int no;
  const char* alias;
  const char* file;
  const char* memo;
  const char* var;
  const char* dir;
  const char* cls;
};

TEST(HrStDictionaries, FoldersClassesAndMemoFiles) {
  const Where cases[] = {
      {150, "PRACOW", "PERSONEL.DBF", "PERSONEL.DBT", "DIRSYS", "\\QZ\\KADPLA\\", "00_ZA2"},
      {166, "OPISY", "OPISY.DBF", "", "DIRSYS", "\\QZ\\INSTAL\\", "00_ZA3"},
      {215, "OPISYPL", "OPISYPL.DBF", "", "DIRSYS", "\\QZ\\INSTAL\\", "00_ZA3"},
      {237, "EWIDEF", "EWIDEF.DBF", "EWIDEF.DBT", "DIRSYS", "\\QZ\\KADPLA\\", "00_ZA2"},
      {171, "KALENGR", "KALENGR.DBF", "", "DIRSYS", "\\QZ\\KADPLA\\", "00_KAL"},
      {165, "KALEN", "KALEN.DBF", "", "DIRSYS", "\\QZ\\KADPLA\\", "00_KAL"},
      {157, "POPS", "POPS.DBF", "", "DIRPS", "\\QZ\\KADPLA\\", "00_ZA2"},
      {52, "POPI", "POPI.DBF", "", "DIRPS", "\\QZ\\KADPLA\\", "00_ZA2"},
      {160, "TY", "TYPY.DBF", "", "DIRTY", "\\QZ\\KADPLA\\", "00_ZA2"},
      {162, "MP", "Lrrmmss.DBF", "", "DIRMP", "\\QZ\\KADPLA\\", "00_ZA2"},
      {159, "MT", "Lrrmmss_.DBF", "", "DIRMP", "\\QZ\\KADPLA\\", "00_ZA2"},
      {235, "MA", "LrrmmssA.DBF", "", "DIRMP", "\\QZ\\KADPLA\\", "00_ZA2"},
      {152, "NAGLLP", "NAGLLP.DBF", "", "DIRPL", "\\QZ\\KADPLA\\", "00_ZA2"},
      {246, "WYR", "ZASWYR.DBF", "", "DIRPL", "\\QZ\\KADPLA\\", "00_ZA2"},
      {161, "PLKARTAP", "KARTAP.DBF", "", "DIRKA", "\\QZ\\KADPLA\\", "00_ZA2"},
      {175, "CZYNNOSC", "CZYNNOSC.DBF", "", "DIRKA", "\\QZ\\KADPLA\\", "00_ZA2"},
      {153, "RACHZLEC", "RACHZLEC.DBF", "", "", "\\QZ\\KADPLA\\", "00_ZA2"},
      {154, "ZLECENIA", "ZLECENIA.DBF", "", "", "\\QZ\\KADPLA\\", "00_ZA2"},
      {304, "KAPAR", "KAPAR.DBF", "", "", "\\QZ\\KADPLA\\", "00_ZA2"},
      {114, "KSO", "KPRKSO.DBF", "", "DIR_KSO", "\\QZ\\KPR\\", "15_KPR"},
      {116, "PACZKA", "PACZKA.DBF", "", "DIR_PACZ", "\\QZ\\KPR\\", "15_KPR"},
      {115, "OR", "KPRROCZ.DBF", "", "DIR_OBRR", "\\QZ\\KPR\\", "15_KPR"},
      {168, "DEFPLK", "DEFPLK.DBF", "", "DIR_KSO", "\\QZ\\KPR\\", "15_KPR"},
      {31, "SP", "KPRSP.DBF", "", "DIR_KSO", "\\QZ\\KPR\\", "15_KPR"},
      {113, "ST", "EPPST.DBF", "", "DIR_KSO", "\\QZ\\EPP\\", "16_EPP"},
      {176, "KSIEWID", "KSIEWID.DBF", "", "\\QZ\\KSI\\", "\\QZ\\KSI\\", "17_KSI"},
      {177, "KSIDOK", "KSIDOK.DBF", "", "", "\\QZ\\KSI\\", "17_KSI"},
      {178, "KSIKODY", "KSIKODY.DBF", "", "\\QZ\\KSI\\", "\\QZ\\KSI\\", "17_KSI"},
      {104, "KRST", "KRST.DBF", "", "", "\\QZ\\ST\\", "ST_DAT"},
      {103, "KST", "KST.DBF", "", "", "\\QZ\\ST\\", "ST_DAT"},
      {107, "PACZFK", "PACZFK.DBF", "", "", "\\QZ\\ST\\", "ST_DAT"},
  };
  // With the switch off, shared numbers such as 103 and 104 resolve to the fixed-asset dictionary,
  // giving KST and KRST with class ST_DAT.
  OPUM(false);
  for (const Where& w : cases) {
    SCOPED_TRACE(w.no);
    std::optional<TableDesc> d = ZEVAFILE(w.no);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->number, w.no);
    EXPECT_EQ(d->alias, w.alias);
    EXPECT_EQ(d->file, w.file);
    EXPECT_EQ(d->memo, w.memo);
    EXPECT_EQ(d->dir, w.var);
    EXPECT_EQ(d->default_dir, w.dir);
    EXPECT_EQ(d->class_code, w.cls);
  }
  // Only 150 and 237 name a memo file; no index of these modules is unique.
  for (const EntryTable* t : {&kadpla_entries(), &kpr_entries(), &epp_entries(), &st_entries(), &ksi_entries()}) {
    for (size_t i = 0; i < t->size(); ++i) {
      TableDesc d = t->at(i);
      // Every entry is checked, including 113's later ones. The memo name is empty exactly when
      // the number is neither 150 nor 237.
      EXPECT_EQ(d.memo.empty(), d.number != 150 && d.number != 237) << d.number;
      for (const IndexEntry& e : d.indexes) EXPECT_FALSE(e.unique) << d.number << " " << e.file;
    }
  }
}

// Key and FOR texts as the index files hold them, odd ones in particular.
TEST(HrStDictionaries, KeysAndForTextsAsStored) {
  // index is a position in the descriptor's index list, not an order number counted from one.
  struct Key {
    int no;
    size_t index;
    const char* file;
    const char* key;
    const char* for_text;
  };
  // Texts are compared byte for byte. Mixed-case function names, the double blank in PACZKA3,
  // _FIELD prefixes and the unprefixed DataZak must stay exactly as listed.
  const Key cases[] = {
      {164, 2, "KODYAKT.NTX", "STR(FIELD->TYPKO,2)+FIELD->KOD", "FIELD->AKTYWNY=\" \""},
      {164, 3, "KODYLP.NTX", "STR(FIELD->TYPKO,2)+FIELD->LP+FIELD->KOD", "FIELD->AKTYWNY=\" \""},
      {241, 1, "KAFORMKN.NTX", "FIELD->FORMULARZ+upper(FIELD->NAZWAF)", "FIELD->KADRY"},
      {241, 3, "KAFORMPN.NTX", "FIELD->FORMULARZ+upper(FIELD->NAZWAF)", "FIELD->PLACE"},
      {237, 0, "EWIDEFKO.NTX", "FIELD->NRES+FIELD->NREWID+STR(DESCEND(DATA1ES))", ""},
      {163, 2, "PLASUMN.NTX", "_FIELD->NREWID+DESCEND(_FIELD->STU+_FIELD->RRMM+_FIELD->SLP)", ""},
      {159, 0, "Lrrmmss_.NTX", "_FIELD->NREWID+_FIELD->WSK+_FIELD->RODZAJ+_FIELD->TYP+dtos(_FIELD->DATA)", ""},
      {159, 1, "LrrmmssR.NTX", "_FIELD->WSK+_FIELD->RODZAJ+_FIELD->TYP+_FIELD->NREWID", ""},
      {153, 0, "RACHZLEC.NTX", "_FIELD->NREWID+_FIELD->TypRach+DToS(_FIELD->DataRach)+_FIELD->NrUmRach", ""},
      {154, 1, "ZLEC2.NTX", "_FIELD->NREWID+_FIELD->RodzUm+DToS(DataZak)+_FIELD->NrUmowy", ""},
      {304, 1, "KAPARD.NTX", "FIELD->NREWID+DTOS(FIELD->DATAOD)", ""},
      {151, 0, "DRNRROK.NTX", "FIELD->NREWID+DESCEND(STR(FIELD->ROK,4))", ""},
      {116, 3, "PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)", ""},
      {115, 1, "KPRROCZ1.NTX", "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,2)", ""},
      {31, 1, "KPRSPDES.NTX", "FIELD->ROK+DESCEND(STR(FIELD->KWOTA_OD,17,2))", ""},
      {169, 0, "PATHDEF.NTX", "upper(FIELD->TYPE)+upper(FIELD->NAME)", ""},
      {94, 1, "STDOWNE.NTX", "FIELD->NRDOW", "EMPTY(FIELD->UZ_EXPORT)"},
      {94, 2, "STDOWE.NTX", "FIELD->NRDOW", ".NOT. EMPTY(FIELD->UZ_EXPORT)"},
      {100, 0, "PLMRRRR.NTX", "str(FIELD->STID)+FIELD->NRINW", ""},
      {106, 1, "INWPGR1.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->NAZWISKO+FIELD->DZIAL+FIELD->GRUPA+FIELD->NAZWA", ""},
      {177, 5, "KSIDOKP.NTX", "FIELD->DNRDOK", ""},
  };
  xb::memvar::clear_all();
  OPUM(false);
  for (const Key& k : cases) {
    SCOPED_TRACE(k.file);
    TableDesc d = *ZEVAFILE(k.no);
    // Guards the position before indexes[k.index] is read, so a shorter index list fails cleanly
    // instead of reading past the end.
    ASSERT_LT(k.index, d.indexes.size());
    EXPECT_EQ(d.indexes[k.index].file, k.file);
    EXPECT_EQ(d.indexes[k.index].key, k.key);
    EXPECT_EQ(d.indexes[k.index].for_text, k.for_text);
  }
  // 107 resolves in the catalogue yet lists neither fields nor indexes.
  EXPECT_TRUE(ZEVAFILE(107)->indexes.empty());
  EXPECT_TRUE(ZEVAFILE(107)->fields.empty());
}

// The order of 114's monthly fields and the names kept with their blanks.
TEST(HrStDictionaries, FieldListsAsListed) {
  // Asks the ledger dictionary directly rather than the catalogue. Field names keep their trailing
  // blanks, so "MA01  " must match with its blanks.
  TableDesc kso = *BO_KPR(114);
  ASSERT_EQ(kso.fields.size(), 30u);
  EXPECT_EQ(kso.fields[4].name, "MA01  ");
  EXPECT_EQ(kso.fields[29].name, "WN13  ");
  // Width and decimals are variants, and std::get<int> throws if either is held as another
  // alternative.
  EXPECT_EQ(std::get<int>(kso.fields[29].width), 17);
  EXPECT_EQ(std::get<int>(kso.fields[29].dec), 2);
  EXPECT_EQ(epp_entries().at(4).fields.back().name, "NAZWISKO ");
  // Fields listed twice stay twice, in order.
  TableDesc staff = *BO_KADPLA(150);
  // TYTUB appears twice, first at width 4 and then at 6. The list must keep both, in that order.
  std::vector<int> tytub;
  for (const FieldReq& f : staff.fields)
    if (f.name == "TYTUB") tytub.push_back(std::get<int>(f.width));
  EXPECT_EQ(tytub, (std::vector<int>{4, 6}));
  int podwzasmac = 0;
  const TableDesc sums = *BO_KADPLA(163);
  for (const FieldReq& f : sums.fields) podwzasmac += f.name == "PODWZASMAC";
  EXPECT_EQ(podwzasmac, 2);
  std::vector<std::string> mcz;
  const TableDesc plan = *BO_ST(101);
  for (const FieldReq& f : plan.fields)
    if (f.name.rfind("MCZMIA", 0) == 0) mcz.push_back(f.name + std::to_string(std::get<int>(f.width)));
  EXPECT_EQ(mcz, (std::vector<std::string>{"MCZMIAK2", "MCZMIAP2", "MCZMIAK6", "MCZMIAP6"}));
}

TEST(HrStDictionaries, FieldTextParsing) {
  std::vector<std::string> bad;
  // Eight items go in. Commas inside braces and parentheses do not split an item, and a quoted
  // name keeps its blanks. Items with type X, no width or a non-numeric decimal part are dropped
  // and reported, so 8 − 3 = 5 fields remain.
  std::vector<FieldReq> f =
      parse_fields("A C4, B N13.2 {MAX(0, (X - Y))}, 'C  ' D8, D L1 {.F.}, E M10, F X1, G N, H N5.x", &bad);
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[1].name, "B");
  EXPECT_EQ(f[1].fill->text(), "MAX(0, (X - Y))");
  EXPECT_EQ(f[2].name, "C  ");
  EXPECT_TRUE(f[3].fill);
  // Rejected items are reported as written, without the separating comma or blank.
  EXPECT_EQ(bad, (std::vector<std::string>{"F X1", "G N", "H N5.x"}));
  // Empty text yields no fields; the bad-item list is optional and omitted here.
  EXPECT_TRUE(parse_fields("").empty());
}

// Numbers the fixed-asset dictionary shares with the invoice and contract
// dictionaries: theirs while the switch is on, the fixed-asset ones while
// it is off.
TEST(HrStDictionaries, SharedNumbersFollowTheSwitch) {
  // Builds a lookup that answers any number with a bare descriptor carrying only that number and
  // the given alias.
  auto stand_in = [](const char* alias) {
    return [alias](int n) -> std::optional<TableDesc> {
      TableDesc d;
      d.number = n;
      d.alias = alias;
      return d;
    };
  };
  const std::map<int, const char*> assets = {{91, "DOKRUCH"}, {92, "AMORT"}, {93, "UBEZP"}, {94, "STDOW"},
                                             {95, "STDEKR"},  {96, "ROCZ"},  {100, "PLAM"}, {101, "PLAP"},
                                             {103, "KST"},    {104, "KRST"}};
  // The invoice lookup answers only shared numbers from 100 up (100, 101, 103, 104), and the
  // contract lookup only those below 100 (91–96). With the switch on, each shared number therefore
  // has exactly one replacement owner.
  ASSERT_TRUE(set_dictionary("BO_FAKTURY", [&](int n) -> std::optional<TableDesc> {
    return assets.count(n) && n >= 100 ? stand_in("FAKTURY")(n) : std::nullopt;
  }));
  ASSERT_TRUE(set_dictionary("BO_UMOWY", [&](int n) -> std::optional<TableDesc> {
    return assets.count(n) && n < 100 ? stand_in("UMOWY")(n) : std::nullopt;
  }));
  // With the switch off, every shared number must come back with its fixed-asset alias despite the
  // registered lookups.
  OPUM(false);
  for (const auto& [no, alias] : assets) EXPECT_EQ(ZEVAFILE(no)->alias, alias) << no;
  OPUM(true);
  for (const auto& [no, alias] : assets) EXPECT_EQ(ZEVAFILE(no)->alias, no >= 100 ? "FAKTURY" : "UMOWY") << no;
  // Numbers only the fixed-asset dictionary defines stay its own.
  for (int no : {97, 98, 99, 102, 105, 106, 107}) EXPECT_EQ(ZEVAFILE(no)->class_code, "ST_DAT") << no;
  // Turns the switch off and restores the built-in dictionaries so that later tests see the
  // original lookups.
  OPUM(false);
  restore_dictionaries();
}

// 113: five entries, the first answers; the others keep keys on AUTO while
// their fields name AUTOKL.
TEST(HrStDictionaries, VehicleNumberAnswersTheFirstEntryOnly) {
  ASSERT_EQ(epp_entries().size(), 5u);
  // The catalogue answers 113 with the first of its five entries only.
  EXPECT_EQ(ZEVAFILE(113)->file, "EPPST.DBF");
  EXPECT_EQ(ZEVAFILE(113)->alias, "ST");
  const char* files[] = {"EPPST.DBF", "EPPPRZ.DBF", "EPPKOSZT.DBF", "EPPROCZ.DBF", "EPPAUTO.DBF"};
  for (size_t i = 0; i < 5; ++i) {
    TableDesc d = epp_entries().at(i);
    EXPECT_EQ(d.number, 113);
    EXPECT_EQ(d.file, files[i]);
    // The first entry is skipped; the checks below concern only the four later ones.
    if (i == 0) continue;
    EXPECT_EQ(d.fields[0].name, "AUTOKL");
    // Every index key of the later entries must name FIELD->AUTO, while no field of theirs is
    // called AUTO.
    for (const IndexEntry& e : d.indexes) EXPECT_NE(e.key.find("FIELD->AUTO"), std::string::npos) << e.file;
    for (const FieldReq& f : d.fields) EXPECT_NE(f.name, "AUTO");
  }
}

// None of the five dictionaries defines these numbers; an empty optional tests false.
TEST(HrStDictionaries, UndefinedNumbers) {
  for (int no : {127, 170, 180, 300, 305})
    EXPECT_FALSE(BO_KADPLA(no) || BO_KPR(no) || BO_EPP(no) || BO_ST(no) || BO_KSI(no)) << no;
  // A dictionary answers only its own numbers: 114 belongs to the ledger and 150 to HR and
  // payroll.
  EXPECT_FALSE(BO_KADPLA(114).has_value());
  EXPECT_FALSE(BO_ST(150).has_value());
}

}  // namespace
}  // namespace tables
