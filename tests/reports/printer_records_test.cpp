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
  script().key(con::K_F10);
  script().key(con::K_ESC);  // no identifier for the PDF emulator: not defined
  PRNGETCONFIG();
  EXPECT_TRUE(shows("Trwa odczytywanie danych o zainstalowanych drukarkach...")) << snapshot(0);
  EXPECT_TRUE(shows("Identyfikator emulatora:"));
  EXPECT_EQ(installed_printers(), (std::vector<std::string>{"HP on Ne01", "Laser", "Emulator drukarki PDF"}));
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(current_printer_name(), "Laser");
  EXPECT_EQ(xb::routines::call("GETDEFPRINTERNAME").str(), "Laser");
  EXPECT_EQ(PRNSSETDEFAULT(1), 2);
  EXPECT_EQ(current_printer_name(), "HP on Ne01");
  EXPECT_EQ(PRNSGETDEFAULT(), 1);
}

// A device-context printer whose page holds `height` / size lines and
// `inches` x width columns, with a font list and margins.
class DevicePrinter : public RecordingPrinter {
 public:
  DevicePrinter(std::string name, int height, int inches, std::vector<std::string> fonts)
      : RecordingPrinter(Kind::kDeviceContext, 238, std::move(name)), height_(height), inches_(inches),
        fonts_(std::move(fonts)) {}
  int last_row() const override { return height_ / font_.size - 1; }
  int last_col() const override { return inches_ * font_.width - 1; }
  std::optional<Font> font() const override { return font_; }
  void set_font(const Font& f) override { font_ = f; }
  std::optional<Document> document() const override { return doc_; }
  void set_document(const Document& d) override { doc_ = d; }
  std::optional<Margins> margins_mm() const override { return margins_; }
  void set_margins_mm(const Margins& m) override { margins_ = m; }
  std::vector<std::string> fonts(int, bool* ok) const override {
    if (ok) *ok = readable;
    return readable ? fonts_ : std::vector<std::string>{};
  }
  bool readable = true;
  Font font_{"Lucida Console", 238, 12, 10};
  Document doc_;
  Margins margins_{4.2, 5.0, 6.6, 7.0};

 private:
  int height_, inches_;
  std::vector<std::string> fonts_;
};

