// Every catalogue number of the HR and payroll, ledger, vehicle-mileage,
// fixed-asset and equipment dictionaries walked on fixture tables: an older
// table (the fields keys and fills name beside the required ones) opened
// through the catalogue, upgraded, indexed, read back by python3-dbf and
// opened again without a rebuild; the creation from the descriptor alone;
// the counts of every dictionary against the catalogue.
#include "dictionary_walk.h"

#include <set>

#include "tables/dictionaries/entry_table.h"
#include "tables/dictionaries/hr_payroll.h"
#include "tables/dictionaries/ledger_assets.h"
#include "tables/table_open.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

class HrStWalk : public DictionaryWalk {};

const std::vector<FixtureField> kNone = {};

// The fields an installation's tables hold beyond the required lists, as
// far as keys, FOR conditions and fills name them.
const WalkCase kHrCases[] = {
    {166, {{"KOLEJN", 'C', 4}}},
    {215, {{"KOLEJN", 'C', 4}}},
    {164, {{"TYPKO", 'N', 2}, {"KOD", 'C', 5}, {"DODAT", 'C', 6}}},
    {236, kNone},
    {237, kNone},
    {241, kNone},
    {167, {{"KODUS", 'C', 4}, {"MIASTO", 'C', 20}}},
    {171, kNone},
    {165, {{"DZIEN", 'D', 8}}},
    {156, {{"NREWID", 'C', 6}}},
    {158, {{"NREWID", 'C', 6}, {"DATAP", 'D', 8}}},
    {155, {{"NREWID", 'C', 6}, {"DATA1", 'D', 8}}},
    {179, {{"RECZNIE", 'C', 1}}},
    {157, {{"NREWID", 'C', 6}, {"D_WYNZAS", 'D', 8}}},
    {52, kNone},
    {226, kNone},
    {151, {{"NREWID", 'C', 6}, {"ROK", 'N', 4}}},
    {160, {{"WSK", 'C', 1}, {"RODZAJ", 'C', 1}, {"TYP", 'C', 3}, {"STAWKA", 'N', 8, 2}, {"P_I", 'C', 1},
           {"P_LISTA", 'C', 1}}},
    {159, {{"NREWID", 'C', 6}, {"WSK", 'C', 1}, {"RODZAJ", 'C', 1}, {"TYP", 'C', 3}, {"DATA", 'D', 8},
           {"P_URL", 'C', 1}, {"P_I", 'C', 1}, {"P_LISTA", 'C', 1}}},
    {235, kNone},
    {152, {{"STU", 'C', 1}, {"RRMM", 'C', 4}, {"SLP", 'C', 2}, {"STAN", 'C', 1}}},
    {246, kNone},
    {161, {{"NRRAP", 'C', 8}, {"NREWID", 'C', 6}, {"DATAW", 'D', 8}, {"NRZLECN", 'C', 8}, {"NRLISTY", 'C', 8},
           {"NRKAWY", 'C', 8}}},
    {175, kNone},
    {153, {{"NREWID", 'C', 6}, {"TYPRACH", 'C', 2}, {"DATARACH", 'D', 8}, {"NRUMRACH", 'C', 10}, {"STU", 'C', 1},
           {"RRMM", 'C', 4}, {"SLP", 'C', 2}}},
    {154, {{"RODZUM", 'C', 2}, {"NREWID", 'C', 6}, {"DATAZAK", 'D', 8}, {"NRUMOWY", 'C', 10}}},
    {304, kNone},
};

// 107 lists neither fields nor indexes: an installation's table holds
// fields of its own.
const WalkCase kNoList[] = {
    {107, {{"NRDOW", 'C', 10}, {"KONTO", 'C', 13}}},
};

// 150, 162 and 163 are not walked here: their fixture lacks the fields
// with fills, and those fills call routines of the HR module (see
// HrWithAllFields and HrStFill.HrRoutinesAreNotInvented).
TEST_F(HrStWalk, HrAndPayroll) {
  for (const WalkCase& c : kHrCases) walk(c);
}

TEST_F(HrStWalk, LedgerVehiclesAssetsEquipment) {
  tables::OPUM(false);
  for (const tables::EntryTable* t :
       {&tables::kpr_entries(), &tables::epp_entries(), &tables::st_entries(), &tables::ksi_entries()})
    for (int no : t->numbers())
      if (no != 107) walk({no, {}});
  for (const WalkCase& c : kNoList) walk(c);
}

