// Fill-in forms printed to print files (compared byte for byte) and to the
// PDF emulator (read back by pdftotext), also from the form's own tables;
// the header lines, the form choice and the failures.
#include "reports/forms.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/mem_file.h"
#include "reports/devices/save_dialog.h"
#include "reports/pdf_readers.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/report_fixture.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;
namespace mv = xb::memvar;

constexpr const char* kEol = "\r\n";

struct Field {
  std::string expr, picture;
  int line, col;
  std::string kind = "";
};
struct Line {
  std::string text;
  std::string codes;  // ZNAKI
};

class FormsTest : public testing::ReportTest {
 protected:
  // Every case starts from a two-record DANE; the expected prints show record 1 as A01 with amount
  // 1 and record 2 as A02 with amount 2. Print configuration 1 and the print target both name
  // FORM.PRN, so prints land there. Once capture is on, each F10 in the key script takes a screen
  // snapshot, which is why message cases press F10 before the Enter that closes the message.
  FormsTest() {
    table(2);
    PRNCONFSET(1, Value("FORM.PRN"));
    EXPECT_TRUE(set_print_target("FORM.PRN"));
    capture_on(con::K_F10);
  }
  // The PDF case sets the save dialog hook and the printer name. Clearing both here keeps them
  // from carrying into the next test.
  ~FormsTest() override {
    save_file_dialog() = nullptr;
    current_printer_name().clear();
  }
  // The form `name` in the test folder: its .mem and its layout table.
  void form(const std::string& name, const std::vector<Field>& fields, const std::vector<Line>& lines,
            std::vector<frame::MemRecord> extra = {}, int width = 30) {
    // These are five parallel strings, one entry per field in list order. zm and pi end each entry
    // with a \x01 byte. wi and ko hold three-digit numbers, and dr holds the kind padded to 3. For
    // example, fields at (1,12) and (1,6) give F_WI "001001" and F_KO "012006".
    std::string zm, pi, wi, ko, dr;
    for (const Field& f : fields) {
      zm += f.expr + '\x01';
      pi += f.picture + '\x01';
      char buf[8];
      std::snprintf(buf, sizeof buf, "%03d", f.line);
      wi += buf;
      std::snprintf(buf, sizeof buf, "%03d", f.col);
      ko += buf;
      dr += xb::padr(f.kind, 3);
    }
    // F_ZMMAX holds the field count as text. The extra records go after the six built here, which
    // is how cases add F_MAR, F_LW or the table records.
    std::vector<frame::MemRecord> recs = {{"F_ZMMAX", Value(std::to_string(fields.size()))},
                                          {"F_ZM", Value(zm)},
                                          {"F_PI", Value(pi)},
                                          {"F_WI", Value(wi)},
                                          {"F_KO", Value(ko)},
                                          {"F_DR", Value(dr)}};
    for (auto& r : extra) recs.push_back(r);
    // Both files carry a leading "{" ("{TEST.mem", "{TEST.DBF"). The READFORM pattern "{PRZ*.DBF"
    // finds them by that brace, while print() passes the bare name.
    dbf::test::write_bytes(dir_.file("{" + name + ".mem"), frame::encode_mem(recs));
    const std::vector<dbf::FieldDef> defs = {{"LINIA", 'C', uint16_t(width), 0}, {"NRLINII", 'N', 3, 0}, {"ZNAKI", 'C', 42, 0}};
    const std::string path = dir_.file("{" + name + ".DBF");
    ASSERT_TRUE(dbf::Table::create(path, defs).is_ok());
    // The layout table is filled in area 20 and closed again. Area 1 is then reselected so DANE is
    // current when W_FORM runs.
    ASSERT_TRUE(areas_.use(20, path, "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(20);
    int n = 0;
    for (const Line& l : lines) {
      ASSERT_TRUE(a.append_blank().is_ok());
      ASSERT_TRUE(a.put("LINIA", Value(l.text)).is_ok());
      ASSERT_TRUE(a.put("NRLINII", Value(++n)).is_ok());
      ASSERT_TRUE(a.put("ZNAKI", Value(l.codes)).is_ok());
    }
    ASSERT_TRUE(areas_.close(20).is_ok());
    areas_.select_number(1);
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // W_FORM of the form `name` on record 1 of DANE.
  bool print(const std::string& name) {
    EXPECT_TRUE(areas_.area(1)->go_to(1).is_ok());
    return W_FORM(path(name));
  }
  // A missing print file compares as "(none)", so a case that printed nothing fails with a
  // readable difference.
  std::string printed() { return exists("FORM.PRN") ? file_bytes("FORM.PRN") : std::string("(none)"); }
};

// One case of a print file: the form and the bytes it prints.
struct PrintCase {
  const char* what;
  std::vector<Field> fields;
  std::vector<Line> lines;
  std::vector<frame::MemRecord> extra;
  std::string bytes;
};

// Each case deletes FORM.PRN, rewrites the TEST form and sets the print target again before
// printing, so every comparison sees only that case's bytes.
TEST_F(FormsTest, PrintFilesByteForByte) {
  const std::string e = kEol;
  const std::vector<PrintCase> cases = {
      {"0 fields: the text lines", {}, {{"Formularz", ""}, {"  druga linia", ""}}, {},
       e + "Formularz" + e + "  druga linia" + e},
      {"two fields on a line: list order, a long value overwrites the next, the width cuts",
       {{"KWOTA", "9999.99", 1, 12}, {"NAZWA", "", 1, 6}, {"NAZWA+NAZWA+NAZWA", "", 2, 25}},
       {{"Pole:", ""}, {"Koniec:", ""}}, {},
       e + "Pole:A01       .00" + e + "Koniec:" + std::string(17, ' ') + "A01" + e},
      {"codes inserted at their columns, shifted by the earlier ones",
       {{"NAZWA", "", 1, 7}}, {{"abcdef", std::string("002\x01<B>") + "005\x01</>" + "000    "}}, {},
       e + "a<B>bcd</>efA01" + e},
      {"a line whose only EMP field prints empty takes no line",
       {{"\"\"", "", 2, 1, "EMP"}, {"NAZWA", "", 3, 1, "EMP"}}, {{"gora", ""}, {"", ""}, {"", ""}, {"dol", ""}},
       {}, e + "gora" + e + "A01" + e + "dol" + e},
      {"a failing expression prints its text and printing goes on",
       {{"NIEMA+1", "", 1, 1}, {"FERASE(\"DANE.DBF\")", "@!", 2, 1}, {"KWOTA", "99.9", 3, 1}},
       {{"", ""}, {"", ""}, {"", ""}}, {},
       e + "NIEMA+1" + e + "FERASE(\"DANE.DBF\")" + e + " 1.0" + e},
      {"margin and top offset", {{"NAZWA", "", 1, 3}}, {{"x", ""}},
       {{"F_MAR", Value::num(2, 2, 0)}, {"F_WYS", Value::num(1, 2, 0)}}, e + e + "  x A01" + e},
      {"a page holds F_LW lines; a new-page code ends its page after its line",
       {}, {{"1", ""}, {"2", std::string("001  \x06") + "000    "}, {"3", ""}, {"4", ""}, {"5", ""}},
       {{"F_LW", Value::num(3, 2, 0)}},
       e + "1" + e + "2" + e + "\f\r" + e + "3" + e + "4" + e + "5" + e},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("FORM.PRN"));
    form("TEST", c.fields, c.lines, c.extra);
    PRNCONFSET(1, Value("FORM.PRN"));
    ASSERT_TRUE(set_print_target("FORM.PRN"));
    EXPECT_TRUE(print("TEST"));
    EXPECT_EQ(printed(), c.bytes);
  }
  // The FERASE expression in the failing-expression case printed as its own text. DANE.DBF still
  // being there shows it deleted nothing.
  EXPECT_TRUE(exists("DANE.DBF"));
}

// The form's own tables: orders ZAM (NUMER, KLIENT; index on NUMER) and
// customers KLI (KOD, NAZWA; index on KOD), the order's customer found by
// the relation; the first table positioned on the start key.
TEST_F(FormsTest, OwnTablesFromTheStartKeyWithTheirRelation) {
  // The helper creates the table, appends one row per entry with values in field order, indexes it
  // into name.NTX on `key` and closes area 30. That leaves only the files for the form to open
  // itself.
  auto own = [&](const std::string& name, const std::vector<dbf::FieldDef>& defs,
                 const std::vector<std::vector<const char*>>& rows, const char* key) {
    ASSERT_TRUE(dbf::Table::create(path(name + ".DBF"), defs).is_ok());
    ASSERT_TRUE(areas_.use(30, path(name + ".DBF"), "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(30);
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append_blank().is_ok());
      for (size_t i = 0; i < r.size(); ++i) ASSERT_TRUE(a.put(defs[i].name, Value(r[i])).is_ok());
    }
    index_on(a, name + ".NTX", key);
    ASSERT_TRUE(areas_.close(30).is_ok());
    areas_.select_number(1);
  };
  // ZAM rows are stored out of NUMER order, so "the first order" 001 can only come from the index.
  // Order 003's customer K3 is deliberately absent from KLI.
  own("ZAM", {{"NUMER", 'C', 3, 0}, {"KLIENT", 'C', 2, 0}}, {{"003", "K3"}, {"001", "K2"}, {"002", "K1"}}, "NUMER");
  own("KLI", {{"KOD", 'C', 2, 0}, {"NAZWA", 'C', 12, 0}}, {{"K2", "Nowak"}, {"K1", "Kowalski"}}, "KOD");
  const std::vector<frame::MemRecord> tables = {{"F_ZB1", Value("ZAM")},      {"F_IND1", Value("ZAM")},
                                                {"F_ZB2", Value("KLI")},      {"F_IND2", Value("KLI")},
                                                {"F_KREL1", Value("ZAM->KLIENT")}, {"F_REL1", Value("KLI")}};
  // The unaliased NAZWA prints A01 in every case. That shows it still reads DANE's record 1 rather
  // than KLI, which also has a NAZWA field.
  const std::vector<Field> fields = {{"ZAM->NUMER", "", 1, 4}, {"KLI->NAZWA", "", 2, 4}, {"NAZWA", "", 3, 4}};
  const std::vector<Line> lines = {{"Nr:", ""}, {"Kl:", ""}, {"Dn:", ""}};
  const std::string e = kEol;
  struct Case {
    const char* what;
    bool p_use;
    Value key;
    std::string bytes;
  } cases[] = {
      {"no start key: the first order", true, Value(), e + "Nr:001" + e + "Kl:Nowak" + e + "Dn:A01" + e},
      {"the order of the key", true, Value("002"), e + "Nr:002" + e + "Kl:Kowalski" + e + "Dn:A01" + e},
      {"a key not found: the first order", true, Value("999"), e + "Nr:001" + e + "Kl:Nowak" + e + "Dn:A01" + e},
      {"no customer of the key: blank", true, Value("003"), e + "Nr:003" + e + "Kl:" + e + "Dn:A01" + e},
      {"without P_USE the tables stay closed", false, Value("002"),
       e + "Nr:ZAM->NUMER" + e + "Kl:KLI->NAZWA" + e + "Dn:A01" + e},
  };
  form("TEST", fields, lines, tables);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("FORM.PRN"));
    PRNCONFSET(1, Value("FORM.PRN"));
    ASSERT_TRUE(set_print_target("FORM.PRN"));
    // The frame scopes P_USE to one pass of the loop, so the last case runs with no P_USE at all.
    mv::PrivateFrame frame;
    if (c.p_use) mv::make_private("P_USE") = Value(true);
    ASSERT_TRUE(areas_.area(1)->go_to(1).is_ok());
    // The second argument is the start key, and an empty Value means no key.
    EXPECT_TRUE(W_FORM(path("TEST"), c.key));
    EXPECT_EQ(printed(), c.bytes);
    // find_alias returning 0 means the alias is no longer open in any area.
    EXPECT_EQ(areas_.find_alias("ZAM"), 0);  // closed again
    EXPECT_EQ(areas_.find_alias("KLI"), 0);
    EXPECT_EQ(areas_.selected(), 1);
  }

