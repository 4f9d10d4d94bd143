// The module identity texts (get/set by type) and the menu position rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/module_identity.h"
#include "xbase/routines.h"

namespace {

using xb::Value;

// Passes the vector's elements and count as the routine's arguments.
Value call(xb::RoutineName name, std::vector<Value>& args) {
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

TEST(ModuleIdentity, ATextIsStoredAnythingElseIgnored) {
  frame::register_module_identity();
  // Reset first so texts stored by other tests cannot change the empty answers; each routine
  // answers an empty text while unset, stores and returns a text argument, and keeps FK when given
  // a number, logical, nil or array.
  frame::identity_reset();
  static constexpr xb::RoutineName kNames[] = {"GCFGNS", "GCFGNSS", "GCFGNSSS", "GCFGNSSSS", "GCFGINTERNAL",
                                                "GCFGDATETIME"};
  for (xb::RoutineName name : kNames) {
    std::vector<Value> none;
    EXPECT_EQ(call(name, none).str(), "") << name.text();
    std::vector<Value> fk = {Value("FK")};
    EXPECT_EQ(call(name, fk).str(), "FK") << name.text();
    for (Value other : {Value(12), Value(true), Value(), Value::array()}) {
      std::vector<Value> a = {other};
      EXPECT_EQ(call(name, a).str(), "FK") << name.text();
    }
  }
  std::vector<Value> none;
  // The two library routines answer fixed texts, whatever was stored above.
  EXPECT_EQ(call("GCFGLIBINTERNAL", none).str(), "860.001");
  EXPECT_EQ(call("GCFGLIBDATETIME", none).str(), "23.05.16 07:59");
  frame::identity_reset();
}

TEST(ModuleIdentity, MenuPositions) {
  struct Case {
    int row, col, level, want_row, want_col;
  } cases[] = {{3, 2, -1, 3, 2}, {10, 40, -1, 3, 2}, {3, 2, 0, 4, 12}, {4, 12, 2, 7, 22}};
  for (const Case& c : cases) {
    int row = c.row, col = c.col;
    frame::MENUDATA(row, col, c.level);
    EXPECT_EQ(row, c.want_row) << c.row << "," << c.col << " level " << c.level;
    EXPECT_EQ(col, c.want_col) << c.row << "," << c.col << " level " << c.level;
  }
  // Eight items (one empty, not counted), the longest 20 characters.
  Value items = Value::array();
  for (int i = 0; i < 7; ++i) items.items().push_back(Value(std::string(size_t(10 + i), 'x')));
  items.items().push_back(Value(std::string(20, 'y')));
  items.items().push_back(Value(""));
  int row = 20, col = 70;
  // With 8 counted items, the longest 20 wide, 20,70 does not fit a 25 by 80 screen, so the menu
  // moves to row 25-8-3=14 and column 80-20-3=57; at 3,2 it fits and stays.
  frame::CHECKMENUPOS(row, col, items, 25, 80);
  EXPECT_EQ(row, 25 - 8 - 3);
  EXPECT_EQ(col, 80 - 20 - 3);
  row = 3, col = 2;
  frame::CHECKMENUPOS(row, col, items, 25, 80);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 2);
}

}  // namespace
