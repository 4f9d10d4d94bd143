// Names: literals, fields, variables and block parameters.
#include "xbase/eval/nodes.h"

#include <cassert>

#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/context.h"
#include "xbase/memvar.h"

namespace xb::eval {
namespace {

constexpr int kGenNoAlias = 15;  // alias does not exist

// constant() exposes the value so the parser can fold a sign into a number literal; eval copies
// through set_value so a text result reuses out's buffer.
class ConstNode final : public Node {
 public:
  explicit ConstNode(Value v) : v_(std::move(v)) {}
  void eval(Value& out) override { set_value(out, v_); }
  const Value* constant() const override { return &v_; }

 private:
  Value v_;
};

// Raises kGenNoVar with the field name as the operation and answers the handler's substitute.
Value no_field(const std::string& name) {
  return eval_error(kGenNoVar, pl("Nie ma pola ") + name, name);
}

// Reads memory variables only and never fields; VarCache keeps the lookup until the memvar
// generation changes.
class MemvarNode final : public Node {
 public:
  explicit MemvarNode(std::string name) : var_(std::move(name)) {}
  void eval(Value& out) override {
    if (Value* v = var_.find()) {
      set_value(out, *v);
    } else {
      out = no_variable(var_.name());
    }
  }
  bool is_lvalue() const override { return true; }
  // An existing variable is overwritten in place through the cached pointer; otherwise
  // memvar::assign is asked to store it.
  void assign(const Value& v) override {
    if (Value* p = var_.find()) {
      *p = v;
    } else {
      memvar::assign(var_.name(), v);
    }
  }

 private:
  VarCache var_;
};

// A field position bound to a source's generation.
class FieldBinding {
 public:
  explicit FieldBinding(std::string name) : name_(std::move(name)) {}
  // The position is looked up only on first use or when the source's generation differs from the
  // cached one, so one node used against tables with different generations rebinds at each switch.
  // A miss (-1) is cached too and is not searched again until the generation changes. bound_ is
  // kept apart from gen_ because generation 0 is not excluded.
  int pos(FieldSource* src) {
    uint64_t g = src->generation();
    if (!bound_ || g != gen_) {
      pos_ = src->field_pos(name_);
      gen_ = g;
      bound_ = true;
    }
    return pos_;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  uint64_t gen_ = 0;
  bool bound_ = false;
  int pos_ = -1;
};

// Null when no context is installed or the selected area holds no table.
FieldSource* selected_source() {
  EvalContext* ctx = eval_context();
  return ctx ? ctx->current() : nullptr;
}

// A bare name: field of the selected area, else a variable.
class NameNode final : public Node {
 public:
  NameNode(std::string name, bool allow_var) : field_(name), var_(std::move(name)), allow_var_(allow_var) {}
  // A field of the selected area always wins over a variable of the same name; variables are tried
  // only when allow_var_ is set, otherwise the miss is a field error.
  void eval(Value& out) override {
    if (FieldSource* src = selected_source()) {
      int pos = field_.pos(src);
      if (pos >= 0) {
        src->get_field(pos, out);
        return;
      }
    }
    if (allow_var_) {
      if (Value* v = var_.find()) {
        set_value(out, *v);
        return;
      }
      // One error covers both misses, naming the field and the variable together.
      out = eval_error(kGenNoVar, pl("Nie ma pola ani zmiennej ") + field_.name(), field_.name());
      return;
    }
    out = no_field(field_.name());
  }
  // Nodes built with allow_var false report false, so the parser refuses to compile an assignment
  // to them.
  bool is_lvalue() const override { return allow_var_; }
  // Same order as eval: the field if the selected table has one, else an existing variable, else a
  // new one through memvar::assign.
  void assign(const Value& v) override {
    if (FieldSource* src = selected_source()) {
      int pos = field_.pos(src);
      if (pos >= 0) {
        src->put_field(pos, v);
        return;
      }
    }
    if (Value* p = var_.find()) {
      *p = v;
    } else {
      memvar::assign(var_.name(), v);
    }
  }

