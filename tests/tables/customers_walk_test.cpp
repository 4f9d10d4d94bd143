// The payment and customer tables the program only knows, walked on
// fixture tables: an older table (the fields keys and fills name beside
// the required ones) opened through the catalogue, upgraded, indexed, read
// back by python3-dbf and opened again without a rebuild; the creation from
// the descriptor alone; the counts against the catalogue; the fills that
// call RABKL and TOUE.
#include "dictionary_walk.h"

#include <filesystem>
#include <fstream>

#include "tables/dictionaries/payments_customers.h"
#include "tables/table_open.h"

namespace tables_test {
namespace {

class CustomersWalk : public DictionaryWalk {};

const std::vector<FixtureField> kNone = {};

// The fields an installation's tables hold beyond the required lists, as
// far as keys, FOR conditions and fills name them.
const WalkCase kPaymentCases[] = {
    {60, {{"FAKTURA", 'C', 14}, {"DATAZAP", 'D', 8}}},
    {59, {{"DATAODS", 'D', 8}}},
    {61, {{"KLIENT", 'C', 15}, {"KIERUNEK", 'C', 1}, {"FAKTURA", 'C', 14}, {"RODZOBR", 'C', 2}, {"DATADOK", 'D', 8}}},
    {68, kNone},
    {255, kNone},
};

const WalkCase kCustomerCases[] = {
    {63, kNone},
    {34, {{"KLIENT", 'C', 15}, {"DATA", 'D', 8}}},
    {35, {{"KLIENT", 'C', 15}, {"DATA", 'D', 8}}},
    {302, kNone},
    {303, kNone},
    {305, kNone},
    {50, {{"BRANZA", 'C', 2}}},
    {51, {{"KLIENT", 'C', 15}, {"SWW", 'C', 14}}},
    {216, kNone},
    {28, {{"CENA", 'C', 1}, {"RABAT", 'N', 6, 2}}},
    {238, kNone},
    {239, kNone},
    {240, kNone},
    {214, kNone},
    {29, kNone},
    {55, kNone},
    {17, kNone},
    {19, kNone},
    {225, kNone},
    {244, kNone},
};

TEST_F(CustomersWalk, PaymentTables) {
  for (const WalkCase& c : kPaymentCases) walk(c);
}

TEST_F(CustomersWalk, CustomerTables) {
  for (const WalkCase& c : kCustomerCases) walk(c);
}

TEST_F(CustomersWalk, CreationFromTheDescriptorAlone) {
  for (int no : {68, 255, 63, 302, 303, 305, 216, 28, 238, 239, 240, 214, 29, 55, 17, 19, 225, 244})
    creation_alone(no, Creation::kOpened);
  // Keys that name fields the lists lack.
  for (int no : {60, 59, 61, 34, 35, 51}) creation_alone(no, Creation::kKeyField);
  creation_alone(50, Creation::kNoFields);
}

// Worked out from the dictionaries' lists: entries of required fields and
// of index files.
TEST_F(CustomersWalk, CountsComparedWithTheCatalogue) {
  compare_counts({"BO_ZAPLATY known only", {60, 59, 61, 68, 255}, 27, 9});
  compare_counts({"BO_KLIENCI known only",
                  {63, 34, 35, 302, 303, 305, 50, 51, 216, 28, 238, 239, 240, 214, 29, 55, 17, 19, 225, 244},
                  120, 33});
  // With the tables the program opens (33, 64, 65, 245, 259).
  compare_counts({"both without the cash tables",
                  {60, 59, 61, 65, 64, 68, 245, 255, 33, 63, 34, 35, 302, 303, 305, 50, 51, 216, 28, 238, 239, 240,
                   214, 29, 55, 17, 19, 225, 244, 259},
                  289, 72});
  for (int no : tables::zaplaty_numbers()) EXPECT_FALSE(tables::BO_KLIENCI(no)) << no;
  for (int no : tables::klienci_numbers()) EXPECT_FALSE(tables::BO_ZAPLATY(no)) << no;
}

// The discount columns of an older table 28 take its one discount where
// the record's price code is that column's price (the codes of the price
// module's settings, their default letters without them); the country
// table's new flag says whether the code is of the European Union.
TEST_F(CustomersWalk, FillsOfDiscountsAndCountries) {
  make_table("KL_RAB.DBF",
             {{"KLIENT", 'C', 15, 0}, {"INDEKS", 'C', 5, 0}, {"INDEKS_DO", 'C', 5, 0}, {"CENA0", 'C', 1, 0},
              {"CENA", 'C', 1, 0}, {"RABAT", 'N', 6, 2}},
             {{xb::Value("K1"), xb::Value("A"), xb::Value("B"), xb::Value(""), xb::Value("Z"), xb::Value(5.5)},
              {xb::Value("K2"), xb::Value("A"), xb::Value("B"), xb::Value(""), xb::Value("U"), xb::Value(7.25)},
              {xb::Value("K3"), xb::Value("A"), xb::Value("B"), xb::Value(""), xb::Value("X"), xb::Value(3.0)}});
  ASSERT_TRUE(tables::ZEVAOPEN(28, {}, "HP", nullptr, kData));
  const struct {
    double za, hb, h, d, m;
  } expect[] = {{5.5, 0, 0, 0, 0}, {0, 0, 0, 7.25, 0}, {0, 0, 0, 0, 0}};
  dbf::WorkArea& a = area(28);
  ASSERT_TRUE(a.set_order(0).is_ok());
  ASSERT_TRUE(a.go_top().is_ok());
  for (const auto& e : expect) {
    SCOPED_TRACE(field(28, "KLIENT").str_or());
    EXPECT_EQ(field(28, "CENAZA").num(), e.za);
    EXPECT_EQ(field(28, "CENAHB").num(), e.hb);
    EXPECT_EQ(field(28, "CENAH").num(), e.h);
    EXPECT_EQ(field(28, "CENAD").num(), e.d);
    EXPECT_EQ(field(28, "CENAM").num(), e.m);
    ASSERT_TRUE(a.skip(1).is_ok());
  }
  make_table("KRAJP.DBF", {{"KODKRAJU", 'C', 2, 0}, {"OPIS", 'C', 30, 0}, {"OBYW", 'C', 25, 0}},
             {{xb::Value("GB"), xb::Value("Wielka Brytania"), xb::Value("")},
              {xb::Value("NO"), xb::Value("Norwegia"), xb::Value("")},
              {xb::Value("PL"), xb::Value("Polska"), xb::Value("")}});
  ASSERT_TRUE(tables::ZEVAOPEN(225, {}, "HP", nullptr, kData));
  dbf::WorkArea& k = area(225);
  ASSERT_TRUE(k.set_order(1).is_ok());
  ASSERT_TRUE(k.go_top().is_ok());
  for (bool ue : {true, false, true}) {
    EXPECT_EQ(field(225, "UE").bool_or(!ue), ue) << field(225, "KODKRAJU").str_or();
    ASSERT_TRUE(k.skip(1).is_ok());
  }
}

}  // namespace
}  // namespace tables_test
