// What the sales-side and goods-side dictionaries do to older tables: the
// fills of added fields, a field listed twice, a width that grows.
#include <map>

#include "dictionary_walk.h"
#include "tables/goods_dictionaries.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

class GoodsEdges : public DictionaryWalk {
 protected:
  void SetUp() override {
    DictionaryWalk::SetUp();
    tables::OPUM(true);
  }

  // Makes the fixture of `number` (the fields with a fill left out) with
  // the widths of `widths` changed, and records holding `values` (by field
  // name; other fields blank).
  void make(int number, const std::vector<FixtureField>& extra, const std::map<std::string, int>& widths,
            const std::vector<std::map<std::string, xb::Value>>& values) {
    tables::TableDesc d = *tables::ZEVAFILE(number);
    int narrowed = -1;
    std::vector<dbf::FieldDef> fields = fixture_fields(d, extra, &narrowed);
    if (narrowed >= 0) fields[size_t(narrowed)].len += 1;  // as listed
    for (dbf::FieldDef& f : fields)
      if (auto w = widths.find(f.name); w != widths.end()) f.len = uint16_t(w->second);
    std::vector<std::vector<xb::Value>> rows;
    for (const auto& r : values) {
      rows.emplace_back();
      for (const dbf::FieldDef& f : fields) {
        auto v = r.find(f.name);
        rows.back().push_back(v != r.end() ? v->second : fixture_value(f, 3));
      }
    }
    make_table(d.file, fields, rows);
  }

  int width_of(int area_no, const char* name) {
    dbf::WorkArea& a = area(area_no);
    return a.field(a.field_pos(name))->len();
  }
};

// Adding TIMEFIS gives "12:00" to the invoices that have a fiscal date and
// an empty text to the others.
TEST_F(GoodsEdges, TheFiscalTimeOfAddedInvoices) {
  const xb::Value fiscal(xb::make_date(2024, 3, 1));
  make(36, {{"DATAFAK", 'D', 8}, {"KLIENT", 'C', 15}}, {},
       {{{"DATAFIS", fiscal}}, {{"DATAFIS", xb::Value(xb::Date())}}, {{"DATAFIS", fiscal}}});
  ASSERT_TRUE(tables::ZEVAOPEN(36, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  const char* want[] = {"12:00", "     ", "12:00"};
  for (uint32_t r = 1; r <= 3; ++r) {
    ASSERT_TRUE(area(36).go_to(r).is_ok());
    EXPECT_EQ(field(36, "TIMEFIS").str_or(), want[r - 1]) << r;
  }
}

// UWAGI is listed 42 and later 30 wide: an older 30-wide field is widened
// to 42; the exact mode follows the later entry and keeps 30.
TEST_F(GoodsEdges, AFieldListedTwiceEndsAsWideAsTheWiderEntry) {
  make(36, {{"DATAFAK", 'D', 8}, {"KLIENT", 'C', 15}}, {{"UWAGI", 30}}, {{{"UWAGI", xb::Value(xb::pl("uwaga ŻÓŁĆ"))}}});
  ASSERT_TRUE(tables::ZEVAOPEN(36, {}, "P", nullptr, kData));
  EXPECT_EQ(width_of(36, "UWAGI"), 42);
  EXPECT_EQ(xb::rtrim(field(36, "UWAGI").str_or()), xb::pl("uwaga ŻÓŁĆ"));
  tables::DBCLOSEANY();
  tables::ERASECHECKED();
  ASSERT_TRUE(tables::ZEVAOPEN(36, {}, "PT", nullptr, kData));
  EXPECT_EQ(width_of(36, "UWAGI"), 30);
  tables::DBCLOSEANY();

  // RODZ of table 183: 1 and then 2 wide.
  make(183, {{"SWW", 'C', 6}, {"MAGW", 'C', 3}}, {{"RODZ", 1}}, {{{"RODZ", xb::Value("A")}}});
  ASSERT_TRUE(tables::ZEVAOPEN(183, {}, "P", nullptr, kData));
  EXPECT_EQ(width_of(183, "RODZ"), 2);
  EXPECT_EQ(field(183, "RODZ").str_or(), "A ");
}

// DOMYSLNY added to the VAT-rate table marks the rates equal to 23 when
// rounded to two decimals.
TEST_F(GoodsEdges, TheDefaultVatRateIsTheOneOf23) {
  make(75, {{"KOD", 'C', 2}}, {},
       {{{"PROCENT", xb::Value(23.0)}}, {{"PROCENT", xb::Value(22.999)}}, {{"PROCENT", xb::Value(8.0)}},
        {{"PROCENT", xb::Value(23.01)}}});
  ASSERT_TRUE(tables::ZEVAOPEN(75, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  const bool want[] = {true, true, false, false};
  for (uint32_t r = 1; r <= 4; ++r) {
    ASSERT_TRUE(area(75).go_to(r).is_ok());
    EXPECT_EQ(field(75, "DOMYSLNY").bool_or(), want[r - 1]) << r;
  }
}

}  // namespace
}  // namespace tables_test
