// The summing report object: page sums brought and carried forward, sum
// lines under their columns, the cell rules, cargo in headers and footers,
// and the same report as a print file and as a PDF.
#include "reports/sprintsum.h"

#include "reports/devices/pdf_driver.h"
#include "reports/devices/save_dialog.h"
#include "reports/pdf_readers.h"
#include "reports/printer_records.h"
#include "reports/report_fixture.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using testing::kEol;
using testing::kPage;
using xb::pl;
using xb::Value;

struct Row {
  const char* name;
  double amount;
};

class SPrintSumTest : public testing::ReportTest {
 protected:
  SPrintSumTest() { set_printer("SUMY.PRN", 12); }
  ~SPrintSumTest() override { end_pdf_printing(); }
  void set_printer(const std::string& file, int length) {
    current_printer().items()[0] = Value(file);
    current_printer().items()[2] = Value(length);
  }

  // A report over `rows`: the callback makes the element current and puts
  // its name in the cargo; one template {name, amount summed as sum 1}.
  SPrintSumPtr report(Value widths = Value::array({Value(20), Value(-29)})) {
    auto current = current_;
    SPrintSumPtr p = SPRINTSUM(xb::make_block([current](xb::Args a) {
      if (a.size() > 1) {
        *current = a[1];
        std::dynamic_pointer_cast<SPrintSum>(a[0].object())->CARGO() = a[1].items()[0];
      }
      return Value();
    }));
    p->RHEADER(Value::array({Value::array({Value("Lista")}), Value::array({Value(5)})}), 1);
    p->ISPAGESUM(true);
    p->ADDPHEADER(Value::array({Value::array({Value("NAZWA"), Value("KWOTA")}), widths}));
    p->ADDLINE(Value::array({Value::array({field(0), Value::array({field(1), Value("999999.99"), Value(1)})}),
                             widths}));
    return p;
  }
  // A block reading column `i` of the current element.
  Value field(size_t i) {
    auto current = current_;
    return Value(xb::make_block([current, i](xb::Args) { return current->items()[i]; }));
  }
  static Value rows(const std::vector<Row>& rs) {
    Value out = Value::array();
    for (const Row& r : rs) out.items().push_back(Value::array({Value(r.name), Value::num(r.amount, 10, 2)}));
    return out;
  }
  // The pages of a print file, each as its lines.
  std::vector<std::vector<std::string>> pages(const std::string& file) const {
    std::vector<std::vector<std::string>> out;
    std::string bytes = file_bytes(file);
    size_t from = 0;
    for (;;) {
      size_t end = bytes.find(kPage, from);
      std::string page = bytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
      std::vector<std::string> lines;
      for (size_t at = 0; at < page.size();) {
        size_t eol = page.find(kEol, at);
        if (eol == std::string::npos) {
          lines.push_back(page.substr(at));
          break;
        }
        lines.push_back(page.substr(at, eol - at));
        at = eol + 2;
      }
      out.push_back(lines);
      if (end == std::string::npos) break;
      from = end + 2;
    }
    return out;
  }
  static std::string sum_line(const std::string& label, const std::string& amount) {
    return xb::padr(pl(label), 20) + " " + xb::padl(amount, 29);
  }
  static std::string body(const std::string& name, const std::string& amount) {
    return xb::padr(name, 20) + " " + xb::padl(amount, 29);
  }
  static std::vector<std::string> header50(int page) {
    std::vector<std::string> h = {"DATA 26.12.14 " + std::string(29, ' ') + " Str. " + std::to_string(page),
                                  std::string(50, '-')};
    if (page == 1) {
      h.push_back("|   Lista    |" + std::string(35, ' ') + "|");
      h.push_back("|            |" + std::string(35, ' ') + "|");
      h.push_back("|            |" + std::string(35, ' ') + "|");
      h.push_back(std::string(50, '-'));
    }
    h.push_back(body("NAZWA", "KWOTA"));
    return h;
  }
  static std::string closing() { return pl("KONIEC WYDRUKU, DATA 26.12.14 GODZ:12:34:56  WYKONAŁ: "); }

  std::shared_ptr<Value> current_ = std::make_shared<Value>();
};

