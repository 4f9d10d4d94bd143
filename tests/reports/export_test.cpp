// Exports: the cell rules (tables of cases), the XML file of one report line
// byte for byte, and the XML, CSV and .xlsx files of a report read back by
// Python's own readers (xml.etree, csv, zipfile).
#include <cstdio>
#include <cstdlib>
#include <map>

#include "frame/mem_file.h"
#include "platform/processes.h"
#include "reports/export_cells.h"
#include "reports/export_lines.h"
#include "reports/export_run.h"
#include "reports/export_writers.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/report_fixture.h"
#include "reports/router.h"
#include "reports/wydruk.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::pl;
using xb::Value;
namespace mv = xb::memvar;

constexpr const char* kPython = "/usr/bin/python3";

class ExportTest : public testing::ReportTest {
 protected:
  ExportTest() {
    mv::make_public("DODASKFRM") = Value(false);
    mv::make_public("DODCALCFRM") = Value("yy.mm.dd");
    mv::make_public("DODCSVCOMA") = Value(false);
    mv::make_public("DODXMLOPEN") = Value(false);
    mv::make_public("DODEXCOPEN") = Value(false);
    mv::make_public("DODEXCDIR") = Value("");
    SETCSVSEPARATOR(',');
  }

  // The report: one line per entry of `lines`, built by YOUTLINE over
  // `layout` from texts written in UTF-8.
  void define_report(std::vector<int> layout, std::vector<std::vector<std::string>> lines) {
    Value widths = Value::array();
    for (int w : layout) widths.items().push_back(Value(w));
    mv::make_private("CZYM_DRUK") = Value(xb::make_block([widths, lines](xb::Args) {
      int lw = 1;
      for (const auto& line : lines) {
        Value texts = Value::array();
        for (const std::string& t : line) texts.items().push_back(Value(pl(t)));
        WINDEVPOS(lw++, 0);
        WINDEVOUT(YOUTLINE(widths, texts, Value()));
      }
      WINDEVOUT(Value("KONIEC"));  // a plain text line: an empty row, nothing in CSV
      return Value();
    }));
  }

  // Names the file in the save dialog: the proposed name cleared, `name`
  // typed, Enter.
  void type_file_name(const std::string& name) {
    script().key(con::K_CTRL_Y);
    script().text(name);
    script().key(con::K_ENTER);
  }

