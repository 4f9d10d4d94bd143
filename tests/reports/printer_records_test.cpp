// Printer records: completion to 29 items, PRINTERS.CFG drivers and the
// width codes, name reconciliation and look-up, the printer list with the
// default mark, start-up from the installed printers, and the printer
// object of a document.
#include "reports/printer_records.h"

#include <cups/cups.h>

#include "common/cups_server.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/recording_printer.h"
#include "reports/report_fixture.h"
#include "reports/router.h"

namespace rpt {
namespace {

using testing::RecordingPrinter;
using xb::pl;
using xb::Value;

Value record(const std::string& name, bool dflt, int type = 0) {
  Value r = complete_record(Value::array({Value(name)}));
  r.items()[10] = Value(name);
  r.items()[11] = Value(dflt);
  r.items()[21] = Value(type);
  return r;
}

class PrinterRecordsTest : public testing::ReportTest {
 protected:
  PrinterRecordsTest() {
    xb::memvar::make_public("DIRINST") = Value(dir_.path() + "/");
    capture_on(con::K_F10);
  }
  ~PrinterRecordsTest() override {
    printer_factory() = nullptr;
    WINENDPRN();
    SETONEDOCUMENT(false);
    SETLOCALPRINTER(nullptr);
    // The list a test stored stays in the parameter store of this process:
    // the next test starts from an empty one.
    printer_list().clear();
    save_printer_list();
    installed_printers().clear();
    current_printer_name().clear();
    xb::memvar::release("DIRINST");
    PlainPrinter::instance().set_to_printer(false);
  }
  void driver_file() {
    dbf::test::write_bytes(dir_.file("PRINTERS.CFG"),
                           "; sterowniki\r\n"
                           "0,0,0,0,1,2,3,4,5,6,7\r\n"
                           "Nowy wiersz,Nowa strona,10 CPI,12 CPI,17 CPI,20 CPI,Pogrubienie\r\n"
                           "EPSON, Epson LQ, 27 64, 12, 13 10, 12 13, 18, 27 77, 15, 27 77 15, 27 69\r\n"
                           "OKI, Oki ML, 27 64\r\n");
  }
};

TEST_F(PrinterRecordsTest, StoredRecordsAreCompletedTo29Items) {
  Value r = complete_record(Value::array({Value("HP"), Value("EPSON"), Value(72)}));
  ASSERT_EQ(r.items().size(), 29u);
  EXPECT_EQ(r.items()[2].num(), 72);
  EXPECT_EQ(r.items()[3].num(), 80);
  EXPECT_EQ(r.items()[12].str(), "Courier New CE");
  EXPECT_EQ(r.items()[13].num(), 238);
  EXPECT_EQ(r.items()[19].num(), 300);
  EXPECT_EQ(r.items()[20].str(), "Courier New");
  EXPECT_EQ(r.items()[28].str(), "");
  // The current record is a copy, never the list entry.
  printer_list() = {record("HP", true)};
  EXPECT_EQ(PRNSGETDEFAULT(), 1);
  PRNCONFSET(3, Value(10));
  EXPECT_EQ(printer_list()[0].items()[2].num(), 66);
  EXPECT_EQ(current_printer_name(), "HP");
}

TEST_F(PrinterRecordsTest, FormattingCodesInPrinterMode) {
  WINCHNG2PRN();
  PRNCONFSET(7, Value(false));
  EXPECT_EQ(PRNPARGET(11), "");
  EXPECT_EQ(PRNPARGET(5), "~~NL    ");
  EXPECT_EQ(PRNPARGET(6), "~~NP    ");
  PRNCONFSET(7, Value(true));
  EXPECT_EQ(PRNPARGET(11), "~~BON   ");
}

TEST_F(PrinterRecordsTest, DriverCodesAndWidths) {
  driver_file();
  PRNCONFSET(22, Value(1));
  ASSERT_TRUE(PRNGETDOTDRIVER("EPS"));
  EXPECT_EQ(PRNPARGET(1), "EPSON");
  EXPECT_EQ(PRNPARGET(3), "\x1b@");
  EXPECT_EQ(PRNPARGET(5), "\r\n");
  EXPECT_EQ(PRNPARGET(11), "\x1b" "E");
  EXPECT_EQ(code_labels(), (std::vector<std::string>{"Nowy wiersz", "Nowa strona", "10 CPI", "12 CPI", "17 CPI",
                                                     "20 CPI", "Pogrubienie"}));
  struct Case {
    int width;
    std::string code;
  } cases[] = {{80, "\x12"}, {90, "\x1bM"}, {100, "\x0f"}, {150, "\x1bM\x0f"}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.width);
    EXPECT_EQ(PRNWIDTH(tc.width), tc.code);
  }
  EXPECT_EQ(PRNWIDMAX(), 160);
  // A driver without pitch codes.
  ASSERT_TRUE(PRNGETDOTDRIVER("OKI"));
  EXPECT_EQ(PRNWIDMAX(), 80);
  EXPECT_EQ(PRNPARGET(5), "");
}

TEST_F(PrinterRecordsTest, CodePickListOfTheDriverLabels) {
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  set_code_table(std::vector<std::string>(30));
  EXPECT_EQ(PRNGETCODE(5), 0);
  EXPECT_TRUE(shows("Nie zainicjowany sterownik drukarki"));
  driver_file();
  ASSERT_TRUE(PRNGETDOTDRIVER("EPSON"));
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);
  EXPECT_EQ(PRNGETCODE(3), 4);  // "10 CPI" preselected, one down: "12 CPI"
  EXPECT_TRUE(shows("Wybierz kod sterujący"));
}

