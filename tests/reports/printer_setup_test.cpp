// The printer setup dialogs: the margin assistant's arithmetic, the margin
// warning and its three answers, the dot-matrix dialog's bounds, the main
// dialog without printers, with Esc and with "Zapisz", the test form
// missing, and the test page on the virtual dot-matrix printer (byte for
// byte) and on a page printer (its PDF job read back by poppler).
#include "reports/printer_setup.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/cups_server.h"
#include "dbf/test_util.h"
#include "frame/mem_file.h"
#include "reports/devices/save_dialog.h"
#include "reports/pdf_readers.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/recording_spooler.h"
#include "reports/report_fixture.h"
#include "reports/router.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;

// Builds a full record from a one-item array and sets items 10 (list name), 11 (default flag) and
// 21 (type). In this file type 0 is a page printer, 1 a dot-matrix printer whose driver name goes
// in item 1, and 2 the PDF emulator.
Value record(const std::string& name, bool dflt, int type) {
  Value r = complete_record(Value::array({Value(name)}));
  r.items()[10] = Value(name);
  r.items()[11] = Value(dflt);
  r.items()[21] = Value(type);
  return r;
}

// A device-context printer object that only answers its page geometry.
class GeometryPrinter : public PrinterObject {
 public:
  // Gives a fixed Geometry and remembers the last margins passed to set_margins_mm. Every other
  // member is a no-op or a constant, such as row 0 and last row 65.
  explicit GeometryPrinter(Geometry g) : g_(g) {}
  Kind kind() const override { return Kind::kDeviceContext; }
  const std::string& name() const override { return name_; }
  int charset() const override { return 238; }
  void text(std::string_view) override {}
  void new_line() override {}
  void new_page() override {}
  void set_pos(int, int) override {}
  int row() const override { return 0; }
  int col() const override { return 0; }
  int last_row() const override { return 65; }
  std::optional<Geometry> geometry() const override { return g_; }
  void set_margins_mm(const Margins& m) override { set_ = m; }
  // The margins from the latest set_margins_mm call, all zero until one is made.
  Margins set_{};

 private:
  Geometry g_;
  std::string name_ = "HP";
};

// Each scripted F10 marks the point where a screen snapshot is stored. shows(text, n) then
// searches the n-th snapshot, counting F10 presses in order.
class PrinterSetupTest : public testing::ReportTest {
 protected:
  PrinterSetupTest() {
    xb::memvar::make_public("DIRINST") = Value(dir_.path() + "/");
    capture_on(con::K_F10);
  }
  // WINENDPRN runs before the local printer is cleared. The list is cleared and then saved, so the
  // stored list the next test loads is empty.
  ~PrinterSetupTest() override {
    WINENDPRN();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
    spooler_factory() = nullptr;
    save_file_dialog() = nullptr;
    printer_list().clear();
    save_printer_list();
    installed_printers().clear();
    current_printer_name().clear();
    xb::memvar::release("DIRINST");
  }
  // Queues the keys in the order given, ahead of the call that reads them.
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) script().key(k);
  }
  // One EPSON driver row with six labels ending at 20 CPI, so there is no bold code. Its numbers
  // are decimal bytes: 18, 27 77, 15 and 27 77 15 become the "\x12", "\x1bM", "\x0f" and
  // "\x1bM\x0f" pitch codes the dot-matrix test page expects.
  void driver_file() {
    dbf::test::write_bytes(dir_.file("PRINTERS.CFG"),
                           "0,0,0,0,1,2,3,4,5,6\r\n"
                           "Nowy wiersz,Nowa strona,10 CPI,12 CPI,17 CPI,20 CPI\r\n"
                           "EPSON, Epson LQ, 27 64, 27 64, 13 10, 12 13, 18, 27 77, 15, 27 77 15\r\n");
  }
};

TEST(MarginAssistant, SuggestedMarginsFromWhatWasPrinted) {
  // 300 dpi, characters 30 pixels wide (83 columns), lines 100 pixels high
  // (33 lines).
  PrinterObject::Geometry g;
  // At 300 dpi one column is 30/300 inch = 2.54 mm and one line is 100/300 inch, about 8.47 mm.
  g.char_width = 30;
  g.line_height = 100;
  g.ppi_x = g.ppi_y = 300;
  g.print_width = 2490;
  g.print_height = 3300;
  // The four seen values are the first and last column and the first and last line that printed.
  // Cells lost are first minus one and the total minus last. In the first case that is 1 column
  // left, 3 right (83 - 80), 1 line top and 0 bottom.
  struct Case {
    MarginsSeen seen;
    std::vector<int> mm;
  } cases[] = {
      {{2, 80, 2, 33}, {3, 8, 9, 0}},        // 2.54 -> 3, 7.62 -> 8, 8.47 -> 9
      {{1, 83, 1, 33}, {0, 0, 0, 0}},        // everything printed
      {{11, 73, 4, 30}, {26, 26, 26, 26}},   // an inch of cells each side: 25.4 -> 26
  };
  // The left column is streamed so a failing case can be told apart.
  for (const Case& tc : cases)
    EXPECT_EQ(suggested_margins(g, tc.seen), tc.mm) << tc.seen.left_col;
}

