// The table functions through the routine registry, as the evaluator and
// the Parts' code call them.
#include <gtest/gtest.h>

#include "dbf/table_routines.h"
#include "platform/fault_fs.h"
#include "test_util.h"
#include "xbase/error.h"
#include "xbase/routines.h"

namespace dbf::test {
namespace {

xb::Value call(xb::RoutineName name, std::vector<xb::Value> args = {}) {
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

class RoutinesTest : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    register_table_routines();
  }
};

TEST_F(RoutinesTest, CreateUseAppendAndReadBack) {
  xb::Value st = xb::Value::array({xb::Value::array({"KONTO", "C", 13, 0}), xb::Value::array({"WARTOSC", "N", 17, 2})});
  std::string path = dir_.file("ks.dbf");
  ASSERT_TRUE(call("DBCREATE", {path, st}).boolean());
  // The extension is added and the name found whatever its case.
  ASSERT_TRUE(call("DBUSEAREA", {true, xb::Value(), dir_.file("KS"), "KS", false}).boolean());
  EXPECT_EQ(call("ALIAS").str(), "KS");
  EXPECT_EQ(call("SELECT", {"ks"}).num(), 1);
  EXPECT_EQ(call("FCOUNT").num(), 2);
  EXPECT_EQ(call("FIELDNAME", {2}).str(), "WARTOSC");
  EXPECT_EQ(call("FIELDPOS", {"wartosc"}).num(), 2);
  call("DBAPPEND");
  call("FIELDPUT", {2, xb::Value(12.5)});
  call("DBAPPEND");
  EXPECT_EQ(call("RECNO").num(), 2);
  EXPECT_EQ(call("LASTREC").num(), 2);
  call("DBGOTOP");
  EXPECT_EQ(call("FIELDGET", {2}).num(), 12.5);
  call("DBDELETE");
  EXPECT_TRUE(call("DELETED").boolean());
  call("DBSKIP", {5});
  EXPECT_TRUE(call("EOF").boolean());
  EXPECT_FALSE(call("FOUND").boolean());
  xb::Value s = call("DBSTRUCT");
  ASSERT_EQ(s.items().size(), 2u);
  EXPECT_EQ(s.items()[1].items()[2].num(), 17);
  EXPECT_EQ(call("RDDNAME").str(), "DBFNTX");
  call("DBCLOSEAREA");
  EXPECT_FALSE(call("USED").boolean());
  EXPECT_EQ(call("RECNO").num(), 0);
  EXPECT_TRUE(call("EOF").boolean());
}

TEST_F(RoutinesTest, FailuresReachTheErrorHandler) {
  std::optional<xb::Error> e = xb::guarded([] { call("DBGOTOP"); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->gen_code, xb::kGenNoTable);
  const std::vector<FieldDef> defs = {{"N", 'N', 3, 0}};
  ASSERT_OK(Table::create(dir_.file("n.dbf"), defs));
  ASSERT_OK(areas_.use(1, dir_.file("n.dbf"), "", OpenMode{}));
  call("DBAPPEND");
  e = xb::guarded([] { call("FIELDPUT", {1, xb::Value(1000)}); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->gen_code, xb::kGenDataWidth);
  EXPECT_EQ(e->operation, "FIELDPUT");
}

// Records appended to two exclusive tables wait in memory; the close of
// every table fails to write the first table's records: DBCLOSEALL closes
// both tables all the same and raises the failure once, as its own.
TEST_F(RoutinesTest, CloseAllRaisesAFailedWriteAfterClosingEveryTable) {
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);  // before the files are opened
  const std::vector<FieldDef> defs = {{"KONTO", 'C', 10, 0}};
  for (int n : {1, 2}) {
    const std::string name = dir_.file("t" + std::to_string(n) + ".dbf");
    ASSERT_OK(Table::create(name, defs));
    ASSERT_OK(areas_.use(n, name, "", OpenMode{}));
    ASSERT_OK(areas_.area(n)->append_blank());
    ASSERT_OK(areas_.area(n)->put("KONTO", xb::Value("K" + std::to_string(n))));
  }
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  std::vector<xb::Error> raised;
  {
    xb::ScopedErrorHandler h([&](xb::Error& e) {
      raised.push_back(e);
      return xb::ErrorAnswer{};
    });
    call("DBCLOSEALL");
  }
  EXPECT_TRUE(faults.fired());
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].operation, "DBCLOSEALL");
  EXPECT_EQ(raised[0].gen_code, xb::kGenWrite);
  EXPECT_FALSE(areas_.area(1)->in_use());
  EXPECT_FALSE(areas_.area(2)->in_use());
  // The table whose write went through has its record.
  ASSERT_OK(areas_.use(1, dir_.file("t2.dbf"), "", OpenMode{}));
  EXPECT_EQ(areas_.area(1)->reccount(), 1u);
  areas_.close_all();
}

}  // namespace
}  // namespace dbf::test
