/*
 * Keeps at most one code block per key code in an ordered map. Every change that restore makes
 * goes through bind, where a null block erases the entry rather than storing null. The save
 * functions answer {code, block} lists. restore_range first erases the whole range, so codes bound
 * after the save are gone once the list is put back.
 */
#include "console/key_bindings.h"

namespace con {

xb::BlockPtr KeyBindings::bind(int code, xb::BlockPtr block) {
  xb::BlockPtr old = find(code);
  if (block) map_[code] = std::move(block);
  else map_.erase(code);
  return old;
}

xb::BlockPtr KeyBindings::find(int code) const {
  auto it = map_.find(code);
  return it == map_.end() ? nullptr : it->second;
}

KeyBindings::Saved KeyBindings::save(const std::vector<int>& codes) const {
  Saved s;
  s.reserve(codes.size());
  for (int c : codes) s.emplace_back(c, find(c));
  return s;
}

KeyBindings::Saved KeyBindings::save_range(int lo, int hi) const {
  Saved s;
  // Walks the map from the first code at or above lo and stops past hi, so both ends are included.
  for (auto it = map_.lower_bound(lo); it != map_.end() && it->first <= hi; ++it) s.emplace_back(*it);
  return s;
}

KeyBindings::Saved KeyBindings::bind_all(const std::vector<int>& codes, xb::BlockPtr block) {
  Saved s = save(codes);
  for (int c : codes) bind(c, block);
  return s;
}

KeyBindings::Saved KeyBindings::clear_range(int lo, int hi) {
  Saved s = save_range(lo, hi);
  for (auto& [code, block] : s) map_.erase(code);
  return s;
}

void KeyBindings::restore(const Saved& saved) {
  // Later entries win when a key is listed twice; walking backwards makes
  // the oldest saved state the one that stays, as nested saves expect.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) bind(it->first, it->second);
}

void KeyBindings::restore_range(int lo, int hi, const Saved& saved) {
  map_.erase(map_.lower_bound(lo), map_.upper_bound(hi));
  restore(saved);
}

KeyBindings::Saved KeyBindings::save_all(bool clear) {
  // A copy of every entry, taken before any clearing.
  Saved s(map_.begin(), map_.end());
  if (clear) map_.clear();
  return s;
}

}  // namespace con
