// The print target of the run and the short printer entry points, with no
// printer routines present: print-file names, the question about an
// existing file, refused files, printers, and DOUSB closing the print file
// before it moves it.
#include "reports/print_target.h"

#include "frame/module_services.h"
#include "reports/plain_output.h"
#include "reports/router.h"
#include "reports/report_fixture.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;

class PrintTargetTest : public testing::ReportTest {
 protected:
  PrintTargetTest() {
    restore_print_target("");
    capture_on(con::K_F10);
  }
  ~PrintTargetTest() override {
    PlainPrinter::instance().end_document();
    PlainPrinter::instance().set_to_printer(false);
  }
  bool set(const char* target, bool append = false) { return USTAW_SETPRN(Value(target), append); }
  // The answer keys of the next message box, the screen captured first.
  void answer(std::initializer_list<int> keys) {
    script().key(con::K_F10);
    for (int k : keys) script().key(k);
  }
  static std::string item1() { return PRNCONFGET(1).str_or(); }
};

TEST_F(PrintTargetTest, NamesOfPrintFilesAndPrinters) {
  struct Case {
    const char* target;
    const char* file;     // created in the current folder, "" none
    const char* item1;    // the printer record's name
    const char* printed;  // the print target afterwards
  } cases[] = {
      {"wyd", "WYD.prn", "WYD.prn", "WYD.prn"},
      {"  wyd.txt ", "WYD.TXT", "WYD.TXT", "WYD.TXT"},
      {"Raport.Lst", "RAPORT.LST", "RAPORT.LST", "RAPORT.LST"},
      {"LPT1", "", "LPT1", "RAPORT.LST"},
      {"Emulator drukarki PDF", "", "Emulator drukarki PDF", "RAPORT.LST"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.target);
    ASSERT_TRUE(set(tc.target));
    if (*tc.file) {
      EXPECT_TRUE(exists(tc.file));
    }
    EXPECT_EQ(item1(), tc.item1);
    EXPECT_EQ(print_target(), tc.printed);
  }
  EXPECT_FALSE(exists("LPT1.prn"));
  EXPECT_FALSE(set("   "));
}

TEST_F(PrintTargetTest, OutputAppendsToTheTargetFile) {
  dbf::test::write_bytes(dir_.file("WYD.prn"), "stare\r\n");
  ASSERT_TRUE(set("wyd", true));  // no question when appending
  EXPECT_TRUE(snapshots_.empty());
  PlainPrinter::instance().set_to_printer(true);
  WINDEVPOS(0, 0);
  WINDEVOUT(std::string_view("nowe"));
  ENDPRINTDOC();
  EXPECT_EQ(file_bytes("WYD.prn"), "stare\r\nnowe\r\n");
}

TEST_F(PrintTargetTest, AnExistingFileAsksWhatToDo) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    bool answer;
    const char* content;  // afterwards
  } cases[] = {
      {"Kasowanie", {con::K_ENTER}, true, ""},
      {"Dopisywanie", {con::K_RIGHT, con::K_ENTER}, true, "stare"},
      {"Rezygnacja", {con::K_RIGHT, con::K_RIGHT, con::K_ENTER}, false, "stare"},
      {"Esc appends", {con::K_ESC}, true, "stare"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    restore_print_target("");
    dbf::test::write_bytes(dir_.file("WYD.prn"), "stare");
    snapshots_.clear();
    answer(tc.keys);
    EXPECT_EQ(set("wyd"), tc.answer);
    EXPECT_EQ(script().pending(), 0u);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(shows("Zbiór wydruków WYD.prn istnieje"));
    EXPECT_TRUE(shows("Kasowanie") && shows("Dopisywanie") && shows("Rezygnacja"));
    EXPECT_EQ(file_bytes("WYD.prn"), tc.content);
    EXPECT_EQ(print_target(), tc.answer ? "WYD.prn" : "");
  }
}

TEST_F(PrintTargetTest, AFileThatCannotBeMadeIsRefused) {
  answer({con::K_ENTER});
  EXPECT_FALSE(set("brak/wyd"));
  EXPECT_TRUE(shows("Brak praw dostępu do BRAK/WYD.prn"));
  EXPECT_EQ(print_target(), "");
}

