// The PDF writer read back by outside readers: page sizes, the embedded
// Courier stand-in and box font, Polish text, frames in box glyphs,
// images on every page, the grid items of the printer record, pitch
// tokens, super- and subscript, the scratch print file, a failed save, the
// PDF emulator printer and the PRNTOPDF destination.
#include "reports/devices/pdf_driver.h"

#include <filesystem>

#include "reports/devices/pdf_doc.h"
#include "reports/devices/save_dialog.h"
#include "reports/pdf_readers.h"
#include "reports/print_pages.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/report_fixture.h"
#include "reports/router.h"
#include "xbase/settings.h"

namespace rpt {
namespace {

using testing::count_of;
using xb::pl;
using xb::Value;

class PdfDriverTest : public testing::ReportTest {
 protected:
  PdfDriverTest() {
    use_emulator();
    capture_on(con::K_F10);
  }
  ~PdfDriverTest() override { end_pdf_printing(); }
  // The PDF emulator record: Courier fonts, size 10, margins in points.
  void use_emulator(double margin = 0, bool landscape = false) {
    Value r = complete_record(Value::array({Value("Emulator drukarki PDF")}));
    r.items()[10] = Value("Emulator drukarki PDF-TEST");
    r.items()[12] = Value("Courier");
    r.items()[26] = Value("Courier-Bold");
    r.items()[27] = Value("Courier-Oblique");
    r.items()[14] = Value(10);
    r.items()[18] = Value(landscape);
    r.items()[21] = Value(2);
    for (size_t i = 22; i < 26; ++i) r.items()[i] = Value(margin);
    current_printer() = r;
    current_printer_name() = "Emulator drukarki PDF-TEST";
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  void out(const std::string& utf8) { WINDEVOUT(Value(pl(utf8))); }
};

TEST_F(PdfDriverTest, GridItemsOfTheRecordForSize10) {
  struct Case {
    double margin;
    bool landscape;
    int last_row, last_col;
    const char* size;
  } cases[] = {
      {0, false, 83, 98, "595.276 x 841.89 pts (A4)"},   // 841.89 / 10, 595.28 / 6
      {36, false, 75, 86, "595.276 x 841.89 pts (A4)"},  // (841.89 - 72) / 10, (595.28 - 72) / 6
      {0, true, 58, 139, "841.89 x 595.276 pts (A4)"},
  };
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.margin + tc.landscape);
    use_emulator(tc.margin, tc.landscape);
    const std::string file = path(tc.landscape ? "poziomo.pdf" : "pionowo" + std::to_string(int(tc.margin)) + ".pdf");
    ASSERT_TRUE(STARTTOPDF(file));
    EXPECT_EQ(PRNCONFGET(3).num(), tc.last_row);
    EXPECT_EQ(PRNCONFGET(4).num(), tc.last_col);
    EXPECT_EQ(GETPRNPDF()->MaxRow(), tc.last_row);
    EXPECT_EQ(GETPRNPDF()->MaxCol(), tc.last_col);
    EXPECT_EQ(GETPRNPDF()->CharPrnWidth(132), tc.landscape ? "~~W12   " : "~~W17   ");
    EXPECT_TRUE(ENDTOPDF());
    EXPECT_EQ(PRNCONFGET(4).num(), 80);  // put back
    EXPECT_NE(testing::pdfinfo(file).find(tc.size), std::string::npos) << testing::pdfinfo(file);
  }
}

TEST_F(PdfDriverTest, ReportOnThePdfEmulatorReadsBack) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  // A document name is the file name, ".pdf" added, without a question.
  save_file_dialog() = [](const SaveFileRequest&) -> std::string { ADD_FAILURE() << "asked"; return {}; };
  ASSERT_TRUE(WININITPRN("zestaw"));
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC("zestaw");
  const std::string scratch = GETPRNPDF()->scratch_file();
  EXPECT_TRUE(std::filesystem::exists(scratch));
  EXPECT_NE(scratch.find("/$pdf"), std::string::npos);
  WINDEVPOS(0, 2);
  out("Zażółć gęślą jaźń ~~BON   ZAŻÓŁĆ~~BOFF  ");
  WINDEVPOS(2, 0);
  out("┌──┐");
  WINDEVPOS(3, 0);
  out("│ab│ ╔═╗");
  WINDEVPOS(4, 0);
  out("└──┘ ╚═╝");
  WINDEVPOS(0, 0);  // a row above: a new page
  out("Strona druga");
  ENDPRINTDOC();
  WINENDPRN();
  PlainPrinter::instance().set_to_printer(false);
  EXPECT_FALSE(ISPDF());
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_FALSE(PRNCONFGET(17).bool_or(false));

