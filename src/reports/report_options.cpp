/*
 * Keeps report filter conditions as column number, relation, value, parentheses and joiner in a
 * fixed set of slots. It checks them and turns them into filter text for display and storage, into
 * an expression with bound values, or into a NativeFilter block that reads fields directly and
 * walks an .AND./.OR. tree. Conditions are saved as fixed-layout text records among DEW_*
 * variables in a standard memory file. load_standard decodes them, checks them against the offered
 * columns, requires the stored text to match, and test-runs the filter before accepting. Summary,
 * font and filter-line flags live in one static state behind setters that return the old value.
 */
#include "reports/report_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "frame/error_texts.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/eval/context.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace rpt {

using xb::Value;

// Values compare by type and content. Two NILs are equal; logicals, arrays and other types never
// compare equal here.
bool FilterCond::operator==(const FilterCond& o) const {
  if (column != o.column || relation != o.relation || joiner != o.joiner || lpar != o.lpar || rpar != o.rpar)
    return false;
  if (value.type() != o.value.type()) return false;
  if (value.is_str()) return value.str() == o.value.str();
  if (value.is_num()) return value.num() == o.value.num();
  if (value.is_date()) return value.date() == o.value.date();
  return value.is_nil();
}

// Counting stops at the first slot with column 0, so conditions after a gap are not counted.
int FilterSet::count() const {
  int n = 0;
  while (n < int(slots.size()) && slots[n].column != 0) ++n;
  return n;
}

// Gives kFilterSlots empty conditions, each holding an empty string value rather than NIL.
void ZEROTAB(FilterSet& f) {
  f.slots.assign(kFilterSlots, FilterCond{});
  for (FilterCond& c : f.slots) c.value = Value(std::string());
}

bool valid_relation(std::string_view rel) {
  // Relations are two characters, with one-character ones padded by a blank, so "=" must be stored
  // as "= ".
  static const char* const kRel[] = {"= ", "# ", "> ", "< ", ">=", "<=", "$ "};
  for (const char* r : kRel)
    if (rel == r) return true;
  return false;
}

// A "$ " relation with a numeric value tests the month of a date column instead of containment.
bool is_month_test(const FilterCond& c) { return c.relation == "$ " && c.value.is_num(); }

// Keeps a running count of opening minus closing parentheses. "((", ")", ")" goes 2, 1, 0 and
// passes; a ")" first goes to -1 and fails at once.
bool SPRNAW(const FilterSet& f) {
  int open = 0;
  for (int i = 0; i < f.count(); ++i) {
    open += int(f.slots[i].lpar.size()) - int(f.slots[i].rpar.size());
    if (open < 0) return false;
  }
  return open == 0;
}

// Fails on any invalid relation before changing anything. Then the last joiner becomes a blank,
// and any other joiner that is not '&' or 'U' becomes '&'.
bool SPRLUB(FilterSet& f) {
  int n = f.count();
  for (int i = 0; i < n; ++i)
    if (!valid_relation(f.slots[i].relation)) return false;
  for (int i = 0; i < n; ++i) {
    FilterCond& c = f.slots[i];
    if (i == n - 1)
      c.joiner = ' ';
    else if (c.joiner != '&' && c.joiner != 'U')
      c.joiner = '&';
  }
  return true;
}

namespace {

// Plain digits of a number: its decimals kept, no padding.
std::string number_digits(const Value& v) {
  const xb::Number& n = v.number();
  // Negative effective decimals count as 0. The number is formatted 30 wide and trimmed, e.g. 12.5
  // with 2 decimals gives "12.50".
  int dec = std::max(0, xb::effective_dec(n));
  return std::string(xb::alltrim(xb::str(n.v, 30, dec)));
}

// The joiner text between condition i and the next (none after the last).
const char* joiner_text(const FilterSet& f, int i, int n) {
  if (i == n - 1) return "";
  // 'U' means .or.; any other joiner means .and.
  return f.slots[i].joiner == 'U' ? ".or." : ".and.";
}

const FilterColumn* column_of(const FilterCond& c, const std::vector<FilterColumn>& cols) {
  // Column numbers are 1-based; 0 or anything past the list gives null.
  if (c.column < 1 || c.column > int(cols.size())) return nullptr;
  return &cols[c.column - 1];
}

}  // namespace