 private:
  FieldBinding field_;
  VarCache var_;
  bool allow_var_;
};

class FieldNode final : public Node {
 public:
  explicit FieldNode(std::string name) : field_(std::move(name)) {}
  // Never falls back to variables; no context, an empty area and a missing field all raise the
  // same field error.
  void eval(Value& out) override {
    FieldSource* src = selected_source();
    int pos = src ? field_.pos(src) : -1;
    if (pos < 0) {
      out = no_field(field_.name());
      return;
    }
    src->get_field(pos, out);
  }
  bool is_lvalue() const override { return true; }
  void assign(const Value& v) override {
    FieldSource* src = selected_source();
    int pos = src ? field_.pos(src) : -1;
    if (pos < 0) {
      no_field(field_.name());
      return;
    }
    src->put_field(pos, v);
  }

 private:
  FieldBinding field_;
};

// The area of `alias`, or null after raising "no such alias" (the
// handler's substitute, if any, is left in `substitute`).
FieldSource* alias_source(const std::string& alias, Value* substitute) {
  EvalContext* ctx = eval_context();
  FieldSource* src = ctx ? ctx->by_alias(alias) : nullptr;
  if (!src) {
    Value v = eval_error(kGenNoAlias, pl("Nie ma obszaru roboczego o aliasie ") + alias, alias);
    if (substitute) *substitute = std::move(v);
  }
  return src;
}

class AliasFieldNode final : public Node {
 public:
  AliasFieldNode(std::string alias, std::string name) : alias_(std::move(alias)), field_(std::move(name)) {}
  // When the alias has no area, alias_source has already written the handler's substitute into
  // out. A missing field is reported as "ALIAS->NAME".
  void eval(Value& out) override {
    FieldSource* src = alias_source(alias_, &out);
    if (!src) return;
    int pos = field_.pos(src);
    if (pos < 0) {
      out = no_field(alias_ + "->" + field_.name());
      return;
    }
    src->get_field(pos, out);
  }
  bool is_lvalue() const override { return true; }
  void assign(const Value& v) override {
    // A null substitute pointer discards the handler's value, so a failed assignment writes
    // nothing.
    FieldSource* src = alias_source(alias_, nullptr);
    if (!src) return;
    int pos = field_.pos(src);
    if (pos < 0) {
      no_field(alias_ + "->" + field_.name());
      return;
    }
    src->put_field(pos, v);
  }

 private:
  std::string alias_;
  FieldBinding field_;
};

// Selects an area for the length of a scope.
class AreaScope {
 public:
  // ctx must not be null. select hands back the previous number, and the destructor restores it
  // even when ErrorBreak unwinds through e_.
  AreaScope(EvalContext* ctx, int area) : ctx_(ctx), prev_(ctx->select(area)) {}
  ~AreaScope() { ctx_->select(prev_); }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  EvalContext* ctx_;
  int prev_;
};

// alias->(e) and (a)->e: `e` run with another area selected.  The area is
// an alias written in the text, or the value of `a` (an alias text or an
// area number).
class AliasExprNode final : public Node {
 public:
  AliasExprNode(std::string alias, NodePtr area, NodePtr e)
      : alias_(std::move(alias)), area_(std::move(area)), e_(std::move(e)) {}
  void eval(Value& out) override {
    EvalContext* ctx = eval_context();
    int area = find_area(ctx, &out);
    // Area 0 means the error was already raised and its substitute already sits in out, so e_ is
    // not run.
    if (area == 0) return;
    AreaScope scope(ctx, area);
    e_->eval(out);
  }
  // Assignable exactly when the inner expression is, so alias->(x) := 1 assigns with that alias's
  // area selected.
  bool is_lvalue() const override { return e_->is_lvalue(); }
  void assign(const Value& v) override {
    EvalContext* ctx = eval_context();
    int area = find_area(ctx, nullptr);
    if (area == 0) return;
    AreaScope scope(ctx, area);
    e_->assign(v);
  }

