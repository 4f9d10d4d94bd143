// Fixture of the currency tests: the table-layer fixture (temporary
// installation root, data folder "\DANE\" that every folder class resolves
// to, work areas, headless console) with the toolkit's real message boxes,
// the business routines registered, and the currency and rate tables
// written as plain DBF files by the test (the open builds their indexes
// from the catalogue).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "business/currency/currency.h"
#include "business/register_business.h"
#include "frame/register_values.h"
#include "session/data_set.h"
#include "tables/table_fixture.h"
#include "ui/colors.h"
#include "ui/register_ui.h"
#include "xbase/dates.h"

namespace biz_test {

using xb::Value;

inline xb::Date day(int y, int m, int d) { return xb::make_date(y, m, d); }

class CurrencyTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    ui::register_ui();  // the real MYALERT instead of the table tests' double
    frame::register_frame_values();
    biz::register_business();
    ui::color_slots() = ui::default_color_slots();
    ui::build_color_variables();
    xb::routines::define("SETDRVRPATH", [](xb::Args) -> Value { return Value(kData); });
    session::SETDRVRNEW(session::empty_set_record());
    biz::reset_print_currency();
  }
  void TearDown() override {
    biz::reset_print_currency();
    TablesTest::TearDown();
  }

  struct Rate {
    const char* code;
    xb::Date date;
    double buying, selling, average;
    int unit;
    const char* table = "";
  };
  // KURSY.DBF with `rows`, in this order (its indexes are built anew by
  // the next open).
  void rates(const std::vector<Rate>& rows) {
    for (const char* f : {"KURSY.DBF", "KURS_KOD.NTX", "KURS_DAT.NTX"}) std::filesystem::remove(host(f));
    std::vector<std::vector<Value>> r;
    for (const Rate& x : rows)
      r.push_back({Value(x.code), Value(x.date), Value(x.table), Value(x.buying), Value(x.selling),
                   Value(x.average), Value(x.unit)});
    make_table("KURSY.DBF",
               {{"WALUTA", 'C', 3, 0},
                {"DATA", 'D', 8, 0},
                {"TABELA_KUR", 'C', 5, 0},
                {"KURS_ZAKUP", 'N', 11, 4},
                {"KURS_SPRZE", 'N', 11, 4},
                {"KURS_SRED", 'N', 11, 4},
                {"JEDNOSTKA", 'N', 5, 0}},
               r);
  }
  // WALUTY.DBF with {code, name, short name, euro parity} rows.
  struct Currency {
    const char* code;
    const char* name;
    const char* short_name;
    double euro = 0;
  };
  void currencies(const std::vector<Currency>& rows) {
    for (const char* f : {"WALUTY.DBF", "WALUTY.NTX"}) std::filesystem::remove(host(f));
    std::vector<std::vector<Value>> r;
    for (const Currency& c : rows)
      r.push_back({Value(c.code), Value(xb::pl(c.name)), Value(xb::pl(c.short_name)), Value(""), Value(0),
                   Value(xb::Date{}), Value(c.euro), Value("P"), Value(1)});
    make_table("WALUTY.DBF",
               {{"WALUTA", 'C', 3, 0},
                {"NAZWA", 'C', 20, 0},
                {"SKROT", 'C', 10, 0},
                {"KRAJ", 'C', 20, 0},
                {"KURS", 'N', 11, 4},
                {"DATA", 'D', 8, 0},
                {"P_EURO", 'N', 16, 8},
                {"TYP_WAL", 'C', 1, 0},
                {"JEDNOSTKA", 'N', 5, 0}},
               r);
  }

  std::string screen_;  // a capture of the screen (UTF-8)

  // The records of KURSY.DBF as "CODE yyyymmdd table buy sell avg unit".
  std::vector<std::string> rate_rows() {
    std::vector<std::string> out;
    EXPECT_TRUE(areas_->use(901, host("KURSY.DBF"), "READ", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_->area(901);
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      EXPECT_TRUE(a.go_to(r).is_ok());
      std::string line;
      for (int f = 0; f < a.fcount(); ++f) line += (f ? "|" : "") + std::string(a.field_raw(f));
      out.push_back(line);
    }
    EXPECT_TRUE(areas_->close(901).is_ok());
    return out;
  }
};

}  // namespace biz_test
