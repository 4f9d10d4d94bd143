// Rates on dates, conversions, the document, default and print currencies
// and the currency list, over real tables in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "business/currency_fixture.h"
#include "business/words/amount_words.h"
#include "console/console.h"
#include "registers/list_engine.h"
#include "xbase/strfun.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "xbase/routine_names.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/routines.h"

namespace biz_test {
namespace {

using biz::RateKind;

// Two euro rates a week apart, a currency quoted per 10 units and one per 100.
class Rates : public CurrencyTest {
 protected:
  void SetUp() override {
    CurrencyTest::SetUp();
    rates({{"EUR", day(2024, 1, 10), 4.35, 4.45, 4.40, 1, "A/10"},
           {"USD", day(2024, 1, 2), 40.1, 42.2, 41.234, 10, "U/2"},
           {"EUR", day(2024, 1, 2), 4.25, 4.35, 4.30, 1, "A/2"},
           {"HUF", day(2024, 1, 2), 1.1, 1.3, 1.2, 100, "H/2"},
           {"EUA", day(2023, 12, 1), 9, 9, 9, 1, "X"}});
  }
};

TEST_F(Rates, ValidRateOnDatesByKindAndUnit) {
  struct Case {
    const char* code;
    xb::Date date;
    RateKind kind;
    double rate;
    const char* table;
  };
  const Case cases[] = {
      {"EUR", day(2024, 1, 2), RateKind::Average, 4.30, "A/2"},
      {"EUR", day(2024, 1, 5), RateKind::Average, 4.30, "A/2"},
      {"EUR", day(2024, 1, 9), RateKind::Selling, 4.35, "A/2"},
      {"EUR", day(2024, 1, 10), RateKind::Buying, 4.35, "A/10"},
      {"EUR", day(2025, 6, 1), RateKind::Selling, 4.45, "A/10"},
      // Rates stored for 10 and 100 units are per one unit, to 8 decimals.
      {"USD", day(2024, 1, 3), RateKind::Average, 4.1234, "U/2"},
      {"USD", day(2024, 1, 3), RateKind::Buying, 4.01, "U/2"},
      {"HUF", day(2024, 1, 3), RateKind::Selling, 0.013, "H/2"},
  };
  for (const Case& c : cases) {
    double rate = 0;
    EXPECT_TRUE(biz::KURSPOBIERZ(&rate, c.code, c.date, c.kind)) << c.code << xb::dtos(c.date);
    EXPECT_DOUBLE_EQ(rate, c.rate) << c.code << xb::dtos(c.date);
    EXPECT_DOUBLE_EQ(biz::FRMKURS(c.code, c.date, c.kind), c.rate);
    EXPECT_EQ(biz::FRMNRTBL(c.code, c.date).str_or(), xb::padr(c.table, 5));  // as stored
  }
  EXPECT_EQ(biz::FRMDATETBL("EUR", day(2024, 1, 9)).date(), day(2024, 1, 2));
  // No EUR rate dated on or before 2024-01-01: the next code's records are
  // not taken for it ("EUA" sorts before, nothing after "EUR" 2024-01-02).
  EXPECT_EQ(biz::FRMKURS("EUR", day(2024, 1, 1), RateKind::Average), 0);
  EXPECT_TRUE(biz::FRMNRTBL("EUR", day(2024, 1, 1)).is_nil());
  EXPECT_TRUE(biz::FRMDATETBL("GBP", day(2024, 1, 5)).is_nil());
  // The look-ups close the table they opened and keep the caller's area.
  EXPECT_FALSE(area(biz::kRateTable).in_use());
}

TEST_F(Rates, UnitDividedRateRoundsToEightDecimals) {
  rates({{"JPY", day(2024, 1, 2), 2.7777, 2.7777, 2.7777, 1000}});
  double rate = 0;
  ASSERT_TRUE(biz::KURSPOBIERZ(&rate, "JPY", day(2024, 1, 2), RateKind::Average));
  EXPECT_DOUBLE_EQ(rate, 0.0027777);
  rates({{"JPY", day(2024, 1, 2), 1, 1, 2, 3}});  // 2/3 = 0.666666666...
  ASSERT_TRUE(biz::KURSPOBIERZ(&rate, "JPY", day(2024, 1, 2), RateKind::Average));
  EXPECT_DOUBLE_EQ(rate, 0.66666667);
}

TEST_F(Rates, AnOpenRateTableIsLeftOpenAndWhereItWas) {
  ASSERT_TRUE(tables::ZEVAOPEN(biz::kRateTable, {}, "HP"));
  dbf::WorkArea& a = area(biz::kRateTable);
  ASSERT_TRUE(a.set_order(2).is_ok());
  ASSERT_TRUE(a.go_top().is_ok());
  const uint32_t at = a.recno();
  tables::work_areas().select(7);
  double rate = 0;
  EXPECT_TRUE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 5), RateKind::Average));
  EXPECT_TRUE(a.in_use());
  EXPECT_EQ(a.order_number(), 2);
  EXPECT_EQ(a.recno(), at);
  EXPECT_EQ(tables::work_areas().selected(), 7);
  tables::ZEVACLOSE(biz::kRateTable);
}