// 100 and 200 on page 1, 50 on page 2: the page's sums, the sums brought
// forward from the pages before and carried forward, every page exactly
// its length.
TEST_F(SPrintSumTest, PageSumsAreBroughtAndCarriedForward) {
  SPrintSumPtr p = report();
  p->AREXECUTE(rows({{"A", 100}, {"B", 200}, {"C", 50}}));
  std::vector<std::string> p1 = header50(1), p2 = header50(2);
  p1.push_back(body("A", "100.00"));
  p1.push_back(body("B", "200.00"));
  p1.push_back(sum_line("Obroty strony", "300.00"));
  p1.push_back(sum_line("Obroty z przeniesienia", "0.00"));
  p1.push_back(sum_line("Obroty do przeniesienia", "300.00"));
  p2.push_back(body("C", "50.00"));
  for (int i = 0; i < 3; ++i) p2.push_back("");  // padded to the page length
  p2.push_back(sum_line("Obroty strony", "50.00"));
  p2.push_back(sum_line("Obroty z przeniesienia", "300.00"));
  p2.push_back(sum_line("Obroty do przeniesienia", "350.00"));
  p2.push_back("");
  p2.push_back(closing());
  const std::vector<std::vector<std::string>> got = pages("SUMY.PRN");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], p1);
  EXPECT_EQ(got[1], p2);
  EXPECT_EQ(got[0].size(), 12u);
  EXPECT_EQ(got[1].size(), 12u);
  EXPECT_EQ(p->sums(2)[0].to_string(), "350.00");
}

// Columns 10, 12 (sum 1) and 8 (sum 2): the label in a 10-wide filler (cut
// to it), each sum under its column, no filler between the two sums.
TEST_F(SPrintSumTest, SumsStandUnderTheirColumns) {
  set_printer("SUMY.PRN", 6);
  auto current = current_;
  SPrintSumPtr p = SPRINTSUM(xb::make_block([current](xb::Args a) {
    if (a.size() > 1) *current = a[1];
    return Value();
  }));
  p->set_head(0);
  p->ISPAGESUM(true);
  const Value widths = Value::array({Value(10), Value(-12), Value(-8)});
  p->ADDLINE(Value::array({Value::array({field(0), Value::array({field(1), Value("99999.99"), Value(1)}),
                                         Value::array({field(2), Value("9999"), Value(2)})}),
                           widths}));
  Value items = Value::array({Value::array({Value("A"), Value::num(100.1, 10, 2), Value(3)}),
                              Value::array({Value("B"), Value::num(200.2, 10, 2), Value(4)})});
  p->AREXECUTE(items);
  const std::string expected = std::string("A          ") + "      100.10" + " " + "       3" + kEol +
                               "B          " + "      200.20" + " " + "       4" + kEol + kEol +
                               "Obroty str " + "      300.30" + " " + "       7" + kEol +
                               "Obroty z p " + "        0.00" + " " + "       0" + kEol +
                               "Obroty do  " + "      300.30" + " " + "       7" + kEol;
  EXPECT_EQ(file_bytes("SUMY.PRN"), expected);
}

// What a cell prints and adds: a picture formats texts too; a value
// without a picture prints "*" unless it is text; a summed value that is no
// number adds nothing; a summed first column leaves no room for the label.
TEST_F(SPrintSumTest, CellRules) {
  set_printer("SUMY.PRN", 5);
  auto current = current_;
  SPrintSumPtr p = SPRINTSUM(xb::make_block([current](xb::Args a) {
    if (a.size() > 1) *current = a[1];
    return Value();
  }));
  p->set_head(0);
  p->ISPAGESUM(true);
  const Value widths = Value::array({Value(-6), Value(3), Value(3), Value(4), Value(3), Value(2)});
  p->ADDLINE(Value::array(
      {Value::array({Value::array({field(0), Value("9999"), Value(1)}), Value::array({Value(5)}),
                     Value::array({Value("ab")}), Value::array({Value("xy"), Value("@!")}),
                     Value(xb::make_block([](xb::Args) { return Value("blk"); })), Value(true)}),
       widths}));
  p->AREXECUTE(Value::array({Value::array({Value::num(12, 4, 0)}), Value::array({Value("abc")})}));
  const std::string expected = std::string("    12 *   ab  XY   blk   ") + kEol + "  abc  *   ab  XY   blk   " + kEol +
                               "    12" + kEol + "     0" + kEol + "    12" + kEol;
  EXPECT_EQ(file_bytes("SUMY.PRN"), expected);
  EXPECT_EQ(p->sums(2)[0].to_string(), "12");
}

