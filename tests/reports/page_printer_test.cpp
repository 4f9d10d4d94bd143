// The page printer: pages drawn with libharu and sent as one PDF job
// (through a recording spooler and a real CUPS server), read back by
// poppler; the paper table, the grid and margins of the printer record,
// pitch tokens, double width, super- and subscript, images on every page,
// one-document mode and an empty run.
#include "reports/devices/page_printer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/cups_server.h"
#include "reports/devices/paper_sizes.h"
#include "reports/devices/pdf_doc.h"
#include "reports/pdf_readers.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/recording_spooler.h"
#include "reports/report_fixture.h"
#include "reports/router.h"

namespace rpt {
namespace {

using testing::count_of;
using xb::pl;
using xb::Value;
using Calls = std::vector<std::string>;

class PagePrinterTest : public testing::ReportTest {
 protected:
  PagePrinterTest() {
    spool_ = testing::record_spooler();
    install_printer_system(fixed_printer_system({"HP-LJ"}, "HP-LJ"));
  }
  ~PagePrinterTest() override {
    SETONEDOCUMENT(false);
    WINENDPRN();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
    spooler_factory() = nullptr;
    current_printer_name().clear();
  }
  // A Windows printer record: Courier New CE 12 pt at 10 cpi, A4 at 600 dpi.
  void use_printer(const std::string& name, double margin_mm = 10, bool landscape = false) {
    Value r = complete_record(Value::array({Value(name)}));
    r.items()[10] = Value(name);
    r.items()[5] = Value(false);
    r.items()[14] = Value(12);
    r.items()[15] = Value(10);
    r.items()[17] = Value(9);
    r.items()[18] = Value(landscape);
    r.items()[19] = Value(600);
    for (size_t i = 22; i < 26; ++i) r.items()[i] = Value(margin_mm);
    current_printer() = r;
    current_printer_name() = name;
  }
  void page(int n) {
    if (n > 1) WINEJECT();
    WINDEVPOS(0, 0);
    WINDEVOUT(Value(pl("Strona ") + std::to_string(n) + pl(": zażółć gęślą jaźń")));
    WINDEVPOS(2, 4);
    WINDEVOUT(Value("~~BON   Razem~~BOFF  "));
  }
  // One document of `pages` pages on the current printer.
  void report(int pages) {
    ASSERT_TRUE(WININITPRN("RAPORT"));
    PlainPrinter::instance().set_to_printer(true);
    STARTPRINTDOC("RAPORT");
    for (int n = 1; n <= pages; ++n) page(n);
    ENDPRINTDOC();
    WINENDPRN();
    PlainPrinter::instance().set_to_printer(false);
  }
  std::string job_file(const std::string& bytes) {
    const std::string f = dir_.file("job.pdf");
    dbf::test::write_bytes(f, bytes);
    return f;
  }

