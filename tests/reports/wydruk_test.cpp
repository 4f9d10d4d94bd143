// The destination menu: its labels by the caller's variables and the files
// present, the destinations it runs, and the work-area state it puts back.
#include "reports/wydruk.h"

#include "reports/nprint.h"
#include "reports/pdf_readers.h"
#include "reports/report_fixture.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;
namespace mv = xb::memvar;

class WydrukTest : public testing::ReportTest {};

std::string labels_of(const std::vector<MenuEntry>& e) {
  std::string out;
  for (const MenuEntry& m : e) out += (out.empty() ? "" : "|") + xb::cp852_to_utf8(m.label);
  return out;
}

TEST_F(WydrukTest, MenuLabelsByDeclaredVariablesAndPrintFiles) {
  struct Case {
    const char* declared;  // "" none
    bool prn_file, has_export;
    const char* labels;
  } cases[] = {
      {"", false, false, "Ekran|Drukarka|Zbiór|Zbiór XML|Zbiór CSV|Excel|Drukarki...|Dostosowanie..."},
      {"czy_ekr", false, false, "Drukarka|Zbiór|Zbiór XML|Zbiór CSV|Excel|Drukarki...|Dostosowanie..."},
      {"czy_druk", false, false, "Ekran|Zbiór|Zbiór XML|Zbiór CSV|Excel"},
      {"czy_zb", false, false, "Ekran|Drukarka|Zbiór XML|Zbiór CSV|Excel|Drukarki...|Dostosowanie..."},
      {"czy_xml", false, false, "Ekran|Drukarka|Zbiór|Zbiór CSV|Excel|Drukarki...|Dostosowanie..."},
      {"czy_excel", false, false, "Ekran|Drukarka|Zbiór|Zbiór XML|Drukarki...|Dostosowanie..."},
      {"", true, false,
       "Ekran|Drukarka|Zbiór|Zbiór XML|Zbiór CSV|Excel|Drukarki...|Dostosowanie...|Obsługa zbiorów wydrukowych"},
      {"czy_prn", true, false, "Ekran|Drukarka|Zbiór|Zbiór XML|Zbiór CSV|Excel|Drukarki...|Dostosowanie..."},
      {"czy_druk", true, true, "Ekran|Zbiór|Zbiór XML|Zbiór CSV|Excel|Eksport|Obsługa zbiorów wydrukowych"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(tc.declared) + (tc.prn_file ? " with a print file" : ""));
    mv::PrivateFrame frame;
    if (*tc.declared) mv::make_private(tc.declared);
    std::filesystem::remove(dir_.file("stary.prn"));
    if (tc.prn_file) dbf::test::write_bytes(dir_.file("stary.prn"), "x");
    EXPECT_EQ(labels_of(destination_entries(Value(), tc.has_export)), tc.labels);
  }
}

TEST_F(WydrukTest, MenuOnScreenAndEscOnTheFirstMenu) {
  table(3);
  snapshots_.clear();
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  mv::PrivateFrame frame;
  mv::make_private("czy_xml");
  EXPECT_FALSE(WYDRUK(Value(), Value(), "TEST"));
  EXPECT_TRUE(shows("Ekran  Drukarka  Zbiór  Zbiór CSV  Excel  Drukarki...  Dostosowanie..."));
}

TEST_F(WydrukTest, EscPutsBackAreaOrderFilterAndRecord) {
  dbf::WorkArea& a = table(12);
  index_on(a, "DANE_N.NTX", "NAZWA");
  index_on(a, "DANE_K.NTX", "-KWOTA");
  ASSERT_TRUE(a.set_order(2).is_ok());
  ASSERT_TRUE(set_filter_text("KWOTA > 2"));
  ASSERT_TRUE(a.go_to(7).is_ok());
  const std::vector<dbf::FieldDef> fields = {{"X", 'C', 1, 0}};
  ASSERT_TRUE(dbf::Table::create(dir_.file("INNA.DBF"), fields).is_ok());
  ASSERT_TRUE(areas_.use(2, dir_.file("INNA.DBF"), "", dbf::OpenMode{false, false}).is_ok());
  areas_.select_number(1);
  int previews = 0;
  mv::PrivateFrame frame;
  // The preview moves the pointer, changes order and filter and selects
  // another area.
  mv::make_private("CZYM_PRZEG") = Value(xb::BlockPtr(xb::make_block([&](xb::Args) {
    ++previews;
    dbf::WorkArea& w = areas_.selected_area();
    (void)w.set_order(0);
    w.clear_filter();
    (void)w.go_bottom();
    areas_.select_number(2);
    return Value();
  })));
  script().text("E");
  script().key(con::K_ESC);
  EXPECT_TRUE(WYDRUK(Value(), Value(), "TEST"));
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(areas_.selected(), 1);
  EXPECT_EQ(a.order_number(), 2);
  EXPECT_EQ(a.filter_text(), "KWOTA > 2");
  EXPECT_EQ(a.recno(), 7u);
  // At end of file before the menu: at end of file after it.
  (void)a.go_bottom();
  (void)a.skip(1);
  script().key(con::K_ESC);
  WYDRUK(Value(), Value(), "TEST");
  EXPECT_TRUE(a.eof());
}

