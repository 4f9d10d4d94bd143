/*
 * Tests CHKDUPLSTR, which finds a repeated column name in a DBF table, asks through MYALERT which
 * copy to drop and whether to keep the backup, and rebuilds the table with its memo. It returns 0
 * when done, 1 when cancelled and -1 on failure. The fixture creates KS.DBF with a memo column and
 * three records, deletes the second, closes it, then patches the header so the third column
 * repeats the first name. MYALERT is replaced by a lambda that records each message and answers
 * from answers_ in order. FaultyFs fails the nth rename or removal, so each step can be tested for
 * leaving the files whole.
 */
#include "frame/duplicate_columns.h"

#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "platform/fault_fs.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"

namespace frame {
namespace {

using xb::Value;

class DuplicateColumns : public frame_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    areas_.install();
    path_ = instal("KS.DBF");
    const std::vector<dbf::FieldDef> defs = {
        {"NAZWA", 'C', 6, 0}, {"KWOTA", 'N', 8, 2}, {"NAZWB", 'C', 6, 0}, {"OPIS", 'M', 10, 0}};
    ASSERT_TRUE(dbf::Table::create(path_, defs));
    ASSERT_TRUE(areas_.use(1, path_, "KS", dbf::OpenMode{false, false}));
    dbf::WorkArea& a = *areas_.area(1);
    // The two name columns get different text per record, so the test can tell whose data
    // survived, and each memo is far longer than the field width.
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(a.append_blank());
      ASSERT_TRUE(a.put(0, Value("old" + std::to_string(i))));
      ASSERT_TRUE(a.put(1, Value(i * 1.5)));
      ASSERT_TRUE(a.put(2, Value("new" + std::to_string(i))));
      ASSERT_TRUE(a.put(3, Value("memo " + std::string(600, char('a' + i)))));
    }
    ASSERT_TRUE(a.go_to(2));
    ASSERT_TRUE(a.delete_record());
    // The table is closed before its bytes are patched, so the header edit is not overwritten.
    ASSERT_TRUE(areas_.close(1));
    // The third column's descriptor (file offset 32 + 2 * 32) is renamed to
    // repeat the first one, as a damaged upgrade left it.
    std::string bytes = frame_test::slurp(path_);
    ASSERT_EQ(bytes.substr(96, 5), "NAZWB");
    // Byte 100 is 96 + 4, the fifth letter of the name, which turns NAZWB into NAZWA.
    bytes[100] = 'A';
    frame_test::spit(path_, bytes);
    answers_ = {};
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::arg(a, 0).str_or());
      // Once the list of answers runs out, every further question is answered 0.
      int answer = next_ < answers_.size() ? answers_[next_++] : 0;
      return Value(answer);
    });
  }

  dbf::WorkAreas areas_;
  std::string path_;
  std::vector<int> answers_;
  size_t next_ = 0;
};

TEST_F(DuplicateColumns, RepairKeepsRecordsMarksAndMemos) {
  answers_ = {1, 2};  // drop the first NAZWA (its data comes from the second); keep the backup
  EXPECT_EQ(CHKDUPLSTR(path_, true), 0);
  ASSERT_GE(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], xb::pl("W tabeli występuje duplikat kolumny: NAZWA;Wskaż, którą usunąć."));
  std::vector<dbf::FieldDef> defs;
  ASSERT_TRUE(dbf::Table::read_structure(path_, &defs));
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].name, "NAZWA");
  EXPECT_EQ(defs[1].name, "KWOTA");
  EXPECT_EQ(defs[2].name, "OPIS");
  EXPECT_TRUE(std::filesystem::exists(instal("KS.BAK")));
  EXPECT_FALSE(std::filesystem::exists(instal("tmpstr__.dbf")));
  ASSERT_TRUE(areas_.use(1, path_, "KS", dbf::OpenMode{false, false}));
  dbf::WorkArea& a = *areas_.area(1);
  // The deleted record is copied too, so there are still three records, and its deletion mark must
  // follow it.
  EXPECT_EQ(a.reccount(), 3u);
  for (uint32_t r = 1; r <= 3; ++r) {
    ASSERT_TRUE(a.go_to(r));
    Value name, memo;
    ASSERT_TRUE(a.get(0, name));
    ASSERT_TRUE(a.get(2, memo));
    // The surviving column is the old third one, so it holds "new" text padded with two blanks to
    // width 6.
    EXPECT_EQ(name.str(), "new" + std::to_string(r) + "  ");
    EXPECT_EQ(memo.str(), "memo " + std::string(600, char('a' + r)));
    EXPECT_EQ(a.deleted(), r == 2);
  }
}

