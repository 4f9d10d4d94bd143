// Runtime operators.  See ops.h for the rules.
#include "xbase/ops.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/settings.h"
#include "xbase/text_limit.h"

namespace xb {
namespace {

// Sub codes of the argument errors, one per operator.
enum OpSub : int {
  // Each constant is the sub code of one operator's argument error. The operator functions below
  // pass them to arg_error; kSubZeroDiv is shared by `/` and `%` through zero_div, and kSubCond is
  // used only by truth().
  kSubCond = 1066, kSubExactEq = 1070, kSubEq = 1071, kSubNe = 1072, kSubLt = 1073,
  kSubLe = 1074, kSubGt = 1075, kSubGe = 1076, kSubNot = 1077, kSubNeg = 1080,
  kSubAdd = 1081, kSubSub = 1082, kSubMul = 1083, kSubDiv = 1084, kSubMod = 1085,
  kSubPow = 1088, kSubIn = 1109, kSubZeroDiv = 1340,
};

// The operands are copied into the error so that a handler can inspect them. Because
// can_substitute is set, raise_or_break either returns the handler's substitute, which the
// operator then answers, or leaves the evaluation.
Value arg_error(const char* op, int sub, std::vector<Value> args) {
  Error e;
  e.gen_code = kGenArg;
  e.sub_code = sub;
  e.operation = op;
  e.description = "Argument error";
  e.args = std::move(args);
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

// This follows the same path as arg_error but with gen code kGenZeroDiv, so a handler can tell a
// zero divisor apart from a wrong operand type.
Value zero_div(const char* op, const Value& a, const Value& b) {
  Error e;
  e.gen_code = kGenZeroDiv;
  e.sub_code = kSubZeroDiv;
  e.operation = op;
  e.description = "Zero divisor";
  e.args = {a, b};
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

// Any negative dec, not only -1, defers to the decimals setting, and that setting is read at the
// moment of the call.
int dec_of(const Number& n) { return n.dec < 0 ? settings().decimals : n.dec; }

// The width is 0 so that STR picks its default width. The decimals are clamped to 0-15: for
// example, `*` on two operands with 10 decimals each asks for 20 and gets 15.
Value number(double v, int dec) { return Value::num(v, 0, std::clamp(dec, 0, 15)); }

// Ordering of two values of one comparable type; nullopt when the types do
// not compare.
std::optional<int> order(const Value& a, const Value& b) {
  // A type mismatch answers nullopt, which makes every ordering operator raise an argument error.
  // Two NILs share a type but reach the default case, so `<` on NIL also raises.
  if (a.type() != b.type()) return std::nullopt;
  switch (a.type()) {
    case Type::Str: return text_compare(a.str(), b.str(), settings().exact);
    case Type::Num: return a.num() < b.num() ? -1 : a.num() > b.num() ? 1 : 0;
    case Type::Date: return a.date().jd < b.date().jd ? -1 : a.date().jd > b.date().jd ? 1 : 0;
    // For logicals, .F. against .T. gives 0 - 1 = -1, so .F. sorts first.
    case Type::Bool: return int(a.boolean()) - int(b.boolean());
    default: return std::nullopt;
  }
}

// Equality under `=` (exact=false: the prefix rule) or `==`.
std::optional<bool> equal(const Value& a, const Value& b, bool exact_op) {
  // NIL is tested before the type check so that `NIL = 5` answers .F. instead of raising, and `NIL
  // = NIL` answers .T.
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.type() != b.type()) return std::nullopt;
  switch (a.type()) {
    case Type::Str:
      // `==` compares raw bytes with no blank trimming and no weights. `=` goes through
      // text_equal, so the prefix rule and the exact setting apply.
      return exact_op ? a.str() == b.str() : text_equal(a.str(), b.str(), settings().exact);
    case Type::Num: return a.num() == b.num();
    case Type::Date: return a.date() == b.date();
    case Type::Bool: return a.boolean() == b.boolean();
    // Arrays, blocks and objects can be tested with `=` and `==`, but order() refuses them, so `<`
    // on them raises.
    case Type::Array: return a.arr() == b.arr();
    case Type::Block: return a.block() == b.block();
    case Type::Object: return a.object() == b.object();
    default: return false;
  }
}

// The lambdas in op_lt and the other ordering operators capture nothing, so each converts to the
// plain function pointer `pick`.
Value compare_op(const Value& a, const Value& b, const char* op, int sub, bool (*pick)(int)) {
  std::optional<int> c = order(a, b);
  if (!c) return arg_error(op, sub, {a, b});
  return Value(pick(*c));
}

}  // namespace

int text_compare(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = a.substr(0, a.find_last_not_of(' ') + 1);  // npos + 1 == 0: all blanks
    b = b.substr(0, b.find_last_not_of(' ') + 1);
  }
  // Only the common length is compared here. At the first differing byte, the difference of the
  // two PL852 weights decides the result.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return int(pl_weight(uint8_t(a[i]))) - int(pl_weight(uint8_t(b[i])));
  // Worked cases: "abc" against "ab" gives 0 with exact off and 1 with exact on. "ab" against
  // "abc" gives -1 in both modes.
  if (a.size() == b.size()) return 0;
  if (b.size() > a.size()) return -1;  // a proper prefix sorts first
  return exact ? 1 : 0;                // left longer: equal unless exact
}

bool text_equal(std::string_view a, std::string_view b, bool exact) {
  return text_compare(a, b, exact) == 0;
}

Value op_eq(const Value& a, const Value& b) {
  std::optional<bool> r = equal(a, b, false);
  return r ? Value(*r) : arg_error("=", kSubEq, {a, b});
}

Value op_exact_eq(const Value& a, const Value& b) {
  std::optional<bool> r = equal(a, b, true);
  return r ? Value(*r) : arg_error("==", kSubExactEq, {a, b});
}

Value op_ne(const Value& a, const Value& b) {
  std::optional<bool> r = equal(a, b, false);
  // `<>` negates the same equality that `=` uses, so the prefix rule applies: "abc" <> "ab" is .F.
  // while exact comparison is off.
  return r ? Value(!*r) : arg_error("<>", kSubNe, {a, b});
}

Value op_lt(const Value& a, const Value& b) {
  return compare_op(a, b, "<", kSubLt, [](int c) { return c < 0; });
}
Value op_le(const Value& a, const Value& b) {
  return compare_op(a, b, "<=", kSubLe, [](int c) { return c <= 0; });
}
Value op_gt(const Value& a, const Value& b) {
  return compare_op(a, b, ">", kSubGt, [](int c) { return c > 0; });
}
Value op_ge(const Value& a, const Value& b) {
  return compare_op(a, b, ">=", kSubGe, [](int c) { return c >= 0; });
}

Value op_in(const Value& a, const Value& b) {
  if (!a.is_str() || !b.is_str()) return arg_error("$", kSubIn, {a, b});
  // An empty left text answers .F., even though find would report a match at position 0.
  if (a.str().empty()) return Value(false);
  // The search is a case-sensitive byte search that ignores both weights and the exact setting.
  return Value(b.str().find(a.str()) != std::string::npos);
}

// `d` moved by whole `days`; a result after the year 9999 or before the
// first day the runtime counts, or a count that is not a number, is the
// empty date.
static Value shifted(Date d, double days) {
  if (d.empty()) return Value(d);
  // The last day is computed once, on the first call, and is then reused.
  static const double last = make_date(9999, 12, 31).jd;
  // The sum is formed in double so that a huge day count cannot overflow int32 before the range
  // check. trunc drops fractions toward zero: 2.9 days gives 2, and -2.9 gives -2.
  const double jd = double(d.jd) + std::trunc(days);
  // The test is written as a negated range so that a NaN fails both comparisons and yields the
  // empty date.
  if (!(jd >= 1 && jd <= last)) return Value(Date{});
  return Value(Date{int32_t(jd)});
}

Value op_add(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num())
    return number(a.num() + b.num(), std::max(dec_of(a.number()), dec_of(b.number())));
  if (a.is_str() && b.is_str()) {
    const size_t length = a.str().size() + b.str().size();
    // The limit is checked before concatenating, so an oversized text is never built.
    if (!text_fits(double(length), std::max(a.str().size(), b.str().size())))
      return Value(text_overflow("+", double(length), kSubOverflowAdd));
    return Value(a.str() + b.str());
  }
  if (a.is_date() && b.is_num())
    return shifted(a.date(), b.num());
  if (a.is_num() && b.is_date()) return shifted(b.date(), a.num());
  return arg_error("+", kSubAdd, {a, b});
}