// No printer defined (a machine without a print server): "Drukarka" offers
// the PDF emulator; declined, nothing is printed; chosen, it is defined with
// its identifier and the report is written to the PDF file named.
TEST_F(WydrukTest, PrinterWithoutDefinedPrintersOffersThePdfEmulator) {
  table(1);
  mv::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    if (!POCZDR()) return Value();
    line_out("Linia raportu");
    PlainPrinter::instance().set_to_printer(false);
    return Value();
  }));
  snapshots_.clear();
  capture_on(con::K_F10);
  script().text("D");  // "Drukarka": no printer is defined
  script().key(con::K_F10);
  script().key(con::K_ESC);    // declined
  script().key(con::K_ENTER);  // "Drukarka" again
  script().key(con::K_ENTER);  // "Emulator drukarki PDF"
  script().text("DEMO");       // its identifier
  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);  // the PDF file
  script().text("wynik");
  script().key(con::K_ENTER);
  script().key(con::K_ESC);
  EXPECT_TRUE(WYDRUK(Value(), Value(), "TEST"));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_TRUE(shows("Emulator drukarki PDF", 0)) << snapshot(0);
  ASSERT_EQ(printer_list().size(), 1u);
  EXPECT_EQ(printer_list()[0].items()[10].str(), "Emulator drukarki PDF-DEMO");
  ASSERT_TRUE(exists("wynik.PDF"));
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  EXPECT_NE(testing::pdftotext(dir_.file("wynik.PDF")).find("Linia raportu"), std::string::npos);
}

// A paged report (the checks' summaries) printed on the PDF emulator: its
// pages reach the PDF document, and no file named after the printer is left
// in the current folder with the report's raw text.
TEST_F(WydrukTest, PagedReportOnThePdfEmulatorWritesItsPagesIntoThePdf) {
  table(1);
  mv::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
      if (a.size() > 1) std::dynamic_pointer_cast<NPrint>(a[0].object())->ADDLINE(a[1]);
      return Value();
    }));
    p->RHEADER("Obroty roczne", 1);
    std::vector<Value> rows;
    for (int i = 1; i <= 150; ++i) rows.push_back(Value("Wiersz raportu " + std::to_string(i)));
    p->AREXECUTE(Value::array(std::move(rows)));
    return Value();
  }));
  snapshots_.clear();
  capture_on(con::K_F10);
  script().text("D");          // "Drukarka": no printer is defined
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // "Emulator drukarki PDF"
  script().key(con::K_F10);
  script().text("DEMO");
  script().key(con::K_ENTER);
  script().key(con::K_F10);
  script().key(con::K_CTRL_Y);
  script().text("strony");
  script().key(con::K_ENTER);
  script().key(con::K_F10);
  script().key(con::K_ESC);
  EXPECT_TRUE(WYDRUK(Value(), Value(), "TEST"));
  EXPECT_TRUE(shows("Emulator drukarki PDF", 0)) << snapshot(0);
  EXPECT_FALSE(exists("Emulator drukarki PDF"));
  ASSERT_TRUE(exists("strony.PDF"));
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  const std::string text = testing::pdftotext(dir_.file("strony.PDF"));
  EXPECT_NE(text.find("Wiersz raportu 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Wiersz raportu 150"), std::string::npos) << text;
}

}  // namespace
}  // namespace rpt
