// Cash reports on real tables: the chain of opening balances across months,
// years and desks against sums worked out here, the report of a date, the
// re-booking of a changed document, the payout rate, and another station
// holding a report while one is booked.
#include <map>

#include "cash_fixture.h"
#include "common/processes.h"

namespace cash_test {
namespace {

class CashReports : public CashTest {
 protected:
  void SetUp() override {
    CashTest::SetUp();
    open_tables();
  }
};

struct Booking {
  const char* desk;
  xb::Date date;
  bool debit;
  double value;
  bool monthly;
};

// The chain as this test works it out: a report per desk and start date,
// numbered per desk and year in the order the reports are made; its
// opening balance the sum of the turnovers of the desk's earlier reports.
struct Expected {
  std::string ident;
  double bilans, winien, ma;
};
std::map<std::pair<std::string, int32_t>, Expected> work_out(const std::vector<Booking>& bookings) {
  std::map<std::pair<std::string, int32_t>, Expected> out;
  std::map<std::pair<std::string, int>, int> numbers;
  for (const Booking& b : bookings) {
    const xb::Date from = b.monthly ? day(xb::year(b.date), xb::month(b.date), 1) : b.date;
    auto [it, made] = out.try_emplace({b.desk, from.jd});
    if (made) {
      char n[12];
      std::snprintf(n, sizeof n, "%03d", ++numbers[{b.desk, xb::year(from)}]);
      it->second.ident = std::string(b.desk) + n;
    }
    (b.debit ? it->second.winien : it->second.ma) += b.value;
  }
  for (auto& [key, e] : out) {
    e.bilans = 0;
    for (const auto& [other, o] : out)
      if (other.first == key.first && other.second < key.second) e.bilans += o.winien - o.ma;
  }
  return out;
}

TEST_F(CashReports, ChainsAcrossMonthsYearsAndDesks) {
  const std::vector<Booking> bookings = {
      {"KA1", day(2024, 1, 10), true, 100.00, false},  {"KA2", day(2024, 1, 12), true, 50.00, false},
      {"KA1", day(2024, 2, 5), false, 30.00, false},   {"KA1", day(2024, 1, 10), true, 20.10, false},
      {"KA1", day(2025, 1, 3), true, 5.00, false},     {"KA1", day(2024, 1, 20), false, 7.01, false},
      {"KA2", day(2024, 3, 15), true, 10.00, true},    {"KA2", day(2024, 3, 20), true, 1.00, true},
      {"KA2", day(2023, 12, 31), false, 0.99, false},  {"KA1", day(2025, 2, 1), false, 1000.00, true},
  };
  for (const Booking& b : bookings) {
    std::string ident, message;
    ASSERT_TRUE(biz::RK1FIND(b.desk, b.date, &ident, b.debit, b.value, b.monthly, {}, &message))
        << b.desk << " " << xb::dtos(b.date) << ": " << message;
    const xb::Date from = b.monthly ? day(xb::year(b.date), xb::month(b.date), 1) : b.date;
    EXPECT_EQ(ident, report(ident, xb::year(from)).ident);
  }
  const auto expected = work_out(bookings);
  const std::vector<Report> rows = reports();
  ASSERT_EQ(rows.size(), expected.size());
  for (const Report& r : rows) {
    SCOPED_TRACE(r.ident + " " + xb::dtos(r.from));
    const auto it = expected.find({r.ident.substr(0, 3), r.from.jd});
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(r.ident, it->second.ident);
    EXPECT_NEAR(r.bilans, it->second.bilans, 0.001);
    EXPECT_NEAR(r.winien, it->second.winien, 0.001);
    EXPECT_NEAR(r.ma, it->second.ma, 0.001);
    // Desks in the system currency: the same sums in both columns.
    EXPECT_NEAR(r.bilanss, r.bilans, 0.001);
    EXPECT_NEAR(r.winiens, r.winien, 0.001);
    EXPECT_NEAR(r.mas, r.ma, 0.001);
  }
  // The first report of a desk in a year is 001, the next 002; a desk's
  // first report of 2025 carries over the closing balance of its 2024 ones.
  EXPECT_NEAR(report("KA1001", 2025).bilans, 100 + 20.10 - 30 - 7.01, 0.001);
  EXPECT_EQ(report("KA2001", 2023).bilans, 0);
  EXPECT_NEAR(report("KA2001", 2024).bilans, -0.99, 0.001);
}

// A desk of another currency: the system-currency columns take the value at
// the document's rate; the payout rate is their quotient.
TEST_F(CashReports, SystemCurrencyColumnsAndPayoutRate) {
  std::string ident;
  ASSERT_TRUE(biz::RK1FIND("EU1", day(2024, 5, 6), &ident, true, 100.00, false, Value(4.3)));
  ASSERT_TRUE(biz::RK1FIND("EU1", day(2024, 5, 6), &ident, true, 50.00, false, Value(4.4)));
  ASSERT_TRUE(biz::RK1FIND("EU1", day(2024, 5, 7), &ident, false, 30.00, false, Value(4.35)));
  const Report first = report("EU1001", 2024), second = report("EU1002", 2024);
  EXPECT_EQ(first.winien, 150.00);
  EXPECT_EQ(first.winiens, 430.00 + 220.00);
  EXPECT_DOUBLE_EQ(first.rate, 4.33333333);  // 650 / 150
  EXPECT_EQ(second.bilans, 150.00);
  EXPECT_EQ(second.bilanss, 650.00);
  EXPECT_EQ(second.mas, 130.50);
  EXPECT_DOUBLE_EQ(second.rate, 4.32916667);  // (650 - 130.5) / (150 - 30)
}

TEST_F(CashReports, ReportsThatCannotTakeTheDocument) {
  // The desk's only report of the year is closed and dated after the
  // document: no report for it.
  put_report("KA1001", day(2024, 5, 1), "AB");
  // The 999th report of a desk is its year's last.
  put_report("KA2999", day(2024, 1, 2));
  std::string ident, message;
  EXPECT_FALSE(biz::RK1FIND("KA1", day(2024, 4, 1), &ident, true, 10.00, false, {}, &message));
  EXPECT_NE(xb::cp852_to_utf8(message).find("jest zamknięty"), std::string::npos) << message;
  EXPECT_FALSE(biz::RK1FIND("KA2", day(2024, 6, 1), &ident, true, 10.00, false, {}, &message));
  EXPECT_EQ(xb::cp852_to_utf8(message), "Wyczerpano numery raportów kasy KA2 w roku 2024 (999).");
  EXPECT_EQ(reports().size(), 2u) << "nothing made";
  // A report of another year is numbered anew.
  EXPECT_TRUE(biz::RK1FIND("KA2", day(2025, 6, 1), &ident, true, 10.00, false, {}, &message));
  EXPECT_EQ(ident, "KA2001");
}

TEST_F(CashReports, ReBookingShiftsTheLaterReports) {
  std::string ident;
  ASSERT_TRUE(biz::RK1FIND("BK1", day(2024, 3, 1), &ident, true, 100.00, false));
  ASSERT_TRUE(biz::RK1FIND("BK1", day(2024, 3, 9), &ident, true, 10.00, false));
  ASSERT_TRUE(biz::RK1FIND("BK1", day(2025, 1, 2), &ident, false, 5.00, false));
  go_report("BK1001", 2024);
  std::string message;
  // A document of 100 changed to 60.55 on the debit side.
  ASSERT_TRUE(biz::WYRAMODIFY(true, Value(true), day(2024, 3, 1), 100.00, 60.55, 1, 1, &message, false)) << message;
  EXPECT_TRUE(area(67).record_locked(report("BK1001", 2024).recno)) << "kept for the caller";
  EXPECT_EQ(report("BK1001", 2024).winien, 60.55);
  EXPECT_EQ(report("BK1002", 2024).bilans, 60.55);
  EXPECT_EQ(report("BK1001", 2025).bilans, 70.55);
  EXPECT_EQ(report("BK1001", 2025).bilanss, 70.55);
  ASSERT_TRUE(area(67).unlock().is_ok());
  // A report without documents takes the date of the one re-booked as its
  // last date, and as its first when it is earlier.
  go_report("BK1002", 2024);
  ASSERT_TRUE(biz::WYRAMODIFY(true, Value(false), day(2024, 3, 8), 0, 1.00, 1, 1, &message, false)) << message;
  ASSERT_TRUE(area(67).unlock().is_ok());
  EXPECT_EQ(field(67, "ODDATY").date(), day(2024, 3, 8));
  EXPECT_EQ(field(67, "DODATY").date(), day(2024, 3, 8));
  EXPECT_EQ(report("BK1002", 2024).ma, 1.00);
  EXPECT_EQ(report("BK1001", 2025).bilans, 69.55);
  // Refusals, each with its message and nothing changed.
  const struct {
    Value side;
    const char* closed;
    const char* posted;
    const char* message;
  } refusals[] = {
      {Value(), "", "", "Nierozpoznany dokument!"},
      {Value("T"), "", "", "Błędny typ parametru"},
      {Value(true), "", "AB", "Operacja niewykonywalna, ponieważ aktualny;wyciąg jest zaksięgowany !"},
      {Value(true), "AB", "", "Operacja niewykonywalna, ponieważ aktualny;wyciąg jest zamknięty !"},
  };
  for (const auto& r : refusals) {
    go_report("BK1002", 2024);
    ASSERT_TRUE(area(67).lock_record().is_ok());
    ASSERT_TRUE(area(67).put("UZ_ZAMYK", Value(std::string(r.closed))).is_ok());
    ASSERT_TRUE(area(67).put("UZ_KSIE", Value(std::string(r.posted))).is_ok());
    ASSERT_TRUE(area(67).commit().is_ok());
    ASSERT_TRUE(area(67).unlock().is_ok());
    EXPECT_FALSE(biz::WYRAMODIFY(true, r.side, day(2024, 3, 9), 10.00, 20.00, 1, 1, &message, false));
    EXPECT_EQ(xb::cp852_to_utf8(message), r.message);
    EXPECT_EQ(report("BK1002", 2024).winien, 10.00);
  }
}

// A turnover or balance that its N17.2 field cannot hold: refused with the
// field named, and no report changed.
TEST_F(CashReports, ASumTheFieldCannotHold) {
  std::string ident, message;
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 1, 10), &ident, true, 90000000000000.00, false));
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 2, 1), &ident, true, 1.00, false));
  EXPECT_FALSE(biz::RK1FIND("KA1", day(2024, 1, 10), &ident, true, 10000000000000.00, false, {}, &message));
  EXPECT_EQ(xb::cp852_to_utf8(message).rfind("Kwota nie mieści się w polu ", 0), 0u) << message;
  EXPECT_EQ(report("KA1001", 2024).winien, 90000000000000.00);
  EXPECT_EQ(report("KA1002", 2024).bilans, 90000000000000.00);
  EXPECT_FALSE(area(67).record_locked(report("KA1001", 2024).recno));
}

