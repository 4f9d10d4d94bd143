// The dot-matrix printer: the raw job a report makes (through a recording
// spooler) and the same bytes in the virtual printer's TXT file, the HTML
// form, pitch codes for report widths, moving the print position, the
// overstrike column count, failed writes and documents left open.
#include "reports/devices/dot_printer.h"

#include "common/cups_server.h"
#include "reports/devices/save_dialog.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/recording_spooler.h"
#include "reports/report_fixture.h"
#include "reports/router.h"
#include "reports/wydruk.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;
using Calls = std::vector<std::string>;

// EPSON: start ESC @, end ESC @ again, new line CR LF, new page FF CR,
// pitch 10/12/17/20 cpi DC2, ESC M, SI, ESC M SI.
const std::vector<std::string> kEpson = {"EPSON", "Epson LQ", "\x1b@", "\x1b@", "\r\n", "\f\r",
                                         "\x12",  "\x1bM",    "\x0f", "\x1bM\x0f"};

class DotPrinterTest : public testing::ReportTest {
 protected:
  DotPrinterTest() {
    xb::memvar::make_public("DIRINST") = Value(dir_.path() + "/");
    dbf::test::write_bytes(dir_.file("PRINTERS.CFG"),
                           "0,0,0,0,1,2,3,4,5,6\r\n"
                           "Nowy wiersz,Nowa strona,10 CPI,12 CPI,17 CPI,20 CPI\r\n"
                           "EPSON, Epson LQ, 27 64, 27 64, 13 10, 12 13, 18, 27 77, 15, 27 77 15\r\n");
    spool_ = testing::record_spooler();
    install_printer_system(fixed_printer_system({"EPSON-LQ", "Drukarka wirtualna"}, "EPSON-LQ"));
    save_file_dialog() = [this](const SaveFileRequest& r) {
      asked_ = r;
      return dir_.file(answer_);
    };
  }
  ~DotPrinterTest() override {
    WINENDPRN();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
    spooler_factory() = nullptr;
    save_file_dialog() = nullptr;
    current_printer_name().clear();
    xb::memvar::release("DIRINST");
  }
  // Makes a raw printer record current (type 1, driver EPSON).
  void use_printer(const std::string& name, int charset = 238, bool eject = true) {
    Value r = complete_record(Value::array({Value(name), Value("EPSON")}));
    r.items()[10] = Value(name);
    r.items()[5] = Value(eject);
    r.items()[13] = Value(charset);
    r.items()[21] = Value(1);
    current_printer() = r;
    current_printer_name() = name;
  }
  // A small report through the router: text, a move two lines down and
  // right, more text.
  void report() {
    ASSERT_TRUE(WININITPRN("RAPORT"));
    PlainPrinter::instance().set_to_printer(true);
    STARTPRINTDOC("RAPORT");
    WINDEVOUT(Value(pl("Zażółć")));
    WINDEVPOS(2, 4);
    WINDEVOUT(Value("x"));
    ENDPRINTDOC();
    WINENDPRN();
    PlainPrinter::instance().set_to_printer(false);
  }

  std::shared_ptr<testing::SpoolerLog> spool_;
  SaveFileRequest asked_;
  std::string answer_ = "raport";
};

TEST_F(DotPrinterTest, RawJobAndVirtualFileCarryTheSameBytes) {
  // start code, the text in Windows-1250, two new lines, blanks to column
  // 4, the 10-cpi and end codes, and the form feed of "eject after
  // printing" when the record asks for it.
  const std::string body = "\x1b@Za\xbf\xf3\xb3\xe6\r\n\r\n    x\x12\x1b@";
  for (bool eject : {true, false}) {
    SCOPED_TRACE(eject);
    const std::string expected = body + (eject ? "\f\r" : "");
    use_printer("EPSON-LQ", 238, eject);
    spool_->calls.clear();
    report();
    EXPECT_EQ(spool_->calls, (Calls{"OPEN EPSON-LQ", "JOB RAPORT application/vnd.cups-raw", "END", "CLOSE"}));
    EXPECT_EQ(spool_->data, expected);

    use_printer("Drukarka wirtualna", 238, eject);
    report();
    EXPECT_EQ(asked_.default_ext, "TXT");
    EXPECT_EQ(asked_.filter_mask, "*.TXT");
    EXPECT_EQ(file_bytes("raport.TXT"), expected);
  }
}

