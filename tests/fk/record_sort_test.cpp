// The bounded-memory record sort: the same order as an in-memory sort
// whatever the number of runs, nothing left in the folder, a failed
// scratch write reported.
#include "fk/maintenance/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/temp_dir.h"
#include "platform/fault_fs.h"

namespace fk {
namespace {

// 12-byte records: an 8-byte key (few distinct values, so ties are many)
// and the arrival number, which must come out in order within a key.
std::vector<std::string> records(size_t n) {
  std::mt19937 rng(7);
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) {
    char r[12];
    std::snprintf(r, 9, "K%07u", unsigned(rng() % 50));
    const uint32_t at = uint32_t(i);
    std::memcpy(r + 8, &at, 4);
    v.emplace_back(r, 12);
  }
  return v;
}

TEST(RecordSort, SameOrderInMemoryAndInRuns) {
  zv_test::TempDir dir;
  const std::vector<std::string> in = records(5000);
  std::vector<std::string> want = in;
  std::stable_sort(want.begin(), want.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 8, b, 0, 8) < 0; });
  struct Case {
    size_t memory;
    size_t runs;
  } cases[] = {{1 << 20, 0}, {4096, 20}, {64, 1250}};
  for (const Case& c : cases) {
    RecordSort sort(dir.path(), 12, 8, c.memory);
    for (const std::string& r : in) ASSERT_TRUE(sort.add(r.data()));
    ASSERT_TRUE(sort.finish());
    EXPECT_EQ(sort.runs(), c.runs) << c.memory;
    std::vector<std::string> got;
    const char* rec = nullptr;
    while (sort.next(&rec)) got.emplace_back(rec, 12);
    EXPECT_TRUE(sort.status()) << sort.status().to_string();
    EXPECT_EQ(got, want) << c.memory;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  RecordSort empty(dir.path(), 12, 8, 64);
  ASSERT_TRUE(empty.finish());
  const char* rec = nullptr;
  EXPECT_FALSE(empty.next(&rec));
}

TEST(RecordSort, FailedScratchWriteStopsTheSort) {
  zv_test::TempDir dir;
  plat::FaultyFs faults;
  plat::ScopedFs scoped(faults);
  faults.fail_nth(2, plat::FaultyFs::kWrite);
  RecordSort sort(dir.path(), 12, 8, 64);
  dbf::Status s;
  for (const std::string& r : records(100))
    if (s = sort.add(r.data()); !s) break;
  if (s) s = sort.finish();
  EXPECT_FALSE(s);
  EXPECT_TRUE(faults.fired());
  const char* rec = nullptr;
  EXPECT_FALSE(sort.next(&rec));
  EXPECT_FALSE(sort.status());
}

}  // namespace
}  // namespace fk
