// The balance-card recomputation and the off-balance flags on real tables:
// the card's months from the turnovers, accounts added, months without a
// column listed, duplicates refused, the report printed to a file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "checks_fixture.h"
#include "dbf/ntx/ntx_order.h"
#include "fk/maintenance/maintenance.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using fk_test::Card;
using fk_test::Turn;
using xb::Value;

// Alerts go to a scripted MYALERT and the report goes to a file, so each run leaves the texts it
// showed in alerts_ and its printed report in printed_.
class NalksoTest : public fk_test::ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    ui::register_alert();
    register_maintenance();
  }

  // Runs NALKSO answering the replacement question with `replace` and
  // printing the report to a file; the printed text (UTF-8) in `printed_`.
  bool run(int replace = 1) {
    // Known questions are recognised by the start of their text; the replacement question is
    // answered with `replace`. Any other alert falls through to the real MYALERT, and every text
    // is recorded in alerts_ in the order shown.
    xb::routines::define("MYALERT", [this, replace](xb::Args a) -> Value {
      const std::string text = xb::cp852_to_utf8(xb::arg(a, 0).str_or());
      alerts_.push_back(text);
      if (text.rfind("Funkcja naliczy", 0) == 0) return 1;
      if (text.rfind("Nowe KSO nie", 0) == 0) return replace;
      if (text.rfind("Czy wydrukować", 0) == 0) return 1;
      if (text.rfind("W zbiorze KSO", 0) == 0) return 1;
      return ui::MYALERT(a);
    });
    // These keys are queued before NALKSO runs and answer its destination choice so the report is
    // printed to a file; the Esc after the pause closes whatever is left open.
    backend_->text("Z");
    backend_->key(con::K_ENTER);
    backend_->pause(1);
    backend_->key(con::K_ESC);
    const bool ok = NALKSO();
    printed_.clear();
    // Any .PRN file in the data folder is read, with its extension compared case-insensitively,
    // converted from CP852 and then deleted, so a later run in the same test reads only its own
    // report. If there are several files, the last one read wins.
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) {
      if (xb::pl_upper(e.path().extension().string()) != ".PRN") continue;
      std::ifstream in(e.path(), std::ios::binary);
      printed_ = xb::cp852_to_utf8(std::string{std::istreambuf_iterator<char>(in), {}});
      std::filesystem::remove(e.path());
    }
    return ok;
  }

  // "account:POZABILANS:BOWN:non-zero months" of every card record.
  std::string card() {
    // Records are read in record order straight from the file, so the expected strings also show
    // the order in which the recomputed card stores its accounts.
    EXPECT_TRUE(areas_->use(900, host("KSO.DBF"), "R", dbf::OpenMode{false, true}).is_ok());
    dbf::WorkArea& a = *areas_->area(900);
    std::string out;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      auto raw = [&](const std::string& f) { return std::string(xb::alltrim(a.field_raw(a.field_pos(f)))); };
      out += raw("KONTO") + ":" + raw("POZABILANS") + ":" + raw("BOWN");
      // Months 1 to 13 are listed, each as WNmm then MAmm, and empty and 0.00 values are left out.
      // So "100::10.00 WN01=10.01" is account 100 with POZABILANS empty and BOWN 10.00.
      for (int m = 1; m <= 13; ++m)
        for (const char* side : {"WN", "MA"}) {
          const std::string v = raw(side + two(m));
          if (!v.empty() && v != "0.00") out += " " + std::string(side) + two(m) + "=" + v;
        }
      out += "\n";
    }
    EXPECT_TRUE(areas_->close(900).is_ok());
    return out;
  }

  // Opens the card through the catalogue and checks its six indexes.
  std::string indexes() {
    // The table is opened through the catalogue, then each of the six expected NTX orders is
    // verified against the records.
    if (!tables::ZEVAOPEN(131, {}, "XP", nullptr, kData)) return "no open";
    dbf::WorkArea& a = *areas_->area(131);
    std::string out = a.order_count() == 6 ? "" : std::to_string(a.order_count()) + " orders; ";
    for (int n = 1; n <= a.order_count(); ++n) {
      auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(n));
      dbf::Status v = o ? o->verify_against_table() : dbf::Status::error(32, "no NTX order");
      if (!v) out += v.to_string() + "; ";
    }
    (void)areas_->close(131);
    return out;
  }
  std::string new_files() const {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) {
      const std::string n = e.path().filename().string();
      // Names starting NOWKSO or NOWEKSO, and '$' or '.$$' files, are what a recomputation may
      // leave in the data folder; any name listed here means a run left it behind.
      if (n.rfind("NOWKSO", 0) == 0 || n.rfind("NOWEKSO", 0) == 0 || n[0] == '$' || n.find(".$$") != n.npos)
        out += n + " ";
    }
    return out;
  }
  // The printed lines from the one that starts with `first`, trimmed.
  std::vector<std::string> report_from(const std::string& first) const {
    std::vector<std::string> out;
    // Reading starts at the first occurrence of `first`; if that text is absent, the list is
    // empty.
    size_t at = printed_.find(first);
    while (at != std::string::npos && at < printed_.size()) {
      size_t end = printed_.find('\n', at);
      std::string line = printed_.substr(at, end == std::string::npos ? std::string::npos : end - at);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      // The KONIEC line itself is not returned, and empty or form-feed lines are dropped, so page
      // breaks do not show in the list.
      if (line.rfind("KONIEC", 0) == 0) break;
      if (!line.empty() && line[0] != '\f') out.push_back(line);
      at = end == std::string::npos ? end : end + 1;
    }
    return out;
  }

  std::string printed_;
};