TEST_F(PrintTargetTest, ARuntimeErrorOnTheWayIsCaught) {
  xb::routines::define("WINCHNG2FILE", [](xb::Args) {
    xb::Error e;
    e.gen_code = xb::kGenCreate;
    e.description = "test";
    return xb::raise_or_break(e);
  });
  answer({con::K_ENTER});
  EXPECT_FALSE(set("wyd"));
  xb::routines::define("WINCHNG2FILE", [](xb::Args) { return Value(); });
  EXPECT_TRUE(shows("Wystąpił błąd podczas próby ustawienia zbioru wydrukowego."));
  EXPECT_EQ(print_target(), "");
}

TEST_F(PrintTargetTest, EntryPointsOnAStationWithoutPrinters) {
  namespace r = xb::routines;
  // No printer is stored for the user (an earlier test of this process may
  // have defined one).
  printer_list().clear();
  save_printer_list();
  xb::memvar::make_public("FLAGPRNDFLT") = Value(true);
  PRNCONFSET(3, Value(12));
  SETCHANGEPRN(Value(false));
  SETCHOICESCRN(Value(true));
  // The print system answers without printers: the emulator's identifier
  // is asked (Esc), then there is no printer at all.
  answer({con::K_ESC});
  answer({con::K_ENTER});
  r::call("CZYT_PAR_DRUK");
  EXPECT_TRUE(shows("Identyfikator emulatora:", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Brak drukarek zainstalowanych w systemie.", 1)) << snapshot(1);
  EXPECT_EQ(PRNCONFGET(3).num_or(0), 66);  // the default print-file printer
  EXPECT_TRUE(GETCHANGEPRN());
  EXPECT_FALSE(GETCHOICESCRN());
  EXPECT_EQ(r::call("GETDEFPRINTERNAME").str_or("?"), "");
  EXPECT_EQ(r::call("WINPRNSSCAN").num_or(-1), 0);

  // No printer is defined: the setup dialog offers to read the installed
  // ones (given up), says there are none, and without a default printer
  // the setup answers false.
  for (const char* setup : {"SETUP", "SETUPD"}) {
    SCOPED_TRACE(setup);
    snapshots_.clear();
    answer({con::K_ESC});
    answer({con::K_ENTER});
    answer({con::K_ENTER});
    EXPECT_FALSE(r::call(xb::RoutineName::held(setup)).bool_or(true));
    EXPECT_TRUE(shows("Brak zdefiniowanych drukarek.", 0)) << snapshot(0);
    EXPECT_TRUE(shows("Brak zainstalowanych drukarek", 1)) << snapshot(1);
    EXPECT_TRUE(shows("Nie zdefiniowano drukarki domyślnej dla systemu QZ-ZEVA", 2));
  }
  *xb::memvar::find("FLAGPRNDFLT") = Value(false);
  answer({con::K_ESC});
  answer({con::K_ENTER});
  EXPECT_FALSE(r::call("SETUP").bool_or(true));  // no third box: no key was queued for it
  EXPECT_EQ(script().pending(), 0u);

  // The pitch codes give nothing in a print file.
  ASSERT_TRUE(set("wyd"));
  PlainPrinter::instance().set_to_printer(true);
  for (const char* pitch : {"NORMAL", "ELITE", "KONDENS"}) {
    WINDEVOUT(std::string_view("a"));
    r::call(xb::RoutineName::held(pitch));
  }
  ENDPRINTDOC();
  EXPECT_EQ(file_bytes("WYD.prn"), "aaa\r\n");
}

TEST_F(PrintTargetTest, DousbClosesThePrintFileBeforeMovingIt) {
  frame::dousb_reset();
  ASSERT_TRUE(set("usb"));
  PlainPrinter::instance().set_to_printer(true);
  WINDEVOUT(std::string_view("strona 1"));  // still in the device's buffer
  EXPECT_EQ(frame::DOUSB(), "usb/001usb.prn");
  WINDEVOUT(std::string_view("strona 2"));
  ENDPRINTDOC();
  EXPECT_EQ(file_bytes("usb/001usb.prn"), "strona 1\r\n");
  EXPECT_EQ(file_bytes("USB.prn"), "strona 2\r\n");
}

}  // namespace
}  // namespace rpt
