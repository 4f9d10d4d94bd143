// The debit/credit sum checks of KSO, OBRMC and OBRROCZ on small real
// tables: their boxes and verdicts exactly, off-balance accounts left out,
// Esc, a bad month, the annual check's screen and print.
#include "fk/checks/checks_sums.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using xb::Value;

// An amount as N2STR shows it with grosze: 18 positions.
std::string amt(const char* text) { return xb::padl(text, 18); }
const std::string kHead = "         " + amt("WN") + " " + amt("MA") + " " + amt("SALDO");

class SumChecks : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    fk::set_var("MEMGRDEN", Value("T"));
  }
  std::string file(const std::string& name) {
    std::ifstream in(host(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(SumChecks, BalanceCardConsistentLeavesOffBalanceAccountsOut) {
  cards({{"100001", 500, 0, {{1, 200}, {2, 30}, {3, 50}}, {}},
         {"200001", 0, 500, {}, {{1, 200}, {2, 30}, {3, 50}}},
         {"990001", 7, 0, {{3, 1}}, {}},     // off-balance synthetic
         {"200901", 3, 0, {{1, 4}}, {}}});   // its longest prefix 2009 is off-balance
  fk::K_STR1();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Sumy w KSO : ;" + kHead +                                  //
                            ";BO       " + amt("500.00") + " " + amt("500.00") + " " + amt("0.00") +  //
                            ";Obr.mies." + amt("50.00") + " " + amt("50.00") + " " + amt("0.00") +   //
                            ";Obr. nar." + amt("230.00") + " " + amt("230.00") + " " + amt("0.00") +  //
                            ";Razen=m  " + amt("780.00") + " " + amt("780.00") + " " + amt("0.00") +  //
                            ";;Sumy w KSO są POPRAWNE.");
  EXPECT_EQ(areas_->find_alias("KSO"), 0);
}

TEST_F(SumChecks, BalanceCardBoxShowsUntrimmedLinesAlignedLeft) {
  cards({{"100001", 500, 0, {{3, 50}}, {}}, {"200001", 0, 500, {}, {{3, 50}}}});
  ui::register_alert();
  EXPECT_THROW(fk::K_STR1(), con::ScriptEnded);  // the box waits for a key
  const std::string shown = screen_rows(0, 24);
  // Each line as given, from the box's left edge: the headings keep their
  // leading blanks.
  for (const std::string& line :
       {std::string("Sumy w KSO :"), kHead, ";BO       " + amt("500.00") + " " + amt("500.00") + " " + amt("0.00"),
        std::string("Sumy w KSO są POPRAWNE.")}) {
    const std::string l = line[0] == ';' ? line.substr(1) : line;
    const size_t at = shown.find(l);
    ASSERT_NE(at, std::string::npos) << l << "\n" << shown;
    if (l != kHead) continue;
    // The heading row starts where the "Sumy" row starts.
    const size_t row = shown.rfind('\n', at) + 1;
    const size_t sumy = shown.find("Sumy w KSO :");
    EXPECT_EQ(xb::utf8_to_cp852(shown.substr(row, at - row)).size(),
              xb::utf8_to_cp852(shown.substr(shown.rfind('\n', sumy) + 1, sumy - shown.rfind('\n', sumy) - 1)).size());
  }
}

// The account line is cleared inside the walk's frame only: the frame's
// right edge and what stands beside it (the information box's corner on
// the main screen) stay while the result box is shown.
TEST_F(SumChecks, BalanceCardClearsOnlyInsideItsFrame) {
  cards({{"100001", 500, 0, {{3, 50}}, {}}, {"200001", 0, 500, {}, {{3, 50}}}});
  ui::register_alert();
  con::Console& c = con::active_console();
  c.write_at(22, 37, "XXXX");
  EXPECT_THROW(fk::K_STR1(), con::ScriptEnded);  // the box waits for a key
  const std::string row = xb::utf8_to_cp852(screen_rows(22, 22));
  ASSERT_GE(row.size(), 41u) << row;
  EXPECT_EQ(row.substr(37, 4), "XXXX") << row;
  EXPECT_EQ(row.substr(8, 1), xb::pl("║")) << row;
  EXPECT_EQ(row.substr(36, 1), xb::pl("║")) << row;
}

TEST_F(SumChecks, BalanceCardVerdictNamesEveryFailingSumInOrder) {
  struct Case {
    Card extra;  // added to a balanced card
    const char* verdict;
  } cases[] = {
      {{"100002", 1, 0, {}, {}}, "BŁĘDNE DANE: BO suma sald."},
      {{"100002", 0, 0, {{3, 0.01}}, {}}, "BŁĘDNE DANE:  obroty miesiąca  suma sald."},
      {{"100002", 0, 0, {{2, 2}}, {}}, "BŁĘDNE DANE:  obroty narastające suma sald."},
      // Differences that cancel out: every sum differs but the balances add up.
      {{"100002", 1, 0, {}, {{3, 1}}}, "BŁĘDNE DANE: BO obroty miesiąca ."},
      {{"100002", 1, 0, {{3, 1}, {1, 1}}, {}}, "BŁĘDNE DANE: BO obroty miesiąca  obroty narastające suma sald."},
      // A later month than the current one takes no part.
      {{"100002", 0, 0, {{4, 9}}, {}}, "Sumy w KSO są POPRAWNE."},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.verdict);
    std::filesystem::remove(host("KSO.DBF"));
    ASSERT_TRUE(fk::CREATE_KSO());
    cards({{"100001", 10, 10, {{1, 5}, {3, 5}}, {{1, 5}, {3, 5}}}, tc.extra});
    alerts_.clear();
    fk::K_STR1();
    ASSERT_EQ(alerts_.size(), 1u);
    const std::string& box = alerts_[0];
    EXPECT_EQ(box.substr(box.rfind(";;") + 2), tc.verdict);
  }
}

TEST_F(SumChecks, BalanceCardWithoutTheTableEndsSilently) {
  std::filesystem::remove(host("KSO.DBF"));
  answers_ = {0, 0, 0};
  fk::K_STR1();
  for (const std::string& a : alerts_) EXPECT_EQ(a.find("Sumy w KSO"), std::string::npos) << a;
}

TEST_F(SumChecks, MonthlyTurnoversExtraCentAndEsc) {
  turnovers("OBRMC.DBF", {{"100001", "03", "W", 10}, {"200001", "03", "M", 10}, {"990001", "03", "W", 5}});
  fk::K_STR2();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Sumy w OBRMC : ;" + kHead + ";Obr.mies." + amt("10.00") + " " + amt("10.00") + " " +
                            amt("0.00") + ";;OBROTY POPRAWNE.");

  turnovers("OBRMC.DBF", {{"100001", "03", "W", 0.01}});
  alerts_.clear();
  fk::K_STR2();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Sumy w OBRMC : ;" + kHead + ";Obr.mies." + amt("10.01") + " " + amt("10.00") + " " +
                            amt("-0.01") + ";;OBROTY NIEPOPRAWNE-SALDO JEST RÓŻNE OD ZERA!");

  // Esc during the walk: no result, the table closed, the screen put back.
  const std::string before = screen_rows(17, 23);
  backend_->key(con::K_ESC);
  alerts_.clear();
  fk::K_STR2();
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(areas_->find_alias("OBRMC"), 0);
  EXPECT_EQ(screen_rows(17, 23), before);
}

