/*
 * A recursive-descent parser turns an expression text into a tree of Nodes. It reads one token
 * ahead from the Lexer and tells it after each token whether an operand or an operator comes next,
 * which decides how "[" is read. The levels go from assignment through .OR., .AND., .NOT.,
 * relational, additive, multiplicative, power and unary to postfix subscripts and primary
 * operands. A SyntaxError can be thrown from any depth and is caught only in parse, which turns it
 * into the CompileResult's error with a 1-based position and an excerpt. Nest and count bound the
 * recursion and the tree size, and CompileOptions supply bindings folded into constants and the
 * restrictions on assignments, macros, blocks, variables, areas and calls.
 */
#include "xbase/eval/parser.h"

#include <charconv>
#include <stdexcept>

#include "xbase/cp852.h"
#include "xbase/eval/lexer.h"
#include "xbase/eval/nodes.h"
#include "xbase/routines.h"

namespace xb::eval {
namespace {

// Limits that keep hostile texts from exhausting the stack: nesting of
// parentheses, calls, blocks and unary operators, and the size of the tree
// (whose evaluation and destruction recurse along its depth).
constexpr int kMaxNesting = 100;
// Counts every node built through count(), over the whole tree rather than per level.
constexpr int kMaxNodes = 4000;

// Thrown inside the parser only; parse() turns it into the Error.
struct SyntaxError {
  // A byte offset into the text; parse reports it 1-based.
  size_t pos;
  std::string what;
};

// Only a-z change. Lexer names arrive upper-cased, so bindings and allowed aliases are upper-cased
// too before they are compared.
std::string upper_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

bool is_op(const Token& t, std::string_view op) { return t.kind == Tok::Op && t.text == op; }

// op is written only when the answer is true. "=" is the plain comparison and "==" the exact one,
// three spellings mean not-equal, and "$" is In. All share one left-associative level, so a < b =
// c parses as (a < b) = c.
bool is_relational(const Token& t, BinOp& op) {
  if (t.kind != Tok::Op) return false;
  const std::string& s = t.text;
  if (s == "=") op = BinOp::Eq;
  else if (s == "==") op = BinOp::ExactEq;
  else if (s == "!=" || s == "<>" || s == "#") op = BinOp::Ne;
  else if (s == "<") op = BinOp::Lt;
  else if (s == "<=") op = BinOp::Le;
  else if (s == ">") op = BinOp::Gt;
  else if (s == ">=") op = BinOp::Ge;
  else if (s == "$") op = BinOp::In;
  else return false;
  return true;
}

// Only the six arithmetic forms count; ":=" is checked separately by expr.
bool is_compound_assign(const Token& t, BinOp& op) {
  if (t.kind != Tok::Op) return false;
  const std::string& s = t.text;
  if (s == "+=") op = BinOp::Add;
  else if (s == "-=") op = BinOp::Sub;
  else if (s == "*=") op = BinOp::Mul;
  else if (s == "/=") op = BinOp::Div;
  else if (s == "%=") op = BinOp::Mod;
  else if (s == "^=") op = BinOp::Pow;
  else return false;
  return true;
}

class Parser {
 public:
  Parser(std::string_view text, const CompileOptions& options) : text_(text), lex_(text), opt_(options) {
    // Binding names are upper-cased once here so they match upper-cased Name tokens.
    for (auto& [name, value] : options.bindings) bindings_.emplace_back(upper_ascii(name), value);
    // The first token is read as an operand, so a text that starts with "[" opens a string.
    advance(true);
  }

  NodePtr parse_all() {
    // An empty or all-blank text fails at once; leftover tokens, as in "1 2", fail at the second
    // one.
    if (tok_.kind == Tok::End) fail(tok_.pos, pl("puste wyrażenie"));
    NodePtr e = expr();
    if (tok_.kind != Tok::End) fail(tok_.pos, pl("zbędny tekst po końcu wyrażenia"));
    return e;
  }

