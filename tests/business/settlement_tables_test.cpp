// The tables of settlement documents, their ids, the user kinds, the
// customers and their accounts walked on fixture files; the side indexes'
// FOR texts built from the user kinds; the side rules and the seeks.
#include <algorithm>

#include "settlement_fixture.h"

namespace settlement_test {
namespace {

class SettlementTables : public SettlementTest {};

// Table 33's keys name KLIENT, which its list lacks: installations' tables
// hold it, and the fixture does.
TEST_F(SettlementTables, WalkedOnFixtures) {
  for (const tables_test::WalkCase& c : std::vector<tables_test::WalkCase>{
           {65, {}}, {64, {}}, {245, {}}, {33, {{"KLIENT", 'C', 15}}}, {259, {}}})
    walk(c);
}

TEST_F(SettlementTables, CreatedFromTheDescriptorAlone) {
  for (int no : {65, 64, 245, 259}) creation_alone(no, tables_test::Creation::kOpened);
  creation_alone(33, tables_test::Creation::kKeyField);
}

TEST_F(SettlementTables, OnlyTheirNumbers) {
  const std::vector<int> zaplaty = tables::zaplaty_numbers();
  const std::vector<int> klienci = tables::klienci_numbers();
  for (int no : {65, 64, 245, 58, 66, 67, 69}) EXPECT_EQ(std::count(zaplaty.begin(), zaplaty.end(), no), 1) << no;
  for (int no : {33, 259}) EXPECT_EQ(std::count(klienci.begin(), klienci.end(), no), 1) << no;
  for (int no : zaplaty) EXPECT_TRUE(tables::BO_ZAPLATY(no)) << no;
  for (int no : klienci) EXPECT_TRUE(tables::BO_KLIENCI(no)) << no;
  EXPECT_FALSE(tables::BO_ZAPLATY(33));
  EXPECT_FALSE(tables::BO_ZAPLATY(62));
  EXPECT_FALSE(tables::BO_KLIENCI(65));
  EXPECT_FALSE(tables::BO_KLIENCI(36));
}

// The side indexes carry the user kinds read once per run: a change of the
// kinds later in the run does not change the texts (no rebuild on open).
TEST_F(SettlementTables, SideIndexesCarryTheUserKinds) {
  make_kinds({{"ZA", "W"}, {"ZB", "M"}, {"ZC", ""}});
  auto for_of = [](const char* file) {
    const tables::TableDesc d = *tables::ZEVAFILE(65);
    for (const tables::IndexEntry& e : d.indexes)
      if (e.file == file) return e.for_text;
    return std::string("?");
  };
  EXPECT_EQ(for_of("DOKOMA.NTX"), "FIELD->RODZAJ$\"FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VPZA.\"");
  EXPECT_EQ(for_of("DOKOWNN.NTX"),
            "FIELD->RODZAJ$\"FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VOZB.ZC.\".and.!EQ(FIELD->WARTOSC,"
            "FIELD->ROZLICZONE)");
  ASSERT_TRUE(open_shared(65));
  const std::string before = inode("DOKOMA.NTX");
  tables::DBCLOSEANY();
  make_kinds({{"ZA", "W"}, {"ZD", "W"}});
  tables::ERASECHECKED();
  ASSERT_TRUE(open_shared(65));
  EXPECT_EQ(inode("DOKOMA.NTX"), before);
  EXPECT_TRUE(alerts_.empty());
}

// So many user kinds that a FOR text passes the index header's 255
// characters: the index is refused with a message, never written cut.
TEST_F(SettlementTables, OverlongSideTextIsRefused) {
  std::vector<std::pair<std::string, std::string>> kinds;
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b : {'1', '2', '3', '4'}) kinds.push_back({std::string{a, b}, "W"});
  make_kinds(kinds);
  EXPECT_FALSE(tables::ZEVAOPEN(65, {}, "HAP", nullptr, kData));
  EXPECT_FALSE(alerts_.empty());
  EXPECT_FALSE(exists("DOKOMA.NTX"));
}

TEST_F(SettlementTables, UserKindLists) {
  make_kinds({{"ZA", "W"}, {"ZB", "M"}});
  biz::INITDRDLIST(kData);
  EXPECT_EQ(biz::GETDRDLIST(), "ZA.ZB.");
  EXPECT_EQ(biz::GETDRDMALIST(), "ZA.");
  EXPECT_EQ(biz::GETDRDWNLIST(), "ZB.");
  EXPECT_FALSE(area(245).in_use()) << "closed again when opened here";
  // The side rules take the user kinds in.
  EXPECT_EQ(biz::DO_STRONA("ZA", 10), std::optional<bool>(false));
  EXPECT_EQ(biz::DO_STRONA("ZB", 10), std::optional<bool>(true));
  EXPECT_EQ(biz::UST_RODZ("KP", "ZB"), "N");
  biz::EMPTYDRDLIST();
  EXPECT_EQ(biz::GETDRDLIST(), "");
  EXPECT_EQ(biz::DO_STRONA("ZA", 10), std::nullopt);
}

// The list texts are kept as other programs have them: "VOBM" and "VPBW"
// hold no full stop, so "OB" and "PB" are kinds of a side too.
TEST(SettlementSides, Rules) {
  biz::EMPTYDRDLIST();
  using S = std::optional<bool>;
  const struct {
    const char* kind;
    double value;
    S side;
  } strona[] = {
      {"KP", 100, true}, {"KP", -100, false}, {"FA", 100, false}, {"FA", -100, true}, {"XX", 100, std::nullopt},
      {"KP", -0.004, true},  // rounds to 0
      {"OB", 1, true},       {"PB", 1, false}, {"BM", 1, true}, {"BW", 1, false},
  };
  for (const auto& c : strona) EXPECT_EQ(biz::DO_STRONA(c.kind, c.value), c.side) << c.kind << " " << c.value;
  const struct {
    const char* kind;
    S r, akt, akt_bank;
  } kinds[] = {
      {"FA", true, true, true},  {"FU", false, false, false}, {"BW", true, std::nullopt, true},
      {"BM", false, std::nullopt, true}, {"PW", false, std::nullopt, std::nullopt},
      {"XX", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : kinds) {
    EXPECT_EQ(biz::DO_RSTRONA(c.kind), c.r) << c.kind;
    EXPECT_EQ(biz::DO_AKTSTRONA(c.kind, false), c.akt) << c.kind;
    EXPECT_EQ(biz::DO_AKTSTRONA(c.kind, true), c.akt_bank) << c.kind;
  }
  EXPECT_EQ(biz::DZ_SIGN("FU", 100, "KP", 100), -1);  // same side, same sign
  EXPECT_EQ(biz::DZ_SIGN("FU", 100, "KW", 100), 1);   // sides differ, signs agree
  EXPECT_EQ(biz::DZ_SIGN("FU", 100, "KP", -100), -1);  // sides and signs differ
  EXPECT_EQ(biz::DZ_SIGN("FU", 100, "FA", -100), 1);   // same side, signs differ
  EXPECT_EQ(biz::UST_RODZ("KP", "FA"), "N");
  EXPECT_EQ(biz::UST_RODZ("NW", "KW"), "N");
  EXPECT_EQ(biz::UST_RODZ("FA", "FU"), "K");
  EXPECT_EQ(biz::UST_RODZ("KP", "KW"), "K");
}

// HARDSEEK and SOFTSEEK on keys that hold NUL bytes; the order is put back.
TEST_F(SettlementTables, SeeksOnBinaryKeys) {
  ASSERT_TRUE(open_shared(64));
  dbf::WorkArea& a = area(64);
  for (const std::string& k : {id(0, 0, 0, 0, 1), id(0, 0, 0, 1, 0), id(0, 0, 1, 0, 0)}) {
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put_raw(a.field_pos("DOKID"), k).is_ok());
  }
  ASSERT_TRUE(a.commit().is_ok());
  ASSERT_TRUE(a.unlock().is_ok());
  ASSERT_TRUE(a.set_order(0).is_ok());
  const struct {
    xb::Value order, key;
    bool hard, soft;
  } cases[] = {
      {1.0, id(0, 0, 0, 1, 0), true, true},
      {1.0, id(0, 0, 0, 0, 2), false, true},   // soft: on the next key
      {1.0, id(0, 0, 2, 0, 0), false, false},  // past the end
      {1.0, std::string(1, '\0'), true, true},  // a key's beginning is found
      {xb::Value("1"), id(0, 0, 0, 1, 0), false, false},  // order not a number: no seek
      {1.0, xb::Value(1.0), false, false},                // key not a text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(biz::HARDSEEK(c.order, c.key), c.hard);
    EXPECT_EQ(biz::SOFTSEEK(c.order, c.key), c.soft);
    EXPECT_EQ(a.order_number(), 0);
  }
  ASSERT_TRUE(biz::HARDSEEK(1.0, id(0, 0, 0, 1, 0)));
  EXPECT_EQ(biz::KONWERTID(std::string(a.field_raw(a.field_pos("DOKID")))), 128);
}

}  // namespace
}  // namespace settlement_test