Value op_sub(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num())
    return number(a.num() - b.num(), std::max(dec_of(a.number()), dec_of(b.number())));
  if (a.is_str() && b.is_str()) {
    const size_t length = a.str().size() + b.str().size();
    if (!text_fits(double(length), std::max(a.str().size(), b.str().size())))
      return Value(text_overflow("-", double(length), kSubOverflowSub));
    const std::string& l = a.str();
    // This keeps the left text up to its last non-blank byte. When the left text is all blanks,
    // npos becomes keep 0.
    size_t keep = l.find_last_not_of(' ');
    keep = keep == std::string::npos ? 0 : keep + 1;
    std::string out = l.substr(0, keep);
    out += b.str();
    // The blanks removed from the left are appended after the right text: "ab  " - "cd" gives
    // "abcd  ".
    out.append(l.size() - keep, ' ');
    return Value(std::move(out));
  }
  if (a.is_date() && b.is_num())
    return shifted(a.date(), -b.num());
  if (a.is_date() && b.is_date()) return Value(long(a.date().jd) - long(b.date().jd));
  return arg_error("-", kSubSub, {a, b});
}

Value op_mul(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num())
    return number(a.num() * b.num(), dec_of(a.number()) + dec_of(b.number()));
  return arg_error("*", kSubMul, {a, b});
}