TEST_F(DuplicateColumns, CancelLeavesTheTable) {
  std::string before = frame_test::slurp(path_);
  answers_ = {3};
  // Answer 3 cancels, which returns 1 and leaves the file byte for byte as it was.
  EXPECT_EQ(CHKDUPLSTR(path_, true), 1);
  EXPECT_EQ(frame_test::slurp(path_), before);
}

TEST_F(DuplicateColumns, AFailedRenameLeavesTheOriginalUnderItsName) {
  std::string before = frame_test::slurp(path_);
  std::string memo_before = frame_test::slurp(instal("KS.DBT"));
  ASSERT_FALSE(memo_before.empty());
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  // The renames: table and memo to their backups, work table and its memo into place.
  for (int n = 1; n <= 4; ++n) {
    faults.fail_nth(n, plat::FaultyFs::kRename);
    // The second answer, 1, asks for the backup to be deleted, which is why KS.BAK is absent after
    // the clean run.
    answers_ = {2, 1};
    next_ = 0;
    EXPECT_EQ(CHKDUPLSTR(path_, true), -1) << n;
    EXPECT_EQ(frame_test::slurp(path_), before) << n;
    EXPECT_EQ(frame_test::slurp(instal("KS.DBT")), memo_before) << n;
    EXPECT_FALSE(std::filesystem::exists(instal("tmpstr__.dbf"))) << n;
    EXPECT_FALSE(std::filesystem::exists(instal("KS.BAK"))) << n;
  }
  // Without a fault the same repair goes through.
  faults.fail_nth(0);
  answers_ = {2, 1};
  next_ = 0;
  EXPECT_EQ(CHKDUPLSTR(path_, true), 0);
  EXPECT_FALSE(std::filesystem::exists(instal("KS.BAK")));
}

// The user asked for the backup to go: a copy that stays is told, and only then.
TEST_F(DuplicateColumns, ABackupThatCannotBeDeletedIsTold) {
  const std::string table = frame_test::slurp(path_);
  const std::string memo = frame_test::slurp(instal("KS.DBT"));
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int told_times = 0;
  // Fails the 1st, 2nd and later removal in turn until a run in which no removal failed, and the
  // bound of 20 stops a loop that would never end. Each run restores the table and memo and clears
  // old backups first.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing removal " + std::to_string(n));
    ASSERT_LT(n, 20);
    for (const char* name : {"KS.BAK", "KS.TBK"}) std::filesystem::remove(instal(name));
    frame_test::spit(path_, table);
    frame_test::spit(instal("KS.DBT"), memo);
    faults.fail_nth(n, plat::FaultyFs::kRemove);
    answers_ = {2, 1};
    next_ = 0;
    alerts_.clear();
    EXPECT_EQ(CHKDUPLSTR(path_, true), 0);
    const bool fired = faults.fired();
    faults.fail_nth(0);
    // The message must appear exactly when a backup file survived.
    const bool told = !alerts_.empty() && alerts_.back() == xb::pl("Nie można usunąć kopii roboczej tabeli ") + instal("KS.BAK");
    const bool stayed = std::filesystem::exists(instal("KS.BAK")) || std::filesystem::exists(instal("KS.TBK"));
    EXPECT_EQ(told, stayed);
    told_times += told;
    if (!fired) break;
  }
  EXPECT_EQ(told_times, 2);  // the table's copy, then the memo's
}

}  // namespace
}  // namespace frame
