/*
 * Runs each piece either on its own thread or on the caller, and keeps each piece's exception
 * beside it; wait joins the pieces in the order given and reports the first kept.
 */
#include "platform/threads.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace plat {
namespace {

std::atomic<int> g_refused{0};

// Whether this start is one a test asked to refuse.
bool refused() {
  int n = g_refused.load(std::memory_order_relaxed);
  // The count is lowered only while it is above zero, and a failed exchange reloads n and tries
  // again, so concurrent starts each use at most one refusal.
  while (n > 0 && !g_refused.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  return n > 0;
}

}  // namespace

void refuse_thread_starts(int n) { g_refused.store(n, std::memory_order_relaxed); }

void Workers::run_kept(Piece& p) noexcept {
  try {
    p.work();
  } catch (...) {
    p.error = std::current_exception();
  }
}

void Workers::run(std::function<void()> work) {
  Piece& p = pieces_.emplace_back();
  p.work = std::move(work);
  if (!refused()) {
    try {
      // The thread holds a reference into the deque, which later emplace_back calls leave valid.
      p.thread = std::thread([&p] { run_kept(p); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the work is done here.
    }
  }
  run_kept(p);
}

void Workers::here(const std::function<void()>& work) {
  Piece& p = pieces_.emplace_back();
  p.work = work;
  run_kept(p);
}

std::exception_ptr Workers::wait() noexcept {
  std::exception_ptr first;
  for (Piece& p : pieces_) {
    if (p.thread.joinable()) p.thread.join();
    if (!first && p.error) first = p.error;
  }
  pieces_.clear();
  return first;
}

void Workers::join() {
  if (std::exception_ptr e = wait()) std::rethrow_exception(e);
}

}  // namespace plat