TEST_F(PrinterRecordsTest, DriverFileFaults) {
  struct Case {
    bool file;
    const char* name;
    const char* message;
  } cases[] = {
      {false, "EPSON", "Brak lub brak dostępu do zbioru sterowników drukarek"},
      {true, "IBM", "Nieznany sterownik drukarki: IBM"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (tc.file) driver_file();
    snapshots_.clear();
    script().key(con::K_F10);
    script().key(con::K_ENTER);
    EXPECT_FALSE(PRNGETDOTDRIVER(tc.name));
    EXPECT_TRUE(shows(tc.message)) << snapshot(0);
    EXPECT_EQ(PRNPARGET(11), "");  // every code empty
  }
  // An empty name is no driver, never the first row.
  EXPECT_FALSE(PRNGETDOTDRIVER(""));
  EXPECT_EQ(PRNPARGET(1), "");
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrinterRecordsTest, S2CBytesAndRefusals) {
  EXPECT_EQ(S2C("27 69"), "\x1b" "E");
  EXPECT_EQ(S2C("  27  x 0 "), std::string("\x1bx\0", 3));
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  bool ok = true;
  EXPECT_EQ(S2C("27 300 69", &ok), "\x1b" "E");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(shows("300"));
}

TEST_F(PrinterRecordsTest, NetworkNamesReconcile) {
  struct Case {
    const char* defined;
    const char* installed;
    const char* after;
  } cases[] = {
      {"HP on Ne01", "HP on Ne03", "HP on Ne03"},
      {"HP", "HP LaserJet", "HP"},
      {"HP LaserJet", "HP", "HP LaserJet"},
      {"\\\\SERWER\\HP-1", "\\\\SERWER\\HP-7", "\\\\SERWER\\HP-7"},
      {"HP on Ne01", "Canon on Ne03", "HP on Ne01"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.defined);
    printer_list() = {record(tc.defined, true)};
    installed_printers() = {tc.installed};
    reconcile_printer_names();
    EXPECT_EQ(printer_list()[0].items()[0].str(), tc.after);
    EXPECT_EQ(printer_list()[0].items()[10].str(), tc.after);
  }
}

TEST_F(PrinterRecordsTest, LookUpByListName) {
  printer_list() = {record("HP", false), record("KYOCERA", true)};
  for (const char* name : {"kyocera", "KYOCERA.prn", "KYOCERA"}) EXPECT_EQ(WINPRNSSCAN(name), 2) << name;
  EXPECT_EQ(WINPRNSSCAN("KYO"), 0);
}

TEST_F(PrinterRecordsTest, ListWithTheDefaultMark) {
  printer_list() = {record("HP", false), record("KYOCERA", true), record("BRAK", false)};
  installed_printers() = {"HP", "KYOCERA", "Emulator drukarki PDF"};
  script().key(con::K_F10);
  script().key(con::K_UP);
  script().key(con::K_ENTER);
  EXPECT_EQ(PRNSLIST(true, false, true), 1);
  EXPECT_TRUE(shows("■ KYOCERA")) << snapshot(0);
  EXPECT_TRUE(shows("  HP"));
  EXPECT_TRUE(shows("Wyczyść ustawienia"));
  EXPECT_FALSE(shows("BRAK"));  // defined but not installed
  EXPECT_EQ(current_printer_name(), "HP");
  EXPECT_EQ(PRNCONFGET(11).str(), "HP");
}

TEST_F(PrinterRecordsTest, StartUpFromTheInstalledPrinters) {
  install_printer_system(fixed_printer_system({"HP on Ne01", "Laser"}, "Laser"));
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  PRNGETCONFIG();
  EXPECT_EQ(installed_printers(), (std::vector<std::string>{"HP on Ne01", "Laser", "Emulator drukarki PDF"}));
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(current_printer_name(), "Laser");
  EXPECT_EQ(xb::routines::call("GETDEFPRINTERNAME").str(), "Laser");
  EXPECT_EQ(PRNSSETDEFAULT(1), 2);
  EXPECT_EQ(current_printer_name(), "HP on Ne01");
  EXPECT_EQ(PRNSGETDEFAULT(), 1);
}

// The installed printers read from a CUPS server of the test's own.
TEST_F(PrinterRecordsTest, PrinterListFromARealCupsServer) {
  zv_test::CupsServer cups;
  if (!cups.ok()) GTEST_SKIP() << cups.reason() << " (the list is tested through the fixed printer system)";
  ASSERT_TRUE(cups.add_queue("Laser", true)) << cups.reason();
  ASSERT_TRUE(cups.add_queue("Igla")) << cups.reason();
  std::shared_ptr<PrinterSystem> system = cups_printer_system();
  bool ok = false;
  EXPECT_EQ(system->names(&ok), (std::vector<std::string>{"Igla", "Laser"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(system->default_name(), "Laser");

  install_printer_system(system);
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  PRNGETCONFIG();
  EXPECT_EQ(installed_printers(), (std::vector<std::string>{"Igla", "Laser", "Emulator drukarki PDF"}));
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(current_printer_name(), "Laser");
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(PRNSLIST(true, false, false), 0);
  EXPECT_TRUE(shows("■ Laser")) << snapshot(0);

  // The user's own default (never the server's) moves; the list is read again.
  Value igla("Igla");
  xb::routines::call("SETDEFPRINTER", xb::Args(&igla, 1));
  EXPECT_EQ(system->default_name(), "Igla");
  EXPECT_FALSE(system->set_default("Brak"));
}

TEST(CupsServer, RawJobArrivesAsSentAndAStoppedServerIsReported) {
  std::string socket;
  {
    zv_test::CupsServer cups;
    if (!cups.ok()) GTEST_SKIP() << cups.reason();
    ASSERT_TRUE(cups.add_queue("Igla"));
    const std::string bytes("ab\x1b" "E\r\n\x0c\r\x00\xff", 10);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "Igla", "test", 0, nullptr);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    ASSERT_EQ(cupsStartDocument(CUPS_HTTP_DEFAULT, "Igla", job, "test", CUPS_FORMAT_RAW, 1), HTTP_STATUS_CONTINUE);
    ASSERT_EQ(cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()), HTTP_STATUS_CONTINUE);
    ASSERT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, "Igla"), IPP_STATUS_OK);
    EXPECT_EQ(cups.wait_for_jobs("Igla", 1), std::vector<std::string>{bytes}) << cups.log_tail();
    socket = cups.socket();
  }
  // The server is gone: the printer system says it cannot be asked.
  cupsSetServer(socket.c_str());
  bool ok = true;
  EXPECT_TRUE(cups_printer_system()->names(&ok).empty());
  EXPECT_FALSE(ok);
  cupsSetServer(nullptr);
}

