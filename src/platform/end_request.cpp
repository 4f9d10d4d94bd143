/*
 * Keeps the pending end request in one lock-free atomic. A compare-exchange from zero keeps the
 * first signal, and storing zero forgets it.
 */
#include "platform/end_request.h"

#include <atomic>

namespace plat {
namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

}  // namespace

bool request_end(int signal) noexcept {
  int none = 0;
  return g_signal.compare_exchange_strong(none, signal);
}

int end_request() noexcept { return g_signal.load(); }

void clear_end_request() noexcept { g_signal.store(0); }

}  // namespace plat