TEST_F(CurrencyTest, ZlotyAndNoCurrencyNeedNoRateTable) {
  std::filesystem::remove(host("KURSY.DBF"));
  struct Case {
    const char* code;
    double rate;
  } cases[] = {{"ZLS", 0.0001}, {"ZLN", 1.0}, {"", 1.0}, {"   ", 1.0}};
  for (const Case& c : cases) {
    double rate = 0;
    EXPECT_TRUE(biz::KURSPOBIERZ(&rate, c.code, day(2024, 1, 5), RateKind::Selling)) << c.code;
    EXPECT_EQ(rate, c.rate) << c.code;
  }
  EXPECT_FALSE(exists("KURSY.DBF"));
  EXPECT_FALSE(exists("KURS_KOD.NTX"));
  // A foreign currency without the table: the open's own message, then
  // no rate (1) and false; nothing is created.
  backend_->key(con::K_F12);
  backend_->key(con::K_ENTER);
  console_->bindings().bind(con::K_F12, xb::make_block([this](xb::Args) {
    screen_ = console_->screen_text();
    return Value();
  }));
  double rate = 0;
  EXPECT_FALSE(biz::KURSPOBIERZ(&rate, "EUR", day(2024, 1, 5), RateKind::Average));
  EXPECT_EQ(rate, 1);
  EXPECT_NE(screen_.find("Nie można otworzyć pliku \\DANE\\KURSY.DBF"), std::string::npos) << screen_;
  EXPECT_FALSE(exists("KURSY.DBF"));
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST(Conversions, KursKursExactAndRounded) {
  struct Case {
    Value amount, src, tgt, su, tu;
    double want;
  };
  const Value nil;
  const Case cases[] = {
      {Value(100), Value(4), Value(1), nil, nil, 400},
      {Value(100), Value(4.5), Value(4), Value(1), Value(1), 112.5},
      // Units: 100 units of a rate per 100 against a rate per 1.
      {Value(100), Value(4.1234), Value(1), Value(10), Value(1), 41.23},
      {Value(1000), Value(1), Value(4.3), nil, nil, 232.56},
      // Half a hundredth goes away from zero, in exact decimals.
      {Value(1.005), nil, nil, nil, nil, 1.01},
      {Value(-1.005), nil, nil, nil, nil, -1.01},
      {Value(0.125), Value(0.1), Value(1), nil, nil, 0.01},
      {Value(10.07), Value(3), Value(3), nil, nil, 10.07},
      // A zero divisor gives 0.
      {Value(100), Value(4), Value(0), nil, nil, 0},
      {Value(100), Value(4), Value(1), Value(0), nil, 0},
      // Large amounts keep every digit.
      {Value(12345678901.23), Value(4.3217), Value(1), nil, nil, 53354320507.45},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(biz::KURS_KURS(c.amount, c.src, c.tgt, c.su, c.tu), c.want) << c.amount.num_or(-1);
  }
  EXPECT_DOUBLE_EQ(biz::VALKURSKURS(Value(100), Value(4.5), Value(4), nil, nil), 112.5);
  EXPECT_DOUBLE_EQ(biz::VALKURSKURS(Value(1), Value(1), Value(3), nil, nil), 1.0 / 3);
  // A result beyond a document amount (N17.2) is an error, not a cut number.
  std::optional<xb::Error> e = xb::guarded([&] {
    biz::KURS_KURS(Value(99999999999999.0), Value(4.5), Value(1), Value(), Value());
  });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->gen_code, xb::kGenDataWidth);
  EXPECT_FALSE(biz::convert_exact(Value(-9999999999999.0), Value(2), Value(1), Value(), Value()).has_value());
  EXPECT_TRUE(biz::convert_exact(Value(9999999999999.0), Value(2), Value(1), Value(), Value()).has_value());
}