// One side gives the singular sentence. Several sides give the plural one, with their names joined
// by commas in the order of the letters. No sides gives an empty string.
TEST(MarginCheck, WarningTextForOneOrSeveralSides) {
  struct Case {
    const char* sides;
    const char* text;
  } cases[] = {
      {"L", "Margines lewy może leżeć poza obszarem drukowania."},
      {"T", "Margines górny może leżeć poza obszarem drukowania."},
      {"LT", "Marginesy lewy, górny mogą leżeć poza obszarem drukowania."},
      {"LRTB", "Marginesy lewy, prawy, górny, dolny mogą leżeć poza obszarem drukowania."},
      {"", ""},
  };
  for (const Case& tc : cases) EXPECT_EQ(margin_warning(tc.sides), pl(tc.text)) << tc.sides;
}

// Item 22 is the left margin, 23 right, 24 top and 25 bottom. A side is outside when its margin is
// below the device's least margin rounded up to whole millimetres.
TEST_F(PrinterSetupTest, MarginCheckAnswers) {
  PrinterObject::Geometry g;
  g.least_mm = {4.2, 5, 4.2, 5};  // a device margin of 4.2 mm counts as 5
  GeometryPrinter p(g);
  auto with_margins = [](int l, int r, int t, int b) {
    Value rec = record("HP", true, 0);
    rec.items()[22] = Value(l);
    rec.items()[23] = Value(r);
    rec.items()[24] = Value(t);
    rec.items()[25] = Value(b);
    return rec;
  };
  // 4 < 5 on the left only. Right 10 and top and bottom 5 reach their rounded limits of 5.
  EXPECT_EQ(sides_outside(with_margins(4, 10, 5, 5), g, "LRTB"), "L");
  // The third argument limits which sides are checked, so L and T are not reported even though
  // they are also 4.
  EXPECT_EQ(sides_outside(with_margins(4, 4, 4, 4), g, "RB"), "RB");
  EXPECT_EQ(sides_outside(with_margins(5, 5, 5, 5), g, "LRTB"), "");

  struct Case {
    int button;  // 1 Powrót, 2 Domyślny, 3 Zatwierdź
    bool answer;
    std::vector<int> margins;
  } cases[] = {{1, false, {8, 8, 8, 8}}, {2, true, {5, 5, 5, 5}}, {3, true, {4, 10, 3, 10}}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.button);
    const Value before = with_margins(8, 8, 8, 8);
    Value rec = with_margins(4, 10, 3, 10);
    snapshots_.clear();
    script().key(con::K_F10);
    // "Zatwierdź" is preselected.
    for (int i = 3; i > tc.button; --i) script().key(con::K_LEFT);
    script().key(con::K_ENTER);
    EXPECT_EQ(check_margins(rec, p, "LRTB", true, before), tc.answer);
    EXPECT_TRUE(shows("Marginesy lewy, górny mogą leżeć poza obszarem drukowania.")) << snapshot(0);
    EXPECT_TRUE(shows("Powrót") && shows("Domyślny") && shows("Zatwierdź")) << snapshot(0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rec.items()[22 + i].num_or(-1), tc.margins[i]) << i;
  }
  // Without the warning flag nothing is asked and the answer is true.
  Value rec = with_margins(0, 0, 0, 0);
  // The fourth argument off: nothing is shown and no scripted key is used.
  EXPECT_TRUE(check_margins(rec, p, "LRTB", false, rec));
  EXPECT_EQ(script().pending(), 0u);
}

// The empty list gives the first message, which is answered with Esc. A second message about
// installed printers follows and is confirmed with Enter; WINPRNSET then returns 1.
TEST_F(PrinterSetupTest, NoPrintersDefined) {
  printer_list().clear();
  script().key(con::K_F10);
  script().key(con::K_ESC);  // "Rezygnacja"
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_EQ(WINPRNSET(1), 1);
  EXPECT_TRUE(shows("Brak zdefiniowanych drukarek.", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Przepisz z Windows", 0) && shows("Rezygnacja", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Brak zainstalowanych drukarek", 1)) << snapshot(1);
}

// The test form is looked for in the DIRINST folder under the name "{frmtest.DBF". When it is
// absent, the message gives the full path and the call fails.
TEST_F(PrinterSetupTest, MissingTestForm) {
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WINTSTFRM());
  EXPECT_TRUE(shows("Brak testowego formularza " + dir_.path() + "/{frmtest.DBF")) << snapshot(0);
}

}  // namespace
}  // namespace rpt

