// The parts of the settings screens that read the year's tables: the check
// of "Dwa miesiące księgowania" against the monthly turnovers, and the
// removal of inactive settlement accounts over 10,000 accounts; the
// printout of every setting into a print file, on the screen and on the PDF
// emulator.
#include <gtest/gtest.h>

#include <set>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "fk/settings/parameter_screens.h"
#include "fk/settings/parameters.h"
#include "reports/pdf_readers.h"

namespace fk_test {
namespace {

using xb::Value;

class ParameterTablesTest : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
    // The password asked again: the user gives it.
    xb::routines::define("SPRHASLO", [this](xb::Args) {
      ++passwords_;
      return Value(true);
    });
  }
  void TearDown() override {
    xb::routines::define("OTW_ROZR", [](xb::Args) { return Value(); });
    ChecksFixture::TearDown();
  }
  // Chart account "200" (in the chart of the fixture) made a settlement
  // account (TYP_K "R").
  void settlement_chart() {
    ASSERT_TRUE(areas_->use(900, host("DEFPLK.DBF"), "KINDS", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    ASSERT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      if (std::string(xb::alltrim(fk::raw_field(a, "KONTO"))) == "200") put(a, "TYP_K", Value("R"));
      ASSERT_TRUE(a.skip(1).is_ok());
    }
    ASSERT_TRUE(areas_->close(900).is_ok());
  }
  // The names of the files in the current folder.
  static std::set<std::string> files_here() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
      out.insert(e.path().filename().string());
    return out;
  }
  int passwords_ = 0;
  bool has(const std::vector<std::string>& alerts, const std::string& part) {
    for (const std::string& a : alerts)
      if (a.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ParameterTablesTest, ClearingTwoMonthsIsRefusedWhileTurnoversHoldTwo) {
  EXPECT_TRUE(fk::DWAMIES(false, true));  // no turnovers: one month at most
  turnovers("OBRMC.DBF", {{"100", "02", "W", 1}, {"100", "03", "W", 2}});
  EXPECT_FALSE(fk::DWAMIES(false, true));
  EXPECT_TRUE(has(alerts_, "znajdują się dane z dwóch miesięcy")) << alerts_.back();
  EXPECT_TRUE(fk::DWAMIES(true, true));   // set: nothing to check
  EXPECT_TRUE(fk::DWAMIES(false, false)); // not changed: nothing to check
  EXPECT_EQ(fk::area_of("DWAMIES"), nullptr);  // closed again
}

// 10,000 accounts on the balance card: a settlement account goes only when
// its opening balance is zero and neither turnover table nor the
// settlements hold it; other accounts stay.
TEST_F(ParameterTablesTest, InactiveSettlementAccountsAreRemoved) {
  ASSERT_TRUE(fk::CREATE_ROZL());
  ASSERT_TRUE(tables::ZEVAOPEN(138, {}, "P", nullptr, kData));  // the catalogue's fields added
  ASSERT_TRUE(areas_->close(138).is_ok());
  settlement_chart();
  constexpr int kAccounts = 10000;
  auto account = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%s%05d", i % 10 == 0 ? "100" : "200", i);
    return std::string(b);
  };
  append("KSO.DBF", kAccounts, [&](dbf::WorkArea& a, size_t i) {
    put(a, "KONTO", Value(account(int(i))));
    put(a, "BOWN", Value::num(i % 7 == 1 ? 5 : 0, 17, 2));
    put(a, "BOMA", Value::num(i % 7 == 2 ? 0.001 : 0, 17, 2));  // zero at two decimals
  });
  std::vector<std::string> names;
  for (int i = 0; i < kAccounts; ++i) names.push_back(account(i));
  std::vector<Turn> month, year;
  for (int i = 3; i < kAccounts; i += 11) month.push_back({names[size_t(i)].c_str(), "03", "W", 1});
  for (int i = 4; i < kAccounts; i += 13) year.push_back({names[size_t(i)].c_str(), "02", "M", 1});
  turnovers("OBRMC.DBF", month);
  turnovers("OBRROCZ.DBF", year);
  std::vector<int> settled;
  for (int i = 5; i < kAccounts; i += 17) settled.push_back(i);
  append("ROZLICZ.DBF", settled.size(), [&](dbf::WorkArea& a, size_t i) {
    put(a, "KONTO", Value(account(settled[i])));
  });
  auto stays = [&](int i) {
    return i % 10 == 0 || i % 7 == 1 || (i - 3) % 11 == 0 || (i - 4) % 13 == 0 || (i - 5) % 17 == 0;
  };
  long expected = 0;
  for (int i = 0; i < kAccounts; ++i) expected += stays(i) ? 0 : 1;

  // The placeholder of the full program's settlement opener: nothing is
  // removed, and the user is told so.
  answers_ = {1};
  EXPECT_EQ(fk::DELKR(), -1);
  EXPECT_TRUE(has(alerts_, "nie zostało wykonane"));

  xb::routines::define("OTW_ROZR", [](xb::Args) { return Value("t"); });
  alerts_.clear();
  answers_ = {1};
  EXPECT_EQ(fk::DELKR(), expected);
  EXPECT_TRUE(has(alerts_, "Usunięto " + std::to_string(expected) + " kont.")) << alerts_.back();
  EXPECT_EQ(passwords_, 2);
  // What is left: exactly the accounts that had to stay.
  ASSERT_TRUE(areas_->use(900, host("KSO.DBF"), "LEFT", dbf::OpenMode{false, true}).is_ok());
  dbf::WorkArea& a = *areas_->area(900);
  int left = 0, wrong = 0;
  ASSERT_TRUE(a.go_top().is_ok());
  for (; !a.eof(); (void)a.skip(1)) {  // a failed skip leaves the count short
    if (a.deleted()) continue;
    ++left;
    const std::string k = fk::raw_field(a, "KONTO");
    const int i = std::atoi(k.substr(3, 5).c_str());
    if (!stays(i)) ++wrong;
  }
  EXPECT_EQ(left, kAccounts - expected);
  EXPECT_EQ(wrong, 0);
}

// The printout into a print file: every page exactly its 40 lines, the
// standard header, the title "Parametry systemu" and the column heading on
// each page, and the body lines one after the other as the list gives them.
TEST_F(ParameterTablesTest, PrintoutIntoAPrintFile) {
  fk::FKSTART();
  ASSERT_TRUE(fk::FKVARSAVE(fk::year_folder("00_FIN") + "mem.mem", "mem*"));
  rpt::current_printer().items()[0] = Value("PAR.PRN");
  rpt::current_printer().items()[2] = Value(40);
  rpt::current_printer().items()[3] = Value(136);  // a wide printer: no strips
  fk::DR_PAR(false);
  Value list;
  ASSERT_TRUE(fk::INIC_PAR(list));
  for (Value& r : list.items()) {
    if (!r.is_array()) r = Value::array();
    r.items().resize(3);
  }
  fk::INIC_KOM_PAR(list);
  const std::vector<std::string> body = fk::parameter_print_lines(list);

  std::ifstream in(host("PAR.PRN"), std::ios::binary);
  const std::string printed(std::istreambuf_iterator<char>(in), {});
  std::vector<std::vector<std::string>> pages(1);
  for (size_t at = 0; at < printed.size();) {
    if (printed.compare(at, 2, "\f\r") == 0) {
      pages.emplace_back();
      at += 2;
      continue;
    }
    const size_t eol = printed.find("\r\n", at);
    ASSERT_NE(eol, std::string::npos);
    pages.back().push_back(printed.substr(at, eol - at));
    at = eol + 2;
  }
  ASSERT_EQ(pages.size(), 2u);
  const std::string rule(83, '-');
  std::vector<std::string> printed_body;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::vector<std::string>& lines = pages[p];
    ASSERT_EQ(lines.size(), 40u) << p;
    EXPECT_EQ(lines[0], "DATA 24.03.31 " + std::string(62, ' ') + " Str. " + std::to_string(p + 1));
    EXPECT_EQ(lines[1], rule);
    size_t at = 2;
    if (p == 0) {
      EXPECT_EQ(lines[2], "|" + xb::padc("Parametry systemu", 45) + "|" + std::string(35, ' ') + "|");
      EXPECT_EQ(lines[5], rule);
      at = 6;
    }
    EXPECT_EQ(lines[at], "");
    EXPECT_EQ(lines[at + 1], "Parametr                                       |Stan");
    EXPECT_EQ(lines[at + 2], std::string(82, '-'));
    size_t end = lines.size();
    if (p + 1 == pages.size()) {
      EXPECT_EQ(lines[39], xb::pl("KONIEC WYDRUKU, DATA 24.03.31 GODZ:12:00:00  WYKONAŁ: "));
      end = 38;
    }
    // The body, then the empty lines that fill the page.
    while (end > at + 3 && lines[end - 1].empty()) --end;
    printed_body.insert(printed_body.end(), lines.begin() + long(at + 3), lines.begin() + long(end));
  }
  EXPECT_EQ(printed_body, body);
}