 private:
  // ------------------------------------------------------------- tokens
  void advance(bool operand) {
    tok_ = lex_.next(operand);
    if (tok_.kind == Tok::Error) {
      // The lexer's "unterminated" error gets its own message; any other error text is shown as
      // the offending character.
      if (tok_.text == "unterminated") fail(tok_.pos, pl("tekst nie jest zamknięty"));
      fail(tok_.pos, pl("niedozwolony znak \"") + tok_.text + "\"");
    }
  }
  // Advances after a token that ends an operand ("[" is then a subscript).
  void advance_after_operand() { advance(false); }
  void advance_to_operand() { advance(true); }

  // operand_next sets the mode for the token after the punctuation: false after ")" or "]", so
  // "(a)[1]" is a subscript.
  void expect(std::string_view op, bool operand_next) {
    if (!is_op(tok_, op)) fail(tok_.pos, pl("oczekiwano \"") + std::string(op) + "\"");
    advance(operand_next);
  }

  [[noreturn]] void fail(size_t pos, std::string what) { throw SyntaxError{pos, std::move(what)}; }

  NodePtr count(NodePtr n) {
    // Fails at the current token once more than kMaxNodes nodes have been built.
    if (++nodes_ > kMaxNodes) fail(tok_.pos, pl("wyrażenie jest zbyt długie"));
    return n;
  }

  struct Nest {
    Parser& p;
    // Each open level adds one and the destructor takes it off; the constructor fails when more
    // than kMaxNesting levels are open at once.
    explicit Nest(Parser& parser) : p(parser) {
      if (++p.nesting_ > kMaxNesting) p.fail(p.tok_.pos, pl("wyrażenie jest zbyt głęboko zagnieżdżone"));
    }
    ~Nest() { --p.nesting_; }
  };

  void refuse_in_restricted(size_t pos, const std::string& what) {
    if (opt_.restricted) fail(pos, what + pl(" jest niedozwolone w tym wyrażeniu"));
  }

  // -------------------------------------------------------- precedence
  NodePtr expr() {
    Nest nest(*this);
    NodePtr lhs = logical_or();
    BinOp op;
    // Assignment is right-associative because the right side is parsed by expr again, so a := b :=
    // 1 stores 1 in b and then in a. Restricted mode refuses it, and the target must be
    // assignable, before the right side is read.
    if (is_op(tok_, ":=") || is_compound_assign(tok_, op)) {
      size_t pos = tok_.pos;
      bool plain = is_op(tok_, ":=");
      std::string op_text = tok_.text;
      refuse_in_restricted(pos, pl("przypisanie"));
      if (!lhs->is_lvalue()) fail(pos, pl("nie można przypisać wartości do lewej strony \"") + op_text + "\"");
      advance_to_operand();
      NodePtr rhs = expr();
      // AssignNode resolves the operator function in its constructor, so the pointer to the local
      // op is not kept.
      return count(make_assign(std::move(lhs), std::move(rhs), plain ? nullptr : &op));
    }
    return lhs;
  }

  NodePtr logical_or() {
    NodePtr l = logical_and();
    while (tok_.kind == Tok::Or) {
      advance_to_operand();
      l = count(make_or(std::move(l), logical_and()));
    }
    return l;
  }

  NodePtr logical_and() {
    NodePtr l = logical_not();
    while (tok_.kind == Tok::And) {
      advance_to_operand();
      l = count(make_and(std::move(l), logical_not()));
    }
    return l;
  }

  NodePtr logical_not() {
    // .NOT. here binds looser than comparisons, so .NOT. a = b is .NOT. (a = b); after an
    // operator, as in a = .NOT. b, the Not is handled in unary() and covers only the next operand.
    if (tok_.kind == Tok::Not) {
      Nest nest(*this);
      advance_to_operand();
      return count(make_unary(UnOp::Not, logical_not()));
    }
    return relational();
  }