TEST_F(SumChecks, AnnualTurnoversBalancedUnbalancedAndBadMonth) {
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10},
                            {"200001", "01", "M", 10},
                            {"100001", "02", "W", 7.5},
                            {"200001", "02", "M", 7.5},
                            {"990001", "02", "M", 3}});
  fk::checks::YearSums sums;
  fk::ChartKinds chart;
  ASSERT_TRUE(chart.load());
  ASSERT_TRUE(fk::OPENOR());
  dbf::WorkArea& a = *fk::area_of("OBRROCZ");
  ASSERT_TRUE(fk::checks::year_sums(a, chart, &sums).status.is_ok());
  EXPECT_EQ(fk::checks::year_verdict(sums), "OBROTY POPRAWNE.");
  EXPECT_EQ(sums.month[1].ma.to_string(), "7.50");
  tables::DBCLOSEANY();

  turnovers("OBRROCZ.DBF", {{"100001", "02", "W", 1}});
  ASSERT_TRUE(fk::OPENOR());
  ASSERT_TRUE(fk::checks::year_sums(*fk::area_of("OBRROCZ"), chart, &sums).status.is_ok());
  EXPECT_EQ(xb::cp852_to_utf8(fk::checks::year_verdict(sums)), "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE.");
  tables::DBCLOSEANY();

  // Month "15" in record 7: the walk in key order (account, month, ...)
  // meets account 100001's month 03 (record 8) before it and stops there:
  // the message, the sums of the records before it and their verdict.
  turnovers("OBRROCZ.DBF", {{"100001", "15", "W", 4}, {"100001", "03", "W", 5}});
  ASSERT_TRUE(fk::OPENOR());
  ASSERT_TRUE(fk::checks::year_sums(*fk::area_of("OBRROCZ"), chart, &sums).status.is_ok());
  EXPECT_EQ(sums.bad_record, 7u);
  EXPECT_EQ(sums.month[2].wn.to_string(), "5.00");
  EXPECT_EQ(sums.month[0].ma.to_string(), "0.00");  // account 200001 comes after the stop
  EXPECT_EQ(xb::cp852_to_utf8(fk::checks::year_verdict(sums)), "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE.");
  tables::DBCLOSEANY();

  alerts_.clear();
  backend_->pause(1);  // the walk's look for Esc finds nothing waiting
  backend_->key(con::K_ESC);  // the destination menu
  fk::K_STR3();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr          7");
  EXPECT_EQ(areas_->find_alias("OBRROCZ"), 0);
}

