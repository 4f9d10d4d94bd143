/*
 * Keeps dictionaries as arrays of two-item pairs, searched in order by find_key. Each change finds
 * a pair's index, then overwrites, erases or appends there. The walking routines iterate a copy of
 * the pair list, so a block that changes the dictionary does not disturb the walk.
 */
#include "frame/dict.h"

#include <algorithm>

#include "frame/typed_file.h"

namespace frame {
namespace {

using xb::Value;

bool is_pair(const Value& v) { return v.is_array() && v.items().size() == 2; }

// Index of the pair of `key`, or -1.
long find_key(const Value& dict, const Value& key) {
  if (!dict.is_array()) return -1;
  const auto& items = dict.items();
  for (size_t i = 0; i < items.size(); ++i)
    if (is_pair(items[i]) && dict_key_equal(items[i].items()[0], key)) return long(i);
  return -1;
}

Value make_pair(const Value& key, const Value& value) {
  return Value::array({key.deep_copy(), value.deep_copy()});
}

}  // namespace

bool dict_key_equal(const Value& a, const Value& b) {
  // Values of different types never match, so the number 1 and the text "1" are different keys.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case xb::Type::Array: return a.arr() == b.arr();
    default: return a.same(b);
  }
}

Value DICTNEW() { return Value::array(); }

Value DICTKEY(const Value& pair) {
  return pair.is_array() && !pair.items().empty() ? pair.items()[0] : Value();
}

Value DICTVALUE(const Value& pair) {
  return pair.is_array() && pair.items().size() >= 2 ? pair.items()[1] : Value();
}

Value DICTPUT(const Value& dict, const Value& key, const Value& value) {
  // Builds a temporary pair so the copying and key lookup are done once, in DICTPUTPAIR.
  return DICTPUTPAIR(dict, Value::array({key, value}));
}

Value DICTPUTPAIR(const Value& dict, const Value& pair) {
  if (!dict.is_array()) return {};
  // The key is looked up through the copy. A pair that is not an array, or lacks items, gives NIL
  // for the missing key or value, and is stored that way rather than refused.
  Value copy = make_pair(DICTKEY(pair), DICTVALUE(pair));
  long at = find_key(dict, copy.items()[0]);
  auto& items = dict.items();
  if (at < 0) {
    items.push_back(std::move(copy));
    return {};
  }
  // The old pair is moved out and the new copy takes the same index, so a replaced key keeps its
  // position.
  Value old = std::move(items[size_t(at)]);
  items[size_t(at)] = std::move(copy);
  return old;
}

Value DICTSCAN(const Value& dict, const Value& key) {
  long at = find_key(dict, key);
  return at < 0 ? Value() : dict.items()[size_t(at)].items()[1].deep_copy();
}

Value DICTSCANKEY(const Value& dict, const Value& predicate) {
  if (!dict.is_array() || !predicate.is_block()) return {};
  // The block may change the dictionary; walk a snapshot of the pairs.
  std::vector<Value> pairs = dict.items();
  for (const Value& p : pairs) {
    if (!is_pair(p)) continue;
    Value arg = p.items()[1];
    Value answer = predicate.block()->call(xb::Args(&arg, 1));
    if (answer.bool_or(false)) return p.items()[0].deep_copy();
  }
  return {};
}

Value DICTCHANGE(const Value& dict, const Value& key, const Value& new_key,
                 const Value& new_value) {
  long at = find_key(dict, key);
  if (at < 0) return {};
  auto& items = dict.items();
  Value old = std::move(items[size_t(at)]);
  // new_key is stored as given at the old index, so the pair keeps its position even under a
  // different key.
  items[size_t(at)] = make_pair(new_key, new_value);
  return old;
}

Value DICTREMOVE(const Value& dict, const Value& key) {
  long at = find_key(dict, key);
  if (at < 0) return {};
  auto& items = dict.items();
  Value old = std::move(items[size_t(at)]);
  // Erasing shifts the later pairs down one place, keeping their relative order.
  items.erase(items.begin() + at);
  return old;
}

Value DICTEVAL(const Value& dict, const Value& block) {
  if (!dict.is_array() || !block.is_block()) return dict;
  std::vector<Value> pairs = dict.items();
  for (const Value& p : pairs) {
    if (!is_pair(p)) continue;
    Value args[2] = {p.items()[1], p.items()[0]};
    block.block()->call(xb::Args(args, 2));
  }
  // Answered even when `block` is not a block, so the call can be chained.
  return dict;
}

bool DICTWRITE(const std::string& file, const Value& dict) { return WRITEARRAY(file, dict); }

bool DICTREAD(const std::string& file, Value& dict) {
  Value read;
  if (!READARRAY(file, read) || !read.is_array()) return false;
  // On any failure `dict` is left as it was.
  dict = std::move(read);
  return true;
}

}  // namespace frame