  std::shared_ptr<testing::SpoolerLog> spool_;
};

TEST(PaperSizes, WindowsCodesToPwgMedia) {
  struct Case {
    int code;
    const char* pwg;
  } cases[] = {{9, "iso_a4_210x297mm"},   {1, "na_letter_8.5x11in"}, {8, "iso_a3_297x420mm"},
               {11, "iso_a5_148x210mm"},  {5, "na_legal_8.5x14in"},  {27, "iso_dl_110x220mm"},
               {999, "iso_a4_210x297mm"}, {0, "iso_a4_210x297mm"}};
  for (const Case& tc : cases) EXPECT_STREQ(paper_size(tc.code).pwg, tc.pwg) << tc.code;
  EXPECT_NEAR(paper_size(1).width_mm, 215.9, 1e-9);
}

TEST_F(PagePrinterTest, ReportIsOnePdfJobOnThePaperOfTheRecord) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  use_printer("HP-LJ");
  report(2);
  EXPECT_EQ(spool_->calls, (Calls{"OPEN HP-LJ", "JOB RAPORT application/pdf media=iso_a4_210x297mm", "END", "CLOSE"}));
  const std::string f = job_file(spool_->data);
  const std::string info = testing::pdfinfo(f);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string fonts = testing::pdffonts(f);
  EXPECT_NE(fonts.find("LiberationMono "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
  const std::string text = testing::pdftotext(f);
  EXPECT_NE(text.find("Strona 1: zażółć gęślą jaźń"), std::string::npos) << text;
  EXPECT_NE(text.find("Strona 2: zażółć gęślą jaźń"), std::string::npos) << text;
  EXPECT_NE(text.find("    Razem"), std::string::npos) << text;
}

TEST_F(PagePrinterTest, GridAndMarginsOfTheRecord) {
  struct Case {
    double margin_mm;
    double reported_mm;  // unprintable margins of the printer
    int last_row, last_col;
    double margin_back;
  } cases[] = {
      // A4 at 600 dpi is 4960 x 7015 pixels; 10 mm are 236 pixels, a
      // 12-point line 100 pixels, a 10-cpi character 60 pixels.
      {10, -1, 64, 73, 10},
      {0, -1, 69, 81, 0},
      {0, 5, 66, 77, 5},  // 0 mm is below the device limit of 5 mm (118 pixels)
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.margin_mm + tc.reported_mm);
    spool_->margins_mm = tc.reported_mm;
    use_printer("HP-LJ", tc.margin_mm);
    ASSERT_TRUE(WININITPRN("RAPORT"));
    EXPECT_EQ(PRNCONFGET(3).num(), tc.last_row);
    EXPECT_EQ(PRNCONFGET(4).num(), tc.last_col);
    for (size_t item = 23; item <= 26; ++item) EXPECT_EQ(PRNCONFGET(item).num(), tc.margin_back) << item;
    WINENDPRN();
  }
}

TEST_F(PagePrinterTest, DeviceSettingsComeBackAsTheDeviceMadeThem) {
  Win_StdPrn p("HP-LJ");
  ASSERT_TRUE(p.Create());
  p.set_document({1, true, 300});  // letter, landscape, 300 dpi
  EXPECT_EQ(p.pwg_media(), "na_letter_8.5x11in");
  EXPECT_EQ(p.document(), (PrinterObject::Document{1, true, 300}));
  EXPECT_EQ(p.GetPrintWidth(), 3300);  // 11 inches at 300 dpi
  p.set_font({"Courier New CE", 238, 12, 12});
  EXPECT_EQ(p.font(), (PrinterObject::Font{"Courier New CE", 238, 12, 12}));
  EXPECT_EQ(p.char_width(), 25);
  EXPECT_EQ(p.line_height(), 50);
  p.set_margins_mm({10, 20, 5, 0});
  EXPECT_EQ(p.margins_mm(), (PrinterObject::Margins{10, 20, 5, 0}));
  EXPECT_EQ(p.SetMarginMM(1, 10), 118);   // the device position of 10 mm
  EXPECT_EQ(p.SetMarginMM(2, 10), 3300 - 118);
  bool ok = false;
  const std::vector<std::string> faces = p.fonts(238, &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(std::find(faces.begin(), faces.end(), "Liberation Mono"), faces.end());
}

// The font list of a character set holds only the fixed-pitch faces that
// write its language: over a font folder of Liberation Mono (Polish
// letters) and the frame font (fixed pitch, no letters of any language)
// the Central European sets offer Liberation Mono alone.
TEST_F(PagePrinterTest, FontListsOfferFacesOfTheCharacterSetsLanguage) {
  const std::string mono = rpt::font_file("Courier", true);
  ASSERT_NE(mono.find("LiberationMono"), std::string::npos) << mono;
  const std::string conf = dir_.file("fonts.conf");
  {
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << std::filesystem::path(mono).parent_path().string() << "</dir>\n"
        << "<dir>" << std::filesystem::path(rpt::box_font_file()).parent_path().string() << "</dir>\n"
        << "<cachedir>" << dir_.file("fccache") << "</cachedir>\n</fontconfig>\n";
  }
  const char* before = std::getenv("FONTCONFIG_FILE");
  const std::string saved = before ? before : "";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  using List = std::vector<std::string>;
  EXPECT_EQ(rpt::fixed_pitch_families(), (List{"DrawBox", "Liberation Mono"}));
  Win_StdPrn p("HP-LJ");
  struct Case {
    int charset;
    List faces;
  } cases[] = {{238, {"Liberation Mono"}}, {255, {"Liberation Mono"}}, {204, {"Liberation Mono"}},
               {0, {"DrawBox", "Liberation Mono"}}};
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(p.fonts(c.charset, &ok), c.faces) << c.charset;
    EXPECT_TRUE(ok);
  }
  // No face of the folder writes Thai: nothing to offer.
  bool ok = true;
  EXPECT_TRUE(p.fonts(222, &ok).empty());
  EXPECT_FALSE(ok);
  if (before)
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else
    unsetenv("FONTCONFIG_FILE");
}

TEST_F(PagePrinterTest, PitchTokenDoubleWidthAndSuperscriptKeepTheGrid) {
  use_printer("HP-LJ");
  Value r = current_printer();
  auto p = std::make_shared<Win_StdPrn>("HP-LJ");
  ASSERT_TRUE(p->Create());
  p->SetFont("Courier New CE", 12, 10);
  PRNCONFSET(4, Value(80));
  // a page 8.0 inches wide asked for 120 columns: 15 characters per inch
  EXPECT_EQ(p->CharPrnWidth(120), "~~W15   ");
  EXPECT_EQ(p->CharPrnWidth(80), "");
  EXPECT_EQ(p->CharPrnWidth(400), "~~W30   ");  // at most three times the page width
  SETLOCALPRINTER(p);
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC("T");
  WINDEVOUT(Value("ab~~DWON  cd~~DWOFF e"));
  EXPECT_EQ(WINPCOL().num(), 7);  // two double-width characters take four columns
  WINDEVOUT(Value("~~SPSON 2~~SPSOFF x~~SBSON i~~SBSOFF y"));
  EXPECT_EQ(WINPCOL().num(), 13);  // half-height characters keep their columns
  EXPECT_EQ(WINPROW().num(), 0);
  WINDEVOUT(Value("~~W17   "));
  EXPECT_EQ(p->char_width(), 35);  // 600 / 17
  EXPECT_EQ(p->SuperScript(true), false);
  EXPECT_EQ(p->SuperScript(true), true);  // a second "on" ends it
  EXPECT_EQ(p->SuperScript(false), false);
  EXPECT_EQ(p->DblWidth(true), 600.0 / 35);
}

// The page width pitch tokens are reckoned on belongs to the prepared
// printer: it stays while one-document mode keeps the printer and goes back
// to 8 inches when the printer is let go.
TEST_F(PagePrinterTest, PageWidthGoesWithThePreparedPrinter) {
  use_printer("HP-LJ");
  SETONEDOCUMENT(true);
  ASSERT_TRUE(WININITPRN("RAPORT"));
  EXPECT_DOUBLE_EQ(GETLENPAGEINCH(), 7.3);  // A4 less 10 mm margins: last column 73 at 10 cpi
  WINENDPRN();
  EXPECT_DOUBLE_EQ(GETLENPAGEINCH(), 7.3);
  SETONEDOCUMENT(false);
  WINENDPRN();
  EXPECT_DOUBLE_EQ(GETLENPAGEINCH(), 8.0);
  auto p = std::make_shared<Win_StdPrn>("HP-LJ");
  ASSERT_TRUE(p->Create());
  EXPECT_EQ(p->CharPrnWidth(120), "~~W15   ");
}

TEST_F(PagePrinterTest, ImagesOnEveryPageWhereFlagged) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  dbf::test::write_bytes(dir_.file("logo.png"), testing::small_png());
  use_printer("HP-LJ", 10, true);
  ASSERT_TRUE(WININITPRN("RAPORT"));
  auto p = std::dynamic_pointer_cast<Win_StdPrn>(GETLOCALPRINTER());
  ASSERT_TRUE(p);
  p->SetImage(dir_.file("logo.png"), 1, 1, 10, 3, true);
  p->SetImage(dir_.file("logo.png"), 1, 40, 10, 3, false);
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC("RAPORT");
  for (int n = 1; n <= 3; ++n) page(n);
  PRNDRAWBMP(dir_.file("logo.png"), 20, 10, 4, 4);  // once, on the last page
  ENDPRINTDOC();
  WINENDPRN();
  const std::string f = job_file(spool_->data);
  EXPECT_NE(testing::pdfinfo(f).find("Pages:           3"), std::string::npos);
  EXPECT_NE(testing::pdfinfo(f).find("841.8 x 595.2 pts"), std::string::npos) << testing::pdfinfo(f);
  const std::string list = testing::pdfimages(f);
  EXPECT_EQ(count_of(list, "\n   1 "), 2) << list;
  EXPECT_EQ(count_of(list, "\n   2 "), 2) << list;
  EXPECT_EQ(count_of(list, "\n   3 "), 3) << list;
}

TEST_F(PagePrinterTest, OneDocumentModeSendsOneJob) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  use_printer("HP-LJ");
  SETONEDOCUMENT(true);
  report(1);
  report(2);
  EXPECT_EQ(spool_->calls, (Calls{"OPEN HP-LJ"}));
  SETONEDOCUMENT(false);
  EXPECT_EQ(spool_->calls, (Calls{"OPEN HP-LJ", "JOB RAPORT application/pdf media=iso_a4_210x297mm", "END", "CLOSE"}));
  EXPECT_NE(testing::pdfinfo(job_file(spool_->data)).find("Pages:           3"), std::string::npos);
}

TEST_F(PagePrinterTest, EmptyRunEndsTheDocumentWithoutAJob) {
  use_printer("HP-LJ");
  ASSERT_TRUE(WININITPRN("RAPORT"));
  STARTPRINTDOC("RAPORT");
  ENDPRINTDOC();
  WINENDPRN();
  EXPECT_EQ(spool_->calls, (Calls{"OPEN HP-LJ", "CLOSE"}));
}

TEST_F(PagePrinterTest, PdfJobThroughARealCupsServer) {
  zv_test::CupsServer cups;
  if (!cups.ok()) GTEST_SKIP() << cups.reason() << " (the PDF job is tested through the recording spooler)";
  ASSERT_TRUE(cups.add_queue("Laser", true)) << cups.reason();
  spooler_factory() = nullptr;  // libcups
  use_printer("Laser");
  report(2);
  const std::vector<std::string> jobs = cups.wait_for_jobs("Laser", 1);
  ASSERT_EQ(jobs.size(), 1u) << cups.log_tail();
  EXPECT_EQ(jobs[0].substr(0, 5), "%PDF-");
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  EXPECT_NE(testing::pdftotext(job_file(jobs[0])).find("Strona 2: zażółć"), std::string::npos);
}

}  // namespace
}  // namespace rpt