  NodePtr relational() {
    NodePtr l = additive();
    BinOp op;
    while (is_relational(tok_, op)) {
      advance_to_operand();
      l = count(make_binary(op, std::move(l), additive()));
    }
    return l;
  }

  NodePtr additive() {
    NodePtr l = multiplicative();
    while (is_op(tok_, "+") || is_op(tok_, "-")) {
      BinOp op = tok_.text == "+" ? BinOp::Add : BinOp::Sub;
      advance_to_operand();
      l = count(make_binary(op, std::move(l), multiplicative()));
    }
    return l;
  }

  NodePtr multiplicative() {
    NodePtr l = power();
    while (is_op(tok_, "*") || is_op(tok_, "/") || is_op(tok_, "%")) {
      BinOp op = tok_.text == "*" ? BinOp::Mul : tok_.text == "/" ? BinOp::Div : BinOp::Mod;
      advance_to_operand();
      l = count(make_binary(op, std::move(l), power()));
    }
    return l;
  }

  NodePtr power() {
    NodePtr l = unary();
    while (is_op(tok_, "^")) {
      // The loop makes "^" left-associative: 2^3^2 is (2^3)^2, that is 64.
      advance_to_operand();
      l = count(make_binary(BinOp::Pow, std::move(l), unary()));
    }
    return l;
  }

  // A sign takes a whole unary operand before "^" is seen, so -2^2 folds to the constant -2 and
  // evaluates as (-2)^2, that is 4. A "--" token means decrement, not two minus signs.
  NodePtr unary() {
    if (is_op(tok_, "-") || is_op(tok_, "+")) {
      Nest nest(*this);
      bool neg = tok_.text == "-";
      advance_to_operand();
      NodePtr a = unary();
      // A signed number literal is a constant.
      if (const Value* c = a->constant(); c && c->is_num()) {
        const Number& n = c->number();
        // The folded constant keeps the literal's width and decimals; only the sign of the value
        // changes.
        return count(make_const(Value(Number{neg ? -n.v : n.v, n.width, n.dec})));
      }
      return count(make_unary(neg ? UnOp::Neg : UnOp::Plus, std::move(a)));
    }
    if (is_op(tok_, "++") || is_op(tok_, "--")) {
      Nest nest(*this);
      size_t pos = tok_.pos;
      bool inc = tok_.text == "++";
      refuse_in_restricted(pos, pl("przypisanie"));
      advance_to_operand();
      NodePtr t = unary();
      if (!t->is_lvalue()) fail(pos, pl("\"++\"/\"--\" wymaga zmiennej"));
      return count(make_incdec(std::move(t), inc, true));
    }
    if (tok_.kind == Tok::Not) {
      Nest nest(*this);
      advance_to_operand();
      return count(make_unary(UnOp::Not, unary()));
    }
    return postfix();
  }

  NodePtr postfix() {
    NodePtr e = primary();
    for (;;) {
      // Each index in "a[1,2]" wraps the previous node, giving the same tree as a[1][2]; "]" is
      // followed by operator mode so further subscripts chain.
      if (is_op(tok_, "[")) {
        Nest nest(*this);
        advance_to_operand();
        for (;;) {
          e = count(make_index(std::move(e), expr()));
          if (!is_op(tok_, ",")) break;
          advance_to_operand();
        }
        expect("]", false);
      } else if ((is_op(tok_, "++") || is_op(tok_, "--")) && e->is_lvalue()) {
        refuse_in_restricted(tok_.pos, pl("przypisanie"));
        bool inc = tok_.text == "++";
        advance_after_operand();
        e = count(make_incdec(std::move(e), inc, false));
      } else {
        return e;
      }
    }
  }

