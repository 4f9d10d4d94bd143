// FK routines called by name with the arguments the family's modules give:
// the account layout of the parameter printout, the cost circle's verdict
// and the framed window with its shadow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fk/accounts/group_dialogs.h"
#include "fk/settings/parameter_screens.h"
#include "fk/shell/named_routines.h"
#include "maintenance_fixture.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using xb::Value;

class NamedRoutinesTest : public fk_test::MaintenanceFixture {
 protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    register_named_routines();
  }
  static Value call(xb::RoutineName name, std::vector<Value> args) {
    return xb::routines::call(name, xb::Args(args.data(), args.size()));
  }
};

TEST_F(NamedRoutinesTest, PrintoutLayoutAndCostCircle) {
  struct Case {
    const char* routine;
    std::vector<Value> args;
    Value want;
  };
  const std::vector<Case> cases = {
      {"FORMA_KONTA", {Value("X"), Value(3), Value(5), Value(13), Value(13), Value(13)}, Value("XXX-XX-XXXXXXXX")},
      {"FORMA_KONTA", {Value("X"), Value(3), Value(3), Value(3), Value(3), Value(3)}, Value("XXX")},
      {"SYG_KON", {Value(120.5), Value(120.5), Value(120.5), Value(false), Value("PK 1")}, Value(true)},
      {"SYG_KON", {Value(120.5), Value(120.4), Value(120.5), Value(false), Value("PK 1")}, Value(false)},
  };
  for (const Case& c : cases) {
    const Value got = call(xb::RoutineName::held(c.routine), c.args);
    EXPECT_EQ(got.is_str() ? got.str() : got.bool_or(false) ? "T" : "F",
              c.want.is_str() ? c.want.str() : c.want.bool_or(false) ? "T" : "F")
        << c.routine;
  }
  // ST_KONTR: the five levels in three characters each, trimmed.
  EXPECT_EQ(call("ST_KONTR", {Value(8), Value(5), Value(3), Value(0), Value(0)}).str_or(), "8  5  3  0  0");
}

TEST_F(NamedRoutinesTest, FramedWindowWithAShadow) {
  const Value saved = call("OKNO_CIEN", {Value("Okno"), Value(5), Value(10), Value(9), Value(30), Value(1)});
  EXPECT_TRUE(saved.is_object());
  std::string top = "┌";
  for (int i = 0; i < 19; ++i) top += "─";
  EXPECT_EQ(screen_row(5, 10), top + "┐");
  EXPECT_EQ(screen_row(6, 10).find("Okno"), std::string("│       ").size());
  EXPECT_EQ(screen_row(9, 10).rfind("└", 0), 0u);
}

// The cells of the cost-sheet header grid as their entries show and keep
// them, and the document look-up that accepts every lower bound.
TEST_F(NamedRoutinesTest, HeaderGridCellsAndTheDocumentBound) {
  register_parameter_screens();
  register_group_dialogs();
  Value grid = Value::array({Value::array({Value("501"), Value("")}), Value::array({Value("6"), Value("   ")})});
  struct Case {
    const char* routine;
    std::vector<Value> args;
    const char* answer;
  } cases[] = {
      {"WH_NK", {grid, Value(1), Value(1)}, "501"}, {"WH_NK", {grid, Value(1), Value(2)}, "   "},
      {"WH_NK", {grid, Value(2), Value(1)}, "6  "}, {"WH_NK", {grid, Value(3), Value(1)}, "   "},
      {"OK_NK", {grid, Value(1), Value(2), Value("520")}, "T"}, {"WH_NK", {grid, Value(1), Value(2)}, "520"},
      {"OK_NK", {grid, Value(2), Value(9), Value("520")}, "F"}, {"OBR_DOW", {Value("PK 17")}, "T"},
      {"OBR_DOW", {}, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const Value got = call(xb::RoutineName::held(c.routine), c.args);
    EXPECT_EQ(got.is_str() ? got.str() : got.bool_or(false) ? "T" : "F", c.answer);
  }
  EXPECT_EQ(grid.items()[0].items()[1].str_or(), "520");
  EXPECT_EQ(grid.items()[1].items().size(), 2u);
}

}  // namespace
}  // namespace fk
