// The paged report object: print files compared byte for byte with pages
// written out here, empty runs, strips of a wide report, the chunked list.
#include "reports/nprint.h"

#include "platform/fault_fs.h"
#include "reports/chunked_lines.h"
#include "reports/report_fixture.h"
#include "reports/wydruk.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using testing::kEol;
using testing::kPage;
using xb::pl;
using xb::Value;

class NPrintTest : public testing::ReportTest {
 protected:
  NPrintTest() {
    // Slot 0 names the print file that every test reads back as NP.PRN.
    current_printer().items()[0] = Value("NP.PRN");
    current_printer().items()[2] = Value(20);  // page length
  }
  // One line per record, "RAZEM" and the record count in the closing
  // collection.
  NPrintPtr report() {
    // The block gets the report object, plus a second argument for each record. A call with only
    // the object is the closing one, and "RAZEM" with the record count is added there only when
    // BEFORELPAGE answers true.
    NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
      auto o = std::dynamic_pointer_cast<NPrint>(a[0].object());
      if (a.size() > 1)
        o->ADDLINE(Value(record_line()));
      else if (o->BEFORELPAGE())
        o->ADDLINE(Value("RAZEM " + std::to_string(o->RECCOUNT())));
      return Value();
    }));
    p->RHEADER("Lista", 1);
    // The 50-character page header is what makes these pages 50 columns wide, matching header50.
    p->ADDPHEADER(Value(std::string("NAZWA      KWOTA") + std::string(34, ' ')));
    return p;
  }
  static std::string lines(const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls) out += l + kEol;
    return out;
  }
  // rec rebuilds a record line the way the expected pages show it: for example, rec(7) is "A07
  // 7".
  static std::string rec(int i) {
    char n[16];
    std::snprintf(n, sizeof n, "A%02d        %d", i, i);
    return n;
  }
};

// The header of a 50-column page: DATA line, rule, title box on page 1,
// the page header.
std::vector<std::string> header50(int page) {
  // The DATA line fills 50 columns on a single-digit page: 14 + 29 + 6 (" Str. ") + 1 = 50.
  std::vector<std::string> h = {"DATA 26.12.14 " + std::string(29, ' ') + " Str. " + std::to_string(page),
                                std::string(50, '-')};
  if (page == 1) {
    h.push_back("|   Lista    |" + std::string(35, ' ') + "|");
    h.push_back("|            |" + std::string(35, ' ') + "|");
    h.push_back("|            |" + std::string(35, ' ') + "|");
    h.push_back(std::string(50, '-'));
  }
  h.push_back("NAZWA      KWOTA" + std::string(34, ' '));
  return h;
}

std::string closing() { return pl("KONIEC WYDRUKU, DATA 26.12.14 GODZ:12:34:56  WYKONAŁ: "); }

// Page 1 has 7 header lines, which leaves room for 13 records; pages 2 and 3 have 3 header lines.
// Page 2 takes the next 17 records. Page 3 holds 3 + 10 records + RAZEM = 14 lines, padded with 4
// blanks to 18, then a blank and the closing line make 20.
TEST_F(NPrintTest, FortyRecordsOnTwentyLinePages) {
  table(40);
  NPrintPtr p = report();
  p->DBEXECUTE();
  std::vector<std::string> p1 = header50(1), p2 = header50(2), p3 = header50(3);
  for (int i = 1; i <= 13; ++i) p1.push_back(rec(i));
  for (int i = 14; i <= 30; ++i) p2.push_back(rec(i));
  for (int i = 31; i <= 40; ++i) p3.push_back(rec(i));
  p3.push_back("RAZEM 40");
  for (int i = 0; i < 4; ++i) p3.push_back("");  // padded to the page length
  p3.push_back("");
  p3.push_back(closing());
  ASSERT_EQ(p1.size(), 20u);
  ASSERT_EQ(p2.size(), 20u);
  ASSERT_EQ(p3.size(), 20u);
  EXPECT_EQ(file_bytes("NP.PRN"), lines(p1) + kPage + lines(p2) + kPage + lines(p3));
  EXPECT_EQ(p->RECCOUNT(), 40);
  // After three written pages, PAGE reports 4.
  EXPECT_EQ(p->PAGE(), 4);
  // The print target is empty again after the run.
  EXPECT_EQ(print_target(), "");
}