  mv::PrivateFrame frame;
  mv::make_private("P_USE") = Value(true);
  // A form without tables of its own prints its text only.
  form("BEZ", fields, lines);
  std::filesystem::remove(path("FORM.PRN"));
  PRNCONFSET(1, Value("FORM.PRN"));
  ASSERT_TRUE(set_print_target("FORM.PRN"));
  EXPECT_TRUE(print("BEZ"));
  EXPECT_EQ(printed(), e + "Nr:" + e + "Kl:" + e + "Dn:" + e);
  // A missing index: told, nothing printed.
  std::filesystem::remove(path("FORM.PRN"));
  // Without KLI.NTX the form cannot open its tables. F10 snapshots the message and Enter closes
  // it.
  std::filesystem::remove(path("KLI.NTX"));
  PRNCONFSET(1, Value("FORM.PRN"));
  ASSERT_TRUE(set_print_target("FORM.PRN"));
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(print("TEST"));
  EXPECT_TRUE(shows("Brak zbioru KLI.DBF lub KLI.NTX.")) << snapshot();
  EXPECT_EQ(printed().find("Nr:"), std::string::npos) << printed();
  EXPECT_EQ(areas_.find_alias("ZAM"), 0);
  // The data file is left in place; only the missing index stopped the print.
  EXPECT_TRUE(exists("KLI.DBF"));
}

