// Archive-year folders, the openers and their one-time repairs on real
// files.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fk/fk_fixture.h"
#include "platform/fault_fs.h"
#include "platform/files.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/error.h"

namespace fk_test {
namespace {

using xb::Value;

class FkOpen : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    xb::memvar::make_public("FKARCHIWUM") = Value(false);
    xb::memvar::make_public("ARCHROK") = Value("202304");
    xb::memvar::make_public("MEMMC") = Value("202304");
    xb::memvar::make_public("MEMMM") = Value("05");
  }

  // A template whose widths the catalogue's required fields accept as they
  // are (amounts N17.2, delivery numbers 14), so that opening a table made
  // from it asks nothing.
  void load_catalogue_widths() {
    std::vector<dbf::FieldDef> f = template_fields();
    for (dbf::FieldDef& d : f) {
      if (d.name == "WARTOSC") d.len = 17;
      if (d.name == "DOSTAWA") d.len = 14;
    }
    make_table("FKWZOR.DBF", f);
    ASSERT_TRUE(fk::LOAD_DL_X(xb::Value(), xb::Value(kData)));
    ASSERT_TRUE(areas_->close(125).is_ok());
  }

  static std::string date(int y, int m, int d) { return xb::dtos(xb::make_date(y, m, d)); }
  std::string text(int area, const char* f) {
    Value v = field(area, f);
    if (v.is_date()) return v.date().empty() ? "" : xb::dtos(v.date());
    return v.str_or();
  }
  // Records written past the indexes: their files go, the open builds them.
  void drop_indexes() {
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().extension() == ".NTX") std::filesystem::remove(e.path());
  }

  // Records of a turnover table: {MM, DATA_K ("" empty), DATA_DOW}.
  void turnovers(const std::vector<std::array<const char*, 3>>& rows) {
    load_catalogue_widths();
    ASSERT_TRUE(fk::CREATE_OM());
    // The catalogue adds DAT_ZMIANA, which the creation list leaves out.
    ASSERT_TRUE(tables::ZEVAOPEN(133, {}, "P", nullptr, kData));
    ASSERT_TRUE(areas_->close(133).is_ok());
    ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "T", dbf::OpenMode{}).is_ok());
    dbf::WorkArea& a = area(900);
    int n = 0;
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("KONTO", Value("201-" + std::to_string(++n))).is_ok());
      ASSERT_TRUE(a.put("MM", Value(r[0])).is_ok());
      if (*r[1]) {
        ASSERT_TRUE(a.put("DATA_K", Value(xb::date_from_dtos(r[1]))).is_ok());
      }
      if (*r[2]) {
        ASSERT_TRUE(a.put("DATA_DOW", Value(xb::date_from_dtos(r[2]))).is_ok());
      }
    }
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(areas_->close(900).is_ok());
    drop_indexes();
  }

  // Field `f` of every record in record order.
  std::vector<std::string> column(int area_no, const char* f) {
    std::vector<std::string> out;
    dbf::WorkArea& a = area(area_no);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      out.push_back(text(area_no, f));
    }
    return out;
  }

  // How many records a walk through the controlling order meets.
  size_t walked(int area_no) {
    dbf::WorkArea& a = area(area_no);
    size_t n = 0;
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      ++n;
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return n;
  }
};

TEST_F(FkOpen, FoldersOfTheCurrentAndTheArchivedYear) {
  struct Case {
    bool archived;
    const char* year;
    const char* key;
    const char* folder;
  };
  const Case cases[] = {
      {false, "202304", "01_BA1", "\\DANE\\"},         {false, "202304", "09_FIN", "\\ARCH\\202304\\"},
      {true, "202204", "01_BA1", "\\ARCH\\202204\\"},  {true, "202204", "01_DO1", "\\ARCH\\202204\\"},
      {true, "202204", "00_FIN", "\\ARCH\\202204\\"},  {true, "2022", "01_BA1", ""},
      {true, "..\\..\\", "01_BA1", ""},                {false, "2022O4", "09_FIN", ""},
      {false, "202213", "09_FIN", ""},                 {false, "bad", "01_DO1", "\\DANE\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.year) + " " + c.key);
    xb::memvar::assign("FKARCHIWUM", Value(c.archived));
    xb::memvar::assign("ARCHROK", Value(c.year));
    EXPECT_EQ(fk::SETARCH(c.key), c.folder);
  }
}

TEST_F(FkOpen, NoArchiveRootGivesNoFolder) {
  xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return ""; });
  EXPECT_EQ(fk::SETARCH("09_FIN"), "");
}

