// Workers: every piece is joined, an exception in one is kept and rethrown
// by join (never ends the process), and a refused thread start runs the
// piece on the caller.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
  const char* name;
  int refused;          // thread starts refused
  std::vector<int> throwing;  // pieces that throw (0 runs on the caller)
  const char* rethrown;       // what join rethrows; "" nothing
};

TEST(Workers, EveryPieceIsJoinedAndTheFirstFailureRethrown) {
  const Case cases[] = {
      {"all run", 0, {}, ""},
      {"a worker throws", 0, {3}, "piece 3"},
      {"two throw: the first given", 0, {4, 2}, "piece 2"},
      {"the caller's piece throws", 0, {0}, "piece 0"},
      {"every start refused", 100, {}, ""},
      {"a refused start runs here and throws", 2, {1}, "piece 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::refuse_thread_starts(c.refused);
    constexpr unsigned kPieces = 6;
    std::vector<std::atomic<int>> done(kPieces);
    std::vector<std::thread::id> where(kPieces);
    std::string rethrown;
    try {
      plat::on_threads(kPieces, [&](unsigned t) {
        where[t] = std::this_thread::get_id();
        // Each piece runs to its end before it throws: the rest go on.
        done[t] = 1;
        for (int p : c.throwing)
          if (unsigned(p) == t) throw std::runtime_error("piece " + std::to_string(t));
      });
    } catch (const std::runtime_error& e) {
      rethrown = e.what();
    }
    plat::refuse_thread_starts(0);
    EXPECT_EQ(rethrown, c.rethrown);
    for (unsigned t = 0; t < kPieces; ++t) EXPECT_EQ(done[t].load(), 1) << t;
    // Refused starts ran on the caller.
    for (unsigned t = 1; t < kPieces; ++t)
      EXPECT_EQ(where[t] == std::this_thread::get_id(), int(t) <= c.refused) << t;
  }
}

TEST(Workers, PiecesGivenOneByOneAreAllWaitedFor) {
  std::atomic<int> finished{0};
  {
    plat::Workers w;
    for (int i = 0; i < 8; ++i)
      w.run([&finished, i] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (i % 3)));
        ++finished;
        if (i == 5) throw std::logic_error("late");
      });
    EXPECT_EQ(w.size(), 8u);
    EXPECT_THROW(w.join(), std::logic_error);
    EXPECT_EQ(finished.load(), 8);
    EXPECT_EQ(w.size(), 0u);
    w.run([&finished] { ++finished; });
    // Not joined: the destructor waits for it and drops nothing it needs.
  }
  EXPECT_EQ(finished.load(), 9);
}

}  // namespace