// Numbers become plain digits and dates become STOD or ctod text. Strings are quoted with double
// quotes, or with single quotes when they contain only double quotes.
std::string literal_text(const Value& v, bool dates_as_stod) {
  if (v.is_num()) return number_digits(v);
  if (v.is_date() && dates_as_stod) return "STOD(\"" + xb::dtos(v.date()) + "\")";
  if (v.is_date()) return "ctod(\"" + xb::dtoc(v.date()) + "\")";
  std::string s = v.str_or();
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  // Both quote kinds: the pieces between double quotes, joined by '"'.
  std::string out;
  size_t start = 0;
  // a"b'c becomes ("a"+'"'+"b'c"): each double quote is emitted as a single-quoted literal between
  // double-quoted pieces.
  for (;;) {
    size_t q = s.find('"', start);
    out += "\"" + s.substr(start, q == std::string::npos ? std::string::npos : q - start) + "\"";
    if (q == std::string::npos) break;
    out += "+'\"'+";
    start = q + 1;
  }
  return "(" + out + ")";
}

namespace {

// The filter text with dates in the form the family writes (ctod of the
// date format in force) or in the form this program wrote before
// (STOD("yyyymmdd")), which its own standards still hold.
std::string filter_text(const FilterSet& f, const std::vector<FilterColumn>& cols, bool dates_as_stod) {
  std::string out;
  int n = f.count();
  for (int i = 0; i < n; ++i) {
    const FilterCond& c = f.slots[i];
    const FilterColumn* col = column_of(c, cols);
    std::string field = col ? col->expr : std::string();
    std::string cmp;
    // A month test ignores case folding and always reads month(field)= n.
    if (is_month_test(c)) {
      cmp = "month(" + field + ")" + "= " + number_digits(c.value);
    } else {
      std::string value = literal_text(c.value, dates_as_stod);
      // Case-insensitive string tests wrap both the field and the literal in upper().
      if (c.value.is_str() && !f.case_sensitive) {
        field = "upper(" + field + ")";
        value = "upper(" + value + ")";
      }
      // "$ " puts the value first (value$ field, the field contains the value); other relations
      // read field, relation, value, e.g. upper(F)= upper("ab").
      cmp = c.relation == "$ " ? value + "$ " + field : field + c.relation + value;
    }
    out += c.lpar + cmp + c.rpar + joiner_text(f, i, n);
  }
  return out;
}

}  // namespace

// This is the ctod text form; load_standard also accepts the STOD form.
std::string SYNFILTR(const FilterSet& f, const std::vector<FilterColumn>& cols) { return filter_text(f, cols, false); }

std::string show_value(const FilterCond& c, const FilterColumn& col) {
  // A month value shows through picture 99, other values through the column's picture.
  if (is_month_test(c)) return xb::transform(c.value, "99");
  return xb::transform(c.value, col.picture);
}

// Gives one readable header line per condition. Conditions with an unknown column are skipped, and
// each line but the last ends with its joiner word.
std::vector<std::string> FLT2NPOCZ(const FilterSet& f, const std::vector<FilterColumn>& cols) {
  std::vector<std::string> lines;
  int n = f.count();
  for (int i = 0; i < n; ++i) {
    const FilterCond& c = f.slots[i];
    const FilterColumn* col = column_of(c, cols);
    if (!col) continue;
    std::string value = show_value(c, *col);
    if (c.value.is_str()) value = "\"" + value + "\"";
    std::string line = c.lpar + " " + col->name + c.relation + value + " " + c.rpar;
    if (i < n - 1) line += c.joiner == 'U' ? " lub " : " i ";
    lines.push_back(line);
  }
  return lines;
}