TEST_F(PrinterRecordsTest, RecordSetUpFromAPrinterWithItsFontTuned) {
  install_printer_system(fixed_printer_system({"Laser", "Kyocera"}, "Laser", {8, true, 1000}));
  struct Case {
    const char* name;
    int height, inches;
    std::vector<std::string> fonts;
    const char* font;
    int size, width;
    bool dflt;
  } cases[] = {
      // 1100/14 = 78 lines: smaller until 80 fit (13: 84); 7 x 10 = 70 columns: wider (12: 84).
      {"Laser", 1100, 7, {"Arial", "Courier New CE Bold"}, "Courier New CE", 13, 12, true},
      // 1300/14 = 92 lines: larger until fewer than 80 (17: 76), then one back; 9 x 10 = 90 columns likewise.
      {"Kyocera", 1300, 9, {"Arial"}, "Lucida Console", 16, 9, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    printer_factory() = [&](const Value& r, const std::string& name, const std::vector<std::string>&) {
      EXPECT_EQ(r.items()[21].num(), 0);
      return std::make_shared<DevicePrinter>(name, tc.height, tc.inches, tc.fonts);
    };
    Value r;
    ASSERT_TRUE(WINPRNINITCONFIG(tc.name, &r));
    const std::vector<Value>& it = r.items();
    ASSERT_EQ(it.size(), 29u);
    EXPECT_EQ(it[0].str(), tc.name);
    EXPECT_EQ(it[10].str(), tc.name);
    EXPECT_EQ(it[12].str(), tc.font);
    EXPECT_EQ(it[13].num(), 238);
    EXPECT_EQ(it[14].num(), tc.size);
    EXPECT_EQ(it[15].num(), tc.width);
    EXPECT_EQ(it[17].num(), 8);          // paper of the printer
    EXPECT_TRUE(it[18].boolean());       // landscape
    EXPECT_EQ(it[19].num(), 600);        // 1000 is no quality of the list
    EXPECT_FALSE(it[5].boolean());       // no eject after printing
    EXPECT_EQ(it[11].boolean(), tc.dflt);  // the system's default while none is current
    EXPECT_EQ(it[21].num(), 0);
    EXPECT_EQ(it[22].num(), 4);  // margins of the device in whole millimetres
    EXPECT_EQ(it[24].num(), 7);
  }
  // A printer is current: no new record is the default.
  current_printer_name() = "Kyocera";
  Value r;
  ASSERT_TRUE(WINPRNINITCONFIG("Laser", &r));
  EXPECT_FALSE(r.items()[11].boolean());
}

TEST_F(PrinterRecordsTest, RecordSetUpOfTheVirtualPrinterAndThePdfEmulator) {
  // By name, an array passed in takes the record.
  Value r = Value::array({});
  std::vector<Value> args = {Value("Drukarka wirtualna HTML"), r};
  ASSERT_TRUE(xb::routines::call("WINPRNINITCONFIG", xb::Args(args.data(), args.size())).bool_or(false));
  ASSERT_EQ(r.items().size(), 29u);
  EXPECT_EQ(r.items()[10].str(), "Drukarka wirtualna HTML");
  EXPECT_EQ(r.items()[21].num(), 1);

  script().key(con::K_F10);
  con().push_text("FAKTURY");
  script().key(con::K_ENTER);
  ASSERT_TRUE(WINPRNINITCONFIG("Emulator drukarki PDF", &r)) << snapshot(0);
  EXPECT_TRUE(shows("Identyfikator emulatora:"));
  EXPECT_EQ(r.items()[0].str(), "Emulator drukarki PDF");
  EXPECT_EQ(r.items()[10].str(), "Emulator drukarki PDF-FAKTURY");
  EXPECT_EQ(r.items()[21].num(), 2);
  EXPECT_EQ(r.items()[14].num(), 10);
  EXPECT_FALSE(r.items()[11].boolean());
  script().key(con::K_ESC);
  EXPECT_FALSE(WINPRNINITCONFIG("Emulator drukarki PDF", &r));

  // A run-time error inside the set-up is reported, never raised further.
  install_printer_system(fixed_printer_system({"Laser"}, "Laser"));
  printer_factory() = [](const Value&, const std::string&, const std::vector<std::string>&) -> PrinterObjectPtr {
    xb::Error e;
    e.description = "awaria sterownika";
    xb::raise_or_break(e);
    return nullptr;
  };
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WINPRNINITCONFIG("Laser", &r));
  EXPECT_TRUE(shows("Błąd w trakcie odczytu danych z drukarki"));
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrinterRecordsTest, ReplacingAndAppendingInstalledPrinters) {
  install_printer_system(fixed_printer_system({"HP", "Laser"}, "Laser"));
  bool ok = false;
  installed_printers() = printer_system().names(&ok);
  installed_printers().push_back("Emulator drukarki PDF");
  Value pdf = record("Emulator drukarki PDF", false, 2);
  pdf.items()[10] = Value("Emulator drukarki PDF-A");
  printer_list() = {record("HP", true), pdf};
  installed_printers().push_back("Emulator drukarki PDF-A");
  EXPECT_EQ(append_installed_printers(), 1);  // Laser: the emulator and HP are defined
  ASSERT_EQ(printer_list().size(), 3u);
  EXPECT_EQ(printer_list()[2].items()[10].str(), "Laser");

  script().key(con::K_F10);
  script().key(con::K_ENTER);  // "Rezygnacja"
  EXPECT_FALSE(replace_with_installed_printers());
  EXPECT_TRUE(shows("Uwaga, wykonanie operacji może spowodować utratę")) << snapshot(0);
  EXPECT_EQ(printer_list().size(), 3u);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // "Kontynuacja"
  script().key(con::K_ESC);    // the emulator entry: no identifier
  EXPECT_TRUE(replace_with_installed_printers());
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(printer_list()[0].items()[10].str(), "HP");
  EXPECT_EQ(printer_list()[1].items()[10].str(), "Laser");
  printer_list().clear();
  load_printer_list();  // and saved
  EXPECT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrinterRecordsTest, SetupRunsUntilTheDialogIsClosed) {
  std::vector<int> answers = {0, 0, 1};
  size_t calls = 0;
  std::vector<Value> modes;
  xb::routines::define("WINPRNSET", [&](xb::Args a) {
    modes.push_back(xb::arg(a, 0));
    if (calls == 1) printer_list() = {record("HP", false), record("Laser", true)};
    return Value(answers[calls++]);
  });
  EXPECT_TRUE(xb::routines::call("SETUPD").bool_or(false));
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(modes[2].num_or(0), 1);  // the full dialog
  EXPECT_EQ(current_printer_name(), "Laser");
  printer_list().clear();
  load_printer_list();
  EXPECT_EQ(printer_list().size(), 2u);  // saved

  // Left with Esc and no default: a message, no current printer.
  answers = {2};
  calls = 0;
  printer_list() = {record("HP", false), record("Laser", false)};
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(PRNSETCONFIG(Value()));
  EXPECT_TRUE(shows("Nie zdefiniowano drukarki domyślnej dla systemu QZ-ZEVA"));
  EXPECT_EQ(current_printer_name(), "");
  xb::memvar::release("FLAGPRNDFLT");
}