Value op_div(const Value& a, const Value& b) {
  if (!a.is_num() || !b.is_num()) return arg_error("/", kSubDiv, {a, b});
  // The divisor is tested before dividing; -0.0 also compares equal to 0 and raises.
  if (b.num() == 0) return zero_div("/", a, b);
  return number(a.num() / b.num(), settings().decimals);
}

Value op_mod(const Value& a, const Value& b) {
  if (!a.is_num() || !b.is_num()) return arg_error("%", kSubMod, {a, b});
  if (b.num() == 0) return zero_div("%", a, b);
  // fmod takes the sign of the dividend, so -7 % 3 gives -1 and 7 % -3 gives 1.
  return number(std::fmod(a.num(), b.num()), std::max(dec_of(a.number()), dec_of(b.number())));
}

Value op_pow(const Value& a, const Value& b) {
  if (!a.is_num() || !b.is_num()) return arg_error("**", kSubPow, {a, b});
  // There is no zero or domain check here; whatever pow returns, including an infinity or a NaN,
  // is answered with the decimals setting.
  return number(std::pow(a.num(), b.num()), settings().decimals);
}

Value op_neg(const Value& a) {
  if (!a.is_num()) return arg_error("-", kSubNeg, {a});
  // Negation keeps the operand's own width and decimals, unlike the computed results, which get
  // width 0.
  Number n = a.number();
  n.v = -n.v;
  return Value(n);
}

Value op_not(const Value& a) {
  if (!a.is_bool()) return arg_error("!", kSubNot, {a});
  return Value(!a.boolean());
}

bool truth(const Value& v) {
  if (v.is_bool()) return v.boolean();
  // Without a break, the substitute decides the condition; a substitute that is not a logical
  // counts as .F. through bool_or(false).
  Value s = arg_error("conditional", kSubCond, {v});
  return s.bool_or(false);
}

}  // namespace xb