namespace rpt {
namespace {

class TestPageTest : public PrinterSetupTest {
 protected:
  TestPageTest() {
    driver_file();
    install_printer_system(fixed_printer_system({"Drukarka wirtualna"}, "Drukarka wirtualna"));
    save_file_dialog() = [this](const SaveFileRequest&) { return dir_.file("test"); };
    xb::routines::define(std::string(xb::rn::USER_IDENT), [](xb::Args) { return Value("JAN"); });
    ::setenv("COMPUTERNAME", "STACJA1", 1);
  }
  // Runs before the PrinterSetupTest destructor, so the variable is gone before the shared
  // clean-up.
  ~TestPageTest() override { ::unsetenv("COMPUTERNAME"); }
};

// Builds a column ruler in two lines joined by CRLF, with no CRLF at the end. The tens line shows
// a digit only at multiples of ten; the units line shows every column's last digit. For width 12
// this gives "         1  " over "123456789012".
std::string ruler(int width) {
  std::string tens, units;
  for (int c = 1; c <= width; ++c) {
    tens += c % 10 == 0 ? char('0' + (c / 10) % 10) : ' ';
    units += char('0' + c % 10);
  }
  return tens + "\r\n" + units;
}

// A computer name set in a UTF-8 environment prints in the printer's code
// page like every other Polish letter of the page.
TEST_F(TestPageTest, ComputerNameFromAUtf8EnvironmentPrintsInCp852) {
  ::setenv("COMPUTERNAME", "ŁÓDŹ", 1);
  // Item 1 names the driver, so the test page goes through the EPSON codes to test.TXT.
  Value r = record("Drukarka wirtualna", true, 1);
  r.items()[1] = Value("EPSON");
  r.items()[13] = Value(255);  // code page 852
  current_printer() = r;
  current_printer_name() = "Drukarka wirtualna";
  ASSERT_TRUE(WINTSTRPT());
  // The failure message shows the first 200 bytes turned back into UTF-8 so they can be read.
  const std::string got = file_bytes("test.TXT");
  EXPECT_NE(got.find(pl(", użytkownik: JAN, stanowisko: ŁÓDŹ") + "\r\n"), std::string::npos)
      << xb::cp852_to_utf8(got.substr(0, 200));
}

// Items 1, 2 and 13 give the driver, the page length and the code page. The expected text is built
// from the top, one numbered line per row, up to row 050.
TEST_F(TestPageTest, DotMatrixTestPageOnTheVirtualPrinterByteForByte) {
  Value r = record("Drukarka wirtualna", true, 1);
  r.items()[1] = Value("EPSON");
  r.items()[2] = Value(50);    // page length
  r.items()[13] = Value(255);  // code page 852
  current_printer() = r;
  current_printer_name() = "Drukarka wirtualna";
  ASSERT_TRUE(WINTSTRPT());
  const std::string eq80(80, '=');
  std::string expected = "\x1b@" + pl("Początek testu") + "\r\n" +
                         "002) Data i godzina: 26.12.14 12:34:56\r\n" +
                         "003) Drukarka: Drukarka wirtualna" + pl(", użytkownik: JAN, stanowisko: STACJA1") + "\r\n" +
                         pl("004) Zestaw znaków: CP 852") + "\r\n" +
                         "005)      Czcionka: Courier New CE\r\n" +
                         pl("006)      Wielkość: 14") + "\r\n" +
                         pl("007)     Szerokość: 10") + "\r\n" +
                         "008) \r\n"
                         "009) Sterownik: EPSON\r\n"
                         "\x12" "010) wydruk w trybie 10 CPI\r\n"
                         "\x1bM" "011) wydruk w trybie 12 CPI\r\n"
                         "\x0f" "012) wydruk w trybie 17 CPI\r\n"
                         "\x1bM\x0f" "013) wydruk w trybie 20 CPI\x12\r\n" +
                         pl("014) Wyliczona maksymalna szerokość strony:  80") + "\r\n" +
                         pl("015)  Wyliczona maksymalna wysokość strony:  50") + "\r\n" +
                         pl("016)  Poniżej widoczna jest szerokość strony dla zdefiniowanych parametrów") + "\r\n" +
                         ruler(80) + "\r\n" + eq80 + "\r\n";
  // The widths are eight inches at each pitch: 8 x 10 = 80, 8 x 12 = 96, 8 x 17 = 136 and 8 x 20 =
  // 160.
  const char* codes[4] = {"\x12", "\x1bM", "\x0f", "\x1bM\x0f"};
  const int widths[4] = {80, 96, 136, 160};
  const int cpi[4] = {10, 12, 17, 20};
  for (int i = 0; i < 4; ++i) {
    char num[8];
    // Each section fills four rows (heading, two ruler rows and the '=' row), so the sections
    // start at 020, 024, 028 and 032. Rows 016 to 019 before them hold the heading, the 80-column
    // ruler and its '=' row.
    std::snprintf(num, sizeof num, "%03d) ", 20 + 4 * i);
    expected += codes[i] + std::string(num) + pl(" Szerokość strony dla trybu ") + std::to_string(cpi[i]) + " CPI\r\n" +
                ruler(widths[i]) + "\r\n" + std::string(size_t(widths[i]), '=') + (i == 3 ? "\x12" : "") + "\r\n";
  }
  // Rows 036 and 037 are numbered and blank. Rows 038 to 043 hold the unnumbered Polish-letter and
  // alignment table, which still counts toward the page, so numbering resumes at 044.
  expected += "036) \r\n037) \r\n" + eq80 + "\r\n" + pl(" Polskie czcionki, tabulacja i wyrównanie") + "\r\n" +
              std::string(40, '=') + "\r\n" + pl("|ąćęłńóśżź   |ĄĆĘŁŃÓŚŻŹ   |01234567890 |") + "\r\n" +
              "| 123.123,123|     123,123|       0,123|\r\n" + std::string(40, '=') + "\r\n";
  for (int row = 44; row < 50; ++row) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d) ", row);
    expected += std::string(num) + "\r\n";
  }
  // The page closes with a return to 10 CPI, the driver's reset code, a form feed and a bare CR,
  // with no CRLF after the last row.
  expected += "050) Koniec testu\x12\x1b@\f\r";
  const std::string got = file_bytes("test.TXT");
  EXPECT_EQ(got, expected);
  // The dialog's record is left as the user set it, the printer released.
  EXPECT_EQ(PRNCONFGET(3).num_or(0), 50);
  // The test page releases its printer object and turns plain output off again.
  EXPECT_EQ(GETDEFPRINTER(), nullptr);
  EXPECT_FALSE(PlainPrinter::instance().to_printer());
}

}  // namespace
}  // namespace rpt

