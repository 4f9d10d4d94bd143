// Fixture of the FK data-layer tests: the table-layer fixture (temporary
// installation root, data folder "\DANE\", work areas, headless console,
// scripted message boxes) with the FK table routines registered, the
// year's folders resolved by a data-set double ("09_FIN" to "\ARCH\",
// every other key to "\DANE\") and a width template written by the test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "tables/table_fixture.h"
#include "ui/progress.h"

namespace fk_test {

class FkTablesTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    std::filesystem::create_directory(root_ + "/ARCH");
    fk::register_fk_tables();
    fk::register_fk_open();
    xb::routines::define("SETDRVRPATH", [](xb::Args a) -> xb::Value {
      return xb::arg(a, 0).str_or() == "09_FIN" ? "\\ARCH\\" : "\\DANE\\";
    });
    ui::register_progress();
  }

  // The template of a year: account 13 wide, amounts N15.2; without
  // KONTO4 when `konto4` is false.
  static std::vector<dbf::FieldDef> template_fields(bool konto4 = true) {
    std::vector<dbf::FieldDef> f = {{"NRDOW", 'C', 10, 0},  {"FAKTURA", 'C', 14, 0}, {"DOSTAWA", 'C', 12, 0},
                                    {"KONTO", 'C', 13, 0},  {"KONTO5", 'C', 11, 0},  {"NRKODU", 'C', 5, 0},
                                    {"NAZWA", 'C', 40, 0},  {"TRESC", 'C', 30, 0},   {"BOWN", 'N', 17, 2},
                                    {"DANE", 'C', 60, 0},   {"WARTOSC", 'N', 15, 2}, {"NRPK", 'C', 6, 0},
                                    {"STR", 'C', 1, 0},     {"RRMM", 'C', 6, 0},     {"MM", 'C', 2, 0},
                                    {"TRANS", 'C', 1, 0},   {"ZBIOR", 'C', 8, 0},    {"ROZ", 'C', 3, 0}};
    if (konto4) f.insert(f.begin() + 4, {"KONTO4", 'C', 12, 0});
    return f;
  }

  // Writes the template into the data folder and loads the widths from it.
  void load_widths(bool konto4 = true) {
    make_table("FKWZOR.DBF", template_fields(konto4));
    ASSERT_TRUE(fk::LOAD_DL_X(xb::Value(), xb::Value(kData)));
    ASSERT_TRUE(areas_->close(125).is_ok());
  }

  // A copy of the data folder, and the folder put back from one.
  void save_data(const std::string& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(root_ + "/DANE", to);
  }
  void restore_data(const std::string& from) {
    std::filesystem::remove_all(root_ + "/DANE");
    std::filesystem::copy(from, root_ + "/DANE");
  }

  static std::string shape(const std::vector<dbf::FieldDef>& fs) {
    std::string s;
    for (const dbf::FieldDef& f : fs)
      s += f.name + " " + f.type + std::to_string(f.len) + (f.dec ? "." + std::to_string(f.dec) : "") + ";";
    return s;
  }
  double num(const char* var) {
    const xb::Value* v = xb::memvar::find(var);
    return v ? v->num_or(-1) : -1;
  }
};

}  // namespace fk_test
