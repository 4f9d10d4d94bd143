// Colours, header, status line, progress boxes and regions.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

#include "platform/memory.h"
#include "ui/colors.h"
#include "ui/progress.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace ui {
namespace {

using xb::pl;
using xb::Value;

// The base fixture installs the headless console, resets the colour slots to their defaults and
// rebuilds the colour variables before each test, so every case here starts from the default
// palette.
class ScreenTest : public testing::UiTest {};

// The slot columns are 1-based, while ColorSlots is indexed from 0, so slot3 is s[2] and slot5 is
// s[4]. Empty text and a line of only seven fields both keep the defaults. With several lines, the
// values come from the eight-field line.
TEST_F(ScreenTest, ColorCfgParsing) {
  struct Case {
    const char* text;
    const char* slot3;
    const char* slot5;
  } cases[] = {
      {"", "W+/N", "B+/W"},
      {"W/B, W/B, W/B, W/B, W/B, W/B, W/B,\r\n", "W+/N", "B+/W"},                // seven fields
      {"W/B, W/B, GR/N, W/B, , W/B, W/B, W/B, \r\n\x1A", "GR/N", "B+/W"},      // empty fifth keeps default
      {"W/B, W/B, GR/N, W/B, R/W, W/B, W/B, W/B,\r\nN/N, N/N\r\n", "GR/N", "R/W"},  // last 8-field line
      {"W/B, W/B, N/W, N/W, W/B, W/B, W/B, W/B,", "W+/W", "W/B"},              // 3 and 4 both N/W
  };
  // SCOPED_TRACE labels each failure with the text that was parsed, so a broken case can be told
  // apart from the others.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    ColorSlots s = parse_color_cfg(tc.text);
    EXPECT_EQ(s[2], tc.slot3);
    EXPECT_EQ(s[4], tc.slot5);
  }
  // The formatter writes the eight slots each followed by ", ", then CR LF and a 0x1A byte. This
  // is the same layout the third case gives to the parser.
  EXPECT_EQ(format_color_cfg(default_color_slots()),
            "N+/W*, B+/W*, W+/N, N/BG*, B+/W, B/GR*, N/W, B+/W, \r\n\x1A");
}

TEST_F(ScreenTest, ColorVariablesAndSetters) {
  // color_var reads the five-part strings that build_color_variables made from the default slots
  // in the fixture.
  EXPECT_EQ(color_var("C_S"), "N+/W*, W+/N, N/N, N/N, N/BG*");
  EXPECT_EQ(color_var("C_I"), "N/BG*, N+/W*, N/N, N/N, N+/W*");
  EXPECT_EQ(color_var("C_R1"), "N/W, W+/N, N/N, N/N, N/BG*");
  EXPECT_EQ(COLORGET(), "N/BG*, W+/N");
  std::string before = con().color();
  // KOLORUW is called through the routine registry. It returns the colour that was current before
  // the call and leaves the console using the C_K colours.
  Value old = xb::routines::call("KOLORUW");
  EXPECT_EQ(old.str(), before);
  EXPECT_EQ(con().colors(), con::ColorSpec::parse(color_var("C_K")));
}

// The arguments are row 5, column 10, total 100 and 50 done. Cells from column 10 up to 10+25
// carry the C_I1 attribute and the cells from 10+26 carry C_S, so the filled half ends at the 26th
// cell. The percentage is written in the middle of the bar.
TEST_F(ScreenTest, ProgressBarHalfDone) {
  draw_bar(5, 10, 100, 50);
  std::string row = rows(5, 5)[0];
  EXPECT_EQ(row.substr(10), "░░░░░░░░░░░░░░░░░░░░░░░░░50%░░░░░░░░░░░░░░░░░░░░░░░░░");
  con::Attr active = color_attr("C_I1"), rest = color_attr("C_S");
  EXPECT_EQ(con().attr_at(5, 10 + 25), active);
  EXPECT_EQ(con().attr_at(5, 10 + 26), rest);
  // A total of 0 still draws an empty bar labelled "0%", and the zero total does not stop it from
  // drawing.
  draw_bar(6, 10, 0, 5);  // no total: empty bar
  EXPECT_NE(rows(6, 6)[0].find("0%"), std::string::npos);
}

TEST_F(ScreenTest, ProgressBoxKeepsColour) {
  std::string before = con().color();
  ODOMETER1("Indeksowanie", "KSO", 10, 5, true);
  EXPECT_EQ(con().color(), before);
  std::string screen = con().screen_text();
  size_t title = screen.find("Indeksowanie ");
  ASSERT_NE(title, std::string::npos);
  // The spinner advances one step per call: two calls show two steps.
  char first = screen[title + 13];
  EXPECT_NE(std::string("|/-\\").find(first), std::string::npos);
  ODOMETER1("Indeksowanie", "KSO", 10, 6, true);
  std::string again = con().screen_text();
  EXPECT_NE(again[again.find("Indeksowanie ") + 13], first);
  EXPECT_NE(screen.find("╔"), std::string::npos);
  EXPECT_NE(screen.find("50%"), std::string::npos);
}