  void write_file(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(dir_.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // An opener "program" that writes its arguments, one per line, to
  // args.txt next to the export (written aside and renamed, so the file
  // is whole once it is there); answers its path.
  std::string argument_writer() {
    const std::string script_file = dir_.file("opener.sh");
    std::FILE* f = std::fopen(script_file.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done > \"%s.part\" && mv \"%s.part\" \"%s\"\n",
                 dir_.file("args.txt").c_str(), dir_.file("args.txt").c_str(), dir_.file("args.txt").c_str());
    std::fclose(f);
    std::filesystem::permissions(script_file, std::filesystem::perms::owner_all);
    return script_file;
  }
  // What the opener wrote, once it has finished.
  std::string opener_arguments_written() {
    for (int i = 0; i < 3000 && !exists("args.txt"); ++i) ::usleep(10000);
    return file_bytes("args.txt");
  }

  // Exports the report defined to XML, CSV (separator ";") and a workbook
  // saved as "lista.xlsx"; what Python's readers make of each.
  struct ReadBack {
    std::string xml, csv, xlsx;
  };
  ReadBack export_everywhere() {
    ReadBack r;
    type_file_name("lista");
    PRNTOXML("RAP");
    r.xml = read_back("xml", "lista.XML");
    type_file_name("lista");
    script().text(";");
    PRNTOCSV("RAP");
    r.csv = read_back("csv", "lista.CSV", ";");
    script().key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
    script().key(con::K_ENTER);
    type_file_name("lista");
    EXPECT_TRUE(PRNTOEXCEL("RAP"));
    r.xlsx = read_back("xlsx", "lista.xlsx");
    EXPECT_EQ(script().pending(), 0u);
    return r;
  }

  // What Python's reader makes of the file.
  std::string read_back(const std::string& kind, const std::string& file, const std::string& sep = "") {
    std::string cmd = std::string(kPython) + " " + ZV_EXPORT_READER + " " + kind + " '" + dir_.file(file) + "'";
    if (!sep.empty()) cmd += " '" + sep + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = p ? ::pclose(p) : -1;
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    return out;
  }
};

// --- the cell rules ------------------------------------------------------------

TEST(ExportCells, NumericTextEdgeCases) {
  xb::SettingsScope settings;
  xb::settings().date_format = "yy.mm.dd";
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {
      {"1234,50", true},       {"1 234,50", false},    {"-5", true},          {"5-", false},
      {"+5", true},            {"5+", false},          {"--5", false},        {"+-5", false},
      {"1-2", false},          {"12.05.31", false},    {"12.13.31", false},    {"1.234.567,89", true},
      {"1,2,3", false},        {",5", false},          {"5,", false},         {".5", true},
      {"", false},             {"   ", false},         {".", false},          {",", false},
      {"-", false},            {"  42  ", true},       {"1e5", false},        {"12a", false},
      {"1234567890123456", false},                     {"123456789012345", true},
      {"1,234.50", true},      {"0012", true},
      // Commas grouping by three, as amounts of a million and more are shown.
      {"5,736,252.87", true},  {"-1,234,567.00", true}, {"1,234,567", true},  {"12,34,567.00", false},
      {"1,234,56", false},     {"1,234,5678", false},   {"1,234,567,89", false},
      // Points likewise: two or more only when they group the digits by three.
      {"31.12.2026", false},   {"10.000.00", false},    {"1.234.567", true},  {"-10.000.000", true},
      {"1.234.567,89", true},  {"1.23.456", false},     {"1.234.5678", false}, {"1234.567.890", false},
      {"1.234.567.", false},   {"1.234,567.00", false},
  };
  for (const Case& tc : cases) EXPECT_EQ(ISVALUENUMERIC(tc.text), tc.numeric) << "'" << tc.text << "'";
  // The same two-point text is a number where it is no date.
  xb::settings().date_format = "dd-mm-yyyy";
  EXPECT_FALSE(ISVALUENUMERIC("12.05.2031"));
  EXPECT_TRUE(ISVALUENUMERIC("1.234.567"));
}

TEST(ExportCells, NumbersKeepTheirValue) {
  struct Case {
    const char* text;
    const char* dot;
    const char* comma;
  } cases[] = {
      {"1.234.567,89", "1234567.89", "1234567,89"}, {"1234,50", "1234.50", "1234,50"},
      {"1.234,50", "1234.50", "1234,50"},           {"1234.50", "1234.50", "1234,50"},
      {"1,234.50", "1234.50", "1234,50"},           {"1.234.567", "1234567", "1234567"},
      {" -5 ", "-5", "-5"},                         {"+7", "7", "7"},
      {".5", "0.5", "0,5"},                         {"5.", "5", "5"},
      {"-0,25", "-0.25", "-0,25"},                  {"42", "42", "42"},
      {"5,736,252.87", "5736252.87", "5736252,87"}, {"-1,234,567.00", "-1234567.00", "-1234567,00"},
      {"1,234,567", "1234567", "1234567"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(export_number(tc.text, '.'), tc.dot) << tc.text;
    EXPECT_EQ(export_number(tc.text, ','), tc.comma) << tc.text;
  }
  EXPECT_EQ(COMADOT("1.234,50"), "1,234.50");
  EXPECT_EQ(DELSEP("1 234 567", " "), "1234567");
  EXPECT_EQ(DELSEP("a--b--", "--"), "ab");
}

TEST(ExportCells, CsvQuotingAndFormulaGuard) {
  struct Case {
    const char* text;
    char sep;
    const char* field;
  } cases[] = {
      {"plain", ';', "plain"},
      {"a;b", ';', "\"a;b\""},
      {"a;b", ',', "a;b"},
      {"say \"hi\"", ';', "\"say \"\"hi\"\"\""},
      {"two\r\nlines", ';', "\"two\r\nlines\""},
      {"lf\nonly", ',', "\"lf\nonly\""},
      {"1234,50", ',', "\"1234,50\""},
      {"", ';', ""},
  };
  for (const Case& tc : cases) EXPECT_EQ(csv_field(tc.text, tc.sep), tc.field) << tc.text;
  EXPECT_EQ(guard_formula("=SUMA(A1)"), " SUMA(A1)");
  EXPECT_EQ(guard_formula("a=b"), "a=b");
  EXPECT_EQ(xml_escape("<a href='x'>&\"</a>"), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(ExportCells, XmlEscapeOfEachSpecialByteAtAnyPlaceOfALongText) {
  // Each of the five bytes, and all five side by side, at every place of
  // texts of 1 to 40 bytes (Polish letters and digits between them):
  // every byte as its entity, the others as they are.
  const std::string filler = pl("ab1 ąę-Ż") + "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::map<char, std::string> entity = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};
  const auto expected = [&entity](const std::string& text) {
    std::string out;
    for (const char c : text) {
      const auto e = entity.find(c);
      out += e == entity.end() ? std::string(1, c) : e->second;
    }
    return out;
  };
  for (const std::string special : {"&", "<", ">", "\"", "'", "&<>\"'"}) {
    for (size_t size = 1; size <= 40; ++size) {
      for (size_t at = 0; at < size; ++at) {
        std::string text = filler.substr(0, size);
        text.replace(at, 1, special);
        std::string out = "head";
        append_xml_escaped(out, text);
        ASSERT_EQ(out, "head" + expected(text)) << text;
        EXPECT_EQ(xml_escape(text + special + text), expected(text + special + text));
      }
    }
  }
  EXPECT_EQ(xml_escape(""), "");
  EXPECT_EQ(xml_escape(filler), filler);
}

TEST(ExportCells, CsvCellIsTheFieldOfItsExportFormInWindows1250) {
  xb::SettingsScope settings;
  xb::settings().date_format = "yy.mm.dd";
  // Texts whose telling byte sits in the first eight, in a later eight or
  // in the last few bytes (of exactly eight, of a last eight overlapping
  // the one before), numbers of every shape, a date, Polish letters.
  const std::string cells[] = {
      "",          "plain",        "a plain text of twenty", "=SUMA(A1)",      "=",           "a;b",
      "sixteen bytes;ab", "seventeen bytes ;", "say \"hi\" to them all", "two\r\nlines", "tab\there",
      pl("Zażółć gęślą jaźń"), "1234,50", "-0,25",     ".5",             "5.",          "  42  ",
      "+7",        "1.234.567,89", "1,234.50",      "12.05.31",        "1234567890123456", "1-2",
      "201-0000001", "0012", "eight b;", pl("twelve bytes ą"), pl("Łódź, piątek")};
  const char separators[] = {',', ';', '.', '-', '5', ' ', '=', '"', '\t', char(0xA5)};
  for (char decimal : {'.', ','}) {
    for (char sep : separators) {
      const CsvCellRules rules(sep, decimal);
      for (const std::string& cell : cells) {
        const std::string form = ISVALUENUMERIC(cell) ? export_number(cell, decimal) : guard_formula(cell);
        std::string out(2 * cell.size() + 3, '\0');
        out.resize(size_t(put_csv_cell(out.data(), cell, rules) - out.data()));
        EXPECT_EQ(out, xb::cp852_to_cp1250(csv_field(form, sep)))
            << "'" << cell << "' separator " << int(sep) << " decimal " << decimal;
      }
    }
  }
}

TEST(ExportCells, DateFormatsOnlyFromTheAllowedLetters) {
  struct Case {
    const char* format;
    bool valid;
  } cases[] = {
      {"yy.mm.dd", true},   {"dd-mm-yyyy", true}, {"YYYY/MM/DD", true}, {"yyyymmdd", true},
      {"dd mm yy", true},   {"", false},          {"dd.mm", false},     {"ddd.mm.yy", false},
      {"dd.mm.yyy", false}, {"dd.mm.yy.dd", false}, {"dd:mm:yy", false}, {"hh.mm.ss", false},
      {"dd.mm.yy;rm", false}, {"%F%", false},     {"dd.mm.yyyy  ", false},
  };
  for (const Case& tc : cases) EXPECT_EQ(valid_date_format(tc.format), tc.valid) << tc.format;
}

TEST(ExportCells, OpenerArgumentsKeepTheFileNameWhole) {
  const std::string file = "/tmp/a b/raport; rm -rf ~ $(x) \"q\".xml";
  struct Case {
    const char* params;
    std::vector<std::string> args;
  } cases[] = {
      {"%F%", {file}},
      {"\"%F%\"", {file}},
      {"--view %F%", {"--view", file}},
      {"--file=%F% -n", {"--file=" + file, "-n"}},
      {"  -a   \"b c\"  ", {"-a", "b c"}},
      {"", {}},
      {"%F% %F%", {file, file}},
  };
  for (const Case& tc : cases) EXPECT_EQ(opener_arguments(tc.params, file), tc.args) << tc.params;
}

TEST(ExportCells, Windows1250TableAgreesWithPython) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::string win = xb::cp852_to_cp1250(all);
  ASSERT_EQ(win.size(), 256u);
  // Python converts the same bytes through its own code pages; the bytes it
  // cannot put in Windows-1250 (box drawing) are left out of the comparison.
  std::string cmd = std::string(kPython) +
                    " -c \"import sys\nfor b in range(256):\n"
                    "  try: sys.stdout.write('%d %d\\n' % (b, bytes([b]).decode('cp852').encode('cp1250')[0]))\n"
                    "  except UnicodeEncodeError: pass\"";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  int b = 0, w = 0, compared = 0;
  while (std::fscanf(p, "%d %d", &b, &w) == 2) {
    EXPECT_EQ(uint8_t(win[size_t(b)]), w) << "CP852 byte " << b;
    ++compared;
  }
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_GT(compared, 200);
  EXPECT_EQ(win[0xC4], char(0x97));  // the single line as CPXCHANGE gives it
  EXPECT_EQ(win[0xB3], '|');
  EXPECT_EQ(win[0xC9], '+');
}

// --- files ------------------------------------------------------------------------

std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

TEST_F(ExportTest, XmlFileOfOneLineByteForByte) {
  define_report({10, -8, 8}, {{"Ąb<&", "1.234,50", "12.05.31"}});
  type_file_name("wynik");
  PRNTOXML("RAP");
  EXPECT_EQ(script().pending(), 0u);
  const std::string row = "<Row ss:AutoFitHeight=\"0\" ss:Height=\"12.8409\">";
  const std::string expected =
      crlf({"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?mso-application progId=\"Excel.Sheet\" ?>", "<Workbook",
            "xmlns:c=\"urn:schemas-microsoft-com:office:component:spreadsheet\"",
            "xmlns:html=\"http://www.w3.org/TR/REC-html40\"", "xmlns:o=\"urn:schemas-microsoft-com:office:office\"",
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
            "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"",
            "xmlns:x2=\"http://schemas.microsoft.com/office/excel/2003/xml\"",
            "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"",
            "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">",
            "<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\" />",
            "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\" />",
            "<ss:Worksheet ss:Name=\"Arkusz1\">", "<Table ss:StyleID=\"ta1\">", row.c_str(), "<Cell>",
            "<Data ss:Type=\"String\">Ąb&lt;&amp;      </Data>", "</Cell>", "<Cell>",
            "<Data ss:Type=\"Number\">1234.50</Data>", "</Cell>", "<Cell>",
            "<Data ss:Type=\"String\">12.05.31</Data>", "</Cell>", "</Row>", row.c_str(), "</Row>", row.c_str(),
            "</Row>", "</Table>", "</ss:Worksheet>", "</Workbook>"});
  EXPECT_EQ(file_bytes("wynik.XML"), expected);
  // The run puts back what it changed.
  EXPECT_FALSE(ISEXCEL());
  EXPECT_EQ(active_export(), ExportKind::kNone);
  EXPECT_FALSE(direct_printing());
}

TEST_F(ExportTest, XmlReadBackByPython) {
  define_report({12, -12, 6}, {{"Zażółć", "1.234.567,89", "-5"}, {"x & y", "1234.50", "5-"}});
  type_file_name("dwa");
  PRNTOXML("RAP");
  EXPECT_EQ(read_back("xml", "dwa.XML"),
            "{\"sheet\": \"Arkusz1\", \"rows\": [[\"Zażółć      \", 1234567.89, -5.0], "
            "[\"x & y       \", 1234.5, \"5-    \"], [], []]}");
}

// Texts with two or more full stops that do not group digits by three
// (dates in another format, a mistyped amount) stay texts in every format;
// points grouping by three are a number, read back as such.
TEST_F(ExportTest, FullStopsMakeANumberOnlyWhenTheyGroupByThree) {
  xb::SettingsScope settings;
  xb::settings().date_format = "yy.mm.dd";
  const std::vector<std::vector<std::string>> lines = {
      {"31.12.2026", "10.000.00", "1.234.567"}, {"12.13.31", "1.234.567,89", "-10.000.000"}};
  const std::string rows =
      "[[\"31.12.2026\", \"10.000.00   \", 1234567.0], [\"12.13.31  \", 1234567.89, -10000000.0]";

  define_report({10, 12, 12}, lines);
  type_file_name("kropki");
  PRNTOXML("RAP");
  EXPECT_EQ(read_back("xml", "kropki.XML"), "{\"sheet\": \"Arkusz1\", \"rows\": " + rows + ", [], []]}");

  define_report({10, 12, 12}, lines);
  type_file_name("kropki");
  script().key(con::K_ENTER);  // the separator dialog keeps ","
  PRNTOCSV("RAP");
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(file_bytes("kropki.CSV"), "31.12.2026,10.000.00,1234567\r\n12.13.31,1234567.89,-10000000\r\n");
  EXPECT_EQ(read_back("csv", "kropki.CSV"),
            "{\"sheet\": \"\", \"rows\": [[\"31.12.2026\", \"10.000.00\", \"1234567\"], "
            "[\"12.13.31\", \"1234567.89\", \"-10000000\"]]}");

  define_report({10, 12, 12}, lines);
  script().key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
  script().key(con::K_ENTER);
  type_file_name("kropki");
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(read_back("xlsx", "kropki.xlsx"), "{\"sheet\": \"Arkusz1\", \"rows\": " + rows + "]}");
}

TEST_F(ExportTest, CsvWithSemicolonQuotedAndReadBack) {
  define_report({14, -8, 10}, {{"Żółw; \"x\"", "1.234,50", "=SUMA(A1)"}, {"ok", "1234.50", "12.05.31"}});
  type_file_name("dane");
  script().text(";");  // the separator dialog
  PRNTOCSV("RAP");
  EXPECT_EQ(script().pending(), 0u);
  std::string expected = pl("\"Żółw; \"\"x\"\"\";1234.50; SUMA(A1)\r\nok;1234.50;12.05.31\r\n");
  EXPECT_EQ(file_bytes("dane.CSV"), xb::cp852_to_cp1250(expected));
  EXPECT_EQ(read_back("csv", "dane.CSV", ";"),
            "{\"sheet\": \"\", \"rows\": [[\"Żółw; \\\"x\\\"\", \"1234.50\", \" SUMA(A1)\"], "
            "[\"ok\", \"1234.50\", \"12.05.31\"]]}");
}

TEST_F(ExportTest, CsvDecimalCommaSetting) {
  mv::make_public("DODCSVCOMA") = Value(true);
  SETCSVSEPARATOR(';');
  define_report({10, -10}, {{"a", "1.234,50"}, {"b", "1234.50"}});
  type_file_name("p");
  script().key(con::K_ENTER);  // the separator dialog keeps ";"
  PRNTOCSV("RAP");
  EXPECT_EQ(file_bytes("p.CSV"), "a;1234,50\r\nb;1234,50\r\n");
}

TEST_F(ExportTest, EscInTheSeparatorDialogWritesNothing) {
  define_report({5}, {{"a"}});
  type_file_name("nic");
  script().key(con::K_ESC);    // separator
  script().key(con::K_ENTER);  // "Rezygnacja"
  PRNTOCSV("RAP");
  EXPECT_FALSE(exists("nic.CSV"));
  EXPECT_FALSE(ISEXCEL());
}

// The file the user agreed to replace holds nothing of its former content
// (the report is a list of one line, "KONIEC").
TEST_F(ExportTest, ReplacedFileKeepsNothingOfItsFormerContent) {
  struct Case {
    const char* file;
    void (*run)(std::string_view);
    bool separator_dialog;
    const char* starts_with;
  } cases[] = {
      {"stare.CSV", PRNTOCSV, true, "KONIEC\r\n"},
      {"stare.XML", PRNTOXML, false, "<?xml version=\"1.0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_file(c.file, "STARE,DANE\r\n");
    define_report({5}, {});
    type_file_name(c.file);
    script().key(con::K_ENTER);  // "Zastąpić go?": "Tak"
    if (c.separator_dialog) script().key(con::K_ENTER);
    c.run("RAP");
    EXPECT_EQ(script().pending(), 0u);
    ASSERT_TRUE(exists(c.file));
    const std::string bytes = file_bytes(c.file);
    EXPECT_EQ(bytes.find("STARE"), std::string::npos) << bytes;
    EXPECT_TRUE(bytes.starts_with(c.starts_with)) << bytes;
    EXPECT_NE(bytes.find("KONIEC"), std::string::npos) << bytes;
  }
  // The workbook saved over an old file holds the new rows only.
  write_file("stare.xlsx", "STARE,DANE\r\n");
  define_report({5}, {});
  script().key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
  script().key(con::K_ENTER);
  type_file_name("stare.xlsx");
  script().key(con::K_ENTER);  // "Zastąpić go?": "Tak"
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(read_back("xlsx", "stare.xlsx"), "{\"sheet\": \"Arkusz1\", \"rows\": [[\"KONIEC\"]]}");
}

// A file or folder that cannot be written is named with the system's own
// error text, in Polish.
TEST_F(ExportTest, NoAccessGivesThePolishErrorText) {
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  TXMLDrvr xml;
  EXPECT_FALSE(xml.Create("BRAK/x.XML"));
  EXPECT_TRUE(shows("Brak dostępu do zbioru: BRAK/x.XML")) << snapshot();
  EXPECT_TRUE(shows("Nie znaleziono zbioru.")) << snapshot();

  // The folder for workbooks is missing.
  mv::make_public("DODEXCDIR") = Value("BRAK");
  define_report({5}, {{"a"}});
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(PRNTOEXCEL("RAP"));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_TRUE(shows("Brak dostępu do zbioru: BRAK", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Nie znaleziono zbioru.", 1)) << snapshot(1);
  EXPECT_FALSE(exists("BRAK"));
}

TEST_F(ExportTest, WorkbookSavedUnderAChosenNameAndReadBack) {
  define_report({12, -12, 10}, {{"Łódź", "1.234.567,89", "=SUMA(A1)"}, {"<b>", "-0,25", "12.05.31"}});
  script().key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
  script().key(con::K_ENTER);
  type_file_name("arkusz");
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(read_back("xlsx", "arkusz.xlsx"),
            "{\"sheet\": \"Arkusz1\", \"rows\": [[\"Łódź        \", 1234567.89, \" SUMA(A1) \"], "
            "[\"<b>         \", -0.25, \"12.05.31  \"]]}");
  // Only the saved workbook is left.
  size_t workbooks = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    if (e.path().extension() == ".xlsx") ++workbooks;
  EXPECT_EQ(workbooks, 1u);
}

// The sheet holds each amount as its decimal text, as the XML and CSV do,
// never the 16 digits of its double ("983411.5600000001").
TEST_F(ExportTest, WorkbookHoldsEachAmountAsItsDecimalText) {
  define_report({14, 14, 14}, {{"983.411,56", "0,1", "-0,07"},
                               {"1.234.567,89", "12345678901,23", "0,30"},
                               {"-5.736.252,87", "42", "Łódź 983411,56"}});
  script().key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
  script().key(con::K_ENTER);
  type_file_name("kwoty");
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  EXPECT_EQ(read_back("xlsx-texts", "kwoty.xlsx"),
            "{\"numbers\": [[\"983411.56\", 983411.56], [\"0.1\", 0.1], [\"-0.07\", -0.07], "
            "[\"1234567.89\", 1234567.89], [\"12345678901.23\", 12345678901.23], [\"0.3\", 0.3], "
            "[\"-5736252.87\", -5736252.87], [\"42\", 42]]}");
  EXPECT_EQ(read_back("xlsx", "kwoty.xlsx"),
            "{\"sheet\": \"Arkusz1\", \"rows\": [[983411.56, 0.1, -0.07], [1234567.89, 12345678901.23, 0.3], "
            "[-5736252.87, 42.0, \"Łódź 983411,56\"]]}");
}

TEST_F(ExportTest, WorkbookDroppedLeavesNoFile) {
  define_report({5}, {{"a"}});
  script().key(con::K_ESC);  // "Porzucenie zmian"
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(e.path().extension(), ".xlsx") << e.path();
}

// "Tak" to "Otworzyć arkusz ?" with an opener that cannot be started: the
// failure is shown and the workbook is then saved or dropped as after "Nie",
// never left behind in the folder.
TEST_F(ExportTest, WorkbookWhoseOpenerFailsIsSavedOrDropped) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // after "Tak" and the opener's failure
    const char* saved;      // the only workbook left, or none
    size_t questions;       // times "Arkusz nie został zapamiętany." was asked
  };
  const Case cases[] = {
      {"Porzucenie", {con::K_F10, con::K_ESC}, nullptr, 1},
      {"Zapis", {con::K_F10, con::K_RIGHT, con::K_ENTER}, "zapisany", 1},
      // "Otwarcie arkusza" fails again: the question comes back.
      {"Otwarcie", {con::K_F10, con::K_ENTER, con::K_ENTER, con::K_F10, con::K_ESC}, nullptr, 2},
  };
  capture_on(con::K_F10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snapshots_.clear();
    mv::make_public("DODEXCOPEN") = Value(true);
    mv::make_public("DODXMLEXE") = Value("/nonexistent/arkusz");
    define_report({5}, {{"a"}});
    script().key(con::K_ENTER);  // "Otworzyć arkusz ?": "Tak"
    script().key(con::K_ENTER);  // "Wywołanie programu: ... zakończyło sie błędem"
    for (int k : c.keys) script().key(k);
    if (c.saved) type_file_name(c.saved);
    EXPECT_TRUE(PRNTOEXCEL("RAP"));
    EXPECT_EQ(script().pending(), 0u);
    ASSERT_EQ(snapshots_.size(), c.questions);
    for (size_t n = 0; n < c.questions; ++n) {
      EXPECT_TRUE(shows("Arkusz nie został zapamiętany.", n)) << snapshot(n);
      EXPECT_TRUE(shows("Porzucenie zmian", n)) << snapshot(n);
    }
    std::vector<std::string> workbooks;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().extension() == ".xlsx") workbooks.push_back(e.path().filename().string());
    if (c.saved) {
      EXPECT_EQ(workbooks, std::vector<std::string>{std::string(c.saved) + ".xlsx"});
      EXPECT_EQ(read_back("xlsx", std::string(c.saved) + ".xlsx"),
                "{\"sheet\": \"Arkusz1\", \"rows\": [[\"a    \"]]}");
      std::filesystem::remove(dir_.file(std::string(c.saved) + ".xlsx"));
    } else {
      EXPECT_TRUE(workbooks.empty()) << workbooks.front();
    }
  }
}

// On Linux the workbook is a file until it is saved: the questions name
// it, and without a program set and no desktop opener installed the user
// is told there is none (not a failed call), then asked to save or drop it.
TEST_F(ExportTest, WorkbookQuestionsNameItsFileAndAMissingOpener) {
  const char* path = std::getenv("PATH");
  const std::string former = path ? path : "";
  std::filesystem::create_directory(dir_.file("pusty"));
  ::setenv("PATH", dir_.file("pusty").c_str(), 1);
  capture_on(con::K_F10);
  mv::make_public("DODEXCOPEN") = Value(true);
  mv::make_public("DODXMLEXE") = Value("");
  define_report({5}, {{"a"}});
  script().key(con::K_F10);    // "Raport został zapisany do arkusza."
  script().key(con::K_ENTER);  // "Tak"
  script().key(con::K_F10);    // no opener
  script().key(con::K_ENTER);
  script().key(con::K_F10);    // "Arkusz nie został zapamiętany."
  script().key(con::K_ESC);
  EXPECT_TRUE(PRNTOEXCEL("RAP"));
  ::setenv("PATH", former.c_str(), 1);
  EXPECT_EQ(script().pending(), 0u);
  ASSERT_EQ(snapshots_.size(), 3u);
  EXPECT_TRUE(shows("Raport został zapisany do arkusza.", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Jest w zbiorze tymczasowym:", 0)) << snapshot(0);
  EXPECT_TRUE(shows("RAP_", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Brak programu do otwarcia zbioru (xdg-open)", 1)) << snapshot(1);
  EXPECT_FALSE(shows("Wywołanie programu", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Arkusz nie został zapamiętany.", 2)) << snapshot(2);
  EXPECT_TRUE(shows("Jest w zbiorze tymczasowym:", 2)) << snapshot(2);
  EXPECT_TRUE(shows("Otwarcie arkusza", 2)) << snapshot(2);
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(e.path().extension(), ".xlsx") << e.path();  // dropped
}

TEST_F(ExportTest, OpenerStartsTheProgramWithTheNameAsOneArgument) {
  const std::string script_file = argument_writer();
  mv::make_public("DODXMLOPEN") = Value(true);
  mv::make_public("DODXMLEXE") = Value(script_file);
  mv::make_public("DODXMLPAR") = Value("-v %F%");
  define_report({5}, {{"a"}});
  type_file_name("a b;$(touch HACKED)");
  PRNTOXML("RAP");
  EXPECT_EQ(opener_arguments_written(), "-v\n" + dir_.file("a b;$(touch HACKED).XML") + "\n");
  EXPECT_FALSE(exists("HACKED"));

  // A program that cannot be started is reported with its error number.
  mv::make_public("DODXMLEXE") = Value("/nonexistent/viewer");
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);
  EXPECT_FALSE(OPENXML("x.XML"));
  EXPECT_TRUE(shows("Wywołanie programu:"));
  EXPECT_TRUE(shows("zakończyło sie błędem o numerze:   2"));
}

// The scratch workbook of a report named with Polish letters is named on
// the host in UTF-8, and the opener gets that name.
TEST_F(ExportTest, ScratchWorkbookOfAPolishReportNameIsUtf8OnTheHost) {
  mv::make_public("DODEXCOPEN") = Value(true);
  mv::make_public("DODXMLEXE") = Value(argument_writer());
  mv::make_public("DODXMLPAR") = Value("%F%");
  define_report({5}, {{"a"}});
  script().key(con::K_ENTER);  // "Otworzyć arkusz ?": "Tak"
  EXPECT_TRUE(PRNTOEXCEL(pl("Obroty_w_miesiącach")));
  EXPECT_EQ(script().pending(), 0u);
  std::string opened = opener_arguments_written();
  ASSERT_TRUE(opened.ends_with(".xlsx\n")) << opened;
  opened.pop_back();
  const std::string name = std::filesystem::path(opened).filename().string();
  EXPECT_TRUE(name.starts_with("Obroty_w_miesiącach_")) << name;
  EXPECT_EQ(read_back("xlsx", name), "{\"sheet\": \"Arkusz1\", \"rows\": [[\"a    \"]]}");
}

TEST_F(ExportTest, PagedReportSendsOnlyRowsOfCells) {
  current_printer().items()[2] = Value(5);  // page length: several pages
  mv::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
      auto o = std::dynamic_pointer_cast<NPrint>(a[0].object());
      if (a.size() > 1)
        o->ADDLINE(YOUTLINE(Value::array({Value(4), Value(-6)}),
                            Value::array({Value("w" + a[1].str()), Value(a[1].str() + ",5")}), Value()));
      return Value();
    }));
    p->RHEADER("Tytul", 1);
    p->ADDPHEADER(Value("NAGLOWEK STRONY"));
    Value items = Value::array();
    for (int i = 1; i <= 7; ++i) items.items().push_back(Value(std::to_string(i)));
    p->AREXECUTE(items);
    return Value();
  }));
  type_file_name("strony");
  script().key(con::K_ENTER);  // separator ","
  PRNTOCSV("RAP");
  EXPECT_EQ(file_bytes("strony.CSV"),
            "w1,1.5\r\nw2,2.5\r\nw3,3.5\r\nw4,4.5\r\nw5,5.5\r\nw6,6.5\r\nw7,7.5\r\n");
}

TEST_F(ExportTest, AskedDateFormatIsCheckedAndPutBack) {
  xb::settings().date_format = "yy.mm.dd";
  mv::make_public("DODASKFRM") = Value(true);
  mv::make_public("DODCALCFRM") = Value("dd-mm-yyyy");
  // A format with other letters is refused; the dialog stays until a good one.
  script().key(con::K_CTRL_Y);
  script().text("hh:mm");
  script().key(con::K_ENTER);
  capture_on(con::K_F10);
  script().key(con::K_F10);
  script().key(con::K_ENTER);  // the message
  script().key(con::K_CTRL_Y);
  script().text("dd/mm/yyyy");  // fills the field, which ends the dialog
  EXPECT_EQ(SETCALCDATE(), "yy.mm.dd");
  EXPECT_EQ(xb::settings().date_format, "dd/mm/yyyy");
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_TRUE(shows("Format daty: dd, mm, yy lub yyyy"));
}


// --- reports of printed lines -------------------------------------------------------

// A report that prints lines and no rows of cells exports its lines: a line
// across the columns of the layout it stored, or printed as a heading, is
// one text cell, trimmed; the others are cut into the columns; pieces
// printed at positions of one row make one line; an empty line is an empty
// row.
TEST_F(ExportTest, ListOfPrintedLinesIsExportedLineByLine) {
  mv::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    OUTLINE(Value::array({Value(8), Value(-10)}), Value(true), Value(), Value());
    const std::string columns = xb::padr("Konto", 8) + " " + xb::padl("Kwota", 10);
    line_out(pl("Zestawienie kont"));
    {
      WholeLines heading;
      line_out(columns);
    }
    line_out(columns);
    line_out(xb::padr("201-01", 8) + " " + xb::padl("1,234.50", 10));
    line_out(pl("  Należności krajowe"));
    line_out("");
    const int lw = engine_int("LW") + 1;
    set_engine_int("LW", lw);
    WINDEVPOS(lw, 0);
    WINDEVOUT(std::string_view("Razem"));
    WINDEVPOS(lw, 9);
    WINDEVOUT(Value(xb::padl("-5", 10)));
    line_out("Uwaga:\r\nkoniec");
    return Value();
  }));
  const ReadBack r = export_everywhere();
  EXPECT_EQ(r.xml,
            "{\"sheet\": \"Arkusz1\", \"rows\": [[\"Zestawienie kont\"], [\"Konto         Kwota\"], [\"Konto\", \"Kwota\"], "
            "[\"201-01\", 1234.5], [\"Należności krajowe\"], [], [\"Razem\", -5.0], [\"Uwaga:\"], [\"koniec\"], []]}");
  EXPECT_EQ(r.csv,
            "{\"sheet\": \"\", \"rows\": [[\"Zestawienie kont\"], [\"Konto         Kwota\"], [\"Konto\", \"Kwota\"], "
            "[\"201-01\", \"1234.50\"], [\"Należności krajowe\"], [], [\"Razem\", \"-5\"], [\"Uwaga:\"], [\"koniec\"]]}");
  EXPECT_EQ(r.xlsx,
            "{\"sheet\": \"Arkusz1\", \"rows\": [[\"Zestawienie kont\"], [\"Konto         Kwota\"], [\"Konto\", \"Kwota\"], "
            "[\"201-01\", 1234.5], [\"Należności krajowe\"], [], [\"Razem\", -5.0], [\"Uwaga:\"], [\"koniec\"]]}");
}