  // ------------------------------------------------------------ operands
  NodePtr primary() {
    // Every operand is followed by operator mode, so a "[" right after it is a subscript.
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number: {
        advance_after_operand();
        return count(make_const(number(t)));
      }
      case Tok::String:
        advance_after_operand();
        return count(make_const(Value(std::move(t.text))));
      case Tok::True:
      case Tok::False:
        advance_after_operand();
        return count(make_const(Value(t.kind == Tok::True)));
      case Tok::Name:
        return name();
      case Tok::Macro:
        refuse_in_restricted(t.pos, pl("makro"));
        advance_after_operand();
        return count(make_macro_var(t.text));
      case Tok::Amp: {
        refuse_in_restricted(t.pos, pl("makro"));
        Nest nest(*this);
        advance_to_operand();
        expect("(", true);
        NodePtr e = expr();
        expect(")", false);
        return count(make_macro_expr(std::move(e)));
      }
      case Tok::End:
        // fail throws, so this case never falls through to default.
        fail(t.pos, pl("nieoczekiwany koniec wyrażenia"));
      default:
        break;
    }
    if (is_op(t, "(")) {
      Nest nest(*this);
      advance_to_operand();
      std::vector<NodePtr> items;
      items.push_back(expr());
      while (is_op(tok_, ",")) {
        advance_to_operand();
        items.push_back(expr());
      }
      expect(")", false);
      // A single parenthesized item gets no list node. With several items the list's last value is
      // what (a, b)->x uses as the area.
      NodePtr e = items.size() == 1 ? std::move(items[0]) : count(make_list(std::move(items)));
      if (is_op(tok_, "->")) return area_of(t.pos, std::move(e));
      return e;
    }
    if (is_op(t, "{")) return brace();
    fail(t.pos, pl("nieoczekiwany znak \"") + t.text + "\"");
  }

  Value number(const Token& t) {
    double v = 0;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    // A trailing dot is left out of the conversion, so "5." reads as 5.
    if (t.text.back() == '.') --e;
    auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range) fail(t.pos, pl("liczba jest zbyt duża"));
    if (r.ec != std::errc()) fail(t.pos, pl("błędna liczba"));
    size_t dot = t.text.find('.');
    // Decimals count the digits after the first dot: "12.50" gives 2 and "5." gives 0, capped at
    // 30. The width is left 0.
    int dec = dot == std::string::npos ? 0 : int(t.text.size() - dot - 1);
    if (dec > 30) dec = 30;
    return Value(Number{v, 0, int16_t(dec)});
  }

