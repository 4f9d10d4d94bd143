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

TEST(MemoryFigures, FreeHugeBlocksFromBuddyinfo) {
  const char* machine =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
      "Node 0, zone    DMA32    758    724   1095   1008    773    532    316    236    148    172    535 \n"
      "Node 0, zone   Normal     35      2    314   1966   1974    470   3671   3011   1304    256    927 \n";
  struct Case {
    const char* text;
    int order;
    int64_t blocks;
  } cases[] = {
      {machine, 9, (1 + 172 + 256) + 2 * (3 + 535 + 927)},  // 2 MiB blocks of 4 KiB pages
      {machine, 10, 3 + 535 + 927},
      {machine, 11, 0},  // none that large
      {"Node 0, zone   Normal  0 0 0 0 0 0 0 0 0 4 1\nNode 1, zone   Normal  0 0 0 0 0 0 0 0 0 0 2\n", 9, 4 + 2 + 4},
      {"Node 0, zone   Normal\n", 9, 0},  // a zone with no counts: nothing free
      {"Node 0, zone   Normal  1 2 x\n", 0, -1},  // not a number: unknown
      {"", 9, -1},
      {"no zones here\n", 9, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_free_huge_blocks(c.text, c.order), c.blocks) << c.text << c.order;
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
