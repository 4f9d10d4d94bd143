/*
 * Wraps a parsed node tree in Expr, which evaluates, tests and assigns through its root node.
 * compile hands the text to the parser. compile_cached keeps compiled texts in a bounded map, and
 * evaluate runs a text through that cache.
 */
#include "xbase/eval/expr.h"

#include <unordered_map>

#include "xbase/eval/node.h"
#include "xbase/eval/parser.h"
#include "xbase/ops.h"

namespace xb::eval {

Expr::Expr(std::string text, std::unique_ptr<Node> root) : text_(std::move(text)), root_(std::move(root)) {}
Expr::~Expr() = default;

Value Expr::eval() {
  Value v;
  root_->eval(v);
  return v;
}

void Expr::eval(Value& out) { root_->eval(out); }

bool Expr::eval_bool() {
  Value v;
  root_->eval(v);
  return truth(v);
}

bool Expr::is_lvalue() const { return root_->is_lvalue(); }

void Expr::assign(const Value& v) { root_->assign(v); }

BlockPtr Expr::as_block() {
  // The block shares ownership of this expression.
  struct ExprBlock final : Block {
    ExprPtr keep;
    Expr* e;
    Value call(Args) override { return e->eval(); }
    std::string text() const override { return "{||" + e->text() + "}"; }
  };
  auto b = std::make_shared<ExprBlock>();
  b->e = this;
  b->keep = shared_from_this();
  return b;
}

CompileResult compile(std::string_view text, const CompileOptions& options) {
  return parse(text, options);
}

Value evaluate(std::string_view text) {
  ExprPtr e = compile_cached(text);
  // A text that failed to compile answers an empty Value after its error was raised.
  return e ? e->eval() : Value();
}

ExprPtr compile_cached(std::string_view text) {
  // The map is keyed by the exact text, so "a+b" and "A+B" are compiled separately. Failing texts
  // are not stored and raise again each time. Once 256 texts are held, the whole map is cleared
  // before the next one is added, leaving one entry.
  static std::unordered_map<std::string, ExprPtr> cache;
  constexpr size_t kMaxCached = 256;
  std::string key(text);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  CompileResult r = compile(text);
  if (!r.ok()) {
    raise_or_break(r.error);
    return nullptr;
  }
  if (cache.size() >= kMaxCached) cache.clear();
  cache.emplace(std::move(key), r.expr);
  return r.expr;
}

const std::set<std::string, std::less<>>& restricted_whitelist() {
  static const std::set<std::string, std::less<>> names = {
      "ABS",    "ALLTRIM", "ASC",      "AT",      "CDOW",      "CHR",     "CMONTH",  "CTOD",
      "DATE",   "DAY",     "DELETED",  "DESCEND", "DOW",       "DTOC",    "DTOS",    "EMPTY",
      "EQ",     "INT",     "ISALPHA",  "ISDIGIT", "ISLOWER",   "ISUPPER", "LEFT",    "LEN",
      "LOWER",  "LTRIM",   "MAX",      "MIN",     "MOD",       "MONTH",   "PADC",    "PADL",
      "PADR",   "RAT",     "RECNO",    "REPLICATE", "RIGHT",   "ROUND",   "RTRIM",   "SPACE",
      "STOD",   "STR",     "STRTRAN",  "STRZERO", "STUFF",     "SUBSTR",  "TRANSFORM", "TRIM",
      "UPPER",  "VAL",     "VALTYPE",  "YEAR",
  };
  return names;
}

}  // namespace xb::eval