TEST_F(NalksoTest, MonthsRecomputedAndAccountsOfTheTurnoversAdded) {
  // Before the run the card holds 200 and then 100; the rebuilt card comes back sorted by account.
  cards({{"200", 0, 0, {}, {}}, {"100", 10, 0, {{1, 999}}, {{13, 4}}}});
  turnovers("OBRROCZ.DBF", {{"100", "01", "W", 10}, {"990", "03", "W", 7}, {"100", "02", "M", 5.5}});
  turnovers("OBRMC.DBF", {{"200", "03", "W", 1.25}, {"050", "02", "M", 3}, {"100", "01", "W", 0.01},
                          {"100", "13", "X", 0.3}});
  EXPECT_TRUE(run());
  // 100's WN01 is 10 from OBRROCZ plus 0.01 from OBRMC; the old 999 and MA13 4 are replaced, and
  // BOWN 10 is kept. 990 exists only in OBRROCZ and comes in marked T, 050 only in OBRMC and comes
  // in marked N, and the X-side month-13 turnover lands in MA13.
  EXPECT_EQ(card(),
            "050:N: MA02=3.00\n"
            "100::10.00 WN01=10.01 MA02=5.50 MA13=0.30\n"
            "200::0.00 WN03=1.25\n"
            "990:T: WN03=7.00\n");
  EXPECT_EQ(indexes(), "");
  EXPECT_EQ(new_files(), "");
  // Each turnover table gets its own check and completion pass, with the account it adds named
  // between them: 990 in the OBRROCZ pass, then 050 in the OBRMC pass.
  EXPECT_EQ(report_from("Przepisywanie kont"),
            (std::vector<std::string>{"Przepisywanie kont do nowej KSO", "Sprawdzanie zgodności kont i obrotów",
                                      "Konto 990 dopisane do rejestru kont", "Uzupełnianie obrotów w rejestrze kont",
                                      "Sprawdzanie zgodności kont i obrotów", "Konto 050 dopisane do rejestru kont",
                                      "Uzupełnianie obrotów w rejestrze kont"}));
  EXPECT_NE(printed_.find("Raport z naliczania KSO"), std::string::npos);
}

TEST_F(NalksoTest, WithoutMonthlyTurnoversFromTheAnnualOnes) {
  cards({{"100", 0, 0, {{2, 50}}, {}}});
  turnovers("OBRROCZ.DBF", {{"100", "01", "W", 10}});
  // With OBRMC gone only the OBRROCZ pass runs, giving three report lines, and the old WN02 of 50
  // is dropped.
  std::filesystem::remove(host("OBRMC.DBF"));
  EXPECT_TRUE(run());
  EXPECT_EQ(card(), "100::0.00 WN01=10.00\n");
  EXPECT_EQ(report_from("Przepisywanie kont").size(), 3u);
}