  const std::string file = path("zestaw.pdf");
  const std::string info = testing::pdfinfo(file);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  const std::string fonts = testing::pdffonts(file);
  EXPECT_NE(fonts.find("LiberationMono "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DrawBox"), std::string::npos) << fonts;
  // Three TrueType fonts, each embedded (as the subset used).
  EXPECT_EQ(count_of(fonts, "TrueType"), 3) << fonts;
  EXPECT_EQ(count_of(fonts, " yes yes "), 3) << fonts;
  const std::string text = testing::pdftotext(file);
  EXPECT_NE(text.find("  Zażółć gęślą jaźń ZAŻÓŁĆ"), std::string::npos) << text;
  EXPECT_NE(text.find("Strona druga"), std::string::npos) << text;
  // The frame pieces are letters of the box font, in the grid.
  EXPECT_NE(text.find("VLLG"), std::string::npos) << text;
  EXPECT_NE(text.find("AabA OSE"), std::string::npos) << text;
  EXPECT_NE(text.find("HLLU NSF"), std::string::npos) << text;
  const std::string content = testing::pdf_content(file);
  EXPECT_NE(content.find("(VLLG) Tj"), std::string::npos);
  EXPECT_NE(content.find("+DrawBox"), std::string::npos);
}

// Pages of a print file on the PDF emulator: the PDF's name is the one
// given in the emulator's file question (the print file's name with .PDF
// proposed); the print file itself is refused as the PDF's name and stays
// byte for byte as it was.
TEST_F(PdfDriverTest, PrintFilePagesGoToTheNamedPdfNeverOverThePrintFile) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  const std::string prn = "strona 1\r\n\f\rstrona 2\r\ndalej 2\r\n\f\rstrona 3\r\n";
  dbf::test::write_bytes(path("TRZY.PRN"), prn);
  for (int i = 0; i < 2; ++i) script().key(con::K_ENTER);  // pages 1 to 9999
  script().key(con::K_F10);                                // the file question
  script().key(con::K_CTRL_Y);
  script().text("TRZY.PRN");
  script().key(con::K_ENTER);
  script().key(con::K_ENTER);  // "... już istnieje. Zastąpić go?": "Tak"
  script().key(con::K_F10);    // refused all the same
  script().key(con::K_ENTER);
  script().key(con::K_ENTER);  // the proposed name
  EXPECT_TRUE(PRNPAGES("TRZY.PRN", false));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(file_bytes("TRZY.PRN"), prn);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(shows("Wybór pliku PDF", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Plik: TRZY ", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Zbiór TRZY.PRN jest drukowany", 1)) << snapshot(1);
  std::string text;
  for (char c : testing::pdftotext(path("TRZY.PDF")))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  EXPECT_NE(text.find("strona 1"), std::string::npos) << text;
  EXPECT_NE(text.find("dalej 2"), std::string::npos) << text;
  EXPECT_NE(text.find("strona 3"), std::string::npos) << text;
  EXPECT_FALSE(ISPDF());
}

// Esc at the PDF emulator's file name gives the printing up: said so, not
// reported as a printer that could not be prepared.
TEST_F(PdfDriverTest, EscAtThePdfFileNameGivesThePrintingUp) {
  dbf::test::write_bytes(path("JEDNA.PRN"), "strona 1\r\n");
  save_file_dialog() = [](const SaveFileRequest&) { return std::string(); };
  // A report sent to the printer ("Drukarka"): the name asked by the writer.
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WININITPRN(""));
  // Pages of a print file.
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(PRNPAGES("JEDNA.PRN", true));
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 2u);
  for (size_t n = 0; n < 2; ++n) {
    EXPECT_TRUE(shows("Rezygnacja z wydruku.", n)) << snapshot(n);
    EXPECT_FALSE(shows("Błąd", n)) << snapshot(n);
  }
  EXPECT_FALSE(ISPDF());
  EXPECT_EQ(file_bytes("JEDNA.PRN"), "strona 1\r\n");
}

