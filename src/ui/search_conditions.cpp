/*
 * Turns the fields of a search form and the values typed into them into a SearchPlan, then tests
 * records against that plan. plan_search passes each typed value through the field's optional
 * transform block and then through condition_value. It picks one seek field by weight and makes
 * every other filled field into a Condition: subject text, kind of comparison and value. compile
 * must run before matches, because matches evaluates each condition's compiled expression.
 * in_range tests keys of the controlling order against seek_key or while_high, and
 * range_description renders the filled fields as short text lines.
 */
#include "ui/search_conditions.h"

#include <algorithm>

#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/strfun.h"

namespace ui {

using xb::Value;

namespace {

// Reads an element by 1-based position, as the description arrays number them. A value that is not
// an array, or an array that is too short, gives a shared NIL, so item(desc, 9) on a 7-element
// array is NIL rather than out of range.
const Value& item(const Value& a, size_t n) {
  static const Value nil;
  return a.is_array() && a.items().size() >= n ? a.items()[n - 1] : nil;
}

// Drops trailing spaces only, so "ab  " gives "ab" while "ab\t" keeps its tab.
std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

// The signs * and ? are the patterns of MYLIKE. Such a value cannot be sought, so it ends up as a
// kLike condition.
bool has_wildcard(const Value& v) { return v.is_str() && v.str().find_first_of("*?") != std::string::npos; }

// The value in the form of an order's key: dates of a text key as DTOS.
std::optional<Value> as_key(const Value& v, char key_type) {
  // NIL passes as NIL, so an empty end of a pair still counts as seekable. Any pairing not listed
  // gives nullopt and the field is not sought: a number on a text key, or any value on an 'L' key
  // or an unknown key (0).
  if (v.is_nil()) return Value();
  if (v.is_str() && key_type == 'C') return v;
  if (v.is_date() && key_type == 'D') return v;
  // A date against a text key becomes its DTOS text, the year, month and day as eight digits.
  if (v.is_date() && key_type == 'C') return Value(xb::dtos(v.date()));
  if (v.is_num() && key_type == 'N') return v;
  return std::nullopt;
}

// A subject's value against a condition value of another type: a text
// subject takes the value as text; anything else does not match.
bool same_kind(Value& subject, Value& value) {
  // Only `value` is changed, so that the comparison which follows works on text when the subject
  // is text. A number is rendered 20 wide with its own decimals and then trimmed, so 12.5 with 2
  // decimals becomes "12.50".
  if (subject.type() == value.type()) return true;
  if (subject.is_str() && value.is_date()) {
    value = Value(xb::dtos(value.date()));
    return true;
  }
  if (subject.is_str() && value.is_num()) {
    value = Value(std::string(xb::alltrim(xb::str(value.num(), 20, value.number().dec))));
    return true;
  }
  return false;
}

// Gives the text shown in the range description: dates go through DTOC and logicals become the
// check-box marks.
std::string shown(const Value& v) {
  if (v.is_str()) return v.str();
  if (v.is_date()) return xb::dtoc(v.date());
  if (v.is_num()) return xb::str(v.number());
  if (v.is_bool()) return v.boolean() ? "[X]" : "[ ]";
  return {};
}

// Without leading and trailing blanks and control bytes (codes up to 32).
std::string strip(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

// Reads elements 1-9 by position. Missing elements, or elements of the wrong type, keep the
// defaults of SearchField.
SearchField search_field(const Value& desc) {
  SearchField f;
  if (!desc.is_array()) return f;
  f.expr = item(desc, 1).str_or();
  f.order = int(item(desc, 2).num_or(0));
  f.range_start = item(desc, 3).bool_or(false);
  const double w = item(desc, 4).num_or(0);
  // Normalises the weight: kForcedWeight stays, any other positive number becomes 1, and zero or a
  // negative number becomes 0. So 5 gives 1 and 999999 gives kForcedWeight.
  f.weight = w == kForcedWeight ? kForcedWeight : w > 0 ? 1 : 0;
  // An ordinary weight needs an order to seek on, so weight 1 with order 0 drops to 0. A forced
  // weight survives without an order, and the plan then keeps the current order.
  if (f.weight > 0 && f.weight != kForcedWeight && f.order <= 0) f.weight = 0;
  // The display block and its header are taken only as a pair.
  if (item(desc, 5).is_block() && item(desc, 6).is_str()) {
    f.display = item(desc, 5).block();
    f.header = item(desc, 6).str();
  }
  f.cond_expr = item(desc, 7).str_or();
  // Element 8 is {argument, block}. plan_search calls the block with the typed value and that
  // argument.
  if (const Value& t = item(desc, 8); t.is_array() && item(t, 2).is_block()) {
    f.transform_arg = item(t, 1);
    f.transform = item(t, 2).block();
  }
  if (item(desc, 9).is_block()) f.cond_block = item(desc, 9).block();
  return f;
}

Value condition_value(const Value& typed, bool upper_of_range) {
  if (typed.is_str()) {
    std::string t = rtrim(typed.str());
    if (t.empty()) return {};
    // Pads an upper bound with code 255 up to the width of the typed buffer. Typed "AB  " (4 wide)
    // becomes "AB" followed by two 0xFF bytes, which bounds every key that begins with "AB".
    if (upper_of_range) t.resize(std::max(t.size(), typed.str().size()), '\xFF');
    return Value(t);
  }
  // An empty upper date bounds nothing (as the last date would).
  if (typed.is_date()) return typed.date().empty() ? Value() : typed;
  // A zero number means no condition, just as an empty text does.
  if (typed.is_num()) return typed.num() == 0 ? Value() : typed;
  // A checked box gives NIL (no condition); an unchecked box keeps .F. as the value to match.
  if (typed.is_bool()) return typed.boolean() ? Value() : typed;
  return {};
}

bool MYLIKE(std::string_view pattern, std::string_view text) { return plat::plain_wild_match(pattern, text, false); }

// The three vectors run in parallel by field index; a field past the end of `typed` reads as NIL.
SearchPlan plan_search(const std::vector<SearchField>& fields, const std::vector<Value>& typed,
                       const std::vector<char>& key_types) {
  const size_t n = fields.size();
  // A field is the upper end of a pair when the field before it has range_start set. Field 0 never
  // is.
  auto upper_of_pair = [&](size_t i) { return i > 0 && fields[i - 1].range_start; };
  std::vector<Value> values(n);
  for (size_t i = 0; i < n; ++i) {
    Value t = i < typed.size() ? typed[i] : Value();
    if (fields[i].transform) {
      Value args[2] = {t, fields[i].transform_arg};
      // The transform's result replaces the typed value before normalisation. The length bonus
      // below still reads the raw typed value.
      t = fields[i].transform->call(xb::Args(args, 2));
    }
    values[i] = condition_value(t, upper_of_pair(i));
  }
  SearchPlan plan;
  // The seek field: the heaviest filled one whose value an order can seek.
  double best = 0;
  for (size_t i = 0; i < n; ++i) {
    const SearchField& f = fields[i];
    const bool pair_member = f.range_start || upper_of_pair(i);
    // The start of a range counts as filled when either end holds a value, so a pair with only an
    // upper bound can still be sought from the first key. The upper field counts only by its own
    // value.
    const bool filled = pair_member ? !values[i].is_nil() || (f.range_start && i + 1 < n && !values[i + 1].is_nil())
                                    : !values[i].is_nil();
    if (f.weight <= 0 || !filled || has_wildcard(values[i])) continue;
    const char kt = i < key_types.size() ? key_types[i] : 0;
    // A NIL value passes this test (as_key gives NIL), which lets a half-open pair be chosen.
    if (!as_key(values[i], kt)) continue;
    double w = f.weight;
    // A single text field gains weight by how much of its buffer was typed. In a 10-wide buffer, 4
    // typed characters give 1 * (1 + 4/10) = 1.4 and a full buffer gives 2, so the most specific
    // text wins. Pairs and forced fields keep their weight.
    if (!pair_member && w != kForcedWeight && typed[i].is_str() && !typed[i].str().empty())
      w *= 1 + double(rtrim(typed[i].str()).size()) / double(typed[i].str().size());
    // Strict > keeps the earliest field on ties. Because best starts at 0, a field of weight 0 is
    // never chosen.
    if (w > best) {
      best = w;
      plan.chosen = int(i);
    }
  }
  if (plan.chosen >= 0) {
    const size_t c = size_t(plan.chosen);
    const char kt = c < key_types.size() ? key_types[c] : 0;
    plan.order = fields[c].weight == kForcedWeight ? 0 : fields[c].order;
    if (fields[c].range_start || upper_of_pair(c)) {
      // lo is the start of the pair whichever end was chosen. Its value seeks (NIL starts from the
      // top) and the upper value becomes while_high.
      const size_t lo = fields[c].range_start ? c : c - 1;
      plan.seek_key = as_key(values[lo], kt).value_or(Value());
      if (lo + 1 < n) plan.while_high = as_key(values[lo + 1], kt).value_or(Value());
    } else {
      // as_key already succeeded for this field in the selection loop above.
      plan.seek_key = *as_key(values[c], kt);
      // A single value seeks with a prefix WHILE test: in_range compares each key with op_eq
      // against seek_key.
      plan.while_prefix = true;
    }
  }
  // FOR: every other filled field.
  const int pair_lo = plan.chosen < 0 ? -1 : fields[size_t(plan.chosen)].range_start ? plan.chosen
                      : upper_of_pair(size_t(plan.chosen))                           ? plan.chosen - 1
                                                                                     : -2;
  for (size_t i = 0; i < n; ++i) {
    if (int(i) == plan.chosen || int(i) == pair_lo || (pair_lo >= 0 && int(i) == pair_lo + 1)) continue;
    const SearchField& f = fields[i];
    // When cond_expr is given, it replaces the field expression as the subject that is compared.
    const std::string subject = f.cond_expr.empty() ? f.expr : f.cond_expr;
    // Condition blocks are handled before the pair rules, so the upper field of a pair that has a
    // block still gets its own condition. A blank or non-text answer adds nothing.
    if (f.cond_block) {
      if (values[i].is_nil()) continue;
      Value args[1] = {values[i]};
      Value text = f.cond_block->call(xb::Args(args, 1));
      if (text.is_str() && !rtrim(text.str()).empty()) plan.conditions.push_back({text.str(), Compare::kTrue, Value(true), nullptr});
      continue;
    }
    // The upper end is emitted together with its start below. Each pair therefore gives at most a
    // kAtLeast and a kAtMost, both on the subject of the start field.
    if (upper_of_pair(i)) continue;  // with its pair's start
    if (f.range_start) {
      if (!values[i].is_nil()) plan.conditions.push_back({subject, Compare::kAtLeast, values[i], nullptr});
      if (i + 1 < n && !values[i + 1].is_nil()) plan.conditions.push_back({subject, Compare::kAtMost, values[i + 1], nullptr});
      continue;
    }
    if (values[i].is_nil()) continue;
    plan.conditions.push_back({subject, has_wildcard(values[i]) ? Compare::kLike : Compare::kEqual, values[i], nullptr});
  }
  return plan;
}

// Stops at the first condition that fails to compile, so later conditions are left uncompiled.
// matches needs a successful run first.
bool SearchPlan::compile(std::string* error) {
  for (Condition& c : conditions) {
    // A condition block's text is the caller's and may carry typed values:
    // it compiles in the restricted mode.
    xb::eval::CompileOptions o;
    o.restricted = c.compare == Compare::kTrue;
    auto r = xb::eval::compile(c.subject, o);
    if (!r.ok()) {
      if (error) *error = r.error.description;
      return false;
    }
    c.compiled = r.expr;
  }
  return true;
}

// The conditions are joined with AND: the first one that fails ends the test.
bool SearchPlan::matches() const {
  for (const Condition& c : conditions) {
    Value subject = c.compiled->eval();
    Value value = c.value;
    if (c.compare == Compare::kTrue) {
      // A result of a condition block that is not logical counts as false.
      if (!subject.bool_or(false)) return false;
      continue;
    }
    if (c.compare == Compare::kLike) {
      // The subject is trimmed on both sides first, so the pattern "AB*" matches the field text "
      // ABC  ".
      if (!subject.is_str() || !MYLIKE(value.str(), xb::alltrim(subject.str()))) return false;
      continue;
    }
    // A subject that is not text, compared with a value of another type, fails instead of being
    // compared.
    if (!same_kind(subject, value)) return false;
    Value r = c.compare == Compare::kEqual     ? xb::op_eq(subject, value)
              : c.compare == Compare::kAtLeast ? xb::op_ge(subject, value)
                                               : xb::op_le(subject, value);
    if (!r.bool_or(false)) return false;
  }
  return true;
}

bool SearchPlan::in_range(const Value& key) const {
  // The prefix test takes precedence. For a pair only the upper bound is tested, because the seek
  // has already placed the scan at the lower bound.
  if (while_prefix && !seek_key.is_nil()) {
    Value k = key, v = seek_key;
    // The prefix rule rests on op_eq with exact comparison off, which is how SZUKAJ_OG runs the
    // search.
    return same_kind(k, v) && xb::op_eq(k, v).bool_or(false);
  }
  if (!while_high.is_nil()) {
    Value k = key, v = while_high;
    return same_kind(k, v) && xb::op_le(k, v).bool_or(false);
  }
  return true;
}

std::vector<std::string> range_description(const std::vector<SearchField>& fields, const std::vector<Value>& typed) {
  // Starts with one empty line, so a form with no condition yields a single empty string.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < fields.size() && i < typed.size(); ++i) {
    // Decides whether a field is filled from the raw typed value, with no transform and no range
    // fill.
    if (condition_value(typed[i], false).is_nil()) continue;
    std::string& line = lines.back();
    line += strip(fields[i].prompt) + " " + strip(shown(typed[i])) + " ";
    // A new line begins only after the current one passes 50 characters, so a line can run past 50
    // by one whole entry.
    if (line.size() > 50) lines.emplace_back();
  }
  // Drops the empty line opened by the last entry, but keeps the lone empty line when there is no
  // condition.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace ui