TEST_F(NalksoTest, InvalidMonthsListedAndSkipped) {
  struct Case {
    int answer;  // to "replace anyway?"
    const char* card;
  } cases[] = {{1, "100::0.00 WN13=2.00\n"}, {2, "100::0.00 WN01=1.00\n"}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.answer);
    // Both tables are recreated, so the second case starts from the same empty files as the first.
    std::filesystem::remove(host("KSO.DBF"));
    std::filesystem::remove(host("OBRROCZ.DBF"));
    ASSERT_TRUE(CREATE_KSO());
    ASSERT_TRUE(CREATE_OR());
    cards({{"100", 0, 0, {{13, 2}}, {}}});
    turnovers("OBRROCZ.DBF", {{"100", "14", "W", 2}, {"100", "01", "W", 1}, {"100", "  ", "M", 3},
                              {"100", "AB", "W", 4}, {"100", "15", "M", 5}});
    EXPECT_FALSE(run(tc.answer));
    EXPECT_EQ(card(), tc.card);
    EXPECT_EQ(indexes(), "");
    EXPECT_EQ(new_files(), "");
    const std::vector<std::string> lines = report_from("Uzupełnianie obrotów");
    // In the order of the account index: account, month, ...; month 14 is
    // no invalid month, only counted.
    std::vector<std::string> expected = {
        "Uzupełnianie obrotów w rejestrze kont",
        "Pominięto obrót konta 100, miesiąc \"  \", dowód D3, kwota 3.00, strona M",
        "Pominięto obrót konta 100, miesiąc \"15\", dowód D5, kwota 5.00, strona M",
        "Pominięto obrót konta 100, miesiąc \"AB\", dowód D4, kwota 4.00, strona W",
        "Obroty miesiąca 14 (zamknięcie roku) poza KSO: 1",
        "Sprawdzanie zgodności kont i obrotów",
        "Uzupełnianie obrotów w rejestrze kont"};
    if (tc.answer == 1) expected.push_back("Dotychczasowe KSO pozostało bez zmian.");
    expected.push_back("Nowe KSO nie zostało naliczone poprawnie!!!");
    EXPECT_EQ(lines, expected);
  }
}

// A finally closed year: every account has its month-14 closing turnovers.
// They have no column on the card and are a normal part of the year: the
// card is built from months 1-13 without any alarm, the report counts them.
TEST_F(NalksoTest, ClosingTurnoversOfMonth14AreNoFault) {
  // MEMM14 marks the year as finally closed.
  fk::set_var("MEMM14", Value(true));
  cards({{"100", 0, 0, {}, {}}, {"200", 0, 0, {}, {}}});
  turnovers("OBRROCZ.DBF", {{"100", "01", "W", 10}, {"200", "01", "M", 10}, {"100", "13", "M", 1},
                            {"200", "13", "W", 1}, {"100", "14", "M", 9}, {"200", "14", "W", 9}});
  turnovers("OBRMC.DBF", {{"100", "14", "W", 0.5}});
  EXPECT_TRUE(run(1));
  EXPECT_EQ(card(), "100::0.00 WN01=10.00 MA13=1.00\n200::0.00 MA01=10.00 WN13=1.00\n");
  // No alert reports the recomputation as wrong.
  for (const std::string& a : alerts_) EXPECT_EQ(a.find("Nowe KSO nie"), std::string::npos) << a;
  EXPECT_EQ(printed_.find("Nowe KSO nie"), std::string::npos);
  EXPECT_EQ(printed_.find("Pominięto"), std::string::npos);
  // Two month-14 turnovers are counted in the OBRROCZ pass, and the one in OBRMC is counted in the
  // second pass.
  EXPECT_EQ(report_from("Uzupełnianie obrotów"),
            (std::vector<std::string>{"Uzupełnianie obrotów w rejestrze kont",
                                      "Obroty miesiąca 14 (zamknięcie roku) poza KSO: 2",
                                      "Sprawdzanie zgodności kont i obrotów", "Uzupełnianie obrotów w rejestrze kont",
                                      "Obroty miesiąca 14 (zamknięcie roku) poza KSO: 1"}));
}

