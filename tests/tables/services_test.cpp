/*
 * Exercises the table services around the catalogue: number replacement limited to what a field
 * holds, saving and restoring an area's position, the area line, index list operations, file-name
 * helpers, creation checks and routines reached by name. Tables are built in the fixture's data
 * folder with make_table and opened with an ad hoc descriptor, which puts them in area 502;
 * failures are read from the alerts collected in alerts_.
 */
#include "table_fixture.h"

#include "platform/fault_fs.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

class Services : public TablesTest {};

TEST_F(Services, NumberStoredWithinWhatTheFieldHolds) {
  make_table("ROB.DBF", {{"KWOTA", 'N', 5, 2}, {"ILE", 'N', 3, 0}}, {{0, 0}});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}), ""));
  ASSERT_TRUE(area(502).go_top().is_ok());
  struct Case {
    const char* field;
    double in;
    bool fits;
    double stored;
  };
  // Worked example: KWOTA is N5.2, so 12345 does not fit, 99 is stored and one alert raised;
  // -12345 stores -9. ILE is N3, taking 999 but storing -99 for -100. Names are matched trimmed
  // and in any case, as " Kwota " shows.
  const Case cases[] = {{"kwota", 12345, false, 99},  {"KWOTA", -12345, false, -9}, {" Kwota ", 12.5, true, 12.5},
                        {"KWOTA", -9.99, true, -9.99}, {"ILE", 999, true, 999},     {"ILE", -100, false, -99}};
  for (const Case& c : cases) {
    alerts_.clear();
    EXPECT_EQ(tables::NRREPL(c.field, c.in), c.fits) << c.field << " " << c.in;
    EXPECT_DOUBLE_EQ(field(502, std::string(xb::alltrim(c.field)) == "ILE" ? "ILE" : "KWOTA").num(), c.stored)
        << c.in;
    EXPECT_EQ(alerts_.size(), c.fits ? 0u : 1u);
  }
  alerts_.clear();
  // A false third argument still refuses the value but raises no alert.
  EXPECT_FALSE(tables::NRREPL("KWOTA", 12345, false));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_FALSE(tables::NRREPL("BRAK", 1));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "UWAGA!;Brak pola: BRAK w: ROB");
  tables::NRREPL("KWOTA", 12345);
  EXPECT_EQ(alerts_[1], "UWAGA!;Przekroczenie zakresu pola: KWOTA w: ROB");
}

TEST_F(Services, AreaPositionRestoredWithoutChangingTheSelection) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}}, {{"B"}, {"A"}, {"C"}});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), ""));
  ASSERT_TRUE(area(502).go_to(3).is_ok());
  // SAREA captures the area, record and order; RAREA puts area 502 back at record 3 and order 1
  // while the selected area stays 7.
  tables::AreaPos saved = tables::SAREA();
  EXPECT_EQ(saved.area, 502);
  EXPECT_EQ(saved.recno, 3u);
  EXPECT_EQ(saved.order, 1);
  ASSERT_TRUE(area(502).set_order(0).is_ok());
  ASSERT_TRUE(area(502).go_to(1).is_ok());
  areas_->select(7);
  tables::RAREA(saved);
  EXPECT_EQ(areas_->selected(), 7);
  EXPECT_EQ(area(502).recno(), 3u);
  EXPECT_EQ(area(502).order_number(), 1);
}

// The "where am I" line of a table opened outside the catalogue names it
// as the program does.
TEST_F(Services, AreaLineNamesATableAsTheProgramDoes) {
  make_table("LUZEM.DBF", {{"N", 'N', 3, 0}});
  ASSERT_TRUE(areas_->use(7, plat::resolve("\\DANE\\LUZEM.DBF"), "LUZEM", dbf::OpenMode{}));
  const std::string line = tables::area_line(7);
  // The line carries the program's own path form and never the host root it resolves to.
  EXPECT_TRUE(line.ends_with("\\DANE\\LUZEM.DBF")) << line;
  EXPECT_EQ(line.find(root_), std::string::npos) << line;
}