  NodePtr name() {
    Token t = tok_;
    advance_after_operand();
    // A following "(" makes a call and "->" an alias reference; only a bare name goes on to the
    // checks below.
    if (is_op(tok_, "(")) return call(t);
    if (is_op(tok_, "->")) return aliased(t);
    // Block parameters, innermost block first.
    for (size_t s = scopes_.size(); s-- > 0;) {
      const auto& params = scopes_[s];
      for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] == t.text) return count(make_local(int(scopes_.size() - 1 - s), int(i)));
      }
    }
    // A parameter shadows a binding of the same name, and a binding shadows NIL and fields.
    for (auto& [bound, value] : bindings_) {
      if (bound == t.text) return count(make_const(value));
    }
    if (t.text == "NIL") return count(make_const(Value()));
    // In restricted mode the name compiles as a field only, with no variable fallback and no
    // assignment.
    return count(make_name(t.text, !opt_.restricted));
  }

  NodePtr aliased(const Token& alias) {
    size_t arrow = tok_.pos;
    advance_to_operand();
    const std::string& a = alias.text;
    // FIELD, _FIELD, M and MEMVAR name no area; in restricted mode any other alias must appear in
    // opt_.aliases.
    bool own_area = a == "FIELD" || a == "_FIELD" || a == "M" || a == "MEMVAR";
    if (opt_.restricted && !own_area && !alias_allowed(a)) {
      fail(alias.pos, pl("odwołanie do obszaru ") + a + pl(" jest niedozwolone w tym wyrażeniu"));
    }
    if (is_op(tok_, "(")) {
      Nest nest(*this);
      advance_to_operand();
      NodePtr e = expr();
      expect(")", false);
      return count(make_alias_expr(a, std::move(e)));
    }
    if (tok_.kind != Tok::Name) fail(tok_.pos, pl("oczekiwano nazwy pola po \"->\""));
    std::string field = tok_.text;
    advance_after_operand();
    // FIELD->name reads the selected area just like make_field.
    if (a == "FIELD" || a == "_FIELD") return count(make_field(field));
    if (a == "M" || a == "MEMVAR") {
      // M->name is still refused in restricted mode even though the pseudo-alias itself passed the
      // check above.
      refuse_in_restricted(arrow, pl("odwołanie do zmiennej"));
      return count(make_memvar(field));
    }
    return count(make_alias_field(a, field));
  }

  bool alias_allowed(const std::string& a) const {
    for (const std::string& allowed : opt_.aliases) {
      // Each allowed alias is upper-cased before comparing, since a is an upper-cased token.
      if (upper_ascii(allowed) == a) return true;
    }
    return false;
  }

  // (a)->name and (a)->(e): the area named by the value of `a`.
  NodePtr area_of(size_t pos, NodePtr area) {
    // The area comes from a value at run time, so restricted mode refuses the form outright.
    refuse_in_restricted(pos, pl("odwołanie do innego obszaru"));
    advance_to_operand();  // past "->"
    NodePtr e;
    if (is_op(tok_, "(")) {
      Nest nest(*this);
      advance_to_operand();
      e = expr();
      expect(")", false);
    } else {
      if (tok_.kind != Tok::Name) fail(tok_.pos, pl("oczekiwano nazwy pola po \"->\""));
      e = count(make_field(tok_.text));
      advance_after_operand();
    }
    return count(make_area_expr(std::move(area), std::move(e)));
  }

  NodePtr call(const Token& t) {
    Nest nest(*this);
    const std::string& fn = t.text;
    // IIF and IF are exempt from the call whitelist because they compile to an IIF node, not a
    // routine call.
    bool iif = fn == "IIF" || fn == "IF";
    if (!iif && (opt_.restricted || opt_.pure_calls_only) && !restricted_whitelist().contains(fn)) {
      fail(t.pos, pl("wywołanie funkcji ") + fn + pl(" jest niedozwolone w tym wyrażeniu"));
    }
    advance_to_operand();  // past "("
    std::vector<NodePtr> args;
    std::vector<bool> by_ref;
    if (is_op(tok_, ")")) {
      advance_after_operand();
    } else {
      for (;;) {
        // Skipped arguments become null entries: "F(,x)" gives {null, x} and "F(x,)" gives {x,
        // null}.
        if (is_op(tok_, ",") || is_op(tok_, ")")) {
          args.push_back(nullptr);  // a skipped argument
          by_ref.push_back(false);
        } else if (is_op(tok_, "@")) {
          size_t pos = tok_.pos;
          refuse_in_restricted(pos, pl("przekazanie przez referencję"));
          advance_to_operand();
          // A by-reference argument is parsed at postfix level, so "@a[1]" passes the element and
          // must be assignable.
          NodePtr a = postfix();
          if (!a->is_lvalue()) fail(pos, pl("\"@\" wymaga zmiennej"));
          args.push_back(std::move(a));
          by_ref.push_back(true);
        } else {
          args.push_back(expr());
          by_ref.push_back(false);
        }
        if (is_op(tok_, ",")) {
          advance_to_operand();
          continue;
        }
        expect(")", false);
        break;
      }
    }
    if (iif) {
      // IIF needs two or three arguments and a condition that is not skipped; resize(3) leaves a
      // null third branch for the two-argument form.
      if (args.size() < 2 || args.size() > 3 || !args[0]) {
        fail(t.pos, fn + pl(" wymaga warunku i dwóch wartości"));
      }
      args.resize(3);
      return count(make_iif(std::move(args[0]), std::move(args[1]), std::move(args[2])));
    }
    // r may stay null; the call node looks the name up again when it is evaluated.
    Routine* r = routines::find(RoutineName::held(fn));
    // Names were significant to ten characters in the runtime.
    if (!r && fn.size() > 10) r = routines::find(RoutineName::held(std::string_view(fn).substr(0, 10)));
    return count(make_call(fn, r, std::move(args), std::move(by_ref)));
  }

  // {|a, b| e1, e2} or {e1, e2, ...}
  NodePtr brace() {
    Nest nest(*this);
    size_t start = tok_.pos;
    advance_to_operand();
    // Without "|" right after "{" the braces make an array; "{}" is empty, "{1,,2}" holds a null
    // middle item and "{,}" two nulls.
    if (!is_op(tok_, "|")) {
      std::vector<NodePtr> items;
      if (is_op(tok_, "}")) {
        advance_after_operand();
        return count(make_array(std::move(items)));
      }
      for (;;) {
        if (is_op(tok_, ",") || is_op(tok_, "}")) {
          items.push_back(nullptr);
        } else {
          items.push_back(expr());
        }
        if (is_op(tok_, ",")) {
          advance_to_operand();
          continue;
        }
        expect("}", false);
        return count(make_array(std::move(items)));
      }
    }
    refuse_in_restricted(start, pl("blok kodu"));
    advance_to_operand();  // past the first "|"
    std::vector<std::string> params;
    if (!is_op(tok_, "|")) {
      for (;;) {
        if (tok_.kind != Tok::Name) fail(tok_.pos, pl("oczekiwano nazwy parametru bloku"));
        params.push_back(tok_.text);
        advance_after_operand();
        if (!is_op(tok_, ",")) break;
        advance_to_operand();
      }
    }
    // The body after the closing "|" starts in operand mode.
    expect("|", true);
    auto body = std::make_shared<BlockBody>();
    body->params = int(params.size());
    // The parameter names are in scope only while the body is parsed, so name() turns them into
    // local references there.
    scopes_.push_back(std::move(params));
    body->exprs.push_back(expr());
    while (is_op(tok_, ",")) {
      advance_to_operand();
      body->exprs.push_back(expr());
    }
    scopes_.pop_back();
    if (!is_op(tok_, "}")) fail(tok_.pos, pl("oczekiwano \"}\""));
    // The stored text runs from the "{" through the closing "}" inclusive.
    body->text = std::string(text_.substr(start, tok_.pos + 1 - start));
    advance_after_operand();
    return count(make_block(std::move(body)));
  }

  std::string_view text_;
  Lexer lex_;
  const CompileOptions& opt_;
  Token tok_;
  std::vector<std::pair<std::string, Value>> bindings_;
  std::vector<std::vector<std::string>> scopes_;
  int nesting_ = 0;
  int nodes_ = 0;
};