// A paged report object of text lines exports its titles, its text page
// headers once, and its lines, over several pages.
TEST_F(ExportTest, PagedListKeepsItsTitlesAndHeadings) {
  current_printer().items()[2] = Value(6);
  mv::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    NPrintPtr p = NPRINTNEW(xb::make_block([](xb::Args a) {
      auto o = std::dynamic_pointer_cast<NPrint>(a[0].object());
      if (a.size() > 1)
        o->ADDLINE(Value("Konto " + a[1].str()));
      else if (o->BEFORELPAGE())
        o->ADDLINE(Value("KONIEC"));
      return Value();
    }));
    p->RHEADER(pl("Raport z naliczania KSO"), 1);
    p->RHEADER("na podstawie", 2);
    p->ADDPHEADER(Value("Konto    Opis"));
    Value items = Value::array();
    for (int i = 1; i <= 5; ++i) items.items().push_back(Value("20" + std::to_string(i)));
    p->AREXECUTE(items);
    return Value();
  }));
  const std::string rows =
      "[[\"Raport z naliczania KSO\"], [\"na podstawie\"], [\"Konto    Opis\"], [\"Konto 201\"], [\"Konto 202\"], "
      "[\"Konto 203\"], [\"Konto 204\"], [\"Konto 205\"], [\"KONIEC\"]";
  const ReadBack r = export_everywhere();
  EXPECT_EQ(r.xml, "{\"sheet\": \"Arkusz1\", \"rows\": " + rows + ", []]}");
  EXPECT_EQ(r.csv, "{\"sheet\": \"\", \"rows\": " + rows + "]}");
  EXPECT_EQ(r.xlsx, "{\"sheet\": \"Arkusz1\", \"rows\": " + rows + "]}");
}