// "Wydruk parametrów systemu" with the PDF emulator as the default printer:
// "Ekran" shows the printout in the viewer and leaves no file behind (none
// named after the printer, no preview file); "Drukarka" writes the PDF into
// the emulator's folder under the name given, and pdftotext reads the
// printout from it.
TEST_F(ParameterTablesTest, PrintoutOnTheScreenAndOnThePdfEmulator) {
  ui::register_alert();
  fk::FKSTART();
  ASSERT_TRUE(fk::FKVARSAVE(fk::year_folder("00_FIN") + "mem.mem", "mem*"));
  const std::string pdfs = root_ + "/PDFY";
  std::filesystem::create_directory(pdfs);
  Value pdf = rpt::complete_record(Value::array({Value(rpt::kPdfEmulator)}));
  pdf.items()[10] = Value("Emulator drukarki PDF-TEST");
  pdf.items()[11] = Value(true);  // the default printer
  pdf.items()[12] = Value("Courier");
  pdf.items()[14] = Value(10);
  pdf.items()[21] = Value(2);  // the PDF emulator's type
  pdf.items()[28] = Value(pdfs);
  struct Back {
    ~Back() {
      rpt::printer_list().clear();
      rpt::PRNSGETDEFAULT();
    }
  } back;
  rpt::printer_list() = {pdf};
  ASSERT_EQ(rpt::PRNSGETDEFAULT(), 1);
  const std::set<std::string> before = files_here();
  std::vector<std::string> screens;
  console_->bindings().bind(con::K_F12, xb::make_block([&](xb::Args) {
    screens.push_back(screen_rows(0, 24));
    return Value();
  }));
  backend_->key(con::K_ENTER);  // "Ekran"
  backend_->key(con::K_RIGHT);  // 83 columns on 80: not divided ("Nie")
  backend_->key(con::K_ENTER);
  backend_->key(con::K_F12);
  backend_->key(con::K_ESC);    // out of the viewer
  backend_->key(con::K_RIGHT);  // "Drukarka"
  backend_->key(con::K_ENTER);
  backend_->key(con::K_F12);
  backend_->key(con::K_ENTER);  // the PDF's name as the dialog offers it
  backend_->key(con::K_F12);
  backend_->key(con::K_ESC);
  fk::FKA_DR_PAR();
  console_->bindings().unbind(con::K_F12);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[0].find("Przeglądanie zbioru: $ps"), std::string::npos) << screens[0];
  for (const char* text : {"Parametry systemu", "Parametr                                       |Stan",
                           "************** OGÓLNE PARAMETRY PRZETWARZANIA"})
    EXPECT_NE(screens[0].find(text), std::string::npos) << text << "\n" << screens[0];
  EXPECT_EQ(files_here(), before);
  EXPECT_FALSE(std::filesystem::exists(rpt::kPdfEmulator));
  // The dialog offers the emulator's folder; the PDF is there.
  EXPECT_NE(screens[1].find(pdfs), std::string::npos) << screens[1];
  const std::string file = pdfs + "/_raport.PDF";
  ASSERT_TRUE(std::filesystem::exists(file)) << screens[1] << screens[2];
  if (!rpt::testing::have_pdf_readers()) GTEST_SKIP() << rpt::testing::kNoReaders;
  const std::string text = rpt::testing::pdftotext(file);
  for (const char* line : {"Parametry systemu", "OGÓLNE PARAMETRY PRZETWARZANIA", "PARAMETRY DOWODÓW PK",
                           "PARAMETRY WYDRUKÓW", "Długość konta syntetycznego"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
}  // namespace fk_test
