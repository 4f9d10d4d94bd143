// Print files: page ranges on a printer object, the manager's size column,
// and writes that move to another target.
#include "reports/print_pages.h"

#include <algorithm>
#include <cstring>

#include "platform/fault_fs.h"
#include "platform/handles.h"
#include "reports/plain_output.h"
#include "reports/print_file.h"
#include "reports/printer_records.h"
#include "reports/recording_printer.h"
#include "reports/report_fixture.h"
#include "reports/router.h"

namespace rpt {
namespace {

using testing::RecordingPrinter;
using xb::Value;
using Log = std::vector<std::string>;

class PrintPagesTest : public testing::ReportTest {
 protected:
  PrintPagesTest() {
    printer_factory() = [this](const Value&, const std::string& name, const std::vector<std::string>&) {
      printer_ = std::make_shared<RecordingPrinter>(PrinterObject::Kind::kDeviceContext, 255, name);
      return printer_;
    };
    Value r = complete_record(Value::array({Value("HP")}));
    r.items()[10] = Value("HP");
    r.items()[13] = Value(255);
    printer_list() = {r};
    PRNSGETDEFAULT();
    dbf::test::write_bytes(dir_.file("TRZY.PRN"), "strona 1\r\n\f\rstrona 2\r\ndalej 2\r\n\f\rstrona 3\r\n");
    capture_on(con::K_F10);
  }
  ~PrintPagesTest() override {
    printer_factory() = nullptr;
    printer_list().clear();
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().set_to_printer(false);
  }
  std::shared_ptr<RecordingPrinter> printer_;
};

TEST_F(PrintPagesTest, PageTwoOfThreeGoesToThePrinter) {
  script().text("2");
  script().key(con::K_ENTER);
  script().text("2");
  script().key(con::K_ENTER);
  script().key(con::K_ENTER);
  ASSERT_TRUE(PRNPAGES("TRZY.PRN", false));
  ASSERT_TRUE(printer_);
  EXPECT_EQ(printer_->log, (Log{"DOC TRZY.PRN", "POS 1,0", "T:strona 2", "NL", "T:dalej 2", "NL", "END"}));
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);  // released
  EXPECT_FALSE(xb::memvar::exists("NIEDRUKKOM"));
}

TEST_F(PrintPagesTest, WholeFileWithoutTheDialog) {
  ASSERT_TRUE(PRNPAGES("TRZY.PRN", true));
  EXPECT_EQ(printer_->log, (Log{"DOC TRZY.PRN", "POS 1,0", "T:strona 1", "NL", "T:strona 2", "NL", "T:dalej 2", "NL",
                                "T:strona 3", "NL", "END"}));
}

TEST_F(PrintPagesTest, EscInterruptsBetweenLinesAndTheDocumentEnds) {
  // The user presses Esc while the second page prints.
  struct EscOnPageTwo : RecordingPrinter {
    using RecordingPrinter::RecordingPrinter;
    void text(std::string_view b) override {
      RecordingPrinter::text(b);
      if (b == "strona 2") con::active_console().push_key(con::K_ESC);
    }
  };
  printer_factory() = [this](const Value&, const std::string& name, const std::vector<std::string>&) {
    printer_ = std::make_shared<EscOnPageTwo>(PrinterObject::Kind::kDeviceContext, 255, name);
    return printer_;
  };
  EXPECT_FALSE(PRNPAGES("TRZY.PRN", true));
  EXPECT_EQ(printer_->log, (Log{"DOC TRZY.PRN", "POS 1,0", "T:strona 1", "NL", "T:strona 2", "NL", "END"}));
  EXPECT_EQ(GETLOCALPRINTER(), nullptr);  // released
  EXPECT_FALSE(PlainPrinter::instance().to_printer());
}

TEST_F(PrintPagesTest, PagesSplitOnFormFeedAndLinesOnLineFeedOnly) {
  struct Case {
    std::string text;
    int from, to;
    Log log;
  } cases[] = {
      // Bare LF and bare FF separate as well as CR LF and FF CR.
      {"a\nb\fc\nd\fe\n", 2, 2, {"POS 1,0", "T:c", "NL", "T:d", "NL"}},
      // A CR alone is part of the line.
      {"x\ry\r\n\f\rz\r\n", 1, 1, {"POS 1,0", "T:x\ry", "NL"}},
      {"x\r\n\f\rz\r\n\f\rw\r\n", 2, 2, {"POS 1,0", "T:z", "NL"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    ASSERT_TRUE(WININITPRN("X"));
    PlainPrinter::instance().set_to_printer(true);
    PageOptions o;
    o.from = tc.from;
    o.to = tc.to;
    EXPECT_TRUE(print_pages(tc.text, o));
    EXPECT_EQ(printer_->log, tc.log);
    WINENDPRN();
  }
}

TEST(PrintFileLines, LinesAcrossShortReadsAndAReadError) {
  const std::string text = "ab\r\ncd\n\nlong line\r\rx\r\nlast";
  // A reader that gives at most 3 bytes a call, failing at byte `fail`.
  auto lines_of = [&](size_t fail) {
    PrintFileLines lines([&text, fail](int64_t off, char* buf, size_t n, std::string* error) -> int64_t {
      if (size_t(off) >= fail) {
        *error = "awaria dysku";
        return -1;
      }
      const size_t k = std::min({n, size_t(3), text.size() - size_t(off)});
      std::memcpy(buf, text.data() + off, k);
      return int64_t(k);
    });
    std::vector<std::string> out;
    std::string line;
    while (lines.next(&line)) out.push_back(line);
    return std::make_pair(out, lines.error());
  };
  EXPECT_EQ(lines_of(text.size() + 1),
            std::make_pair(std::vector<std::string>{"ab", "cd", "", "long line\r\rx", "last"}, std::string()));
  // The lines before the failure; the unfinished one is dropped.
  EXPECT_EQ(lines_of(9), std::make_pair(std::vector<std::string>{"ab", "cd", ""}, std::string("awaria dysku")));
}

TEST_F(PrintPagesTest, AReadErrorIsReportedAtTheEnd) {
  ASSERT_TRUE(WININITPRN("X"));
  PlainPrinter::instance().set_to_printer(true);
  int fd = -1;
  ASSERT_TRUE(plat::handles().open(dir_.path(), plat::OpenMode::kRead, &fd));  // a folder: reads fail
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(PRNPAGESP1(fd, Value(), Value(), "", true));
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_TRUE(shows("Błąd odczytu: ")) << snapshot(0);
}

TEST_F(PrintPagesTest, MissingFileIsReported) {
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(PRNPAGES("BRAK.PRN", true));
  EXPECT_TRUE(shows("Brak dostępu do zbioru: BRAK.PRN"));
}

TEST_F(PrintPagesTest, PagesOnAPreparedPrinterWithConversion) {
  ASSERT_TRUE(WININITPRN("X"));
  PlainPrinter::instance().set_to_printer(true);
  dbf::test::write_bytes(dir_.file("P.TXT"), "a\xB9\r\n\r\n\f\rb\r\n");
  int fd = -1;
  ASSERT_TRUE(plat::handles().open(dir_.file("P.TXT"), plat::OpenMode::kRead, &fd));
  ASSERT_TRUE(PRNPAGESP1(fd, Value(), Value(), "WIN1250", false));
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_EQ(printer_->log, (Log{"T:a\xA5", "NL", "T:b", "NL"}));  // the empty line skipped
}

TEST(ManagerSizes, WholeUnitsPaddedToSix) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "   0B "},    {500, " 500B "},   {1023, "1023B "},
               {1024, "   1kB"},  {2048, "   2kB"}, {1048575, "1023kB"},
               {1048576, "   1MB"}, {5 * 1048576 + 7, "   5MB"}};
  for (const Case& tc : cases) EXPECT_EQ(file_size_text(tc.bytes), tc.text) << tc.bytes;
  EXPECT_EQ(file_list_line("WYDRUK.PRN", 2048, 0).substr(0, 20), "WYDRUK.PRN      2kB ");
}

