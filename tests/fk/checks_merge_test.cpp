// The balance card against the annual turnovers (K_SP2): the full ordered
// merge of both account streams, the current month counted or not, the
// result table removed afterwards, its report and screen.
#include "fk/checks/checks_merge.h"

#include <fstream>
#include <iterator>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using xb::Value;

class MergeCheck : public ChecksFixture {
 protected:
  // "account name narwn/narma obrwn/obrma" of every row.
  std::string rows() {
    EXPECT_TRUE(fk::OPENKSO() && fk::OPENOR() && fk::OPENOM());
    fk::checks::MergeResult r = fk::checks::merge_card_turnovers(*fk::kso_area(), *fk::area_of("OBRROCZ"),
                                                                 *fk::area_of("OBRMC"), "03");
    EXPECT_TRUE(r.status.is_ok());
    tables::DBCLOSEANY();
    std::string out = r.counted ? "counted\n" : "";
    for (const fk::checks::MergeRow& row : r.rows)
      out += row.konto + " " + row.nazwa + " " + row.narwn.to_string() + "/" + row.narma.to_string() + " " +
             row.obrwn.to_string() + "/" + row.obrma.to_string() + "\n";
    return out;
  }
  void books() {
    cards({{"100001", 0, 0, {{1, 10}}, {}},
           {"050001", 0, 0, {}, {{1, 5}}},       // before every account of the turnovers
           {"150001", 7, 0, {}, {}},             // no cumulative turnover: not reported
           {"160001", 0, 0, {{2, 3}}, {}},       // between them
           {"300001", 0, 0, {}, {{1, 10}}},      // differs
           {"300001", 0, 0, {}, {}},             // a second card of zeros
           {"900001", 0, 0, {{1, 1}, {3, 4}}, {}}});  // after the last one
    turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10},
                              {"300001", "01", "M", 9},
                              {"200001", "02", "W", 4},
                              {"020001", "01", "X", 2},  // any side but "W" is credit
                              {"990001", "02", "W", 1}});
  }
};

TEST_F(MergeCheck, FullMergeReportsAccountsBeforeBetweenAndAfterTheOtherTable) {
  books();
  EXPECT_EQ(rows(),
            "020001 Brak konta w zb. KSO 0.00/0.00 0.00/2.00\n"
            "050001 Brak konta w OBRROCZ 0.00/5.00 0.00/0.00\n"
            "160001 Brak konta w OBRROCZ 3.00/0.00 0.00/0.00\n"
            "200001 Brak konta w zb. KSO 0.00/0.00 4.00/0.00\n"
            "300001  0.00/10.00 0.00/9.00\n"
            "900001 Brak konta w OBRROCZ 1.00/0.00 0.00/0.00\n"
            "990001 Brak konta w zb. KSO 0.00/0.00 1.00/0.00\n");
}

TEST_F(MergeCheck, CurrentMonthCountsOnlyWhileTheAnnualTableHoldsIt) {
  cards({{"100001", 0, 0, {{1, 10}, {3, 2}}, {{3, 1}}}});
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}});
  turnovers("OBRMC.DBF", {{"100001", "03", "M", 1}, {"100001", "03", "W", 7}});
  EXPECT_EQ(rows(), "");  // month 03 left out on both sides
  turnovers("OBRROCZ.DBF", {{"100001", "03", "W", 2}});
  // Counted: the card's month and OBRMC's records of the month join in.
  EXPECT_EQ(rows(), "counted\n100001  12.00/1.00 19.00/1.00\n");
}

TEST_F(MergeCheck, TurnoverSumsBeyondSixtyFourBitsStayExact) {
  cards({{"100001", 0, 0, {}, {}}});
  // 1100 postings of 9e15 units each, past the 64-bit sum, and one cent.
  append("OBRROCZ.DBF", 1101, [&](dbf::WorkArea& a, size_t i) {
    put(a, "KONTO", Value("100001"));
    put(a, "MM", Value("01"));
    put(a, "STR", Value("W"));
    const int pos = a.field_pos("WARTOSC");
    ASSERT_GE(pos, 0);
    const std::string v = i < 1100 ? "90000000000000.00" : "0.01";
    ASSERT_TRUE(a.put_raw(pos, xb::padl(v, long(a.field(pos)->len()))).is_ok()) << a.field(pos)->len();
  });
  EXPECT_EQ(rows(), "100001  0.00/0.00 99000000000000000.01/0.00\n");
}

TEST_F(MergeCheck, ConsistentTablesAndTheResultTableRemovedAfterwards) {
  cards({{"100001", 0, 0, {{1, 10}}, {}}});
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}});
  EXPECT_TRUE(fk::K_SP2());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Zbiory KSO i OBRROCZ są zgodne.");
  EXPECT_FALSE(exists("RORKSO.DBF"));
  EXPECT_FALSE(exists("RORKSO.NTX"));

  books();
  alerts_.clear();
  answers_ = {2};  // "NIE": no print
  EXPECT_TRUE(fk::K_SP2());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Zbiory KSO i OBRROCZ są NIEZGODNE !!!Drukować niezgodności ?");
  EXPECT_FALSE(exists("RORKSO.DBF"));
  EXPECT_FALSE(exists("RORKSO.NTX"));
  EXPECT_EQ(areas_->find_alias("RORKSO"), 0);
}

