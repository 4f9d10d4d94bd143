// Hash table: values stored under text keys, kept in the order the keys
// were first stored (what the JSON reader makes of an object, and what the
// web-service clients read their answers from).
//
// Invariants: at most one entry per key; entries stay in insertion order; a
// value stored again under its key replaces the old one in its place.  Keys
// compare byte for byte (case counts).  Up to kLinear entries a look-up walks
// the list; beyond, an open-addressing index of entry numbers (rebuilt when
// it is half full) answers it, so a table read from a large answer costs one
// probe per key.  The table is an object value of class "HASH", shared by
// reference like arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace biz {

class HashTable final : public xb::Object {
 public:
  std::string class_name() const override { return "HASH"; }

  // Stores `value` under `key` (replacing in place when the key is there).
  void set(std::string_view key, xb::Value value);
  // The value under `key`, or nullptr.
  const xb::Value* find(std::string_view key) const;
  // The value under `key`; NIL when absent.
  xb::Value get(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }

  // The entries in insertion order: i below size().
  size_t size() const { return slots_.size(); }
  std::string_view key(size_t i) const { return {keys_.data() + slots_[i].key_at, slots_[i].key_len}; }
  const xb::Value& value(size_t i) const { return slots_[i].value; }
  xb::Value& value(size_t i) { return slots_[i].value; }
  // Room for `entries` more entries with `key_bytes` bytes of keys.
  void reserve(size_t entries, size_t key_bytes);

 private:
  static constexpr size_t kLinear = 16;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // A value and where its key lies in keys_: the keys of a table share one
  // buffer, so an entry costs its value, 8 bytes and its key's bytes.
  struct Slot {
    xb::Value value;
    uint32_t key_at;
    uint32_t key_len;
  };

  // The entry number of `key`, or kEmpty; `slot` gets the index slot where
  // it is or would go (index in use only).
  uint32_t locate(std::string_view key, size_t* slot) const;
  void rebuild_index();

  std::vector<Slot> slots_;
  std::string keys_;
  std::unique_ptr<uint32_t[]> index_;  // none while slots_ is short
  uint32_t index_size_ = 0;            // a power of two
};

using HashPtr = std::shared_ptr<HashTable>;

// A new empty hash table as a value, and the table inside a value (nullptr
// when the value is not one).
xb::Value make_hash(HashPtr* out = nullptr);
HashTable* hash_of(const xb::Value& v);

// An object of the hash-like class SHASH: its list of {key, value} pairs
// (two-item arrays), written out by the JSON writer as an object.
class SHash final : public xb::Object {
 public:
  std::string class_name() const override { return "SHASH"; }
  std::vector<xb::Value> pairs;
};

// Content equality in depth for tests and comparisons: hash tables entry by
// entry in order, everything else as xb::Value::same.
bool same_content(const xb::Value& a, const xb::Value& b);

}  // namespace biz