// Each value is bound under a name ZV_FLT_V1, ZV_FLT_V2 ..., so quotes in values cannot change the
// expression; a master expression is ANDed in front. Answers null with an error text for a bad
// column, relation or compile error.
xb::eval::ExprPtr compile_filter(const FilterSet& f, const std::vector<FilterColumn>& cols,
                                 std::string_view master, std::string* error) {
  xb::eval::CompileOptions opt;
  std::string text;
  int n = f.count();
  for (int i = 0; i < n; ++i) {
    const FilterCond& c = f.slots[i];
    const FilterColumn* col = column_of(c, cols);
    if (!col || !valid_relation(c.relation)) {
      if (error) *error = xb::pl("Błędnie zdefiniowane relacje !");
      return nullptr;
    }
    // Every value goes in as a bound name, never as text.
    std::string name = "ZV_FLT_V" + std::to_string(i + 1);
    std::string field = "(" + col->expr + ")";
    Value v = c.value;
    std::string cmp;
    if (is_month_test(c)) {
      cmp = "MONTH" + field + "=" + name;
    } else {
      // The value is upper-cased once here, not in the expression.
      if (v.is_str() && !f.case_sensitive) {
        field = "UPPER" + field;
        v = Value(xb::pl_upper(v.str()));
      }
      // The trailing blank is dropped, so "= " becomes "=".
      std::string rel(xb::rtrim(c.relation));
      cmp = rel == "$" ? name + " $ " + field : field + " " + rel + " " + name;
    }
    opt.bindings.emplace_back(name, v);
    text += c.lpar + "(" + cmp + ")" + c.rpar;
    if (i < n - 1) text += c.joiner == 'U' ? " .OR. " : " .AND. ";
  }
  std::string whole;
  if (!master.empty()) {
    whole = "(" + std::string(master) + ")";
    if (!text.empty()) whole += ".AND.(" + text + ")";
  } else {
    whole = text;
  }
  // With no master and no conditions there is no filter: null, with error left untouched.
  if (whole.empty()) return nullptr;
  xb::eval::CompileResult r = xb::eval::compile(whole, opt);
  if (!r.ok()) {
    if (error) *error = r.error.description;
    return nullptr;
  }
  return r.expr;
}

// ---- the native filter ----------------------------------------------------

namespace {

// One condition ready to test.
struct NativeCond {
  std::string field;             // a field of the area, else ""
  xb::eval::ExprPtr expr;        // the column expression otherwise
  // Valid while the source's generation equals gen; -1 forces a lookup.
  int pos = -1;                  // field position under `gen`
  uint64_t gen = 0;
  // kMonth replaces "$ " for numeric month tests.
  enum Op { kEq, kNe, kGt, kLt, kGe, kLe, kIn, kMonth } op = kEq;
  bool fold = false;             // upper-case the column's text
  Value value;                   // upper-cased when `fold`
  Value got;                     // the column's value (storage reused)
  std::string folded;            // the column's text upper-cased
};

// The tree of .AND./.OR. over the conditions.
struct Node {
  enum Kind { kLeaf, kAnd, kOr } kind = kLeaf;
  // Index into conds for a leaf; unused by and/or nodes.
  int cond = 0;
  std::vector<Node> kids;
};

// Accepts an optional FIELD-> prefix in any case, then letters, digits and underscores not
// starting with a digit. "field->NAME " gives NAME; "a+b" fails and is compiled as an expression
// instead.
bool plain_name(std::string_view s, std::string* name) {
  s = xb::alltrim(s);
  if (s.size() > 7 && xb::pl_upper(std::string(s.substr(0, 7))) == "FIELD->") s.remove_prefix(7);
  if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_')) return false;
  for (char ch : s)
    if (!(std::isalnum(uint8_t(ch)) || ch == '_')) return false;
  *name = std::string(s);
  return true;
}

class NativeFilter final : public xb::Block {
 public:
  std::vector<NativeCond> conds;
  Node root;
  xb::eval::ExprPtr master;
  bool has_conds = false;

  // The master expression is tested first; with no conditions, every record the master accepts
  // passes.
  Value call(xb::Args) override {
    if (master && !xb::truth(master->eval())) return Value(false);
    if (!has_conds) return Value(true);
    return Value(test(root));
  }