// An amount that is no number counts as 0: tables that would agree only
// because of it are not called consistent; the warning names the first such
// record of each table, also above the question about the differences.
TEST_F(MergeCheck, UnreadableAmountsAreNamedNotCalledConsistent) {
  // The current month 03 is counted (OBRROCZ holds it), so OBRMC's month
  // joins in.
  cards({{"100001", 0, 0, {{1, 10}, {3, 2}}, {{1, 4}}}});
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}, {"100001", "01", "M", 4}, {"100001", "03", "W", 2}});
  turnovers("OBRMC.DBF", {{"100001", "03", "M", 3}});
  damage("KSO.DBF", 1, "MA01", "****************");
  damage("OBRROCZ.DBF", 2, "WARTOSC", "4,OO");
  damage("OBRMC.DBF", 1, "WARTOSC", "***");
  EXPECT_TRUE(fk::K_SP2());
  ASSERT_EQ(alerts_.size(), 1u);
  const std::string warning =
      "Zbiór KSO:;UWAGA! Nieczytelna kwota w rek. nr          1 (rekordów z nieczytelną kwotą: 1);"
      "Zbiór OBRROCZ:;UWAGA! Nieczytelna kwota w rek. nr          2 (rekordów z nieczytelną kwotą: 1);"
      "Zbiór OBRMC:;UWAGA! Nieczytelna kwota w rek. nr          1 (rekordów z nieczytelną kwotą: 1)";
  EXPECT_EQ(alerts_[0], warning);

  // With a difference besides: the warning stands above the question.
  turnovers("OBRROCZ.DBF", {{"200001", "01", "W", 1}});
  alerts_.clear();
  answers_ = {2};
  EXPECT_TRUE(fk::K_SP2());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], warning + ";Zbiory KSO i OBRROCZ są NIEZGODNE !!!Drukować niezgodności ?");
}

TEST_F(MergeCheck, ReportListsTheRowsWithTheirColumns) {
  fk::set_var("MEMGRDEN", Value("T"));
  books();
  ui::register_alert();
  // "TAK", then the destination "Zbiór" with its offered file, then Esc.
  backend_->key(con::K_ENTER);
  backend_->text("Z");
  backend_->key(con::K_ENTER);
  backend_->pause(1);  // the print's look for Esc finds nothing
  backend_->key(con::K_ESC);
  try {
    EXPECT_TRUE(fk::K_SP2());
  } catch (const con::ScriptEnded&) {
    FAIL() << console_->screen_text();
  }
  std::string printed;
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) {
    if (xb::pl_upper(e.path().extension().string()) != ".PRN") continue;
    std::ifstream in(e.path(), std::ios::binary);
    printed = {std::istreambuf_iterator<char>(in), {}};
  }
  ASSERT_FALSE(printed.empty());
  printed = xb::cp852_to_utf8(printed);
  EXPECT_NE(printed.find("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"), std::string::npos) << printed;
  // The card's sums only for a card missing from the turnovers, the
  // turnovers' only for an account missing from the card.
  const std::string body =
      "Konto                     Obroty KSO Wn       Obroty KSO Ma       Obr. ROCZ. Wn       Obr. ROCZ. Ma\r\n"
      "                   Nazwa konta\r\n" +
      std::string(99, '-') +
      "\r\n"
      "020001                                                                  0.00                2.00\r\n"
      "                   Brak konta w zb. KSO\r\n"
      "050001                          0.00                5.00\r\n"
      "                   Brak konta w OBRROCZ\r\n"
      "160001                          3.00                0.00\r\n"
      "                   Brak konta w OBRROCZ\r\n"
      "200001                                                                  4.00                0.00\r\n"
      "                   Brak konta w zb. KSO\r\n"
      "300001                          0.00               10.00                0.00                9.00\r\n"
      "\r\n"
      "900001                          1.00                0.00\r\n"
      "                   Brak konta w OBRROCZ\r\n"
      "990001                                                                  1.00                0.00\r\n"
      "                   Brak konta w zb. KSO\r\n";
  EXPECT_NE(printed.find(body), std::string::npos) << printed;
  EXPECT_FALSE(exists("RORKSO.DBF"));
}

TEST_F(MergeCheck, ScreenShowsTwoRowsPerAccount) {
  fk::set_var("MEMGRDEN", Value("T"));
  ASSERT_TRUE(fk::OPENKR("I"));
  dbf::WorkArea& a = *fk::area_of("RORKSO");
  ASSERT_TRUE(a.append_blank().is_ok());
  put(a, "KONTO", Value("300001"));
  put(a, "NAZWA", Value("Odbiorcy"));
  put(a, "NARMA", Value::num(10, 17, 2));
  put(a, "OBRMA", Value::num(9, 17, 2));
  ASSERT_TRUE(a.append_blank().is_ok());
  put(a, "KONTO", Value("990001"));
  put(a, "NAZWA", Value(fk::checks::no_card_name()));
  put(a, "OBRWN", Value::num(1, 17, 2));
  ui::register_alert();
  EXPECT_THROW(fk::WYS_KR(), con::ScriptEnded);  // the list waits for a key
  const std::string shown = screen_rows(4, 23);
  EXPECT_NE(shown.find("            Konta rozbieżne w KSO i OBRROCZ.                     ESC -powrót."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Konto           Nazwa konta             Obr.KSO/ROCZ WN     Obr.KSO/ROCZ MA"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("300001          Odbiorcy"), std::string::npos) << shown;
  EXPECT_NE(shown.find("10.00"), std::string::npos) << shown;
  EXPECT_NE(shown.find("9.00"), std::string::npos) << shown;
  EXPECT_NE(shown.find("990001          Brak konta w zb. KSO"), std::string::npos) << shown;
}

TEST_F(MergeCheck, RorksoCannotBeDeleted) {
  std::filesystem::create_directory(host("RORKSO.DBF"));
  std::filesystem::create_directory(host("RORKSO.DBF/x"));
  EXPECT_FALSE(fk::K_SP2());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Nie można skasować zbioru "), std::string::npos);
  EXPECT_NE(alerts_[0].find("RORKSO.DBF !!!"), std::string::npos);
}

}  // namespace
}  // namespace fk_test
