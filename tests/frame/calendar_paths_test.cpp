/*
 * Tests the calendar helpers (period bounds, working-day counts, Easter-based holidays, date text)
 * and the path string helpers. Under the SettingsTest fixture it also tests folder and file-name
 * checks, which map drive-style paths onto a temporary root, and the VALIDFILE and NEWVALIDFILE
 * validators, driven through an entry field bound to a test variable. The fixture tests register
 * routines by name with xb::routines::define, so the code under test calls the test's lambdas. A
 * later define replaces an earlier one, which is why GCFGNS is defined again partway through a
 * test.
 */
#include <gtest/gtest.h>

#include "frame/calendar.h"
#include "console/widgets/get_field.h"
#include "frame/path_services.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"

namespace frame {
namespace {

using xb::Date;
using xb::make_date;
using xb::Value;

// Each case pairs a function pointer with its printed name. ENDWEEK takes a Wednesday or a Sunday
// to the Friday of that week but leaves a Saturday as it is. BOD and EOD work on thirds of a month
// (1–10, 11–20, 21–end): the 25th of a leap February ends on the 29th. An empty Date passes
// through unchanged.
TEST(Calendar, PeriodBounds) {
  struct Case {
    Date (*fn)(Date);
    const char* name;
    Date in, want;
  };
  const Case cases[] = {
      {BEGINMONTH, "BEGINMONTH", make_date(2024, 2, 17), make_date(2024, 2, 1)},
      {ENDMONTH, "ENDMONTH", make_date(2024, 2, 17), make_date(2024, 2, 29)},
      {ENDMONTH, "ENDMONTH", make_date(2023, 12, 31), make_date(2023, 12, 31)},
      {BEGINWEEK, "BEGINWEEK", make_date(2024, 5, 15), make_date(2024, 5, 12)},  // Wednesday
      {BEGINWEEK, "BEGINWEEK", make_date(2024, 5, 12), make_date(2024, 5, 12)},  // Sunday
      {ENDWEEK, "ENDWEEK", make_date(2024, 5, 15), make_date(2024, 5, 17)},
      {ENDWEEK, "ENDWEEK", make_date(2024, 5, 18), make_date(2024, 5, 18)},      // Saturday
      {ENDWEEK, "ENDWEEK", make_date(2024, 5, 12), make_date(2024, 5, 17)},
      {BEGINKWART, "BEGINKWART", make_date(2024, 6, 30), make_date(2024, 4, 1)},
      {BEGINKWART, "BEGINKWART", make_date(2024, 1, 1), make_date(2024, 1, 1)},
      {ENDKWART, "ENDKWART", make_date(2024, 8, 2), make_date(2024, 9, 30)},
      {ENDKWART, "ENDKWART", make_date(2024, 11, 2), make_date(2024, 12, 31)},
      {BOD, "BOD", make_date(2024, 3, 15), make_date(2024, 3, 11)},
      {BOD, "BOD", make_date(2024, 3, 10), make_date(2024, 3, 1)},
      {BOD, "BOD", make_date(2024, 3, 31), make_date(2024, 3, 21)},
      {EOD, "EOD", make_date(2024, 2, 25), make_date(2024, 2, 29)},
      {EOD, "EOD", make_date(2024, 2, 11), make_date(2024, 2, 20)},
      {EOD, "EOD", make_date(2024, 2, 1), make_date(2024, 2, 10)},
      {EOD, "EOD", Date{}, Date{}},
      {BEGINWEEK, "BEGINWEEK", Date{}, Date{}},
  };
  // A failure prints the function name and the input in dtos form.
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.want) << c.name << " " << xb::dtos(c.in);
}

// KOLDNIROB counts the working days from the start of the year up to and including the date. For
// the tenth of January 2024 that gives 7: the 2nd to the 5th and the 8th to the 10th, since the
// 1st is a holiday and the 6th a Saturday. Moving holidays follow easter_sunday, so each year
// tests a different layout. An empty date gives 0.
TEST(Calendar, WorkingDaysCountEasterInEveryYear) {
  struct Case {
    Date d;
    int want;
  };
  const Case cases[] = {
      {make_date(2024, 1, 10), 7},    {make_date(2018, 12, 31), 252}, {make_date(2019, 6, 30), 124},
      {make_date(2020, 12, 31), 255}, {make_date(2023, 12, 31), 251}, {make_date(2024, 12, 31), 252},
      {make_date(2025, 6, 30), 124},  {make_date(2000, 4, 30), 83},   {Date{}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KOLDNIROB(c.d), c.want) << xb::dtos(c.d);
  EXPECT_EQ(easter_sunday(2018), make_date(2018, 4, 1));
  EXPECT_EQ(easter_sunday(2024), make_date(2024, 3, 31));
  EXPECT_EQ(easter_sunday(2038), make_date(2038, 4, 25));
  // Holidays tied to Easter move with it from year to year, and the day after one is an ordinary
  // working day.
  EXPECT_TRUE(is_polish_holiday(make_date(2019, 6, 20)));  // Corpus Christi
  EXPECT_TRUE(is_polish_holiday(make_date(2020, 4, 13)));  // Easter Monday
  EXPECT_TRUE(is_polish_holiday(make_date(2025, 6, 19)));
  EXPECT_FALSE(is_polish_holiday(make_date(2025, 6, 20)));
}

// A date defaults to the yyyy.mm.dd form, and a picture such as dd-mm-yyyy reorders the parts.
// Text comes back unchanged, and any other type gives an empty string.
TEST(Calendar, DatallTexts) {
  EXPECT_TRUE(DATALL(Value(make_date(2024, 3, 5)), {}).same(Value("2024.03.05")));
  EXPECT_TRUE(DATALL(Value(make_date(2024, 3, 5)), Value("dd-mm-yyyy")).same(Value("05-03-2024")));
  EXPECT_TRUE(DATALL(Value("as is"), {}).same(Value("as is")));
  EXPECT_TRUE(DATALL(Value(5), {}).same(Value("")));
}

TEST(Paths, Arithmetic) {
  // PATHSLASH trims blanks and adds one trailing backslash, but not to an empty path, to a bare
  // drive, or where a backslash is already there. PATHNOTSLASH strips one trailing backslash.
  EXPECT_EQ(PATHSLASH("C:"), "C:");
  EXPECT_EQ(PATHSLASH(" C:\\DANE "), "C:\\DANE\\");
  EXPECT_EQ(PATHSLASH("C:\\DANE\\"), "C:\\DANE\\");
  EXPECT_EQ(PATHSLASH(""), "");
  EXPECT_EQ(PATHNOTSLASH("C:\\DANE\\"), "C:\\DANE");
  EXPECT_EQ(PATHNOTSLASH("C:\\DANE"), "C:\\DANE");
  // Components come back from last to first, and a leading backslash stays joined to the first
  // component.
  EXPECT_EQ(PATHTODIR("C:\\A\\B\\F.TXT"), (std::vector<std::string>{"F.TXT", "B", "A", "C:"}));
  EXPECT_EQ(PATHTODIR("\\A\\B"), (std::vector<std::string>{"B", "\\A"}));
  EXPECT_EQ(EXTRACTPATH("C:\\A\\B\\F.TXT"), "C:\\A\\B\\");
  EXPECT_EQ(EXTRACTPATH("\\A\\B"), "\\A\\");
  EXPECT_EQ(EXTRACTFILE("C:\\A\\B\\F.TXT"), "F.TXT");
  EXPECT_EQ(EXTRACTFILE("F.TXT"), "F.TXT");
  // EXTRACTNAME stops at the first dot, while EXTRACTEXT takes what follows the last one. A
  // non-text argument gives an empty string.
  EXPECT_TRUE(EXTRACTNAME(Value("KSO.2024.DBF")).same(Value("KSO")));
  EXPECT_TRUE(EXTRACTEXT(Value("KSO.2024.DBF")).same(Value("DBF")));
  EXPECT_TRUE(EXTRACTEXT(Value("KSO")).same(Value("")));
  EXPECT_TRUE(EXTRACTNAME(Value(3)).same(Value("")));
  // The third argument decides whether a backslash joins path and file, and a NIL path gives NIL.
  EXPECT_TRUE(PATHFILE(Value("C:\\A"), Value("F"), true).same(Value("C:\\A\\F")));
  EXPECT_TRUE(PATHFILE(Value("C:\\A"), Value("F"), false).same(Value("C:\\AF")));
  EXPECT_TRUE(PATHFILE(Value(), Value("F"), true).is_nil());
  // Each character not allowed in a file name becomes "_", or the first character of the second
  // argument when one is given.
  EXPECT_TRUE(CHKGENFNAME(Value("a*b?c/d\\e:f<g>h|i\"j"), {}).same(Value("a_b_c_d_e_f_g_h_i_j")));
  EXPECT_TRUE(CHKGENFNAME(Value("a:b"), Value("-x")).same(Value("a-b")));
  EXPECT_TRUE(CHKGENFNAME(Value(1), {}).same(Value("")));
}

class PathFolders : public frame_test::SettingsTest {};

// Drive-style paths resolve beneath the fixture's temporary root without regard to letter case,
// and an empty path counts as existing.
TEST_F(PathFolders, FoldersAreTestedAndMadeUnderTheRoot) {
  EXPECT_TRUE(PATHEXIST(""));
  EXPECT_TRUE(PATHEXIST("C:\\QZ\\INSTAL\\"));
  EXPECT_TRUE(PATHEXIST("\\qz\\instal"));
  EXPECT_FALSE(PATHEXIST("C:\\QZ\\NONE"));
  EXPECT_TRUE(PATHACCESIBLE("\\QZ\\INSTAL"));
  EXPECT_FALSE(PATHACCESIBLE("\\QZ\\NONE"));
  // The accessibility check must leave nothing behind, so the install folder is still empty
  // afterwards.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(instal("")), {}), 0);  // probe removed
  // PATHPREPARE creates every folder of the path but not the file itself. It fails when a
  // component of the path is an existing file.
  EXPECT_TRUE(PATHPREPARE("C:\\QZ\\NEW\\DEEP\\F.TXT"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("QZ/NEW/DEEP")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("QZ/NEW/DEEP/F.TXT")));
  frame_test::spit(dir_.file("QZ/FILE"), "x");
  EXPECT_FALSE(PATHPREPARE("\\QZ\\FILE\\SUB\\"));
  EXPECT_FALSE(ISREADABLE(Value("a")));
  EXPECT_TRUE(ISREADABLE(Value("d:")));
}

// check_file_name returns 0 when the name is accepted, 1 for a blank name that is required, 2 for
// wildcards, 3 when a file cannot be created, and 4 when a file is missing in mode 2. Mode 1
// checks that creation is possible and leaves no file behind; mode 3 creates the file and keeps
// it.
TEST_F(PathFolders, FileNameChecksGiveTheirCodes) {
  struct Case {
    std::string name;
    bool required;
    int mode;
    int want;
    std::string after;
  };
  frame_test::spit(instal("JEST.TXT"), "x");
  const Case cases[] = {
      {"", false, 1, 0, ""},
      {"  ", true, 0, 1, ""},
      {"A*.TXT", false, 0, 2, "A*.TXT"},
      {"B?", false, 2, 2, "B?"},
      {"\\QZ\\INSTAL\\JEST.TXT", false, 2, 0, "\\QZ\\INSTAL\\JEST.TXT"},
      {"\\QZ\\INSTAL\\BRAK.TXT", false, 2, 4, "\\QZ\\INSTAL\\BRAK.TXT"},
      {"\\QZ\\INSTAL\\NOWY.TXT", true, 1, 0, "\\QZ\\INSTAL\\NOWY.TXT"},
      {"\\QZ\\NONE\\NOWY.TXT", true, 1, 3, "\\QZ\\NONE\\NOWY.TXT"},
      {"\\QZ\\INSTAL\\KEPT.TXT", true, 3, 0, "\\QZ\\INSTAL\\KEPT.TXT"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(check_file_name(name, "TXT", c.required, c.mode), c.want) << c.name;
    // The name is passed by reference and comes back trimmed: two blanks become an empty string.
    EXPECT_EQ(name, c.after) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(instal("NOWY.TXT")));
  EXPECT_TRUE(std::filesystem::exists(instal("KEPT.TXT")));
}

// The file names start with the module symbol from GCFGNS. With "FK", PATHDEF gives FKDEF.MEM.
// With the seven-letter "KADRYPL", only "D" fits, giving an eight-character name. PATHDIR puts a
// numeric argument into the extension as three digits (5 gives .005). PATHPASW is prefixed by
// DIRSYS when that memvar exists, and PATHMEM builds on the trimmed SETDRVRPATH plus a backslash.
TEST_F(PathFolders, StationFileNamesFollowTheModuleSymbol) {
  xb::routines::define("GCFGNS", [](xb::Args) { return Value("FK"); });
  xb::routines::define("SETDRVRPATH", [](xb::Args) { return Value("C:\\QZ\\FK\\DANE "); });
  EXPECT_EQ(PATHDEF(), "FKDEF.MEM");
  EXPECT_EQ(PATHDIR(Value()), "FKDIR.MEM");
  EXPECT_EQ(PATHDIR(Value(5)), "FKDIR.005");
  EXPECT_EQ(PATHPASW(), "FKPASW.MEM");
  xb::memvar::assign("DIRSYS", Value("\\QZ\\SYS\\"));
  EXPECT_EQ(PATHPASW(), "\\QZ\\SYS\\FKPASW.MEM");
  // DIRSYS is released at once, so later calls no longer see the prefix.
  xb::memvar::release("DIRSYS");
  EXPECT_EQ(PATHMEM(Value("00_FIN")), "C:\\QZ\\FK\\DANE\\FKMEM.MEM");
  xb::routines::define("GCFGNS", [](xb::Args) { return Value("KADRYPL"); });
  EXPECT_EQ(PATHDEF(), "KADRYPLD.MEM");
}

}  // namespace
}  // namespace frame

namespace frame {
namespace {

// The validators work on the active entry field and report on the bottom
// line: a field bound to a variable stands in for the read loop's.
class Validators : public frame_test::SettingsTest {
 protected:
  // The binding block returns var_ when called with no arguments and assigns var_ otherwise, so
  // editing the field edits var_. GETACTIVE returns this field, KOMENT collects each message in
  // lines_, and EXTENSION adds "." plus the default extension to a name that has no dot.
  void SetUp() override {
    SettingsTest::SetUp();
    auto binding = std::make_shared<xb::FnBlock<std::function<Value(xb::Args)>>>([this](xb::Args a) {
      if (!a.empty()) var_ = a[0];
      return var_;
    });
    field_ = con::GetField::make(1, 1, binding);
    xb::routines::define("GETACTIVE", [this](xb::Args) { return Value(xb::ObjectPtr(field_)); });
    xb::routines::define("KOMENT", [this](xb::Args a) {
      lines_.push_back(xb::arg(a, 0).str_or());
      return Value();
    });
    xb::routines::define("EXTENSION", [](xb::Args a) {
      std::string name = xb::arg(a, 0).str_or();
      if (name.find('.') == std::string::npos) name += "." + xb::arg(a, 1).str_or();
      a[0] = Value(name);
      return a[0];
    });
  }
  // Sets the field's text and clears earlier messages. It then calls VALIDFILE with the extension,
  // the required flag and the mode, and returns its logical answer.
  bool valid(const std::string& text, bool required, int mode) {
    var_ = Value(text);
    lines_.clear();
    std::vector<Value> args = {Value("TXT"), Value(required), Value(mode)};
    return xb::routines::call("VALIDFILE", xb::Args(args.data(), args.size())).bool_or();
  }

