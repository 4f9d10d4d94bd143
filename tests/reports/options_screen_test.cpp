// The options screen through the headless console: the filter editor, the
// standards it saves and loads, and executing.
#include "reports/options_screen.h"

#include <gtest/gtest.h>

#include "frame/mem_file.h"
#include "report_fixture.h"
#include "reports/report_options.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;
namespace mv = xb::memvar;

class OptionsScreenTest : public testing::ReportTest {
 protected:
  // The variables a report routine gives the screen.
  void report_vars(const char* dest = "D") {
    // T is the destination; "D" shows as DRUKARKA. TTYP pairs with the type names in TOPTYP and
    // the descriptions in TINF. TNAZ, TNAE and TPIK give each column's field, label and picture.
    // KONIEC reports whether the user gave up.
    mv::make_private("T") = Value(dest);
    mv::make_private("ZBS") = Value("A");
    mv::make_private("TTYP") = Value::array({Value("A"), Value("B")});
    mv::make_private("TOPTYP") = Value::array({Value("Zwykly"), Value("Szeroki")});
    mv::make_private("TINF") = Value::array({Value("Opis zwyklego"), Value("Opis szerokiego")});
    mv::make_private("TSORT") = Value::array({Value("wg nazwy"), Value("wg kwoty")});
    mv::make_private("TNAZ") = Value::array({Value("NAZWA"), Value("KWOTA")});
    mv::make_private("TNAE") = Value::array({Value("Nazwa"), Value("Kwota")});
    mv::make_private("TPIK") = Value::array({Value(""), Value("99999.99")});
    mv::make_private("KONIEC") = Value(false);
  }
  // The walk starts from the top and skips through whatever filter is set, giving "NAME amount"
  // per visible record.
  std::vector<std::string> visible(dbf::WorkArea& a) {
    std::vector<std::string> out;
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      xb::Value n, k;
      EXPECT_TRUE(a.get("NAZWA", n).is_ok());
      EXPECT_TRUE(a.get("KWOTA", k).is_ok());
      out.push_back(std::string(xb::rtrim(n.str())) + " " + std::to_string(int(k.num())));
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return out;
  }
  // Keys that add a condition on column `col` (1-based) with relation
  // `rel` (1-based in the list) and the typed value.
  void add_condition(int col, int rel, const std::string& value) {
    // Right enters the condition list. Down (col-1) times and Enter pick the column, and Down
    // (rel-1) times and Enter pick the relation. The value is typed and closed with Enter.
    // Relations used here include 1 "=", 3 ">", 4 "<", 5 ">=" and 7 "$".
    script().key(con::K_RIGHT);
    for (int i = 1; i < col; ++i) script().key(con::K_DOWN);
    script().key(con::K_ENTER);
    for (int i = 1; i < rel; ++i) script().key(con::K_DOWN);
    script().key(con::K_ENTER);
    script().text(value);
    script().key(con::K_ENTER);
  }
};

TEST_F(OptionsScreenTest, FilterEditedSavedAndExecuted) {
  dbf::WorkArea& a = table(12);
  mv::PrivateFrame frame;
  report_vars();
  capture_on(con::K_F10);
  script().text("F");                 // Filtr
  // Of records A01-A12, upper-case "A1" is contained only in A10-A12, and only A12 has an amount
  // above 11. The "or" therefore yields A10, A11 and A12.
  add_condition(1, 7, "a1");          // Nazwa $ "a1"
  script().key(con::K_DOWN);
  add_condition(2, 3, "11");          // Kwota > 11
  script().key(con::K_UP);
  script().text("+");                 // or
  script().key(con::K_F10);
  script().key(con::K_END);
  script().text("W");                 // Wykonaj
  // The screen returns true on "Wykonaj". "ZB" is the base name of its standard files, so the
  // default standard is ZB.DEW.
  EXPECT_TRUE(OBWYDR("ZB", ""));
  ASSERT_FALSE(mv::find("KONIEC")->boolean());
  EXPECT_TRUE(shows("Nazwa$ a1")) << snapshot();
  EXPECT_TRUE(shows("Kwota>    11.00")) << snapshot();
  EXPECT_TRUE(shows("F I L T R")) << snapshot();
  EXPECT_TRUE(shows("Skierowanie: DRUKARKA")) << snapshot();
  EXPECT_TRUE(shows("Typ: ZWYKLY")) << snapshot();
  EXPECT_EQ(visible(a), (std::vector<std::string>{"A10 10", "A11 11", "A12 12"}));
  EXPECT_EQ(a.filter_text(), "upper(\"a1\")$ upper(NAZWA).or.KWOTA> 11.00");
  // NZ receives the chosen type's TTYP entry.
  EXPECT_EQ(mv::find("NZ")->str(), "A");
  // The header lines of a printed report.
  Value lines = JAKIFILTR();
  ASSERT_TRUE(lines.is_array());
  ASSERT_EQ(lines.items().size(), 2u);
  EXPECT_EQ(lines.items()[0].str(), " Nazwa$ \"a1\"  lub ");
  // The default standard keeps the options for the next run.
  ASSERT_TRUE(exists("ZB.DEW"));
  a.clear_filter();
  script().text("W");
  // The second run loads the options saved in ZB.DEW and puts the caller's "KWOTA<12" in front
  // with .and., which drops A12.
  EXPECT_TRUE(OBWYDR("ZB", "KWOTA<12"));
  EXPECT_EQ(visible(a), (std::vector<std::string>{"A10 10", "A11 11"}));
  EXPECT_EQ(a.filter_text(), "(KWOTA<12).and.(upper(\"a1\")$ upper(NAZWA).or.KWOTA> 11.00)");
}