 private:
  // And/or nodes stop at the first deciding kid, so later conditions are not read.
  bool test(const Node& n) {
    switch (n.kind) {
      case Node::kLeaf: return test_cond(conds[size_t(n.cond)]);
      case Node::kAnd:
        for (const Node& k : n.kids)
          if (!test(k)) return false;
        return true;
      case Node::kOr:
        for (const Node& k : n.kids)
          if (test(k)) return true;
        return false;
    }
    return false;
  }
  // A field's position is looked up again when the source's generation changes. A name that is not
  // a field there is compiled once into expr, so later records evaluate it without trying fields
  // again.
  static void read(NativeCond& c) {
    if (!c.expr) {
      xb::eval::EvalContext* ctx = xb::eval::eval_context();
      xb::eval::FieldSource* src = ctx ? ctx->current() : nullptr;
      if (src && (c.pos < 0 || c.gen != src->generation())) {
        c.pos = src->field_pos(c.field);
        c.gen = src->generation();
      }
      if (src && c.pos >= 0) {
        src->get_field(c.pos, c.got);
        return;
      }
      // Not a field here: the name as an expression (a variable), as the
      // filter text would read it.
      xb::eval::CompileResult r = xb::eval::compile(c.field);
      if (!r.ok()) {
        xb::raise_or_break(r.error);
        return;
      }
      c.expr = r.expr;
    }
    c.expr->eval(c.got);
  }
  static bool test_cond(NativeCond& c) {
    read(c);
    const Value& f = c.got;
    if (c.op == NativeCond::kMonth) {
      // A non-date column raises an argument error named MONTH; the handler's answer becomes the
      // result.
      if (!f.is_date()) {
        xb::Error e;
        e.gen_code = xb::kGenArg;
        e.operation = "MONTH";
        e.description = "Argument error";
        e.args = {f};
        return xb::truth(xb::raise_or_break(std::move(e)));
      }
      return double(xb::month(f.date())) == c.value.num();
    }
    if (f.is_str() && c.value.is_str()) {
      std::string_view a = f.str();
      if (c.fold) {
        // Built once from pl_upper of each byte, so folding a field costs one table lookup per
        // character.
        static const std::array<char, 256> upper = [] {
          std::array<char, 256> t{};
          for (int i = 0; i < 256; ++i) t[size_t(i)] = xb::pl_upper(char(i));
          return t;
        }();
        c.folded.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) c.folded[i] = upper[uint8_t(a[i])];
        a = c.folded;
      }
      std::string_view b = c.value.str();
      // The exact setting in force is passed to every text comparison.
      const bool exact = xb::settings().exact;
      switch (c.op) {
        case NativeCond::kEq: return xb::text_equal(a, b, exact);
        case NativeCond::kNe: return !xb::text_equal(a, b, exact);
        case NativeCond::kGt: return xb::text_compare(a, b, exact) > 0;
        case NativeCond::kLt: return xb::text_compare(a, b, exact) < 0;
        case NativeCond::kGe: return xb::text_compare(a, b, exact) >= 0;
        case NativeCond::kLe: return xb::text_compare(a, b, exact) <= 0;
        // An empty value never matches; "AB" matches in "XABY".
        case NativeCond::kIn: return !b.empty() && a.find(b) != std::string_view::npos;
        default: return false;
      }
    }
    // Numbers compare directly; "$ " on numbers goes on to the operators.
    if (f.is_num() && c.value.is_num() && c.op != NativeCond::kIn) {
      double x = f.num(), y = c.value.num();
      switch (c.op) {
        case NativeCond::kEq: return x == y;
        case NativeCond::kNe: return x != y;
        case NativeCond::kGt: return x > y;
        case NativeCond::kLt: return x < y;
        case NativeCond::kGe: return x >= y;
        case NativeCond::kLe: return x <= y;
        default: return false;
      }
    }
    // Any other pair goes through the operators (which raise a type
    // mismatch as the filter text would).
    Value a = f;
    // Folding applies here too, so a string field meets the operator upper-cased.
    if (c.fold && a.is_str()) a = Value(xb::pl_upper(a.str()));
    switch (c.op) {
      case NativeCond::kEq: return xb::truth(xb::op_eq(a, c.value));
      case NativeCond::kNe: return xb::truth(xb::op_ne(a, c.value));
      case NativeCond::kGt: return xb::truth(xb::op_gt(a, c.value));
      case NativeCond::kLt: return xb::truth(xb::op_lt(a, c.value));
      case NativeCond::kGe: return xb::truth(xb::op_ge(a, c.value));
      case NativeCond::kLe: return xb::truth(xb::op_le(a, c.value));
      // op_in takes the searched value first and the column second, as in value $ field.
      case NativeCond::kIn: return xb::truth(xb::op_in(c.value, a));
      default: return false;
    }
  }
};

// Parses the conditions' parentheses and joiners into the tree (the
// grammar of the filter text: .OR. of .AND. of a condition or a
// parenthesised group).
struct TreeBuilder {
  // Tokens come from each condition's parentheses and joiners; the int is the condition index for
  // kCond.
  enum Tok { kOpen, kClose, kCond, kAnd, kOr };
  std::vector<std::pair<Tok, int>> toks;
  size_t at = 0;
  bool ok = true;

