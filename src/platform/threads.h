// Work on threads: the one helper every place that starts threads uses.
//
// `Workers` starts each piece of work on a thread of its own; when the
// system refuses a thread, the piece runs at once on the calling thread
// instead.  An exception a piece throws is kept (it never ends the
// process); `join` waits for every piece and rethrows the first exception
// kept, in the order the pieces were given.  Pieces must not wait for each
// other: any of them may run on the caller before the next is started.
// The destructor waits for every piece still running and drops what they
// kept.
//
//   plat::Workers w;
//   w.run([&] { read_part(1); });
//   w.here([&] { read_part(0); });  // on this thread, kept the same way
//   w.join();                        // rethrows the first failure
//
// `on_threads(n, work)` runs work(0) on the caller and work(1..n-1) on
// workers, joined as above.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <thread>

namespace plat {

class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { (void)wait(); }

  // Starts `work` on a thread, or runs it here when no thread is to be had.
  void run(std::function<void()> work);
  // Runs `work` here and now, its exception kept as a worker's.
  void here(const std::function<void()>& work);
  // Waits for every piece; the first exception kept, or null.  The pieces
  // are forgotten.
  std::exception_ptr wait() noexcept;
  // wait(), rethrowing the first exception kept.
  void join();
  // Pieces given since the last wait.
  size_t size() const { return pieces_.size(); }

 private:
  struct Piece {
    std::function<void()> work;
    std::thread thread;
    std::exception_ptr error;
  };
  static void run_kept(Piece& p) noexcept;
  std::deque<Piece> pieces_;  // references stay valid as pieces are added
};

template <class F>
void on_threads(unsigned count, F&& work) {
  Workers w;
  for (unsigned t = 1; t < count; ++t) w.run([&work, t] { work(t); });
  if (count > 0) w.here([&work] { work(0u); });
  w.join();
}

// For tests: the next `n` thread starts are refused, as the system refuses
// them when it has no more threads to give.
void refuse_thread_starts(int n);

}  // namespace plat