TEST_F(PdfDriverTest, ImagesOnEveryPageWhereFlagged) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  dbf::test::write_bytes(path("logo.png"), testing::small_png());
  dbf::test::write_bytes(path("stopka.png"), testing::small_png());
  dbf::test::write_bytes(path("obraz.bmp"), "BM");
  ASSERT_TRUE(STARTTOPDF(path("obrazy")));
  std::shared_ptr<TPDFDrvr> w = GETPRNPDF();
  w->SetImage(path("logo.png"), 1, 1, 10, 3, true);    // every page, at once
  w->SetImage(path("stopka.png"), 1, 60, 10, 3, false);  // at the end of every page
  w->DrawImage(path("obraz.bmp"), 1, 10, 5, 5);          // not JPEG or PNG: nothing
  PlainPrinter::instance().set_to_printer(true);
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) WINEJECT();
    WINDEVPOS(5, 0);
    out("Strona " + std::to_string(page));
  }
  ENDPRINTDOC();
  ASSERT_TRUE(ENDTOPDF());
  const std::string list = testing::pdfimages(path("obrazy.pdf"));
  // Header of two lines, then one line per image on a page.
  EXPECT_EQ(count_of(list, "image       2     2  rgb"), 6) << list;
  for (const char* page : {"\n   1 ", "\n   2 ", "\n   3 "}) EXPECT_EQ(count_of(list, page), 2) << list;
}

TEST_F(PdfDriverTest, SuperscriptAndSubscriptComeBackToTheBaseline) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  ASSERT_TRUE(STARTTOPDF(path("indeksy")));
  PlainPrinter::instance().set_to_printer(true);
  out("m~~SPSON 2~~SPSOFF x~~SBSON i~~SBSOFF y");
  ENDPRINTDOC();
  ASSERT_TRUE(ENDTOPDF());
  const std::string content = testing::pdf_content(path("indeksy.pdf"));
  const size_t up = content.find("2.5 Ts"), down = content.find("-2.5 Ts");
  ASSERT_NE(up, std::string::npos) << content;
  ASSERT_NE(down, std::string::npos) << content;
  EXPECT_NE(content.find("7.5 Tf", up), std::string::npos);
  EXPECT_NE(content.find("0 Ts", up), std::string::npos);
  // the last text is shown at the former size on the baseline
  const size_t last = content.rfind("( y) Tj");
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(content.rfind("0 Ts", last), last);
  EXPECT_GT(content.rfind("0 Ts", last), content.rfind("-2.5 Ts", last));
  EXPECT_GT(content.rfind(" 10 Tf", last), content.rfind("7.5 Tf", last));
}

TEST_F(PdfDriverTest, PitchTokensScaleTheGridAndPositionsCountFromTheMargin) {
  use_emulator(36);
  ASSERT_TRUE(STARTTOPDF(path("gestosc")));
  std::shared_ptr<TPDFDrvr> w = GETPRNPDF();
  PlainPrinter::instance().set_to_printer(true);
  EXPECT_EQ(PRNWIDTH(132), "~~W17   ");
  WINDEVOUT(Value(PRNWIDTH(132)));
  EXPECT_EQ(w->MaxCol(), 122);  // (86 + 1) columns of 12 cpi at 17 cpi
  WINDEVPOS(1, 10);
  EXPECT_EQ(WINPROW().num(), 1);
  EXPECT_EQ(WINPCOL().num(), 10);
  out("abcde");
  EXPECT_EQ(WINPCOL().num(), 15);
  out("~~DWON  xy~~DWOFF ");
  EXPECT_EQ(WINPCOL().num(), 19);  // two double-width characters take four columns
  WINDEVPOS(1, 30);                // further right on the same row: no new line
  EXPECT_EQ(WINPROW().num(), 1);
}

TEST_F(PdfDriverTest, ScratchPrintFilesAreUniqueAndRemoved) {
  ASSERT_TRUE(STARTTOPDF(path("pierwszy")));
  const std::string first = GETPRNPDF()->scratch_file();
  std::shared_ptr<TPDFDrvr> second = TPDFDrvr::Create(path("drugi"));
  ASSERT_TRUE(second);
  EXPECT_NE(first, second->scratch_file());
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second->scratch_file()));
  EXPECT_EQ(print_target(), second->scratch_file());
  EXPECT_TRUE(second->Destroy());
  EXPECT_TRUE(ENDTOPDF());
  EXPECT_EQ(print_target(), "");
  size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    left += e.path().filename().string().rfind("$pdf", 0) == 0;
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(exists("pierwszy.pdf"));
  EXPECT_TRUE(exists("drugi.pdf"));
}

TEST_F(PdfDriverTest, FailedSaveIsReported) {
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  ASSERT_TRUE(STARTTOPDF(path("brak/folderu/plik")));
  EXPECT_FALSE(ENDTOPDF());
  EXPECT_TRUE(shows("Błąd wykonania :")) << snapshot(0);
  EXPECT_FALSE(exists("brak"));
}

