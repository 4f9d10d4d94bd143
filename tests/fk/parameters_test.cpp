// Module settings, their parameter file and control copy, the account
// split and the period guard, in a temporary "00_FIN" folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "fk/shell_fixture.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"

namespace fk {
namespace {

using con::K_ENTER;
using con::K_ESC;
using xb::Value;

class ParametersTest : public testing::ShellTest {
 protected:
  ParametersTest() {
    // The trailing slash matters: the folder answered for SETARCH is joined directly with file
    // names, so FKSTART and the tests read and write inside dir_, which as a member is built
    // before this body runs.
    std::string folder = dir_.path() + "/";
    answer("SETARCH", {Value(folder)});
    answer("TB_UWAGA", {Value()});
    answer("RAMKA", {Value()});
    answer("GCFGNS", {Value("FK")});
    // DL_K must exist before FKSTART; its value 10 is what later shows up as MEMK3 after SPRMEM
    // and as the ten nines of FORMKON.
    xb::memvar::make_public("DL_K") = Value(10);
    FKSTART();
    // Tests press F12 in their key scripts to take the screen snapshots that shows() searches.
    capture_on(con::K_F12);
  }
  // The parameter file; control() below is its control copy, which holds the CHK_ variables.
  std::string params() const { return dir_.file("FKmem.mem"); }
  std::string control() const { return dir_.file("FKmem2.mem"); }
  // The variables a file holds.
  std::map<std::string, Value> stored(const std::string& path) {
    // A missing file fails the expectation and leaves bytes empty, so the result is an empty map.
    // A name repeated in the file keeps its last value.
    std::string bytes;
    EXPECT_TRUE(plat::read_file(path, bytes));
    std::map<std::string, Value> out;
    for (const frame::MemRecord& r : frame::decode_mem(bytes)) out[r.name] = r.value;
    return out;
  }
  void write(const std::string& path, const std::vector<frame::MemRecord>& vars) {
    // The ASSERT returns only from this helper, so the calling test runs on after a failed write.
    ASSERT_TRUE(plat::write_file_atomic(path, frame::encode_mem(vars)));
  }
  double num(const char* name) { return xb::memvar::find(name)->num(); }
  std::string text(const char* name) { return xb::memvar::find(name)->str(); }

