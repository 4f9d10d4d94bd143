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

}  // namespace
}  // namespace plat
