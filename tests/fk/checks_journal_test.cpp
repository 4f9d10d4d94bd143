// The journal register against the turnovers (K_SP3): its verdict, the
// screen list of the check rows from the current month on, the print.
#include "fk/checks/checks_journal.h"

#include <fstream>
#include <iterator>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace fk_test {
namespace {

using xb::Value;

class JournalCheck : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    ASSERT_TRUE(tables::ZEVAOPEN(117, {}, "AP", nullptr, kData));
    ASSERT_TRUE(areas_->close(117).is_ok());
  }
  // Register records: journal and {month, debit, credit}.
  void journal(const char* code, const std::vector<std::tuple<int, double, double>>& months) {
    append("RDZIENN.DBF", 1, [&](dbf::WorkArea& a, size_t) {
      put(a, "DZIENNIK", Value(code));
      for (auto [m, w, k] : months) {
        put(a, ("MIESWN" + two(m)).c_str(), Value::num(w, 17, 2));
        put(a, ("MIESMA" + two(m)).c_str(), Value::num(k, 17, 2));
      }
    });
  }
  // K_SP3 with the destination "Ekran": the heading and the items of the
  // preview's list (`start_` its first position), the menu on screen.
  bool run() {
    ui::register_alert();
    xb::routines::define("MYALERT", [this](xb::Args a) -> Value {
      if (xb::arg(a, 1).is_array() && xb::arg(a, 4).is_num()) {
        list_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
        start_ = int(xb::arg(a, 4).num());
        for (const Value& v : xb::arg(a, 1).items()) list_.push_back(xb::cp852_to_utf8(v.str_or()));
        return 0;
      }
      return ui::MYALERT(a);
    });
    backend_->pause(1);  // nothing waiting while the check runs
    backend_->text("E");
    backend_->pause(1);
    backend_->key(con::K_ESC);
    return fk::K_SP3();
  }
  static std::string amount(const char* text) { return xb::padl(text, 17); }
  std::vector<std::string> list_;
  int start_ = 0;
};

TEST_F(JournalCheck, AgreeingRegister) {
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}, {"200001", "01", "M", 10}});
  turnovers("OBRMC.DBF", {{"100001", "03", "W", 2, "KA "}, {"200001", "03", "M", 2, "KA "}});
  journal("DZ ", {{1, 10, 10}});
  journal("KA ", {{3, 2, 2}});
  EXPECT_TRUE(run());
  ASSERT_EQ(list_.size(), 5u);
  EXPECT_EQ(list_[0], "Dzienniki  poprawne.;Dziennik Mc   Obroty z OBRROCZ+OBRMC  Obroty z RDZIENN  Różnica");
  EXPECT_EQ(list_[4], "KA   3 MA " + amount("2.00") + " " + amount("2.00") + " " + amount("0.00"));
  EXPECT_EQ(areas_->find_alias("RDZN"), 0);
  EXPECT_EQ(areas_->find_alias("OBRMC"), 0);
}

TEST_F(JournalCheck, VerdictAndListWithADifferenceAndARegisterOnlyMonth) {
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}, {"200001", "01", "M", 10}});
  turnovers("OBRMC.DBF", {{"100001", "03", "W", 2}, {"200001", "03", "M", 2}});
  journal("DZ ", {{1, 11, 10}, {3, 2, 2}});
  journal("KA ", {{2, 5, 0}});  // totals of a month without turnovers
  EXPECT_TRUE(run());
  const std::string z = amount("0.00");
  EXPECT_EQ(list_, (std::vector<std::string>{
                       "Dzienniki niepoprawne-wykazywane są różnice.;Dziennik Mc   Obroty z OBRROCZ+OBRMC  Obroty z "
                       "RDZIENN  Różnica",
                       "DZ   1 WN " + amount("10.00") + " " + amount("11.00") + " " + amount("-1.00"),
                       "DZ   1 MA " + amount("10.00") + " " + amount("10.00") + " " + z,
                       "DZ   3 WN " + amount("2.00") + " " + amount("2.00") + " " + z,
                       "DZ   3 MA " + amount("2.00") + " " + amount("2.00") + " " + z,
                       "KA   2 WN " + z + " " + amount("5.00") + " " + amount("-5.00"),
                       "KA   2 MA " + z + " " + z + " " + z,
                   }));
  EXPECT_EQ(start_, 3);  // the current posting month

  // The print: every row, an empty line and the verdict.
  rpt::current_printer().items()[0] = Value("TDZ.PRN");
  xb::memvar::PrivateFrame frame;
  Value rows = Value::array({Value::array({Value("AAA"), Value("k"), Value(" 0.00")})});
  xb::memvar::make_private("TDZ") = rows;
  fk::DR_TDZ("Dzienniki  poprawne.", "Wyniki kontroli RDZIENN z OBRMC i OBRROCZ");
  std::ifstream in(host("TDZ.PRN"), std::ios::binary);
  const std::string printed = xb::cp852_to_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(printed.find("Dziennik Mc   Obroty z OBRROCZ+OBRMC  Obroty z RDZIENN  Różnica\r\nAAA\r\n\r\n"
                         "Dzienniki  poprawne.\r\n"),
            std::string::npos)
      << printed;
}

}  // namespace
}  // namespace fk_test