  // Or-chains are flat: a, b and c joined by 'U' give one or-node with three kids.
  Node parse_or() {
    Node n = parse_and();
    if (at < toks.size() && toks[at].first == kOr) {
      Node o;
      o.kind = Node::kOr;
      o.kids.push_back(std::move(n));
      while (at < toks.size() && toks[at].first == kOr) {
        ++at;
        o.kids.push_back(parse_and());
      }
      return o;
    }
    return n;
  }
  Node parse_and() {
    Node n = parse_factor();
    if (at < toks.size() && toks[at].first == kAnd) {
      Node a;
      a.kind = Node::kAnd;
      a.kids.push_back(std::move(n));
      while (at < toks.size() && toks[at].first == kAnd) {
        ++at;
        a.kids.push_back(parse_factor());
      }
      return a;
    }
    return n;
  }
  // A missing token, a stray ')' or a joiner where a condition belongs sets ok to false and is
  // consumed, so parsing runs on and the caller rejects the result.
  Node parse_factor() {
    if (at >= toks.size()) {
      ok = false;
      return {};
    }
    if (toks[at].first == kOpen) {
      ++at;
      Node n = parse_or();
      if (at < toks.size() && toks[at].first == kClose)
        ++at;
      else
        ok = false;
      return n;
    }
    if (toks[at].first == kCond) {
      Node n;
      n.cond = toks[at].second;
      ++at;
      return n;
    }
    ok = false;
    ++at;
    return {};
  }
};

}  // namespace

// Compiles the master and each non-plain column once, maps relations to ops, and folds string
// values when the set is case-insensitive. Answers null with an error text on a bad column,
// relation, compile error or parentheses; answers null without text when there is neither master
// nor condition.
xb::BlockPtr filter_block(const FilterSet& f, const std::vector<FilterColumn>& cols, std::string_view master,
                          std::string* error) {
  auto flt = std::make_shared<NativeFilter>();
  if (!master.empty()) {
    xb::eval::CompileResult r = xb::eval::compile(master);
    if (!r.ok()) {
      if (error) *error = r.error.description;
      return nullptr;
    }
    flt->master = r.expr;
  }
  TreeBuilder tb;
  int n = f.count();
  for (int i = 0; i < n; ++i) {
    const FilterCond& c = f.slots[i];
    const FilterColumn* col = column_of(c, cols);
    if (!col || !valid_relation(c.relation)) {
      if (error) *error = xb::pl("Błędnie zdefiniowane relacje !");
      return nullptr;
    }
    NativeCond nc;
    if (!plain_name(col->expr, &nc.field)) {
      xb::eval::CompileResult r = xb::eval::compile(col->expr);
      if (!r.ok()) {
        if (error) *error = r.error.description;
        return nullptr;
      }
      nc.expr = r.expr;
    }
    static const std::pair<const char*, NativeCond::Op> kOps[] = {
        {"= ", NativeCond::kEq}, {"# ", NativeCond::kNe}, {"> ", NativeCond::kGt}, {"< ", NativeCond::kLt},
        {">=", NativeCond::kGe}, {"<=", NativeCond::kLe}, {"$ ", NativeCond::kIn}};
    for (auto& [rel, op] : kOps)
      if (c.relation == rel) nc.op = op;
    nc.value = c.value;
    if (is_month_test(c)) {
      nc.op = NativeCond::kMonth;
    } else if (c.value.is_str() && !f.case_sensitive) {
      nc.fold = true;
      nc.value = Value(xb::pl_upper(c.value.str()));
    }
    flt->conds.push_back(std::move(nc));
    // Condition 2 with lpar "(" and joiner 'U' adds kOpen, kCond 2 and kOr, in that order.
    tb.toks.insert(tb.toks.end(), c.lpar.size(), {TreeBuilder::kOpen, 0});
    tb.toks.push_back({TreeBuilder::kCond, i});
    tb.toks.insert(tb.toks.end(), c.rpar.size(), {TreeBuilder::kClose, 0});
    if (i < n - 1) tb.toks.push_back({c.joiner == 'U' ? TreeBuilder::kOr : TreeBuilder::kAnd, 0});
  }
  if (n > 0) {
    flt->root = tb.parse_or();
    // Leftover tokens, e.g. an extra ')', also fail.
    if (!tb.ok || tb.at != tb.toks.size()) {
      if (error) *error = xb::pl("Błędne ustawienie nawiasów !!");
      return nullptr;
    }
    flt->has_conds = true;
  } else if (!flt->master) {
    return nullptr;
  }
  return flt;
}

// ---- condition records ----------------------------------------------------

