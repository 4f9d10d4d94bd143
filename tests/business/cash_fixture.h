// Fixture of the cash tests: the settlement fixture's installation with the
// cash desks KA1, KA2 (cash desks in ZLN), EU1 (a cash desk in EUR) and BK1
// (a bank account), and every table the cash routines use created empty.
// The tables are closed after the set-up: a test that starts another
// station forks it first, and each station opens its own (`open_tables`).
#pragma once

#include <string>
#include <vector>

#include "business/cash/cash.h"
#include "settlement_fixture.h"
#include "tables/ui_bridge.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace cash_test {

using xb::Value;
inline xb::Date day(int y, int m, int d) { return xb::make_date(y, m, d); }

class CashTest : public settlement_test::SettlementTest {
 protected:
  void SetUp() override {
    SettlementTest::SetUp();
    xb::memvar::make_public("PRNTF") = 1.0;
    for (int no : {58, 64, 65, 66, 67, 69}) ASSERT_TRUE(open_shared(no)) << no;
    add_desk("KA1", false, "ZLN");
    add_desk("KA2", false, "ZLN");
    add_desk("EU1", false, "EUR");
    add_desk("BK1", true, "ZLN");
    tables::DBCLOSEANY();
  }
  void TearDown() override {
    tables::set_pause({});
    SettlementTest::TearDown();
  }

  void open_tables() {
    for (int no : {58, 64, 65, 66, 67, 69}) ASSERT_TRUE(open_shared(no)) << no;
  }

  void add_desk(const std::string& code, bool bank, const std::string& currency) {
    dbf::WorkArea& a = area(58);
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("KASA", Value(code)).is_ok());
    ASSERT_TRUE(a.put("CZYBANK", Value(bank)).is_ok());
    ASSERT_TRUE(a.put("WALUTA", Value(currency)).is_ok());
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(a.unlock().is_ok());
  }

  // A report written straight into the table (closed or posted ones, the
  // last number of a year).
  void put_report(const std::string& ident, xb::Date from, const char* closed_by = "", const char* posted_by = "") {
    dbf::WorkArea& a = area(67);
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("IDENT", Value(ident)).is_ok());
    ASSERT_TRUE(a.put("ODDATY", Value(from)).is_ok());
    ASSERT_TRUE(a.put("DODATY", Value(from)).is_ok());
    ASSERT_TRUE(a.put("UZ_ZAMYK", Value(std::string(closed_by))).is_ok());
    ASSERT_TRUE(a.put("UZ_KSIE", Value(std::string(posted_by))).is_ok());
    ASSERT_TRUE(a.commit().is_ok());
    ASSERT_TRUE(a.unlock().is_ok());
  }

  struct Report {
    std::string ident;
    xb::Date from;
    double bilans, winien, ma, bilanss, winiens, mas, rate;
    uint32_t recno;
  };
  // Every live report, in record order.
  std::vector<Report> reports() {
    std::vector<Report> out;
    dbf::WorkArea& a = area(67);
    const uint32_t was = a.recno();
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      if (a.deleted()) continue;
      auto n = [&](const char* f) { return field(67, f).num(); };
      out.push_back({std::string(field(67, "IDENT").str()), field(67, "ODDATY").date(), n("BILANS"), n("WINIEN"),
                     n("MA"), n("BILANSS"), n("WINIENS"), n("MAS"), n("KURS_WYPL"), r});
    }
    if (was != 0) {
      EXPECT_TRUE(a.go_to(was).is_ok());
    }
    return out;
  }
  // The report of `ident` starting in `year`.
  Report report(const std::string& ident, int year) {
    for (const Report& r : reports()) {
      if (r.ident == ident && xb::year(r.from) == year) return r;
    }
    ADD_FAILURE() << "no report " << ident << " of " << year;
    return {};
  }
  // Makes the report of `ident` and `year` current.
  void go_report(const std::string& ident, int year) { ASSERT_TRUE(area(67).go_to(report(ident, year).recno).is_ok()); }
};

}  // namespace cash_test
