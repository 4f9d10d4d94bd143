// The tables of cash desks, payment rows, cash reports and cash postings
// walked on fixture files and created from their descriptors alone; an
// older payment table upgraded with its fills, read back by outside readers.
#include "common/processes.h"
#include "settlement_fixture.h"
#include "xbase/dates.h"

namespace settlement_test {
namespace {

class CashTables : public SettlementTest {};
using V = xb::Value;

TEST_F(CashTables, WalkedOnFixtures) {
  for (const tables_test::WalkCase& c : std::vector<tables_test::WalkCase>{{58, {}}, {66, {}}, {67, {}}, {69, {}}}) walk(c);
}

TEST_F(CashTables, CreatedFromTheDescriptorAlone) {
  for (int no : {58, 66, 67, 69}) creation_alone(no, tables_test::Creation::kOpened);
}

TEST_F(CashTables, TheirCounts) {
  compare_counts({"cash tables", {58, 66, 67, 69}, 12 + 24 + 17 + 20, 1 + 6 + 6 + 2});
}

// The payment table's fills read the rates and the note id of the row, so
// an older table holds them (the walk's fixture, which leaves out every
// field with a fill, cannot stand for it): the amount in the second
// document's currency, the numeric ids and the settlement rates come from
// them, and the FOR indexes hold only the cash payments.
TEST_F(CashTables, AnOlderPaymentTableIsUpgraded) {
  const std::string note = id(0, 0, 0, 1, 2);
  make_table("DOKZAPLA.DBF",
             {{"DOKIDOD", 'C', 5, 0}, {"DOKIDDO", 'C', 5, 0}, {"DATA", 'D', 8, 0}, {"WARTOSC", 'N', 17, 2},
              {"KURSOD", 'N', 15, 8}, {"KURSDO", 'N', 15, 8}, {"DOKIDNOTY", 'C', 5, 0}, {"RODZAJ", 'C', 1, 0},
              {"KOMPRAP", 'C', 6, 0}, {"KOMPRAPLP", 'N', 5, 0}},
             {{V(id(0, 0, 0, 0, 1)), V(id(0, 0, 0, 0, 2)), V(xb::make_date(2024, 3, 1)), V(100.0), V(4.5), V(1.0),
               V(note), V("K"), V("KA1001"), V(1.0)},
              {V(id(0, 0, 0, 0, 3)), V(id(0, 0, 0, 0, 4)), V(xb::make_date(2024, 3, 2)), V(10.01), V(1.0), V(4.0),
               V(std::string(5, '\0')), V("N"), V(""), V(0.0)}});
  ASSERT_TRUE(tables::ZEVAOPEN(66, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_.back());
  dbf::WorkArea& a = area(66);
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_EQ(field(66, "WARTOSCDO").num(), 450.0);
  EXPECT_EQ(field(66, "KURS_ROZOD").num(), 4.5);
  EXPECT_EQ(field(66, "NDOKIDNOTY").num(), 130.0);
  EXPECT_EQ(field(66, "NDOKIDDO").num(), 2.0);
  ASSERT_TRUE(a.go_to(2).is_ok());
  EXPECT_EQ(field(66, "WARTOSCDO").num(), 2.5);  // 10.01 / 4 = 2.5025
  EXPECT_EQ(field(66, "KURS_ROZDO").num(), 4.0);
  EXPECT_EQ(field(66, "ROZNICAKUR").num(), 0.0);
  tables::DBCLOSEANY();
  int records = 0;
  const std::string s = python_structure("DOKZAPLA.DBF", &records);
  if (!s.empty()) {
    EXPECT_NE(s.find("WARTOSCDO N17.2"), std::string::npos) << s;
    EXPECT_EQ(records, 2);
  }
  const std::vector<std::string> out = zv_test::command_lines(
      "/usr/bin/python3 " ZV_SOURCE_DIR "/tests/business/ntx_walk.py '" + host("DOKIDDOK.NTX") + "' '" +
      host("DOKZAPLA.DBF") + "' RODZAJ");
  ASSERT_EQ(out.size(), 3u) << (out.empty() ? "" : out.back());
  EXPECT_EQ(out[0], "EXPR DTOS(FIELD->DATA)+FIELD->DOKIDDO");
  EXPECT_EQ(out[2].substr(0, 2), "1 ");
}

}  // namespace
}  // namespace settlement_test