std::string encode_condition(const FilterCond& c) {
  // Fixed offsets: parens at 0–1 and 2–3, column right-aligned at 4–5, joiner at 6, relation at
  // 7–8, type letter at 9, value from 10. For example "(", column 3, '&', "= ", "ab" gives "(
  // 3&= Cab".
  std::string rec = xb::padr(c.lpar, 2) + xb::padr(c.rpar, 2) + xb::padl(std::to_string(c.column), 2);
  rec += c.joiner;
  rec += xb::padr(c.relation, 2);
  if (c.value.is_num()) {
    rec += 'N';
    int dec = std::max(0, xb::effective_dec(c.value.number()));
    // A whole number is 10 wide; with decimals the width is 11 + dec, so 2 decimals give 13.
    rec += xb::str(c.value.num(), dec ? 11 + dec : 10, dec);
  } else if (c.value.is_date()) {
    rec += 'D';
    rec += xb::dtoc(c.value.date());
  } else {
    rec += 'C';
    rec += std::string(xb::alltrim(c.value.str_or()));
  }
  return rec;
}

namespace {

// The field holds at most two of the given bracket, followed only by blanks. "((" and "( " pass; "
// (" fails.
bool parens_ok(std::string_view p, char ch) {
  std::string_view t = xb::rtrim(p);
  if (t.size() > 2) return false;
  for (char x : t)
    if (x != ch) return false;
  // Blanks only after the parentheses.
  return t.size() == p.size() || xb::blank_text(p.substr(t.size()));
}

// Allows an optional leading minus, digits, at most one point and at least one digit: "-.5"
// passes, "1e3" and "-" fail.
bool plain_number(std::string_view s) {
  s = xb::alltrim(s);
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '-') i = 1;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digit = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

}  // namespace