namespace rpt {
namespace {

// Snapshot 0 is the dialog with the record's defaults: width 80 and length 66. The driver is shown
// by its label from the driver row, "Epson LQ". Snapshots 1 and 2 are the two refusals, and
// snapshot 3 is the dialog before PgDn confirms it.
TEST_F(PrinterSetupTest, DotMatrixDialogBoundsAndEsc) {
  driver_file();
  Value r = record("EPSON-LQ", true, 1);
  r.items()[1] = Value("EPSON");
  current_printer() = r;
  current_printer_name() = "EPSON-LQ";
  // Width 30 refused, 31 taken; length 5 refused, 6 taken; confirmed.
  keys({con::K_F10, con::K_DOWN, con::K_DOWN});
  script().text("30");
  keys({con::K_ENTER, con::K_F10, con::K_ENTER});
  script().text("31");
  keys({con::K_ENTER});
  script().text("5");
  keys({con::K_ENTER, con::K_F10, con::K_ENTER});
  script().text("6");
  keys({con::K_ENTER, con::K_F10, con::K_PGDN});
  EXPECT_TRUE(WINPRNSETPARAM(1, "EPSON-LQ", 6));
  EXPECT_TRUE(shows("Drukarka igłowa: EPSON-LQ", 0)) << snapshot(0);
  EXPECT_TRUE(shows("              Szerokość strony:  80 znaków trybu podstawowego", 0)) << snapshot(0);
  EXPECT_TRUE(shows("                Długość strony:    66 linii", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Sterownik: [Epson LQ]v", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Szerokość strony musi być większa od 30 znaków.", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Długość strony musi być większa od 5 linii.", 2)) << snapshot(2);
  EXPECT_TRUE(shows("Szerokość strony:  31", 3) && shows("Długość strony:     6", 3)) << snapshot(3);
  // Item 3 (width) and item 2 (length) now hold the values that were taken.
  EXPECT_EQ(PRNCONFGET(4).num_or(0), 31);
  EXPECT_EQ(PRNCONFGET(3).num_or(0), 6);

  // Changes left with Esc go back.
  snapshots_.clear();
  // No F10 this time, so no snapshots are stored. 120 and 72 are typed and then dropped by Esc.
  keys({con::K_DOWN, con::K_DOWN});
  script().text("120");
  keys({con::K_ENTER});
  script().text("72");
  keys({con::K_ENTER, con::K_ESC});
  EXPECT_FALSE(WINPRNSETPARAM(1, "EPSON-LQ", 6));
  EXPECT_EQ(PRNCONFGET(4).num_or(0), 31);
  EXPECT_EQ(PRNCONFGET(3).num_or(0), 6);
  EXPECT_EQ(script().pending(), 0u);
}

// WINPRNSET returns 2 after Esc, 1 after Zapisz and 0 when the dialog is to be shown again.
TEST_F(PrinterSetupTest, MainDialogEscDropsTheChangesAndZapiszSavesThem) {
  install_printer_system(fixed_printer_system({"HP", "EPSON-LQ"}, "HP"));
  printer_list() = {record("HP", true, 0), record("EPSON-LQ", false, 1)};
  save_printer_list();
  PRNGETCONFIG();
  // The first printer shown; made dot-matrix (character set 255) and no
  // longer default, then Esc: the stored list comes back.
  keys({con::K_F10, con::K_DOWN, ' ', con::K_DOWN, con::K_DOWN, ' ', con::K_F10, con::K_ESC});
  EXPECT_EQ(WINPRNSET(1), 2);
  EXPECT_TRUE(shows("Parametry wydruków", 0)) << snapshot(0);
  EXPECT_TRUE(shows("                         Drukarka: [HP", 0)) << snapshot(0);
  EXPECT_TRUE(shows("         Zainstalowana w systemie: [X]", 0)) << snapshot(0);
  EXPECT_TRUE(shows("              Domyślna w Win ZEVA: [X]", 0)) << snapshot(0);
  EXPECT_TRUE(shows("             Drukarka standardowa: (*)", 0)) << snapshot(0);
  EXPECT_TRUE(shows("[Zastąp systemowymi]", 0) && shows("[Dopisz]", 0) && shows("[Usuń]", 0) &&
              shows("[Zapisz]", 0) && shows("[Konfiguracja]", 0))
      << snapshot(0);
  EXPECT_TRUE(shows("              Domyślna w Win ZEVA: [ ]", 1)) << snapshot(1);
  EXPECT_TRUE(shows("                  Drukarka igłowa: (*)", 1)) << snapshot(1);
  ASSERT_EQ(printer_list().size(), 2u);
  // After Esc the first entry is again a page printer (type 0) and the default, and the current
  // record's type (PRNCONFGET(22), item 21) is 0.
  EXPECT_EQ(printer_list()[0].items()[21].num_or(-1), 0);
  EXPECT_TRUE(printer_list()[0].items()[11].bool_or(false));
  EXPECT_EQ(current_printer_name(), "HP");
  EXPECT_EQ(PRNCONFGET(22).num_or(-1), 0);

  // The same changes saved with "Zapisz".
  snapshots_.clear();
  // The same keys without the first F10, so this run stores no screen until the end.
  keys({con::K_DOWN, ' ', con::K_DOWN, con::K_DOWN, ' ', con::K_F10});
  for (int i = 0; i < 8; ++i) script().key(con::K_DOWN);  // to "Zapisz"
  script().key(con::K_ENTER);
  EXPECT_EQ(WINPRNSET(1), 1);
  printer_list().clear();
  // Reloading from the store proves Zapisz saved type 1, character set 255 and the cleared default
  // flag.
  load_printer_list();
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(printer_list()[0].items()[21].num_or(-1), 1);
  EXPECT_EQ(printer_list()[0].items()[13].num_or(-1), 255);
  EXPECT_FALSE(printer_list()[0].items()[11].bool_or(true));
}

// The recording spooler keeps the job bytes. Its margins_mm plays the printer's unprintable edge,
// while the record asks for 10 mm on every side.
TEST_F(TestPageTest, PagePrinterTestPageIsOnePdfPageReadBackAndRendered) {
  if (!testing::have_pdf_readers() || testing::run_output("command -v pdftoppm").empty())
    GTEST_SKIP() << testing::kNoReaders;
  auto spool = testing::record_spooler();
  spool->margins_mm = 4;  // the printable area the printer reports
  Value r = record("HP-LJ", true, 0);
  r.items()[14] = Value(10);   // 10 pt
  r.items()[15] = Value(12);   // 12 cpi
  r.items()[19] = Value(300);
  for (size_t i = 22; i < 26; ++i) r.items()[i] = Value(10);
  current_printer() = r;
  current_printer_name() = "HP-LJ";
  ASSERT_TRUE(WINTSTRPT());
  ASSERT_FALSE(spool->data.empty());
  const std::string f = dir_.file("test.pdf");
  dbf::test::write_bytes(f, spool->data);
  // One page: the top-margin marker is drawn on it, not on a new one.
  const std::string info = testing::pdfinfo(f);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  // Runs of blanks as one (the reader spreads scaled text).
  std::string text;
  // Runs of spaces collapse to one, so the searched phrases do not depend on how the reader spaces
  // the text.
  for (char c : testing::pdftotext(f))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  for (const char* part :
       {"Początek testu", "002) Data i godzina: 26.12.14 12:34:56", "Zestaw znaków: EASTEUROPE_CHARSET",
        "Margines lewy: 10", "Margines dolny: 10", "symulacja wydruku w pogrubionym oraz pochylonym trybie 20 CPI",
        "Szerokość strony dla trybu 17 CPI", "|ąćęłńóśżź |ĄĆĘŁŃÓŚŻŹ |01234567890 |",
        "Poniżej znajduje się fragment wydrukowany bez marginesów (prawy=lewy=0).", ">>>Ustawiony dolny margines",
        "Koniec testu", ">>>Ustawiony górny margines"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Rendered by poppler: one A4 page at 50 dpi with ink on it.
  const std::string out = testing::run_output("pdftoppm -r 50 -gray '" + f + "' '" + dir_.file("page") + "' 2>&1; ls '" +
                                              dir_.path() + "'");
  EXPECT_NE(out.find("page-1.pgm"), std::string::npos) << out;
  EXPECT_EQ(out.find("page-2.pgm"), std::string::npos) << out;
  const std::string pgm = file_bytes("page-1.pgm");
  // A4 (210 x 297 mm) at 50 dpi is about 413.4 x 584.6 pixels, which appear as 414 x 585 in the
  // PGM header.
  EXPECT_NE(pgm.find("414 585"), std::string::npos) << pgm.substr(0, 20);
  size_t dark = 0;
  // Only the last 414 x 585 bytes, the grey pixels after the header, are counted. The guard starts
  // at 0 when the file is shorter than that.
  for (size_t i = pgm.size() > 414 * 585 ? pgm.size() - 414 * 585 : 0; i < pgm.size(); ++i) dark += uint8_t(pgm[i]) < 128;
  EXPECT_GT(dark, 1000u);
  // The dialog's record is as the user set it.
  EXPECT_EQ(PRNCONFGET(16).num_or(0), 12);
  // PRNCONFGET(16) and PRNCONFGET(25) read items 15 (pitch) and 24 (top margin), both unchanged by
  // printing.
  EXPECT_EQ(PRNCONFGET(25).num_or(0), 10);
}

TEST_F(TestPageTest, TestPagesThroughALocalCupsServerAndAQueueThatDisappears) {
  zv_test::CupsServer cups;
  if (!cups.ok()) GTEST_SKIP() << cups.reason() << " (the test pages are tested through the recording spooler)";
  ASSERT_TRUE(cups.add_queue("EPSON-LQ", true)) << cups.reason();
  ASSERT_TRUE(cups.add_queue("Laser")) << cups.reason();
  spooler_factory() = nullptr;  // libcups
  install_printer_system(cups_printer_system());
  Value dot = record("EPSON-LQ", true, 1);
  dot.items()[1] = Value("EPSON");
  dot.items()[2] = Value(50);
  Value laser = record("Laser", false, 0);
  printer_list() = {dot, laser};
  save_printer_list();
  PRNGETCONFIG();
  // The queue is installed while the server has it.
  EXPECT_GT(ISPRNDEVICE("Laser"), 0);

  // The dot-matrix test page as one raw job, the page printer's as a PDF.
  ASSERT_TRUE(PRNSSETPRN(Value(1)));
  ASSERT_TRUE(WINTSTRPT());
  ASSERT_TRUE(PRNSSETPRN(Value(2)));
  ASSERT_TRUE(WINTSTRPT());
  std::vector<std::string> jobs = cups.wait_for_jobs("EPSON-LQ", 1);
  ASSERT_EQ(jobs.size(), 1u) << cups.log_tail();
  EXPECT_EQ(jobs[0].substr(0, 2), "\x1b@");
  EXPECT_NE(jobs[0].find("009) Sterownik: EPSON\r\n\x12" "010) wydruk w trybie 10 CPI"), std::string::npos);
  // The last 22 bytes are the 17 characters of "050) Koniec testu" followed by the five closing
  // bytes.
  EXPECT_EQ(jobs[0].substr(jobs[0].size() - 22), "050) Koniec testu\x12\x1b@\f\r");
  jobs = cups.wait_for_jobs("Laser", 1);
  ASSERT_EQ(jobs.size(), 1u) << cups.log_tail();
  EXPECT_EQ(jobs[0].substr(0, 5), "%PDF-");
  if (testing::have_pdf_readers()) {
    const std::string f = dir_.file("laser.pdf");
    dbf::test::write_bytes(f, jobs[0]);
    EXPECT_NE(testing::pdftotext(f).find("Koniec testu"), std::string::npos);
  }

  // The queue is removed while the tool runs: its test page cannot be
  // prepared and says so; after a reload it is no longer installed.
  ASSERT_TRUE(cups.remove_queue("Laser"));
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WINTSTRPT());
  EXPECT_TRUE(shows("Błąd podczas próby przygotowania do wydruku drukarki:")) << snapshot(0);
  // A failed test page keeps the chosen printer current. Only PRNGETCONFIG rereads which queues
  // exist.
  EXPECT_EQ(current_printer_name(), "Laser");
  PRNGETCONFIG();
  EXPECT_EQ(ISPRNDEVICE("Laser"), 0);
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrinterSetupTest, PagePrinterDialogWithoutItsPrinterSaysTheFontsCannotBeRead) {
  // No print server knows the printer: the setup object cannot be made.
  Value r = record("BRAK", true, 0);
  current_printer() = r;
  current_printer_name() = "BRAK";
  // The two font messages are each confirmed with Enter. The third F10 captures the dialog, which
  // still opens, and Esc leaves it.
  keys({con::K_F10, con::K_ENTER, con::K_F10, con::K_ENTER, con::K_F10, con::K_ESC});
  EXPECT_FALSE(WINPRNSETPARAM(1, "BRAK", 6));
  EXPECT_TRUE(shows("Wystąpił problem podczas odczytu dostępnych czcionek.", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Wystąpił problem podczas odczytu dostępnych czcionek.", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Drukarka standardowa: BRAK", 2)) << snapshot(2);
  EXPECT_TRUE(shows("Marginesy (w mm)", 2)) << snapshot(2);
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(TestPageTest, MarginAssistantOnAPagePrinterStoresTheSuggestedMargins) {
  auto spool = testing::record_spooler();
  spool->margins_mm = 0;
  Value r = record("HP-LJ", true, 0);
  r.items()[19] = Value(300);
  current_printer() = r;
  current_printer_name() = "HP-LJ";
  // The factory given by the recording spooler also makes the object whose geometry gives the
  // expected counts.
  PrinterObjectPtr setup = printer_factory()(r, "HP-LJ", {});
  ASSERT_NE(setup, nullptr);
  setup->set_document({9, false, 300});
  setup->set_font({"Courier New CE", 238, 14, 10});
  const PrinterObject::Geometry g = *setup->geometry();
  // Adding one before dividing counts a cell that ends exactly on the last printable pixel.
  const int columns = (g.print_width + 1) / g.char_width, lines = (g.print_height + 1) / g.line_height;
  // Column 2 and row 3 are the first seen, the last column and row 2 less
  // than the page holds.
  keys({con::K_F10});
  script().text("2");
  keys({con::K_ENTER});
  // Right column columns-2 and bottom line lines-2 mean 2 cells lost on each of those sides. Left
  // 2 and top 3 mean 1 column and 2 lines lost.
  script().text(std::to_string(columns - 2));
  keys({con::K_ENTER});
  script().text("3");
  keys({con::K_ENTER});
  script().text(std::to_string(lines - 2));
  keys({con::K_PGDN, con::K_F10, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_ENTER});
  EXPECT_TRUE(WINASSISTRPT(setup.get()));
  // The assistant prints the test page first, so exactly one job ends before the answers are
  // asked.
  EXPECT_EQ(std::count(spool->calls.begin(), spool->calls.end(), "END"), 1);  // the test page was printed first
  EXPECT_TRUE(shows("Proszę spojrzeć na wydruk strony testowej i podać numery kolumn,", 0)) << snapshot(0);
  // The right column is shown right-aligned in three places, hence the extra space below 100.
  EXPECT_TRUE(shows(" Lewa kolumna:   1", 0) && shows("Prawa kolumna: " + std::string(columns < 100 ? " " : "") + std::to_string(columns), 0)) << snapshot(0);
  EXPECT_TRUE(shows("Sugerowane wartości marginesów,", 1)) << snapshot(1);
  // Cells times pixels per cell over 300 dpi, in millimetres rounded up. For 1 cell of 30 pixels
  // that is 2.54 mm, giving 3. The small subtraction keeps a value that is exactly whole but
  // computed a hair above from rounding up one more.
  auto mm = [](int cells, int cell) { return int(std::ceil(cells * cell / 300.0 * 25.4 - 1e-9)); };
  const int expected[4] = {mm(1, g.char_width), mm(2, g.char_width), mm(2, g.line_height), mm(2, g.line_height)};
  // PRNCONFGET(23 + i) reads margin items 22 to 25.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(PRNCONFGET(23 + i).num_or(-1), expected[i]) << i;
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(TestPageTest, PdfEmulatorTestPageKeepsTheRecordsPitchForThePageWidth) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  Value r = record("Emulator drukarki PDF", true, 2);
  r.items()[10] = Value("Emulator drukarki PDF-BIURO");
  r.items()[12] = Value("Courier");
  r.items()[14] = Value(12);
  current_printer() = r;
  current_printer_name() = "Emulator drukarki PDF-BIURO";
  script().key(con::K_ENTER);  // the message naming the file
  ASSERT_TRUE(WINTSTRPT());
  std::string pdf;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    if (e.path().extension() == ".pdf") pdf = e.path().string();
  ASSERT_FALSE(pdf.empty());
  std::string text;
  for (char c : testing::pdftotext(pdf))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  // The character set line is checked only as written; its content is not interpreted.
  EXPECT_NE(text.find("004) Zestaw znaków: ********************"), std::string::npos) << text;
  // The width at the record's 10 characters per inch (A4 less no margins:
  // under 100 columns), not at the 20 of the last pitch line.
  const size_t at = text.find("Wyliczona maksymalna szerokość strony: ");
  ASSERT_NE(at, std::string::npos) << text;
  const int columns = std::atoi(text.c_str() + at + std::string("Wyliczona maksymalna szerokość strony: ").size());
  // A4 width 210 mm is about 8.27 inches, so 10 characters per inch give about 82 columns. 20
  // would give about 165, outside these bounds.
  EXPECT_GT(columns, 60);
  EXPECT_LT(columns, 100);
  EXPECT_NE(text.find("Koniec testu"), std::string::npos) << text;
}

// The PDF emulator's dialog: a font size the page cannot hold is refused;
// "Test raportu" writes "Strona testowa.pdf" into the emulator's folder and
// names the file; the page names the built-in font the dialog shows (the
// record's default "Courier New CE" stands for Courier).
TEST_F(TestPageTest, PdfEmulatorDialogSizeTestPageFolderAndFont) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  std::filesystem::create_directory(dir_.file("pdfy"));
  Value r = record("Emulator drukarki PDF", true, 2);
  r.items()[10] = Value("Emulator drukarki PDF-BIURO");
  r.items()[28] = Value("pdfy");
  // The complete record's default font item, kept so the page can be checked against it.
  ASSERT_EQ(r.items()[12].str_or(), "Courier New CE");
  current_printer() = r;
  current_printer_name() = "Emulator drukarki PDF-BIURO";
  // To the size: 99 refused, 12 taken (two digits fill the field).
  keys({con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN});
  script().text("99");
  keys({con::K_F10, con::K_ENTER});
  script().text("12");
  // Orientation, folder, four margins, then "Test raportu".
  keys({con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_ENTER});
  keys({con::K_F10, con::K_ENTER, con::K_ESC});
  EXPECT_FALSE(WINPRNSETPARAM(1, "Emulator drukarki PDF-BIURO", 2));
  EXPECT_EQ(script().pending(), 0u);
  // Only two F10 presses happen: the refusal of 99 and the message naming the saved file.
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Wielkość czcionki musi mieścić się", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Strona testowa została zapisana w zbiorze:", 1)) << snapshot(1);
  EXPECT_TRUE(shows("pdfy", 1)) << snapshot(1);
  // Item 28 names a folder under DIRINST. The page is written there, not in DIRINST itself.
  const std::string file = dir_.file("pdfy/Strona testowa.pdf");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(exists("Strona testowa.pdf"));
  std::string text;
  for (char c : testing::pdftotext(file))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  EXPECT_NE(text.find("Czcionka: Courier Margines"), std::string::npos) << text;
  EXPECT_EQ(text.find("Courier New CE"), std::string::npos) << text;
  EXPECT_NE(text.find("Wielkość: 12"), std::string::npos) << text;
  // Esc left the dialog: the record is as it was.
  EXPECT_EQ(PRNCONFGET(13).str_or(), "Courier New CE");
  // "Test raportu" of the main dialog: the record's own font item, the page
  // names the Courier written all the same.
  std::filesystem::remove(file);
  script().key(con::K_ENTER);  // the message naming the file
  ASSERT_TRUE(WINTSTRPT());
  text.clear();
  for (char c : testing::pdftotext(file))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  EXPECT_NE(text.find("Czcionka: Courier Margines"), std::string::npos) << text;
}

TEST_F(TestPageTest, TestFormOfTheInstallationFolderOnTheVirtualPrinter) {
  // The test form: two text lines, no fields.
  dbf::test::write_bytes(dir_.file("{frmtest.mem"),
                         frame::encode_mem({{"F_ZMMAX", Value("0")}, {"F_ZM", Value("")}, {"F_PI", Value("")},
                                            {"F_WI", Value("")}, {"F_KO", Value("")}, {"F_DR", Value("")}}));
  // The form table's columns. Only LINIA and NRLINII are filled below, giving the two printed
  // lines in order.
  const std::vector<dbf::FieldDef> defs = {{"LINIA", 'C', 30, 0}, {"NRLINII", 'N', 3, 0}, {"ZNAKI", 'C', 42, 0}};
  ASSERT_TRUE(dbf::Table::create(dir_.file("{frmtest.DBF"), defs).is_ok());
  ASSERT_TRUE(areas_.use(20, dir_.file("{frmtest.DBF"), "", dbf::OpenMode{false, false}).is_ok());
  int n = 0;
  for (const char* line : {"Formularz testowy", "Zazolc gesla jazn"}) {
    ASSERT_TRUE(areas_.area(20)->append_blank().is_ok());
    ASSERT_TRUE(areas_.area(20)->put("LINIA", Value(line)).is_ok());
    ASSERT_TRUE(areas_.area(20)->put("NRLINII", Value(++n)).is_ok());
  }
  ASSERT_TRUE(areas_.close(20).is_ok());
  table(1);
  Value r = record("Drukarka wirtualna", true, 1);
  r.items()[1] = Value("EPSON");
  current_printer() = r;
  current_printer_name() = "Drukarka wirtualna";
  // The form goes to the virtual printer's file, test.TXT, through the EPSON driver of the current
  // record.
  EXPECT_TRUE(WINTSTFRM());
  const std::string out = exists("test.TXT") ? file_bytes("test.TXT") : std::string("(none)");
  EXPECT_NE(out.find("Formularz testowy\r\nZazolc gesla jazn"), std::string::npos) << out;
  EXPECT_EQ(current_printer_name(), "Drukarka wirtualna");
  EXPECT_FALSE(PlainPrinter::instance().to_printer());
}

TEST_F(TestPageTest, PagePrinterDialogShowsThePageSizeAndEscPutsTheItemsBack) {
  auto spool = testing::record_spooler();
  spool->margins_mm = 0;
  Value r = record("HP-LJ", true, 0);
  r.items()[19] = Value(300);
  current_printer() = r;
  current_printer_name() = "HP-LJ";
  // This object is made separately to work out the expected page size for the record at 300 dpi.
  PrinterObjectPtr probe = printer_factory()(r, "HP-LJ", {});
  ASSERT_NE(probe, nullptr);
  probe->set_document({9, false, 300});
  probe->set_font({"Courier New CE", 238, 14, 10});
  char lines[48], cols[48];
  // "%3d" matches the dialog's three-place field. last_row and last_col are zero-based, hence the
  // plus one.
  std::snprintf(lines, sizeof lines, " wyliczona wys. str. w znakach:%3d", probe->last_row() + 1);
  std::snprintf(cols, sizeof cols, "wyliczona szer. str. w znakach:%3d", probe->last_col() + 1);
  // The font size typed (20) is taken by the page-size refresh, then Esc.
  keys({con::K_F10, con::K_DOWN, con::K_DOWN, con::K_DOWN});
  script().text("20");
  keys({con::K_ENTER, con::K_F10, con::K_ESC});
  EXPECT_FALSE(WINPRNSETPARAM(1, "HP-LJ", 6));
  EXPECT_TRUE(shows("Drukarka standardowa: HP-LJ", 0)) << snapshot(0);
  EXPECT_TRUE(shows(std::string(70, '-'), 0)) << snapshot(0);
  EXPECT_TRUE(shows("Zestaw znaków: [EASTEUROPE_CHARSET", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Rodzaj papieru: [A4", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Jakość wydruku: [Szybki (300)", 0) && shows("Czcionka: [Courier New CE ", 0)) << snapshot(0);
  EXPECT_TRUE(shows(lines, 0) && shows(cols, 0)) << snapshot(0);
  // At size 20 the probe gives the line count the dialog should show after its refresh, in
  // snapshot 1.
  probe->set_font({"Courier New CE", 238, 20, 10});
  std::snprintf(lines, sizeof lines, " wyliczona wys. str. w znakach:%3d", probe->last_row() + 1);
  EXPECT_TRUE(shows(lines, 1)) << snapshot(1);
  // PRNCONFGET(15) reads item 14, restored to the default size 14 by Esc.
  EXPECT_EQ(PRNCONFGET(15).num_or(0), 14);  // back after Esc
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrinterSetupTest, DeletingTheDefaultPrinterAndThenTheLastOne) {
  install_printer_system(fixed_printer_system({"HP", "EPSON-LQ"}, "HP"));
  printer_list() = {record("HP", true, 0), record("EPSON-LQ", false, 1)};
  save_printer_list();
  PRNGETCONFIG();
  // Ten Down presses reach "Usuń" and Enter presses it.
  auto to_usun = [this] {
    for (int i = 0; i < 10; ++i) script().key(con::K_DOWN);
    script().key(con::K_ENTER);
  };
  to_usun();
  keys({con::K_F10, con::K_ENTER});
  // Deleting the default shows a message and returns 0, and the remaining printer becomes current.
  EXPECT_EQ(WINPRNSET(1), 0);  // shown again
  EXPECT_TRUE(shows("Usunięto drukarkę domyślną systemu QZ-ZEVA.", 0)) << snapshot(0);
  ASSERT_EQ(printer_list().size(), 1u);
  EXPECT_EQ(current_printer_name(), "EPSON-LQ");
  // The last one: none left, and leaving asks whether to keep that.
  to_usun();
  // The second pair of F10/Enter answers the question asked on leaving with nothing defined,
  // choosing "Zatwierdzenie".
  keys({con::K_F10, con::K_ENTER, con::K_F10, con::K_ENTER});
  EXPECT_EQ(WINPRNSET(1), 1);
  EXPECT_TRUE(shows("W systemie brak zdefiniowanych drukarek.", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Usunięto wszystkie drukarki. Zatwierdzić zmiany ?", 2)) << snapshot(2);
  EXPECT_TRUE(shows("Zatwierdzenie", 2) && shows("Rezygnacja", 2)) << snapshot(2);
  // A non-empty list is set before loading, so an empty result can only come from the store.
  printer_list() = {record("X", false, 0)};
  load_printer_list();
  EXPECT_TRUE(printer_list().empty());  // saved empty
  EXPECT_EQ(script().pending(), 0u);
}

}  // namespace
}  // namespace rpt