TEST_F(NPrintTest, EmptyRunsByEmptyMode) {
  struct Case {
    int mode;
    bool file, message;
  } cases[] = {{0, false, false}, {1, true, false}, {128, true, true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.mode);
    std::filesystem::remove(dir_.file("NP.PRN"));
    // Each case closes every area and recreates an empty DANE, so no earlier case's table or file
    // remains.
    areas_.close_all();
    std::filesystem::remove(dir_.file("DANE.DBF"));
    table(0);
    snapshots_.clear();
    capture_on(con::K_F10);
    if (tc.message) {
      script().key(con::K_F10);
      script().key(con::K_ENTER);
    }
    ASSERT_TRUE(set_print_target("WCZESNIEJ.PRN"));
    NPrintPtr p = report();
    p->set_empty(tc.mode);
    p->DBEXECUTE();
    EXPECT_EQ(exists("NP.PRN"), tc.file);
    EXPECT_EQ(print_target(), "WCZESNIEJ.PRN");  // put back after the run
    if (tc.file) {
      std::vector<std::string> page = header50(1);
      page.push_back("RAZEM 0");  // the closing collection runs on the empty page too
      while (page.size() < 18) page.push_back("");
      page.push_back("");
      page.push_back(closing());
      EXPECT_EQ(file_bytes("NP.PRN"), lines(page));
    }
    EXPECT_EQ(!snapshots_.empty() && shows("Brak danych do wydruku."), tc.message);
    // Pending 0 shows the message took exactly the scripted F10 and Enter, and that no key was
    // left over when there was no message.
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST_F(NPrintTest, WideReportIsCutIntoStripsWithMarkers) {
  Value items = Value::array();
  auto part = [](const char* tag, int i, int width, char fill) {
    return xb::padr(std::string(tag) + std::to_string(i), width, fill);
  };
  // Each item is 200 characters (80 + 80 + 40), and its fill character shows which part a cut came
  // from.
  for (int i = 1; i <= 30; ++i) items.items().push_back(Value(part("M", i, 80, '.') + part("S", i, 80, ',') + part("T", i, 40, ';')));
  NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
    auto o = std::dynamic_pointer_cast<NPrint>(a[0].object());
    if (a.size() > 1) o->ADDLINE(a[1]);
    return Value();
  }));
  script().text("T");  // "Podzielić wydruk?" - "Tak"
  p->AREXECUTE(items);
  // Whole lines of the two pages, then cut by columns 1-80, 81-160, 161-200.
  auto data = [](int page) { return "DATA 26.12.14 " + std::string(179, ' ') + " Str. " + std::to_string(page); };
  // The rule is 77 + 6 + 74 + 6 + 37 = 200 characters. Each "<p><p>" straddles a cut, so "<p>"
  // ends one strip (columns 78-80, 158-160) and starts the next (81-83, 161-163).
  auto rule = [](int page) {
    std::string m = "<" + std::to_string(page) + "><" + std::to_string(page) + ">";
    return std::string(77, '-') + m + std::string(74, '-') + m + std::string(37, '-');
  };
  const std::string box = "|" + std::string(162, ' ') + "|" + std::string(35, ' ') + "|";
  // Page 1 has 6 header lines and 14 items. Page 2 has 2 header lines, 16 items, a blank and the
  // closing line. With no page header added, both come to 20 lines.
  std::vector<std::string> page1 = {data(1), rule(1), box, box, box, std::string(200, '-')};
  for (int i = 1; i <= 14; ++i) page1.push_back(items.items()[size_t(i - 1)].str());
  std::vector<std::string> page2 = {data(2), rule(2)};
  for (int i = 15; i <= 30; ++i) page2.push_back(items.items()[size_t(i - 1)].str());
  page2.push_back("");
  page2.push_back(closing());
  ASSERT_EQ(page1.size(), 20u);
  ASSERT_EQ(page2.size(), 20u);
  auto cut = [&](const std::vector<std::string>& page, size_t from, size_t n) {
    std::string out;
    for (const std::string& l : page) out += (from < l.size() ? l.substr(from, n) : std::string()) + kEol;
    return out;
  };
  EXPECT_EQ(rule(1).size(), 200u);
  EXPECT_EQ(cut(page1, 0, 80).substr(0, 0), "");
  const std::string expected = cut(page1, 0, 80) + kPage + cut(page2, 0, 80) +                //
                               kPage + cut(page1, 80, 80) + kPage + cut(page2, 80, 80) +     // strip 1
                               kPage + cut(page1, 160, 40) + kPage + cut(page2, 160, 40);    // strip 2
  EXPECT_EQ(file_bytes("NP.PRN"), expected);
  // The strip files are gone.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(e.path().filename().string()[0], '$') << e.path();
  // A hand-written spot check of the markers: strip 1 of page 2 starts
  // its rule with "<2>" and ends it with "<2>".
  EXPECT_NE(file_bytes("NP.PRN").find(std::string(kEol) + "<2>" + std::string(74, '-') + "<2>" + kEol), std::string::npos);
}