TEST_F(PdfDriverTest, MissingFontsOrCancelledQuestionMakeNoWriter) {
  // Fonts not given as texts.
  current_printer().items()[26] = Value(0);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(STARTTOPDF(path("x")));
  EXPECT_TRUE(shows("Brak określenia wszystkich odmian fontów.")) << snapshot(0);
  // A font file that is not there.
  use_emulator();
  current_printer().items()[12] = Value(path("brak.ttf"));
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(STARTTOPDF(path("x")));
  EXPECT_TRUE(shows("Brak lub błąd odczytu plików z fontami.")) << snapshot(0);
  EXPECT_FALSE(PRNCONFGET(17).bool_or(false));
  EXPECT_EQ(print_target(), "");
  // The save question cancelled.
  use_emulator();
  save_file_dialog() = [](const SaveFileRequest& r) {
    EXPECT_EQ(r.title, pl("Wybór pliku PDF"));
    return std::string();
  };
  EXPECT_FALSE(STARTTOPDF(""));
  EXPECT_FALSE(ISPDF());
  EXPECT_FALSE(exists("x.pdf"));
}

TEST_F(PdfDriverTest, TrueTypeFilesOfTheRecordAndReadTtf) {
  const std::string ttf = font_file("Courier");
  ASSERT_FALSE(ttf.empty()) << "Liberation Mono (fonts-liberation) is not installed";
  // READTTF puts the chosen file into its variable; a cancel leaves it.
  std::string answer = ttf;
  save_file_dialog() = [&](const SaveFileRequest& r) {
    EXPECT_EQ(r.title, pl("Wybór pliku TTF"));
    EXPECT_EQ(r.filter_mask, "*.TTF");
    return answer;
  };
  std::vector<Value> args = {Value("stary.ttf")};
  EXPECT_TRUE(xb::routines::call("READTTF", xb::Args(args.data(), args.size())).bool_or(false));
  EXPECT_EQ(args[0].str_or(), ttf);
  answer.clear();
  args = {Value("stary.ttf")};
  EXPECT_FALSE(xb::routines::call("READTTF", xb::Args(args.data(), args.size())).bool_or(true));
  EXPECT_EQ(args[0].str_or(), "stary.ttf");
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  for (size_t item : {13u, 27u, 28u}) current_printer().items()[item - 1] = Value(ttf);
  ASSERT_TRUE(STARTTOPDF(path("ttf")));
  PlainPrinter::instance().set_to_printer(true);
  out("Łódź");
  ASSERT_TRUE(ENDTOPDF());
  EXPECT_NE(testing::pdffonts(path("ttf.pdf")).find("LiberationMono "), std::string::npos);
  EXPECT_NE(testing::pdftotext(path("ttf.pdf")).find("Łódź"), std::string::npos);
}

TEST_F(PdfDriverTest, DestinationPrnToPdf) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  SaveFileRequest asked;
  save_file_dialog() = [&](const SaveFileRequest& r) {
    asked = r;
    return path(r.default_name);
  };
  std::string date_format_in_run;
  xb::routines::define("WYDRUK0", [&](xb::Args a) {
    date_format_in_run = xb::settings().date_format;
    EXPECT_TRUE(PRNCONFGET(17).bool_or(false));
    PlainPrinter::instance().set_to_printer(true);
    WINDEVPOS(0, 0);
    WINDEVOUT(Value("Raport " + xb::arg(a, 0).str_or()));
    PlainPrinter::instance().set_to_printer(false);
    return Value();
  });
  const std::string date_format = xb::settings().date_format;
  std::vector<Value> args = {Value("BILANS")};
  xb::routines::call("PRNTOPDF", xb::Args(args.data(), args.size()));
  EXPECT_EQ(asked.default_name, "BILANS");
  EXPECT_EQ(asked.default_ext, "PDF");
  EXPECT_EQ(date_format_in_run, "yy-mm-dd");
  EXPECT_EQ(xb::settings().date_format, date_format);
  EXPECT_FALSE(PRNCONFGET(17).bool_or(false));
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);
  EXPECT_NE(testing::pdftotext(path("BILANS.PDF")).find("Raport BILANS"), std::string::npos);

  // A report that fails still leaves its PDF and everything put back.
  xb::routines::define("WYDRUK0", [&](xb::Args) -> Value {
    PlainPrinter::instance().set_to_printer(true);
    WINDEVOUT(Value("Przerwany"));
    throw std::runtime_error("przerwany");
  });
  args = {Value("PRZERWANY")};
  EXPECT_THROW(xb::routines::call("PRNTOPDF", xb::Args(args.data(), args.size())), std::runtime_error);
  EXPECT_EQ(xb::settings().date_format, date_format);
  EXPECT_FALSE(PRNCONFGET(17).bool_or(false));
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);
  EXPECT_NE(testing::pdftotext(path("PRZERWANY.PDF")).find("Przerwany"), std::string::npos);
}

}  // namespace
}  // namespace rpt
