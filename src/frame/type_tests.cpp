/*
 * Thin predicates over the type tags of xb::Value, 64-bit bit-set operations with their 4-byte
 * text form, and the runtime's EMPTY test.
 */
#include "frame/type_tests.h"

#include "xbase/strfun.h"

#include <cmath>

namespace frame {

bool ISCHAR(const xb::Value& v) { return v.is_str(); }
bool ISNUM(const xb::Value& v) { return v.is_num(); }
bool ISDATE(const xb::Value& v) { return v.is_date(); }
bool ISARRAY(const xb::Value& v) { return v.is_array(); }
bool ISOBJECT(const xb::Value& v) { return v.is_object(); }
bool ISBLOCK(const xb::Value& v) { return v.is_block(); }
bool ISLOGIC(const xb::Value& v) { return v.is_bool(); }
bool ISUNDEFINED(const xb::Value& v) { return v.is_nil(); }
bool ISNIL(const xb::Value& v) { return v.is_nil(); }

bool ISGET(const xb::Value& v) {
  // An object value holding a null object answers false before class_name is called.
  if (!v.is_object() || !v.object()) return false;
  std::string name = v.object()->class_name();
  return name == "GET" || name == "BGET";
}

int64_t BNEW() { return 0; }
int64_t BON(int64_t set, int64_t bits) { return set | bits; }
int64_t BOFF(int64_t set, int64_t bits) { return set & ~bits; }
bool BISON(int64_t set, int64_t bits) { return (set & bits) != 0; }

std::string BB2S(int64_t set) {
  // Negative sets keep their two's-complement low bits: BB2S(-1) is four 0xFF bytes, and BS2B of
  // those gives 4294967295, not -1.
  uint32_t low = uint32_t(uint64_t(set));
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char((low >> (8 * i)) & 0xFF);
  return out;
}

int64_t BS2B(std::string_view text) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) n |= uint32_t(uint8_t(text[i])) << (8 * i);
  return int64_t(n);
}

int64_t bits_of(const xb::Value& v) {
  if (!v.is_num()) return 0;
  double d = std::trunc(v.num());
  // The bounds sit just inside the int64 range so that the conversion cannot overflow, and NaN
  // fails too; 5.9 gives 5 and -5.9 gives -5.
  if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
  return int64_t(d);
}

bool is_empty_value(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Nil: return true;
    case xb::Type::Str: return xb::blank_text(v.str());
    case xb::Type::Num: return v.num() == 0;
    case xb::Type::Date: return v.date().empty();
    case xb::Type::Bool: return !v.boolean();
    case xb::Type::Array: return v.items().empty();
    // Objects, blocks and any other types are never empty.
    default: return false;
  }
}

}  // namespace frame
