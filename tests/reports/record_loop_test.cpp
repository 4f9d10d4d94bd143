// The record-loop report written to a print file, compared byte for byte
// with files written out by hand here.
#include "reports/record_loop.h"

#include <cmath>

#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/router.h"
#include "reports/report_fixture.h"
#include "reports/wydruk.h"

namespace rpt {
namespace {

using testing::kEol;
using testing::kPage;
using xb::pl;
using xb::Value;
namespace mv = xb::memvar;
namespace r = xb::routines;

class RecordLoopTest : public testing::ReportTest {
 protected:
  RecordLoopTest() {
    // The report "T1": a header line per page, one line per record with a
    // running total in the shared value, the total at the end.
    r::define("WGLOT1", [this](xb::Args a) {
      ++wglo_;
      a[0] = Value::array({Value(0)});
      return Value();
    });
    r::define("WNAGT1", [](xb::Args) {
      line_out("NAGLOWEK " + std::to_string(engine_int("LS")));
      return Value();
    });
    r::define("WLINT1", [](xb::Args a) {
      line_out(record_line());
      a[0].items()[0] = Value(int(a[0].items()[0].num()) + 1);
      return Value();
    });
    r::define("WKONT1", [this](xb::Args a) {
      ++wkon_;
      line_out("RAZEM " + std::to_string(int(a[0].items()[0].num())));
      return Value();
    });
    current_printer().items()[2] = Value(8);  // page length
  }

  // Runs the report "T1" into `file` through WYDRUK0.
  void run(const std::string& file) {
    ASSERT_TRUE(set_print_target(file));
    mv::PrivateFrame frame;
    mv::make_private("NT") = Value("T1");
    WYDRUK0("TEST");
  }

