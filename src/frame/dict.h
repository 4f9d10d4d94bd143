// Pair dictionary: an ordered list of {key, value} pairs kept in an array.
//
// Invariants: at most one pair per key; pairs stay in insertion order; a pair
// replaced under its key keeps its place.  Keys compare exactly (texts by
// length and bytes, numbers by value, dates and logicals by value, arrays and
// other references by identity).  The dictionary is always the first argument
// and is changed in place (arrays are shared by reference); every value going
// in or coming out is a deep copy, so callers never share an array with it.
// An argument that is not an array is treated as an empty dictionary that
// cannot be changed; items of a read dictionary that are not two-item arrays
// are skipped when looking for a key.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

xb::Value DICTNEW();
xb::Value DICTKEY(const xb::Value& pair);
xb::Value DICTVALUE(const xb::Value& pair);

// Stores a copy of {key, value}; answers a copy of the pair it replaced, NIL
// when the key was new.
xb::Value DICTPUT(const xb::Value& dict, const xb::Value& key, const xb::Value& value);
xb::Value DICTPUTPAIR(const xb::Value& dict, const xb::Value& pair);

// A copy of the value stored under `key`; NIL when absent.
xb::Value DICTSCAN(const xb::Value& dict, const xb::Value& key);

// A copy of the key of the first pair whose value satisfies the block
// `predicate`; NIL when none or when `predicate` is not a block.
xb::Value DICTSCANKEY(const xb::Value& dict, const xb::Value& predicate);

// Replaces the pair of `key` in its place by {new_key, new_value}; answers a
// copy of the old pair, NIL (nothing stored) when `key` is absent.
xb::Value DICTCHANGE(const xb::Value& dict, const xb::Value& key, const xb::Value& new_key,
                     const xb::Value& new_value);

// Removes the pair of `key`; answers a copy of it, NIL when absent.
xb::Value DICTREMOVE(const xb::Value& dict, const xb::Value& key);

// Calls `block` with (value, key) for every pair in order; answers `dict`.
xb::Value DICTEVAL(const xb::Value& dict, const xb::Value& block);

// The dictionary as a typed-text file (replaced atomically).
bool DICTWRITE(const std::string& file, const xb::Value& dict);

// Reads a dictionary file into `dict`; true only when the read succeeded and
// the value read is an array.
bool DICTREAD(const std::string& file, xb::Value& dict);

// Exact key equality as the dictionary uses it.
bool dict_key_equal(const xb::Value& a, const xb::Value& b);

}  // namespace frame
