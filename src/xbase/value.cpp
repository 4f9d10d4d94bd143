/*
 * Implements the out-of-line parts of Value: array construction, the VALTYPE letter, the checked
 * accessors and their defaulting forms, deep copy and structural equality. Arrays are built by
 * wrapping a fresh shared ArrayData, and deep_copy rebuilds them recursively through array().
 */
#include "xbase/value.h"

#include <cassert>

namespace xb {

Value Value::array(std::vector<Value> items) {
  auto a = std::make_shared<ArrayData>();
  a->items = std::move(items);
  return Value(std::move(a));
}

Value Value::array_of_size(size_t n) {
  auto a = std::make_shared<ArrayData>();
  a->items.resize(n);
  return Value(std::move(a));
}

char Value::type_letter() const {
  switch (type()) {
    case Type::Nil: return 'U';
    // The memo flag matters only for texts, where it gives 'M' instead of 'C'.
    case Type::Str: return memo_ ? 'M' : 'C';
    case Type::Num: return 'N';
    case Type::Date: return 'D';
    case Type::Bool: return 'L';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
    case Type::Object: return 'O';
  }
  return 'U';
}

Date Value::date() const {
  assert(is_date());
  return std::get<Date>(v_);
}
bool Value::boolean() const {
  assert(is_bool());
  return std::get<bool>(v_);
}
const BlockPtr& Value::block() const {
  assert(is_block());
  return std::get<BlockPtr>(v_);
}
const ObjectPtr& Value::object() const {
  assert(is_object());
  return std::get<ObjectPtr>(v_);
}

std::string Value::str_or(std::string_view dflt) const {
  return is_str() ? str() : std::string(dflt);
}
double Value::num_or(double dflt) const { return is_num() ? num() : dflt; }
bool Value::bool_or(bool dflt) const { return is_bool() ? boolean() : dflt; }

Value Value::deep_copy() const {
  // Answers a non-array value as it is, so blocks and objects stay shared.
  if (!is_array()) return *this;
  std::vector<Value> out;
  out.reserve(items().size());
  for (const Value& v : items()) out.push_back(v.deep_copy());
  return array(std::move(out));
}

// Numbers compare by value only, ignoring width and decimals, and the memo flag is ignored. Blocks
// and objects compare by pointer identity.
bool Value::same(const Value& o) const {
  if (type() != o.type()) return false;
  switch (type()) {
    case Type::Nil: return true;
    case Type::Str: return str() == o.str();
    case Type::Num: return num() == o.num();
    case Type::Date: return date() == o.date();
    case Type::Bool: return boolean() == o.boolean();
    case Type::Array: {
      // The same shared array is equal at once; otherwise the items are compared in depth.
      if (arr() == o.arr()) return true;
      const auto& a = items();
      const auto& b = o.items();
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].same(b[i])) return false;
      return true;
    }
    case Type::Block: return block() == o.block();
    case Type::Object: return object() == o.object();
  }
  return false;
}

}  // namespace xb