TEST_F(PrinterRecordsTest, PrinterObjectOfADocument) {
  std::vector<std::shared_ptr<RecordingPrinter>> made;
  printer_factory() = [&](const Value& r, const std::string& name, const std::vector<std::string>& driver) {
    auto p = std::make_shared<RecordingPrinter>(PrinterObject::Kind(int(r.items()[21].num())),
                                                int(r.items()[13].num()), name);
    p->codes = driver;
    made.push_back(p);
    return p;
  };
  printer_list() = {record("HP", true), record("Laser", false)};
  PRNSGETDEFAULT();
  SETONEDOCUMENT(true);
  ASSERT_TRUE(WININITPRN("A"));
  ASSERT_TRUE(WININITPRN("B"));  // one document on the same printer: the object is reused
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(PRNCONFGET(4).num(), 79);  // the object's last column
  PRNSSETPRN(Value(2));
  ASSERT_TRUE(WININITPRN("C"));  // another printer: a new object
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(GETLOCALPRINTER(), made[1]);
  SETONEDOCUMENT(false);
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);

  // A raw printer gets its driver row; the next page printer its own table.
  driver_file();
  printer_list().push_back(record("Igla", false, 1));
  printer_list().back().items()[1] = Value("EPSON");
  PRNSSETPRN(Value(3));
  ASSERT_TRUE(WININITPRN("D"));
  EXPECT_EQ(made.back()->codes.at(10), "\x1b" "E");
  PlainPrinter::instance().set_to_printer(true);
  PRNOUTCODE(11);
  EXPECT_EQ(made.back()->log, (std::vector<std::string>{"T:\x1b" "E"}));
  WINENDPRN();
  PRNSSETPRN(Value(1));
  ASSERT_TRUE(WININITPRN("E"));
  PRNOUTCODE(11);
  EXPECT_EQ(made.back()->log, (std::vector<std::string>{"B1"}));
}

TEST_F(PrinterRecordsTest, NoFactoryMeansThePrinterCannotBePrepared) {
  printer_list() = {record("HP", true)};
  PRNSGETDEFAULT();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WININITPRN("A"));
  EXPECT_TRUE(shows("Błąd podczas próby przygotowania do wydruku drukarki:"));
}

}  // namespace
}  // namespace rpt