TEST_F(ScreenTest, ScrollBar) {
  // With 10 items in the 10 rows from 0 to 9, everything fits. Nothing is drawn at column 79, and
  // rows() drops trailing blanks, so every row stays shorter than 79.
  VSCROLLBAR(0, 79, 9, 10, 1, 0);  // fits: blank
  for (const std::string& r : rows(0, 9)) EXPECT_LT(r.size(), 79u);
  // With 30 items the bar is drawn, with « on its top row and » on its bottom row.
  VSCROLLBAR(0, 79, 9, 30, 15, 4);
  std::vector<std::string> r = rows(0, 9);
  EXPECT_EQ(r[0].substr(79), "«");
  EXPECT_EQ(r[9].substr(79), "»");
  // When the current item is the first, the "*" marker sits on the top row of the bar.
  VSCROLLBAR(0, 79, 9, 30, 1, 0);
  EXPECT_EQ(rows(0, 0)[0].substr(79), "*");
}

TEST_F(ScreenTest, RegionsSaveAndRestore) {
  con().write_at(2, 2, "abc");
  // The saved region is row 2, columns 2 to 4, which is exactly where "abc" was written. Restoring
  // it puts "abc" back over "xyz".
  Value saved = SSCREEN(2, 2, 2, 4);
  con().write_at(2, 2, "xyz");
  EXPECT_TRUE(RSCREEN(saved));
  EXPECT_EQ(rows(2, 2)[0], "  abc");
  // Both a text that is not a saved region and an empty value still make RSCREEN return true.
  EXPECT_TRUE(RSCREEN(Value("junk")));
  EXPECT_TRUE(RSCREEN(Value()));
}

// GCFGNSS and SETDRVRPAR are replaced by fakes. Argument 2 of SETDRVRPAR gives the data-set name,
// and any other argument gives the branch name.
TEST_F(ScreenTest, HeaderRows) {
  xb::memvar::make_public("S");
  xb::memvar::assign("S", Value("FK"));
  xb::routines::define("GCFGNSS", [](xb::Args) { return Value("VAZODID"); });
  xb::routines::define("SETDRVRPAR", [](xb::Args a) {
    return xb::arg(a, 0).num() == 2 ? Value("Firma  Testowa") : Value("Centrala");
  });
  RAMA0("TYTUL", Value("2024/05"));
  std::vector<std::string> r = rows(0, 1);
  EXPECT_EQ(r[0].substr(0, 16), "VAZODID 2024/05 ");
  EXPECT_EQ(r[0].size(), 80u);
  // The value of S is right-aligned at the end of the 80-column row 0.
  EXPECT_EQ(r[0].substr(78), "FK");
  EXPECT_NE(r[0].find("TYTUL"), std::string::npos);
  // The double blank in "Firma  Testowa" is shown as one blank. Widths are counted in characters,
  // so the row is 27 + 36 + 17 = 80 columns.
  EXPECT_EQ(r[1], "Zestaw danych:Firma Testowa" + std::string(80 - 27 - 17, ' ') + " Oddział:Centrala");
  EXPECT_EQ(xb::memvar::find("MW_LINIA")->num(), 2);
  // Both fakes are redefined to return an empty value, so that later tests in the binary do not
  // get these names.
  xb::routines::define("GCFGNSS", [](xb::Args) { return Value(); });
  xb::routines::define("SETDRVRPAR", [](xb::Args) { return Value(); });
}

// S starts row 1. SUKS_FORMA follows it directly, and SUKS_KONTAKT is right-aligned to column 79.
// For example, "ZEVA Sp. z o.o." (15 characters) plus 40 blanks plus the 25-character contact
// makes 80 columns.
TEST_F(ScreenTest, MakersLine) {
  xb::memvar::make_public("S");
  xb::memvar::assign("S", Value("ZEVA"));
  // The old text is written on row 1 first, so each case also shows that SUKS replaces the whole
  // row.
  con().write_at(1, 0, "stare");
  struct Case {
    std::map<std::string, Value> settings;
    std::string row;
  } cases[] = {
      {{}, "ZEVA"},  // neither setting given: both empty
      {{{"SUKS_FORMA", Value(" Sp. z o.o.")}, {"SUKS_KONTAKT", Value(pl("Kraków, tel. 12 345 67 89"))}},
       "ZEVA Sp. z o.o." + std::string(80 - 15 - 25, ' ') + "Kraków, tel. 12 345 67 89"},
      {{{"SUKS_FORMA", Value(7)}, {"SUKS_KONTAKT", Value("Opole")}}, "ZEVA" + std::string(80 - 4 - 5, ' ') + "Opole"},
      // As a settings file keeps it, without the blank at its edge.
      {{{"SUKS_FORMA", Value("sp. z o.o.")}}, "ZEVA sp. z o.o."},
  };
  for (const Case& c : cases) {
    // The map is copied so that the registered lambda owns its own settings after the loop moves
    // on to the next case.
    std::map<std::string, Value> settings = c.settings;
    xb::routines::define("GETPARVAL", [settings](xb::Args a) {
      auto it = settings.find(xb::arg(a, 0).str_or());
      return it == settings.end() ? Value() : it->second;
    });
    SUKS();
    EXPECT_EQ(rows(1, 1)[0], c.row);
    // Column 79 has the C_K attribute in every case, even when no text reaches it.
    EXPECT_EQ(con().attr_at(1, 79), color_attr("C_K"));
  }
  // GETPARVAL is reset so that the last case's fake does not stay registered.
  xb::routines::define("GETPARVAL", [](xb::Args) { return Value(); });
}