TEST_F(FkOpen, SecondCopiesAndNamedTables) {
  load_catalogue_widths();
  answers_ = {1};  // the name lines widened at the first open
  ASSERT_TRUE(fk::CREATE_KSO());
  xb::memvar::make_public("DIR_KSO") = Value(kData);
  // The balance card under a second alias through its second entry.
  ASSERT_TRUE(fk::OPENKSO(Value(), "NOWA"));
  EXPECT_EQ(areas_->find_alias("NOWA"), 145);
  // The settlements' second copy in area 502.
  xb::memvar::make_public("DIR_ROZL") = Value(kData);
  ASSERT_TRUE(fk::CREATE_ROZL());
  answers_ = {1};
  ASSERT_TRUE(fk::OPENROZL(Value(), Value(false))) << ::testing::PrintToString(alerts_);
  EXPECT_EQ(areas_->find_alias("NOWEROZL"), 502);
  ASSERT_TRUE(areas_->close(502).is_ok());
  // A posting error table by name, with its own two index files.
  ASSERT_TRUE(fk::CREATE_BLPOL(kData, "BL7"));
  ASSERT_TRUE(fk::OPENBLPOL(Value(), kData, "BL7")) << ::testing::PrintToString(alerts_);
  EXPECT_EQ(areas_->find_alias("BL7"), 502);
  EXPECT_TRUE(plat::file_exists("\\DANE\\BL7.NTX"));
  EXPECT_TRUE(plat::file_exists("\\DANE\\BL71.NTX"));
  // The code table has no catalogue entry: its opener never succeeds.
  ASSERT_TRUE(fk::CREATE_KODY());
  EXPECT_FALSE(fk::OPENKODY());
}

TEST_F(FkOpen, AnArchivedYearWithoutAValidYearOpensNothing) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_KSO());
  xb::memvar::assign("FKARCHIWUM", Value(true));
  xb::memvar::assign("ARCHROK", Value("20xx04"));
  EXPECT_FALSE(fk::OPENKSO());
  EXPECT_FALSE(fk::ARCHOPENALL({131}));
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
}

TEST_F(FkOpen, KillFile) {
  EXPECT_TRUE(fk::KILL_FILE("\\DANE\\NIEMA.NTX"));
  std::ofstream(host("KSO.NTX")) << "x";
  EXPECT_TRUE(fk::KILL_FILE("\\DANE\\KSO.NTX"));
  EXPECT_FALSE(exists("KSO.NTX"));
}

TEST_F(FkOpen, BalanceCardInTheYearsFolderWithItsIndexesRemovedOnRequest) {
  load_widths();
  ASSERT_TRUE(fk::CREATE_KSO());
  // The catalogue widens the name lines from 35 to 45 at the first open.
  answers_ = {1};
  ASSERT_TRUE(fk::OPENKSO()) << ::testing::PrintToString(alerts_);
  EXPECT_EQ(areas_->find_alias("KSO"), 131);
  EXPECT_TRUE(exists("KSO.NTX"));
  tables::ZEVACLOSE(std::string("KSO"));
  std::string before = inode("KSO.NTX");
  ASSERT_TRUE(fk::OPENKSO(Value("T")));
  EXPECT_NE(inode("KSO.NTX"), before);  // deleted, so built anew
  tables::ZEVACLOSE(std::string("KSO"));
  // The archived year has its own balance card.
  std::filesystem::create_directory(root_ + "/ARCH/202204");
  xb::memvar::assign("FKARCHIWUM", Value(true));
  xb::memvar::assign("ARCHROK", Value("202204"));
  EXPECT_FALSE(fk::OPENKSO());
  std::filesystem::copy_file(host("KSO.DBF"), root_ + "/ARCH/202204/KSO.DBF");
  ASSERT_TRUE(fk::OPENKSO());
  EXPECT_NE(area(131).table()->path().find("ARCH/202204/KSO.DBF"), std::string::npos);
}

TEST_F(FkOpen, MissingOpeningBalanceDocuments) {
  EXPECT_FALSE(fk::OPENKORBO());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Brak dokumentów KBO.");
}