// A skipped turnover whose line would be wider than the report goes on two
// lines, neither wider than 80 columns.
TEST_F(NalksoTest, SkippedTurnoverLinesFitTheReport) {
  cards({{"100", 0, 0, {}, {}}});
  append("OBRROCZ.DBF", 1, [&](dbf::WorkArea& a, size_t) {
    put(a, "KONTO", Value("100"));
    put(a, "MM", Value("00"));
    put(a, "STR", Value("W"));
    // Month 00 gets this turnover skipped, and the 15-digit amount with 2 decimals makes its
    // report line too wide for one row.
    put(a, "WARTOSC", Value::num(123456789012.5, 15, 2));
    put(a, "NRDOW", Value("PK/0012345"));
  });
  // The replacement question is answered with 2; the result is not checked, only the report.
  run(2);
  const std::vector<std::string> lines = report_from("Pominięto");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Pominięto obrót konta 100, miesiąc \"00\"");
  EXPECT_EQ(lines[1], "    dowód PK/0012345, kwota 123456789012.50, strona W");
  for (const std::string& l : report_from("Przepisywanie kont"))
    EXPECT_LE(xb::utf8_to_cp852(l).size(), 80u) << l;
}

TEST_F(NalksoTest, DuplicateAccountsRefusedTheCardKept) {
  cards({{"100", 1, 0, {}, {}}, {"200", 0, 0, {}, {}}, {"100", 2, 0, {}, {}}});
  turnovers("OBRROCZ.DBF", {{"100", "01", "W", 10}});
  const std::string before = card();
  // Account 100 appears twice, so the run refuses: the card file stays exactly as it was, with no
  // new or scratch files.
  EXPECT_FALSE(run());
  EXPECT_EQ(card(), before);
  EXPECT_EQ(new_files(), "");
  ASSERT_GE(alerts_.size(), 2u);
  // alerts_[1] is the second alert shown, and it is the duplicate check.
  EXPECT_NE(alerts_[1].find("Kontrola duplikatów w KSO"), std::string::npos) << alerts_[1];
  EXPECT_NE(printed_.find("Konto 100 występuje w KSO więcej niż raz."), std::string::npos);
  EXPECT_NE(printed_.find("Nowe KSO nie zostało naliczone poprawnie!!!"), std::string::npos);
}

TEST_F(NalksoTest, DeclinedDoesNothing) {
  cards({{"100", 0, 0, {{1, 5}}, {}}});
  const std::string before = card();
  // Every alert is answered 2, so NALKSO stops at its first question and changes nothing.
  xb::routines::define("MYALERT", [](xb::Args) -> Value { return 2; });
  EXPECT_FALSE(NALKSO());
  EXPECT_EQ(card(), before);
}

TEST_F(NalksoTest, OffBalanceFlagsFromTheChart) {
  // 2009 is off-balance, 200 and 100 are not, 300 has no defined prefix.
  cards({{"2009", 0, 0, {}, {}}, {"200", 0, 0, {}, {}}, {"300", 0, 0, {}, {}}, {"100", 0, 0, {}, {}}});
  ASSERT_TRUE(tables::ZEVAOPEN(131, {}, "XP", nullptr, kData));
  dbf::WorkArea& a = *areas_->area(131);
  // Record 4 is account 100; it is set to T through the catalogue so its indexes follow, and
  // REPOZABILANS then puts it back to N from the chart.
  ASSERT_TRUE(a.go_to(4).is_ok());
  ASSERT_TRUE(a.put("POZABILANS", Value("T")).is_ok());
  ASSERT_TRUE(areas_->close(131).is_ok());
  REPOZABILANS();
  // 300 has no defined prefix and gets N.
  EXPECT_EQ(card(), "2009:T:0.00\n200:N:0.00\n300:N:0.00\n100:N:0.00\n");
  EXPECT_EQ(indexes(), "");
  // The records moved between the balance and off-balance indexes.
  ASSERT_TRUE(tables::ZEVAOPEN(131, {}, "XP", nullptr, kData));
  // This lists the accounts in the order of index `order`, stopping when a move fails or the end
  // is reached.
  auto keys = [&](int order) {
    std::string out;
    (void)a.set_order(order);
    for (dbf::Status s = a.go_top(); s && !a.eof(); s = a.skip(1))
      out += std::string(xb::alltrim(a.field_raw(a.field_pos("KONTO")))) + " ";
    return out;
  };
  // Order 3 holds the balance accounts in key order and order 5 the off-balance one, so 100 has
  // left order 5 and 2009 has entered it.
  EXPECT_EQ(keys(3), "100 200 300 ");
  EXPECT_EQ(keys(5), "2009 ");
  ASSERT_TRUE(areas_->close(131).is_ok());
}

}  // namespace
}  // namespace fk
