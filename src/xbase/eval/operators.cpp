// Operators, IIF, assignment and expression lists.
#include "xbase/eval/nodes.h"

#include <algorithm>

#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/ops.h"
#include "xbase/text_limit.h"

namespace xb::eval {
namespace {

using BinFn = Value (*)(const Value&, const Value&);

// Resolved once at construction so eval calls through a pointer without switching. The trailing
// return is reached only for a value outside the enumerators.
BinFn bin_fn(BinOp op) {
  switch (op) {
    case BinOp::Add: return op_add;
    case BinOp::Sub: return op_sub;
    case BinOp::Mul: return op_mul;
    case BinOp::Div: return op_div;
    case BinOp::Mod: return op_mod;
    case BinOp::Pow: return op_pow;
    case BinOp::Eq: return op_eq;
    case BinOp::ExactEq: return op_exact_eq;
    case BinOp::Ne: return op_ne;
    case BinOp::Lt: return op_lt;
    case BinOp::Le: return op_le;
    case BinOp::Gt: return op_gt;
    case BinOp::Ge: return op_ge;
    case BinOp::In: return op_in;
  }
  return op_add;
}

class BinaryNode final : public Node {
 public:
  BinaryNode(BinOp op, NodePtr a, NodePtr b) : op_(op), fn_(bin_fn(op)), a_(std::move(a)), b_(std::move(b)) {}
  // Both operands are always evaluated, left before right, into the node's own scratch values, so
  // repeated evaluations reuse their storage.
  void eval(Value& out) override {
    ScratchUse left(left_);
    Value& l = left.get();
    a_->eval(l);
    ScratchUse right(right_);
    Value& r = right.get();
    b_->eval(r);
    // Text concatenation in place: the common index key.  One too long
    // goes to op_add, which refuses it.
    if (op_ == BinOp::Add && l.is_str() && r.is_str() &&
        text_fits(double(l.str().size() + r.str().size()), std::max(l.str().size(), r.str().size()))) {
      const std::string& ls = l.str();
      const std::string& rs = r.str();
      // When out already holds a text its buffer is reused, so "AB" + "CDE" into an existing text
      // gives "ABCDE" without a new allocation.
      if (out.is_str()) {
        std::string& s = out.str_mut();
        s.reserve(ls.size() + rs.size());
        s.assign(ls);
        s.append(rs);
        // The result of concatenation is a plain text even if out last held a memo.
        if (out.is_memo()) out.set_memo(false);
      } else {
        std::string s;
        s.reserve(ls.size() + rs.size());
        s.assign(ls);
        s.append(rs);
        out = Value(std::move(s));
      }
      return;
    }
    // Every other operator and type combination, including texts too long to join above, goes to
    // the shared operator function.
    out = fn_(l, r);
  }

 private:
  BinOp op_;
  BinFn fn_;
  NodePtr a_, b_;
  Scratch left_, right_;
};

class UnaryNode final : public Node {
 public:
  UnaryNode(UnOp op, NodePtr a) : op_(op), a_(std::move(a)) {}
  // Neg and Not defer to op_neg and op_not. Unary plus accepts only numbers; anything else raises
  // an argument error with the operand in args, and the handler's substitute becomes the result.
  void eval(Value& out) override {
    ScratchUse s(scratch_);
    Value& v = s.get();
    a_->eval(v);
    switch (op_) {
      case UnOp::Neg: out = op_neg(v); break;
      case UnOp::Not: out = op_not(v); break;
      case UnOp::Plus:
        if (v.is_num()) {
          out = v;
        } else {
          Error e;
          e.gen_code = kGenArg;
          e.description = pl("Błąd argumentu");
          e.operation = "+";
          e.args = {v};
          e.can_substitute = true;
          out = raise_or_break(std::move(e));
        }
        break;
    }
  }

 private:
  UnOp op_;
  NodePtr a_;
  Scratch scratch_;
};

class LogicNode final : public Node {
 public:
  LogicNode(bool is_and, NodePtr a, NodePtr b) : and_(is_and), a_(std::move(a)), b_(std::move(b)) {}
  // Both operands are reduced with truth, so the result is always a logical; for .AND. a false
  // left side, and for .OR. a true one, skips b_ entirely.
  void eval(Value& out) override {
    ScratchUse s(scratch_);
    Value& v = s.get();
    a_->eval(v);
    bool left = truth(v);
    if (left != and_) {  // .F. .AND. / .T. .OR. decide alone
      out = left;
      return;
    }
    b_->eval(v);
    out = truth(v);
  }

