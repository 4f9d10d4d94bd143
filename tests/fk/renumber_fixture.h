// Fixture of the renumbering tests: the FK table fixture with a year
// starting in January 2024, current month March, the renumbering routines
// registered and empty turnover tables completed by the catalogue.
#pragma once

#include "fk/fk_vars.h"
#include "fk/renumber.h"
#include "fk_fixture.h"
#include "tables/table_open.h"

namespace fk_test {

class RenumberFixture : public FkTablesTest {
 protected:
  void SetUp() override {
    FkTablesTest::SetUp();
    load_widths();
    fk::register_renumber();
    fk::set_var("MEMMC", xb::Value("202401"));
    fk::set_var("MEMMM", xb::Value("03"));
    fk::set_var("MEMDZDAT", xb::Value(false));
    ASSERT_TRUE(fk::CREATE_OM());
    ASSERT_TRUE(fk::CREATE_OR());
    // The catalogue adds fields the creation lists leave out.
    for (int n : {133, 134}) {
      ASSERT_TRUE(tables::ZEVAOPEN(n, {}, "P", nullptr, kData));
      ASSERT_TRUE(areas_->close(n).is_ok());
    }
  }
};

}  // namespace fk_test