// An amount that is no number (damaged bytes, an overflow marker) counts as
// 0 in the sums; the verdict names the first such record instead of calling
// the sums correct, even when its debit and credit were damaged alike.
TEST_F(SumChecks, UnreadableAmountsAreNamedNotCalledCorrect) {
  // The bytes of field `name` in record `recno` of table `file` replaced.
  auto damage = [&](const char* file, uint32_t recno, const char* name, const std::string& text) {
    std::string b = this->file(file);
    const size_t header = uint8_t(b[8]) | size_t(uint8_t(b[9])) << 8;
    const size_t rl = uint8_t(b[10]) | size_t(uint8_t(b[11])) << 8;
    size_t off = 1, d = 32;
    for (; b[d] != '\r' && std::string(b.c_str() + d) != name; d += 32) off += uint8_t(b[d + 16]);
    const size_t len = uint8_t(b[d + 16]);
    b.replace(header + (recno - 1) * rl + off, len, xb::padl(text, long(len)));
    std::ofstream(host(file), std::ios::binary) << b;
  };
  turnovers("OBRMC.DBF", {{"100001", "03", "W", 10}, {"200001", "03", "M", 10}, {"100001", "03", "W", 4},
                          {"200001", "03", "M", 4}});
  damage("OBRMC.DBF", 3, "WARTOSC", "12a.4x");
  damage("OBRMC.DBF", 4, "WARTOSC", "********");
  fk::K_STR2();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Sumy w OBRMC : ;" + kHead + ";Obr.mies." + amt("10.00") + " " + amt("10.00") + " " +
                            amt("0.00") + ";;UWAGA! Nieczytelna kwota w rek. nr          3 (rekordów z nieczytelną kwotą: 2)");

  // Debit and credit damaged alike in the annual turnovers: both count 0,
  // the sums balance, the verdict still says what was met.
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}, {"200001", "01", "M", 10}});
  damage("OBRROCZ.DBF", 1, "WARTOSC", "******");
  damage("OBRROCZ.DBF", 2, "WARTOSC", "x");
  fk::checks::YearSums sums;
  fk::ChartKinds chart;
  ASSERT_TRUE(chart.load());
  ASSERT_TRUE(fk::OPENOR());
  ASSERT_TRUE(fk::checks::year_sums(*fk::area_of("OBRROCZ"), chart, &sums).status.is_ok());
  EXPECT_EQ(sums.month[0].wn.to_string(), "0.00");
  EXPECT_EQ(xb::cp852_to_utf8(fk::checks::year_verdict(sums)),
            "UWAGA! Nieczytelna kwota w rek. nr          1 (rekordów z nieczytelną kwotą: 2)");
  tables::DBCLOSEANY();

  // The balance card: a month's credit with a letter O for a zero.
  cards({{"100001", 500, 0, {{3, 50}}, {}}, {"200001", 0, 500, {}, {{3, 50}}}});
  damage("KSO.DBF", 2, "MA03", "5O.00");
  alerts_.clear();
  fk::K_STR1();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find(";;UWAGA! Nieczytelna kwota w rek. nr          2 (rekordów z nieczytelną kwotą: 1)"),
            std::string::npos)
      << alerts_[0];
}