 private:
  // The area number, or 0 after raising "no such alias".
  int find_area(EvalContext* ctx, Value* substitute) {
    // A number from 1 up to below 1e6 is used as the area directly, truncated (2.7 gives area 2),
    // without checking that a table is there. A text is right-trimmed and looked up as an alias
    // ("CUST  " becomes "CUST"). Any other value keeps alias_, which is empty for make_area_expr
    // nodes.
    std::string alias = alias_;
    if (area_) {
      Value a;
      area_->eval(a);
      if (a.is_num() && a.num() >= 1 && a.num() < 1e6) {
        if (ctx) return int(a.num());
      } else if (a.is_str()) {
        alias = std::string(a.str());
        while (!alias.empty() && alias.back() == ' ') alias.pop_back();
      }
    }
    // An empty alias is never looked up and so always raises the no-alias error.
    int area = ctx && !alias.empty() ? ctx->area_of(alias) : 0;
    if (area == 0) {
      Value v = eval_error(kGenNoAlias, pl("Nie ma obszaru roboczego o aliasie ") + alias, alias);
      if (substitute) *substitute = std::move(v);
    }
    return area;
  }

  std::string alias_;
  NodePtr area_;
  NodePtr e_;
};

class LocalNode final : public Node {
 public:
  LocalNode(int depth, int index) : depth_(depth), index_(index) {}
  // depth_ counts parent links out from the current frame: 0 is the running block's own
  // parameters, 1 those of the block whose frame it captured.
  Value& slot() {
    // Parameters compile only inside block bodies, which run only with
    // their frame current (CodeBlock::call).
    LocalFrame* f = current_frame().get();
    for (int i = 0; i < depth_; ++i) {
      assert(f);
      f = f->parent.get();
    }
    assert(f && size_t(index_) < f->vars.size());
    return f->vars[size_t(index_)];
  }
  void eval(Value& out) override { set_value(out, slot()); }
  bool is_lvalue() const override { return true; }
  void assign(const Value& v) override { slot() = v; }

 private:
  int depth_;
  int index_;
};

}  // namespace

// A single function-local static, so every evaluation in the process shares one current frame.
std::shared_ptr<LocalFrame>& current_frame() {
  static std::shared_ptr<LocalFrame> frame;
  return frame;
}

Value no_variable(const std::string& name) {
  return eval_error(kGenNoVar, pl("Nie ma zmiennej ") + name, name);
}

// Every evaluator error is substitutable and carries subsystem BASE; raise_or_break either answers
// the handler's value or leaves by ErrorBreak.
Value eval_error(int gen_code, std::string description, std::string operation) {
  Error e;
  e.gen_code = gen_code;
  e.subsystem = "BASE";
  e.description = std::move(description);
  e.operation = std::move(operation);
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

NodePtr make_const(Value v) { return std::make_unique<ConstNode>(std::move(v)); }
NodePtr make_name(std::string name, bool allow_var) { return std::make_unique<NameNode>(std::move(name), allow_var); }
NodePtr make_field(std::string name) { return std::make_unique<FieldNode>(std::move(name)); }
NodePtr make_alias_field(std::string alias, std::string name) {
  return std::make_unique<AliasFieldNode>(std::move(alias), std::move(name));
}
NodePtr make_memvar(std::string name) { return std::make_unique<MemvarNode>(std::move(name)); }
NodePtr make_local(int depth, int index) { return std::make_unique<LocalNode>(depth, index); }
// Gives no area node, so find_area uses the alias written in the text.
NodePtr make_alias_expr(std::string alias, NodePtr e) {
  return std::make_unique<AliasExprNode>(std::move(alias), nullptr, std::move(e));
}
// Gives an empty alias, so find_area has to take the area from the value of the area node.
NodePtr make_area_expr(NodePtr area, NodePtr e) {
  return std::make_unique<AliasExprNode>(std::string(), std::move(area), std::move(e));
}

}  // namespace xb::eval