TEST_F(Rates, WalpoliczConvertsThroughZloty) {
  currencies({{"EUR", "Euro", "euro"}, {"USD", "Dolar USA", "dolar"}});
  struct Case {
    const char* from;
    double amount;
    const char* to;
    xb::Date date;
    bool ok;
    double result;
  };
  const Case cases[] = {
      {"EUR", 100, "EUR", day(2024, 1, 5), true, 100},
      {"EUR", 100, "ZLN", day(2024, 1, 5), true, 430},
      {"ZLN", 430, "EUR", day(2024, 1, 5), true, 100},
      {"USD", 100, "EUR", day(2024, 1, 5), true, 95.89},
      {"ZLS", 10000, "ZLN", day(1994, 12, 31), true, 1},
      // An empty date is today: the newest rates.
      {"EUR", 100, "ZLN", xb::Date{}, true, 440},
      // A code that is not a currency is refused before any rate is asked
      // for (no key is scripted: a dialog would end the test).
      {"XYZ", 100, "ZLN", day(2024, 1, 5), false, 0},
      {"ZLN", 100, "HUF", day(2024, 1, 5), false, 0},
  };
  for (const Case& c : cases) {
    double result = -1;
    EXPECT_EQ(biz::WALPOLICZ(c.from, c.amount, c.to, &result, c.date, RateKind::Average), c.ok) << c.from << c.to;
    EXPECT_DOUBLE_EQ(result, c.result) << c.from << c.to;
  }
}

TEST_F(Rates, DocumentValueInThePrintCurrency) {
  biz::WALWYDRUKU(Value("EUR"));
  bool found = false;
  // 100 at the document rate 4.40 in euro on a day the euro is 4.30.
  EXPECT_DOUBLE_EQ(biz::WARTDOKUMENTU(100, Value(4.40), day(2024, 1, 5), &found), 102.33);
  EXPECT_TRUE(found);
  biz::WALWYDRUKU(Value("ZLN"));
  EXPECT_DOUBLE_EQ(biz::WARTDOKUMENTU(100, Value(4.40), day(2024, 1, 5), &found), 440);
  EXPECT_TRUE(found);
}

TEST_F(CurrencyTest, DocumentDefaultAndPrintCurrency) {
  EXPECT_EQ(biz::WALDOKUMENTU(day(1994, 12, 31)), "ZLS");
  EXPECT_EQ(biz::WALDOKUMENTU(day(1995, 1, 1)), "ZLN");
  EXPECT_EQ(biz::WALDOKUMENTU(xb::Date{}), "ZLN");
  EXPECT_EQ(biz::WALDOMYSLNA(), "ZLN");
  Value rec = session::empty_set_record();
  rec.items()[20] = Value("EUR ");
  session::SETDRVRNEW(rec);
  EXPECT_EQ(biz::WALDOMYSLNA(), "EUR");
  // The print currency: the default on first use, then what was set.
  EXPECT_EQ(biz::WALWYDRUKU(), "EUR");
  EXPECT_EQ(biz::WALWYDRUKU(Value("USD")), "USD");
  EXPECT_EQ(biz::WALWYDRUKU(Value(5)), "USD");
  std::vector<Value> none;
  EXPECT_EQ(xb::routines::call(xb::rn::WALWYDRUKU, xb::Args(none.data(), 0)).str(), "USD");
  // Shown under the register menu line, ending two columns from the edge.
  const int menu_row = reg::set_menu_row(5);
  biz::DISPWALWYDRUKU();
  reg::set_menu_row(menu_row);
  EXPECT_EQ(console_->screen_row(6).substr(80 - 2 - 11, 11), "Waluta: USD");
  EXPECT_EQ(console_->screen_row(6).substr(78), "  ");
}

TEST_F(CurrencyTest, NamesAndEuroParity) {
  EXPECT_EQ(biz::NAZWAWALUTY("EUR"), "EUR");  // no currency table on disk
  EXPECT_EQ(biz::GETEUROP("EUR"), 0);
  currencies({{"EUR", "Euro", "euro", 1}, {"DEM", "Marka niemiecka", "marka", 0.51129188}});
  EXPECT_EQ(biz::NAZWAWALUTY("EUR"), "euro      ");
  EXPECT_EQ(biz::NAZWAWALUTY("DEM"), "marka     ");
  EXPECT_EQ(biz::NAZWAWALUTY("XYZ"), "XYZ");
  EXPECT_DOUBLE_EQ(biz::GETEUROP("DEM"), 0.51129188);
  EXPECT_EQ(biz::GETEUROP("XYZ"), 0);
  EXPECT_FALSE(area(biz::kCurrencyTable).in_use());
}

