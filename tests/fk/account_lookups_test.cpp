// Look-ups of account fields on real tables: contra accounts, invoice
// identifiers of the package (no scratch file left), the document header
// of a form and the account an entry starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "chart_check_fixture.h"
#include "fk/account_lookups.h"
#include "xbase/dates.h"

namespace fk {
namespace {

using xb::Value;

class LookupsTest : public fk_test::ChartFixture {
 protected:
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/DANE")) out.insert(e.path().filename());
    return out;
  }
};

TEST_F(LookupsTest, ContraAccounts) {
  ASSERT_TRUE(CREATE_KONP());
  complete({128});
  std::string field = "abc";
  set_var("MEMKONTP", Value(false));
  EXPECT_TRUE(K_PRZEC(field, "201"));
  EXPECT_EQ(field, "abc");

  set_var("MEMKONTP", Value(true));
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, std::string(13, ' '));
  EXPECT_EQ(last_alert(), "Brak kont przeciwstawnych.");
  areas_->close_all();

  append("KONTAP.DBF", {{{"KONTO", Value("2010000000000")}, {"KONTO1", Value("7000000000000")}},
                        {{"KONTO", Value("2020000000000")}, {"KONTO1", Value("8000000000000")}},
                        {{"KONTO", Value("2010000000000")}, {"KONTO1", Value("7010000000000")}}});
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  field = "abc";
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, "7010000000000");
  backend_->key(con::K_ESC);
  EXPECT_TRUE(K_PRZEC(field, "2010000000000"));
  EXPECT_EQ(field, std::string(13, ' '));
}

TEST_F(LookupsTest, InvoiceIdentifiersOfThePackage) {
  // The package's catalogue widths: amounts 17, deliveries 14.
  std::vector<dbf::FieldDef> widths = template_fields();
  for (dbf::FieldDef& d : widths) {
    if (d.name == "WARTOSC") d.len = 17;
    if (d.name == "DOSTAWA") d.len = 14;
  }
  std::filesystem::remove(host("FKWZOR.DBF"));
  make_table("FKWZOR.DBF", widths);
  ASSERT_TRUE(LOAD_DL_X(Value(), Value(kData)));
  ASSERT_TRUE(areas_->close(125).is_ok());
  ASSERT_TRUE(OPENPACZ(Value(), {}, {}, kData)) << ::testing::PrintToString(alerts_);  // created whole
  areas_->close_all();
  const Value day(xb::date_from_dtos("20240301"));  // no date to repair on the open
  append("PACZKA.DBF", {{{"FAKTURA", Value("F/2")}, {"DATA_K", day}}, {{"FAKTURA", Value("F/1")}, {"DATA_K", day}},
                        {{"FAKTURA", Value("")}, {"DATA_K", day}}, {{"FAKTURA", Value("F/2")}, {"DATA_K", day}}});
  ASSERT_TRUE(OPENPACZ(Value(), {}, {}, kData)) << ::testing::PrintToString(alerts_);
  std::string field;
  set_var("MEMFAK", Value(false));
  EXPECT_EQ(SZUKIDEN(field), "");
  set_var("MEMFAK", Value(true));
  dbf::WorkArea& package = *area_of("PACZKA");
  ASSERT_TRUE(package.go_to(3));
  const int order = package.order_number();
  const std::set<std::string> before = files();
  backend_->key(con::K_DOWN);
  backend_->key(con::K_ENTER);
  EXPECT_EQ(std::string(xb::rtrim(SZUKIDEN(field))), "F/2");
  EXPECT_EQ(std::string(xb::rtrim(field)), "F/2");
  EXPECT_EQ(files(), before) << "no scratch index or table";
  EXPECT_EQ(package.recno(), 3u);
  EXPECT_EQ(package.order_number(), order);
  backend_->key(con::K_ESC);
  EXPECT_EQ(SZUKIDEN(field), "");
}

TEST_F(LookupsTest, DocumentHeaderWithoutAHeaderTakesThePostingMonthsEnd) {
  struct Case {
    const char* start;
    const char* month;
    const char* day;
  } cases[] = {{"202401", "03", "20240331"}, {"202307", "08", "20240229"}, {"202307", "01", "20230731"}};
  for (const Case& c : cases) {
    set_var("MEMMC", Value(c.start));
    set_var("MEMMM", Value(c.month));
    std::vector<Value> form(3);
    EXPECT_TRUE(POB_NAG(form, "PK 1"));
    ASSERT_EQ(form.size(), 10u);
    EXPECT_EQ(xb::dtos(form[6].date()), c.day) << c.start << "/" << c.month;
    EXPECT_EQ(xb::dtos(form[8].date()), c.day);
    EXPECT_TRUE(form[7].is_nil());
  }
}

TEST_F(LookupsTest, AccountAnEntryStartsFrom) {
  register_accounts({{"1000000000000", "Kasa"}});
  open_all();
  select("KSO");
  EXPECT_EQ(WEZ_KONTO(Value("x")), "1000000000000");
  entry_form().fk_fun = "D";
  entry_form().active_name = "R_KONTO";
  entry_form().active_value = "2020";
  EXPECT_EQ(WEZ_KONTO(Value("x")), "2020");
  EXPECT_EQ(WEZ_KONTO(Value("")), "1000000000000");
  entry_form().fk_fun = "";
  EXPECT_EQ(WEZ_KONTO(Value("x")), "1000000000000");
}

}  // namespace
}  // namespace fk
