// A sort of fixed-size byte records in bounded memory.
//
// Records are ordered by memcmp of their first `key_size` bytes (callers
// put a tie-breaker, such as the record number big-endian, at the end of
// the key, so the order is total).  Up to `memory` bytes of records are
// collected and sorted in memory; when more come, each full buffer is
// written as a sorted run into one unnamed scratch file of `folder` (no
// name, so a killed run leaves nothing behind) and the runs are merged at
// the end, each read through a buffer of its share of `memory`.  Memory use
// is therefore about `memory` whatever the number of records.
//
// States: adding (add), then finished (finish), then reading (next) until
// the end.  A failure (writing or reading the scratch file) stops the sort:
// next answers false and status() says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/status.h"
#include "platform/file.h"

namespace fk {

class RecordSort {
 public:
  RecordSort(std::string folder, size_t record_size, size_t key_size, size_t memory);
  ~RecordSort();
  RecordSort(const RecordSort&) = delete;
  RecordSort& operator=(const RecordSort&) = delete;

  dbf::Status add(const char* record);
  dbf::Status finish();
  // The next record in order (valid until the next call); false at the end
  // or after a failure.
  bool next(const char** record);
  const dbf::Status& status() const { return status_; }

  uint64_t count() const { return count_; }
  size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    int64_t offset = 0;       // in the scratch file
    uint64_t count = 0;       // records in the run
    uint64_t read = 0;        // records taken into the buffer
    std::vector<char> buffer;
    size_t at = 0, filled = 0;  // records of the buffer: current, present
  };
  void sort_buffer();
  dbf::Status spill();
  bool refill(Run& r);
  const char* head(const Run& r) const { return r.buffer.data() + r.at * record_size_; }
  bool less(const char* a, const char* b) const;

  std::string folder_;
  size_t record_size_, key_size_, memory_;
  size_t capacity_;  // records the buffer holds
  std::vector<char> buffer_;
  std::vector<uint32_t> order_;
  size_t held_ = 0;
  uint64_t count_ = 0;
  std::unique_ptr<plat::File> file_;
  int64_t file_end_ = 0;
  std::vector<Run> runs_;
  std::vector<size_t> heap_;  // run indices, smallest head first
  size_t next_in_memory_ = 0;
  bool finished_ = false, started_ = false;
  dbf::Status status_;
};

}  // namespace fk
