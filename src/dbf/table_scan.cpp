// Reading a whole range of records in blocks, on several threads: the
// sums and checks over a table parse every record, and a thread reading
// its own block and parsing it keeps both the copy out of the kernel and
// the parsing spread over the cores.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dbf/table.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {
constexpr size_t kScanBlockBytes = 1024 * 1024;
}

Status Table::scan(uint32_t first, uint32_t last, unsigned threads, const BlockVisitor& visit) const {
  const uint32_t rl = header_.record_len;
  first = std::max<uint32_t>(first, 1);
  last = std::min(last, count_);
  if (first > last || rl == 0) return Status::ok();
  // Records from tail_first_ on are appends of an exclusive table still in
  // memory: the file holds the ones before.
  const uint32_t on_disk = tail_count_ ? std::min(last, tail_first_ - 1) : last;
  const uint32_t per_block = uint32_t(std::max<size_t>(1, kScanBlockBytes / rl));
  const uint32_t blocks = on_disk >= first ? (on_disk - first) / per_block + 1 : 0;
  threads = std::clamp<unsigned>(threads, 1, std::max<uint32_t>(blocks, 1));

  std::atomic<uint32_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;
  Status failure;
  auto work = [&] {
    std::unique_ptr<char[]> buf(new char[size_t(per_block) * rl]);
    for (uint32_t b; !stop.load(std::memory_order_relaxed) && (b = next.fetch_add(1)) < blocks;) {
      const uint32_t from = first + b * per_block;
      const uint32_t n = std::min(per_block, on_disk - from + 1);
      size_t got = 0;
      Status s = file_.read_at(header_.header_len + int64_t(from - 1) * rl, buf.get(), size_t(n) * rl, &got);
      if (s && got < size_t(n) * rl) s = beyond_end(from + uint32_t(got / rl), path_);
      if (!s) {
        std::lock_guard<std::mutex> g(failure_mutex);
        if (failure) failure = std::move(s);
        stop = true;
        return;
      }
      visit(from, n, buf.get());
    }
  };
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  if (!failure) return failure;
  if (tail_count_ && last >= tail_first_) {
    const uint32_t from = std::max(first, tail_first_);
    visit(from, last - from + 1, tail_.data() + size_t(from - tail_first_) * rl);
  }
  return Status::ok();
}

}  // namespace dbf
