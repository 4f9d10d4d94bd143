// Toolkit tests over a real table: a headless console with the toolkit and
// the table routines registered, a temporary folder and KODY.DBF (KOD C 5,
// NAZWA C 12) indexed on KOD, open in area 1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/test_util.h"
#include "dbf/work_areas.h"
#include "ui/ui_fixture.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/settings.h"

namespace ui::testing {

class TableUiTest : public UiTest {
 protected:
  TableUiTest() {
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    dbf::register_table_routines();
    ntx::install_ntx();
    areas_.install();
    xb::settings().deleted = false;
  }
  ~TableUiTest() override { areas_.close_all(); }

  // KODY.DBF with the given (code, name) records, indexed on `key`.
  dbf::WorkArea& table(const std::vector<std::pair<std::string, std::string>>& rows, const char* key = "KOD") {
    const std::vector<dbf::FieldDef> fields = {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 12, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("KODY.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(1, dir_.file("KODY.DBF"), "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(1);
    for (const auto& [kod, nazwa] : rows) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KOD", xb::Value(kod)).is_ok());
      EXPECT_TRUE(a.put("NAZWA", xb::Value(nazwa)).is_ok());
    }
    dbf::IndexSpec spec;
    spec.file = dir_.file("KODY.NTX");
    spec.key = key;
    std::unique_ptr<dbf::Order> o;
    EXPECT_TRUE(a.driver()->create_order(a, spec, &o).is_ok());
    a.add_order(std::move(o));
    EXPECT_TRUE(a.set_order(1).is_ok());
    EXPECT_TRUE(a.go_top().is_ok());
    return a;
  }
  // n records with codes "00001".. and names "Nazwa 1"..
  dbf::WorkArea& numbered(int n, const char* key = "KOD") {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 1; i <= n; ++i) {
      std::string kod = std::to_string(i);
      kod.insert(0, kod.size() < 5 ? 5 - kod.size() : 0, '0');
      rows.push_back({kod, "Nazwa " + std::to_string(i)});
    }
    return table(rows, key);
  }
  static std::string field_text(dbf::WorkArea& a, const char* name) {
    xb::Value v;
    (void)a.get(name, v);
    return v.str_or();
  }
  void keys(const std::vector<int>& codes) {
    for (int k : codes) script().key(k);
  }
  void type(const std::string& ascii) {
    for (char ch : ascii) script().key(static_cast<unsigned char>(ch));
  }

  dbf::test::TempDir dir_;
  dbf::WorkAreas areas_;
  xb::SettingsScope settings_scope_;
};

}  // namespace ui::testing
