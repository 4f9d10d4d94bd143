// Reading the books' tables for their check: a table read in file order
// in large blocks, on one thread or several at once (each block then
// borrowing a state of its own to add up what it reads), and the field
// texts taken from the stored bytes without strings made of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dbf/field_codec.h"
#include "dbf/table.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "xbase/cp852.h"

namespace fkbooks {

[[gnu::always_inline]] inline std::string_view trim_view(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

inline std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// Whether the `n` bytes at `a` and `b` are the same, for the few bytes of
// a field: eight at a time (the last eight overlapping the ones before),
// four for a shorter one, kept inline (memcmp is a call).  Reads nothing
// outside the `n` bytes.
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, size_t n) {
  auto same = [a, b]<class Word>(size_t at, Word) {
    Word x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x == y;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (!same(i, uint64_t())) return false;
    return same(n - 8, uint64_t());
  }
  if (n >= 4) return same(0, uint32_t()) && same(n - 4, uint32_t());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Where a field lies in a record (a missing field: no bytes).
struct Span {
  uint32_t at = 0, len = 0;
  std::string_view of(const char* rec) const { return {rec + at, len}; }
};

// std::atoi of the field's text, without making a string of it.
[[gnu::always_inline]] inline int atoi_view(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000; ++i) v = v * 10 + (s[i] - '0');
  return int(negative ? -v : v);
}

// A hash of the bytes taken eight at a time (an account or a posting key
// costs two or three multiplications instead of one per byte); the low
// bits are mixed as well as the high ones, for tables that mask them.
[[gnu::always_inline]] inline uint64_t hash_bytes(std::string_view raw) {
  const char* p = raw.data();
  size_t n = raw.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(n) * 0xC2B2AE3D27D4EB4Full);
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  };
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    mix(uint64_t(a) << 32 | b);
  } else if (n > 0) {
    mix(uint64_t(uint8_t(p[0])) << 16 | uint64_t(uint8_t(p[n / 2])) << 8 | uint8_t(p[n - 1]));
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

// The threads a table is read on (0: one per processor the process may
// run on, up to 8: more threads than processors only add the memory each
// thread fills).
inline unsigned g_threads = 0;
inline unsigned scan_threads() { return g_threads ? g_threads : std::clamp(plat::usable_cores(), 1u, 8u); }

// What the blocks of a table read on several threads add up, without a
// lock: each block borrows a state no other block is using (made when none
// is free, so there are never more than the blocks read at once) and gives
// it back; the states are summed up at the end.
template <class State>
class Lent {
 public:
  template <class F>
  void with(F f) {
    State* s = nullptr;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (free_.empty()) {
        all_.push_back(std::make_unique<State>());
        s = all_.back().get();
      } else {
        s = free_.back();
        free_.pop_back();
      }
    }
    f(*s);
    std::lock_guard<std::mutex> g(mutex_);
    free_.push_back(s);
  }
  const std::vector<std::unique_ptr<State>>& all() const { return all_; }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<State>> all_;
  std::vector<State*> free_;
};