// Shows up to 20 bytes from pos, NUL bytes as spaces, with "..." when more follow; a position at
// or past the end gets the end-of-text phrase.
std::string excerpt(std::string_view text, size_t pos) {
  if (pos >= text.size()) return pl("koniec tekstu");
  std::string_view rest = text.substr(pos, 20);
  std::string shown;
  for (char c : rest) shown += (c == '\0' ? ' ' : c);
  return "\"" + shown + (text.size() - pos > 20 ? "...\"" : "\"");
}

}  // namespace

// Exactly one of expr and error is set. The tree is stored together with a copy of the text, and
// an error carries the whole text as both operation and argument.
CompileResult parse(std::string_view text, const CompileOptions& options) {
  CompileResult r;
  try {
    Parser p(text, options);
    NodePtr root = p.parse_all();
    r.expr = std::make_shared<Expr>(std::string(text), std::move(root));
  } catch (const SyntaxError& e) {
    r.error.gen_code = kGenSyntax;
    r.error.subsystem = "BASE";
    r.error.description = pl("Błąd w wyrażeniu na znaku ") + std::to_string(e.pos + 1) + ": " + e.what +
                          " (" + excerpt(text, e.pos) + ")";
    r.error.operation = std::string(text);
    r.error.args = {Value(std::string(text))};
  }
  return r;
}

}  // namespace xb::eval
