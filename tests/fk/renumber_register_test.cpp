// The journal register against the turnovers on real tables: the check
// rows (both ways), the recount, the installation run's totals, and the
// register lock released on every exit (seen from another process).
#include <gtest/gtest.h>

#include <fstream>

#include "fk/maintenance/journal_register.h"
#include "fk/maintenance/renumber.h"
#include "renumber_fixture.h"
#include "xbase/memvar.h"

namespace fk {
namespace {

using fk_test::JournalTotals;
using fk_test::Turnover;
using xb::Value;

class RegisterTest : public fk_test::RenumberFixture {
 protected:
  void SetUp() override {
    RenumberFixture::SetUp();
    set_var("PRNTF", Value(0));  // a refused lock is not waited for
  }

  // Two documents of DZ in January split over both tables, KA in
  // February, DZ in March; a journal the register lacks in two months; a
  // TRANS "0" record and a month past the range that are never summed.
  void fill_books() {
    fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 1, 1, "", "     1", "20240110", "W", 100},
                         {"01", "DZ ", "A", 1, 2, "", "     1", "20240110", "M", 100},
                         {"01", "DZ ", "Q", 1, 1, "0", "", "20240110", "W", 999},
                         {"02", "KA ", "K", 1, 1, "", "", "20240210", "W", 5.5},
                         {"02", "XY ", "X", 1, 1, "", "", "20240210", "W", 1}});
    fill("OBRMC.DBF", {{"03", "DZ ", "C", 1, 1, "", "", "20240310", "W", 20},
                       {"03", "DZ ", "C", 1, 2, "", "", "20240310", "M", 20},
                       {"01", "DZ ", "Z", 1, 1, "", "", "20240131", "W", 1.25},
                       {"03", "XY ", "Y", 1, 1, "", "", "20240310", "M", 3},
                       {"05", "DZ ", "F", 1, 1, "", "", "20240510", "W", 7}});
  }

  // Another station: opens the register shared and tries its file lock.
  bool other_station_can_lock_register() {
    const std::string path = host("RDZIENN.DBF");
    pid_t pid = zv_test::spawn([path] {
      dbf::WorkAreas wa;
      if (!wa.use(20, path, "OTHER", dbf::OpenMode{true, false}).is_ok()) return 1;
      return wa.area(20)->lock_file().is_ok() ? 0 : 2;
    });
    return zv_test::join(pid) == 0;
  }
};

TEST_F(RegisterTest, CheckRowsCompareBothWays) {
  fill_books();
  fill_register({{"DZ ", {{1, 100, 100}, {2, 50, 0}, {3, 20, 20}}}, {"KA ", {{2, 5.5, 0}}}});
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("TDZ") = Value::array();
  // The journals carry ordinals, yet the check asks nothing.
  ASSERT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterCheck));
  ASSERT_EQ(alerts_.size(), 1u);  // the missing journal, once for both months
  EXPECT_EQ(alerts_[0], "Brak dziennika XY  w zbiorze RDZIEN");
  const Value& tdz = *xb::memvar::find("TDZ");
  struct Row {
    const char* key;
    const char* turnovers;
    const char* registered;
    const char* difference;
  } rows[] = {{"DZ  1WN", "101.25", "100.00", "1.25"},  // January of both tables: one pair
              {"DZ  1_MA", "100.00", "100.00", "0.00"},
              {"DZ  2WN", "0.00", "50.00", "-50.00"},  // a register month without turnovers
              {"DZ  2_MA", "0.00", "0.00", "0.00"},
              {"DZ  3WN", "20.00", "20.00", "0.00"},
              {"DZ  3_MA", "20.00", "20.00", "0.00"},
              {"KA  2WN", "5.50", "5.50", "0.00"},
              {"KA  2_MA", "0.00", "0.00", "0.00"}};
  ASSERT_EQ(tdz.items().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const std::vector<Value>& got = tdz.items()[i].items();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].str(), r.key) << i;
    const bool debit = std::string(r.key).ends_with("WN");
    EXPECT_EQ(got[0].str(), std::string(r.key).substr(0, 3) + " " + std::string(r.key).substr(3, 2) +
                                (debit ? " WN " : " MA ") + xb::padl(r.turnovers, 17) + " " +
                                xb::padl(r.registered, 17) + " " + xb::padl(r.difference, 17))
        << i;
    EXPECT_EQ(got[2].str(), xb::padl(r.difference, 17)) << i;
  }
  EXPECT_TRUE(other_station_can_lock_register());
  EXPECT_EQ(areas_->find_alias("RDZN"), 0);  // opened for the check, closed after it
}

