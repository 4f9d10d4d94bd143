// The processors this process may run on: what its affinity allows, which
// a `taskset` narrows.
#include "platform/processes.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace plat {
namespace {

TEST(UsableCores, FollowTheAffinity) {
  cpu_set_t was;
  CPU_ZERO(&was);
  ASSERT_EQ(::sched_getaffinity(0, sizeof was, &was), 0);
  EXPECT_EQ(usable_cores(), unsigned(CPU_COUNT(&was)));
  EXPECT_LE(usable_cores(), std::max(1u, std::thread::hardware_concurrency()));
  // Narrowed to the first processor allowed now, then put back.
  int first = 0;
  while (!CPU_ISSET(first, &was)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_cores(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof was, &was), 0);
  EXPECT_EQ(usable_cores(), unsigned(CPU_COUNT(&was)));
}

}  // namespace
}  // namespace plat