// The walk of the annual check goes in the order of OBRROCZ's index
// (account, month, document) whatever the physical order of the records:
// the same books shuffled give the same month rows and the same stop
// record, the first record of a bad month in key order.
TEST_F(SumChecks, AnnualTurnoversFollowTheKeyOrderOfAShuffledTable) {
  struct Rec {
    std::string konto, mm, str;
    double value;
  };
  std::vector<Rec> books;
  for (const char* konto : {"100001", "100002", "200001", "200002", "300001", "990001"})
    for (int m = 1; m <= 14; m += 3)
      for (int k = 0; k < 3; ++k) {
        const double v = 1000 * m + 10 * k + konto[0] - '0' + 0.25 * k;
        books.push_back({konto, two(m), "W", v});
        books.push_back({konto, two(m), "M", k == 2 && konto[0] == '2' ? v + 1 : v});
      }
  // Bad months: account 200002's "00" is the first in key order; the
  // off-balance account's blank month is never met.
  books.push_back({"300001", "15", "W", 1});
  books.push_back({"200002", "00", "W", 1});
  books.push_back({"200002", "AB", "M", 1});
  books.push_back({"990001", "  ", "M", 1});
  std::mt19937 rng(34);
  std::shuffle(books.begin(), books.end(), rng);
  std::vector<fk_test::Turn> rows;
  uint32_t stop = 0;
  std::array<double, 28> expected{};
  for (size_t i = 0; i < books.size(); ++i) {
    const Rec& b = books[i];
    rows.push_back({b.konto.c_str(), b.mm.c_str(), b.str.c_str(), b.value});
    if (b.konto == "200002" && b.mm == "00") stop = uint32_t(i + 1);
    // Before the stop in key order: the accounts before 200002, and none of
    // 200002's own (its months all sort after "00").
    const int m = std::atoi(b.mm.c_str());
    if (b.konto < "200002" && m >= 1 && m <= 14) expected[size_t(2 * (m - 1) + (b.str == "M"))] += b.value;
  }
  turnovers("OBRROCZ.DBF", rows);
  fk::ChartKinds chart;
  ASSERT_TRUE(chart.load());
  ASSERT_TRUE(fk::OPENOR());
  fk::checks::YearSums sums;
  ASSERT_TRUE(fk::checks::year_sums(*fk::area_of("OBRROCZ"), chart, &sums).status.is_ok());
  tables::DBCLOSEANY();
  EXPECT_EQ(sums.bad_record, stop);
  for (int m = 1; m <= 14; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(sums.month[size_t(m - 1)].wn.to_string(), xb::str(expected[size_t(2 * (m - 1))], 0, 2));
    EXPECT_EQ(sums.month[size_t(m - 1)].ma.to_string(), xb::str(expected[size_t(2 * (m - 1) + 1)], 0, 2));
  }
  // Account 200001's third postings of each month differ by 1.00.
  EXPECT_EQ(xb::cp852_to_utf8(fk::checks::year_verdict(sums)), "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE.");

  // The check itself: the message, then the screen with the month rows,
  // the verdict and the stop message under it.
  ui::register_alert();
  alerts_.clear();
  backend_->key(con::K_ENTER);  // the stop message
  backend_->text("E");          // "Ekran" of the destination menu
  EXPECT_THROW(fk::K_STR3(), con::ScriptEnded);
  const std::string shown = screen_rows(4, 16);
  const std::string stop_text = "UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr " + xb::str(double(stop), 10, 0);
  EXPECT_NE(shown.find(" 1" + std::string(11, ' ') + xb::cp852_to_utf8(fk::N2STR(expected[0])) +
                       xb::cp852_to_utf8(fk::N2STR(expected[1]))),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."), std::string::npos) << shown;
  EXPECT_NE(shown.find(stop_text), std::string::npos) << shown;
}

TEST_F(SumChecks, AnnualScreenShowsMonthsUpToTheCurrentOne) {
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10},
                            {"200001", "01", "M", 10},
                            {"100001", "02", "W", 2.5},
                            {"200001", "02", "M", 2},
                            {"100001", "05", "W", 1}});
  ui::register_alert();
  backend_->text("E");  // "Ekran" of the destination menu
  // The preview waits for a key at the end: the script ends there.
  EXPECT_THROW(fk::K_STR3(), con::ScriptEnded);
  const std::string shown = screen_rows(4, 13);
  EXPECT_NE(shown.find("    MIESIĄC            OBROTY WN         OBROTY MA             SALDO"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find(" 1" + std::string(11, ' ') + amt("10.00") + amt("10.00") + amt("0.00")), std::string::npos)
      << shown;
  EXPECT_NE(shown.find(" 2" + std::string(11, ' ') + amt("2.50") + amt("2.00") + amt("-0.50")), std::string::npos)
      << shown;
  // Months 1-3 shown, their totals, the verdict over all months.
  EXPECT_NE(shown.find("razem:    " + amt("12.50") + amt("12.00") + amt("-0.50")), std::string::npos) << shown;
  EXPECT_NE(shown.find("OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" 4 "), std::string::npos) << shown;
  EXPECT_NE(screen_rows(24, 24).find("Koniec kontroli."), std::string::npos);
}

TEST_F(SumChecks, AnnualPrintHasEveryMonthTotalsAndVerdict) {
  rpt::current_printer().items()[0] = Value("ROCZ.PRN");
  Value rows = Value::array();
  for (int m = 1; m <= 14; ++m)
    rows.items().push_back(Value::array({Value::num(m == 13 ? 5 : 1, 17, 2), Value::num(1, 17, 2)}));
  fk::DRWYN_ROCZ(rows, "OBROTY NIEPOPRAWNE.");
  const std::string out = file("ROCZ.PRN");  // CP852
  auto line = [](const char* a, const char* w, const char* k, const char* s) {
    return xb::padr(a, 11) + " " + xb::padl(amt(w), 20) + " " + xb::padl(amt(k), 20) + " " + xb::padl(amt(s), 20);
  };
  EXPECT_NE(out.find(xb::padr(xb::pl("MIESIĄC"), 11) + " " + xb::padl("OBROTY WN", 20) + " " + xb::padl("OBROTY MA", 20) +
                     " " + xb::padl("SALDO", 20)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(line(" 1", "1.00", "1.00", "0.00") + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(line("13", "5.00", "1.00", "-4.00") + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(line("14", "1.00", "1.00", "0.00") + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(line("razem:", "18.00", "14.00", "-4.00") + "\r\nOBROTY NIEPOPRAWNE.\r\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(xb::pl(" Obroty roczne w miesiącach ")), std::string::npos);
}

}  // namespace
}  // namespace fk_test
