// Reading many records at once on several threads: a whole range in
// blocks (the sums and checks over a table parse every record, and a
// thread reading its own block and parsing it keeps both the copy out of
// the kernel and the parsing spread over the cores), and the records a walk
// in index order will visit next (one read each, all over the file: the
// reads are what such a walk costs).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "dbf/table.h"
#include "platform/memory.h"
#include "platform/processes.h"
#include "platform/threads.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {
// A block a thread reads and then parses: small enough to stay in the
// core's cache between the two (a block larger than the cache is fetched
// from memory twice).
constexpr size_t kScanBlockBytes = 256 * 1024;
constexpr size_t kAheadBytes = 4 * 1024 * 1024;
constexpr uint32_t kAheadMaxRecords = 65536;
constexpr size_t kAheadGapBytes = 4096;        // about what one more read costs to copy
constexpr size_t kAheadSpanBytes = 256 * 1024;
// Separate reads of a read-ahead that make it worth another thread.
constexpr size_t kAheadReadsPerThread = 64;
unsigned ahead_threads() { return std::clamp(plat::usable_cores(), 1u, 4u); }

// Sorts (record number, visiting index) pairs by record number, equal
// numbers kept in visiting order: three passes of a counting sort, linear
// in the up to 65,536 numbers of a read-ahead.
void sort_by_recno(std::vector<std::pair<uint32_t, uint32_t>>& v) {
  std::vector<std::pair<uint32_t, uint32_t>> out(v.size());
  for (int shift : {0, 11, 22}) {
    std::vector<uint32_t> at(2049, 0);
    for (const auto& e : v) ++at[((e.first >> shift) & 2047) + 1];
    for (size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
    for (const auto& e : v) out[at[(e.first >> shift) & 2047]++] = e;
    v.swap(out);
  }
}
// Blocks of memory of a few fixed sizes, kept for the next use.
class KeptBlocks {
 public:
  std::unique_ptr<char[]> take(size_t bytes) {
    {
      std::lock_guard<std::mutex> g(m_);
      for (auto& [size, list] : free_)
        if (size == bytes && !list.empty()) {
          std::unique_ptr<char[]> b = std::move(list.back());
          list.pop_back();
          return b;
        }
    }
    return std::unique_ptr<char[]>(new char[bytes]);
  }
  void keep(std::unique_ptr<char[]> b, size_t bytes) {
    if (!b) return;
    std::lock_guard<std::mutex> g(m_);
    for (auto& [size, list] : free_)
      if (size == bytes) {
        if (list.size() < kKept) list.push_back(std::move(b));
        return;
      }
    free_.emplace_back(bytes, std::vector<std::unique_ptr<char[]>>{});
    free_.back().second.push_back(std::move(b));
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex m_;
  std::vector<std::pair<size_t, std::vector<std::unique_ptr<char[]>>>> free_;
};
KeptBlocks& kept_blocks() {
  static KeptBlocks* blocks = new KeptBlocks;  // never destroyed: tables may close at exit
  return *blocks;
}
// The blocks a range is read into: carved from huge pages and kept for the
// next range, never given back (as many as were ever in use at once).  A
// fresh block from the heap costs a page fault per 4 KiB on its first
// fill, on a virtual machine tens of microseconds each, more than the copy
// out of the kernel that fills it.
class ScanBlocks {
 public:
  char* take() {
    std::lock_guard<std::mutex> g(m_);
    if (free_.empty()) {
      static_assert(kSlabBytes % kScanBlockBytes == 0);
      char* slab = static_cast<char*>(plat::big_alloc(kSlabBytes));
      for (size_t at = kSlabBytes; at > 0; at -= kScanBlockBytes) free_.push_back(slab + at - kScanBlockBytes);
    }
    char* b = free_.back();
    free_.pop_back();
    return b;
  }
  void keep(char* b) {
    std::lock_guard<std::mutex> g(m_);
    free_.push_back(b);
  }

 private:
  static constexpr size_t kSlabBytes = size_t(2) << 20;
  std::mutex m_;
  std::vector<char*> free_;
};
ScanBlocks& scan_blocks() {
  static ScanBlocks* blocks = new ScanBlocks;  // never destroyed: scans may run at exit
  return *blocks;
}

}  // namespace

std::unique_ptr<char[]> Table::take_block(size_t bytes) { return kept_blocks().take(bytes); }
void Table::keep_block(std::unique_ptr<char[]> block, size_t bytes) { kept_blocks().keep(std::move(block), bytes); }

void Table::keep_ahead() {
  keep_block(std::move(ahead_mem_), kAheadBytes);
  keep_block(std::move(ahead_span_), kAheadSpanBytes);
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
    struct Block {
      char* const b = scan_blocks().take();
      ~Block() { scan_blocks().keep(b); }
      char* get() const { return b; }
    } buf;
    for (uint32_t b; !stop.load(std::memory_order_relaxed) && (b = next.fetch_add(1)) < blocks;) {
      const uint32_t from = first + b * per_block;
      const uint32_t n = std::min(per_block, on_disk - from + 1);
      size_t got = 0;
      Status s = file_.read_at(header_.header_len + int64_t(from - 1) * rl, buf.get(), size_t(n) * rl, &got);
      if (s && got < size_t(n) * rl) s = beyond_end(from + uint32_t(got / rl), file_.name());
      if (!s) {
        std::lock_guard<std::mutex> g(failure_mutex);
        if (failure) failure = std::move(s);
        stop = true;
        return;
      }
      visit(from, n, buf.get());
    }
  };
  plat::on_threads(threads, [&](unsigned) { work(); });
  if (!failure) return failure;
  if (tail_count_ && last >= tail_first_) {
    const uint32_t from = std::max(first, tail_first_);
    visit(from, last - from + 1, tail_.data() + size_t(from - tail_first_) * rl);
  }
  return Status::ok();
}