  Value var_;
  std::shared_ptr<con::GetField> field_;
  std::vector<std::string> lines_;
};

// Every case must report a line, even on success, where the expected line is empty.
TEST_F(Validators, MessagesAndTheExtendedName) {
  struct Case {
    std::string text;
    bool required;
    int mode;
    bool ok;
    std::string line;
  };
  frame_test::spit(instal("JEST.TXT"), "x");
  const Case cases[] = {
      {"          ", false, 0, true, ""},
      {"          ", true, 0, false, xb::pl("Nazwa zbioru nie może być pusta")},
      {"A*B       ", false, 0, false, xb::pl("Nazwa zbioru nie może zawierać znaków \"*\" i \"?\" !!!")},
      {"\\QZ\\INSTAL\\BRAK", false, 2, false, "Brak zbioru \\QZ\\INSTAL\\BRAK.TXT"},
      {"\\QZ\\NONE\\NOWY", false, 1, false, xb::pl("Utworzenie zbioru \\QZ\\NONE\\NOWY.TXT nie jest możliwe!!!")},
      {"\\QZ\\INSTAL\\JEST     ", false, 2, true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid(c.text, c.required, c.mode), c.ok) << c.text;
    // ASSERT stops the test here, so lines_.back() below is never read from an empty vector.
    ASSERT_FALSE(lines_.empty()) << c.text;
    EXPECT_EQ(lines_.back(), c.line) << c.text;
  }
  // The input "\QZ\INSTAL\JEST" with five trailing blanks is 20 wide. With ".TXT" the name takes
  // 19, and one blank pads it back to 20.
  EXPECT_EQ(var_.str(), "\\QZ\\INSTAL\\JEST.TXT ");  // the extension shown, the width kept
  std::vector<Value> args = {Value("TXT"), Value(false), Value(3)};
  var_ = Value("\\QZ\\INSTAL\\NEW");
  // In mode 3 NEWVALIDFILE answers 0 and creates the file.
  EXPECT_EQ(xb::routines::call("NEWVALIDFILE", xb::Args(args.data(), 3)).num(), 0);
  EXPECT_TRUE(std::filesystem::exists(instal("NEW.TXT")));
}

}  // namespace
}  // namespace frame
