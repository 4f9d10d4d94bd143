// Table maintenance on real tables in a temporary data folder, through the
// headless console.
#include "fk/maintenance/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "console/keys.h"
#include "maintenance_fixture.h"
#include "platform/fault_fs.h"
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
    make_ledger();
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
    if (tc.kind[0] == 'I') {
      EXPECT_EQ(kso_after, kso);
    }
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

class SortZbTest : public fk_test::MaintenanceFixture {
 protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    make_ledger();
    const std::string name45 = "Nazwa czterdziestopięcioznakowa konta ze śćż--";
    append("KSO.DBF",
           {{{"KONTO", Value("300")}, {"NAZWA1", Value(xb::pl(name45))}, {"BOWN", Value(12.5)}},
            {{"KONTO", Value("100")}, {"NAZWA3", Value(xb::pl(name45))}, {"POZABILANS", Value("T")}},
            {{"KONTO", Value("200")}, {"MIASTO", Value("Kraków")}},
            {{"KONTO", Value("150")}}},
           {4});
    const Value jan(xb::make_date(2024, 1, 31));
    append("OBRMC.DBF",
           {{{"MM", Value("02")}, {"NRDOW", Value("B")}, {"NR_POZ", Value(1)}, {"KOL_POZ", Value(1)},
             {"DAT_ZMIANA", Value(xb::make_date(2024, 2, 29))}, {"TRESC", Value(xb::pl("Zażółć"))},
             {"DATA_K", jan}, {"DATA_DOW", jan}},
            {{"MM", Value("01")}, {"NRDOW", Value("C")}, {"NR_POZ", Value(2)}, {"KOL_POZ", Value(1)},
             {"DATA_K", jan}, {"DATA_DOW", jan}},
            {{"MM", Value("01")}, {"NRDOW", Value("C")}, {"NR_POZ", Value(1)}, {"KOL_POZ", Value(2)},
             {"DATA_K", jan}, {"DATA_DOW", jan}},
            {{"MM", Value("01")}, {"NRDOW", Value("A")}, {"NR_POZ", Value(10)}, {"KOL_POZ", Value(1)},
             {"DATA_K", jan}, {"DATA_DOW", jan}},
            {{"MM", Value("01")}, {"NRDOW", Value("A")}, {"NR_POZ", Value(9)}, {"KOL_POZ", Value(1)},
             {"DATA_K", jan}, {"DATA_DOW", jan}}});
    // An amount with more digits than a double holds stays as stored.
    ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "RAW", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(area(900).go_to(3).is_ok());
    ASSERT_TRUE(area(900).put_raw(area(900).field_pos("WARTOSC"), "99999999999999.99").is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
  }
};