 private:
  bool and_;
  NodePtr a_, b_;
  Scratch scratch_;
};

class IifNode final : public Node {
 public:
  IifNode(NodePtr c, NodePtr y, NodePtr n) : c_(std::move(c)), y_(std::move(y)), n_(std::move(n)) {}
  void eval(Value& out) override {
    bool cond;
    {
      ScratchUse s(scratch_);
      Value& v = s.get();
      c_->eval(v);
      cond = truth(v);
    }
    Node* branch = cond ? y_.get() : n_.get();
    // A two-argument IIF has a null third branch, so a false condition answers NIL.
    if (branch) {
      branch->eval(out);
    } else {
      out = Value();
    }
  }

 private:
  NodePtr c_, y_, n_;
  Scratch scratch_;
};

class AssignNode final : public Node {
 public:
  AssignNode(NodePtr t, NodePtr v, const BinOp* op)
      : t_(std::move(t)), v_(std::move(v)), has_op_(op != nullptr), fn_(op ? bin_fn(*op) : nullptr) {}
  // The right side is evaluated before the target is read. For op= the result is fn_(current,
  // value), so x -= 3 with x at 10 stores 7. The expression answers the stored value.
  void eval(Value& out) override {
    Value v;
    v_->eval(v);
    if (has_op_) {
      Value cur;
      t_->eval(cur);
      v = fn_(cur, v);
    }
    t_->assign(v);
    out = std::move(v);
  }

 private:
  NodePtr t_, v_;
  bool has_op_;
  BinFn fn_;
};

class IncDecNode final : public Node {
 public:
  IncDecNode(NodePtr t, bool inc, bool prefix) : t_(std::move(t)), inc_(inc), prefix_(prefix) {}
  void eval(Value& out) override {
    Value old;
    t_->eval(old);
    // Increment goes through op_add and op_sub, so a target that is not a number raises their
    // errors and the error value is what gets assigned.
    Value now = inc_ ? op_add(old, Value(1)) : op_sub(old, Value(1));
    t_->assign(now);
    // With x at 5, x++ answers 5 and ++x answers 6; both leave x at 6.
    out = prefix_ ? std::move(now) : std::move(old);
  }

 private:
  NodePtr t_;
  bool inc_, prefix_;
};

class ListNode final : public Node {
 public:
  explicit ListNode(std::vector<NodePtr> items) : items_(std::move(items)) {}
  // Each item writes into the same out, so only the last item's value remains. The parser builds
  // lists of two or more items only.
  void eval(Value& out) override {
    for (auto& n : items_) n->eval(out);
  }

 private:
  std::vector<NodePtr> items_;
};

}  // namespace

NodePtr make_binary(BinOp op, NodePtr a, NodePtr b) {
  return std::make_unique<BinaryNode>(op, std::move(a), std::move(b));
}
NodePtr make_unary(UnOp op, NodePtr a) { return std::make_unique<UnaryNode>(op, std::move(a)); }
NodePtr make_and(NodePtr a, NodePtr b) { return std::make_unique<LogicNode>(true, std::move(a), std::move(b)); }
NodePtr make_or(NodePtr a, NodePtr b) { return std::make_unique<LogicNode>(false, std::move(a), std::move(b)); }
NodePtr make_iif(NodePtr c, NodePtr y, NodePtr n) {
  return std::make_unique<IifNode>(std::move(c), std::move(y), std::move(n));
}
NodePtr make_assign(NodePtr t, NodePtr v, const BinOp* op) {
  return std::make_unique<AssignNode>(std::move(t), std::move(v), op);
}
NodePtr make_incdec(NodePtr t, bool inc, bool prefix) {
  return std::make_unique<IncDecNode>(std::move(t), inc, prefix);
}
NodePtr make_list(std::vector<NodePtr> items) { return std::make_unique<ListNode>(std::move(items)); }


}  // namespace xb::eval