uint32_t Table::read_ahead_room() const {
  return uint32_t(std::clamp<size_t>(kAheadBytes / std::max<uint32_t>(header_.record_len, 1), 1, kAheadMaxRecords));
}

uint32_t Table::ahead_sorted_slot(uint32_t recno) const {
  auto it = std::lower_bound(ahead_sorted_.begin(), ahead_sorted_.end(), std::pair<uint32_t, uint32_t>(recno, 0));
  if (it == ahead_sorted_.end() || it->first != recno || it->second == kNoSlot) return kNoSlot;
  return uint32_t(it - ahead_sorted_.begin());
}

const char* Table::ahead_record(uint32_t recno) {
  uint32_t slot;
  if (ahead_next_ < ahead_order_.size() && ahead_order_[ahead_next_] == recno) {
    slot = ahead_order_slot_[ahead_next_++];
  } else {
    slot = ahead_sorted_slot(recno);
  }
  return slot == kNoSlot ? nullptr : ahead_mem_.get() + size_t(slot) * header_.record_len;
}

void Table::read_ahead(std::span<const uint32_t> recnos) {
  const uint32_t rl = header_.record_len;
  const uint32_t on_disk = tail_count_ ? tail_first_ - 1 : count_;
  if (!ahead_mem_) {
    ahead_cap_ = read_ahead_room();
    ahead_mem_ = take_block(kAheadBytes);
    ahead_span_ = take_block(kAheadSpanBytes);
  }
  clear_ahead();
  for (uint32_t r : recnos) {
    if (ahead_sorted_.size() == ahead_cap_) break;
    if (r >= 1 && r <= on_disk) ahead_sorted_.emplace_back(r, uint32_t(ahead_sorted_.size()));
  }
  sort_by_recno(ahead_sorted_);
  // A number listed twice (a damaged index) is read once.
  ahead_sorted_.erase(std::unique(ahead_sorted_.begin(), ahead_sorted_.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      ahead_sorted_.end());
  const size_t n = ahead_sorted_.size();
  // Stretches of records whose gaps are cheaper to copy than to skip with
  // a read of their own; a lone record is read straight into its slot.  A
  // record whose read fails is marked kNoSlot and left to the plain reads.
  const uint32_t max_gap = uint32_t(std::max<size_t>(1, kAheadGapBytes / rl));
  const uint32_t max_span = uint32_t(std::max<size_t>(1, kAheadSpanBytes / rl));
  std::vector<std::pair<size_t, size_t>> stretches;  // [first, end) in ahead_sorted_
  for (size_t i = 0; i < n;) {
    const uint32_t from = ahead_sorted_[i].first;
    size_t j = i + 1;
    while (j < n && ahead_sorted_[j].first - ahead_sorted_[j - 1].first <= max_gap &&
           ahead_sorted_[j].first - from < max_span)
      ++j;
    stretches.emplace_back(i, j);
    i = j;
  }
  // Each stretch fills its own slots and marks only its own entries, so
  // that many stretches (records all over the file, one read each, the
  // reads waiting on the system rather than on the copy) are read on a
  // few threads at once, each with its own span memory.
  auto read_stretch = [&](size_t i, size_t j, char* span) {
    const uint32_t from = ahead_sorted_[i].first;
    const uint32_t count = ahead_sorted_[j - 1].first - from + 1;
    char* into = j == i + 1 ? ahead_mem_.get() + i * rl : span;
    size_t got = 0;
    Status s = file_.read_at(header_.header_len + int64_t(from - 1) * rl, into, size_t(count) * rl, &got);
    for (size_t k = i; k < j; ++k) {
      const size_t at = size_t(ahead_sorted_[k].first - from) * rl;
      if (!s || got < at + rl) {
        ahead_sorted_[k].second = kNoSlot;
      } else if (into == span) {
        std::memcpy(ahead_mem_.get() + k * rl, into + at, rl);
      }
    }
  };
  const unsigned threads = stretches.size() >= kAheadReadsPerThread
                               ? unsigned(std::min<size_t>(stretches.size() / kAheadReadsPerThread, ahead_threads()))
                               : 1;
  if (threads <= 1) {
    for (const auto& [i, j] : stretches) read_stretch(i, j, ahead_span_.get());
  } else {
    std::vector<std::unique_ptr<char[]>> spans(threads - 1);
    for (auto& b : spans) b = take_block(kAheadSpanBytes);
    std::atomic<size_t> next{0};
    plat::on_threads(threads, [&](unsigned t) {
      char* span = t == 0 ? ahead_span_.get() : spans[t - 1].get();
      for (size_t at; (at = next.fetch_add(1, std::memory_order_relaxed)) < stretches.size();)
        read_stretch(stretches[at].first, stretches[at].second, span);
    });
    for (auto& b : spans) keep_block(std::move(b), kAheadSpanBytes);
  }
  // The visiting list: the numbers in the order given, less those left
  // out (beyond the end, listed twice, failed).
  std::vector<uint32_t> slot_of(recnos.size(), kNoSlot);
  for (size_t k = 0; k < n; ++k)
    if (ahead_sorted_[k].second != kNoSlot) slot_of[ahead_sorted_[k].second] = uint32_t(k);
  for (size_t v = 0; v < slot_of.size(); ++v) {
    if (slot_of[v] == kNoSlot) continue;
    ahead_order_.push_back(ahead_sorted_[slot_of[v]].first);
    ahead_order_slot_.push_back(slot_of[v]);
  }
}

}  // namespace dbf
