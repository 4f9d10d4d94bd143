// Calls through the routine registry, arrays, code blocks and macros.
#include "xbase/eval/nodes.h"

#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/expr.h"

namespace xb::eval {
namespace {

// Nesting depth shared by every DepthGuard, so code blocks and macros count against one limit,
// kMaxDepth, together; only the guard's constructor and destructor change it.
int g_depth = 0;

// Call of a registered routine. When compilation found no routine, the name is looked up again at
// each evaluation until it is found. Arguments are evaluated into a vector that the node keeps
// between calls, so repeated calls reuse its storage.
class CallNode final : public Node {
 public:
  CallNode(std::string name, Routine* r, std::vector<NodePtr> args, std::vector<bool> by_ref)
      : name_(std::move(name)), routine_(r), args_(std::move(args)), by_ref_(std::move(by_ref)) {}

  void eval(Value& out) override {
    if (!routine_) routine_ = routines::find(RoutineName::held(name_));
    if (!routine_) {
      out = eval_error(kGenNoFunc, pl("Nie ma funkcji ") + name_, name_);
      return;
    }
    std::vector<Value> local;
    // When this same node is already running (a routine that evaluates this expression again), the
    // inner call gets a fresh local vector so it does not overwrite the outer call's arguments.
    bool own = !busy_;
    std::vector<Value>& argv = own ? argv_ : local;
    busy_ = true;
    struct Release {
      CallNode* n;
      bool own;
      // On leaving, even by an exception, the owning call clears its busy flag and drops every
      // kept argument that is neither text nor number, so those values are not held between calls;
      // texts and numbers stay so their storage is reused.
      ~Release() {
        if (!own) return;
        n->busy_ = false;
        for (Value& v : n->argv_) {
          if (!v.is_str() && !v.is_num()) v = Value();
        }
      }
    } release{this, own};
    argv.resize(args_.size());
    for (size_t i = 0; i < args_.size(); ++i) {
      if (args_[i]) {
        args_[i]->eval(argv[i]);
      } else {
        argv[i] = Value();
      }
    }
    Value result = routine_->call(Args(argv));
    // Arguments marked by reference are written back from argv, where the routine may have changed
    // them, into whatever the argument node assigns to.
    for (size_t i = 0; i < args_.size(); ++i) {
      if (by_ref_[i]) args_[i]->assign(argv[i]);
    }
    out = std::move(result);
  }

 private:
  std::string name_;
  Routine* routine_;
  std::vector<NodePtr> args_;
  std::vector<bool> by_ref_;
  std::vector<Value> argv_;
  bool busy_ = false;
};

class ArrayNode final : public Node {
 public:
  explicit ArrayNode(std::vector<NodePtr> items) : items_(std::move(items)) {}
  void eval(Value& out) override {
    std::vector<Value> v(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]) items_[i]->eval(v[i]);
    }
    out = Value::array(std::move(v));
  }

 private:
  std::vector<NodePtr> items_;
};

// Array item access a[i]. Reading and assigning both evaluate the array and the index again and
// apply the same checks.
class IndexNode final : public Node {
 public:
  IndexNode(NodePtr a, NodePtr i) : a_(std::move(a)), i_(std::move(i)) {}
  void eval(Value& out) override {
    Value array;
    if (Value* item = locate(array, &out)) set_value(out, *item);
  }
  bool is_lvalue() const override { return true; }
  void assign(const Value& v) override {
    Value array;
    if (Value* item = locate(array, nullptr)) *item = v;
  }

 private:
  // The addressed item of the array evaluated into `array` (which keeps it
  // alive), or null after raising an error (its substitute, if any, goes to
  // `substitute`).
  Value* locate(Value& array, Value* substitute) {
    a_->eval(array);
    Value idx;
    i_->eval(idx);
    Value answer;
    if (!array.is_array() || !idx.is_num()) {
      answer = eval_error(kGenArg, pl("Błąd argumentu: indeks tablicy"), "[]");
    } else if (double n = idx.num(); !(n >= 1 && n <= double(array.items().size()))) {
      answer = eval_error(kGenBound, pl("Indeks tablicy poza zakresem"), "[]");
    } else {
      return &array.items()[size_t(n) - 1];
    }
    if (substitute) *substitute = std::move(answer);
    return nullptr;
  }

  NodePtr a_, i_;
};

// Code block value: it runs its body in a new frame whose parent is the frame current when the
// block was created, so the body sees those enclosing locals.
class CodeBlock final : public Block {
 public:
  CodeBlock(std::shared_ptr<BlockBody> body, std::shared_ptr<LocalFrame> outer)
      : body_(std::move(body)), outer_(std::move(outer)) {}

