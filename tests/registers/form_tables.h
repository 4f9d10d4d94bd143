// What the form tests share: an indexed table made in a work area of the
// test, the callbacks the form engine calls with its arguments, and the
// field description of the form's assign operation.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "xbase/value.h"

namespace form_test {

// The two-pane tests' areas: the items' table and the headers'; and the key
// a test binds to take a capture.
inline constexpr int kItems = 10, kHeaders = 11;
inline constexpr int kCapture = -38;  // Alt+F9

// Table `name`.DBF in `dir`, open in `area` under its name, filled by
// `fill` and indexed on `key` (`name`.NTX).
template <class Fill>
void make_table(dbf::WorkAreas& areas, const zv_test::TempDir& dir, int area, const char* name,
                const std::vector<dbf::FieldDef>& fields, const char* key, Fill fill) {
  const std::string path = dir.file(std::string(name) + ".DBF");
  ASSERT_TRUE(dbf::Table::create(path, fields).is_ok());
  ASSERT_TRUE(areas.use(area, path, name, dbf::OpenMode{false, false}).is_ok());
  dbf::WorkArea& a = *areas.area(area);
  fill(a);
  dbf::IndexSpec spec;
  spec.file = dir.file(std::string(name) + ".NTX");
  spec.key = key;
  ASSERT_TRUE(a.create_order(spec).is_ok());
  ASSERT_TRUE(a.commit().is_ok());
}

// A block that runs `f` on its arguments and answers NIL.
inline xb::Value block_args(std::function<void(xb::Args)> f) {
  return xb::Value(xb::make_block([f](xb::Args a) {
    f(a);
    return xb::Value();
  }));
}

// A field of the assign operation: {value, show, write, label, picture,
// row offset, column, field}.
inline xb::Value field(int col, const char* name, const char* picture = "", int row = 0) {
  return xb::Value::array({xb::Value(), xb::Value(), xb::Value(), xb::Value(""),
                           *picture ? xb::Value(picture) : xb::Value(), xb::Value(row), xb::Value(col),
                           xb::Value(name)});
}

}  // namespace form_test