  zv_test::TempDir dir_{"fk_params"};
};

TEST_F(ParametersTest, StartUpDefaults) {
  // The defaults follow the calendar year of today, so the expected period strings are built at
  // run time.
  std::string year = std::to_string(xb::year(xb::today()));
  EXPECT_EQ(text("MEMMC"), year + "01");
  EXPECT_EQ(text("ARCHROK"), year + "01");
  EXPECT_EQ(text("MEMMM"), "01");
  EXPECT_EQ(text("CHK_MC"), year + "01");
  EXPECT_EQ(text("CHK_MM"), "01");
  EXPECT_EQ(text("MEMWAR"), "99,999,999,999.99");
  EXPECT_EQ(text("MEMKNAG"), std::string(40, ' '));
  EXPECT_EQ(text("MEMNRPACZ"), std::string(8, ' '));
  struct Num {
    const char* name;
    double v;
  } nums[] = {{"MEMSYNT", 3}, {"MEMK1", 3}, {"MEMK2", 5}, {"MEMK3", 5}, {"MEMK5", 5},
              {"MEMSK1", 5},  {"MEMSK2", 3}, {"MEMSK5", 0}, {"MEMLASTNR", 0}, {"MEMSUM", 0}};
  for (const Num& n : nums) EXPECT_EQ(num(n.name), n.v) << n.name;
  for (const char* t : {"MEMMC2", "MEMSPROZ", "MEMBO", "MEMNUMDZ", "MEMFAK", "MEMAUTO", "MEMDEKR0", "MEMEMPTRE",
                        "MEMZERO", "MEMROZ", "MEMNARBO", "MEMPK"})
    EXPECT_TRUE(xb::memvar::find(t)->same(Value(true))) << t;
  for (const char* f : {"MEMDZDAT", "MEMKONTP", "MEMKSO", "MEMM14", "MEMPASW", "DIR_PACZ", "MEM2KSO"})
    EXPECT_TRUE(xb::memvar::find(f)->same(Value(false))) << f;
  EXPECT_EQ(text("MEMGR"), "N");
  EXPECT_EQ(text("MEMGRDEN"), "T");
  EXPECT_EQ(text("MEMOSDATA"), "K");
  EXPECT_EQ(text("MEMCZYBILA"), "B");
}

TEST_F(ParametersTest, FilesTakeOnlyTheirOwnNamesAndThePictureStaysPrefixed) {
  // Each file carries a name that belongs to the other one, to show which names each load accepts.
  write(params(), {{"MEMWAR", Value("999,999.99")}, {"MEMSYNT", Value(4)}, {"CHK_MM", Value("07")}});
  write(control(), {{"CHK_MC", Value("202404")}, {"MEMSYNT", Value(9)}});
  EXPECT_TRUE(FKVARLOAD(params()));
  EXPECT_TRUE(FKVARLOAD(control()));
  // MEMSYNT stays 4 from the parameter file: the control copy's 9 is ignored, while its CHK_MC is
  // taken.
  EXPECT_EQ(num("MEMSYNT"), 4);
  EXPECT_EQ(text("CHK_MM"), "01");  // not taken from the parameter file
  EXPECT_EQ(text("CHK_MC"), "202404");
  // The picture is stored bare but gets the "@E " prefix in memory on load.
  EXPECT_EQ(text("MEMWAR"), "@E 999,999.99");
  EXPECT_FALSE(FKVARLOAD(dir_.file("none.mem")));

  // The mask "mem*" keeps CHK_MC out of the parameter file. MEMWAR is written without its prefix,
  // while the variable in memory keeps it.
  ASSERT_TRUE(FKVARSAVE(params(), "mem*"));
  EXPECT_TRUE(stored(params())["MEMWAR"].same(Value("999,999.99")));
  EXPECT_EQ(stored(params()).count("CHK_MC"), 0u);
  EXPECT_EQ(text("MEMWAR"), "@E 999,999.99");
}

TEST_F(ParametersTest, SprmemCompletesSortsAndSaves) {
  // The file's split values 0,2,5,0,3 must come back sorted from largest to smallest as 5,3,2,0,0.
  write(params(), {{"MEMSK1", Value(0)}, {"MEMSK2", Value(2)}, {"MEMSK3", Value(5)}, {"MEMSK4", Value(0)},
                   {"MEMSK5", Value(3)}, {"MEMGR", Value("T")}});
  // Each assignment puts a value of the wrong type or an empty value into a setting, so that
  // SPRMEM's completion can be seen in the saved file.
  xb::memvar::assign("MEMGRDEN", Value());
  xb::memvar::assign("MEMK3", Value("x"));
  xb::memvar::assign("MEMNUMDZ", Value(true));
  xb::memvar::assign("MEMWAR", Value(12));
  xb::memvar::assign("CHK_MM", Value("07"));
  xb::memvar::assign("MEMMM", Value(xb::today()));
  SPRMEM();
  std::map<std::string, Value> file = stored(params());
  const char* sk[] = {"MEMSK1", "MEMSK2", "MEMSK3", "MEMSK4", "MEMSK5"};
  double want[] = {5, 3, 2, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(file[sk[i]].num_or(-1), want[i]) << sk[i];
  EXPECT_TRUE(file["MEMGRDEN"].same(Value("T")));  // took MEMGR's value
  EXPECT_EQ(file["MEMK3"].num_or(-1), 10);         // DL_K
  EXPECT_TRUE(file["MEMNUMDZ"].same(Value("M")));
  EXPECT_TRUE(file["MEMWAR"].same(Value("99,999,999,999.99")));
  // A date in MEMMM is replaced by the control copy's month "07".
  EXPECT_TRUE(file["MEMMM"].same(Value("07")));  // the control copy's month, not a day
  // SPRMEM also sets the printer variables: the port name padded to 16 characters, and a width of
  // 65.
  EXPECT_EQ(text("PRNPRN"), "LPT1" + std::string(12, ' '));
  EXPECT_EQ(num("PRNLW"), 65);

  // A control month that is no posting month gives "01".
  xb::memvar::assign("CHK_MM", Value("31"));
  xb::memvar::assign("MEMMM", Value(5));
  // An empty parameter file, so nothing loaded from it can hide the "01".
  write(params(), {});
  SPRMEM();
  EXPECT_EQ(text("MEMMM"), "01");
}

TEST_F(ParametersTest, AccountSplit) {
  struct Case {
    int dl_k;
    std::vector<Value> split;
    std::vector<int> after;
    const char* notice;  // "" for none
  } cases[] = {
      {10, {Value(3), Value(5), Value(10), Value(10), Value(10)}, {3, 5, 10, 10, 10}, ""},
      {10, {Value(3), Value(5), Value(5), Value(10), Value(10)}, {3, 5, 8, 10, 10},
       "Bledny podzial konta  3  5  5 10 10"},
      {6, {Value(3), Value("5"), Value(6), Value(6), Value(6)}, {3, 5, 6, 6, 6}, ""},
      {10, {Value(4), Value(3), Value(8), Value(10), Value(10)}, {3, 5, 8, 10, 10},
       "Bledny podzial konta  4  3  8 10 10"},
  };
  for (const Case& c : cases) {
    // Answered again for each case, so that the call count checked below is that case's alone.
    answer("TB_UWAGA", {Value()});
    xb::memvar::assign("DL_K", Value(c.dl_k));
    for (int i = 0; i < 5; ++i) xb::memvar::assign("MEMK" + std::to_string(i + 1), c.split[size_t(i)]);
    EXPECT_TRUE(PODZ_K());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(num(("MEMK" + std::to_string(i + 1)).c_str()), c.after[size_t(i)]);
    if (*c.notice) {
      ASSERT_EQ(calls("TB_UWAGA"), 1u);
      EXPECT_TRUE(call_args("TB_UWAGA", 0)[0].same(Value(c.notice))) << call_args("TB_UWAGA", 0)[0].str_or();
    } else {
      EXPECT_EQ(calls("TB_UWAGA"), 0u);
    }
    // FORMKON always has DL_K nines, whatever the split.
    EXPECT_EQ(text("FORMKON"), std::string(size_t(c.dl_k), '9'));
  }
}

TEST_F(ParametersTest, ParameterList) {
  Value list;
  answer("DUMMY", {Value()});
  // Without a parameter file, F12 takes the snapshot of the notice and Enter dismisses it.
  script().key(con::K_F12);
  script().key(K_ENTER);
  EXPECT_FALSE(INIC_PAR(list));
  EXPECT_TRUE(shows("Brak zbioru"));
  write(params(), {{"MEMWAR", Value("9,999.99")}, {"MEMAUTO", Value("K")}, {"MEMKNAG3", Value("koszty")},
                   {"MEMGR", Value("T")}});
  ASSERT_TRUE(INIC_PAR(list));
  ASSERT_EQ(list.items().size(), 63u);
  // Rows are counted from 1. Each holds the value at index 0 and a CP852 label at index 1.
  auto value = [&](int row) { return list.items()[size_t(row - 1)].items()[0]; };
  auto label = [&](int row) { return xb::cp852_to_utf8(list.items()[size_t(row - 1)].items()[1].str()); };
  EXPECT_TRUE(value(1).same(Value(3)));
  EXPECT_EQ(label(1), "Długość konta syntetycznego");
  EXPECT_TRUE(value(14).same(Value(true)));
  EXPECT_TRUE(value(35).same(Value(true)));
  EXPECT_TRUE(value(43).same(Value("9,999.99")));
  // Text settings come back padded: "koszty" plus 30 spaces.
  EXPECT_TRUE(value(54).same(Value("koszty" + std::string(30, ' '))));
  EXPECT_EQ(label(54), "Nagłówek arkusza kosztów-zestaw 3");
  EXPECT_TRUE(list.items()[20].is_nil());  // rows 21 to 29 stay empty
  EXPECT_EQ(label(63), "Dozwolona pusta treść dekretu");
}

class PeriodGuardTest : public ParametersTest {
 protected:
  PeriodGuardTest() {
    // The files disagree only on the start of the year (202404 against the control copy's 202401);
    // both say month 05. The variables in memory mirror the files.
    write(params(), {{"MEMMC", Value("202404")}, {"MEMMM", Value("05")}, {"MEMSYNT", Value(4)}});
    write(control(), {{"CHK_MC", Value("202401")}, {"CHK_MM", Value("05")}});
    xb::memvar::assign("MEMMC", Value("202404"));
    xb::memvar::assign("MEMMM", Value("05"));
    xb::memvar::assign("CHK_MC", Value("202401"));
    xb::memvar::assign("CHK_MM", Value("05"));
    answer("USER_RIGHT", {Value(true)});
  }
  bool guard() {
    // The parameter side is passed as literals and the control side as the current variables, so a
    // test changes the comparison by assigning CHK_MC or CHK_MM.
    return SPR_ROKF(Value("202404"), var("CHK_MC"), Value("05"), var("CHK_MM"));
  }
  // Dereferences the found variable, so the name must already be defined.
  static Value var(const char* n) { return *xb::memvar::find(n); }
};

TEST_F(PeriodGuardTest, ConfirmedStartIsWrittenToBothFiles) {
  script().key(con::K_F12);
  // Only the year dialog appears, because the months agree. A single Enter on a repeated value
  // confirms it.
  script().key(K_ENTER);     // rrmm1 keeps 2024.04
  script().text("202404");   // rrmm2
  script().key(K_ENTER);
  ASSERT_TRUE(guard());
  EXPECT_TRUE(shows("Uwaga ! Prawdopodobnie zmieniono początek roku finansowego.")) << snapshot();
  EXPECT_TRUE(shows("wg parametrów modułu FK: 2024.04"));
  EXPECT_TRUE(shows(".....wg sumy kontrolnej: 2024.01"));
  EXPECT_TRUE(shows("Podaj właściwy początek roku finansowego (rrrr.mm): 2024.04"));
  EXPECT_FALSE(shows("miesiąca rachunkowego"));
  EXPECT_TRUE(stored(control())["CHK_MC"].same(Value("202404")));
  EXPECT_TRUE(stored(control())["CHK_MM"].same(Value("05")));
  std::map<std::string, Value> p = stored(params());
  EXPECT_TRUE(p["MEMMC"].same(Value("202404")));
  // MEMSYNT 4 exists only in the file, so its survival shows the save did not overwrite the file
  // with the variables in memory alone.
  EXPECT_TRUE(p["MEMSYNT"].same(Value(4)));  // the file was loaded before it was written
  EXPECT_EQ(calls("RAMKA"), 1u);
}

TEST_F(PeriodGuardTest, MismatchedRepetitionIsNotAccepted) {
  // The starts now agree and the month of the control copy is empty, so only the month dialog is
  // shown.
  xb::memvar::assign("CHK_MC", Value("202404"));
  xb::memvar::assign("CHK_MM", Value(""));
  script().key(con::K_F12);
  script().text("14");  // month 14: refused, and a second Enter passes the read
  script().key(K_ENTER);
  script().key(K_ENTER);
  script().text("14");
  script().key(K_ENTER);
  script().key(K_ENTER);
  // The dialog comes back with the repetition empty.
  script().text("07");
  script().key(K_ENTER);
  script().text("06");  // not equal to the first
  script().key(K_ENTER);
  script().key(K_ENTER);
  script().text("07");
  script().key(K_ENTER);
  script().text("07");
  script().key(K_ENTER);
  // After the refusals, the matching pair 07/07 is written to both files and to MEMMM.
  ASSERT_TRUE(guard());
  EXPECT_TRUE(shows("Numer miesiąca rachunkowego to:"));
  EXPECT_TRUE(stored(control())["CHK_MM"].same(Value("07")));
  EXPECT_TRUE(stored(params())["MEMMM"].same(Value("07")));
  EXPECT_EQ(text("MEMMM"), "07");
}

TEST_F(PeriodGuardTest, RefusalsWriteNothing) {
  auto unchanged = [this] {
    EXPECT_TRUE(stored(control())["CHK_MC"].same(Value("202401")));
    EXPECT_TRUE(stored(params())["MEMMC"].same(Value("202404")));
  };
  // Esc in the dialog.
  script().key(K_ESC);
  EXPECT_FALSE(guard());
  unchanged();

  // No rights.
  answer("USER_RIGHT", {Value(false)});
  // With USER_RIGHT false, confirming the dialog leads to the rights message instead of a write.
  script().key(K_ENTER);
  script().key(con::K_F12);
  script().key(K_ENTER);
  EXPECT_FALSE(guard());
  EXPECT_TRUE(shows("Nie masz wystarczających uprawnień do skorygowania roku."));
  unchanged();

  // A missing parameter file: the control copy is not written either.
  answer("USER_RIGHT", {Value(true)});
  std::filesystem::remove(params());
  // The values in memory now agree with the parameters, yet the call still fails on the missing
  // parameter file.
  xb::memvar::assign("CHK_MC", Value("202404"));
  xb::memvar::assign("CHK_MM", Value("05"));
  // Cleared so that shows() looks only at the screens of this last call.
  snapshots_.clear();
  script().key(con::K_F12);
  script().key(K_ENTER);
  EXPECT_FALSE(guard());
  EXPECT_TRUE(shows("Brak zbioru")) << snapshot();
  // The control copy keeps its old start of 202401.
  EXPECT_TRUE(stored(control())["CHK_MC"].same(Value("202401")));
}

}  // namespace
}  // namespace fk