TEST_F(SortZbTest, RecordsKeptByteForByteInTheReadOrder) {
  struct Case {
    const char* name;
    const char* file;
    int number;
    size_t orders;
    const char* field;
    std::vector<std::string> order;
  } cases[] = {
      {"KSO", "KSO.DBF", 131, 6, "KONTO", {"100", "200", "300"}},
      {"OBRMC", "OBRMC.DBF", 133, 3, "NRDOW", {"A", "A", "C", "C", "B"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<std::string> before = records(tc.file);
    before.erase(std::remove_if(before.begin(), before.end(), [](const std::string& r) { return r[0] == '*'; }),
                 before.end());
    make_table(std::string("SORT") + (tc.number == 131 ? "KSO" : "OM") + ".DBF", {{"X", 'C', 1, 0}});
    ASSERT_TRUE(SORT_ZB(tc.name));
    // Left open, exclusively, on its first order.
    ASSERT_NE(areas_->find_alias(tc.name), 0);
    EXPECT_EQ(area(tc.number).order_number(), 1);
    tables::DBCLOSEANY();
    std::vector<std::string> after = records(tc.file);
    EXPECT_EQ(column(tc.file, tc.field), tc.order);
    std::vector<std::string> a = after, b = before;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);  // every field of every live record, byte for byte
    EXPECT_EQ(index_problems(tc.number, tc.orders), "");
    EXPECT_FALSE(exists(std::string("SORT") + (tc.number == 131 ? "KSO" : "OM") + ".DBF"));
    EXPECT_EQ(leftovers(), "");
  }
  EXPECT_EQ(column("OBRMC.DBF", "NR_POZ"), (std::vector<std::string>{"     9", "    10", "     1", "     2", "     1"}));
  EXPECT_EQ(column("OBRMC.DBF", "WARTOSC")[2], "99999999999999.99");
  EXPECT_EQ(column("OBRMC.DBF", "DAT_ZMIANA")[4], "20240229");
  EXPECT_EQ(column("KSO.DBF", "NAZWA1")[2].size(), 45u);
}

// The order is sorted from the records themselves: an index file that is
// damaged, missing or out of date can neither drop nor misplace a record.
TEST_F(SortZbTest, TheOrderComesFromTheRecordsWhateverTheIndexFileHolds) {
  ASSERT_EQ(index_problems(133, 3), "");  // the index files made
  const std::string saved = root_ + "/SAVED";
  save_data(saved);
  std::vector<std::string> all = records("OBRMC.DBF");
  std::sort(all.begin(), all.end());
  struct Case {
    const char* name;
    std::function<void()> harm;
    std::vector<std::string> order;
  } cases[] = {
      {"pages damaged", [&] { damage("OBRMC1.NTX"); }, {"A", "A", "C", "C", "B"}},
      {"header damaged",
       [&] {
         std::FILE* f = std::fopen(host("OBRMC1.NTX").c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         const std::string junk(1024, '\x5a');
         std::fwrite(junk.data(), 1, junk.size(), f);
         std::fclose(f);
       },
       {"A", "A", "C", "C", "B"}},
      {"missing", [&] { fsys::remove(host("OBRMC1.NTX")); }, {"A", "A", "C", "C", "B"}},
      // A document number changed behind the indexes' back.
      {"out of date",
       [&] {
         ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "RAW", dbf::OpenMode{false, false}).is_ok());
         ASSERT_TRUE(area(900).go_to(2).is_ok());
         ASSERT_TRUE(area(900).put("NRDOW", Value("D")).is_ok());
         ASSERT_TRUE(areas_->close(900).is_ok());
       },
       {"A", "A", "C", "D", "B"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    restore_data(saved);
    tc.harm();
    std::vector<std::string> before = records("OBRMC.DBF");
    std::sort(before.begin(), before.end());
    ASSERT_TRUE(SORT_ZB("OBRMC"));
    tables::DBCLOSEANY();
    EXPECT_EQ(column("OBRMC.DBF", "NRDOW"), tc.order);
    std::vector<std::string> after = records("OBRMC.DBF");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(index_problems(133, 3), "");
    EXPECT_EQ(leftovers(), "");
  }
}

// Every file operation of the sort failing in turn: the table is the old
// one or the sorted one, whole, and its indexes sound after the next open.
TEST_F(SortZbTest, AFailureAtAnyStepLeavesTheTableWhole) {
  const std::vector<std::string> old_order = column("OBRMC.DBF", "NRDOW");
  const std::vector<std::string> new_order = {"A", "A", "C", "C", "B"};
  std::vector<std::string> old_records = records("OBRMC.DBF");
  std::sort(old_records.begin(), old_records.end());
  std::vector<std::vector<std::string>> screens;
  xb::routines::define("MYALERT", [&](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    std::vector<std::string> rows;
    for (int r = 19; r <= 23; ++r) rows.push_back(screen_row(r, 8));
    screens.push_back(rows);
    return 0;
  });
  plat::FaultyFs faults;
  int failures = 0, sorted = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    const std::string saved = root_ + "/SAVED";
    save_data(saved);
    bool ok;
    {
      plat::ScopedFs use(faults);
      faults.fail_nth(n);
      ok = SORT_ZB("OBRMC");
      tables::DBCLOSEANY();
    }
    const bool fired = faults.fired();
    faults.fail_nth(0);
    failures += !ok;
    EXPECT_EQ(index_problems(133, 3), "");
    EXPECT_EQ(leftovers(), "");
    const std::vector<std::string> order = column("OBRMC.DBF", "NRDOW");
    EXPECT_TRUE(order == old_order || order == new_order);
    sorted += order == new_order;
    std::vector<std::string> now = records("OBRMC.DBF");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, old_records);
    if (!fired) break;
    restore_data(saved);
  }
  EXPECT_GT(failures, 3);
  EXPECT_GT(sorted, 1);
  // A failure of the rewrite is told over the frame of the sort.
  bool framed = false;
  for (const auto& rows : screens)
    framed |= rows[0].rfind("╔", 0) == 0 && rows[4].find("Proszę czekać. Trwa sortowanie zbioru OBRMC.") == 2;
  EXPECT_TRUE(framed);
  // The region is put back and the notice row cleared.
  EXPECT_EQ(screen_row(23), "");
  EXPECT_EQ(screen_row(20), "");
}