  int wglo_ = 0, wkon_ = 0;
};

std::string closing() { return pl("KONIEC ZESTAWIENIA   DATA: 26.12.14 GODZ:12:34:56  WYKONAŁ: "); }

TEST_F(RecordLoopTest, TwoPagesWithHeadersTotalsAndTheClosingLine) {
  table(10);
  run("RAPORT.PRN");
  // Page 1: the print position starts at row 0 and every line goes to
  // LW + 1, so two line ends come first; the page breaks when the next
  // line would pass 8.  Page 2 starts at row 1.
  std::string expected = std::string(kEol) + kEol + "NAGLOWEK 1";
  for (int i = 1; i <= 7; ++i) expected += std::string(kEol) + "A0" + std::to_string(i) + "        " + std::to_string(i);
  expected += std::string(kEol) + kPage + kEol + "NAGLOWEK 2";
  for (int i = 8; i <= 10; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "A%02d", i);
    expected += std::string(kEol) + n + "        " + std::to_string(i);
  }
  expected += std::string(kEol) + "RAZEM 10" + kEol + closing() + kEol;
  EXPECT_EQ(file_bytes("RAPORT.PRN"), expected);
  EXPECT_EQ(wglo_, 1);
  EXPECT_EQ(wkon_, 1);
  EXPECT_FALSE(PlainPrinter::instance().to_printer());
}

// The page header of later pages follows the report's suffix and a header
// procedure defined again between runs.
TEST_F(RecordLoopTest, LaterPageHeadersFollowTheSuffixAndARedefinedProcedure) {
  table(10);
  run("A.PRN");
  r::define("WNAGT1", [](xb::Args) {
    line_out("NOWY " + std::to_string(engine_int("LS")));
    return Value();
  });
  run("B.PRN");
  for (const char* p : {"GLO", "LIN", "KON"}) r::define(std::string("W") + p + "T2", r::find(xb::RoutineName::held(std::string("W") + p + "T1"))->fn);
  r::define("WNAGT2", [](xb::Args) {
    line_out("DRUGI " + std::to_string(engine_int("LS")));
    return Value();
  });
  ASSERT_TRUE(set_print_target("C.PRN"));
  {
    mv::PrivateFrame frame;
    mv::make_private("NT") = Value("T2");
    WYDRUK0("TEST");
  }
  const std::string a = file_bytes("A.PRN"), b = file_bytes("B.PRN"), c = file_bytes("C.PRN");
  EXPECT_NE(a.find("NAGLOWEK 2"), std::string::npos);
  EXPECT_EQ(b.find("NAGLOWEK"), std::string::npos);
  EXPECT_NE(b.find("NOWY 2"), std::string::npos);
  EXPECT_EQ(c.find("NOWY"), std::string::npos);
  EXPECT_NE(c.find("DRUGI 2"), std::string::npos);
}

// A line procedure defined again while the report runs (here by the header
// of page 2) prints the lines that follow.
TEST_F(RecordLoopTest, ALineProcedureDefinedAgainDuringTheRunPrintsTheNextLines) {
  table(10);
  r::define("WNAGT1", [](xb::Args) {
    line_out("NAGLOWEK " + std::to_string(engine_int("LS")));
    if (engine_int("LS") == 2) r::define("WLINT1", [](xb::Args) {
        line_out("NOWA " + record_line());
        return Value();
      });
    return Value();
  });
  run("H.PRN");
  const std::string bytes = file_bytes("H.PRN");
  EXPECT_NE(bytes.find(std::string(kEol) + "A07        7" + kEol), std::string::npos);
  EXPECT_NE(bytes.find(std::string("NAGLOWEK 2") + kEol + "NOWA A08        8"), std::string::npos);
  EXPECT_NE(bytes.find("NOWA A10        10"), std::string::npos);
  EXPECT_NE(bytes.find("RAZEM 7"), std::string::npos);
}

TEST_F(RecordLoopTest, EmptySharedValueNeverCallsTheFooterAndNiedrukkomDropsTheClosingLine) {
  table(2);
  r::define("WGLOT1", [](xb::Args) { return Value(); });
  r::define("WLINT1", [](xb::Args) {
    line_out(record_line());
    return Value();
  });
  mv::PrivateFrame frame;
  mv::make_private("NIEDRUKKOM");
  run("B.PRN");
  EXPECT_EQ(wkon_, 0);
  EXPECT_EQ(file_bytes("B.PRN"), std::string(kEol) + kEol + "NAGLOWEK 1" + kEol + "A01        1" + kEol +
                                     "A02        2" + kEol);
}

TEST_F(RecordLoopTest, EscAsksAndTakAbortsWithTheAbortLine) {
  table(5);
  script().key(con::K_ESC);
  script().text("T");  // "Tak"
  run("C.PRN");
  EXPECT_EQ(file_bytes("C.PRN"),
            std::string(kEol) + kEol + "NAGLOWEK 1" + kEol + "***** WYDRUK PRZERWANY !!! *****" + kEol);
  EXPECT_EQ(wkon_, 0);
}

// A move of the record loop that fails (a damaged index page met halfway)
// stops the report there and is raised: the report never ends as if the
// records had run out.
TEST_F(RecordLoopTest, AFailedSkipStopsTheReportAndIsRaised) {
  dbf::WorkArea& a = table(300);
  index_on(a, "N.NTX", "NAZWA");
  a.clear_orders();
  std::string bytes = file_bytes("N.NTX");
  ASSERT_GT(bytes.size(), 4096u);
  uint32_t root = 0;
  for (int i = 7; i >= 4; --i) root = root << 8 | uint8_t(bytes[size_t(i)]);
  // A leaf after the first (page 1024, where the walk starts): its key
  // count beyond the page's capacity.
  const size_t page = root == 2048 ? 3072 : 2048;
  bytes[page] = char(0xFF);
  bytes[page + 1] = char(0x7F);
  dbf::test::write_bytes(dir_.file("N.NTX"), bytes);
  ASSERT_TRUE(a.add_order_file(dir_.file("N.NTX")).is_ok());
  ASSERT_TRUE(a.set_order(1).is_ok());
  ASSERT_TRUE(a.go_top().is_ok());
  std::vector<std::string> raised;
  const xb::ErrorHandler before = xb::set_error_handler([&raised](xb::Error& e) {
    raised.push_back(e.operation);
    return xb::ErrorAnswer{};
  });
  run("S.PRN");
  xb::set_error_handler(before);
  EXPECT_EQ(raised, std::vector<std::string>{"DBSKIP"});
  const std::string out = file_bytes("S.PRN");
  EXPECT_NE(out.find("A01"), std::string::npos) << out;
  EXPECT_EQ(out.find("RAZEM"), std::string::npos) << out;
  EXPECT_EQ(wkon_, 0);
}

TEST_F(RecordLoopTest, EscAnsweredNieGoesOn) {
  table(2);
  script().key(con::K_ESC);
  script().text("N");
  run("D.PRN");
  EXPECT_NE(file_bytes("D.PRN").find("RAZEM 2"), std::string::npos);
}

TEST_F(RecordLoopTest, PaperQuestionBeforePagesWhenPaperIsNotContinuous) {
  table(10);
  current_printer().items()[4] = Value(false);
  script().text("K");  // first page (from POCZDR)
  script().text("R");  // second page refused: the run is aborted
  run("E.PRN");
  std::string bytes = file_bytes("E.PRN");
  EXPECT_NE(bytes.find("A07"), std::string::npos);
  EXPECT_EQ(bytes.find("A08"), std::string::npos);
  EXPECT_NE(bytes.find("***** WYDRUK PRZERWANY !!! *****"), std::string::npos);
}

TEST_F(RecordLoopTest, StartHookCancelsTheRun) {
  table(3);
  r::define("STARTWYDR", [](xb::Args) {
    mv::assign("TWYB", Value("\x1B"));
    return Value();
  });
  run("F.PRN");
  EXPECT_FALSE(exists("F.PRN"));
  EXPECT_EQ(wglo_, 0);
  r::define("STARTWYDR", [](xb::Args) { return Value(); });
}

TEST_F(RecordLoopTest, ZbiorThroughTheMenuAndThePrintFileDialog) {
  table(3);
  mv::PrivateFrame frame;
  mv::make_private("NT") = Value("T1");
  script().text("Z");           // "Zbiór"
  script().key(con::K_CTRL_Y);  // the proposed name "WYDRUK" away
  script().text("LISTA");
  script().key(con::K_ENTER);
  script().pause(1);            // typed later than the run's Esc poll
  script().key(con::K_ESC);     // back in the menu: leave it
  EXPECT_TRUE(WYDRUK(Value(), Value(), "TEST"));
  std::string bytes = file_bytes("LISTA.PRN");
  EXPECT_EQ(bytes, std::string(kEol) + kEol + "NAGLOWEK 1" + kEol + "A01        1" + kEol + "A02        2" + kEol +
                       "A03        3" + kEol + "RAZEM 3" + kEol + closing() + kEol);
  EXPECT_EQ(print_target(), "");
  EXPECT_EQ(PRNCONFGET(1).str_or(), "");
}

TEST_F(RecordLoopTest, StandardPageHeader) {
  table(0);
  r::define("GCFGNSSS", [](xb::Args) { return Value("QZ - F I N A N S E"); });
  r::define("SETDRVRPAR", [](xb::Args a) {
    int i = int(xb::arg(a, 0).num_or(0));
    return Value(i == 7 ? "Oddzial 1" : i == 8 ? "Zbior 2026" : "");
  });
  r::define("WNAGT1", [](xb::Args) {
    N_POCZ(60, Value("Zestawienie kont"), Value("za grudzien"), Value());
    return Value();
  });
  run("G.PRN");
  std::string title = "DATA 26.12.14 " + std::string(10, ' ') + "QZ - F I N A N S E" + std::string(11, ' ') + " Str. 1";
  ASSERT_EQ(title.size(), 60u);
  std::string expected = std::string(kEol) + kEol + title + kEol + std::string(60, '=') + kEol +
                         "|   Zestawienie kont   |" + std::string(13, ' ') + "Oddzial 1" + std::string(13, ' ') +
                         "|" + kEol + "|     za grudzien      |" + std::string(12, ' ') + "Zbior 2026" +
                         std::string(13, ' ') + "|" + kEol + "|" + std::string(22, ' ') + "|" + std::string(35, ' ') +
                         "|" + kEol + std::string(60, '-') + kEol + "RAZEM 0" + kEol + closing() + kEol;
  EXPECT_EQ(file_bytes("G.PRN"), expected);
}

TEST(OutlineTest, ColumnLayouts) {
  // The line, and the cells an export gets (joined by "|" here): the padded
  // cells, and for CSV the same trimmed of blanks.
  struct Case {
    Value layout, texts, fill;
    const char *line, *cells, *csv;
  } cases[] = {
      {Value::array({Value(5), Value(-5)}), Value::array({Value("abcdefg"), Value("abcdefg")}), Value(), "abcde cdefg",
       "abcde|cdefg", "abcde|cdefg"},
      {Value::array({Value(3), Value(0), Value(-4)}), Value::array({Value("x"), Value("zzz"), Value("y")}), Value(),
       "x      y", "x  |   y", "x|y"},
      {Value::array({Value(3), Value(2)}), Value::array({Value("ab")}), Value("-"), "ab----", "ab-|--", "ab-|--"},
      {Value::array({Value::array({Value(4), Value(1)}), Value(2)}), Value::array({Value("7"), Value("ok")}), Value(),
       "   7 ok", "   7|ok", "7|ok"},
      {Value::array({Value(3), Value(-3)}), Value::array({Value("a"), Value("b")}), Value(), "a     b", "a  |  b", "a|b"},
      {Value::array({Value(4), Value(-3), Value(2)}), Value::array({Value(" a  "), Value(5)}), Value(),
       " a         ", " a  |   |  ", "a||"},
      // A CSV cell is cut to its width first, then trimmed.
      {Value::array({Value(-3), Value(3)}), Value::array({Value("abc  "), Value("  abc")}), Value(), "c     a",
       "c  |  a", "c|a"},
  };
  auto joined = [](const Value& cells) {
    std::string out;
    for (size_t i = 0; i < cells.items().size(); ++i) out += (i ? "|" : "") + cells.items()[i].str();
    return out;
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(YOUTLINE(tc.layout, tc.texts, tc.fill).str_or(), tc.line);
    active_export() = ExportKind::kCells;
    EXPECT_EQ(joined(YOUTLINE(tc.layout, tc.texts, tc.fill)), tc.cells) << tc.line;
    active_export() = ExportKind::kCsv;
    EXPECT_EQ(joined(YOUTLINE(tc.layout, tc.texts, tc.fill)), tc.csv) << tc.line;
    active_export() = ExportKind::kNone;
  }
  EXPECT_EQ(OUTLINE(Value::array({Value(10), Value(-12), Value(0), Value(5)}), Value(true), Value(), Value()).num(), 30);
  EXPECT_EQ(OUTLINE(Value::array({Value("a"), Value("b"), Value("c"), Value("d")}), Value(), Value(), Value()).str(),
            "a" + std::string(9, ' ') + " " + std::string(11, ' ') + "b" + " " + "d    ");
  EXPECT_EQ(XOUTLINE(Value::array({Value("999"), Value("@!")}), Value::array({Value(7), Value("ab")}), Value()),
            "  7 AB");
}

TEST(OutlineTest, RowsHandedOutStayTheCallers) {
  // Each row of cells belongs to its caller: one still held is never
  // written over by the next line, and a row let go after the caller put
  // other values in it gives the next line plain text cells all the same.
  const Value layout = Value::array({Value(3), Value(-4)});
  auto texts = [](const char* a, const char* b) { return Value::array({Value(a), Value(b)}); };
  auto joined = [](const Value& cells) {
    std::string out;
    for (const Value& c : cells.items()) out += std::string(1, c.type_letter()) + c.str_or() + "|";
    return out;
  };
  for (ExportKind kind : {ExportKind::kCsv, ExportKind::kCells}) {
    active_export() = kind;
    const bool csv = kind == ExportKind::kCsv;
    Value first = YOUTLINE(layout, texts("a", "b"), Value());
    Value second = YOUTLINE(layout, texts("cdef", "g"), Value());
    EXPECT_EQ(joined(first), csv ? "Ca|Cb|" : "Ca  |C   b|");
    EXPECT_EQ(joined(second), csv ? "Ccde|Cg|" : "Ccde|C   g|");
    second.items()[0] = Value(5);
    second.items()[1].set_memo(true);
    second.items().push_back(Value("x"));
    first = Value();
    second = Value();
    Value third = YOUTLINE(layout, texts("h", "ijklm"), Value());
    EXPECT_EQ(joined(third), csv ? "Ch|Cjklm|" : "Ch  |Cjklm|");
    third.items().clear();
    third = Value();
    EXPECT_EQ(joined(YOUTLINE(layout, texts(" n ", "o"), Value())), csv ? "Cn|Co|" : "C n |C   o|");
  }
  active_export() = ExportKind::kNone;
}

TEST(OutlineTest, CsvCellsAreTheCellsTrimmed) {
  // Every CSV cell is the spreadsheet cell of the same column trimmed of
  // blanks: texts shorter, as long as and longer than the column, blanks
  // inside and around them, both alignments, blank and other fills.
  auto trim = [](std::string t) {
    const size_t last = t.find_last_not_of(' ');
    t.resize(last == std::string::npos ? 0 : last + 1);
    return t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  };
  const char* texts[] = {"", " ", "a", " a", "a ", "ab cd", "  abc  ", "abcdefgh", " x y z "};
  for (const char* fill : {" ", "."})
    for (int width = -7; width <= 7; ++width)
      for (const char* text : texts) {
        const Value layout = Value::array({Value(width), Value(2), Value::array({Value(3), Value(1)})});
        const Value given = Value::array({Value(text), Value(), Value(text)});
        active_export() = ExportKind::kCells;
        const Value cells = YOUTLINE(layout, given, Value(fill)).deep_copy();
        active_export() = ExportKind::kCsv;
        const Value csv = YOUTLINE(layout, given, Value(fill));
        active_export() = ExportKind::kNone;
        ASSERT_EQ(csv.items().size(), cells.items().size());
        for (size_t i = 0; i < csv.items().size(); ++i)
          EXPECT_EQ(csv.items()[i].str(), trim(cells.items()[i].str()))
              << "width " << width << " text \"" << text << "\" fill \"" << fill << "\" column " << i;
      }
}

TEST(OutlineTest, ALayoutOfManyColumns) {
  // Forty columns of one or two characters, every third left out.
  Value layout = Value::array(), texts = Value::array();
  std::string line, csv;
  for (int i = 0; i < 40; ++i) {
    const int width = i % 3 == 2 ? 0 : 1 + i % 2;
    const std::string text(1, char('A' + i % 26));
    layout.items().push_back(Value(-width));
    texts.items().push_back(Value(text));
    if (width == 0) continue;
    line += (line.empty() ? "" : " ") + std::string(size_t(width) - 1, ' ') + text;
    csv += text + "|";
  }
  EXPECT_EQ(YOUTLINE(layout, texts, Value()).str(), line);
  active_export() = ExportKind::kCsv;
  std::string cells;
  for (const Value& c : YOUTLINE(layout, texts, Value()).items()) cells += c.str() + "|";
  active_export() = ExportKind::kNone;
  EXPECT_EQ(cells, csv);
}

TEST(OutlineTest, WidthsOfADamagedLayout) {
  // A width past any line is cut to 65535 columns; one that is no number
  // at all leaves its column out.
  struct Case {
    Value width;
    size_t line;
  } cases[] = {{Value(1e12), 65535}, {Value(-1e300), 65535}, {Value(std::nan("")), 0},
               {Value::array({Value(1e18), Value(1)}), 65535}, {Value(65535.9), 65535}};
  for (const Case& tc : cases) {
    const Value layout = Value::array({tc.width});
    EXPECT_EQ(YOUTLINE(layout, Value::array({Value("a")}), Value()).str().size(), tc.line) << tc.width.num_or(-1);
    active_export() = ExportKind::kCsv;
    const Value cells = YOUTLINE(layout, Value::array({Value("a")}), Value());
    EXPECT_EQ(cells.items().size(), tc.line ? 1u : 0u);
    active_export() = ExportKind::kNone;
  }
}

}  // namespace
}  // namespace rpt
