// The pages of one index file held in memory, found by their place in the
// file.  An index file is a row of 1 KB pages, so a page's offset divided
// by the page size is its number: a flat table indexed by that number
// (grown as the file grows) leads to the page's slot, with no hashing.
// The slots themselves live in blocks of kBlockPages, allocated once and
// reused: a page read costs no allocation, and a slot keeps its address
// while the page stays (the tree code holds pointers to several pages
// during a change).  Used by NtxFile alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dbf/ntx/ntx_format.h"

namespace ntx {

struct CachedPage {
  PageBytes bytes;
  bool dirty = false;
};

class PageCache {
 public:
  // Readies the table for a file of `pages` pages (it grows past that on
  // demand).
  void reserve_pages(size_t pages) {
    if (slot_of_.size() < pages) slot_of_.resize(pages, 0);
  }

  CachedPage* find(uint32_t offset) {
    const size_t n = offset / kPageSize;
    if (n >= slot_of_.size()) return nullptr;
    const uint32_t s = slot_of_[n];
    return s != 0 ? &slot(s - 1) : nullptr;
  }

  // The page's slot and whether it was made now (clean, its bytes left to
  // the caller to fill: every caller reads, copies or lays out the whole
  // page).
  std::pair<CachedPage*, bool> emplace(uint32_t offset) {
    const size_t n = offset / kPageSize;
    if (n >= slot_of_.size()) slot_of_.resize(std::max(n + 1, slot_of_.size() + slot_of_.size() / 2), 0);
    if (uint32_t s = slot_of_[n]; s != 0) return {&slot(s - 1), false};
    if (free_.empty()) {
      blocks_.emplace_back(new CachedPage[kBlockPages]);  // not zeroed: filled as used
      for (size_t k = kBlockPages; k > 0; --k) free_.push_back(uint32_t(owner_.size() + k - 1));
      owner_.resize(owner_.size() + kBlockPages, kFree);
    }
    const uint32_t s = free_.back();
    free_.pop_back();
    owner_[s] = offset;
    slot_of_[n] = s + 1;
    ++size_;
    CachedPage& c = slot(s);
    c.dirty = false;
    return {&c, true};
  }
  CachedPage& operator[](uint32_t offset) { return *emplace(offset).first; }

  void erase(uint32_t offset) {
    const size_t n = offset / kPageSize;
    if (n >= slot_of_.size() || slot_of_[n] == 0) return;
    const uint32_t s = slot_of_[n] - 1;
    slot_of_[n] = 0;
    owner_[s] = kFree;
    free_.push_back(s);
    --size_;
  }

  // Every page forgotten; the blocks stay for the pages read next.
  void clear() {
    for (uint32_t s = 0; s < owner_.size(); ++s) {
      if (owner_[s] == kFree) continue;
      slot_of_[owner_[s] / kPageSize] = 0;
      owner_[s] = kFree;
      free_.push_back(s);
    }
    size_ = 0;
  }

  size_t size() const { return size_; }

  // Calls f(offset, page) for every page held, in no set order; f may erase
  // the page it is given.
  template <class F>
  void for_each(F f) {
    for (uint32_t s = 0; s < owner_.size(); ++s) {
      if (owner_[s] != kFree) f(owner_[s], slot(s));
    }
  }

 private:
  static constexpr size_t kBlockPages = 256;
  // Page 0 is the header, never held here: offset 0 marks a free slot.
  static constexpr uint32_t kFree = 0;

  CachedPage& slot(uint32_t s) { return blocks_[s / kBlockPages][s % kBlockPages]; }

  std::vector<uint32_t> slot_of_;  // by page number: slot + 1, 0 when not held
  std::vector<std::unique_ptr<CachedPage[]>> blocks_;
  std::vector<uint32_t> owner_;  // by slot: the offset held, kFree when none
  std::vector<uint32_t> free_;   // slots not in use
  size_t size_ = 0;
};

}  // namespace ntx
