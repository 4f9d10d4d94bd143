// The memory figures from meminfo texts and from the machine itself.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"

namespace plat {
namespace {

TEST(MemoryFigures, FromMeminfoText) {
  struct Case {
    const char* text;
    int64_t limit_kb;
    std::optional<int64_t> available, block;
  } cases[] = {
      {"MemTotal:       16304000 kB\nMemFree:  1000 kB\nMemAvailable:   8123456 kB\nBuffers: 5 kB\n", -1, 8123456,
       8123456},
      {"MemTotal: 16304000 kB\nMemAvailable: 8123456 kB\n", 4000000, 8123456, 4000000},  // capped by the limits
      {"MemTotal: 900 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n", -1, 420, 420},  // older kernels
      {"MemTotal: 900 kB\nMemFree: 100 kB\n", -1, std::nullopt, std::nullopt},  // not enough to say
      {"MemAvailable: lots\n", -1, std::nullopt, std::nullopt},
      {"", -1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<MemoryFigures> m = parse_meminfo(c.text, c.limit_kb);
    ASSERT_EQ(m.has_value(), c.available.has_value()) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->available_kb, *c.available) << c.text;
    EXPECT_EQ(m->largest_block_kb, *c.block) << c.text;
  }
}

TEST(MemoryFigures, FromTheMachine) {
  zv_test::TempDir dir;
  EXPECT_FALSE(memory_figures(dir.file("meminfo")).has_value());
  if (!std::filesystem::exists("/proc/meminfo")) GTEST_SKIP() << "no /proc/meminfo here";
  std::optional<MemoryFigures> m = memory_figures();
  ASSERT_TRUE(m.has_value());
  EXPECT_GT(m->available_kb, 0);
  EXPECT_GT(m->largest_block_kb, 0);
  EXPECT_LE(m->largest_block_kb, m->available_kb);
}

// Within a KeptBigBlocks a dropped block serves the next ones, cut to their
// sizes, with what was written in it still there (the system cleared it
// once); blocks from before the scope and after it come and go as ever.
TEST(KeptBigBlocks, DroppedBlocksServeTheNextOnes) {
  constexpr size_t kMiB = size_t(1) << 20;
  void* before = big_alloc(4 * kMiB);
  {
    KeptBigBlocks kept;
    auto* big = static_cast<char*>(big_alloc(6 * kMiB));
    big[0] = 'a';
    big[2 * kMiB] = 'b';
    big_free(big, 6 * kMiB);
    auto* first = static_cast<char*>(big_alloc(3 * kMiB));  // a whole huge page more than asked
    auto* second = static_cast<char*>(big_alloc(2 * kMiB));
    EXPECT_EQ(first, big);
    EXPECT_EQ(second, big + 4 * kMiB);
    EXPECT_EQ(first[0], 'a');
    EXPECT_EQ(first[2 * kMiB], 'b');
    auto* fresh = static_cast<char*>(big_alloc(2 * kMiB));  // nothing kept left
    EXPECT_NE(fresh, big);
    fresh[2 * kMiB - 1] = 'c';
    big_free(before, 4 * kMiB);  // made before the scope, kept in it
    auto* again = static_cast<char*>(big_alloc(4 * kMiB));
    EXPECT_EQ(again, before);
    for (auto [p, n] : {std::pair{first, 3 * kMiB}, {second, 2 * kMiB}, {fresh, 2 * kMiB}, {again, 4 * kMiB}})
      big_free(p, n);
    // Small blocks never pass through the kept ones.
    void* small = big_alloc(1000);
    big_free(small, 1000);
  }
  // After the scope a block is mapped afresh and given back when dropped.
  auto* after = static_cast<char*>(big_alloc(2 * kMiB));
  after[0] = 'd';
  big_free(after, 2 * kMiB);
}

}  // namespace
}  // namespace plat