TEST_F(CurrencyTest, CurrencyList) {
  auto shown = [](const biz::CurrencyList& l) {
    std::string s;
    for (size_t i = 0; i < l.texts.size(); ++i) s += xb::cp852_to_utf8(l.texts[i]) + "=" + l.codes[i] + ";";
    return s + std::to_string(l.position);
  };
  // An empty currency table lists the two zloty rows only.
  currencies({});
  EXPECT_EQ(shown(biz::WALUTYLISTA(Value(), false)), "ZLS Stary złoty=ZLS;ZLN Nowy złoty=ZLN;2");
  EXPECT_EQ(shown(biz::WALUTYLISTA(Value("XYZ"), false)), "ZLS Stary złoty=ZLS;ZLN Nowy złoty=ZLN;XYZ ?=XYZ;2");
  currencies({{"EUR", "Euro", "euro"}, {"CHF", "Frank szwajcarski", "frank"}, {"ZLN", "Nowy złoty", "zł"}});
  EXPECT_EQ(shown(biz::WALUTYLISTA(Value("EUR"), false)),
            "CHF Frank szwajcarski=CHF;EUR Euro=EUR;ZLN Nowy złoty=ZLN;3");
  EXPECT_EQ(shown(biz::WALUTYLISTA(Value("EUR"), true)), "ZLS Stary złoty=ZLS;ZLN Nowy złoty=ZLN;EUR ?=EUR;2");
  Value rec = session::empty_set_record();
  rec.items()[20] = Value("CHF");
  session::SETDRVRNEW(rec);
  EXPECT_EQ(biz::WALUTYLISTA(Value(), false).position, 1);
  rec.items()[20] = Value("GBP");
  session::SETDRVRNEW(rec);
  EXPECT_EQ(biz::WALUTYLISTA(Value(), false).position, 1);
  std::vector<Value> args = {Value("USD"), Value(false)};
  Value r = xb::routines::call("WALUTYLISTA", xb::Args(args.data(), args.size()));
  ASSERT_EQ(r.items().size(), 3u);
  EXPECT_EQ(r.items()[1].items().back().str(), "USD");
  EXPECT_EQ(r.items()[2].num(), 1);
}

TEST_F(CurrencyTest, AmountInWordsOfACurrency) {
  currencies({{"EUR", "Euro", "euro"}, {"USD", "Dolar USA", "dolar USA"}});
  struct Case {
    double amount;
    Value code;
    const char* words;  // UTF-8
  };
  const Case cases[] = {
      {123.45, Value("ZLN"), "Słownie: sto dwadzieścia trzy złote czterdzieści pięć groszy"},
      {1, Value("ZLN"), "Słownie: jeden złoty zero groszy"},
      {0.01, Value("ZLN"), "Słownie: zero złotych jeden grosz"},
      {21.22, Value("ZLN"), "Słownie: dwadzieścia jeden złotych dwadzieścia dwa grosze"},
      {12.14, Value("ZLN"), "Słownie: dwanaście złotych czternaście groszy"},
      {1004.03, Value("ZLN"), "Słownie: jeden tysiąc cztery złote trzy grosze"},
      // A code beginning with ZLN, no code and a blank one: the zloty.
      {2, Value("ZLNX"), "Słownie: dwa złote zero groszy"},
      {2, Value(), "Słownie: dwa złote zero groszy"},
      {2, Value("   "), "Słownie: dwa złote zero groszy"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xb::cp852_to_utf8(biz::FORM_SLOWNIE(Value(c.amount), c.code, Value())), c.words) << c.amount;
  // Other currencies: the short name and the amount's words with its
  // hundredths over 100; a code not in the table stands for its name.
  EXPECT_EQ(biz::FORM_SLOWNIE(Value(100.5), Value("EUR"), Value()),
            xb::pl("Słownie euro: ") + biz::SLOWNIE(100.5));
  EXPECT_EQ(biz::FORM_SLOWNIE(Value(7), Value("USD"), Value("Kwota")), "Kwota dolar USA: " + biz::SLOWNIE(7));
  EXPECT_EQ(biz::FORM_SLOWNIE(Value(7), Value("CHF"), Value()), xb::pl("Słownie CHF: ") + biz::SLOWNIE(7));
  std::vector<Value> args = {Value(3), Value("ZLN"), Value("Razem")};
  EXPECT_EQ(xb::cp852_to_utf8(xb::routines::call("FORM_SLOWNIE", xb::Args(args.data(), args.size())).str()),
            "Razem: trzy złote zero groszy");
}

}  // namespace
}  // namespace biz_test
