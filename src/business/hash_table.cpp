/*
 * Implements the insertion-ordered hash table: entries sit in slots_ in the order they were first
 * stored, and their keys are packed end to end in keys_. While there are at most kLinear entries,
 * locate compares keys one by one. Beyond that, an open-addressing index of entry numbers with
 * linear probing answers look-ups. set either fills the probed index slot or rebuilds the index
 * when it would pass half full. make_hash and hash_of wrap the table as an object value, and
 * same_content compares arrays and tables in depth.
 */
#include "business/hash_table.h"

#include <algorithm>
#include <functional>

namespace biz {

namespace {

size_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

// slot is written only when the index exists. The probe stops at the key or at an empty slot, and
// the index is never more than half full, so the loop always ends.
uint32_t HashTable::locate(std::string_view key, size_t* slot) const {
  if (!index_) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (this->key(i) == key) return uint32_t(i);
    return kEmpty;
  }
  const size_t mask = index_size_ - 1;
  size_t s = key_hash(key) & mask;
  while (index_[s] != kEmpty && this->key(index_[s]) != key) s = (s + 1) & mask;
  *slot = s;
  return index_[s];
}

// Capacity is the smallest power of two of at least 32 and at least 2n+2; for example, 17 entries
// need 36, so 64. The mask below needs the power of two.
void HashTable::rebuild_index() {
  uint32_t cap = 32;
  while (cap < slots_.size() * 2 + 2) cap *= 2;
  index_ = std::make_unique<uint32_t[]>(cap);
  index_size_ = cap;
  std::fill_n(index_.get(), cap, kEmpty);
  const size_t mask = cap - 1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    size_t s = key_hash(key(i)) & mask;
    while (index_[s] != kEmpty) s = (s + 1) & mask;
    index_[s] = uint32_t(i);
  }
}

void HashTable::reserve(size_t entries, size_t key_bytes) {
  slots_.reserve(slots_.size() + entries);
  keys_.reserve(keys_.size() + key_bytes);
}

void HashTable::set(std::string_view key, xb::Value value) {
  size_t slot = 0;
  const uint32_t at = locate(key, &slot);
  if (at != kEmpty) {
    slots_[at].value = std::move(value);
    return;
  }
  slots_.push_back(Slot{std::move(value), uint32_t(keys_.size()), uint32_t(key.size())});
  keys_.append(key);
  // The slot locate found is where the new key belongs while the count stays at half the index or
  // below. Otherwise the index is rebuilt once the count passes kLinear, first at 17 entries.
  if (index_ && slots_.size() * 2 <= index_size_) {
    index_[slot] = uint32_t(slots_.size() - 1);
  } else if (slots_.size() > kLinear) {
    rebuild_index();
  }
}

// The pointer is into slots_, so a later set that grows the vector can leave it dangling.
const xb::Value* HashTable::find(std::string_view key) const {
  size_t slot = 0;
  const uint32_t at = locate(key, &slot);
  return at == kEmpty ? nullptr : &slots_[at].value;
}

xb::Value HashTable::get(std::string_view key) const {
  const xb::Value* v = find(key);
  return v ? *v : xb::Value();
}

xb::Value make_hash(HashPtr* out) {
  auto h = std::make_shared<HashTable>();
  if (out) *out = h;
  return xb::Value(xb::ObjectPtr(std::move(h)));
}

HashTable* hash_of(const xb::Value& v) {
  return v.is_object() ? dynamic_cast<HashTable*>(v.object().get()) : nullptr;
}

// Two tables match only with the same keys in the same order, so equal content stored in another
// order compares unequal.
bool same_content(const xb::Value& a, const xb::Value& b) {
  if (a.is_array() && b.is_array()) {
    const auto& x = a.items();
    const auto& y = b.items();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!same_content(x[i], y[i])) return false;
    return true;
  }
  const HashTable* ha = hash_of(a);
  const HashTable* hb = hash_of(b);
  if (ha || hb) {
    if (!ha || !hb || ha->size() != hb->size()) return false;
    for (size_t i = 0; i < ha->size(); ++i)
      if (ha->key(i) != hb->key(i) || !same_content(ha->value(i), hb->value(i))) return false;
    return true;
  }
  return a.same(b);
}

}  // namespace biz