TEST_F(FkOpen, TurnoversAreDatedByTheirPostingMonthsOnce) {
  // The year starts in April 2023: posting month 10 is January 2024, 11
  // February of a leap year, 13 and 14 the year's last month, March 2024.
  turnovers({{"01", "", ""},
             {"09", "", ""},
             {"10", "", ""},
             {"11", "", ""},
             {"12", "", "20240301"},
             {"13", "", ""},
             {"14", "", ""},
             {"  ", "", ""},  // no month: the current one, 05 = August
             {"03", "20230615", ""}});
  ASSERT_TRUE(fk::OPENOM()) << ::testing::PrintToString(alerts_);
  const int om = areas_->find_alias("OBRMC");
  ASSERT_EQ(om, 133);
  EXPECT_EQ(area(om).order_number(), 1);
  EXPECT_EQ(column(om, "DATA_K"),
            (std::vector<std::string>{date(2023, 4, 30), date(2023, 12, 31), date(2024, 1, 31), date(2024, 2, 29),
                                      date(2024, 3, 31), date(2024, 3, 31), date(2024, 3, 31), date(2023, 8, 31),
                                      "20230615"}));
  EXPECT_FALSE(exists("OBRMC.$RK"));  // finished: no mark left
  EXPECT_EQ(column(om, "DATA_DOW"),
            (std::vector<std::string>{date(2023, 4, 30), date(2023, 12, 31), date(2024, 1, 31), date(2024, 2, 29),
                                      "20240301", date(2024, 3, 31), date(2024, 3, 31), date(2023, 8, 31),
                                      "20230615"}));
  // The indexes were built anew over the repaired records.
  EXPECT_EQ(walked(om), 9u);
  ASSERT_TRUE(area(om).seek(Value("201-7        14" + date(2024, 3, 31)), false).is_ok());
  EXPECT_TRUE(area(om).found());
  tables::ZEVACLOSE(std::string("OBRMC"));

  // A record emptied afterwards is not the first: the repair does not run
  // again and leaves it as it is.
  ASSERT_TRUE(areas_->use(900, host("OBRMC.DBF"), "T", dbf::OpenMode{}).is_ok());
  ASSERT_TRUE(area(900).go_to(3).is_ok());
  ASSERT_TRUE(area(900).put("DATA_K", Value(xb::Date{})).is_ok());
  ASSERT_TRUE(areas_->close(900).is_ok());
  drop_indexes();
  ASSERT_TRUE(fk::OPENOM());
  EXPECT_EQ(text(133, "KONTO").substr(0, 6), "201-1 ");
  ASSERT_TRUE(area(133).go_to(3).is_ok());
  EXPECT_EQ(text(133, "DATA_K"), "");
}

// The repair's progress box and the index build after it leave the screen
// as it was, on a screen of 25 rows and of 50 (where the box lies lower).
TEST_F(FkOpen, TheRepairsProgressBoxLeavesTheScreenAsItWas) {
  // The screen as the index build after the walk finds it: the repair's
  // box still shows.
  std::vector<std::string> seen;
  xb::routines::define("ODOMETER1", [&](xb::Args a) {
    seen.push_back(console_->screen_text());
    ui::ODOMETER1(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or(), xb::arg(a, 2).num_or(0), xb::arg(a, 3).num_or(0),
                  true);
    return Value();
  });
  std::vector<std::array<const char*, 3>> rows(60, {"01", "", ""});
  for (int screen_rows : {25, 50}) {
    SCOPED_TRACE(screen_rows);
    turnovers(rows);
    seen.clear();
    console_->set_mode(screen_rows, 80);
    for (int r = 0; r < screen_rows; ++r) console_->write_at(r, 0, std::string(80, 'x'));
    const std::string before = console_->screen_text();
    ASSERT_TRUE(fk::OPENOM()) << ::testing::PrintToString(alerts_);
    EXPECT_EQ(column(133, "DATA_K")[59], date(2023, 4, 30));
    const std::string after = console_->screen_text();
    EXPECT_TRUE(after == before) << after;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& s) {
      return s.find("Proszę czekać, wypełnianie pola data.") != std::string::npos;
    }));
    tables::ZEVACLOSE(std::string("OBRMC"));
    std::filesystem::remove(host("OBRMC.DBF"));
    drop_indexes();
  }
}