// A sort that fails on a file tells which file and why, as the opening of
// a table does ("Nie udało się posortować zbioru OBRMC;Nie można otworzyć
// pliku \\...;<the system's reason> (DOS n)").
TEST_F(SortZbTest, AFailedSortNamesTheFileAndTheReason) {
  xb::routines::define("MYALERT", [&](xb::Args a) -> Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    return 0;
  });
  plat::FaultyFs faults;
  int told = 0;
  for (unsigned ops : {unsigned(plat::FaultyFs::kCreate), unsigned(plat::FaultyFs::kChanges)})
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << ops << " " << n);
      const std::string saved = root_ + "/SAVED";
      save_data(saved);
      alerts_.clear();
      {
        plat::ScopedFs use(faults);
        faults.fail_nth(n, ops);
        (void)SORT_ZB("OBRMC");
        tables::DBCLOSEANY();
      }
      const bool fired = faults.fired();
      faults.fail_nth(0);
      for (const std::string& text : alerts_) {
        if (text.rfind("Nie udało się posortować zbioru OBRMC;", 0) != 0) continue;
        ++told;
        EXPECT_NE(text.find(" \\DANE\\"), std::string::npos) << text;
        EXPECT_NE(text.find(" (DOS "), std::string::npos) << text;
      }
      if (!fired) break;
      restore_data(saved);
    }
  EXPECT_GT(told, 1);
}

TEST_F(SortZbTest, RefusedStepsLeaveTheTableAsItWas) {
  const std::vector<std::string> before = records("OBRMC.DBF");
  // The copy file of an earlier version cannot be deleted: another holder.
  make_table("SORTOM.DBF", {{"X", 'C', 1, 0}});
  ASSERT_TRUE(areas_->use(901, host("SORTOM.DBF"), "HOLD", dbf::OpenMode{false, false}).is_ok());
  EXPECT_FALSE(SORT_ZB("OBRMC"));
  ASSERT_TRUE(areas_->close(901).is_ok());
  EXPECT_EQ(records("OBRMC.DBF"), before);
  EXPECT_FALSE(SORT_ZB("RDZIENN"));
  EXPECT_EQ(open_tables(), 0);
}

TEST_F(SortZbTest, AnOrderThatLacksRecordsIsNotWrittenOut) {
  // KSOB holds only balance accounts: a sort along it would lose the
  // off-balance one.
  const std::vector<std::string> before = records("KSO.DBF");
  ASSERT_TRUE(tables::ZEVAOPEN(131, {}, "XP", nullptr, kData));
  dbf::WorkArea& a = area(131);
  ASSERT_TRUE(a.set_order(3).is_ok());
  dbf::Status s = a.rewrite_ordered();
  EXPECT_FALSE(s.is_ok());
  EXPECT_NE(s.description().find("nie obejmuje"), std::string::npos) << s.to_string();
  tables::DBCLOSEANY();
  EXPECT_EQ(records("KSO.DBF"), before);
  EXPECT_EQ(leftovers(), "");
}

TEST(KIstZb, AnswersTrue) { EXPECT_TRUE(K_IST_ZB()); }

}  // namespace
}  // namespace fk
