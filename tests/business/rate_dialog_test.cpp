// The missing-rate dialog and the field rate dialog through the headless
// console: keys in, screen text out, the rate table read back from disk.
#include <gtest/gtest.h>

#include "business/currency_fixture.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "common/processes.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "xbase/memvar.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz_test {
namespace {

using biz::RateKind;
using con::K_ENTER;
using con::K_ESC;
using con::K_PGDN;

constexpr int kCapture = con::K_F12;  // outside the keys the dialog clears
constexpr int kF6 = -5;               // a function key the dialog clears

class RateDialog : public CurrencyTest {
 protected:
  void SetUp() override {
    CurrencyTest::SetUp();
    rates({{"EUR", day(2024, 1, 10), 4.35, 4.45, 4.40, 1}, {"EUR", day(2024, 1, 2), 4.25, 4.35, 4.30, 1}});
    // The first open builds the indexes (with a progress box) before any
    // dialog is on the screen.
    EXPECT_EQ(biz::FRMKURS("EUR", day(2024, 1, 2), RateKind::Average), 4.30);
    // A binding of the caller's that the dialog must clear and put back.
    f6_ = xb::make_block([this](xb::Args) {
      ++f6_calls_;
      return Value();
    });
    console_->bindings().bind(kF6, f6_);
    console_->bindings().bind(kCapture, xb::make_block([this](xb::Args) {
      std::string s;
      for (int r = 0; r < console_->screen_rows(); ++r) s += console_->screen_row(r) + "\n";  // UTF-8
      screens_.push_back(s);
      f6_bound_.push_back(console_->bindings().bound(kF6));
      return Value();
    }));
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) backend_->key(k);
  }
  void text(const char* utf8) { backend_->text(utf8); }
  bool shows(const std::string& utf8, size_t n) const {
    return screens_.at(n).find(utf8) != std::string::npos;
  }
  // After every way out: the caller's binding is back and the script used up.
  void expect_bindings_back() {
    EXPECT_EQ(console_->bindings().find(kF6), f6_);
    EXPECT_EQ(f6_calls_, 0);
    for (bool bound : f6_bound_) EXPECT_FALSE(bound);
    EXPECT_EQ(backend_->pending(), 0u);
  }

  xb::BlockPtr f6_;
  int f6_calls_ = 0;
  std::vector<std::string> screens_;
  std::vector<bool> f6_bound_;
};

std::string ddmm(xb::Date d) { return xb::cp852_to_utf8(xb::dtoc(d)); }

TEST_F(RateDialog, AcceptedDefaultsAreAppendedAndUsed) {
  keys({kCapture, kF6, K_PGDN});
  double rate = 0;
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Average));
  // The rates proposed are those of the nearest later record.
  EXPECT_DOUBLE_EQ(rate, 4.30);
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("UWAGA - brak kursu waluty: EUR", 0));
  EXPECT_TRUE(shows("na dzień: " + ddmm(day(2024, 1, 1)), 0));
  EXPECT_TRUE(shows("Podaj kursy tej waluty", 0));
  EXPECT_TRUE(shows("w stosunku do nowego złotego!", 0));
  EXPECT_TRUE(shows("(podpowiedz kursów z dnia: " + ddmm(day(2024, 1, 2)) + ")", 0));
  EXPECT_TRUE(shows("kursy na dzień: " + ddmm(day(2024, 1, 1)), 0));
  EXPECT_TRUE(shows("kurs sprzedaży:      4.3500", 0));
  EXPECT_TRUE(shows("jednostka:     1", 0));
  const std::vector<std::string> rows = rate_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "EUR|20240101|     |     4.2500|     4.3500|     4.3000|    1");
  expect_bindings_back();
  // The stored rate is found from now on without asking.
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Selling));
  EXPECT_DOUBLE_EQ(rate, 4.35);
}

TEST_F(RateDialog, TypedRatesPerTenUnits) {
  // USD has no rates at all: zeros and unit 1 proposed, no hint.
  keys({kCapture, K_ENTER});
  text("40.1");
  keys({K_ENTER});
  text("42.2");
  keys({K_ENTER});
  text("41.234");
  keys({K_ENTER});
  text("10");
  keys({K_ENTER});
  double rate = 0;
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "USD", day(2024, 1, 5), RateKind::Average));
  EXPECT_DOUBLE_EQ(rate, 4.1234);
  EXPECT_FALSE(shows("podpowiedz", 0));
  EXPECT_TRUE(shows("kurs zakupu:      0.0000", 0));
  const std::vector<std::string> rows = rate_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "USD|20240105|     |    40.1000|    42.2000|    41.2340|   10");
  expect_bindings_back();
}

