// Start-up set-up, the data-set change and the year choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fk/shell/shell.h"
#include "fk/shell_fixture.h"
#include "common/current_dir.h"
#include "common/temp_dir.h"
#include "frame/trace_store.h"
#include "frame/typed_file.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/mem_file.h"
#include "platform/files.h"

namespace fk {
namespace {

using con::K_ENTER;
using con::K_ESC;
using con::K_F10;
using xb::Value;

class ShellSetupTest : public testing::ShellTest {};

TEST_F(ShellSetupTest, GuardLeftWithEscGoesBackToTheDataSetChoice) {
  // The first period guard is left with Esc: tables closed, no widths, and
  // the data set is asked again instead of offering the menu.
  int guards = 0;
  xb::routines::define("SPR_ROKF", [this, &guards](xb::Args) {
    if (++guards == 1) con().set_last_key(K_ESC);
    return Value(guards > 1);
  });
  script().key(K_ESC);  // top menu: end of work
  OLMAR();
  EXPECT_EQ(guards, 2);
  ASSERT_EQ(calls("SETDRVRGET"), 2u);
  EXPECT_EQ(call_args("SETDRVRGET", 1).size(), 1u);  // asked afresh, no reuse
  EXPECT_EQ(calls("DBCLOSEANY"), 1u);
  EXPECT_EQ(calls("LOAD_DL_X"), 1u);
  EXPECT_EQ(calls("KONIECPRACY"), 1u);
}

TEST_F(ShellSetupTest, EndOfWorkWritesTheTrace) {
  zv_test::TempDir dir;
  zv_test::CurrentDir here(dir.path());
  auto slots = [&dir] {
    Value read;
    EXPECT_TRUE(frame::READARRAY(dir.file(frame::kTraceFile), read));
    return read.is_array() ? read.items() : std::vector<Value>();
  };
  frame::TRACESET(Value(3), Value("from an earlier run"));
  xb::routines::define("SPRMEM", [](xb::Args) {
    frame::TRACESET(Value(1), Value("menu"));
    return Value();
  });
  script().key(K_ESC);  // top menu: end of work
  run_tool();
  std::vector<Value> after = slots();
  ASSERT_EQ(after.size(), frame::kTraceSlots);
  EXPECT_TRUE(after[0].same(Value("menu")));
  EXPECT_TRUE(after[2].is_nil());  // the slots start empty

  // A fatal error ends the run, and the trace is still written.
  std::filesystem::remove(dir.file(frame::kTraceFile));
  answer("STARTER", {true, false});
  xb::routines::define("SPRMEM", [](xb::Args) -> Value {
    frame::TRACESET(Value(2), Value("before the error"));
    throw xb::ErrorBreak(xb::Error{});
  });
  EXPECT_THROW(run_tool(), xb::ErrorBreak);
  std::vector<Value> broken = slots();
  ASSERT_EQ(broken.size(), frame::kTraceSlots);
  EXPECT_TRUE(broken[1].same(Value("before the error")));
}

TEST_F(ShellSetupTest, DataSetAbandonedEndsTheProgram) {
  answer("SETDRVRGET", {Value(false)});
  OLMAR();
  EXPECT_EQ(calls("STARTER"), 2u);
  EXPECT_EQ(calls("LOAD_DL_X"), 0u);
  EXPECT_EQ(calls("KONIECPRACY"), 0u);
}

TEST_F(ShellSetupTest, WidthsNotLoadableEndsTheProgram) {
  answer("LOAD_DL_X", {Value(false)});
  con().write_at(10, 10, "stare");
  OLMAR();
  EXPECT_EQ(calls("STARTER"), 1u);
  EXPECT_EQ(calls("KONIECPRACY"), 0u);
  EXPECT_EQ(con().screen_text().find("stare"), std::string::npos);
}

TEST_F(ShellSetupTest, SetUpCopiesPeriodAndRewritesFourDigitMonth) {
  xb::memvar::make_public("MEMMC") = Value("202401");
  xb::memvar::make_public("MEMMM") = Value("0105");
  answer("SETDRVRPATH", {Value("/dane/fk")});
  answer("GCFGNS", {Value("FK")});
  grab_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);
  OLMAR();
  EXPECT_EQ(xb::memvar::find("MEMMM")->str(), "05");
  ASSERT_EQ(calls("FKVARSAVE"), 1u);
  EXPECT_EQ(call_args("FKVARSAVE", 0)[0].str(), "/dane/fk\\FKmem.mem");
  EXPECT_EQ(call_args("FKVARSAVE", 0)[1].str(), "mem*");
  EXPECT_EQ(xb::memvar::find("ARCHROK")->str(), "202401");
  EXPECT_EQ(xb::memvar::find("FKMM")->str(), "05");
  EXPECT_FALSE(xb::memvar::find("FKARCHIWUM")->boolean());
  // The guard sees the period and the control copy.
  EXPECT_EQ(call_args("SPR_ROKF", 0)[0].str(), "202401");
  EXPECT_EQ(call_args("SPR_ROKF", 0)[2].str(), "05");
  // The header shows the posting month and the year kind.
  EXPECT_NE(cells(0, 0, 0, 80).find("VAZODID 2024/05(bieżący) "), std::string::npos);
}

TEST_F(ShellSetupTest, DataSetChangeNeedsChoiceAndWidths) {
  struct Case {
    bool chosen, widths, answer;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& tc : cases) {
    answer("SETDRVRGET", {Value(tc.chosen)});
    answer("LOAD_DL_X", {Value(tc.widths)});
    answer("PODZ_K", {Value()});
    EXPECT_EQ(WYB_ZEST(), tc.answer);
    EXPECT_EQ(calls("PODZ_K"), tc.answer ? 1u : 0u);
  }
}

TEST_F(ShellSetupTest, DataSetWhosePeriodIsRefusedIsNotWorkedOn) {
  // The first set's guard refuses: the set is asked again; the second
  // choice is given up, and the work ends once confirmed.
  answer("SETDRVRGET", {Value(true), Value(false)});
  answer("LOAD_DL_X", {Value(true)});
  answer("SPR_ROKF", {Value(false)});
  answer("KONIECPRACY", {Value(true)});
  bool end = false;
  EXPECT_FALSE(WYB_ZEST(&end));
  EXPECT_TRUE(end);
  EXPECT_EQ(calls("SETDRVRGET"), 2u);
  EXPECT_EQ(calls("DBCLOSEANY"), 1u);
  EXPECT_EQ(calls("PODZ_K"), 0u);
}

class YearListTest : public testing::ShellTest {
 protected:
  YearListTest() {
    root_ = std::filesystem::temp_directory_path() / ("fk_years_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "202301");
    std::filesystem::create_directories(root_ / "202201");
    std::ofstream(root_ / "202101") << "plik";
    answer("SETDRVRPATH", {Value(root_.string() + "/")});
    xb::memvar::make_public("FKMC") = Value("202401");
    xb::memvar::make_public("MEMMC") = Value("202401");
    xb::memvar::make_public("FKPREVIOUS") = Value(false);
  }
  ~YearListTest() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(YearListTest, ListsCurrentAndArchivedYears) {
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("TT") = Value::array();
  xb::memvar::make_private("R_ROK") = Value("202401");
  grab_on(K_F10);
  script().key(K_F10);
  script().key(con::K_DOWN);
  script().key(K_ENTER);
  EXPECT_TRUE(SPRKAT(true));
  const auto& tt = xb::memvar::find("TT")->items();
  ASSERT_EQ(tt.size(), 3u);  // the file 202101 is not listed
  EXPECT_EQ(tt[0].str(), "202401");
  EXPECT_EQ(tt[1].str(), "202301");
  EXPECT_EQ(tt[2].str(), "202201");
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += cells(0, r, 0, 80) + "\n";
  EXPECT_NE(screen.find("Rok finansowy :"), std::string::npos);
  EXPECT_NE(screen.find("od 2024/01"), std::string::npos);
  EXPECT_NE(screen.find(" od 2023/01 do 2023/12"), std::string::npos);
  EXPECT_NE(screen.find(" od 2022/01 do 2022/12"), std::string::npos);
  EXPECT_EQ(xb::memvar::find("R_ROK")->str(), "202301");
  EXPECT_TRUE(xb::memvar::find("FKPREVIOUS")->boolean());
  EXPECT_EQ(xb::routines::call("MC13").str(), "2023/13");
}

// Only sub-folders named by a year and a month 01-12 are archived years; a
// copy kept beside them (KOPIA) or a folder named like a year with a bad
// month is not listed.
TEST_F(YearListTest, OnlyYearAndMonthFoldersAreYears) {
  for (const char* name : {"KOPIA", "202213", "202200", "20220", "2022011", "2O2201", " 202201", "-00112"})
    std::filesystem::create_directories(root_ / name);
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("TT") = Value::array();
  EXPECT_TRUE(TWORZTT(true, nullptr));
  std::vector<std::string> years;
  for (const Value& v : xb::memvar::find("TT")->items()) years.push_back(v.str());
  EXPECT_EQ(years, (std::vector<std::string>{"202401", "202301", "202201"}));
}

// The year switch on real parameter files: the current year in FIN/, the
// archived years in ARCH/<start>/.
class YearSwitchTest : public testing::ShellTest {
 protected:
  YearSwitchTest() {
    std::string root = dir_.path() + "/";
    xb::routines::define("SETDRVRPATH", [root](xb::Args a) {
      return Value(root + (xb::arg(a, 0).str_or() == "09_FIN" ? "ARCH/" : "FIN/"));
    });
    answer("GCFGNS", {Value("FK")});
    register_parameters();
    register_period_guard();
    for (const char* d : {"FIN", "ARCH/202301", "ARCH/202201"}) std::filesystem::create_directories(root + d);
    write(root + "FIN/FKmem.mem", {{"MEMMC", Value("202401")}, {"MEMMM", Value("03")}});
    write(root + "FIN/FKmem2.mem", {{"CHK_MC", Value("202401")}, {"CHK_MM", Value("03")}});
    write(root + "ARCH/202301/FKmem.mem", {{"MEMMC", Value("202301")}, {"MEMMM", Value("13")}});
    write(root + "ARCH/202301/FKmem2.mem", {{"CHK_MC", Value("202301")}, {"CHK_MM", Value("13")}});
    write(root + "ARCH/202201/FKmem.mem", {{"MEMMC", Value("202201")}, {"MEMMM", Value("13")}});
    for (auto [name, v] : {std::pair{"MEMMC", "202401"}, {"MEMMM", "03"}, {"FKMC", "202401"}, {"ARCHROK", "202401"},
                           {"CHK_MC", "202401"}, {"CHK_MM", "03"}})
      xb::memvar::make_public(name) = Value(v);
    xb::memvar::make_public("FKARCHIWUM") = Value(false);
    xb::memvar::make_public("FKPREVIOUS") = Value(false);
  }
  static void write(const std::string& path, const std::vector<frame::MemRecord>& vars) {
    ASSERT_TRUE(plat::write_file_atomic(path, frame::encode_mem(vars)));
  }
  static std::string header() { return xb::cp852_to_utf8(xb::routines::call("GCFGNSSSS").str_or()); }
  static std::string var(const char* name) { return xb::memvar::find(name)->str_or(); }
  zv_test::TempDir dir_{"fk_years"};
};

TEST_F(YearSwitchTest, HeaderNamesTheYearWorkedOn) {
  script().key(con::K_DOWN);  // the year before the current one
  script().key(K_ENTER);
  ASSERT_TRUE(WYBROK());
  EXPECT_EQ(header(), "2023/01/13(archiw.)");
  EXPECT_EQ(var("ARCHROK"), "202301");
  EXPECT_TRUE(xb::memvar::find("FKARCHIWUM")->boolean());
  EXPECT_TRUE(xb::memvar::find("FKPREVIOUS")->boolean());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/ARCH/202301/FKmem2.mem"));

  script().key(con::K_UP);  // back to the current year
  script().key(K_ENTER);
  ASSERT_TRUE(WYBROK());
  EXPECT_EQ(header(), "2024/03(bieżący)");
  EXPECT_EQ(var("MEMMC"), "202401");
  EXPECT_FALSE(xb::memvar::find("FKARCHIWUM")->boolean());
}

TEST_F(YearSwitchTest, FailedSwitchLeavesTheYearItStartedFrom) {
  // 2022 has no control copy: the switch is refused and everything of the
  // current year is back, the header included.
  capture_on(con::K_F12);
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key(K_ENTER);
  script().key(con::K_F12);
  script().key(K_ENTER);
  EXPECT_FALSE(WYBROK());
  EXPECT_TRUE(shows("Brak archiwum !")) << snapshot();
  EXPECT_EQ(var("ARCHROK"), "202401");
  EXPECT_FALSE(xb::memvar::find("FKARCHIWUM")->boolean());
  EXPECT_EQ(var("MEMMC"), "202401");
  EXPECT_EQ(var("MEMMM"), "03");
  EXPECT_EQ(var("CHK_MC"), "202401");
  EXPECT_EQ(header(), "2024/03(bieżący)");
  // The LOAD_DL_X calls: the archived year's widths, then the current ones.
  ASSERT_GE(calls("LOAD_DL_X"), 2u);
  EXPECT_NE(call_args("LOAD_DL_X", calls("LOAD_DL_X") - 1)[1].str_or().find("/FIN/"), std::string::npos);
}

// An archived year whose parameter file is too damaged to give its start
// is refused naming that file, and the year it started from stays whole.
TEST_F(YearSwitchTest, DamagedParameterFileOfTheArchivedYearIsNamed) {
  const std::string file = dir_.path() + "/ARCH/202301/FKmem.mem";
  std::string good;
  ASSERT_TRUE(plat::read_file(file, good).is_ok());
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in its first record", good.substr(0, 10)},
      {"empty", ""},
      {"zeros", std::string(good.size(), '\0')},
      {"without the year start", frame::encode_mem({{"MEMMM", Value("13")}})},
  };
  capture_on(con::K_F12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat::write_file_atomic(file, c.bytes));
    snapshots_.clear();
    script().key(con::K_DOWN);
    script().key(K_ENTER);
    script().key(con::K_F12);
    script().key(K_ENTER);
    EXPECT_FALSE(WYBROK());
    ASSERT_EQ(snapshots_.size(), 1u);
    const std::string shown = snapshot();
    EXPECT_NE(shown.find("Uszkodzony zbiór"), std::string::npos) << shown;
    EXPECT_NE(shown.find("202301"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("202401"), std::string::npos) << shown;  // never the folder of another year
    EXPECT_EQ(var("ARCHROK"), "202401");
    EXPECT_FALSE(xb::memvar::find("FKARCHIWUM")->boolean());
    EXPECT_EQ(var("MEMMC"), "202401");
    EXPECT_EQ(var("MEMMM"), "03");
    EXPECT_EQ(header(), "2024/03(bieżący)");
    EXPECT_EQ(script().pending(), 0u);
  }
}

}  // namespace
}  // namespace fk
