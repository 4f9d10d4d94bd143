// Register framework tests: the toolkit's table fixture (headless console,
// KODY.DBF in area 1) with the register routines registered and the user's
// rights answered by the test (granted levels).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "registers/dictionaries.h"
#include "registers/register_registers.h"
#include "registers/register_stack.h"
#include "ui/table_fixture.h"
#include "xbase/routines.h"

namespace reg::testing {

class RegisterTest : public ui::testing::TableUiTest {
 protected:
  RegisterTest() {
    register_registers();
    xb::routines::define("USER_RIGHT", [this](xb::Args a) {
      const xb::Value level = xb::arg(a, 0);
      return xb::Value(level.is_num() && granted_.count(int(level.num())) > 0);
    });
    EWGRCLEAR();
    CLEARPOWROT();
    set_label_width(0);
    set_register_open(false);
    SETNFORM(false);
  }
  ~RegisterTest() override {
    EWGRCLEAR();
    CLEARPOWROT();
    set_label_width(0);
    set_register_open(false);
  }

  static xb::Value block(std::function<xb::Value()> f) {
    return xb::Value(xb::make_block([f](xb::Args) { return f(); }));
  }
  static xb::Value nothing() {
    return block([] { return xb::Value(); });
  }

  std::set<int> granted_ = {1, 2, 3, 4, 5};
};

}  // namespace reg::testing