// Lines printed before the first row of cells: a few (a report's headings)
// are what a report of cells makes of them, nothing in CSV; a run of more
// than the lines held makes the report a list, its lines rows.
TEST_F(ExportTest, ALongRunOfLinesBeforeAnyRowIsTakenForAList) {
  for (size_t lines : {size_t(3), ExportLines::kHeldLines + 1}) {
    SCOPED_TRACE(lines);
    mv::make_private("CZYM_DRUK") = Value(xb::make_block([lines](xb::Args) {
      for (size_t i = 1; i <= lines; ++i) line_out("Linia " + std::to_string(i));
      WINDEVOUT(YOUTLINE(Value::array({Value(3)}), Value::array({Value("x")}), Value()));
      return Value();
    }));
    type_file_name("linie");
    if (exists("linie.CSV")) script().key(con::K_ENTER);  // "Zastąpić go?": "Tak"
    script().key(con::K_ENTER);                            // separator ","
    PRNTOCSV("RAP");
    EXPECT_EQ(script().pending(), 0u);
    std::string expected;
    if (lines > 3)
      for (size_t i = 1; i <= lines; ++i) expected += "Linia " + std::to_string(i) + "\r\n";
    EXPECT_EQ(file_bytes("linie.CSV"), expected + "x\r\n");
  }
}