// Checks each field of an encode_condition record in turn and refuses any deviation. The column
// must be 1..columns, the joiner '&', 'U' or blank, and the relation from the valid list; the
// value is then read by its type letter.
std::optional<FilterCond> decode_condition(std::string_view rec, int columns) {
  if (rec.size() < 10) return std::nullopt;
  FilterCond c;
  if (!parens_ok(rec.substr(0, 2), '(') || !parens_ok(rec.substr(2, 2), ')')) return std::nullopt;
  c.lpar = std::string(xb::rtrim(rec.substr(0, 2)));
  c.rpar = std::string(xb::rtrim(rec.substr(2, 2)));
  std::string_view col = xb::alltrim(rec.substr(4, 2));
  if (col.empty() || !std::all_of(col.begin(), col.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  c.column = std::stoi(std::string(col));
  if (c.column < 1 || c.column > columns) return std::nullopt;
  c.joiner = rec[6];
  if (c.joiner != '&' && c.joiner != 'U' && c.joiner != ' ') return std::nullopt;
  c.relation = std::string(rec.substr(7, 2));
  if (!valid_relation(c.relation)) return std::nullopt;
  std::string_view value = rec.substr(10);
  switch (rec[9]) {
    case 'C':
      c.value = Value(std::string(value));
      // A NUL, CR or LF in the text refuses the record.
      if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return std::nullopt;
      break;
    case 'N': {
      if (!plain_number(value)) return std::nullopt;
      c.value = Value(xb::val(value));
      // A month test needs a whole number from 1 to 12, so 13 or 2.5 refuses the record.
      if (c.relation == "$ " && (c.value.num() < 1 || c.value.num() > 12 || c.value.num() != int(c.value.num())))
        return std::nullopt;
      break;
    }
    case 'D': {
      // The date format in force ("24.05.31"), or "yyyymmdd" as this
      // program wrote it before; blanks or an empty date are no date.
      if (xb::blank_text(value) || value == xb::dtoc(xb::Date{})) {
        c.value = Value(xb::Date{});
        break;
      }
      const bool digits = value.size() == 8 && std::all_of(value.begin(), value.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
      });
      xb::Date d = digits ? xb::date_from_dtos(value) : xb::ctod(value);
      // The date must print back to exactly the same text, so any text that does not read back
      // identically is refused.
      if (d.empty() || (digits ? xb::dtos(d) : xb::dtoc(d)) != value) return std::nullopt;
      c.value = Value(d);
      break;
    }
    default:
      return std::nullopt;
  }
  // "$ " on a date value is refused; months come as numbers.
  if (c.relation == "$ " && c.value.is_date()) return std::nullopt;
  return c;
}

// ---- standards ------------------------------------------------------------

std::vector<std::pair<std::string, Value>> standard_vars(const ReportOptions& o) {
  std::vector<std::pair<std::string, Value>> v;
  v.emplace_back("DEW_WERS", Value(o.type));
  // DEW_SORT is the order number as text, at most 2 characters.
  v.emplace_back("DEW_SORT", Value(std::string(xb::alltrim(std::to_string(o.order)).substr(0, 2))));
  v.emplace_back("DEW_FILTR", Value(o.filter));
  v.emplace_back("DEW_FCASE", Value(o.conds.case_sensitive));
  v.emplace_back("DEW_SUM", Value(std::string(o.summary ? "TAK" : "NIE")));
  int n = o.conds.count();
  for (int i = 0; i < n; ++i)
    v.emplace_back("DEW_FIL" + std::to_string(i + 1), Value(encode_condition(o.conds.slots[i])));
  // When fewer than kFilterSlots conditions are used, a "!" record after the last one marks the
  // end.
  if (n < kFilterSlots) v.emplace_back("DEW_FIL" + std::to_string(n + 1), Value(std::string("!")));
  return v;
}

bool save_standard(const std::string& file, const ReportOptions& o,
                   const std::vector<std::pair<std::string, Value>>& extra, std::string* error) {
  std::vector<frame::MemRecord> recs;
  for (auto& [name, value] : standard_vars(o)) recs.push_back({xb::pl_upper(name), value});
  // The caller's further "DEW_*" variables; the options and the condition
  // records are ours.
  for (auto& [name, value] : extra) {
    std::string up = xb::pl_upper(name);
    if (up.rfind("DEW_", 0) != 0) continue;
    // DEW_FILTR passes this test but is already among ours, so the next check drops it.
    if (up.rfind("DEW_FIL", 0) == 0 && up != "DEW_FILTR") continue;
    bool ours = std::any_of(recs.begin(), recs.end(), [&](const frame::MemRecord& r) { return r.name == up; });
    if (!ours) recs.push_back({up, value});
  }
  // Records are written in name order.
  std::sort(recs.begin(), recs.end(), [](const frame::MemRecord& a, const frame::MemRecord& b) { return a.name < b.name; });
  plat::Status st = plat::write_file_atomic(file, frame::encode_mem(recs));
  if (!st) {
    if (error) *error = frame::status_text(st);
    return false;
  }
  return true;
}

std::optional<ReportOptions> load_standard(const std::string& file, const ReportOffer& offer,
                                           StandardRefusal* why) {
  auto refuse = [&](StandardRefusal r) -> std::optional<ReportOptions> {
    if (why) *why = r;
    return std::nullopt;
  };
  if (why) *why = StandardRefusal::kNone;
  std::string bytes;
  if (!plat::read_file(file, bytes)) return refuse(StandardRefusal::kUnreadable);
  std::vector<frame::MemRecord> recs = frame::decode_mem(bytes);
  auto find = [&](std::string_view name) -> const Value* {
    for (const frame::MemRecord& r : recs)
      if (r.name == name) return &r.value;
    return nullptr;
  };
  ReportOptions o;
  const Value* type = find("DEW_WERS");
  // A missing or non-string DEW_WERS is refused, as is a type not in the offer's list, unless that
  // list is empty.
  if (!type || !type->is_str()) return refuse(StandardRefusal::kType);
  o.type = std::string(xb::rtrim(type->str()));
  if (o.type.empty() || (!offer.types.empty() &&
                         std::find(offer.types.begin(), offer.types.end(), o.type) == offer.types.end()))
    return refuse(StandardRefusal::kType);
  o.order = 0;
  if (const Value* sort = find("DEW_SORT")) {
    // DEW_SORT is optional and defaults to 0. If present, it must be a plain number from 0 to the
    // number of offered orders.
    if (!sort->is_str() || !plain_number(sort->str())) return refuse(StandardRefusal::kOrder);
    o.order = int(xb::val(sort->str()).v);
    if (o.order < 0 || o.order > int(offer.orders.size())) return refuse(StandardRefusal::kOrder);
  }
  if (const Value* c = find("DEW_FCASE"); c && c->is_bool()) o.conds.case_sensitive = c->boolean();
  if (const Value* s = find("DEW_SUM"); s && s->is_str()) o.summary = xb::rtrim(s->str()) == "TAK";
  ZEROTAB(o.conds);
  bool case_flag = false;
  if (const Value* c = find("DEW_FCASE"); c && c->is_bool()) case_flag = c->boolean();
  o.conds.case_sensitive = case_flag;
  for (int i = 0; i < kFilterSlots; ++i) {
    const Value* rec = find("DEW_FIL" + std::to_string(i + 1));
    // Reading stops at the first missing record or "!". A non-string or undecodable record refuses
    // the whole standard.
    if (!rec) break;
    if (!rec->is_str()) return refuse(StandardRefusal::kCondition);
    if (rec->str() == "!") break;
    std::optional<FilterCond> c = decode_condition(rec->str(), int(offer.columns.size()));
    if (!c) return refuse(StandardRefusal::kCondition);
    const FilterColumn& col = offer.columns[c->column - 1];
    // Memo columns take text values; a date column also takes a month test.
    char want = col.type == 'M' ? 'C' : col.type;
    char got = c->value.is_num() ? 'N' : c->value.is_date() ? 'D' : 'C';
    bool fits = got == want || (want == 'D' && is_month_test(*c));
    if (!fits) return refuse(StandardRefusal::kCondition);
    o.conds.slots[i] = *c;
  }
  if (!SPRNAW(o.conds)) return refuse(StandardRefusal::kCondition);
  FilterSet checked = o.conds;
  // SPRLUB must accept the conditions without changing any joiner. A blank joiner before the last
  // condition, or '&' on the last, refuses the standard.
  if (!SPRLUB(checked) || !(checked.slots == o.conds.slots)) return refuse(StandardRefusal::kCondition);
  // The stored text must be the one the conditions make; it is never run.
  const Value* text = find("DEW_FILTR");
  std::string stored = text && text->is_str() ? text->str() : std::string();
  o.filter = SYNFILTR(o.conds, offer.columns);
  // Either text form is accepted; o.filter keeps the ctod form.
  if (stored != o.filter && stored != filter_text(o.conds, offer.columns, true))
    return refuse(StandardRefusal::kFilterText);
  if (o.conds.count() > 0) {
    std::string err;
    xb::BlockPtr b = filter_block(o.conds, offer.columns, "", &err);
    if (!b) return refuse(StandardRefusal::kFilterError);
    // The block runs once on the current record; any raised error refuses the standard.
    std::optional<xb::Error> failed = xb::guarded([&] { b->call({}); });
    if (failed) return refuse(StandardRefusal::kFilterError);
  }
  return o;
}

std::string standard_refusal_text(StandardRefusal why) {
  switch (why) {
    case StandardRefusal::kNone: return {};
    case StandardRefusal::kUnreadable: return xb::pl("zbioru nie można odczytać");
    case StandardRefusal::kType: return xb::pl("typ wydruku nie jest znany temu raportowi");
    case StandardRefusal::kOrder: return xb::pl("uporządkowanie nie jest znane temu raportowi");
    case StandardRefusal::kCondition: return xb::pl("błędny zapis warunku filtru");
    case StandardRefusal::kFilterText: return xb::pl("tekst filtru nie odpowiada warunkom");
    case StandardRefusal::kFilterError: return xb::pl("filtr daje błąd na bieżącym rekordzie");
  }
  return {};
}

// ---- module flags ---------------------------------------------------------

namespace {
struct OptionState {
  bool summary = false;
  Value font = Value(std::string("N"));
  Value filter_lines;  // NIL: no filter lines
};
// One instance for the program, created on first use.
OptionState& state() {
  static OptionState s;
  return s;
}
}  // namespace

// Returns the old flag; an empty optional only reads it.
bool WYDLIBSUM(std::optional<bool> flag) {
  bool old = state().summary;
  if (flag) state().summary = *flag;
  return old;
}

Value SETFONT(const Value& v) {
  Value old = state().font;
  // NIL only reads; any other value, even empty text, replaces the font.
  if (!v.is_nil()) state().font = v;
  return old;
}

Value JAKIFILTR(const Value& v) {
  Value old = state().filter_lines;
  // An array sets a copy; any other given value (the logical of the
  // options screen, the destination menu's "") clears them.
  if (v.is_array())
    state().filter_lines = Value::array(v.items());
  else if (!v.is_nil())
    state().filter_lines = Value();
  return old;
}

void register_report_options() {
  namespace r = xb::routines;
  r::define("WYDLIBSUM", [](xb::Args a) {
    const Value& f = xb::arg(a, 0);
    // A non-logical argument only reads the flag.
    return Value(WYDLIBSUM(f.is_bool() ? std::optional<bool>(f.boolean()) : std::nullopt));
  });
  r::define("SETFONT", [](xb::Args a) { return SETFONT(xb::arg(a, 0)); });
  r::define(xb::rn::JAKIFILTR, [](xb::Args a) { return JAKIFILTR(xb::arg(a, 0)); });
}

}  // namespace rpt
