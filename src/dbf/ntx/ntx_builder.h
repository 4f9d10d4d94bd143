// NtxBuilder: writes a complete NTX file from (key, record) pairs given in
// any order: sort, then build the B-tree bottom-up, page after page.
//
// Pairs are kept in memory up to `memory_bound` bytes; beyond that each full
// buffer is sorted and written as a run to an unnamed temporary file in
// `temp_dir`, and the runs are merged while the tree is written, so memory
// stays bounded whatever the number of pairs.  A buffer is sorted in
// segments on a few cores (after `expect`, each segment as soon as it is
// full, while the pairs after it are still coming) and the segments are
// merged as they are read.  Equal keys keep record order.
// With a UNIQUE header only the first record of each key is kept.
//
// The tree is planned from the final count so that every page but the root
// holds between half and max items (each level's keys spread evenly), and
// written in one sequential pass; the root is the last page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_format.h"
#include "dbf/ntx/ntx_key.h"
#include "dbf/ntx/ntx_status.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace ntx {

inline constexpr size_t kDefaultMemoryBound = size_t(64) << 20;

class NtxBuilder {
 public:
  // `header` gives key size, texts and flags (root and counts are filled in);
  // `cmp` must be the comparator the index will be read with.
  NtxBuilder(NtxHeader header, KeyCompare cmp, std::string temp_dir,
             size_t memory_bound = kDefaultMemoryBound);
  ~NtxBuilder();
  NtxBuilder(const NtxBuilder&) = delete;
  NtxBuilder& operator=(const NtxBuilder&) = delete;

  // Room for about `count` pairs (within the memory bound), so that adding
  // them does not grow the buffer step by step.
  void expect(uint64_t count);
  // `key` has header.key_size bytes.
  NtxStatus add(const uint8_t* key, uint32_t recno);
  // Writes the index to `path` (created or truncated) and fsyncs it.
  NtxStatus finish(const std::string& path);
  // Instead of a file: the record numbers in the index's order (for UNIQUE
  // the first record of each key only), each to `sink`; the first failure
  // the sink answers stops the stream and is answered.
  NtxStatus finish_to(const std::function<NtxStatus(uint32_t recno)>& sink);

  uint64_t added() const { return added_; }
  size_t runs() const { return runs_.size(); }

 private:
  struct Run;
  // A record's first 24 bytes (big-endian, so integer order is byte
  // order) and its index: comparisons of keys up to 20 bytes (the record
  // number follows the key) never touch the buffer, and such a record is
  // held in its ref alone (no buffer: 32 bytes a pair instead of up to 56,
  // so more pairs fit the bound before a run is written).
  struct Ref {
    uint64_t p0;
    uint64_t p1;
    uint64_t p2;
    uint32_t idx;
  };
  static constexpr size_t kParallelMin = size_t(1) << 14;  // fewer pairs: one sorter
  static constexpr size_t kMaxWorkers = 4;
  NtxStatus spill();
  void sort_buffer();
  void sort_segment(size_t from, size_t to);
  Ref ref_of(const uint8_t* rec, size_t i) const;
  void hand_off(size_t end);
  void join_sorters();
  bool less(const Ref& a, const Ref& b) const;
  // Sorts what is held (a last run when some were spilled); then `stream`
  // hands out every pair in order, duplicates dropped for UNIQUE, reading
  // the runs through buffers within the memory bound.
  NtxStatus sort_all();
  NtxStatus stream(const std::function<NtxStatus(const uint8_t*)>& sink, const std::string& file);
  // The buffer's records in sorted order (the sorted segments merged).
  NtxStatus each_sorted(const std::function<NtxStatus(const uint8_t*)>& sink);
  const uint8_t* sorted(size_t i) const { return buf_.data() + size_t(refs_[i].idx) * rec_size_; }

  NtxHeader header_;
  KeyCompare cmp_;
  std::string temp_dir_;
  size_t memory_bound_;
  size_t rec_size_;  // sortable key + big-endian record number
  bool whole_;       // a record fits its ref: buf_ stays empty
  size_t held_ = 0;  // pairs held in memory (since the last run)
  // The buffer and its refs come from huge pages: a fresh heap block costs
  // a page fault per 4 KiB at its first fill (on a virtual machine tens of
  // microseconds each), more than sorting the keys in it.
  std::vector<uint8_t, plat::BigAllocator<uint8_t>> buf_;
  // buf_ in sorted segments: [segments_[k], segments_[k+1]) is sorted once
  // its worker is joined; records from handed_ on belong to none yet.
  std::vector<Ref, plat::BigAllocator<Ref>> refs_;
  std::vector<size_t> segments_;
  size_t handed_ = 0;
  size_t seg_target_ = 0;  // records per segment sorted while adding (0: none)
  plat::Workers sorters_;
  std::vector<std::unique_ptr<Run>> runs_;
  uint64_t added_ = 0;
};

}  // namespace ntx
