// The accounts of a check: fixed-width account keys (blank-padded) in an
// open-addressing table, each with a dense index in the order of first
// insertion.  Header-only.
//
// Built on one thread; afterwards `find` is safe on many threads at once
// (nothing changes).  Memory grows with the accounts, never with the
// records read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"
#include "xbase/strfun.h"

namespace fk::checks {

// A large array of a check, filled as soon as it is made: its memory
// comes in huge pages (plat::big_alloc), a first touch of which costs the
// system one fault instead of one per 4 KiB.  An array of a quarter MiB or
// more is given a whole huge page.
template <class T>
using BigVector = std::vector<T, plat::BigAllocator<T>>;
template <class T>
void reserve_big(BigVector<T>& v, size_t n) {
  constexpr size_t kHuge = size_t(2) << 20;
  if (n * sizeof(T) >= kHuge / 8 && n * sizeof(T) < kHuge) n = kHuge / sizeof(T);
  v.reserve(n);
}

class AccountIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  explicit AccountIndex(size_t width) : w_(width) { slots_.assign(1024, 0); }
  // Room for `n` accounts made at once.
  void reserve(size_t n) {
    reserve_big(hashes_, n);
    reserve_big(keys_, n * w_);
    size_t slots = slots_.size();
    while (slots < 2 * n) slots *= 2;
    if (slots == slots_.size()) return;
    BigVector<uint64_t> fresh;
    reserve_big(fresh, slots);
    fresh.assign(slots, 0);
    slots_.swap(fresh);
    for (uint32_t i = 0; i < hashes_.size(); ++i) place(i, hashes_[i]);
  }
  size_t width() const { return w_; }
  size_t size() const { return hashes_.size(); }
  std::string_view key(uint32_t i) const { return {keys_.data() + size_t(i) * w_, w_}; }
  // `key` is exactly width() bytes.
  uint32_t find(std::string_view key) const { return find(key, hash(key)); }
  // The same with the key's hash(); a slot holds the index + 1 in its low
  // half (0: empty), the hash's high half above, so that a probe touches
  // the key only on a likely match.
  uint32_t find(std::string_view key, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = h >> 32 << 32;
    for (size_t p = size_t(h) & mask;; p = (p + 1) & mask) {
      const uint64_t s = slots_[p];
      if (s == 0) return kNone;
      const uint32_t i = uint32_t(s) - 1;
      if ((s >> 32 << 32) == tag && same(this->key(i), key)) return i;
    }
  }
  // Eight bytes at a time: an account key is read in a few multiplies.
  // Two keys of width() bytes alike, compared in words without a call.
  static bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t at = 0;
    for (; at + 8 <= a.size(); at += 8) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + at, 8);
      std::memcpy(&y, b.data() + at, 8);
      if (x != y) return false;
    }
    for (; at < a.size(); ++at)
      if (a[at] != b[at]) return false;
    return true;
  }
  static uint64_t hash(std::string_view k) {
    uint64_t h = 0x243f6a8885a308d3ull ^ k.size();
    size_t at = 0;
    for (; at + 8 <= k.size(); at += 8) {
      uint64_t w;
      std::memcpy(&w, k.data() + at, 8);
      h = (h ^ w) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 32;
    }
    if (at < k.size()) {
      uint64_t w = 0;
      for (size_t b = 0; at + b < k.size(); ++b) w |= uint64_t(uint8_t(k[at + b])) << (8 * b);
      h = (h ^ w) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 32;
    }
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
  }
  // Look-ups in batches: the slot of hash `h` fetched ahead, then (once it
  // has come) the key it likely holds, whose index comes back (kNone when
  // the slot is empty) so that the caller can fetch its own data of that
  // account ahead too.  A later find() then mostly meets cached memory.
  void prefetch_slot(uint64_t h) const { __builtin_prefetch(&slots_[size_t(h) & (slots_.size() - 1)]); }
  uint32_t prefetch_key(uint64_t h) const {
    const uint64_t s = slots_[size_t(h) & (slots_.size() - 1)];
    if (s == 0) return kNone;
    const uint32_t i = uint32_t(s) - 1;
    __builtin_prefetch(keys_.data() + size_t(i) * w_);
    return i;
  }
  uint32_t insert(std::string_view key, bool* fresh) { return insert(key, hash(key), fresh); }
  // The same with the key's hash() (computed ahead, its slot fetched).
  uint32_t insert(std::string_view key, uint64_t h, bool* fresh) {
    const uint32_t at = find(key, h);
    *fresh = at == kNone;
    if (!*fresh) return at;
    if ((hashes_.size() + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
    const uint32_t i = uint32_t(hashes_.size());
    hashes_.push_back(h);
    keys_.insert(keys_.end(), key.begin(), key.end());
    place(i, h);
    return i;
  }

 private:
  void place(uint32_t i, uint64_t h) {
    const size_t mask = slots_.size() - 1;
    size_t p = size_t(h) & mask;
    while (slots_[p] != 0) p = (p + 1) & mask;
    slots_[p] = (h >> 32 << 32) | (uint64_t(i) + 1);
  }
  void rehash(size_t n) {
    BigVector<uint64_t> fresh;
    reserve_big(fresh, n);
    fresh.assign(n, 0);
    slots_.swap(fresh);
    for (uint32_t i = 0; i < hashes_.size(); ++i) place(i, hashes_[i]);
  }
  size_t w_;
  BigVector<uint64_t> slots_;  // see find(); a power of two
  BigVector<uint64_t> hashes_;
  BigVector<char> keys_;
};

// An account field's bytes as a key of width `w`: the field itself when it
// is that wide, else blank-padded in a buffer reused per record.
struct KeyBuffer {
  std::string buf;
  // False when the trimmed account is longer than `w` (no key has it).
  bool set(std::string_view raw, size_t w, std::string_view* key) {
    if (raw.size() == w) {
      *key = raw;
      return true;
    }
    raw = xb::rtrim(raw);
    if (raw.size() > w) return false;
    buf.assign(raw);
    buf.resize(w, ' ');
    *key = buf;
    return true;
  }
};

}  // namespace fk::checks