TEST_F(FormsTest, PrintModes) {
  form("TEST", {{"NAZWA", "", 1, 7}}, {{"Nazwa:", ""}});
  const std::string e = kEol;
  const std::vector<std::pair<const char*, std::string>> modes = {
      {"1", e + "Nazwa:A01" + e}, {"2", e + "      A01" + e}, {"3", e + "Nazwa:" + e}};
  for (auto& [mode, bytes] : modes) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(path("FORM.PRN"));
    PRNCONFSET(1, Value("FORM.PRN"));
    ASSERT_TRUE(set_print_target("FORM.PRN"));
    mv::PrivateFrame frame;
    mv::make_private("P_SER") = Value(mode);
    EXPECT_TRUE(print("TEST"));
    EXPECT_EQ(printed(), bytes);
  }
}

TEST_F(FormsTest, TheLayoutOpensInAFreeAreaAndTheCallersAreasStay) {
  // A table in area 10 (a catalogue table's area) stays as it is.
  const std::vector<dbf::FieldDef> fields = {{"X", 'C', 1, 0}};
  ASSERT_TRUE(dbf::Table::create(path("KAT10.DBF"), fields).is_ok());
  // The catalogue table is opened in area 10 as KAT10 before the form runs.
  ASSERT_TRUE(areas_.use(10, path("KAT10.DBF"), "KAT10", dbf::OpenMode{true, false}).is_ok());
  areas_.select_number(1);
  form("TEST", {{"NAZWA", "", 1, 1}}, {{"", ""}});
  int layout_area = 0;
  // W_FORM1 is replaced by a probe that records which area holds alias FORM_IN when it is called.
  // The check that layout_area > 10 relies on that call happening with the layout open.
  xb::routines::define("W_FORM1", [&](xb::Args) {
    layout_area = areas_.find_alias("FORM_IN");
    return Value();
  });
  EXPECT_TRUE(print("TEST"));
  EXPECT_GT(layout_area, 10);
  EXPECT_EQ(areas_.find_alias("KAT10"), 10);
  EXPECT_EQ(areas_.find_alias("FORM_IN"), 0);  // closed again
  EXPECT_EQ(areas_.selected(), 1);
}

