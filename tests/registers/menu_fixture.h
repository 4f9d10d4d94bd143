// Registers with a menu bar: KODY.DBF (20 records, indexed on KOD and on
// NAZWA) in area 1, the register "KO" over it (display, preparation and a
// one-key entry by callbacks), the station option on and the user's
// rights digit set by the test (USER_RIGHT(n) holds for a digit <= n).
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"
#include "register_fixture.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/menu_bar.h"
#include "registers/register_windows.h"
#include "xbase/args.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace reg::testing {

class MenuTest : public RegisterTest {
 protected:
  static constexpr int kCapture = -38;  // Alt+F9

  MenuTest() {
    numbered(20);
    dbf::IndexSpec by_name;
    by_name.file = dir_.file("KODYN.NTX");
    by_name.key = "NAZWA";
    EXPECT_TRUE(areas_.area(1)->create_order(by_name).is_ok());
    EXPECT_TRUE(areas_.area(1)->set_order(1).is_ok());
    EXPECT_TRUE(areas_.area(1)->go_top().is_ok());
    xb::memvar::make_public("FLAGMTEWID") = xb::Value(true);
    xb::routines::define("USER_RIGHT", [this](xb::Args a) {
      return xb::Value(xb::arg(a, 0).is_num() && digit_ <= int(xb::arg(a, 0).num()));
    });
    xb::routines::define("DS_KO", [this](xb::Args a) {
      const int row = int(xb::arg(a, 0).num_or(0));
      con().write_at(row, 2, field_text(*areas_.area(1), "KOD") + " " + field_text(*areas_.area(1), "NAZWA"));
      return xb::Value();
    });
    xb::routines::define("US_KO", [this](xb::Args) {
      ++prepared_;
      return xb::Value();
    });
    // The entry of a new or changed record: one key, Esc gives up.
    xb::routines::define("GT_KO", [this](xb::Args) {
      (void)con().read_key();
      return xb::Value();
    });
    reset_register_windows();
  }
  ~MenuTest() override { reset_register_windows(); }

  RegisterSpec spec() {
    RegisterSpec s;
    s.top = 3;
    s.left = 1;
    s.bottom = 12;
    s.right = 40;
    s.area = 1;
    s.name = "KO";
    return s;
  }
  // At every capture: the record, the screen and what `also` gives.
  void record(std::function<std::string()> also = {}) {
    con().bindings().bind(kCapture, xb::make_block([this, also](xb::Args) {
      seen_.push_back(std::to_string(areas_.area(1)->recno()) + (also ? " " + also() : std::string()));
      snapshots_.push_back(rows(0, con().screen_rows() - 1));
      return xb::Value();
    }));
  }
  std::string menu_line(size_t n) const { return snapshots_.at(n).at(0); }

  int digit_ = 4;
  int prepared_ = 0;
  std::vector<std::string> seen_;
};

}  // namespace reg::testing