// An export that would hold nothing (a report printing nothing, or blank
// lines only) says so and writes no file: a file of that name keeps its
// content, no workbook is left, no scratch file either.
TEST_F(ExportTest, ExportOfNothingSaysSoAndWritesNoFile) {
  capture_on(con::K_F10);
  write_file("stare.XML", "STARE");
  write_file("stare.CSV", "STARE");
  for (int blank_lines : {0, 3}) {
    SCOPED_TRACE(blank_lines);
    mv::make_private("CZYM_DRUK") = Value(xb::make_block([blank_lines](xb::Args) {
      for (int i = 0; i < blank_lines; ++i) line_out("   ");
      return Value();
    }));
    struct Case {
      const char* file;
      void (*run)(std::string_view);
      bool separator_dialog;
    } cases[] = {{"stare.XML", PRNTOXML, false}, {"stare.CSV", PRNTOCSV, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      snapshots_.clear();
      type_file_name(c.file);
      script().key(con::K_ENTER);  // "Zastąpić go?": "Tak"
      if (c.separator_dialog) script().key(con::K_ENTER);
      script().key(con::K_F10);
      script().key(con::K_ENTER);
      c.run("RAP");
      EXPECT_EQ(script().pending(), 0u);
      EXPECT_TRUE(shows("Raport nie zawiera danych do zapisania.")) << snapshot();
      EXPECT_TRUE(shows(std::string("Zbiór ") + c.file + " nie został zapisany.")) << snapshot();
      EXPECT_EQ(file_bytes(c.file), "STARE");
    }
    snapshots_.clear();
    script().key(con::K_F10);
    script().key(con::K_ENTER);
    EXPECT_FALSE(PRNTOEXCEL("RAP"));
    EXPECT_EQ(script().pending(), 0u);
    EXPECT_TRUE(shows("Arkusz nie został utworzony.")) << snapshot();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      EXPECT_NE(e.path().extension(), ".xlsx") << e.path();
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
  }
}

// --- the settings dialog -------------------------------------------------------------

class ExportSettingsTest : public ExportTest {
 protected:
  ExportSettingsTest() {
    mv::make_public("DODEXCDIR") = Value("/dane/arkusze");
    mv::make_public("DODXMLEXE") = Value("");
    mv::make_public("DODXMLPAR") = Value("");
    capture_on(con::K_F10);
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) script().key(k);
  }
  // The eight settings as "name=value" lines (logicals T/F).
  static std::string settings() {
    std::string out;
    for (const char* n : kNames) {
      const Value* v = mv::find(n);
      out += std::string(n) + "=" + (!v ? "<none>" : v->is_bool() ? (v->boolean() ? "T" : "F") : v->str_or()) + "\n";
    }
    return out;
  }
  // The same settings as DODPAR.MEM holds them; empty without the file.
  std::string saved() const {
    if (!exists("DODPAR.MEM")) return {};
    std::map<std::string, Value> stored;
    for (const frame::MemRecord& r : frame::decode_mem(file_bytes("DODPAR.MEM"))) stored[r.name] = r.value;
    std::string out;
    for (const char* n : kNames) {
      auto it = stored.find(n);
      const Value* v = it == stored.end() ? nullptr : &it->second;
      out += std::string(n) + "=" + (!v ? "<none>" : v->is_bool() ? (v->boolean() ? "T" : "F") : v->str_or()) + "\n";
    }
    return out;
  }
  static constexpr const char* kNames[] = {"DODEXCOPEN", "DODEXCDIR", "DODXMLOPEN", "DODXMLEXE",
                                           "DODXMLPAR",  "DODCSVCOMA", "DODCALCFRM", "DODASKFRM"};
};

