// The output router: run cutting, character sets, the token dispatcher,
// control-code tables, HTMLCONVERT and the xBase printer device byte for
// byte.
#include "reports/router.h"

#include "reports/plain_output.h"
#include "reports/recording_printer.h"
#include "reports/report_fixture.h"
#include "xbase/numfmt.h"

namespace rpt {
namespace {

using testing::RecordingPrinter;
using xb::pl;
using xb::Value;
using Log = std::vector<std::string>;

// Calls a routine by name with the given arguments.
Value call(xb::RoutineName name, std::vector<Value> args = {}) {
  // The vector parameter lives until the call returns, so the Args view of its data and size stays
  // valid for the whole call.
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

class RouterTest : public testing::ReportTest {
 protected:
  // Detaches the local printer, closes any open document, stops routing to the printer and
  // restores the default settings, so the next test starts without this test's printer.
  ~RouterTest() override {
    SETLOCALPRINTER(nullptr);
    PlainPrinter::instance().end_document();
    PlainPrinter::instance().set_to_printer(false);
    PRNSGETDEFAULT();
  }
  // Charset 255 passes code page 852 text through unchanged, as the character-set test shows.
  std::shared_ptr<RecordingPrinter> printer(PrinterObject::Kind kind = PrinterObject::Kind::kDeviceContext,
                                            int charset = 255) {
    auto p = std::make_shared<RecordingPrinter>(kind, charset);
    // Installs p and turns printer output on, so every routed call lands in p->log.
    SETLOCALPRINTER(p);
    PlainPrinter::instance().set_to_printer(true);
    return p;
  }
};

// Tokens are eight characters wide, and each Run holds the text before a group of tokens. A lone
// token gives a run with empty text, empty input gives no runs, and a short trailing "~~W1" still
// counts as a token.
TEST(RunCutting, TextsAndTokenGroups) {
  struct Case {
    std::string text;
    std::vector<rpt::Run> runs;
  } cases[] = {
      {"abc~~BON   def~~BOFF  ~~NL    ", {{"abc", {"~~BON   "}}, {"def", {"~~BOFF  ", "~~NL    "}}}},
      {"bez znacznikow", {{"bez znacznikow", {}}}},
      {"", {}},
      {"~~NP    ", {{"", {"~~NP    "}}}},
      {"a~~W17   b", {{"a", {"~~W17   "}}, {"b", {}}}},
      {"koniec~~W1", {{"koniec", {"~~W1"}}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    EXPECT_EQ(PLCONVERT(tc.text), tc.runs);
  }
}

// Charsets 238 and 256 re-encode the Polish letters, while 255 and 2 leave the code page 852 bytes
// as they are.
TEST_F(RouterTest, PolishLettersReachThePrinterInItsCharacterSet) {
  const std::string cp852 = pl("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ x");
  struct Case {
    int charset;
    std::string bytes;
  } cases[] = {
      {238, "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF x"},
      {256, "\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1 x"},
      {255, cp852},
      {2, cp852},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.charset);
    auto p = printer(PrinterObject::Kind::kDeviceContext, tc.charset);
    WINDEVOUT(Value(cp852));
    WINDEVOUTPICT(Value(cp852), "@!");  // the same table, applied once
    // The expected picture output is the already converted bytes run through "@!", so the table is
    // applied once, not before and after the picture.
    EXPECT_EQ(p->log, (Log{"T:" + tc.bytes, "T:" + xb::transform(Value(tc.bytes), "@!")}));
  }
  EXPECT_EQ(to_printer_charset(pl("ą"), 257).size(), 3u);  // letter, backspace, accent
}

// A device context ignores the font and colour tokens that a PDF printer logs, and ~~DCF and ~~DSF
// reset them to 0,0,0 and 14,10. ~~CR and the unknown ~~XYZ log nothing, and a raw printer drops
// everything except text and new lines.
TEST_F(RouterTest, TokensReachTheDispatcher) {
  struct Case {
    PrinterObject::Kind kind;
    std::string text;
    Log log;
  } cases[] = {
      {PrinterObject::Kind::kDeviceContext, "abc~~BON   def~~BOFF  ~~NL    ", {"T:abc", "B1", "T:def", "B0", "NL"}},
      {PrinterObject::Kind::kDeviceContext, "~~W12   ~~W7    ~~NP    ", {"W 12", "W 7", "NP", "POS 1,0"}},
      {PrinterObject::Kind::kDeviceContext, "~~ULON  ~~DRAFT ~~CR    ~~XYZ   ", {"U1", "Q 300"}},
      {PrinterObject::Kind::kDeviceContext, "~~SF\x0c\x0a  ~~CF\xff\x00\x80 ~~DCF   ", {}},
      {PrinterObject::Kind::kPdf, std::string("~~SF\x0c\x0a  ~~CF\xff\x00\x80 ~~DCF   ~~DSF   ", 32),
       {"SF 12,10", "CF 255,0,128", "CF 0,0,0", "SF 14,10"}},
      {PrinterObject::Kind::kRaw, "a~~W17   ~~BON   b~~NL    ", {"T:a", "T:b", "NL"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    auto p = printer(tc.kind);
    WINDEVOUT(Value(tc.text));
    EXPECT_EQ(p->log, tc.log);
  }
}

// Code 11 is bold only outside file mode and with setting 7 on, while codes 5 and 6 act in every
// mode.
TEST_F(RouterTest, ControlCodesOfTheTableInForce) {
  struct Case {
    bool file_mode;
    bool formatting;
    int code;
    Log log;
  } cases[] = {
      {true, true, 5, {"NL"}},  // CR LF of file mode is a new line
      {true, true, 6, {"NP", "POS 1,0"}},
      {true, true, 11, {}},
      {false, true, 5, {"NL"}},
      {false, true, 11, {"B1"}},
      {false, false, 11, {}},  // formatting codes off
      {false, false, 6, {"NP", "POS 1,0"}},
      {false, true, 31, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.code);
    auto p = printer();
    if (tc.file_mode) WINCHNG2FILE();
    PRNCONFSET(7, Value(tc.formatting));
    PRNOUTCODE(tc.code);
    EXPECT_EQ(p->log, tc.log);
  }
  EXPECT_EQ(PRNPARGET(5), "~~NL    ");
  EXPECT_EQ(PRNPARGET(0), "");
  EXPECT_EQ(token_labels().size(), 26u);
  EXPECT_EQ(token_labels()[2], pl("Gęstość 10 CPI"));
}

// Code n is read from codes[n-1], so code 11 sends the escape sequence in codes[10], and the
// "\r\n" in codes[4] is logged as a new line.
TEST_F(RouterTest, AfterARawPrinterTheNextPrinterPutsItsOwnTableBack) {
  auto raw = std::make_shared<RecordingPrinter>(PrinterObject::Kind::kRaw, 255);
  raw->codes = std::vector<std::string>(30);
  raw->codes[4] = "\r\n";
  raw->codes[10] = "\x1b" "E";
  SETLOCALPRINTER(raw);
  PRNOUTCODE(11);
  PRNOUTCODE(5);
  EXPECT_EQ(raw->log, (Log{"T:\x1b" "E", "NL"}));
  // Installing the device-context printer replaces the raw table, so code 11 is bold again.
  auto page = printer();
  PRNOUTCODE(11);
  EXPECT_EQ(page->log, (Log{"B1"}));
}

TEST_F(RouterTest, PositionsOnThePrinterObject) {
  auto p = printer();
  WINDEVPOS(2, 5);
  WINDEVOUT(Value("ab"));
  // Column 1 is left of column 3, where the cursor sits after "ab", so a new line comes before the
  // move.
  WINDEVPOS(2, 1);  // left of the column: a new line first
  WINDEVPOS(1, 0);  // above the row: a new page first
  WINEJECT();
  EXPECT_EQ(p->log, (Log{"POS 2,5", "T:ab", "NL", "POS 2,1", "NP", "POS 1,0", "NP"}));
  // The eject leaves the row at 0.
  EXPECT_EQ(WINPROW().num(), 0);
}

// Box-drawing characters become decimal entities, NUL bytes are dropped and ł becomes \xB3, the
// same byte charset 238 gives it above.
TEST(HtmlConvert, FramesBecomeEntities) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {pl("┌─┐"), "&#9484;&#9472;&#9488;"},
      {pl("│┘└╔═╗║╝╚"), "&#9474;&#9496;&#9492;&#9556;&#9552;&#9559;&#9553;&#9565;&#9562;"},
      {std::string("a\0b", 3) + pl("ł"), "ab\xB3"},
      {"", ""},
  };
  for (const Case& tc : cases) EXPECT_EQ(HTMLCONVERT(tc.in), tc.out);
  // -3.7 gives -3, so the value is truncated toward zero.
  EXPECT_EQ(QORINT(-3.7), -3);
}

// Columns are reached with spaces and rows with CR LF. Moving to a row above the current one
// starts a new page, written as a form feed and CR.
TEST_F(RouterTest, PrinterDeviceBytes) {
  PlainPrinter& d = PlainPrinter::instance();
  set_printer_to("DEV.PRN", false);
  d.set_to_printer(true);
  struct Step {
    int row, col;
    const char* text;
  } steps[] = {{0, 0, "a"}, {0, 3, "b"}, {2, 1, "c"}, {1, 0, "d"}, {1, 2, "e"}};
  for (const Step& s : steps) {
    call("DEVPOS", {Value(s.row), Value(s.col)});
    call("DEVOUT", {Value(s.text)});
  }
  // "e" printed at column 2 leaves the head at row 1, column 3.
  EXPECT_EQ(call("PROW").num(), 1);
  EXPECT_EQ(call("PCOL").num(), 3);
  call("EJECT");
  call("SETPRC", {Value(5), Value(0)});
  call("DEVPOS", {Value(6), Value(0)});
  call("DEVOUT", {Value::num(125, 3, 0)});
  ENDPRINTDOC();
  const std::string first = "a  b\r\n\r\n c\r\n\f\r\r\nd e\r\n\f\r\r\n125\r\n";
  EXPECT_EQ(file_bytes("DEV.PRN"), first);
  set_printer_to("DEV.PRN", true);  // ADDITIVE
  call("DEVOUT", {Value("z")});
  ENDPRINTDOC();
  EXPECT_EQ(file_bytes("DEV.PRN"), first + "z\r\n");
  set_printer_to("DEV.PRN", false);
  call("DEVOUT", {Value("n")});
  ENDPRINTDOC();
  EXPECT_EQ(file_bytes("DEV.PRN"), "n\r\n");
}

}  // namespace
}  // namespace rpt