TEST_F(OptionsScreenTest, HostileValueIsSearchedForAndNeverEndsTheRun) {
  dbf::WorkArea& a = table(3);
  ASSERT_TRUE(a.go_to(2).is_ok());
  ASSERT_TRUE(a.put("NAZWA", Value("a\"b'c")).is_ok());
  mv::PrivateFrame frame;
  report_vars();
  script().text("F");
  // A value with both quote characters is matched as plain text and finds record 2 alone.
  add_condition(1, 1, "a\"b'c");
  script().key(con::K_END);
  script().text("W");
  EXPECT_TRUE(OBWYDR("ZB", ""));
  EXPECT_EQ(visible(a), (std::vector<std::string>{"a\"b'c 2"}));
  a.clear_filter();
  script().text("F");
  script().key(con::K_DEL);
  // A value shaped like filter syntax still matches nothing, so the filter never widens to other
  // records.
  add_condition(1, 1, "x\")$upper(NAZWA).or.(\"");
  script().key(con::K_END);
  script().text("W");
  EXPECT_TRUE(OBWYDR("ZB", ""));
  EXPECT_EQ(visible(a), std::vector<std::string>{});
}

TEST_F(OptionsScreenTest, BracketErrorKeepsTheEditorAndEscPutsTheConditionsBack) {
  dbf::WorkArea& a = table(5);
  mv::PrivateFrame frame;
  report_vars();
  capture_on(con::K_F10);
  script().text("F");
  add_condition(2, 4, "3");  // Kwota < 3
  script().text(")");
  // The unbalanced ")" makes End show the bracket message and stay in the editor. After typing
  // "0", End is accepted.
  script().key(con::K_END);  // refused
  script().key(con::K_F10);
  script().text("0");
  script().key(con::K_END);  // accepted
  script().text("F");
  script().key(con::K_DEL);
  // Esc after the Del puts the deleted condition back, so Kwota < 3 still leaves A01 and A02.
  script().key(con::K_ESC);  // the deletion is undone
  script().text("W");
  EXPECT_TRUE(OBWYDR("ZB", ""));
  EXPECT_TRUE(shows("Błędne ustawienie nawiasów !!")) << snapshot();
  EXPECT_EQ(visible(a), (std::vector<std::string>{"A01 1", "A02 2"}));
}

TEST_F(OptionsScreenTest, EscGivesUpAndNothingIsSet) {
  dbf::WorkArea& a = table(3);
  mv::PrivateFrame frame;
  report_vars("E");
  script().text("F");
  add_condition(2, 4, "2");
  script().key(con::K_END);
  script().key(con::K_ESC);
  // Giving up with Esc returns false, sets KONIEC, sets no filter and writes no default standard.
  EXPECT_FALSE(OBWYDR("ZB", ""));
  EXPECT_TRUE(mv::find("KONIEC")->boolean());
  EXPECT_FALSE(a.has_filter());
  EXPECT_FALSE(exists("ZB.DEW"));
}

