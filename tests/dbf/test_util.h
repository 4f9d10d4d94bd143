// Shared fixtures of the table-engine tests: a temporary folder per test
// and a small helper to make tables.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "xbase/settings.h"

#include "common/temp_dir.h"

namespace dbf::test {

using zv_test::TempDir;

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A fixture with a temporary folder and an installed set of work areas.
class DbfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    areas_.install();
    xb::settings().deleted = false;
  }
  void TearDown() override { areas_.close_all(); }

  // Creates `name` with `fields` and opens it in area 1 exclusively.
  WorkArea& make(const std::string& name, const std::vector<FieldDef>& fields, bool shared = false) {
    Status s = Table::create(dir_.file(name), fields);
    EXPECT_TRUE(s) << s.to_string();
    Status u = areas_.use(1, dir_.file(name), "", OpenMode{shared, false});
    EXPECT_TRUE(u) << u.to_string();
    return *areas_.area(1);
  }

  xb::SettingsScope settings_scope_;
  TempDir dir_;
  WorkAreas areas_;
};

#define ASSERT_OK(expr)                          \
  do {                                           \
    ::dbf::Status s_ = (expr);                   \
    ASSERT_TRUE(s_.is_ok()) << s_.to_string();   \
  } while (0)
#define EXPECT_OK(expr)                          \
  do {                                           \
    ::dbf::Status s_ = (expr);                   \
    EXPECT_TRUE(s_.is_ok()) << s_.to_string();   \
  } while (0)

}  // namespace dbf::test
