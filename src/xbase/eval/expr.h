// The expression evaluator: compile an expression text once, evaluate it
// many times.
//
//   auto r = xb::eval::compile("FIELD->KONTO+DTOS(FIELD->DATA_K)");
//   if (!r.ok()) show(r.error.description);      // where the text is wrong
//   Value key;
//   r.expr->eval(key);                             // reuses key's storage
//
// Names: a bare name is a field of the selected work area when its table has
// one, else a memory variable (looked up at evaluation, so the same compiled
// text follows the selected area).  FIELD->n and _FIELD->n are fields of the
// selected area, alias->n a field of that alias's area, M->n and MEMVAR->n
// variables, alias->(e) evaluates e with that area selected, and (a)->name,
// (a)->(e) do the same for the area that the value of a names (an alias
// text or an area number).  Work areas are reached through the process-wide
// EvalContext (context.h).
//
// Calls go through the routine registry; the routine is looked up when the
// text is compiled (and again at evaluation if it was not defined then).
// IIF/IF evaluate only the branch taken; .AND./.OR. stop at the first
// operand that decides.  Code blocks {|a,b| e1, e2} are values; a block
// called with arguments passed by reference (EVAL(b, @x)) changes them.
// &name and &(e) compile and evaluate the text a variable or expression
// holds.
//
// Restricted mode (texts typed by users or read from shared files) accepts
// fields of the selected area (and of the aliases the options allow),
// literals, operators, values bound by name in the options and calls of the
// pure functions of `restricted_whitelist()`; every other call, a variable,
// another area's field, a macro, an assignment and a code block is a compile
// error.  A bare name that is not a field at evaluation is an error there,
// never a variable.
//
// DESCEND and TYPE are the evaluator's built-ins: the program registers them
// once at start-up with register_eval_builtins() (eval_builtins.h), after
// the runtime's register_builtins().
//
// Errors: a text that does not compile gives an Error (gen code kGenSyntax)
// whose description says what is wrong and at which character; no text
// makes the compiler crash or loop.  Errors while evaluating (wrong operand
// types, a missing field or variable) are raised through xb::raise.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/error.h"
#include "xbase/value.h"

namespace xb::eval {

class Node;

struct CompileOptions {
  bool restricted = false;
  // Names bound to values (restricted or not): a bare name equal to one of
  // them (case-insensitive) is that value, whatever fields or variables
  // exist.  This is how a typed value enters a user's condition.
  std::vector<std::pair<std::string, Value>> bindings;
  // Calls of routines outside `restricted_whitelist()` are compile errors
  // (variables and macros stay allowed).  TYPE() uses it to tell texts it
  // may evaluate from those that would run the program's routines.
  bool pure_calls_only = false;
  // Restricted mode reads fields of the selected area only; `alias->name`
  // and `alias->(e)` are accepted for the aliases listed here (any case).
  std::vector<std::string> aliases;
};

// A compiled expression.  Not thread-safe (it keeps scratch values and
// field bindings); evaluate it on the program's thread.
class Expr : public std::enable_shared_from_this<Expr> {
 public:
  Expr(std::string text, std::unique_ptr<Node> root);
  ~Expr();
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  Value eval();
  // Evaluates into `out`, reusing its text storage.
  void eval(Value& out);
  // The logical value of a condition (a non-logical raises an argument
  // error, see ops.h truth()).
  bool eval_bool();

  // Whether the text names something assignable (a variable, a field, an
  // array item), and assigning to it.
  bool is_lvalue() const;
  void assign(const Value& v);

  const std::string& text() const { return text_; }

  // A block that evaluates this expression (arguments are ignored): for
  // callers that keep callbacks, such as fill rules.
  BlockPtr as_block();

 private:
  std::string text_;
  std::unique_ptr<Node> root_;
};
using ExprPtr = std::shared_ptr<Expr>;

struct [[nodiscard]] CompileResult {
  ExprPtr expr;  // null on error
  Error error;   // gen code kGenSyntax, description, operation = the text
  bool ok() const { return expr != nullptr; }
};

CompileResult compile(std::string_view text, const CompileOptions& options = {});

// Compiles and evaluates in one step (a macro).  A syntax error is raised
// like any runtime error.
Value evaluate(std::string_view text);

// The pure functions restricted mode lets a text call (upper case).
const std::set<std::string, std::less<>>& restricted_whitelist();

// Compiles through a small cache keyed by the text (normal mode); used by
// macro evaluation.  A syntax error is raised.
ExprPtr compile_cached(std::string_view text);

}  // namespace xb::eval
