// KeyBindings: the table of per-key actions (the runtime's SET KEY).
//
// A binding maps a key code to a code block.  The table is consulted by the
// widgets (read loop, menus, pick lists, browses, viewer) when they receive
// a key, and never by the raw key read: Console::read_key hands a bound key
// to its caller like any other.  A widget that finds a binding calls the
// block with the runtime's arguments (routine name, line, variable being
// read) and carries on with its own loop; the key is not processed further.
//
// Saves are plain lists of {code, previous block}; restoring a save puts each
// listed key back as it was (a null block removes the binding), so nested
// save/restore pairs unwind correctly.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace con {

class KeyBindings {
 public:
  using Saved = std::vector<std::pair<int, xb::BlockPtr>>;

  // Binds `code` to `block` (a null block unbinds) and answers the previous
  // block (null when the key was not bound).
  xb::BlockPtr bind(int code, xb::BlockPtr block);
  xb::BlockPtr unbind(int code) { return bind(code, nullptr); }
  // The block bound to `code`, or null.
  xb::BlockPtr find(int code) const;
  bool bound(int code) const { return find(code) != nullptr; }

  // The current bindings of the listed keys (null for unbound ones).
  Saved save(const std::vector<int>& codes) const;
  // The current bindings of every code in [lo, hi] that is bound.
  Saved save_range(int lo, int hi) const;
  // Binds every listed key to `block` and answers their previous bindings.
  Saved bind_all(const std::vector<int>& codes, xb::BlockPtr block);
  // Removes every binding in [lo, hi] and answers what was removed.
  Saved clear_range(int lo, int hi);
  // Puts each saved key back as it was (null: unbound).
  void restore(const Saved& saved);
  // Makes [lo, hi] exactly as saved by save_range or clear_range: keys bound
  // there since are unbound.
  void restore_range(int lo, int hi, const Saved& saved);

  // Every binding, for a whole-table save (empties the table when `clear`).
  Saved save_all(bool clear = false);
  void clear() { map_.clear(); }
  size_t size() const { return map_.size(); }

 private:
  std::map<int, xb::BlockPtr> map_;
};

}  // namespace con