// The cargo the callback of the record opening page 2 sets shows in page
// 2's header, not in page 1's footer.
TEST_F(SPrintSumTest, CargoOfTheRecordOpeningAPageShowsInItsHeaderOnly) {
  set_printer("SUMY.PRN", 14);
  SPrintSumPtr p = report();
  auto cargo_text = [](const char* prefix) {
    return Value(xb::make_block([prefix](xb::Args a) {
      auto o = std::dynamic_pointer_cast<SPrintSum>(a[0].object());
      return Value(prefix + o->CARGO().str_or("?"));
    }));
  };
  p->ADDPHEADER(Value::array({Value::array({cargo_text("Od ")}), Value::array({Value(50)})}));
  p->ADDPFOOTER(Value::array({Value::array({cargo_text("Do ")}), Value::array({Value(50)})}));
  p->AREXECUTE(rows({{"A", 1}, {"B", 2}, {"C", 3}}));
  const std::vector<std::vector<std::string>> got = pages("SUMY.PRN");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][7], xb::padr("Od A", 50));
  EXPECT_EQ(got[0][13], xb::padr("Do B", 50));
  EXPECT_EQ(got[1][3], xb::padr("Od C", 50));
  EXPECT_EQ(got[1][11], xb::padr("Do C", 50));
  for (const auto& page : got) EXPECT_EQ(page.size(), 14u);
}

// Headers and sums that leave no room for a record's lines stop the run
// with a message instead of printing pages without them.
TEST_F(SPrintSumTest, NoRoomForTheLinesStopsTheRun) {
  set_printer("SUMY.PRN", 10);
  SPrintSumPtr p = report();
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  p->AREXECUTE(rows({{"A", 1}}));
  EXPECT_TRUE(shows("nie zostawiają miejsca", 0)) << snapshot(0);
  EXPECT_FALSE(p->CONTINUE());
}

// The same report as a print file and on the PDF emulator: pdftotext reads
// the same lines from the PDF as the print file holds.
TEST_F(SPrintSumTest, PrintFileAndPdfAgree) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  std::vector<Row> data;
  static std::vector<std::string> names;
  names.clear();
  for (int i = 1; i <= 200; ++i) names.push_back("Pozycja " + std::to_string(i));
  for (int i = 0; i < 200; ++i) data.push_back({names[size_t(i)].c_str(), 10.25 * (i + 1)});
  const Value items = rows(data);
  const Value file_printer = current_printer().deep_copy();

  Value r = complete_record(Value::array({Value("Emulator drukarki PDF")}));
  r.items()[10] = Value("Emulator drukarki PDF-TEST");
  r.items()[12] = Value("Courier");
  r.items()[14] = Value(10);
  current_printer() = r;
  current_printer_name() = "Emulator drukarki PDF-TEST";
  save_file_dialog() = [&](const SaveFileRequest& req) { return dir_.file(req.default_name); };
  int pdf_length = 0;
  xb::routines::define("WYDRUK0", [&](xb::Args) {
    pdf_length = page_length();
    report()->AREXECUTE(items);
    return Value();
  });
  std::vector<Value> args = {Value("SUMY")};
  xb::routines::call("PRNTOPDF", xb::Args(args.data(), args.size()));
  ASSERT_TRUE(exists("SUMY.PDF"));

  // The same report into a print file, on pages of the same length.
  end_printing();
  current_printer() = file_printer;
  current_printer_name().clear();
  set_printer("SUMY.PRN", pdf_length);
  report()->AREXECUTE(items);
  // The page-width token a printer object left in force puts before the
  // pages is a printer control, not text.
  std::string printed = file_bytes("SUMY.PRN");
  for (size_t at; (at = printed.find("~~W")) != std::string::npos;) printed.erase(at, 8);
  EXPECT_GE(testing::count_of(printed, kPage), 2);

  // Lines with text, blanks at both ends trimmed and runs of blanks made
  // one (the PDF's text layout spaces columns its own way).
  auto text_lines = [](const std::string& text, const std::string& page_break, const std::string& eol) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find(eol, from);
      std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
      for (size_t b; (b = line.find(page_break)) != std::string::npos;) line.erase(b, page_break.size());
      std::string t;
      for (char ch : xb::alltrim(line))
        if (ch != ' ' || t.empty() || t.back() != ' ') t += ch;
      if (!t.empty()) out.push_back(t);
      if (end == std::string::npos) break;
      from = end + eol.size();
    }
    return out;
  };
  std::vector<std::string> from_file = text_lines(xb::cp852_to_utf8(printed), kPage, kEol);
  std::vector<std::string> from_pdf = text_lines(testing::pdftotext(dir_.file("SUMY.PDF")), "\f", "\n");
  ASSERT_EQ(from_pdf.size(), from_file.size());
  for (size_t i = 0; i < from_file.size(); ++i) EXPECT_EQ(from_pdf[i], from_file[i]) << "line " << i;
}

}  // namespace
}  // namespace rpt