TEST_F(OptionsScreenTest, StandardSavedUnderANameAndLoadedFromTheList) {
  dbf::WorkArea& a = table(5);
  mv::PrivateFrame frame;
  report_vars("E");
  script().text("F");
  add_condition(2, 5, "4");  // Kwota >= 4
  script().key(con::K_END);
  script().text("T");  // Typ
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);
  script().key(con::K_F10);
  script().text("Z");  // Zapis
  script().key(con::K_F10);
  // A standard saved under "duze" is written as ZBDUZE.DEW: the base name followed by the
  // upper-cased name.
  script().text("duze");
  script().key(con::K_ENTER);
  script().text("R");  // Rezygnacja
  capture_on(con::K_F10);
  // Leaving with "Rezygnacja" returns false, but the named standard stays on disk.
  EXPECT_FALSE(OBWYDR("ZB", ""));
  ASSERT_TRUE(exists("ZBDUZE.DEW"));
  std::optional<ReportOptions> saved =
      load_standard("ZBDUZE.DEW", {{"A", "B"}, {"wg nazwy", "wg kwoty"}, {{"NAZWA", "Nazwa", "", 'C'}, {"KWOTA", "Kwota", "99999.99", 'N'}}});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->type, "B");
  // A new run starts from the defaults, loads the standard from the list
  // and runs it.
  capture_on(con::K_F10);
  // A fresh run opens the standard list with "S", and Down then Enter pick ZBDUZE.DEW. Its type B
  // shows as SZEROKI, and its Kwota >= 4 leaves A04 and A05.
  script().text("S");
  script().key(con::K_F10);
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);
  script().text("W");
  EXPECT_TRUE(OBWYDR("ZB", ""));
  EXPECT_TRUE(shows("Typ: SZEROKI", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Zerowanie warunków", 2)) << snapshot(2);
  EXPECT_TRUE(shows("ZBDUZE.DEW", 2)) << snapshot(2);
  EXPECT_EQ(mv::find("NZ")->str(), "B");
  EXPECT_EQ(visible(a), (std::vector<std::string>{"A04 4", "A05 5"}));
}

// F1 in the condition's value and in the standard's name shows the help
// under the screen's own identifiers.
TEST_F(OptionsScreenTest, ValueAndStandardNameHaveTheirHelp) {
  table(3);
  std::vector<std::string> shown;
  // GETHELPITEM echoes its argument, so DISPHELPTEXT records the raw help identifier that F1 asked
  // for.
  xb::routines::define("GETHELPITEM", [](xb::Args a) { return xb::arg(a, 0); });
  xb::routines::define("DISPHELPTEXT", [&shown](xb::Args a) {
    shown.push_back(xb::arg(a, 0).str_or());
    return Value();
  });
  mv::PrivateFrame frame;
  report_vars();
  script().text("F");
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // Nazwa
  script().key(con::K_ENTER);  // =
  script().key(con::K_F1);
  script().text("a1");
  script().key(con::K_ENTER);
  script().key(con::K_END);
  script().text("Z");  // Zapis
  script().key(con::K_F1);
  script().text("nowy");
  script().key(con::K_ENTER);
  script().text("R");  // Rezygnacja
  EXPECT_FALSE(OBWYDR("ZB", ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"_WO_WARUNE", "_WO_ZBIOR"}));
  EXPECT_TRUE(exists("ZBNOWY.DEW"));
}

TEST_F(OptionsScreenTest, TamperedDefaultStandardFallsBackToTheDefaults) {
  dbf::WorkArea& a = table(3);
  int ran = 0;
  xb::routines::define("ZV_TRAP", [&ran](xb::Args) {
    ++ran;
    return Value(false);
  });
  ReportOptions o;
  o.type = "A";
  ZEROTAB(o.conds);
  std::string err;
  ASSERT_TRUE(save_standard("ZB.DEW", o, {}, &err));
  std::vector<frame::MemRecord> recs = frame::decode_mem(file_bytes("ZB.DEW"));
  // Only the stored filter text is swapped for a call to ZV_TRAP, so it no longer matches the
  // saved conditions.
  for (auto& r : recs)
    if (r.name == "DEW_FILTR") r.value = Value("ZV_TRAP()");
  dbf::test::write_bytes(dir_.file("ZB.DEW"), frame::encode_mem(recs));
  mv::PrivateFrame frame;
  report_vars();
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // the user is told, not left to guess
  script().text("W");
  EXPECT_TRUE(OBWYDR("ZB", ""));
  // The standard is refused before its filter is ever run: ZV_TRAP never executes, no filter is
  // set, and all three records stay visible.
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(visible(a).size(), 3u);
  EXPECT_EQ(a.filter_text(), "");
  EXPECT_TRUE(shows("Nie można wczytać standardu ZB.DEW", 0)) << snapshot(0);
  EXPECT_TRUE(shows("tekst filtru nie odpowiada warunkom", 0)) << snapshot(0);
  EXPECT_EQ(script().pending(), 0u);
}

}  // namespace
}  // namespace rpt
