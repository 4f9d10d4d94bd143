// ROZRACH over a real chart of accounts in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/accounts.h"
#include "xbase/memvar.h"

namespace fk {
namespace {

// The constructor builds DEFPLK in area 5 with 201 R, 202 Z, 300 Z and 30010 R, indexed on KONTO,
// and sets MEMSYNT to 3. The folder name carries the process id. The destructor closes the areas,
// deletes the folder and clears every memvar, so no setting reaches the next test.
class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest() {
    ntx::install_ntx();
    dir_ = std::filesystem::temp_directory_path() / ("fk_defplk_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::string path = (dir_ / "DEFPLK.DBF").string();
    std::vector<dbf::FieldDef> fields = {{"KONTO", 'C', 10, 0}, {"TYP_K", 'C', 1, 0}};
    EXPECT_TRUE(dbf::Table::create(path, fields));
    areas_.install();
    EXPECT_TRUE(areas_.use(5, path, "DEFPLK", dbf::OpenMode{}));
    dbf::WorkArea& a = *areas_.area(5);
    for (auto [konto, typ] : {std::pair{"201", "R"}, {"202", "Z"}, {"300", "Z"}, {"30010", "R"}}) {
      EXPECT_TRUE(a.append_blank());
      EXPECT_TRUE(a.put("KONTO", xb::Value(konto)));
      EXPECT_TRUE(a.put("TYP_K", xb::Value(typ)));
    }
    EXPECT_TRUE(a.commit());
    dbf::IndexSpec spec;
    spec.file = (dir_ / "DEFPLK.NTX").string();
    spec.key = "KONTO";
    EXPECT_TRUE(a.create_order(spec));
    xb::memvar::make_public("MEMSYNT") = xb::Value(3);
  }
  ~AccountsTest() override {
    areas_.close_all();
    std::filesystem::remove_all(dir_);
    xb::memvar::clear_all();
  }
  std::filesystem::path dir_;
  dbf::WorkAreas areas_;
};

TEST_F(AccountsTest, SettlementAccountFromNearestPrefix) {
  struct Case {
    const char* account;
    bool settlement;
  } cases[] = {
      {"201-01", true}, {"202-5", false}, {"300", false}, {"999-1", false}, {"1", false}, {"201", true},
  };
  // Every case starts from the top record. "201-01" is a settlement account through 201. "202-5"
  // and "300" are Z. "999-1" and "1" have no matching prefix.
  for (const Case& tc : cases) {
    ASSERT_TRUE(areas_.area(5)->go_top().is_ok());
    EXPECT_EQ(ROZRACH(tc.account), tc.settlement) << tc.account;
  }
  // The current record is tried first when it is a prefix.
  ASSERT_TRUE(areas_.area(5)->go_bottom().is_ok());  // 30010, R
  // 300, the shorter prefix, is Z. The answer is still true because the current record 30010, of
  // type R, is a prefix and is tried first.
  EXPECT_TRUE(ROZRACH("30010-7"));
}

TEST_F(AccountsTest, WithoutChartAnswersFalse) {
  // With no chart open the call answers false rather than failing.
  areas_.close_all();
  EXPECT_FALSE(ROZRACH("201-01"));
}

}  // namespace
}  // namespace fk