TEST_F(FkOpen, ARepairCutShortRunsAgainAtTheNextOpen) {
  // A run killed after dating the first record: its mark is still there.
  turnovers({{"01", "20230430", "20230430"}, {"02", "", ""}});
  std::ofstream(host("OBRMC.$RK")).flush();
  ASSERT_TRUE(fk::OPENOM());
  EXPECT_EQ(column(133, "DATA_K"), (std::vector<std::string>{"20230430", date(2023, 5, 31)}));
  EXPECT_FALSE(exists("OBRMC.$RK"));
  EXPECT_EQ(walked(133), 2u);
}

TEST_F(FkOpen, AFailedWriteOfTheRepairIsToldAndTheNextOpenFinishesIt) {
  // Every write of the open and its repair fails once in turn: the failure
  // is told, and the next open (its mark left, or the first record still
  // empty) dates every record and builds whole indexes.
  const std::vector<std::string> dated = {date(2023, 4, 30), date(2023, 5, 31), date(2023, 6, 30)};
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE"))
      if (e.path().stem() == "OBRMC") std::filesystem::remove(e.path());
    turnovers({{"01", "", ""}, {"02", "", ""}, {"03", "", ""}});
    alerts_.clear();
    bool fired = false;
    bool told = false;
    {
      plat::FaultyFs faults;
      plat::ScopedFs use(faults);
      faults.fail_nth(n, plat::FaultyFs::kWrite);
      // Told by a message or raised by the close of a table whose write
      // failed: either way the next open must finish the work.
      told = xb::guarded([] {
               fk::OPENOM();
               tables::DBCLOSEANY();
             }).has_value();
      fired = faults.fired();
    }
    if (!fired) break;
    EXPECT_TRUE(told || !alerts_.empty());
    ASSERT_TRUE(fk::OPENOM()) << ::testing::PrintToString(alerts_);
    EXPECT_EQ(column(133, "DATA_K"), dated);
    EXPECT_EQ(walked(133), 3u);
    EXPECT_FALSE(exists("OBRMC.$RK"));
    tables::DBCLOSEANY();
  }
  EXPECT_GT(n, 3);  // the records' writes were among those that failed
}

TEST_F(FkOpen, TurnoversWhoseFirstRecordIsDatedAreLeftAlone) {
  turnovers({{"01", "20230410", ""}, {"02", "", ""}});
  // Annual turnovers are the same table shape; open the file as OBRROCZ.
  std::filesystem::rename(host("OBRMC.DBF"), host("OBRROCZ.DBF"));
  ASSERT_TRUE(fk::OPENOR());
  const int n = areas_->find_alias("OBRROCZ");
  EXPECT_EQ(column(n, "DATA_K"), (std::vector<std::string>{"20230410", ""}));
  EXPECT_EQ(column(n, "DATA_DOW"), (std::vector<std::string>{"", ""}));
}

TEST_F(FkOpen, NoRepairWithoutAReadableYearStart) {
  turnovers({{"01", "", ""}});
  xb::memvar::assign("MEMMC", Value("2023"));
  ASSERT_TRUE(fk::OPENOM());
  EXPECT_EQ(column(133, "DATA_K"), (std::vector<std::string>{""}));
}