TEST_F(PrintPagesTest, TheRestOfAFailedWriteGoesToTheOtherTarget) {
  xb::routines::define("PRNSETCONFIG", [](xb::Args) {
    PRNCONFSET(1, Value("INNY.PRN"));
    return Value(true);
  });
  PRNCONFSET(1, Value("PIERWSZY.PRN"));
  int fd = -1;  // a handle that cannot be written
  script().key(con::K_F10);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);
  EXPECT_TRUE(WRITETO(&fd, "reszta wydruku\r\n", ""));
  EXPECT_TRUE(shows("Błąd zapisu do: PIERWSZY.PRN"));
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_EQ(file_bytes("INNY.PRN"), "reszta wydruku\r\n");
}

// The print file's writes go through the file system in use: a failed write
// is told to the user, adds nothing, and "Powtórzyć" writes the text again.
TEST_F(PrintPagesTest, AFailedPrintFileWriteIsToldAndTriedAgain) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  dbf::test::write_bytes(dir_.file("WYDRUK.PRN"), "stary\r\n");
  PRNCONFSET(1, Value("WYDRUK.PRN"));
  script().key(con::K_F10);
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // "Dopisać"
  int fd = OPENPRNFILE("");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(shows("Zbiór WYDRUK.PRN istnieje.", 0)) << snapshot(0);
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // "Powtórzyć"
  EXPECT_TRUE(WRITETO(&fd, "nowy wiersz\r\n", "Raport: "));
  EXPECT_TRUE(faults.fired());
  EXPECT_TRUE(shows("Raport: Błąd zapisu do: WYDRUK.PRN", 1)) << snapshot(1);
  // "Zaniechać" after a failed write: false, the file as it was.
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_FALSE(WRITETO(&fd, "porzucony\r\n", ""));
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_EQ(file_bytes("WYDRUK.PRN"), "stary\r\nnowy wiersz\r\n");
  EXPECT_EQ(script().pending(), 0u);
}