TEST_F(NPrintTest, CallerStripPositionsAreChosenGreedily) {
  Value items = Value::array({Value(std::string(150, 'x'))});
  NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
    if (a.size() > 1) std::dynamic_pointer_cast<NPrint>(a[0].object())->ADDLINE(a[1]);
    return Value();
  }));
  // head 0 drops the page headings, so the single item's line is the first output.
  p->set_head(0);
  for (int d : {30, 60, 79, 100, 140}) p->ADDDIVIDER(d);
  // Dividers must rise, so 50 after 140 is not added.
  p->ADDDIVIDER(50);  // not above the last one: refused
  EXPECT_EQ(p->DIVIDER(), (std::vector<int>{30, 60, 79, 100, 140}));
  p->AREXECUTE(items);
  std::string bytes = file_bytes("NP.PRN");
  // Strips at 79 and 140: main 78 columns, strip 1 61, strip 2 11.
  EXPECT_EQ(bytes.substr(0, 80), std::string(78, 'x') + kEol);
  EXPECT_NE(bytes.find(std::string(kPage) + std::string(61, 'x') + kEol), std::string::npos);
  EXPECT_NE(bytes.find(std::string(kPage) + std::string(11, 'x') + kEol), std::string::npos);
}

TEST_F(NPrintTest, StayOnCollectsTheSameRecordAgain) {
  table(3);
  int calls = 0;
  std::vector<int> counts;
  NPrintPtr p = NPRINTNEW(xb::make_block([&](xb::Args a) {
    auto o = std::dynamic_pointer_cast<NPrint>(a[0].object());
    if (a.size() < 2) return Value();
    counts.push_back(o->COUNT());
    // STAYON on the second call makes the same record be collected again. COUNT therefore repeats
    // 2, while RECCOUNT still counts 3 records.
    if (++calls == 2) o->STAYON();
    o->ADDLINE(Value(record_line()));
    return Value();
  }));
  p->set_head(0);
  p->DBEXECUTE();
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(p->RECCOUNT(), 3);
}

TEST_F(NPrintTest, DoZbioruKeepsThePagesAlreadyWritten) {
  table(60);
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  // The second page write fails, and the scripted answers choose "Do zbioru" and enter NOWY as the
  // file name.
  faults.fail_nth(2, plat::FaultyFs::kWrite);  // the second page write fails
  script().text("D");                          // "Do zbioru"
  script().key(con::K_CTRL_Y);
  script().text("NOWY");
  script().key(con::K_ENTER);
  NPrintPtr p = report();
  p->DBEXECUTE();
  EXPECT_TRUE(faults.fired());
  // Faults are switched off before reading the files back, so the reads themselves cannot fail.
  faults.fail_nth(0);
  std::string moved = file_bytes("NOWY.PRN");
  EXPECT_EQ(moved.substr(0, 14), "DATA 26.12.14 ");
  EXPECT_NE(moved.find(rec(1)), std::string::npos);   // page 1, written before the failure
  EXPECT_NE(moved.find(rec(14)), std::string::npos);  // page 2, the failed write repeated
  EXPECT_NE(moved.find(rec(60)), std::string::npos);
  // NP.PRN also remains after the pages were saved to NOWY.PRN.
  EXPECT_TRUE(exists("NP.PRN"));
}

