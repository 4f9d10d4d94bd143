#include "business/hash_table.h"

#include <functional>

namespace biz {

namespace {

size_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

uint32_t HashTable::locate(std::string_view key, size_t* slot) const {
  if (index_.empty()) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key == key) return uint32_t(i);
    return kEmpty;
  }
  const size_t mask = index_.size() - 1;
  size_t s = key_hash(key) & mask;
  while (index_[s] != kEmpty) {
    if (entries_[index_[s]].key == key) break;
    s = (s + 1) & mask;
  }
  *slot = s;
  return index_[s];
}

void HashTable::rebuild_index() {
  size_t cap = 32;
  while (cap < entries_.size() * 2 + 2) cap *= 2;
  index_.assign(cap, kEmpty);
  const size_t mask = cap - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t s = key_hash(entries_[i].key) & mask;
    while (index_[s] != kEmpty) s = (s + 1) & mask;
    index_[s] = uint32_t(i);
  }
}

void HashTable::set(std::string key, xb::Value value) {
  size_t slot = 0;
  const uint32_t at = locate(key, &slot);
  if (at != kEmpty) {
    entries_[at].value = std::move(value);
    return;
  }
  entries_.push_back(Entry{std::move(key), std::move(value)});
  if (!index_.empty() && entries_.size() * 2 <= index_.size()) {
    index_[slot] = uint32_t(entries_.size() - 1);
  } else if (entries_.size() > kLinear) {
    rebuild_index();
  }
}

const xb::Value* HashTable::find(std::string_view key) const {
  size_t slot = 0;
  const uint32_t at = locate(key, &slot);
  return at == kEmpty ? nullptr : &entries_[at].value;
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
    for (size_t i = 0; i < ha->size(); ++i) {
      const auto& ea = ha->entries()[i];
      const auto& eb = hb->entries()[i];
      if (ea.key != eb.key || !same_content(ea.value, eb.value)) return false;
    }
    return true;
  }
  return a.same(b);
}

}  // namespace biz