TEST_F(FkOpen, PackageIsCreatedAndRepairedOnOpen) {
  load_catalogue_widths();
  alerts_.clear();
  EXPECT_FALSE(fk::OPENPACZ());  // no package folder
  ASSERT_TRUE(fk::OPENPACZ(Value(), {}, {}, kData));
  EXPECT_TRUE(exists("PACZKA.DBF"));
  tables::ZEVACLOSE(std::string("PACZKA"));
  // The journal register names the general journal "DZK".
  answers_ = {1};  // "Stworzyć brakujący zbiór"
  ASSERT_TRUE(fk::OPENRDZN()) << ::testing::PrintToString(alerts_);
  ASSERT_TRUE(area(117).append_blank().is_ok());
  ASSERT_TRUE(area(117).put("DZIENNIK", Value("DZK")).is_ok());
  ASSERT_TRUE(areas_->close(117).is_ok());
  drop_indexes();
  ASSERT_TRUE(areas_->use(900, host("PACZKA.DBF"), "T", dbf::OpenMode{}).is_ok());
  for (const char* doc : {"D1", "D2", "D3"}) {
    ASSERT_TRUE(area(900).append_blank().is_ok());
    ASSERT_TRUE(area(900).put("NRDOW", Value(doc)).is_ok());
  }
  ASSERT_TRUE(area(900).put("DZIENNIK", Value("XYZ")).is_ok());  // the last one has its journal
  ASSERT_TRUE(areas_->close(900).is_ok());
  drop_indexes();

  ASSERT_TRUE(fk::OPENPACZ(Value(), {}, {}, kData));
  const int p = areas_->find_alias("PACZKA");
  ASSERT_EQ(p, 135);
  EXPECT_EQ(areas_->selected(), p);
  EXPECT_EQ(areas_->find_alias("RDZN"), 0);  // the register is closed again
  const std::string august = date(2023, 8, 31);
  EXPECT_EQ(column(p, "DATA_K"), (std::vector<std::string>{august, august, august}));
  EXPECT_EQ(column(p, "DATA_DOW"), (std::vector<std::string>{august, august, august}));
  EXPECT_EQ(column(p, "DZIENNIK"), (std::vector<std::string>{"DZK", "DZK", "XYZ"}));
  EXPECT_EQ(column(p, "NR_POZ"), (std::vector<std::string>{"", "", ""}));
  std::vector<double> items, columns;
  for (uint32_t r = 1; r <= 3; ++r) {
    ASSERT_TRUE(area(p).go_to(r).is_ok());
    items.push_back(field(p, "NR_POZ").num());
    columns.push_back(field(p, "KOL_POZ").num());
  }
  EXPECT_EQ(items, (std::vector<double>{2, 3, 0}));
  EXPECT_EQ(columns, (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(walked(p), 3u);
}

TEST_F(FkOpen, WorkTablesThroughTheirOwnDescriptors) {
  load_catalogue_widths();
  ASSERT_TRUE(fk::OPENORR()) << ::testing::PrintToString(alerts_);
  EXPECT_TRUE(exists("OBRROB.DBF"));
  EXPECT_TRUE(exists("OBRROB.NTX"));
  EXPECT_EQ(areas_->find_alias("OBRROB"), 502);
  EXPECT_FALSE(fk::OPENDOW_PK(Value(), {}, kData));  // never created by the open
  ASSERT_TRUE(fk::CREATE_PKDOW(kData));
  ASSERT_TRUE(fk::OPENDOW_PK(Value(), {}, kData)) << ::testing::PrintToString(alerts_);
  EXPECT_TRUE(exists("DOW_PK.NTX"));
  EXPECT_EQ(areas_->find_alias("DOWOD"), 502);
}

TEST_F(FkOpen, OpeningAllTablesOfTheYearAsksToRetry) {
  load_widths();
  std::filesystem::create_directory(root_ + "/ARCH/202204");
  xb::memvar::assign("FKARCHIWUM", Value(true));
  xb::memvar::assign("ARCHROK", Value("202204"));
  const std::string question = "Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?";
  auto questions = [&] { return std::count(alerts_.begin(), alerts_.end(), question); };
  // Only the question takes the scripted answers; the open's own error
  // boxes are acknowledged.
  xb::routines::define("MYALERT", [this, question](xb::Args a) -> xb::Value {
    alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    if (alerts_.back() != question || answers_.empty()) return 0;
    int r = answers_.front();
    answers_.pop_front();
    return r;
  });
  answers_ = {2};
  EXPECT_FALSE(fk::ARCHOPENALL({147, 149}));
  EXPECT_EQ(questions(), 1);
  alerts_.clear();
  answers_ = {1, 1, 2};
  EXPECT_FALSE(fk::ARCHOPENALL({147, 149}));
  EXPECT_EQ(questions(), 3);
  // The year's tables in place: opened at once, in its folder.
  ASSERT_TRUE(fk::CREATE_SLOW());
  ASSERT_TRUE(fk::CREATE_SS());
  EXPECT_TRUE(std::filesystem::exists(root_ + "/ARCH/202204/SLOWNIKI.DBF"));
  alerts_.clear();
  EXPECT_TRUE(fk::ARCHOPENALL({147, 149}));
  EXPECT_EQ(questions(), 0);
  EXPECT_NE(area(149).table()->path().find("ARCH/202204/SLOWSPEC.DBF"), std::string::npos);
  EXPECT_FALSE(fk::ARCHOPENALL({}));
}

}  // namespace
}  // namespace fk_test
