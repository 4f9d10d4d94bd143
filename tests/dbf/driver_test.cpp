// Drivers: a derived driver inherits every operation, overrides some with
// calls to its parent, sees the raw lock actions; the default is switched
// by name.
#include <gtest/gtest.h>

#include "dbf/driver.h"
#include "test_util.h"

namespace dbf::test {
namespace {

class RecordingDriver : public Driver {
 public:
  RecordingDriver(std::string name, Driver* parent, std::vector<std::string>* log)
      : Driver(std::move(name), parent), log_(log) {}
  Status raw_lock(WorkArea& area, int action, uint32_t recno) override {
    Status s = Driver::raw_lock(area, action, recno);
    log_->push_back(std::to_string(action) + ":" + std::to_string(recno) + (s ? "" : "!"));
    return s;
  }
  Status close(WorkArea& area) override {
    log_->push_back("close " + std::string(area.alias()));
    return Driver::close(area);
  }

 private:
  std::vector<std::string>* log_;
};

TEST_F(DbfTest, DerivedDriverSeesRawLockActions) {
  static std::vector<std::string> log;
  log.clear();
  DriverRegistry& known = drivers();
  if (!known.find("RECRDD")) {
    ASSERT_TRUE(known.add(std::make_unique<RecordingDriver>("RECRDD", known.find("DBFNTX"), &log)));
  }
  EXPECT_FALSE(known.add(std::make_unique<Driver>("recrdd")));  // name taken
  EXPECT_EQ(known.set_default("NOSUCH"), "");
  EXPECT_EQ(known.set_default("recrdd"), "DBFNTX");
  const std::vector<FieldDef> defs = {{"X", 'C', 2, 0}};
  ASSERT_OK(Table::create(dir_.file("t.dbf"), defs));
  ASSERT_OK(areas_.use(1, dir_.file("t.dbf"), "T", OpenMode{true, false}));
  EXPECT_EQ(known.set_default("DBFNTX"), "RECRDD");
  WorkArea& a = *areas_.area(1);
  EXPECT_EQ(a.driver()->name(), "RECRDD");
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.append_blank(true));
  ASSERT_OK(a.lock_record(1, false));
  ASSERT_OK(a.lock_file());
  ASSERT_OK(a.unlock());
  ASSERT_OK(areas_.close(1));
  const std::vector<std::string> want = {
      "7:0", "3:1", "8:0",  // append: append lock, new record's lock, append unlock
      "7:0", "3:2", "8:0",  // append keeping record 1
      "4:2", "3:1",         // lock record 1 alone: record 2 released
      "4:1", "1:0",         // file lock: record locks released first
      "2:0",                // unlock all
      "close T"};
  EXPECT_EQ(log, want);
  // A driver made from the plain one works on its own too.
  EXPECT_EQ(areas_.use(1, dir_.file("t.dbf"), "", OpenMode{}, "NOSUCH").gen_code(), xb::kGenArg);
}

}  // namespace
}  // namespace dbf::test
