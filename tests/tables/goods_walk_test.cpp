// Every catalogue number of the sales-side and goods-side dictionaries
// walked on fixture tables (goods_walk_cases.h).
#include "dictionary_walk.h"
#include "goods_walk_cases.h"

#include "tables/goods_dictionaries.h"
#include "tables/table_open.h"

namespace tables_test {
namespace {

class GoodsWalk : public DictionaryWalk {
 protected:
  void SetUp() override {
    DictionaryWalk::SetUp();
    tables::OPUM(true);  // the invoice and contract dictionaries are asked
  }
};

struct Listed {
  const char* dictionary;
  const std::vector<WalkCase>* cases;
};
const Listed kListed[] = {{"BO_FAKTURY", &kInvoices},    {"BO_KOREKTY", &kCorrections},
                          {"BO_UMOWY", &kContracts},     {"BO_CENNIK", &kPriceList},
                          {"BO_MAGAZYN", &kWarehouse},   {"BO_OBROTY", &kWarehouseDocuments},
                          {"BO_PRODUKCJA", &kProduction}};

// The cases name every number of each dictionary, in its order.
TEST_F(GoodsWalk, TheCasesFollowTheDictionaries) {
  for (const Listed& l : kListed) {
    std::vector<int> numbers;
    for (const WalkCase& c : *l.cases) numbers.push_back(c.number);
    EXPECT_EQ(numbers, tables::goods_dictionary_numbers(l.dictionary)) << l.dictionary;
  }
}

// One walk per catalogue number.
class GoodsTable : public GoodsWalk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(GoodsTable, OpensWithItsIndexes) { walk(GetParam()); }

std::vector<WalkCase> every_case() {
  std::vector<WalkCase> all;
  for (const Listed& l : kListed) all.insert(all.end(), l.cases->begin(), l.cases->end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(Every, GoodsTable, ::testing::ValuesIn(every_case()),
                         [](const ::testing::TestParamInfo<WalkCase>& i) { return "No" + std::to_string(i.param.number); });

// What "AP" on an empty folder does with each descriptor alone: a width
// copied from a field the list lacks refuses the creation; a key or FOR
// naming a field the list lacks fails the index build, and the table made
// for it is removed; nothing is left half-made.
TEST_F(GoodsWalk, CreationFromTheDescriptorAlone) {
  using C = Creation;
  const std::pair<int, Creation> cases[] = {
      {36, C::kKeyField}, {37, C::kOpened}, {103, C::kOpened}, {104, C::kOpened}, {40, C::kKeyField},
      {41, C::kKeyField}, {229, C::kOpened}, {230, C::kOpened}, {249, C::kOpened}, {250, C::kOpened},
      {100, C::kOpened}, {101, C::kOpened}, {62, C::kOpened}, {213, C::kOpened}, {217, C::kOpened},
      {218, C::kOpened}, {219, C::kOpened}, {242, C::kOpened}, {110, C::kOpened}, {112, C::kOpened},
      {243, C::kOpened}, {111, C::kOpened}, {224, C::kOpened}, {227, C::kOpened}, {232, C::kOpened},
      {228, C::kOpened}, {233, C::kOpened}, {49, C::kOpened}, {46, C::kOpened}, {47, C::kKeyField},
      {44, C::kOpened}, {45, C::kKeyField}, {210, C::kOpened}, {38, C::kOpened}, {39, C::kKeyField},
      {212, C::kOpened}, {91, C::kOpened}, {92, C::kKeyField}, {93, C::kOpened}, {94, C::kOpened},
      {95, C::kKeyField}, {96, C::kOpened}, {42, C::kOpened}, {43, C::kKeyField}, {211, C::kOpened},
      {14, C::kOpened}, {170, C::kKeyField}, {172, C::kNoFields}, {173, C::kNoFields}, {174, C::kNoFields},
      {75, C::kKeyField}, {71, C::kWidthRef}, {18, C::kOpened}, {72, C::kWidthRef}, {73, C::kKeyField},
      {84, C::kKeyField}, {74, C::kNoFields}, {83, C::kKeyField}, {70, C::kWidthRef}, {108, C::kWidthRef},
      {87, C::kNoFields}, {85, C::kKeyField}, {88, C::kNoFields}, {86, C::kKeyField}, {89, C::kOpened},
      {90, C::kOpened}, {48, C::kOpened}, {54, C::kOpened}, {57, C::kOpened}, {247, C::kOpened},
      {80, C::kKeyField}, {78, C::kKeyField}, {79, C::kKeyField}, {76, C::kKeyField}, {77, C::kKeyField},
      {81, C::kKeyField}, {82, C::kKeyField}, {180, C::kKeyField}, {181, C::kKeyField}, {182, C::kKeyField},
      {27, C::kOpened}, {183, C::kKeyField}, {184, C::kNoFields}, {185, C::kKeyField}, {186, C::kKeyField},
      {187, C::kKeyField}, {188, C::kKeyField}, {189, C::kKeyField}, {190, C::kKeyField}, {26, C::kKeyField},
      {191, C::kNoFields}, {195, C::kKeyField}, {196, C::kKeyField}, {197, C::kNoFields}, {198, C::kKeyField},
      {199, C::kKeyField}, {208, C::kKeyField}, {209, C::kNoFields}, {204, C::kKeyField}, {205, C::kKeyField},
      {206, C::kNoFields}, {207, C::kKeyField}, {201, C::kKeyField}, {202, C::kNoFields}, {203, C::kNoFields},
      {192, C::kNoFields}, {193, C::kNoFields}, {194, C::kOpened}, {109, C::kOpened}, {220, C::kOpened},
      {221, C::kOpened}, {222, C::kOpened}, {223, C::kOpened}, {234, C::kOpened}, {301, C::kOpened}
  };
  for (const auto& [number, expect] : cases) creation_alone(number, expect);
}

// Sums written from the dictionaries' lists (field groups expanded, a field
// listed twice counted twice).
TEST_F(GoodsWalk, CountsPerDictionaryComparedWithTheCatalogue) {
  const ExpectedCounts invoices_side[] = {
      {"BO_FAKTURY",
       {36, 37, 103, 104, 40, 41, 229, 230, 249, 250, 100, 101, 62, 213, 217, 218, 219, 242, 110, 112, 243, 111, 224,
        227, 232, 228, 233, 49},
       1019, 77},
      {"BO_KOREKTY", {46, 47, 44, 45, 210}, 414, 19},
      {"BO_UMOWY", {38, 39, 212, 91, 92, 93, 94, 95, 96, 42, 43, 211, 14}, 369, 43},
  };
  const ExpectedCounts goods_side[] = {
      {"BO_CENNIK", {170, 172, 173, 174}, 19, 4},
      {"BO_MAGAZYN", {75, 71, 18, 72, 73, 84, 74, 83, 70, 108, 87, 85, 88, 86, 89, 90, 48, 54, 57, 247}, 208, 35},
      {"BO_OBROTY", {80, 78, 79, 76, 77, 81, 82}, 148, 22},
      {"BO_PRODUKCJA",
       {180, 181, 182, 27, 183, 184, 185, 186, 187, 188, 189, 190, 26, 191, 195, 196, 197, 198, 199,
        208, 209, 204, 205, 206, 207, 201, 202, 203, 192, 193, 194, 109, 220, 221, 222, 223, 234, 301},
       186, 79},
  };
  size_t tables = 0, fields = 0, indexes = 0;
  for (const ExpectedCounts& e : invoices_side) {
    compare_counts(e);
    EXPECT_EQ(e.numbers, tables::goods_dictionary_numbers(e.name));
    tables += e.numbers.size(), fields += e.fields, indexes += e.index_files;
  }
  EXPECT_EQ(tables, 46u);  // invoices, corrections, contracts
  EXPECT_EQ(fields, 1802u);
  EXPECT_EQ(indexes, 139u);
  tables = fields = indexes = 0;
  for (const ExpectedCounts& e : goods_side) {
    compare_counts(e);
    EXPECT_EQ(e.numbers, tables::goods_dictionary_numbers(e.name));
    tables += e.numbers.size(), fields += e.fields, indexes += e.index_files;
  }
  EXPECT_EQ(tables, 69u);  // price list, warehouse, documents, production
  EXPECT_EQ(fields, 561u);
  EXPECT_EQ(indexes, 140u);
}

// The invoice-and-contract switch: off, the invoice and contract numbers
// are not these dictionaries' (the numbers shared with the fixed-asset
// dictionary go to that one); on, they are.  Corrections are always asked.
TEST_F(GoodsWalk, TheInvoiceAndContractSwitchChoosesTheDictionary) {
  struct Shared {
    int number;
    const char* file;
  };
  const Shared shared[] = {{36, "FAKTURY.DBF"}, {94, "PROFOR.DBF"}, {91, "OFERTY.DBF"}, {96, "PROFORN.DBF"},
                           {100, "FAKWIM.DBF"}, {101, "FAKWIMP.DBF"}, {103, "FADOPAR.DBF"}, {104, "FADOPARP.DBF"},
                           {14, "OPAKZLE.DBF"}};
  EXPECT_TRUE(tables::OPUM(false));
  for (const Shared& s : shared) {
    std::optional<tables::TableDesc> d = tables::ZEVAFILE(s.number);
    EXPECT_TRUE(!d || d->file != s.file) << s.number;
  }
  EXPECT_FALSE(tables::ZEVAFILE(36).has_value());
  EXPECT_EQ(tables::ZEVAFILE(46)->file, "FAKOR.DBF");
  EXPECT_EQ(tables::ZEVAFILE(71)->file, "KC.DBF");
  EXPECT_FALSE(tables::OPUM(true));
  for (const Shared& s : shared) EXPECT_EQ(tables::ZEVAFILE(s.number)->file, s.file) << s.number;
  // The same through the evaluator, as a module asks.
  EXPECT_TRUE(xb::eval::evaluate("OPUM(.F.)").bool_or());
  EXPECT_TRUE(xb::eval::evaluate("ZEVAFILE(36)").is_nil());
  xb::eval::evaluate("OPUM(.T.)");
  EXPECT_EQ(xb::eval::evaluate("ZEVADBF(94)").str_or(), "PROFOR.DBF");
}

// The goods-name table takes the width of SWW from the goods table of the
// same data set, opening it only for the look and leaving the selected work
// area as it was.
TEST_F(GoodsWalk, TheGoodsNameTableFollowsTheGoodsIndexWidth) {
  xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return "\\DANE\\"; });
  areas_->select_number(5);
  EXPECT_EQ(std::get<int>(tables::ZEVAFILE(18)->fields[0].width), 5);  // no goods table yet
  EXPECT_FALSE(area(71).in_use());
  make_table("KC.DBF", {{"SWW", 'C', 8, 0}, {"NAZWA", 'C', 40, 0}});
  alerts_.clear();
  std::optional<tables::TableDesc> d = tables::ZEVAFILE(18);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->fields[0].name, "SWW");
  EXPECT_EQ(std::get<int>(d->fields[0].width), 8);
  EXPECT_FALSE(area(71).in_use());
  EXPECT_EQ(areas_->selected(), 5);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(xb::eval::evaluate("DLIND()").num_or(), 8.0);
  // Open already: it stays open.
  ASSERT_TRUE(tables::ZEVAOPEN(71, {}, "N"));
  areas_->select_number(6);
  EXPECT_EQ(tables::DLIND(), 8);
  EXPECT_TRUE(area(71).in_use());
  EXPECT_EQ(areas_->selected(), 6);
  tables::DBCLOSEANY();
}

// The field groups by name: the descriptor comes back with the group's
// fields appended.
TEST_F(GoodsWalk, FieldGroupsAppendTheirFields) {
  xb::Value d = tables::to_value(*tables::ZEVAFILE(229));
  const size_t before = d.items()[8].items().size();
  std::vector<xb::Value> args{d};
  xb::Value out = xb::routines::call("POLAUMS", args);
  ASSERT_TRUE(out.is_array());
  ASSERT_EQ(out.items()[8].items().size(), before + 4);
  EXPECT_EQ(out.items()[8].items()[before].items()[0].str(), "NRZAMOW");
  tables::TableDesc empty;
  tables::TableDesc fa = tables::POLAFA(empty);
  int uwagi = 0;
  for (const tables::FieldReq& f : fa.fields) uwagi += f.name == "UWAGI";
  EXPECT_EQ(uwagi, 2);  // 42 wide, and later 30 wide
  EXPECT_EQ(tables::field_group_names().size(), 12u);
}

}  // namespace
}  // namespace tables_test