TEST_F(DotPrinterTest, HtmlVirtualPrinterWritesEntitiesAndWindows1250) {
  use_printer("Drukarka wirtualna", 2);
  answer_ = "tabela.html";
  ASSERT_TRUE(WININITPRN("RAPORT"));
  EXPECT_EQ(asked_.default_ext, "HTML");
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC("RAPORT");
  WINDEVOUT(Value(pl("┌─┐ ż")));
  WINDEVPOS(1, 0);
  WINDEVOUT(Value(pl("╚═╝")));
  ENDPRINTDOC();
  WINENDPRN();
  EXPECT_EQ(file_bytes("tabela.html"),
            "\x1b@&#9484;&#9472;&#9488; \xbf\r\n&#9562;&#9552;&#9565;\x12\x1b@\f\r");
}

TEST_F(DotPrinterTest, PitchCodeForAReportWidth) {
  struct Case {
    int width;
    bool with_20cpi;
    std::string code;
  } cases[] = {
      {80, true, "\x12"},        {81, true, "\x1bM"},       {90, true, "\x1bM"},  {96, true, "\x1bM"},
      {97, true, "\x0f"},        {100, true, "\x0f"},       {136, true, "\x0f"},  {137, true, "\x1bM\x0f"},
      {150, true, "\x1bM\x0f"},  {150, false, "\x0f"},
  };
  use_printer("EPSON-LQ");
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.width);
    Win_DOTPrn p("EPSON-LQ");
    p.Driver = kEpson;
    if (!tc.with_20cpi) p.Driver[9].clear();
    EXPECT_EQ(p.CharPrnWidth(tc.width), tc.code);
  }
  Win_DOTPrn p("EPSON-LQ");
  p.Driver = kEpson;
  EXPECT_EQ(p._10CPI(), "\x12");
  EXPECT_EQ(p._20CPI(), "\x1bM\x0f");
  EXPECT_EQ(p._STOP(), "\x1b@");
  EXPECT_EQ(p.DriverName(), "EPSON");
  EXPECT_EQ(p.MaxCol(), 79);
  EXPECT_EQ(p.MaxRow(), 65);
}

TEST_F(DotPrinterTest, SetPrcSendsNewLinesThenBlanks) {
  struct Case {
    int from_row, from_col, row, col;
    std::string sent;
  } cases[] = {
      {0, 0, 2, 0, "\r\n\r\n"},       // lower row: new lines
      {0, 3, 0, 7, "    "},           // same row, further right: blanks
      {1, 6, 3, 4, "\r\n\r\n    "},   // down and right: the left margin is kept
      {3, 5, 1, 9, ""},               // a row above sends nothing
      {2, 5, 2, 5, ""},
  };
  use_printer("EPSON-LQ");
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::to_string(tc.row) + "," + std::to_string(tc.col));
    Win_DOTPrn p("EPSON-LQ");
    p.Driver = kEpson;
    ASSERT_TRUE(p.Create());
    ASSERT_TRUE(p.StartDoc("T"));
    p.WSetPrc(tc.from_row, tc.from_col);
    const size_t before = spool_->data.size();
    p.SetPrc(tc.row, tc.col);
    EXPECT_EQ(spool_->data.substr(before), tc.sent);
    EXPECT_EQ(p.PRow(), tc.row);
    EXPECT_EQ(p.PCol(), tc.col);
  }
}

TEST_F(DotPrinterTest, OverstrikeLettersTakeOneColumnEach) {
  use_printer("EPSON-LQ", 257);
  ASSERT_TRUE(WININITPRN("RAPORT"));
  PlainPrinter::instance().set_to_printer(true);
  STARTPRINTDOC("RAPORT");
  WINDEVOUT(Value(pl("łąka")));
  EXPECT_EQ(WINPCOL().num(), 4);
  EXPECT_EQ(spool_->data.size(), 2u + 4u + 2 * 2u);  // start code, letters, two backspace-accent pairs
}