TEST_F(RegisterTest, RecountWritesTheRangeAndTheCheckThenAgrees) {
  fill_books();
  fill_register({{"KA ", {{1, 9, 9}, {2, 9, 9}, {4, 4, 4}}}, {"KA ", {{2, 8, 8}}}});
  answers_ = {};
  ASSERT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterRecount, 1, 3));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Obroty dzienników zostały przeliczone.");
  // The register stays open and selected, its lock released.
  ASSERT_EQ(areas_->selected(), 117);
  EXPECT_FALSE(areas_->area(117)->file_locked());
  ASSERT_TRUE(areas_->close(117).is_ok());
  // Month 4 is outside the range; the second KA record is zeroed; DZ and
  // the unknown journal are appended.
  EXPECT_EQ(register_rows(), (std::vector<std::string>{
                                 "KA ||0.00/0.00 5.50/0.00 0.00/0.00 4.00/4.00 ",
                                 "KA ||0.00/0.00 0.00/0.00 0.00/0.00 / ",
                                 "DZ |DZIENNIK GLOBALNY|101.25/100.00 0.00/0.00 20.00/20.00 / ",
                                 "XY |DZIENNIK NIEZNANY|0.00/0.00 1.00/0.00 0.00/3.00 / ",
                             }));
  EXPECT_TRUE(other_station_can_lock_register());
  JournalCheck check;
  ASSERT_TRUE(check_journal_register(SETARCH("01_BA1"), &check));
  EXPECT_TRUE(check.all_agree());
  EXPECT_TRUE(check.messages.empty());
  EXPECT_EQ(check.rows.size(), 10u);  // DZ in 1-3, KA in 2, XY in 2-3 (pairs)
}

TEST_F(RegisterTest, RecountThatCannotFinishChangesNothingAndReleasesTheLock) {
  fill_books();
  fill_register({{"DZ ", {{1, 9, 9}}}});
  const std::vector<std::string> before = register_rows();
  // An amount that is not a number.
  ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "DMG", dbf::OpenMode{false, false}).is_ok());
  dbf::Table& t = *areas_->area(900)->table();
  std::string rec(t.record_len(), ' ');
  ASSERT_TRUE(t.read_record(1, rec.data()).is_ok());
  const dbf::Field& value = t.fields()[size_t(t.field_pos("WARTOSC"))];
  rec.replace(value.offset, value.len(), xb::padl("12x45.00", value.len()));
  ASSERT_TRUE(t.write_record(1, rec.data()).is_ok());
  ASSERT_TRUE(areas_->close(900).is_ok());
  EXPECT_FALSE(PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterRecount, 1, 3));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Błędna kwota w rekordzie nr 1 zbioru OBRMC.DBF;Zbiór RDZIENN nie został zmieniony.");
  ASSERT_GT(areas_->find_alias("RDZN"), 0);
  EXPECT_FALSE(areas_->area(117)->file_locked());
  ASSERT_TRUE(areas_->close(117).is_ok());
  EXPECT_EQ(register_rows(), before);
  EXPECT_TRUE(other_station_can_lock_register());
  // The check leaves the record out and says so.
  JournalCheck check;
  alerts_.clear();
  ASSERT_TRUE(check_journal_register(SETARCH("01_BA1"), &check, 0, 0, false));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(check.messages, (std::vector<std::string>{xb::pl("Błędna kwota w rekordzie nr 1 zbioru OBRMC.DBF"),
                                                      "Brak dziennika KA  w zbiorze RDZIEN",
                                                      "Brak dziennika XY  w zbiorze RDZIEN"}));

  // A register another station holds locked: refused before anything.
  zv_test::Channel ch;
  const std::string path = host("RDZIENN.DBF");
  pid_t holder = zv_test::spawn([&ch, path] {
    dbf::WorkAreas wa;
    if (!wa.use(20, path, "OTHER", dbf::OpenMode{true, false}).is_ok() || !wa.area(20)->lock_file().is_ok())
      return 1;
    ch.tell_parent('r');
    (void)ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  EXPECT_FALSE(PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterRecount, 1, 3));
  EXPECT_FALSE(check_journal_register(SETARCH("01_BA1"), &check));
  EXPECT_TRUE(check.rows.empty());
  ch.tell_child('q');
  EXPECT_EQ(zv_test::join(holder), 0);
  EXPECT_EQ(register_rows(), before);
  EXPECT_EQ(areas_->find_alias("OBRMC"), 0);
}