TEST_F(RateDialog, EscAsksAgainUntilGivenUp) {
  // Esc in the dialog, Esc on the warning (asks again), Esc, "Powtórz",
  // Esc, "Zaniechaj".
  keys({kCapture, K_ESC, kCapture, K_ESC, K_ESC, kCapture, K_ENTER, K_ESC, con::K_RIGHT, kCapture, K_ENTER});
  double rate = 0;
  EXPECT_FALSE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Average));
  EXPECT_EQ(rate, 1);
  ASSERT_EQ(screens_.size(), 4u);
  EXPECT_TRUE(shows("UWAGA - brak kursu waluty: EUR", 0));
  for (size_t n : {1u, 2u, 3u}) {
    EXPECT_TRUE(shows("UWAGA - brak kursu spowoduje", n));
    EXPECT_TRUE(shows("przeliczenie na nowe złote", n));
    EXPECT_TRUE(shows("może spowodować to niepoprawność obliczeń!", n));
    EXPECT_TRUE(shows("Zaleca się powtórzenie dopisywania!", n));
    EXPECT_TRUE(shows("Powtórz  Zaniechaj", n));
  }
  EXPECT_EQ(rate_rows().size(), 2u);
  expect_bindings_back();
}

TEST_F(RateDialog, MissingRateRefusesConversions) {
  currencies({{"EUR", "Euro", "euro"}});
  keys({K_ESC, con::K_RIGHT, K_ENTER});
  double result = -1;
  EXPECT_FALSE(biz::WALPOLICZ("EUR", 100, "ZLN", &result, day(2023, 5, 1), RateKind::Average));
  EXPECT_EQ(result, 0);
  // The print currency's rate missing: 1 is used and the flag says so.
  biz::WALWYDRUKU(Value("EUR"));
  keys({K_ESC, con::K_RIGHT, K_ENTER});
  bool found = true;
  EXPECT_DOUBLE_EQ(biz::WARTDOKUMENTU(100, Value(4.40), day(2023, 5, 1), &found), 440);
  EXPECT_FALSE(found);
  expect_bindings_back();
}

TEST_F(RateDialog, WrongUnitIsRefusedUntilMended) {
  // Through the proposed rates to the unit; 50 is refused with the unit
  // message and the field keeps the focus until 10 is typed.
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  text("50");
  keys({K_ENTER, kCapture, K_ENTER, con::K_HOME, con::K_CTRL_Y});
  text("10");
  keys({K_ENTER});
  double rate = 0;
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Selling));
  EXPECT_DOUBLE_EQ(rate, 0.435);
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("Wprowadzono złą jednostkę! Jednostka może mieć wartość", 0));
  EXPECT_TRUE(shows("1,10,100,1000,10000.", 0));
  EXPECT_TRUE(shows("jednostka: 50", 0));
  const std::vector<std::string> rows = rate_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "EUR|20240101|     |     4.2500|     4.3500|     4.3000|   10");
  expect_bindings_back();
}

TEST_F(RateDialog, RatesDatedAfterTheDayAskedForAreNotStored) {
  keys({con::K_HOME});
  text(xb::cp852_to_utf8(xb::dtoc(day(2024, 1, 9))).c_str());
  keys({K_PGDN, kCapture, K_ESC, con::K_RIGHT, K_ENTER});
  double rate = 0;
  EXPECT_FALSE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Average));
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("kursy na dzień: " + ddmm(day(2024, 1, 9)), 0));
  EXPECT_EQ(rate_rows().size(), 2u);
  expect_bindings_back();
}

TEST_F(RateDialog, ZeroRatesAreNotStored) {
  // PgDn at once accepts fields never entered: the zero rates proposed for
  // a currency without rates are checked again and the dialog comes back.
  keys({K_PGDN, kCapture, K_ESC, con::K_RIGHT, K_ENTER});
  double rate = 0;
  EXPECT_FALSE(biz::KURSPOBIERZ(&rate, "CHF", day(2024, 1, 5), RateKind::Average));
  EXPECT_EQ(rate, 1);
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("UWAGA - brak kursu waluty: CHF", 0));
  EXPECT_EQ(rate_rows().size(), 2u);
  expect_bindings_back();
}

TEST_F(RateDialog, BindingsComeBackWhenTheDialogIsLeftByAnError) {
  // The key script ends inside the dialog: the console's exception leaves
  // it as any error would, and the bindings are back all the same.
  keys({kCapture});
  double rate = 0;
  EXPECT_THROW(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Average), con::ScriptEnded);
  ASSERT_EQ(f6_bound_.size(), 1u);
  expect_bindings_back();
  EXPECT_EQ(rate_rows().size(), 2u);
}

