// Table maintenance on real tables in a temporary data folder, through the
// headless console.
#include "fk/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "console/keys.h"
#include "maintenance_fixture.h"
#include "xbase/dates.h"

namespace fk {
namespace {

namespace fsys = std::filesystem;
using xb::Value;

class ObslZbTest : public fk_test::MaintenanceFixture {
 protected:
  // KSO with five accounts (2 and 4 deleted) and OBRMC with four turnovers
  // (3 deleted), their indexes built and then damaged.
  void SetUp() override {
    MaintenanceFixture::SetUp();
    ASSERT_TRUE(CREATE_KSO());
    ASSERT_TRUE(CREATE_OM());
    complete({131, 133});
    append("KSO.DBF",
           {{{"KONTO", Value("500")}}, {{"KONTO", Value("100")}}, {{"KONTO", Value("300")}},
            {{"KONTO", Value("200")}}, {{"KONTO", Value("400")}}},
           {2, 4});
    append("OBRMC.DBF",
           {{{"KONTO", Value("100")}, {"MM", Value("01")}}, {{"KONTO", Value("300")}, {"MM", Value("02")}},
            {{"KONTO", Value("100")}, {"MM", Value("02")}}, {{"KONTO", Value("500")}, {"MM", Value("03")}}},
           {3});
    ASSERT_EQ(index_problems(131, 6), "");
    ASSERT_EQ(index_problems(133, 3), "");
    damage("KSO.NTX");
    damage("OBRMC1.NTX");
  }
};

TEST_F(ObslZbTest, ReorganisingDropsDeletedRecordsIndexingKeepsThem) {
  struct Case {
    const char* kind;
    size_t kso, obrmc;
  } cases[] = {{"I", 5, 4}, {"R", 3, 3}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.kind);
    const auto kso = records("KSO.DBF"), obrmc = records("OBRMC.DBF");
    damage("KSO.NTX");
    damage("OBRMC1.NTX");
    backend_->key('1');  // KSO
    backend_->key('3');  // OBRMC
    backend_->key(con::K_ESC);
    OBSL_ZB(tc.kind);
    EXPECT_EQ(backend_->pending(), 0u);
    const auto kso_after = records("KSO.DBF"), obrmc_after = records("OBRMC.DBF");
    ASSERT_EQ(kso_after.size(), tc.kso);
    ASSERT_EQ(obrmc_after.size(), tc.obrmc);
    // Indexing leaves the table file as it was.
    if (tc.kind[0] == 'I') EXPECT_EQ(kso_after, kso);
    EXPECT_EQ(index_problems(131, 6), "");
    EXPECT_EQ(index_problems(133, 3), "");
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(open_tables(), 0);
  }
  EXPECT_EQ(column("KSO.DBF", "KONTO"), (std::vector<std::string>{"500", "300", "400"}));
}

TEST_F(ObslZbTest, MenuTextsStatusLineAndPageKeys) {
  capture_on(con::K_F10, 7, 22, 45);
  // A message box of an open shows the status line of the table at work.
  std::vector<std::string> bottom;
  xb::routines::define("MYALERT", [&](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    bottom.push_back(screen_row(24));
    return 0;
  });
  backend_->key(con::K_F10);
  backend_->key(con::K_PGDN);  // highlight on the last prompt, no run
  backend_->key(con::K_F10);
  backend_->key(con::K_PGUP);
  backend_->key('b');  // PPK: missing, its open reports it
  backend_->key(con::K_ESC);
  OBSL_ZB("I");
  ASSERT_EQ(captures_.size(), 2u);
  const std::vector<std::string> expected = {
      "╔════════════════════════════════╗", "║ 0. Powrót                      ║",
      "║ 1. Zbiór KSO                   ║", "║ 2. Zbiór KOSZTY                ║",
      "║ 3. Zbiór OBRMC                 ║", "║ 4. Zbiór OBRROCZ               ║",
      "║ 5. Zbiór ROZLICZ               ║", "║ 6. Zbiór KONTAP                ║",
      "║ 7. Zbiór DEFPLK                ║", "║ 8. SLOWNIKI,SLOWDEF,SLOWSPEC   ║",
      "║ 9. Zbiory RAPORTÓW FINANSOWYCH ║", "║ A. Zbiór RDZIENN               ║",
      "║ B. Zbiór PPK                   ║", "║ C. Zbiór PLANB                 ║",
      "║ W. Wszystkie zbiory            ║", "╚════════════════════════════════╝"};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(captures_[0][i], expected[i]) << i;
  ASSERT_FALSE(bottom.empty());
  EXPECT_NE(bottom[0].find("Proszę czekać trwa indeksowanie zbioru PPK"), std::string::npos) << bottom[0];
  // The region is put back and the status line cleared.
  EXPECT_EQ(screen_row(24), "");
  EXPECT_EQ(screen_row(8), "");
}

TEST_F(ObslZbTest, AllTablesInTurnAMissingOneCreated) {
  // PPK and PLANB have no creator: they are made here, every other table
  // but KSO and OBRMC is created by the run.
  make_table("PPK.DBF", {{"TYPE", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"DEFAULT", 'C', 1, 0}});
  ASSERT_TRUE(tables::ZEVAOPEN(231, "PLANB", "AP", nullptr, kData));
  tables::DBCLOSEANY();
  backend_->key('w');
  backend_->key(con::K_ESC);
  answers_ = {1, 1, 1, 1};
  OBSL_ZB("R");
  // The openers of the dictionaries and the register ask before they create.
  EXPECT_EQ(alerts_, (std::vector<std::string>{
                         "Stworzyć brakujący zbiór \\DANE\\SLOWNIKI.DBF", "Stworzyć brakujący zbiór \\DANE\\SLOWDEF.DBF",
                         "Stworzyć brakujący zbiór \\DANE\\SLOWSPEC.DBF", "Stworzyć brakujący zbiór \\DANE\\RDZIENN.DBF"}));
  // The order of the work, by the time each table's first index was written.
  const std::vector<std::string> order = {"KSO.NTX",      "ROZLICZ.NTX",  "OBRROCZ.NTX",  "OBRMC.NTX",
                                          "KOSZTY.NTX",   "KONTAP.NTX",   "DEFPLK1.NTX",  "SLOWNIK1.NTX",
                                          "SLOWDEF1.NTX", "SLOWSPE1.NTX", "RDZIEN1.NTX",  "PPK.NTX",
                                          "PLANB.NTX"};
  std::vector<std::pair<fsys::file_time_type, std::string>> written;
  for (const std::string& f : order) {
    ASSERT_TRUE(exists(f)) << f;
    written.emplace_back(fsys::last_write_time(host(f)), f);
  }
  std::stable_sort(written.begin(), written.end());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(written[i].second, order[i]);
  EXPECT_EQ(column("KSO.DBF", "KONTO"), (std::vector<std::string>{"500", "300", "400"}));
  EXPECT_EQ(index_problems(131, 6), "");
  EXPECT_EQ(leftovers(), "");
}

TEST(KIstZb, AnswersTrue) { EXPECT_TRUE(K_IST_ZB()); }

}  // namespace
}  // namespace fk
