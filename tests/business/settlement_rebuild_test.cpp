// The id table rebuilt from the documents: the result, the check, the
// archive installation, and a rebuild killed at every step of its swap.
#include <algorithm>
#include <filesystem>

#include "dbf/intent.h"
#include "settlement_fixture.h"

namespace settlement_test {
namespace {

class SettlementRebuild : public SettlementTest {
 protected:
  // Three documents with ids 1-3 through DO_NEW, then two more whose ids
  // the id table lost (4 and 5 freed again), and a freed id 9 that no
  // document carries left in the id table as a live record.
  void documents_and_a_damaged_id_table() {
    ASSERT_TRUE(open_shared(64));
    tables::ZEVACLOSE(64);
    ASSERT_TRUE(open_shared(65));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(biz::DO_NEW());
    ASSERT_TRUE(biz::DELIDOBR(id(0, 0, 0, 0, 4)));
    ASSERT_TRUE(biz::DELIDOBR(id(0, 0, 0, 0, 5)));
    ASSERT_TRUE(open_shared(64));
    ASSERT_TRUE(area(64).append_blank().is_ok());
    ASSERT_TRUE(area(64).put_raw(area(64).field_pos("DOKID"), id(0, 0, 0, 0, 9)).is_ok());
    ASSERT_TRUE(area(64).commit().is_ok());
    tables::DBCLOSEANY();
  }
  std::vector<std::string> live_ids() {
    EXPECT_TRUE(open_shared(64));
    std::vector<std::string> out;
    dbf::WorkArea& a = area(64);
    for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1))
      if (!a.deleted()) out.emplace_back(a.field_raw(a.field_pos("DOKID")));
    tables::DBCLOSEANY();
    return out;
  }
  const std::vector<std::string> kOld = {id(0, 0, 0, 0, 1), id(0, 0, 0, 0, 2), id(0, 0, 0, 0, 3), id(0, 0, 0, 0, 9)};
  const std::vector<std::string> kNew = {id(0, 0, 0, 0, 1), id(0, 0, 0, 0, 2), id(0, 0, 0, 0, 3), id(0, 0, 0, 0, 4),
                                         id(0, 0, 0, 0, 5)};
};

TEST_F(SettlementRebuild, HoldsExactlyTheDocumentsIds) {
  documents_and_a_damaged_id_table();
  EXPECT_EQ(live_ids(), kOld);
  EXPECT_FALSE(biz::OBSPRCHECKID());
  EXPECT_EQ(biz::REBUILDID(true), 0);
  EXPECT_EQ(live_ids(), kNew);
  EXPECT_TRUE(biz::OBSPRCHECKID());
  EXPECT_FALSE(area(64).in_use());
  // The next id follows the documents' highest.
  ASSERT_TRUE(open_shared(65));
  ASSERT_TRUE(biz::DO_NEW());
  EXPECT_EQ(std::string(area(65).field_raw(area(65).field_pos("DOKID"))), id(0, 0, 0, 0, 6));
}

TEST_F(SettlementRebuild, NothingOnAnArchiveInstallation) {
  documents_and_a_damaged_id_table();
  std::filesystem::create_directories(root_ + "/QZ/INSTAL");
  make_table("../QZ/INSTAL/ARCDEF.DBF", {{"X", 'C', 1, 0}});
  ASSERT_TRUE(biz::ISARC());
  EXPECT_EQ(biz::REBUILDID(true), 1);
  EXPECT_EQ(live_ids(), kOld);
  EXPECT_FALSE(biz::OBSPRCHECKID()) << "ids 4 and 5 are missing";
}

// Killed at each step: the next open finds the old ids or the new ones,
// never fewer.
TEST_F(SettlementRebuild, KilledAtEveryStepLeavesOldOrNew) {
  bool reached_the_end = false;
  for (int step = 1; step <= 12 && !reached_the_end; ++step) {
    SCOPED_TRACE(step);
    fresh_folder();
    documents_and_a_damaged_id_table();
    pid_t p = zv_test::spawn([&] {
      dbf::crash_at_step_for_test(step);
      return biz::REBUILDID(false);
    });
    const int code = zv_test::join(p);
    if (step == 1) {
      EXPECT_EQ(code, dbf::kCrashExitCode) << "the rebuild swaps its file in";
    }
    reached_the_end = code != dbf::kCrashExitCode;
    const std::vector<std::string> now = live_ids();
    EXPECT_TRUE(now == kOld || now == kNew) << now.size();
  }
  EXPECT_TRUE(reached_the_end);
}

}  // namespace
}  // namespace settlement_test