TEST_F(RateDialog, ARateStoredByAnotherStationIsFoundAtOnce) {
  // The other station answers the dialog (its own copy of the key script)
  // while this one holds the rate table open shared.
  zv_test::Channel ch;
  const pid_t other = zv_test::spawn([this, &ch] {
    ch.from_parent();
    backend_->key(K_PGDN);
    double rate = 0;
    if (!biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Buying)) return 1;
    if (rate != 4.25) return 2;
    ch.tell_parent('s');
    ch.from_parent();
    return 0;
  });
  ASSERT_TRUE(tables::ZEVAOPEN(biz::kRateTable, {}, "HP"));
  ASSERT_TRUE(area(biz::kRateTable).go_top().is_ok());
  ch.tell_child('g');
  ASSERT_EQ(ch.from_child(), 's');
  // No key is scripted here: asking would end the test.
  double rate = 0;
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Selling));
  EXPECT_DOUBLE_EQ(rate, 4.35);
  ch.tell_child('e');
  EXPECT_EQ(zv_test::join(other), 0);
  EXPECT_TRUE(area(biz::kRateTable).in_use());
  tables::ZEVACLOSE(biz::kRateTable);
  EXPECT_EQ(rate_rows().size(), 3u);
}

TEST_F(RateDialog, AFailedAppendWarnsAsEscDoes) {
  // Another station holds the rate table locked past the wait for an
  // append (PRNTR seconds): the typed rates cannot be stored, the warning
  // follows and "Zaniechaj" gives up.
  zv_test::Channel ch;
  const pid_t other = zv_test::spawn([this, &ch] {
    if (!tables::ZEVAOPEN(biz::kRateTable, {}, "HP")) return 1;
    if (!area(biz::kRateTable).lock_file().is_ok()) return 2;
    ch.tell_parent('l');
    ch.from_parent();
    return 0;
  });
  ASSERT_EQ(ch.from_child(), 'l');
  xb::memvar::assign("PRNTR", Value(1));
  keys({K_PGDN});
  backend_->pause(5);
  keys({kCapture, con::K_RIGHT, K_ENTER});
  double rate = 0;
  EXPECT_FALSE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 1), RateKind::Average));
  ch.tell_child('e');
  EXPECT_EQ(zv_test::join(other), 0);
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(shows("UWAGA - brak kursu spowoduje", 0));
  EXPECT_EQ(rate_rows().size(), 2u);
  expect_bindings_back();
}

TEST_F(RateDialog, UnitCheck) {
  for (int u : {1, 10, 100, 1000, 10000}) EXPECT_TRUE(biz::SPRAWDZJ(Value(u))) << u;
  EXPECT_EQ(backend_->pending(), 0u);
  for (const Value& u : {Value(50), Value(0), Value(5), Value()}) {
    keys({kCapture, K_ENTER});
    EXPECT_FALSE(biz::SPRAWDZJ(u));
  }
  ASSERT_EQ(screens_.size(), 4u);
  EXPECT_TRUE(shows("Wprowadzono złą jednostkę!", 3));
}

TEST_F(RateDialog, FieldRateDialog) {
  // A field of the caller holding 2.5: the dialog starts from it; Tab on
  // the rate fetches the euro's rate of the day; unit 10 divides it.
  Value place(2.5);
  auto field = con::GetField::make(0, 0, con::ref_binding(place), "KURS", "9999.99999999");
  keys({kCapture});
  text("10");
  keys({K_ENTER, con::K_TAB, kCapture, K_ENTER});
  EXPECT_TRUE(biz::READKURS(Value(xb::ObjectPtr(field)), Value(), Value("EUR"), day(2024, 1, 5)));
  EXPECT_DOUBLE_EQ(place.num(), 0.43);
  ASSERT_EQ(screens_.size(), 2u);
  EXPECT_TRUE(shows("Kurs na dzień: " + ddmm(day(2024, 1, 5)), 0));
  EXPECT_TRUE(shows("Jednostka:     1", 0));
  EXPECT_TRUE(shows("Kurs:       2.5000", 0));
  EXPECT_TRUE(shows("Po przeliczeniu:       2.50000000", 0));
  EXPECT_TRUE(shows("Kurs:       4.3000", 1));
  EXPECT_TRUE(shows("Po przeliczeniu:       0.43000000", 1));
  // Esc keeps the field's value; without a currency the title is "Kurs".
  keys({kCapture, K_ESC});
  EXPECT_FALSE(biz::READKURS(Value(xb::ObjectPtr(field)), Value(), Value(), day(2024, 1, 5)));
  EXPECT_DOUBLE_EQ(place.num(), 0.43);
  EXPECT_FALSE(shows("na dzień", 2));
  EXPECT_EQ(backend_->pending(), 0u);
}

}  // namespace
}  // namespace biz_test