// A form on the printer device with no print file to go to (driven from
// outside, the print target never chosen): answered false and told, never
// true with nothing written.
TEST_F(FormsTest, AFormWithNowhereToGoIsNotPrintedAndSaysWhy) {
  form("TEST", {{"NAZWA", "", 1, 7}}, {{"Nazwa:", ""}});
  struct Case {
    const char* target;
    const char* told;
  };
  // An empty target stands for a print target that was never chosen.
  const Case cases[] = {
      {"", "nie wskazano zbioru wydruku."},
  };
  size_t shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::filesystem::remove(path("FORM.PRN"));
    // shot counts snapshots, so each case's message is looked for in its own snapshot.
    restore_print_target(c.target);
    script().key(con::K_F10);    // the message as it shows
    script().key(con::K_ENTER);
    EXPECT_FALSE(print("TEST"));
    EXPECT_TRUE(shows("Formularz nie został wydrukowany:", shot)) << snapshot(shot);
    EXPECT_TRUE(shows(c.told, shot)) << snapshot(shot);
    ++shot;
    EXPECT_FALSE(exists("FORM.PRN"));
  }
}

TEST_F(FormsTest, MissingMemPrintsNothing) {
  // The warning line beeps and waits for a key.
  const int tones = script().tone_count();
  // BRAK has no .mem, so W_FORM answers false, writes no file and gives exactly one tone.
  EXPECT_FALSE(print("BRAK"));
  EXPECT_FALSE(exists("FORM.PRN"));
  EXPECT_EQ(script().tone_count(), tones + 1);
}