// A closing balance of 0 gives the rate of the desk's currency on the
// report's first day: 1 for ZLN, 0 for a currency without rates.
TEST_F(CashReports, PayoutRateOfAnEmptyDesk) {
  std::string ident;
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 1, 10), &ident, true, 10.00, false));
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 1, 10), &ident, false, 10.00, false));
  ASSERT_TRUE(biz::RK1FIND("EU1", day(2024, 1, 10), &ident, true, 10.00, false, Value(4.0)));
  ASSERT_TRUE(biz::RK1FIND("EU1", day(2024, 1, 10), &ident, false, 10.00, false, Value(4.0)));
  EXPECT_EQ(report("KA1001", 2024).rate, 1.0);
  EXPECT_EQ(report("EU1001", 2024).rate, 0.0);
  go_report("KA1001", 2024);
  EXPECT_EQ(biz::SETRKKURS(), 1.0);
}

// Another station holds one of the reports to change.  It gives the lock
// up while this one waits: the booking goes on.  It keeps it: the user
// gives up at the question, and nothing is changed.
class CashReportLocks : public CashTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CashReportLocks, AnotherStationHoldsALaterReport) {
  const bool released = GetParam();
  open_tables();
  std::string ident;
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 1, 10), &ident, true, 100.00, false));
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 2, 10), &ident, true, 1.00, false));
  tables::DBCLOSEANY();
  zv_test::Channel ch;
  const pid_t other = zv_test::spawn([&] {
    if (!tables::ZEVAOPEN(67, {}, "HP", nullptr, kData)) return 1;
    dbf::WorkArea& a = area(67);
    if (!a.lock_record(2, true).is_ok()) return 2;  // the later report
    ch.tell_parent('l');
    if (ch.from_parent() != 'u') return 3;
    if (!a.unlock(2).is_ok()) return 4;
    ch.tell_parent('f');
    return ch.from_parent() == 'e' ? 0 : 5;
  });
  ASSERT_EQ(ch.from_child(), 'l');
  open_tables();
  int pauses = 0;
  tables::set_pause([&](double) {
    if (++pauses == 1 && released) {
      ch.tell_child('u');
      EXPECT_EQ(ch.from_child(), 'f');
    }
    return 0;
  });
  std::string message;
  const bool booked = biz::RK1FIND("KA1", day(2024, 1, 10), &ident, true, 5.00, false, {}, &message);
  tables::set_pause({});
  EXPECT_EQ(booked, released) << message;
  if (released) {
    EXPECT_EQ(report("KA1001", 2024).winien, 105.00);
    EXPECT_EQ(report("KA1002", 2024).bilans, 105.00);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(alerts_.empty());
  } else {
    ch.tell_child('u');
    EXPECT_EQ(ch.from_child(), 'f');
    EXPECT_EQ(xb::cp852_to_utf8(message), "Błąd blokady raportów!");
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Aktualny lub jeden z kolejnych raportów;jest aktualnie używany z innego stanowiska.;"
              "Kontynuować próbę zablokowania raportu,;czy zrezygnować - rezygnacja spowoduje,;"
              "przerwanie wykonywanej operacji.");
    EXPECT_EQ(report("KA1001", 2024).winien, 100.00);
    EXPECT_EQ(report("KA1002", 2024).bilans, 100.00);
    EXPECT_FALSE(area(67).record_locked(1)) << "the locks taken are released";
  }
  ch.tell_child('e');
  EXPECT_EQ(zv_test::join(other), 0);
}