TEST_F(ScreenTest, RightTextShowsTheFreeMemory) {
  xb::memvar::make_public("S") = Value("QZ-ZEVA-2024");
  xb::memvar::make_public("MEMMEMO") = Value(true);
  std::optional<plat::MemoryFigures> m = plat::memory_figures();
  std::string text = right_text();
  // Without memory figures from the platform, right_text falls back to the value of S.
  if (!m) {
    EXPECT_EQ(text, "QZ-ZEVA-2024");
    return;
  }
  ASSERT_TRUE(std::regex_match(text, std::regex(" *[0-9]+k"))) << text;
  EXPECT_GE(text.size(), 12u);  // padded to the length of S, never cut
  // The figure moves with the machine; it stays within a tenth of a fresh one.
  double shown = std::stod(text.substr(text.find_first_not_of(' ')));
  // Free memory changes between readings, so a second reading only has to be within a tenth of the
  // first one.
  EXPECT_NEAR(shown, double(plat::memory_figures()->available_kb), 0.1 * double(m->available_kb));
}

TEST_F(ScreenTest, FramedWarningWaitsAndRestores) {
  con().write_at(11, 0, "pod spodem");
  double t0 = con().now();
  KOMUWAGA(-1, "U W A G A  !!!", 2);
  // The console clock has moved exactly 2.0 seconds, which is the wait given as the third
  // argument.
  EXPECT_NEAR(con().now() - t0, 2.0, 1e-9);
  // While it waited the display showed the warning between two rules.
  std::string shown = script().shown().text();
  EXPECT_NE(shown.find("U W A G A  !!!"), std::string::npos);
  EXPECT_NE(shown.find("────────"), std::string::npos);
  // Once the warning is gone, row 11 shows the text that was there before it.
  EXPECT_EQ(rows(11, 11)[0], "pod spodem");
}

TEST_F(ScreenTest, StatusLine) {
  KOMENT("Czekaj");
  // The 6-character text is centred on row 24: (80 - 6) / 2 = 37 blanks come first, and the cursor
  // is left at column 43, right after the text.
  EXPECT_EQ(rows(24, 24)[0], std::string(37, ' ') + "Czekaj");
  EXPECT_EQ(con().col(), 43);
  script().key('a');
  CZEKAJ("Koniec");
  EXPECT_EQ(rows(24, 24)[0], "");  // blanked after the key
  std::string answer = "T";
  script().key('x');
  script().key('n');
  // The answer starts as "T". With the keys x and then n queued, the value stored is the
  // upper-case "N".
  UWAGA("Usunąć?", false, &answer);
  EXPECT_EQ(answer, "N");
}

// A text argument is centred by its length and a number is taken as the length itself. For
// example, (80 - 3) / 2 = 38 for "abc". A length of 79 or more gives 0, and a negative length
// gives 40, the same as an empty text.
TEST_F(ScreenTest, NcenterByNameCentresTheTextOrItsLength) {
  struct Case {
    Value arg;
    int column;
  } cases[] = {
      {Value("Czekaj"), 37}, {Value("abc"), 38}, {Value(""), 40}, {Value(10), 35},
      {Value(std::string(79, 'x')), 0}, {Value(std::string(120, 'x')), 0}, {Value(-5), 40},
  };
  for (const Case& c : cases) {
    // The trace shows a text argument as it is, and a number as its digits, cut to 10 characters.
    SCOPED_TRACE(c.arg.str_or(std::to_string(c.arg.num_or(0))).substr(0, 10));
    std::vector<Value> args = {c.arg};
    // num_or(-1) makes a result that is not a number fail against every expected column.
    EXPECT_EQ(xb::routines::call("NCENTER", xb::Args(args.data(), args.size())).num_or(-1), c.column);
  }
}

}  // namespace
}  // namespace ui