// "Skasować" over a print file that cannot be deleted is told like one that
// cannot be opened: the new print never follows the old contents unseen.
TEST_F(PrintPagesTest, AnOldPrintFileThatCannotBeDeletedIsTold) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  dbf::test::write_bytes(dir_.file("WYDRUK.PRN"), "stary\r\n");
  PRNCONFSET(1, Value("WYDRUK.PRN"));
  faults.fail_nth(1, plat::FaultyFs::kRemove);
  script().key(con::K_ENTER);  // "Skasować"
  script().key(con::K_F10);
  script().key(con::K_ESC);  // "Zaniechać"
  EXPECT_EQ(OPENPRNFILE("Raport: "), -1);
  EXPECT_TRUE(faults.fired());
  EXPECT_TRUE(shows("Raport: Brak dostępu do: WYDRUK.PRN", 0)) << snapshot(0);
  EXPECT_EQ(file_bytes("WYDRUK.PRN"), "stary\r\n");
  // "Powtórzyć" asks again, and the second "Skasować" deletes it.
  faults.fail_nth(1, plat::FaultyFs::kRemove);
  script().key(con::K_ENTER);  // "Skasować"
  script().key(con::K_ENTER);  // "Powtórzyć"
  script().key(con::K_ENTER);  // "Skasować"
  int fd = OPENPRNFILE("");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WRITETO(&fd, "nowy\r\n", ""));
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_EQ(file_bytes("WYDRUK.PRN"), "nowy\r\n");
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrintPagesTest, ManagerListsAndDeletesPrintFiles) {
  dbf::test::write_bytes(dir_.file("A.PRN"), std::string(2048, 'x'));
  script().key(con::K_F10);  // the list
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);  // TRZY.PRN
  script().key(con::K_F10);    // its box
  script().key(con::K_RIGHT);
  script().key(con::K_ENTER);  // "Usuń"
  script().key(con::K_F10);    // the list again
  script().key(con::K_ESC);
  PRNVIEWPRN("*.PRN");
  EXPECT_TRUE(shows("Wybierz zbiór:", 0));
  EXPECT_TRUE(shows("A.PRN           2kB", 0)) << snapshot(0);
  EXPECT_TRUE(shows("TRZY.PRN", 0));
  EXPECT_TRUE(shows("Wybrany zbiór: TRZY.PRN", 1)) << snapshot(1);
  EXPECT_TRUE(shows("rozmiar: 43", 1));
  EXPECT_FALSE(exists("TRZY.PRN"));
  EXPECT_FALSE(shows("TRZY.PRN", 2));
  EXPECT_EQ(script().pending(), 0u);
  // No file left to match.
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  PRNVIEWPRN("*.LST");
  EXPECT_TRUE(shows("Brak zbiorów: *.LST", 3));
}