TEST_F(RegisterTest, InstallationNumbersItemsOrdinalsAndTotals) {
  fill("OBRROCZ.DBF", {{"01", "DZ ", "A", 3, 1, "", "", "20240110", "W", 10},
                       {"01", "DZ ", "A", 7, 1, "", "", "20240110", "M", 10},
                       {"01", "   ", "B", 1, 1, "", "", "20240111", "W", 2}});
  fill("OBRMC.DBF", {{"03", "KA ", "C", 5, 1, "", "", "20240310", "M", 4}});
  fill_register({});
  ASSERT_TRUE(PRZ_INST());  // mode 3 with installation in the data set's folder
  EXPECT_EQ(numbers("OBRROCZ.DBF", true), "DZ :1/1/1 DZ :2/2/1 DZ :3/1/1 ");
  EXPECT_EQ(numbers("OBRMC.DBF", true), "KA :1/1/1 ");
  EXPECT_EQ(register_rows(), (std::vector<std::string>{
                                 "DZ |DZIENNIK GLOBALNY|12.00/10.00 0.00/0.00 0.00/0.00 / ",
                                 "KA |DZIENNIK NIEZNANY|0.00/0.00 0.00/0.00 0.00/4.00 / ",
                             }));
  EXPECT_TRUE(other_station_can_lock_register());
}

TEST_F(RegisterTest, RecountAsksTheMonthRange) {
  fill_books();
  fill_register({{"DZ ", {{1, 9, 9}}}});
  const std::vector<std::string> before = register_rows();
  answers_ = {0};  // Esc in the range dialog
  EXPECT_FALSE(PRZ_OBR());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind("Przeliczenie obrotów dzienników.;Podaj zakres miesięcy :", 0), 0u) << alerts_[0];
  EXPECT_EQ(areas_->find_alias("RDZN"), 0);  // not opened before the range is given
  EXPECT_EQ(register_rows(), before);
  answers_ = {1, 1};  // the year's start to the current month; the closing message
  EXPECT_TRUE(PRZ_OBR());
  ASSERT_GT(areas_->find_alias("RDZN"), 0);
  EXPECT_EQ(areas_->selected(), areas_->find_alias("RDZN"));
  ASSERT_TRUE(areas_->close(117).is_ok());
  EXPECT_EQ(register_rows()[0], "DZ ||101.25/100.00 0.00/0.00 20.00/20.00 / ");
}

TEST_F(RegisterTest, CheckOfEmptyBooks) {
  fill("OBRROCZ.DBF", {});
  fill("OBRMC.DBF", {});
  fill_register({{"DZ ", {}}});
  JournalCheck check;
  ASSERT_TRUE(check_journal_register(SETARCH("01_BA1"), &check));
  EXPECT_TRUE(check.rows.empty());
  EXPECT_FALSE(check.turnovers);
  EXPECT_TRUE(PRZEN_DZ(SETARCH("01_BA1"), false, kRegisterCheck));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Brak obrotów dla wybranych miesięcy.");
}

}  // namespace
}  // namespace fk