TEST_F(Services, IndexListOperations) {
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}, {"NR", 'N', 3, 0}}, {{"B", 1}, {"A", 2}});
  ASSERT_TRUE(tables::DBFOPEN(adhoc("ROB.DBF", {}, {{"ROB.NTX", "FIELD->KONTO"}}), ""));
  // The fourth element is the FOR condition. The new index becomes the current order and goes to
  // its top: only record 2 has NR above 1, so the record number is 2.
  ASSERT_TRUE(tables::ADDINDEX({"\\DANE\\ROBNR.NTX", "STR(FIELD->NR,3)", "", "FIELD->NR>1"}));
  EXPECT_EQ(tables::LASTINDEX(), 2);
  EXPECT_EQ(area(502).order_number(), 2);
  EXPECT_EQ(area(502).order(2)->for_text(), "FIELD->NR>1");
  EXPECT_EQ(area(502).recno(), 2u);  // top of the new order
  std::vector<std::string> files = tables::INFOIND();
  ASSERT_EQ(files.size(), 2u);
  // The index is named by its lowercase host path, yet the first file of the list is dropped;
  // RESTIND then reopens both from the saved list.
  tables::DELINDEX(host("rob.ntx"));
  EXPECT_EQ(tables::INFOIND(), std::vector<std::string>{files[1]});
  EXPECT_TRUE(tables::RESTIND(files));
  EXPECT_EQ(tables::LASTINDEX(), 2);

  // A key that does not compile: the build reports it and fails.
  EXPECT_FALSE(tables::CRTINDEX({"\\DANE\\ZLY.NTX", "FIELD->KONTO+", "", "FIELD->NR>0"}));
  ASSERT_EQ(alerts_.size(), 1u);
  // The failure alert begins with the FOR condition of the index being built.
  EXPECT_EQ(alerts_[0].rfind("Warunek for: FIELD->NR>0 ;", 0), 0u) << alerts_[0];
}

// EXTENSION adds ".DBF" only where the name has no extension: "KS.O" keeps its own, while
// "AB.CDEFG" still gets ".DBF". IS_FILE writes the found name, with its extension, back into its
// argument.
TEST_F(Services, FileNameHelpers) {
  std::string n = "DANE\\KSO";
  EXPECT_EQ(tables::EXTENSION(n), "DANE\\KSO.DBF");
  n = "KS.O";
  EXPECT_EQ(tables::EXTENSION(n, "NTX"), "KS.O");
  n = "\\DANE\\AB.CDEFG";
  EXPECT_EQ(tables::EXTENSION(n), "\\DANE\\AB.CDEFG.DBF");
  make_table("ROB.DBF", {{"KONTO", 'C', 10, 0}});
  n = "\\DANE\\rob";
  EXPECT_TRUE(tables::IS_FILE(n));
  EXPECT_EQ(n, "\\DANE\\rob.DBF");

  // PUSTE gives the empty value of the same type: blanks of the same length, zero, false, an empty
  // date; an array gives NIL.
  EXPECT_TRUE(tables::PUSTE(xb::Value("abc")).same(xb::Value("   ")));
  EXPECT_TRUE(tables::PUSTE(xb::Value(12.5)).same(xb::Value(0)));
  EXPECT_TRUE(tables::PUSTE(xb::Value(true)).same(xb::Value(false)));
  EXPECT_TRUE(tables::PUSTE(xb::Value(xb::Date{2460000})).same(xb::Value(xb::Date{})));
  EXPECT_TRUE(tables::PUSTE(xb::Value::array()).is_nil());
}