TEST_F(PrintPagesTest, ManagerShowsAFileInTheTextViewer) {
  script().key(con::K_ENTER);  // TRZY.PRN, the only file
  script().key(con::K_ENTER);  // "Przeglądaj"
  script().key(con::K_F10);    // the viewer
  script().key(con::K_ESC);
  script().key(con::K_ESC);    // the list again
  PRNVIEWPRN("");
  EXPECT_TRUE(shows("Przeglądanie zbioru: TRZY.PRN")) << snapshot(0);
  EXPECT_TRUE(shows("dalej 2"));
  EXPECT_TRUE(exists("TRZY.PRN"));
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(PrintPagesTest, PrintFileNamesAreValidated) {
  struct Case {
    const char* typed;
    bool ok;
    const char* after;    // the field afterwards
    const char* message;  // "" none
  } cases[] = {
      {"   ", false, "   ", "Zbiór wyjściowy musi zostać podany !"},
      {"WYDRUK", true, "WYDRUK.PRN  ", ""},
      {"RAP.TXT", true, "RAP.TXT     ", ""},
      {"A.LISTA", true, "A.LISTA.PRN ", ""},
      {"BRAK/X", false, "BRAK/X", "Brak dostępu do zbioru: BRAK/X.PRN"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.typed);
    Value v(tc.typed);
    auto g = con::GetField::make(5, 10, con::ref_binding(v), "CPLIK", "@! NNNNNNNN");
    snapshots_.clear();
    if (*tc.message) {
      script().key(con::K_F10);
      script().key(con::K_ENTER);
    }
    EXPECT_EQ(VALIDDEVICE(*g), tc.ok);
    EXPECT_EQ(v.str(), tc.after);
    if (*tc.message) {
      EXPECT_TRUE(shows(tc.message)) << snapshot(0);
    }
  }
  EXPECT_TRUE(exists("WYDRUK.PRN") == false);  // the test file is removed again
}

// A print file that cannot be opened: the system's reason in Polish.
TEST_F(PrintPagesTest, APrintFileThatCannotBeOpenedGivesTheReasonInPolish) {
  PRNCONFSET(1, Value("BRAK/X.PRN"));
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_EQ(OPENPRNFILE(""), -1);
  EXPECT_TRUE(shows("Brak dostępu do: BRAK/X.PRN")) << snapshot(0);
  EXPECT_TRUE(shows("Nie znaleziono zbioru.")) << snapshot(0);
}

TEST_F(PrintPagesTest, PrintFilesWithPolishLettersInTheirNames) {
  // A print file named by the program: UTF-8 on the disk.
  PRNCONFSET(1, Value(xb::pl("Zestawienie żółć.PRN")));
  int fd = OPENPRNFILE("");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WRITETO(&fd, "wiersz\r\n", ""));
  ASSERT_TRUE(plat::handles().close(fd));
  EXPECT_EQ(file_bytes("Zestawienie żółć.PRN"), "wiersz\r\n");
  // One made outside: listed with its letters and deleted by the manager.
  dbf::test::write_bytes(dir_.file("Bilans ąę.PRN"), "x");
  script().key(con::K_F10);    // the list
  script().key(con::K_ENTER);  // the first: Bilans ąę.PRN
  script().key(con::K_F10);    // its box
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);  // "Usuń"
  script().key(con::K_ESC);
  PRNVIEWPRN("*.prn");
  EXPECT_TRUE(shows("Bilans ąę.PR    1B", 0)) << snapshot(0);  // the list cuts names to 12
  EXPECT_TRUE(shows("Zestawienie     8B", 0));
  EXPECT_TRUE(shows("Wybrany zbiór: Bilans ąę.PRN", 1)) << snapshot(1);
  EXPECT_FALSE(exists("Bilans ąę.PRN"));
  EXPECT_TRUE(exists("Zestawienie żółć.PRN"));
  EXPECT_EQ(script().pending(), 0u);
}

}  // namespace
}  // namespace rpt