TEST_F(FormsTest, EscAsksAndTakStops) {
  std::vector<Line> lines;
  for (int i = 1; i <= 5; ++i) lines.push_back({"linia " + std::to_string(i), ""});
  form("TEST", {}, lines);
  mv::PrivateFrame frame;
  mv::make_private("UCIECZKA") = Value(false);
  // Esc during printing asks "Przerwać wydruk ?". Right moves to "Tak" and Enter confirms, which
  // sets UCIECZKA and STWYDR and leaves no "linia" in the print file.
  script().key(con::K_ESC);
  script().key(con::K_F10);
  script().key(con::K_RIGHT);  // "Tak"
  script().key(con::K_ENTER);
  EXPECT_FALSE(print("TEST"));
  EXPECT_TRUE(shows("Przerwać wydruk ?")) << snapshot();
  EXPECT_TRUE(mv::find("UCIECZKA")->boolean());
  EXPECT_TRUE(mv::find("STWYDR")->boolean());
  EXPECT_EQ(printed().find("linia"), std::string::npos) << printed();
}

TEST_F(FormsTest, HeaderLinesKeepTheStoredCodes) {
  form("NAGL", {{"NAZWA", "", 1, 8}, {"KWOTA", "99.99", 2, 1}},
       {{"Firma: ", std::string("001\x01<B>") + "000    "}, {"", ""}});
  std::vector<std::string> lines = GETDEFHEADER(path("NAGL"));
  EXPECT_EQ(lines, (std::vector<std::string>{"\x01<B>Firma: A01", " 1.00"}));
  EXPECT_EQ(areas_.selected(), 1);
  EXPECT_EQ(areas_.find_alias("FORM_IN"), 0);
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  // A missing form gives an empty list and the "Dalsze przetwarzanie niemożliwe." message.
  EXPECT_TRUE(GETDEFHEADER(path("BRAK")).empty());
  EXPECT_TRUE(shows("Dalsze przetwarzanie niemożliwe.")) << snapshot();
}

