// RecordBuffer: a work area's one-record buffer that reads a record in
// place and copies it only when it is about to change.
//
// States: a view (the bytes belong to the table's read window, see
// Table::view_record) or owned (the bytes are this buffer's own copy).
// Const access reads whichever is current; every non-const access (data(),
// operator[], begin/end) first makes the buffer owned by copying the viewed
// bytes, so a change never reaches the table's window and code written
// for a plain byte vector stays correct.
//
// Invariant: a view is valid while the table that gave it is open and has
// not given another view (its window memory is fixed for its lifetime and
// is handed on when a rewritten file is adopted); the owner re-points the
// buffer (`view`, `assign`, `clear`) whenever it moves to another record or
// closes the table.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

namespace dbf {

class RecordBuffer {
 public:
  // A record of the current length read in place.
  void view(const char* rec) {
    assert(rec != nullptr);
    cur_ = rec;
  }
  // Own bytes: `n` copies of `c` (the length of every later record).
  void assign(size_t n, char c) {
    own_.assign(n, c);
    cur_ = own_.data();
  }
  void clear() {
    own_.clear();
    cur_ = own_.data();
  }
  size_t size() const { return own_.size(); }
  bool empty() const { return own_.empty(); }
  bool owned() const { return cur_ == own_.data(); }

  const char* data() const { return cur_; }
  char operator[](size_t i) const { return cur_[i]; }

  // Writable access: makes the buffer owned first.
  char* data() { return own(); }
  char& operator[](size_t i) { return own()[i]; }
  char* begin() { return own(); }
  char* end() { return own() + own_.size(); }

 private:
  char* own() {
    if (cur_ != own_.data()) {
      std::memcpy(own_.data(), cur_, own_.size());
      cur_ = own_.data();
    }
    return own_.data();
  }

  std::vector<char> own_;
  const char* cur_ = nullptr;
};

}  // namespace dbf