TEST_F(Services, CanCreate) {
  EXPECT_FALSE(tables::CAN_CREATE("", true));
  EXPECT_FALSE(tables::CAN_CREATE("\\DANE\\A*.TXT", true));
  EXPECT_FALSE(tables::CAN_CREATE("\\BRAK\\X.TXT", true));
  EXPECT_TRUE(tables::CAN_CREATE("\\DANE\\X.TXT"));
  EXPECT_FALSE(exists("X.TXT"));
  // The three refusals above each leave one alert, in order; the plain creation check leaves none
  // and no file behind.
  ASSERT_EQ(alerts_.size(), 3u);
  EXPECT_EQ(alerts_[0], "Nazwa zbioru nie może być pusta");
  EXPECT_EQ(alerts_[1], "Nazwa zbioru;\\DANE\\A*.TXT;nie może zawierać znaków;\"*\" i \"?\"");
  EXPECT_EQ(alerts_[2], "Utworzenie zbioru;\\BRAK\\X.TXT;nie jest możliwe!!!");
  // A probe that cannot be deleted again would stand in the table's way.
  {
    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    // The first remove fails, so the probe file cannot be deleted and CAN_CREATE must refuse.
    faults.fail_nth(1, plat::FaultyFs::kRemove);
    EXPECT_FALSE(tables::CAN_CREATE("\\DANE\\Y.TXT", true));
    EXPECT_TRUE(faults.fired());
    ASSERT_EQ(alerts_.size(), 4u);
    EXPECT_EQ(alerts_[3], "Utworzenie zbioru;\\DANE\\Y.TXT;nie jest możliwe!!!");
  }
  EXPECT_TRUE(tables::CAN_OPEN(3));
  EXPECT_TRUE(tables::CAN_OPEN(-1));
  EXPECT_GT(tables::FILES(), 0);
  EXPECT_GT(tables::DISKFREE("C:"), 0);
  EXPECT_FALSE(tables::GETMED());
  EXPECT_FALSE(tables::GETWINMSG(true));
  EXPECT_TRUE(tables::GETWINMSG(false));
  EXPECT_EQ(tables::SETDATA(), "");
}

TEST_F(Services, RoutinesReachableByName) {
  for (const char* name : {"ZEVAOPEN", "ZEVAOPENALL", "ZEVAFILE", "ZEVAPREPARE", "ZEVACLOSE", "ZEVACLOSEALL",
                           "DBCLOSEANY", "DBFOPEN", "DBFOPENALL", "LOCKPATH", "ISPATHFREE", "CAN_CREATE", "SAREA",
                           "RAREA", "CRTINDEX", "ADDINDEX", "NRREPL", "LOCKFILE", "LOCKREC", "ADDREC", "ADDRECALL",
                           "REMOVEREC", "CZYSCREK", "BO_FINANSE", "LAST_DAY", "WEZ_DATA", "WST_DATA", "SSS"})
    EXPECT_TRUE(xb::routines::exists(xb::RoutineName::held(name))) << name;
  std::vector<xb::Value> args{131};
  // ZEVAFILE answers an array: item 1 holds "KSO" and item 7 the indexes, whose third entry
  // carries its FOR text at item 3.
  xb::Value d = xb::routines::call("ZEVAFILE", args);
  ASSERT_TRUE(d.is_array());
  EXPECT_EQ(d.items()[1].str(), "KSO");
  EXPECT_EQ(d.items()[7].items()[2].items()[3].str(), "FIELD->POZABILANS<>\"T\"");
  std::vector<xb::Value> prep{d, "", xb::Value(), "\\DANE\\"};
  xb::routines::call("ZEVAPREPARE", prep);
  // ZEVAPREPARE writes the data path into the array it was given, so the caller's argument
  // changes.
  EXPECT_EQ(prep[0].items()[2].str(), "\\DANE\\");  // changed in place
  std::vector<xb::Value> ld{"2024", "02"};
  // February 2024 is a leap month, so its last day is "29".
  EXPECT_EQ(xb::routines::call("LAST_DAY", ld).str(), "29");
  std::vector<xb::Value> open{127, "", "E"};
  EXPECT_FALSE(xb::routines::call("ZEVAOPEN", open).boolean());
}

}  // namespace
}  // namespace tables_test