  Value call(Args args) override {
    DepthGuard depth;
    auto frame = std::make_shared<LocalFrame>();
    frame->parent = outer_;
    // Parameters fill the first slots; slots without an argument keep an empty Value, and surplus
    // arguments are ignored.
    frame->vars.resize(size_t(body_->params));
    for (size_t i = 0; i < frame->vars.size() && i < args.size(); ++i) frame->vars[i] = args[i];
    std::shared_ptr<LocalFrame> saved = std::move(current_frame());
    current_frame() = frame;
    // A destructor puts the previous frame back, so it is restored even when an expression throws,
    // such as the ErrorBreak from DepthGuard.
    struct Restore {
      std::shared_ptr<LocalFrame>& slot;
      std::shared_ptr<LocalFrame> saved;
      ~Restore() { slot = std::move(saved); }
    } restore{current_frame(), std::move(saved)};
    Value result;
    // The block answers the value of its last expression; a body with no expressions answers an
    // empty Value.
    for (auto& e : body_->exprs) e->eval(result);
    // Parameters passed by reference carry their changes back.
    for (size_t i = 0; i < frame->vars.size() && i < args.size(); ++i) args[i] = frame->vars[i];
    return result;
  }
  std::string text() const override { return body_->text; }

 private:
  std::shared_ptr<BlockBody> body_;
  std::shared_ptr<LocalFrame> outer_;
};

// Each evaluation of a block literal creates a new CodeBlock that captures the frame current at
// that moment.
class BlockNode final : public Node {
 public:
  explicit BlockNode(std::shared_ptr<BlockBody> body) : body_(std::move(body)) {}
  void eval(Value& out) override {
    out = Value(BlockPtr(std::make_shared<CodeBlock>(body_, current_frame())));
  }

 private:
  std::shared_ptr<BlockBody> body_;
};

// A non-text raises an argument error and answers null; a text that does not compile is raised by
// compile_cached, which also answers null.
ExprPtr macro_expr(const Value& text) {
  if (!text.is_str()) {
    eval_error(kGenArg, pl("Makro: oczekiwano tekstu"), "&");
    return nullptr;
  }
  return compile_cached(text.str());
}

// Macro &name or &(e): the text is fetched and compiled, through the cache, at every evaluation,
// so a changed variable gives a changed expression. Each evaluation and assignment holds a
// DepthGuard, so a macro whose text refers to itself stops at the depth limit.
class MacroNode final : public Node {
 public:
  MacroNode(std::string var, NodePtr e) : var_(std::move(var)), e_(std::move(e)) {}
  void eval(Value& out) override {
    DepthGuard depth;
    ExprPtr x = expr();
    if (x) {
      x->eval(out);
    } else {
      // When no expression was obtained (its error already raised), the result is an empty Value.
      out = Value();
    }
  }
  bool is_lvalue() const override { return true; }
  void assign(const Value& v) override {
    DepthGuard depth;
    ExprPtr x = expr();
    if (!x) return;
    // Only an assignable text can be a target: &name := 1 works when name holds "X" but not when
    // it holds "X+1".
    if (!x->is_lvalue()) {
      eval_error(kGenSyntax, pl("Makro: nie można przypisać do ") + x->text(), x->text());
      return;
    }
    x->assign(v);
  }

 private:
  ExprPtr expr() {
    Value text;
    if (e_) {
      e_->eval(text);
    } else if (Value* v = var_.find()) {
      text = *v;
    } else {
      no_variable(var_.name());
      return nullptr;
    }
    return macro_expr(text);
  }

  VarCache var_;
  NodePtr e_;
};

}  // namespace

// At the limit the error goes to the handler and is then thrown. The counter is not incremented,
// and because the constructor does not finish no destructor runs, so the count stays balanced.
DepthGuard::DepthGuard() {
  if (g_depth >= kMaxDepth) {
    // The handler sees the error (and may log it), but no answer can make
    // the nesting shallower: the evaluation is left in any case.
    Error e;
    e.gen_code = kGenNumeric;
    e.subsystem = "BASE";
    e.description = pl("Zbyt głębokie zagnieżdżenie wyrażeń (blok lub makro wywołuje sam siebie)");
    e.operation = "EVAL";
    (void)raise(e);
    throw ErrorBreak(std::move(e));
  }
  ++g_depth;
}

DepthGuard::~DepthGuard() { --g_depth; }

NodePtr make_call(std::string name, Routine* r, std::vector<NodePtr> args, std::vector<bool> by_ref) {
  return std::make_unique<CallNode>(std::move(name), r, std::move(args), std::move(by_ref));
}
NodePtr make_array(std::vector<NodePtr> items) { return std::make_unique<ArrayNode>(std::move(items)); }
NodePtr make_index(NodePtr a, NodePtr i) { return std::make_unique<IndexNode>(std::move(a), std::move(i)); }
NodePtr make_block(std::shared_ptr<BlockBody> body) { return std::make_unique<BlockNode>(std::move(body)); }
// make_macro_var leaves the expression null so the macro reads the variable; make_macro_expr gives
// an empty name together with an expression.
NodePtr make_macro_var(std::string var) { return std::make_unique<MacroNode>(std::move(var), nullptr); }
NodePtr make_macro_expr(NodePtr e) { return std::make_unique<MacroNode>(std::string(), std::move(e)); }

}  // namespace xb::eval
