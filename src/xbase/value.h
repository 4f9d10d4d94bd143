// Value: the one dynamic value type of the runtime.
//
// A value is NIL, a character string (code page 852 bytes, NUL bytes allowed),
// a number (a double that remembers the display width and decimals it came
// with), a date (a day number; 0 is the empty date), a logical, an array
// (shared by reference, nested), a code block or an object.  Arrays, blocks
// and objects are held by shared pointer: copying a Value copies the
// reference, `deep_copy` copies arrays in depth.
//
// Arguments are passed to routines and blocks as a span of Values owned by
// the caller; a callee that changes one of them changes the caller's copy,
// which is how by-reference arguments travel (the caller writes the changed
// item back into its variable).
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xb {

class Value;
using Args = std::span<Value>;

enum class Type : uint8_t { Nil, Str, Num, Date, Bool, Array, Block, Object };

// A number with its display form.  `width` is the width STR() gives without
// an explicit width (0: not known, STR uses the runtime's default of 10 plus
// decimals); `dec` is the number of decimals shown.
struct Number {
  double v = 0;
  int16_t width = 0;
  int16_t dec = 0;
};

// A date as a Julian day number; 0 is the empty date.
struct Date {
  int32_t jd = 0;
  bool empty() const { return jd == 0; }
  friend bool operator==(Date, Date) = default;
  friend auto operator<=>(Date, Date) = default;
};

struct ArrayData {
  std::vector<Value> items;
};
using ArrayPtr = std::shared_ptr<ArrayData>;

// A code block: anything callable with arguments.  The arguments are the
// caller's; changes made to them are seen by a caller that passed them by
// reference.
class Block {
 public:
  virtual ~Block() = default;
  virtual Value call(Args args) = 0;
  // The source text when the block came from an expression text, else "".
  virtual std::string text() const { return {}; }
};
using BlockPtr = std::shared_ptr<Block>;

// An object of one of the system's classes.  Classes derive from it; the
// class name is what the type tests and error dumps show.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string class_name() const = 0;
};
using ObjectPtr = std::shared_ptr<Object>;

class Value {
 public:
  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}                   // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}            // NOLINT
  Value(const char* s) : v_(std::string(s)) {}                 // NOLINT
  Value(Number n) : v_(n) {}                                   // NOLINT
  Value(Date d) : v_(d) {}                                     // NOLINT
  Value(bool b) : v_(b) {}                                     // NOLINT
  Value(ArrayPtr a) : v_(std::move(a)) {}                      // NOLINT
  Value(BlockPtr b) : v_(std::move(b)) {}                      // NOLINT
  Value(ObjectPtr o) : v_(std::move(o)) {}                     // NOLINT
  // Numbers from C++ code: an integer shows no decimals, a double shows the
  // decimals of the run's default (see num()).
  Value(int n) : v_(Number{double(n), 0, 0}) {}                // NOLINT
  Value(long n) : v_(Number{double(n), 0, 0}) {}               // NOLINT
  Value(long long n) : v_(Number{double(n), 0, 0}) {}          // NOLINT
  Value(double d) : v_(Number{d, 0, -1}) {}                    // NOLINT

  static Value num(double v, int width, int dec) {
    return Value(Number{v, int16_t(width), int16_t(dec)});
  }
  static Value array(std::vector<Value> items = {});
  static Value array_of_size(size_t n);

  Type type() const { return Type(v_.index()); }
  // The type letter of VALTYPE(): U C N D L A B O (M for memo texts).
  char type_letter() const;

  bool is_nil() const { return type() == Type::Nil; }
  bool is_str() const { return type() == Type::Str; }
  bool is_num() const { return type() == Type::Num; }
  bool is_date() const { return type() == Type::Date; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_array() const { return type() == Type::Array; }
  bool is_block() const { return type() == Type::Block; }
  bool is_object() const { return type() == Type::Object; }

  // Accessors; calling one on a value of another type is a programming error
  // (checked by assert).  The `or` forms answer a default instead.
  // The accessors most used per record are inline.
  const std::string& str() const {
    assert(is_str());
    return std::get<std::string>(v_);
  }
  std::string& str_mut() {
    assert(is_str());
    return std::get<std::string>(v_);
  }
  const Number& number() const {
    assert(is_num());
    return std::get<Number>(v_);
  }
  double num() const { return number().v; }
  Date date() const;
  bool boolean() const;
  const ArrayPtr& arr() const {
    assert(is_array());
    return std::get<ArrayPtr>(v_);
  }
  std::vector<Value>& items() const { return arr()->items; }
  const BlockPtr& block() const;
  const ObjectPtr& object() const;

  std::string str_or(std::string_view dflt = {}) const;
  double num_or(double dflt = 0) const;
  bool bool_or(bool dflt = false) const;

  // Marks a character value as coming from a memo field (VALTYPE "M").
  bool is_memo() const { return memo_; }
  Value& set_memo(bool m) { memo_ = m; return *this; }

  // A copy in which arrays are copied in depth; blocks and objects are shared.
  Value deep_copy() const;

  // Identity and content equality for tests and dictionaries: same type and
  // the same content (texts byte for byte, numbers by value, arrays item by
  // item in depth).  The runtime's `=` and `==` operators live in ops.h.
  bool same(const Value& o) const;

 private:
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayPtr, BlockPtr, ObjectPtr> v_;
  bool memo_ = false;
};

// A block made of a C++ callable.
template <class F>
class FnBlock final : public Block {
 public:
  explicit FnBlock(F f, std::string text = {}) : f_(std::move(f)), text_(std::move(text)) {}
  Value call(Args args) override { return f_(args); }
  std::string text() const override { return text_; }

 private:
  F f_;
  std::string text_;
};

template <class F>
BlockPtr make_block(F f, std::string text = {}) {
  return std::make_shared<FnBlock<F>>(std::move(f), std::move(text));
}

// Argument access helpers for routines: a missing argument is NIL.
inline const Value& arg(Args a, size_t i) {
  static const Value nil;
  return i < a.size() ? a[i] : nil;
}

}  // namespace xb