TEST_F(NPrintTest, ThroughTheMenuIntoAFreshPrintFile) {
  table(3);
  // WYDRUK.PRN starts with old bytes that the run must replace, not append to.
  dbf::test::write_bytes(dir_.file("WYDRUK.PRN"), "STARE");
  namespace mv = xb::memvar;
  mv::PrivateFrame frame;
  // WYDRUK runs the report through the CZYM_DRUK block. "Z" and Enter choose a file under the
  // proposed name, and the paused Esc closes the menu afterwards.
  mv::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([this](xb::Args) {
    report()->DBEXECUTE();
    return Value();
  })));
  script().text("Z");          // "Zbiór"
  script().key(con::K_ENTER);  // the proposed name WYDRUK
  script().pause(1);
  script().key(con::K_ESC);
  EXPECT_TRUE(WYDRUK(Value(), Value(), "NPRINT-TEST"));
  std::string bytes = file_bytes("WYDRUK.PRN");
  EXPECT_EQ(bytes.substr(0, 14), "DATA 26.12.14 ");  // the old bytes are gone
  EXPECT_NE(bytes.find(rec(3)), std::string::npos);
  EXPECT_EQ(print_target(), "");  // the print target is put back after the run
}

// A report run while the printer record names a printer that was not
// prepared for the run (no direct printing): no file named after the
// printer, nothing written, and the user is told.
TEST_F(NPrintTest, APrinterNameIsNoPrintFile) {
  table(3);
  for (const char* name : {kPdfEmulator, "LPT1"}) {
    SCOPED_TRACE(name);
    // Slot 0, the print file slot, here holds a printer name instead.
    current_printer().items()[0] = Value(name);
    snapshots_.clear();
    capture_on(con::K_F10);
    script().key(con::K_F10);
    script().key(con::K_ENTER);
    NPrintPtr p = report();
    p->DBEXECUTE();
    // CONTINUE answers false once nothing could be written.
    EXPECT_FALSE(p->CONTINUE());
    EXPECT_FALSE(exists(name));
    EXPECT_TRUE(shows("Wydruk nie został wykonany:")) << snapshot(0);
    EXPECT_TRUE(shows(std::string("drukarka ") + name + " nie została przygotowana do wydruku.")) << snapshot(0);
    EXPECT_EQ(script().pending(), 0u);
  }
}

TEST(ChunkedLinesTest, ChunksOf4096) {
  Value list = Value::array();
  // 9000 items in chunks of 4096 make 3 chunks (4096, 4096, 808). Positions are 1-based, so 0 and
  // 9001 give NIL.
  for (int i = 1; i <= 9000; ++i) ASSERT_TRUE(AADD2ARRAY(list, Value(i)));
  EXPECT_EQ(list.items().size(), 3u);
  EXPECT_EQ(LEN2ARRAY(list), 9000u);
  EXPECT_EQ(GET2ARRAY(list, 4097).num(), 4097);
  EXPECT_TRUE(GET2ARRAY(list, 9001).is_nil());
  EXPECT_TRUE(GET2ARRAY(list, 0).is_nil());
  // Copying from 4095 for 3 items crosses the first chunk boundary: 4095, 4096, 4097.
  Value part = ACOPY2ARRAY(list, 4095, 3);
  ASSERT_EQ(part.items().size(), 3u);
  EXPECT_EQ(part.items()[2].num(), 4097);
  long sum = 0;
  AEVAL2ARRAY(list, [&](const Value& v, size_t) { sum += long(v.num()); });
  // The sum of 1..9000 is 40504500, so every item was visited exactly once.
  EXPECT_EQ(sum, 9000L * 9001 / 2);
  Value not_list("x");
  EXPECT_FALSE(AADD2ARRAY(not_list, Value(1)));
}

}  // namespace
}  // namespace rpt