TEST_F(FormsTest, ReadformOneManyNone) {
  form("PRZ1", {}, {{"a", ""}});
  // A single match is returned without the brace and the extension. With two matches a "Wybierz:"
  // list appears, and Down then Enter picks the second one.
  EXPECT_EQ(READFORM(dir_.path(), "{PRZ*.DBF"), "PRZ1");
  form("PRZ22", {}, {{"a", ""}});
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_DOWN);
  script().key(con::K_ENTER);
  EXPECT_EQ(READFORM(dir_.path(), "{PRZ*.DBF"), "PRZ22");
  EXPECT_TRUE(shows("Wybierz:")) << snapshot();
  script().key(con::K_ESC);
  // Esc on the list returns an empty name. No match returns an empty name too, after the "Brak
  // formularza:" message.
  EXPECT_EQ(READFORM(dir_.path(), "{PRZ*.DBF"), "");
  snapshots_.clear();
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_EQ(READFORM(dir_.path(), "{XYZ*.DBF"), "");
  EXPECT_TRUE(shows("Brak formularza:")) << snapshot();
}

TEST_F(FormsTest, NameforAndZerfZm) {
  // NAMEFOR swaps the two names both ways, and ZERF_ZM leaves F_ZM empty.
  EXPECT_EQ(NAMEFOR(Value("Przelewy")), "Formularze");
  EXPECT_EQ(NAMEFOR(Value("Formularze")), "Przelewy");
  mv::PrivateFrame frame;
  mv::make_private("F_ZM") = Value("NAZWA\x01");
  ZERF_ZM();
  EXPECT_EQ(mv::find("F_ZM")->str(), "");
}

TEST_F(FormsTest, SameFormOnThePdfEmulator) {
  if (!testing::have_pdf_readers()) GTEST_SKIP() << testing::kNoReaders;
  form("TEST", {{"NAZWA", "", 1, 8}, {"KWOTA", "9999.99", 2, 8}}, {{"Nazwa:", ""}, {"Kwota:", ""}});
  // The printer record is completed from its name. Slot 10 must match current_printer_name below,
  // and slots 12, 26 and 27 get Courier font names.
  Value r = complete_record(Value::array({Value("Emulator drukarki PDF")}));
  r.items()[10] = Value("Emulator drukarki PDF-TEST");
  r.items()[12] = Value("Courier");
  r.items()[26] = Value("Courier-Bold");
  r.items()[27] = Value("Courier-Oblique");
  r.items()[14] = Value(10);
  r.items()[21] = Value(2);
  current_printer() = r;
  current_printer_name() = "Emulator drukarki PDF-TEST";
  // The save dialog must never open, because the fourth argument to W_FORM already names the
  // output "formularz".
  save_file_dialog() = [](const SaveFileRequest&) -> std::string {
    ADD_FAILURE() << "asked";
    return {};
  };
  // Record 2 gives NAZWA A02 and KWOTA 2.00.
  ASSERT_TRUE(areas_.area(1)->go_to(2).is_ok());
  EXPECT_TRUE(W_FORM(path("TEST"), Value(), false, "formularz"));
  ASSERT_TRUE(exists("formularz.pdf"));
  const std::string text = testing::pdftotext(path("formularz.pdf"));
  EXPECT_NE(text.find("Nazwa: A02"), std::string::npos) << text;
  // The reader spaces the columns itself: the value follows its label.
  const size_t label = text.find("Kwota:");
  ASSERT_NE(label, std::string::npos) << text;
  // "Kwota:" is 6 characters long. The first non-space after it must be where "2.00" starts, so
  // only spaces may lie between them.
  EXPECT_EQ(text.find("2.00", label), text.find_first_not_of(' ', label + 6)) << text;
}

}  // namespace
}  // namespace rpt
