// The customer hint fields over a customers table KL.
#include <gtest/gtest.h>

#include "ui/customer_hints.h"
#include "ui/get_ext.h"
#include "ui/table_fixture.h"
#include "xbase/strfun.h"

namespace ui {
namespace {

using xb::Value;

// Builds a customers table KL in work area 5 with three records and one index each on KLIENT and
// MIASTO, leaves it on record 3 and selects area 2, so the hint routines must reach KL from
// another area. field() makes an ALERTGET field named KLIENT bound to a caller's Value, which
// DEFAULTKL fills.
class CustomerHintsTest : public testing::TableUiTest {
 protected:
  CustomerHintsTest() {
    const std::vector<dbf::FieldDef> fields = {{"KLIENT", 'C', 12, 0}, {"MIASTO", 'C', 10, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("KL.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(5, dir_.file("KL.DBF"), "KL", dbf::OpenMode{true, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(5);
    // Appended out of name order, so record 3 is Gamma while the KLIENT index puts Alfa first.
    for (auto [k, m] : {std::pair{"Beta", "Radom"}, {"Alfa", "Opole"}, {"Gamma", "Kielce"}}) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KLIENT", Value(k)).is_ok());
      EXPECT_TRUE(a.put("MIASTO", Value(m)).is_ok());
    }
    for (const char* key : {"KLIENT", "MIASTO"}) {
      dbf::IndexSpec spec;
      spec.file = dir_.file(std::string("KL") + key + ".NTX");
      spec.key = key;
      EXPECT_TRUE(a.create_order(spec).is_ok());
    }
    (void)a.set_order(1);
    (void)a.go_to(3);
    (void)areas_.select(2);
  }
  BGetPtr field(Value& place) {
    AlertGetSpec s;
    s.binding = con::ref_binding(place);
    s.name = "KLIENT";
    return ALERTGET(s);
  }
};

TEST_F(CustomerHintsTest, CurrentCustomerAndHintList) {
  Value klient(std::string(12, ' '));
  BGetPtr g = field(klient);
  EXPECT_TRUE(DEFAULTKL(*g, true));
  EXPECT_EQ(std::string(xb::alltrim(klient.str())), "Gamma");
  capture_on(con::K_F10);
  // F10 captures the hint list on screen, then Enter confirms its current line, which lands on
  // Gamma.
  for (int k : {con::K_F10, con::K_ENTER}) script().key(k);
  Value other(std::string(12, ' '));
  BGetPtr empty = field(other);
  EXPECT_TRUE(DEFAULTKL(*empty, false));
  EXPECT_EQ(std::string(xb::alltrim(other.str())), "Gamma");
  EXPECT_TRUE(shows("Klient       Miasto")) << snapshot();
  EXPECT_TRUE(shows("Gamma        Kielce")) << snapshot();
  EXPECT_EQ(areas_.selected(), 2);
}

}  // namespace
}  // namespace ui