TEST_F(ExportSettingsTest, OkStoresTrimmedTextsAndSavesTheStationSettings) {
  keys({con::K_F10, con::K_SPACE, con::K_DOWN});  // open the workbook after the export
  keys({con::K_CTRL_Y});
  script().text("/tmp/arkusze");
  keys({con::K_ENTER, con::K_DOWN});  // the XML check box left as it is
  script().text("libreoffice");
  keys({con::K_ENTER});
  script().text("--calc %F%");
  keys({con::K_ENTER, con::K_SPACE, con::K_DOWN, con::K_CTRL_Y});  // decimal comma in CSV
  script().text("hh:mm");  // not a date format: refused, the field stays
  keys({con::K_ENTER, con::K_F10, con::K_ENTER, con::K_CTRL_Y});
  script().text("dd-mm-yyyy");  // fills the field and moves on
  keys({con::K_SPACE, con::K_F10, con::K_PGDN});
  EXPECT_TRUE(ZEVAPARSEXC());
  EXPECT_EQ(script().pending(), 0u);
  const std::string expected =
      "DODEXCOPEN=T\nDODEXCDIR=/tmp/arkusze\nDODXMLOPEN=F\nDODXMLEXE=libreoffice\nDODXMLPAR=--calc %F%\n"
      "DODCSVCOMA=T\nDODCALCFRM=dd-mm-yyyy\nDODASKFRM=T\n";
  EXPECT_EQ(settings(), expected);
  EXPECT_EQ(saved(), expected);

  // The dialog as it opened, the refused format, and the dialog filled in.
  for (const char* shown :
       {"Parametry wydruków do Excela, XML i CSV", "           Otwierać arkusz po wydruku: [ ]",
        "          Domyślny folder dla arkuszy: /dane/arkusze", "         Otwierać plik XML po wydruku: [ ]",
        "         Program otwierający plik XML:", "                  Parametry wywołania:",
        "%F% symbolizuje nazwę pliku wraz ze ścieżką", "Zamiana separatora dziesiętnego w CSV: [ ]",
        "        Format daty (Excel, XML, CSV): yy.mm.dd", "  Pytać o format daty przed wydrukiem: [ ]", "[OK]"})
    EXPECT_TRUE(shows(shown, 0)) << shown << "\n" << snapshot(0);
  EXPECT_TRUE(shows("dd, mm, yy lub yyyy", 1)) << snapshot(1);
  for (const char* shown : {"Otwierać arkusz po wydruku: [X]", "Domyślny folder dla arkuszy: /tmp/arkusze",
                            "Program otwierający plik XML: libreoffice", "Parametry wywołania: --calc %F%",
                            "separatora dziesiętnego w CSV: [X]", "Format daty (Excel, XML, CSV): dd-mm-yyyy",
                            "Pytać o format daty przed wydrukiem: [X]"})
    EXPECT_TRUE(shows(shown, 2)) << shown << "\n" << snapshot(2);
}

TEST_F(ExportSettingsTest, CancelKeepsTheCheckBoxesOnly) {
  keys({con::K_SPACE, con::K_DOWN, con::K_CTRL_Y});  // the workbook check box ticked
  script().text("/inny");
  keys({con::K_ENTER, con::K_SPACE, con::K_ESC});  // the XML check box ticked, then Esc
  EXPECT_FALSE(ZEVAPARSEXC());
  EXPECT_EQ(script().pending(), 0u);
  EXPECT_EQ(settings(),
            "DODEXCOPEN=T\nDODEXCDIR=/dane/arkusze\nDODXMLOPEN=T\nDODXMLEXE=\nDODXMLPAR=\n"
            "DODCSVCOMA=F\nDODCALCFRM=yy.mm.dd\nDODASKFRM=F\n");
  EXPECT_FALSE(exists("DODPAR.MEM"));
}

}  // namespace
}  // namespace rpt