TEST_F(DotPrinterTest, ShortWriteCancelsTheJobAndTellsTheUser) {
  use_printer("EPSON-LQ");
  spool_->fail_write_at = 2;
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  report();
  EXPECT_EQ(spool_->calls, (Calls{"OPEN EPSON-LQ", "JOB RAPORT application/vnd.cups-raw", "CANCEL", "CLOSE"}));
  EXPECT_TRUE(shows("Błąd zapisu do: EPSON-LQ")) << snapshot(0);
}

TEST_F(DotPrinterTest, DocumentLeftOpenIsEndedWhenThePrinterIsReleased) {
  use_printer("EPSON-LQ");
  ASSERT_TRUE(WININITPRN("RAPORT"));
  STARTPRINTDOC("RAPORT");
  WINENDPRN();
  EXPECT_EQ(spool_->calls, (Calls{"OPEN EPSON-LQ", "JOB RAPORT application/vnd.cups-raw", "END", "CLOSE"}));
  EXPECT_EQ(spool_->data, "\x1b@\x12\x1b@\f\r");
}

TEST_F(DotPrinterTest, UnknownPrinterOrNoFileChosenIsNotPrepared) {
  capture_on(con::K_F10);
  for (const char* name : {"NIEMA", "Drukarka wirtualna"}) {
    SCOPED_TRACE(name);
    snapshots_.clear();
    script().key(con::K_F10);
    script().key(con::K_ENTER);
    use_printer(name);
    save_file_dialog() = [](const SaveFileRequest&) { return std::string(); };
    EXPECT_FALSE(WININITPRN("RAPORT"));
    EXPECT_TRUE(shows("Błąd podczas próby przygotowania do wydruku drukarki:")) << snapshot(0);
  }
}

TEST_F(DotPrinterTest, PrinterDestinationEndsTheDocumentOnAnEmptyRunAndAnAbort) {
  // The destination menu's "Drukarka" with the default printer; the
  // report procedure prints nothing, or starts a document and fails.
  table(1);
  use_printer("EPSON-LQ");
  current_printer().items()[11] = Value(true);
  printer_list() = {current_printer()};
  installed_printers() = {"EPSON-LQ"};
  xb::memvar::make_public("CZYM_DRUK") = Value("MOJDRUK");
  bool fail = false;
  xb::routines::define("MOJDRUK", [&](xb::Args) {
    if (!fail) return Value();
    EXPECT_TRUE(POCZDR());
    STARTPRINTDOC("RAPORT");
    WINDEVOUT(Value("x"));
    throw std::runtime_error("przerwany");
  });
  script().text("D");
  script().key(con::K_ESC);
  EXPECT_TRUE(WYDRUK(Value(), Value(), "TEST"));
  EXPECT_EQ(spool_->calls, (Calls{"OPEN EPSON-LQ", "CLOSE"}));
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);

  fail = true;
  spool_->calls.clear();
  script().text("D");
  EXPECT_THROW(WYDRUK(Value(), Value(), "TEST"), std::runtime_error);
  EXPECT_EQ(spool_->calls, (Calls{"OPEN EPSON-LQ", "JOB RAPORT application/vnd.cups-raw", "END", "CLOSE"}));
  EXPECT_EQ(spool_->data, "\x1b@x\x12\x1b@\f\r");
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);
  printer_list().clear();
  installed_printers().clear();
}

TEST_F(DotPrinterTest, RawJobThroughARealCupsServer) {
  zv_test::CupsServer cups;
  if (!cups.ok()) GTEST_SKIP() << cups.reason() << " (the raw job is tested through the recording spooler)";
  ASSERT_TRUE(cups.add_queue("EPSON-LQ", true)) << cups.reason();
  spooler_factory() = nullptr;  // libcups
  use_printer("EPSON-LQ");
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  report();
  ASSERT_TRUE(snapshots_.empty()) << snapshot(0);
  const std::vector<std::string> jobs = cups.wait_for_jobs("EPSON-LQ", 1);
  ASSERT_EQ(jobs.size(), 1u) << cups.log_tail();
  EXPECT_EQ(jobs[0], "\x1b@Za\xbf\xf3\xb3\xe6\r\n\r\n    x\x12\x1b@\f\r");
  // A queue the server does not know cannot be prepared.
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  use_printer("BRAK");
  EXPECT_FALSE(WININITPRN("RAPORT"));
}

}  // namespace
}  // namespace rpt
