// The node kinds of compiled expressions (see node.h), built by the parser.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/eval/node.h"
#include "xbase/routines.h"

namespace xb::eval {

enum class BinOp { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, In };
enum class UnOp { Neg, Plus, Not };

// The body of a code block literal, shared by the literal and every block
// value made from it.
struct BlockBody {
  int params = 0;
  std::vector<NodePtr> exprs;  // evaluated in order; the last one answers
  std::string text;            // the block's source text
};

NodePtr make_const(Value v);
// A bare name: the field of the selected area when its table has one, else
// a variable (`allow_var` false: the field or an error).
NodePtr make_name(std::string name, bool allow_var);
// FIELD->name: a field of the selected area.
NodePtr make_field(std::string name);
// alias->name: a field of the area with that alias.
NodePtr make_alias_field(std::string alias, std::string name);
// M->name: a memory variable.
NodePtr make_memvar(std::string name);
// A block parameter: `depth` frames out, slot `index`.
NodePtr make_local(int depth, int index);
// alias->(e): `e` evaluated with the alias's area selected.
NodePtr make_alias_expr(std::string alias, NodePtr e);
// (a)->e: `e` evaluated with the area `a` names (alias text or number)
// selected; `e` is a field reference for (a)->name.
NodePtr make_area_expr(NodePtr area, NodePtr e);

NodePtr make_binary(BinOp op, NodePtr a, NodePtr b);
NodePtr make_unary(UnOp op, NodePtr a);
NodePtr make_and(NodePtr a, NodePtr b);
NodePtr make_or(NodePtr a, NodePtr b);
NodePtr make_iif(NodePtr cond, NodePtr yes, NodePtr no);
// A call through the registry.  `routine` may be null when the name is not
// defined yet; it is looked up again when the call is evaluated.  A null
// argument is a skipped one (NIL).  By-reference arguments are written back
// into their (assignable) argument nodes after the call.
NodePtr make_call(std::string name, Routine* routine, std::vector<NodePtr> args,
                  std::vector<bool> by_ref);
NodePtr make_array(std::vector<NodePtr> items);
NodePtr make_index(NodePtr array, NodePtr index);
NodePtr make_block(std::shared_ptr<BlockBody> body);
// &name: the text held in the variable, compiled and evaluated.
NodePtr make_macro_var(std::string var);
// &(e): the text `e` answers, compiled and evaluated.
NodePtr make_macro_expr(NodePtr e);
// target := value, or target op= value when `op` is given.
NodePtr make_assign(NodePtr target, NodePtr value, const BinOp* op);
NodePtr make_incdec(NodePtr target, bool increment, bool prefix);
// (a, b, c): each in order, the last one answers.
NodePtr make_list(std::vector<NodePtr> items);

// Raises "no such variable" for `name` (see eval_error).
Value no_variable(const std::string& name);

// Raises a runtime error of the evaluator and answers the handler's
// substitute (or leaves by ErrorBreak).
Value eval_error(int gen_code, std::string description, std::string operation);

}  // namespace xb::eval