// The three HR tables whose fills need the HR module, walked with every
// required field present (nothing to fill): indexes built, read back,
// reused.
TEST_F(HrStWalk, HrWithAllFields) {
  struct Case {
    int no;
    std::vector<dbf::FieldDef> extra;
  };
  const Case cases[] = {
      {150, {{"NREWID", 'C', 6, 0}, {"ZWOLN", 'C', 1, 0}, {"AKTYWNY", 'C', 1, 0}, {"IMIE", 'C', 20, 0},
             {"DZIAL", 'C', 6, 0}}},
      {162, {{"NREWID", 'C', 6, 0}, {"IMIE", 'C', 20, 0}, {"DZIAL", 'C', 6, 0}}},
      {163, {{"NREWID", 'C', 6, 0}, {"STU", 'C', 1, 0}, {"RRMM", 'C', 4, 0}, {"SLP", 'C', 2, 0},
             {"RMWYPL", 'C', 4, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    fresh_folder();
    tables::TableDesc d = *tables::ZEVAFILE(c.no);
    tables::ZEVAPREPARE(d, {}, nullptr, kData);
    std::vector<dbf::FieldDef> fields;
    std::set<std::string> seen;
    for (const tables::FieldReq& f : d.fields) {
      dbf::FieldDef def{std::string(xb::rtrim(f.name)), f.type, uint16_t(std::get<int>(f.width)),
                        uint8_t(std::get<int>(f.dec))};
      if (seen.insert(def.name).second) {
        fields.push_back(def);
      } else {
        for (dbf::FieldDef& x : fields)
          if (x.name == def.name) x.len = std::max(x.len, def.len);
      }
    }
    fields.insert(fields.end(), c.extra.begin(), c.extra.end());
    std::vector<std::vector<xb::Value>> rows(6);
    for (int r = 0; r < 6; ++r)
      for (const dbf::FieldDef& f : fields) rows[size_t(r)].push_back(fixture_value(f, r));
    make_table(d.file, fields, rows);
    ASSERT_TRUE(tables::ZEVAOPEN(c.no, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
    EXPECT_TRUE(alerts_.empty());
    ASSERT_EQ(area(c.no).order_count(), int(d.indexes.size()));
    std::vector<std::string> inodes{inode(d.file)};
    for (size_t n = 0; n < d.indexes.size(); ++n) {
      EXPECT_EQ(area(c.no).order(int(n) + 1)->key_text(), d.indexes[n].key);
      inodes.push_back(inode(d.indexes[n].file));
    }
    tables::DBCLOSEANY();
    int records = 0;
    const std::string py = python_structure(d.file, &records);
    if (!py.empty()) {
      EXPECT_EQ(py, structure(d.file));
      EXPECT_EQ(records, 6);
    }
    tables::ERASECHECKED();
    ASSERT_TRUE(tables::ZEVAOPEN(c.no, {}, "", nullptr, kData));
    std::vector<std::string> again{inode(d.file)};
    for (size_t n = 0; n < d.indexes.size(); ++n) again.push_back(inode(d.indexes[n].file));
    EXPECT_EQ(again, inodes);
    tables::DBCLOSEANY();
  }
}

// "AP" on an empty folder: what the descriptor alone makes.
TEST_F(HrStWalk, CreationFromTheDescriptorAlone) {
  const std::set<int> key_field = {150, 166, 215, 164, 167, 165, 156, 155, 179, 157,
                                   151, 163, 160, 162, 159, 152, 161};
  const std::set<int> no_fields = {158, 153, 154, 107};
  std::vector<int> numbers = tables::kadpla_entries().numbers();
  for (const tables::EntryTable* t :
       {&tables::kpr_entries(), &tables::epp_entries(), &tables::st_entries(), &tables::ksi_entries()})
    for (int no : t->numbers()) numbers.push_back(no);
  ASSERT_EQ(numbers.size(), 58u);
  tables::OPUM(false);
  for (int no : numbers) {
    SCOPED_TRACE(no);
    creation_alone(no, key_field.count(no)   ? Creation::kKeyField
                       : no_fields.count(no) ? Creation::kNoFields
                                             : Creation::kOpened);
  }
}

// 113 opens the rate table EPPST.DBF, whatever the other four entries say.
TEST_F(HrStWalk, VehicleNumberOpensTheRateTable) {
  ASSERT_TRUE(tables::ZEVAOPEN(113, {}, "AP", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_EQ(area(113).alias(), "ST");
  EXPECT_TRUE(exists("EPPST.DBF"));
  EXPECT_TRUE(exists("EPPSTOD.NTX"));
  for (const char* other : {"EPPPRZ.DBF", "EPPKOSZT.DBF", "EPPROCZ.DBF", "EPPAUTO.DBF"}) EXPECT_FALSE(exists(other));
  EXPECT_EQ(open_structure(113), "DATAOD D8;DATADO D8;STAWKA N12.4;POJEMNOSC N5;");
}

// Counted from the modules' lists (a field listed twice counted twice).
TEST_F(HrStWalk, CountsAgainstTheCatalogue) {
  tables::OPUM(false);
  compare_counts({"BO_KADPLA", tables::kadpla_entries().numbers(), 734, 71});
  compare_counts({"BO_KPR", {114, 116, 115, 168, 169, 31, 32}, 88, 20});
  compare_counts({"BO_EPP", {113}, 4, 1});
  compare_counts({"BO_ST", {104, 98, 97, 102, 99, 103, 96, 91, 92, 93, 94, 95, 100, 101, 105, 106, 107}, 261, 41});
  compare_counts({"BO_KSI", {176, 177, 178}, 51, 14});
  // With the switch on the shared numbers belong to the invoice and
  // contract dictionaries; the fixed-asset numbers of their own stay.
  tables::OPUM(true);
  compare_counts({"BO_ST alone", {98, 97, 102, 99, 105, 106, 107}, 30, 11});
  tables::OPUM(false);
}

}  // namespace
}  // namespace tables_test
