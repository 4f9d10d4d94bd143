/*
 * Sorts fixed-size records in bounded memory. add copies each record into one flat buffer; when
 * the buffer is full, it is index-sorted and appended as a run to an unnamed scratch file that is
 * made on first need. finish either sorts the last buffer in place, when nothing was spilled, or
 * spills it too and splits the memory among per-run read buffers. next then answers records from
 * the sorted buffer or from a merge driven by a min-heap of run indices. A failed write or read is
 * kept in status_; after that, add and finish return it and next answers false.
 */
#include "fk/maintenance/record_sort.h"

#include <algorithm>
#include <cstring>

namespace fk {

namespace {
// Each run's read buffer gets at least this many bytes, even when splitting memory among many runs
// would give less.
constexpr size_t kMinRunBuffer = 4096;
constexpr size_t kWriteChunk = 1 << 20;
}  // namespace

RecordSort::RecordSort(std::string folder, size_t record_size, size_t key_size, size_t memory)
    : folder_(std::move(folder)),
      record_size_(std::max<size_t>(record_size, 1)),
      key_size_(std::min(key_size, record_size_)),
      memory_(memory) {
  // Each held record costs its own bytes plus one uint32_t slot in order_. For example, memory
  // 1,000,000 with 96-byte records gives 1,000,000 / 100 = 10,000 records; the capacity is never
  // below two.
  capacity_ = std::max<size_t>(memory_ / (record_size_ + sizeof(uint32_t)), 2);
}

RecordSort::~RecordSort() = default;

bool RecordSort::less(const char* a, const char* b) const { return std::memcmp(a, b, key_size_) < 0; }

dbf::Status RecordSort::add(const char* record) {
  if (!status_) return status_;
  // The buffer is allocated on the first add, so a sort that never receives a record takes no
  // buffer memory.
  if (buffer_.empty()) buffer_.resize(capacity_ * record_size_);
  if (held_ == capacity_) DBF_TRY(status_ = spill());
  std::memcpy(buffer_.data() + held_ * record_size_, record, record_size_);
  ++held_;
  ++count_;
  return dbf::Status::ok();
}

void RecordSort::sort_buffer() {
  order_.resize(held_);
  for (size_t i = 0; i < held_; ++i) order_[i] = uint32_t(i);
  const char* base = buffer_.data();
  const size_t size = record_size_;
  // Equal keys keep their order of arrival.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](uint32_t a, uint32_t b) { return less(base + a * size, base + b * size); });
}

dbf::Status RecordSort::spill() {
  if (held_ == 0) return dbf::Status::ok();
  if (!file_) DBF_TRY(plat::fs().unnamed(folder_, &file_));
  sort_buffer();
  Run run;
  run.offset = file_end_;
  run.count = held_;
  std::vector<char> chunk;
  chunk.reserve(std::min(kWriteChunk, held_ * record_size_));
  for (size_t i = 0; i < held_; ++i) {
    chunk.insert(chunk.end(), buffer_.data() + order_[i] * record_size_,
                 buffer_.data() + (order_[i] + 1) * record_size_);
    if (chunk.size() >= kWriteChunk || i + 1 == held_) {
      DBF_TRY(file_->write_at(file_end_, chunk.data(), chunk.size()));
      file_end_ += int64_t(chunk.size());
      chunk.clear();
    }
  }
  runs_.push_back(std::move(run));
  held_ = 0;
  return dbf::Status::ok();
}

dbf::Status RecordSort::finish() {
  if (!status_) return status_;
  finished_ = true;
  if (runs_.empty()) {
    // Everything fits: read straight from the sorted buffer.
    sort_buffer();
    return dbf::Status::ok();
  }
  if (dbf::Status s = spill(); !s) return status_ = s;
  buffer_.clear();
  buffer_.shrink_to_fit();
  order_.clear();
  order_.shrink_to_fit();
  // For example, memory 1,000,000 over 3 runs gives 333,333 bytes each, which is 3,472 records of
  // 96 bytes; with 1,000 runs the 4,096-byte floor applies instead.
  const size_t share = std::max(kMinRunBuffer, memory_ / runs_.size());
  const size_t per_run = std::max<size_t>(share / record_size_, 1);
  for (Run& r : runs_) r.buffer.resize(per_run * record_size_);
  return dbf::Status::ok();
}

// Loads as many of the run's remaining records as its buffer holds and moves its cursor back to
// the first one. It answers false both at the run's end and on a read error; only status_ tells
// the two apart.
bool RecordSort::refill(Run& r) {
  r.at = 0;
  r.filled = 0;
  const uint64_t left = r.count - r.read;
  if (left == 0) return false;
  const size_t n = size_t(std::min<uint64_t>(left, r.buffer.size() / record_size_));
  const int64_t off = r.offset + int64_t(r.read * record_size_);
  if (dbf::Status s = file_->read_at(off, r.buffer.data(), n * record_size_); !s) {
    status_ = s;
    return false;
  }
  r.read += n;
  r.filled = n;
  return true;
}

bool RecordSort::next(const char** record) {
  if (!status_ || !finished_) return false;
  if (runs_.empty()) {
    if (next_in_memory_ >= held_) return false;
    *record = buffer_.data() + order_[next_in_memory_++] * record_size_;
    return true;
  }
  // The heap's top is the run whose record was answered last: move it on.
  auto greater = [&](size_t a, size_t b) {
    const int c = std::memcmp(head(runs_[a]), head(runs_[b]), key_size_);
    return c > 0 || (c == 0 && a > b);  // equal keys: the earlier run first
  };
  if (!started_) {
    started_ = true;
    for (size_t i = 0; i < runs_.size(); ++i)
      if (refill(runs_[i])) heap_.push_back(i);
    if (!status_) return false;
    std::make_heap(heap_.begin(), heap_.end(), greater);
  } else if (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), greater);
    Run& r = runs_[heap_.back()];
    // The record answered last lies in this run's buffer, so the run is advanced only now. A
    // refill overwrites that buffer, which is why an answered record stays valid only until the
    // next call.
    if (++r.at < r.filled || refill(r))
      std::push_heap(heap_.begin(), heap_.end(), greater);
    else
      heap_.pop_back();
    if (!status_) return false;
  }
  if (heap_.empty()) return false;
  *record = head(runs_[heap_.front()]);
  return true;
}

}  // namespace fk