class TableIn {
 public:
  bool open(const std::string& path, std::string* error) {
    dbf::Status s = dbf::Table::open(plat::resolve(path), dbf::OpenMode{false, true}, &t_);
    if (!s) *error = path + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  uint32_t count() const { return t_->record_count(); }
  // Calls `f` (n) on every visible record in file order; false when a
  // record cannot be read.
  // The file is read in large blocks, in order.
  template <class F>
  bool each(std::string* error, F f) {
    const uint32_t rl = t_->record_len();
    dbf::Status s = t_->scan(1, count(), 1, [&](uint32_t first, uint32_t n, const char* recs) {
      block_ = recs;
      block_end_ = recs + size_t(n) * rl;
      for (uint32_t i = 0; i < n; ++i) {
        rec_ = recs + size_t(i) * rl;
        if (rec_[0] != '*') f(first + i);
      }
    });
    rec_ = block_ = block_end_ = nullptr;
    if (!s) *error = t_->path() + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  // A record as each_on() hands it out, with the records after it in the
  // same block, to be looked at ahead.
  struct At {
    const char* rec;
    const char* end;
    uint32_t len;
    uint32_t n;
    const char* ahead(uint32_t k) const {
      const char* r = rec + size_t(k) * len;
      return r < end ? r : nullptr;
    }
  };
  // Calls `f` (state, at) on every visible record, the file read in large
  // blocks on up to `threads` threads at once; each block borrows a state
  // of `states` for what it adds up.
  template <class State, class F>
  bool each_on(unsigned threads, Lent<State>& states, std::string* error, F f) {
    return each_on(threads, states, error, f, [](State&, uint32_t, uint32_t, const char*) {});
  }
  // As above, with `block` (state, first, n, recs) called on each block
  // once `f` is through its records, with the state they had.
  template <class State, class F, class B>
  bool each_on(unsigned threads, Lent<State>& states, std::string* error, F f, B block) {
    const uint32_t rl = t_->record_len();
    dbf::Status s = t_->scan(1, count(), threads, [&](uint32_t first, uint32_t n, const char* recs) {
      states.with([&](State& state) {
        const char* end = recs + size_t(n) * rl;
        for (uint32_t i = 0; i < n; ++i) {
          const char* rec = recs + size_t(i) * rl;
          if (rec[0] != '*') f(state, At{rec, end, rl, first + i});
        }
        block(state, first, n, recs);
      });
    });
    if (!s) *error = t_->path() + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  // Calls `block` (first, n, recs) on every block of records, deleted ones
  // included, the file read in large blocks on up to `threads` threads.
  template <class B>
  bool each_block(unsigned threads, std::string* error, B block) {
    dbf::Status s = t_->scan(1, count(), threads, block);
    if (!s) *error = t_->path() + ": " + xb::cp852_to_utf8(s.to_string());
    return bool(s);
  }
  uint32_t record_len() const { return t_->record_len(); }
  Span span(std::string_view name) const {
    const dbf::Field* f = field(name);
    return f ? Span{uint32_t(f->offset), uint32_t(f->len())} : Span{};
  }
  int pos(std::string_view name) const { return t_->field_pos(name); }
  const dbf::Field* field(std::string_view name) const {
    const int p = pos(name);
    return p < 0 ? nullptr : &t_->fields()[size_t(p)];
  }
  // The record `f` of each() is called on.
  const char* record() const { return rec_; }
  // The record `k` places after it in the block read (null past its end),
  // to be looked at ahead.
  const char* record_ahead(uint32_t k) const {
    const char* r = rec_ + size_t(k) * t_->record_len();
    return r < block_end_ ? r : nullptr;
  }
  std::string_view raw_of(const char* rec, int pos) const {
    if (pos < 0) return {};
    const dbf::Field& f = t_->fields()[size_t(pos)];
    return {rec + f.offset, f.len()};
  }
  std::string_view raw(int pos) const {
    if (pos < 0) return {};
    const dbf::Field& f = t_->fields()[size_t(pos)];
    return {rec_ + f.offset, f.len()};
  }
  std::string text(int pos) const { return trim(raw(pos)); }
  int64_t cents_at(const char* rec, int pos) const {
    return cents_of(raw_of(rec, pos), pos < 0 ? 2 : t_->fields()[size_t(pos)].dec());
  }
  int64_t cents(int pos) const { return cents_of(raw(pos), pos < 0 ? 2 : t_->fields()[size_t(pos)].dec()); }
  static int64_t cents_of(std::string_view raw, int dec) {
    int64_t v = 0;
    if (!dbf::parse_scaled(raw, dec, &v)) return 0;
    for (; dec < 2; ++dec) v *= 10;
    for (; dec > 2; --dec) v /= 10;
    return v;
  }

 private:
  std::unique_ptr<dbf::Table> t_;
  const char* rec_ = nullptr;
  const char *block_ = nullptr, *block_end_ = nullptr;
};

}  // namespace fkbooks