TEST_F(PrinterRecordsTest, DefaultCheckTakesTheWindowsDefaultSetUpAnew) {
  install_printer_system(fixed_printer_system({"HP", "Laser"}, "Laser", {11, false, 600}));
  printer_factory() = [](const Value&, const std::string& name, const std::vector<std::string>&) {
    return std::make_shared<DevicePrinter>(name, 1100, 8, std::vector<std::string>{"Courier New CE"});
  };
  printer_list() = {record("HP", false), record("Laser", false)};
  save_printer_list();
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  script().key(con::K_F10);
  for (int i = 0; i < 3; ++i) script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // "Z Windows"
  PRNGETCONFIG();
  EXPECT_TRUE(shows("Przyjąć domyślną drukarkę z systemu Windows ?")) << snapshot(0);
  EXPECT_EQ(current_printer_name(), "Laser");
  EXPECT_EQ(PRNCONFGET(18).num(), 11);  // set up from the printer, not the stored record
  EXPECT_EQ(PRNCONFGET(15).num(), 13);
  xb::memvar::release("FLAGPRNDFLT");
}

TEST_F(PrinterRecordsTest, DeviceChecksAndStoredDeviceSettings) {
  EXPECT_FALSE(WINCHKOPRN("Laser"));  // no device classes
  std::shared_ptr<DevicePrinter> made;
  bool readable = true;
  printer_factory() = [&](const Value& r, const std::string& name, const std::vector<std::string>&) {
    made = std::make_shared<DevicePrinter>(name, 1100, 8, std::vector<std::string>{"Courier New CE"});
    made->readable = readable;
    (void)r;
    return made;
  };
  EXPECT_TRUE(WINCHKOPRN("Laser"));
  EXPECT_FALSE(WINCHKOPRN(""));
  readable = false;
  EXPECT_FALSE(WINCHKOPRN("Laser"));
  readable = true;

  // The printer object takes the record's settings and the record takes
  // back what the device made of them.
  Value r = record("Laser", true);
  r.items()[12] = Value("Courier New CE");
  r.items()[14] = Value(11);
  r.items()[17] = Value(8);
  r.items()[22] = Value(10);
  printer_list() = {r};
  PRNSGETDEFAULT();
  ASSERT_TRUE(WININITPRN("A"));
  EXPECT_EQ(made->font_, (PrinterObject::Font{"Courier New CE", 238, 11, 10}));
  EXPECT_EQ(made->doc_, (PrinterObject::Document{8, false, 300}));
  EXPECT_EQ(made->margins_, (PrinterObject::Margins{10, 0, 0, 0}));
  EXPECT_EQ(PRNCONFGET(3).num(), 1100 / 11 - 1);
  EXPECT_EQ(PRNCONFGET(4).num(), 79);

  SYSTEMPRNSTORE();
  made->set_font({"Arial", 2, 30, 5});
  made->set_document({9, true, 1200});
  SYSTEMPRNRESTORE();
  EXPECT_EQ(made->font_, (PrinterObject::Font{"Courier New CE", 238, 11, 10}));
  EXPECT_EQ(made->doc_, (PrinterObject::Document{8, false, 300}));
  WINENDPRN();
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
  const PrinterObject::Document doc = system->document("Laser", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(doc.paper, 9);  // a raw queue: A4 unless the user chose a paper
  EXPECT_FALSE(doc.landscape);
  (void)system->document("Brak", &ok);
  EXPECT_FALSE(ok);

  install_printer_system(system);
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  script().key(con::K_ESC);  // the PDF emulator's identifier
  PRNGETCONFIG();
  EXPECT_EQ(installed_printers(), (std::vector<std::string>{"Igla", "Laser", "Emulator drukarki PDF"}));
  ASSERT_EQ(printer_list().size(), 2u);
  EXPECT_EQ(current_printer_name(), "Laser");
  EXPECT_EQ(PRNCONFGET(20).num(), 600);  // the queue gives no resolution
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

// A machine without a print server: the print system cannot be asked.
class NoPrintServer : public PrinterSystem {
 public:
  std::vector<std::string> names(bool* ok) override {
    if (ok) *ok = false;
    return {};
  }
  std::string default_name() override { return {}; }
  bool set_default(const std::string&) override { return false; }
  PrinterObject::Document document(const std::string&, bool* ok) override {
    if (ok) *ok = false;
    return {};
  }
};

// Without a print server the installed printers are the PDF emulator alone:
// nothing is asked at start-up, the printer choice offers the emulator as
// its last entry, choosing it defines it (its identifier asked), and it is
// prepared as the document's printer; a printer defined before whose server
// is gone is left out of the choice and, asked for by name, refused with
// the message of a printer that cannot be prepared.
TEST_F(PrinterRecordsTest, PdfEmulatorWithoutAPrintServer) {
  install_printer_system(std::make_shared<NoPrintServer>());
  std::vector<std::shared_ptr<RecordingPrinter>> made;
  printer_factory() = [&](const Value& r, const std::string& name, const std::vector<std::string>&) {
    const int type = int(r.items()[21].num());
    if (type == 0) return PrinterObjectPtr();  // the CUPS queue cannot be opened
    made.push_back(std::make_shared<RecordingPrinter>(PrinterObject::Kind(type), int(r.items()[13].num()), name));
    return PrinterObjectPtr(made.back());
  };
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  PRNGETCONFIG();
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(installed_printers(), (std::vector<std::string>{"Emulator drukarki PDF"}));
  EXPECT_TRUE(printer_list().empty());

  // "Drukarki...", "Wybór drukarki": the emulator after the printers, chosen.
  printer_list().push_back(record("Igla", false, 1));  // a raw printer
  printer_list().push_back(record("Laser", false));    // defined while CUPS ran
  installed_printers().insert(installed_printers().begin(), "Drukarka wirtualna");
  printer_list()[0].items()[0] = Value("Drukarka wirtualna");
  script().key(con::K_F10);
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);
  script().text("DEMO");  // "Identyfikator emulatora: "
  script().key(con::K_ENTER);
  EXPECT_EQ(PRNSLIST(true, false, false), 3);
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_TRUE(shows("   Igla ")) << snapshot();
  EXPECT_TRUE(shows("   Emulator drukarki PDF ")) << snapshot();
  EXPECT_FALSE(shows("Laser")) << snapshot();
  EXPECT_LT(snapshot().find("Igla"), snapshot().find("Emulator drukarki PDF"));
  ASSERT_EQ(printer_list().size(), 3u);
  EXPECT_EQ(printer_list()[2].items()[10].str(), "Emulator drukarki PDF-DEMO");
  EXPECT_EQ(printer_list()[2].items()[21].num(), 2);
  EXPECT_EQ(current_printer_name(), "Emulator drukarki PDF-DEMO");
  EXPECT_EQ(installed_printers().back(), "Emulator drukarki PDF-DEMO");
  ASSERT_TRUE(WININITPRN("RAPORT"));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->kind(), PrinterObject::Kind::kPdf);
  WINENDPRN();

  // The list kept: the emulator defined is offered, once.
  load_printer_list();
  ASSERT_EQ(printer_list().size(), 3u);
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(PRNSLIST(true, false, false), 0);
  EXPECT_TRUE(shows("Emulator drukarki PDF-DEMO")) << snapshot();
  EXPECT_FALSE(shows("Emulator drukarki PDF ")) << snapshot();

  // The CUPS printer asked for by name: the Part's message, nothing printed.
  snapshots_.clear();
  ASSERT_TRUE(PRNSSETPRN(Value("Laser")));
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(WININITPRN("RAPORT"));
  EXPECT_TRUE(shows("Błąd podczas próby przygotowania do wydruku drukarki:")) << snapshot();
  EXPECT_EQ(made.size(), 1u);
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
