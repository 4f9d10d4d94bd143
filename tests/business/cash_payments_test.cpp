// Payments on real tables: the check at the boundaries of a document's
// value, the booking on the payment row and both documents, a sum a field
// cannot hold, and two stations paying the same document at once.
#include <unistd.h>

#include "cash_fixture.h"
#include "common/processes.h"

namespace cash_test {
namespace {

class CashPayments : public CashTest {
 protected:
  // Document records 1 and 2: an invoice of 100 settled 60, a cash
  // document of 200; then this station's payment row, current.
  void SetUp() override {
    CashTest::SetUp();
    open_tables();
    add_document("FA", 100.00, 60.00, "faktura");
    add_document("KP", 200.00, 0.00, "stary tekst");
    tables::DBCLOSEANY();
  }
  void add_document(const char* kind, double value, double settled, const char* text) {
    dbf::WorkArea& d = area(65);
    ASSERT_TRUE(d.append_blank().is_ok());
    ASSERT_TRUE(d.put("RODZAJ", Value(kind)).is_ok());
    ASSERT_TRUE(d.put("WARTOSC", Value(value)).is_ok());
    ASSERT_TRUE(d.put("ROZLICZONE", Value(settled)).is_ok());
    ASSERT_TRUE(d.put("TRESC", Value(text)).is_ok());
    ASSERT_TRUE(d.commit().is_ok());
    ASSERT_TRUE(d.unlock().is_ok());
  }
  // Opens this station's tables and appends its payment row.
  void station() {
    open_tables();
    ASSERT_TRUE(area(66).append_blank().is_ok());
    ASSERT_TRUE(area(66).commit().is_ok());
  }
  double settled(uint32_t rec) {
    EXPECT_TRUE(area(65).go_to(rec).is_ok());
    return field(65, "ROZLICZONE").num();
  }
  std::string text(uint32_t rec, const char* f) {
    EXPECT_TRUE(area(65).go_to(rec).is_ok());
    return std::string(xb::rtrim(field(65, f).str_or()));
  }
};

const char* kRefusal = "Zapłata przekracza wartość dokumentu.;Prawdopodobnie dokument został już rozliczony.";

TEST_F(CashPayments, CheckedToTheGrosz) {
  station();
  const struct {
    double amount1, amount2;
    bool accepted;
  } cases[] = {
      {40.00, 40.00, true},  {40.01, 0.00, false}, {40.004, 0.00, true},  // rounds to 40.00
      {-60.00, 0.00, true},  {-160.00, 0.00, true},  {-160.01, 0.00, false},
      {0.00, 200.00, true},  {0.00, 200.01, false},
  };
  for (const auto& c : cases) {
    alerts_.clear();
    EXPECT_EQ(biz::OK_ZAPL(1, 2, c.amount1, c.amount2), c.accepted) << c.amount1 << " " << c.amount2;
    EXPECT_EQ(alerts_, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kRefusal});
    // Accepted: the documents stay locked for the booking; refused: released.
    EXPECT_EQ(area(65).record_locked(1), c.accepted);
    ASSERT_TRUE(area(65).unlock().is_ok());
  }
}

TEST_F(CashPayments, BookedOnTheRowAndBothDocuments) {
  station();
  ASSERT_TRUE(biz::OK_ZAPL(1, 2, 40.00, 40.00));
  biz::PaymentBooking b;
  b.rec1 = 2;  // the cash document first: its text and accounts change
  b.rec2 = 1;
  b.amount1 = 40.00;
  b.amount2 = 40.00;
  b.rate_difference = 0.12;
  b.text = Value(xb::pl("zapłata FV 1"));
  b.text_mode = 2;
  b.cargo = Value("C1");
  b.accounts = std::vector<Value>{Value("WP"), Value(1.0), Value("131")};
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(settled(1), 100.00);
  EXPECT_EQ(settled(2), 40.00);
  EXPECT_EQ(xb::cp852_to_utf8(text(2, "TRESC")), "zapłata FV 1");
  EXPECT_EQ(text(2, "D_CARGO"), "C1");
  EXPECT_EQ(text(2, "RODZOP"), "WP");
  EXPECT_EQ(text(2, "KONTO_P"), "") << "an element that is no text is left out";
  EXPECT_EQ(text(2, "KONTO_4"), "131");
  EXPECT_EQ(field(66, "WARTOSC").num(), 40.00);
  EXPECT_EQ(field(66, "WARTOSCDO").num(), 40.00);
  EXPECT_EQ(field(66, "ROZNICAKUR").num(), 0.12);
  EXPECT_FALSE(area(65).record_locked(1));
  EXPECT_FALSE(area(65).record_locked(2));
  EXPECT_FALSE(area(66).record_locked(area(66).recno()));
  // The payment taken back: the cash document's settled amount becomes 0,
  // its text is cleared (mode 2) and its cargo emptied.
  b.amount1 = b.amount2 = -40.00;
  b.rate_difference = 0;
  b.accounts.reset();
  b.cargo = Value("C2");
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(settled(2), 0.00);
  EXPECT_EQ(settled(1), 60.00);
  EXPECT_EQ(text(2, "TRESC"), "");
  EXPECT_EQ(text(2, "D_CARGO"), "");
  // Beyond the value: refused, nothing written.
  alerts_.clear();
  b.amount1 = 0;
  b.amount2 = 40.01;
  EXPECT_FALSE(biz::DZ_ZAPL(b));
  EXPECT_EQ(alerts_, std::vector<std::string>{kRefusal});
  EXPECT_EQ(settled(1), 60.00);
  EXPECT_EQ(field(66, "WARTOSCDO").num(), 0.00);
}

// The payment row already holds the largest amount its field takes: one
// grosz more is an error, and neither document is changed.
TEST_F(CashPayments, AnAmountTheFieldCannotHold) {
  station();
  ASSERT_TRUE(area(66).put_raw(area(66).field_pos("WARTOSC"), "99999999999999.99").is_ok());
  ASSERT_TRUE(area(66).commit().is_ok());
  biz::PaymentBooking b;
  b.rec1 = 2;
  b.rec2 = 1;
  b.amount1 = 0.01;
  EXPECT_FALSE(biz::DZ_ZAPL(b));
  EXPECT_EQ(alerts_, std::vector<std::string>{"Kwota nie mieści się w polu WARTOSC"});
  EXPECT_EQ(settled(2), 0.00);
  EXPECT_EQ(field(66, "WARTOSC").num(), 99999999999999.99);
}

// The text of the cash document: mode 1 keeps a text already there, mode 3
// asks and "Nie" keeps it; UPGR440 leaves the payment table as it was.
TEST_F(CashPayments, TextModesAndTheUpgrade) {
  station();
  biz::PaymentBooking b;
  b.rec1 = 2;
  b.rec2 = 1;
  b.amount1 = 1.00;
  b.text = Value("nowy");
  b.text_mode = 1;
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(text(2, "TRESC"), "stary tekst");
  b.text_mode = 3;
  answers_ = {2};
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(alerts_, std::vector<std::string>{"Zmienić pole treść na:;nowy"});
  EXPECT_EQ(text(2, "TRESC"), "stary tekst");
  answers_ = {1};
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(text(2, "TRESC"), "nowy");
  EXPECT_EQ(settled(2), 3.00);
  tables::DBCLOSEANY();
  const std::string before = inode("DOKZAPLA.DBF");
  EXPECT_TRUE(biz::UPGR440());
  EXPECT_EQ(inode("DOKZAPLA.DBF"), before);
}

// Two stations pay the rest of the invoice (40 of 100, 60 settled) at once.
// This one has checked and holds the locks when the other starts; the
// other waits for them, checks again under them and is refused: the
// invoice is settled 100, never 140.
TEST_F(CashPayments, TwoStationsNeverOverSettle) {
  zv_test::Channel ch;
  const pid_t other = zv_test::spawn([&] {
    station();
    // It waits as long as the booking takes, in real time.
    xb::memvar::assign("PRNTR", Value(10.0));
    tables::set_pause([](double s) {
      ::usleep(useconds_t(s * 1e6));
      return 0;
    });
    ch.tell_parent('r');
    if (ch.from_parent() != 'g') return 2;
    biz::PaymentBooking b;
    b.rec1 = 1;
    b.rec2 = 2;
    b.amount1 = 40.00;
    b.amount2 = 40.00;
    const bool paid = biz::DZ_ZAPL(b);
    for (const std::string& t : alerts_) std::fprintf(stderr, "other station: %s\n", t.c_str());
    return paid ? 1 : (alerts_ == std::vector<std::string>{kRefusal} ? 0 : 3);
  });
  ASSERT_EQ(ch.from_child(), 'r');
  station();
  ASSERT_TRUE(biz::OK_ZAPL(1, 2, 40.00, 40.00));
  ch.tell_child('g');
  ::usleep(300000);  // the other station is waiting for the locks
  biz::PaymentBooking b;
  b.rec1 = 1;
  b.rec2 = 2;
  b.amount1 = 40.00;
  b.amount2 = 40.00;
  ASSERT_TRUE(biz::DZ_ZAPL(b));
  EXPECT_EQ(zv_test::join(other), 0) << "the other station was refused";
  EXPECT_EQ(settled(1), 100.00);
  EXPECT_EQ(settled(2), 40.00);
}

}  // namespace
}  // namespace cash_test