// Two stations make reports of the same desk: the other one is making its
// report (it holds the desk) while this one books a document of a later
// date; this one waits, then finds the other's report and numbers its own
// after it, its opening balance the other's closing one.
TEST_F(CashReportLocks, TwoStationsMakeReportsOfOneDesk) {
  zv_test::Channel ch;
  const pid_t other = zv_test::spawn([&] {
    open_tables();
    dbf::WorkArea& desks = area(58);
    if (!desks.set_order(1).is_ok() || !desks.seek(Value("KKA1"), false).is_ok() || !desks.found()) return 1;
    if (!desks.lock_record(desks.recno(), true).is_ok()) return 2;
    ch.tell_parent('l');
    if (ch.from_parent() != 'g') return 3;
    std::string ident;
    if (!biz::RK1FIND("KA1", day(2024, 1, 5), &ident, true, 70.00, false) || ident != "KA1001") return 4;
    if (!desks.unlock().is_ok()) return 5;
    ch.tell_parent('f');
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'l');
  open_tables();
  xb::memvar::assign("PRNTR", Value(5.0));
  int pauses = 0;
  tables::set_pause([&](double) {
    if (++pauses == 1) {
      ch.tell_child('g');
      EXPECT_EQ(ch.from_child(), 'f');
    }
    return 0;
  });
  std::string ident, message;
  ASSERT_TRUE(biz::RK1FIND("KA1", day(2024, 1, 7), &ident, false, 20.00, false, {}, &message)) << message;
  tables::set_pause({});
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(ident, "KA1002");
  EXPECT_EQ(report("KA1002", 2024).bilans, 70.00);
  EXPECT_EQ(report("KA1002", 2024).ma, 20.00);
  EXPECT_EQ(zv_test::join(other), 0);
}

INSTANTIATE_TEST_SUITE_P(ReleasedOrKept, CashReportLocks, ::testing::Bool());

}  // namespace
}  // namespace cash_test
