// Compiled expression trees.
//
// The parser turns a text into a tree of Nodes once; evaluation walks the
// tree many times.  `eval(out)` writes the result into `out`, reusing the
// storage `out` already holds where it can, so that evaluating an index key
// into the same Value again and again allocates nothing.  Nodes that need a
// temporary keep one (Scratch); a node that is re-entered while its scratch
// is in use (a block calling itself) falls back to a local temporary.
//
// Errors while evaluating are raised through xb::raise (see error.h): the
// handler's substitute becomes the node's result or ErrorBreak leaves the
// evaluation.  Nothing else is thrown.
//
// Locals: the parameters of code blocks live in LocalFrames.  A frame is
// created per block call; a block literal evaluated inside another block
// captures the enclosing frame, so inner blocks see (and outlive) the
// parameters of the block that made them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/memvar.h"
#include "xbase/value.h"

namespace xb::eval {

class Node {
 public:
  virtual ~Node() = default;
  virtual void eval(Value& out) = 0;

  // Assignable nodes (variables, fields, locals, subscripts, macros of a
  // variable name) answer true and implement assign.
  virtual bool is_lvalue() const { return false; }
  virtual void assign(const Value& v) {}

  // A constant node answers its value (folded at compile time), else null.
  virtual const Value* constant() const { return nullptr; }
};
using NodePtr = std::unique_ptr<Node>;

// A temporary owned by a node.
class Scratch {
 public:
  bool busy = false;
  Value value;
};

// Borrows a node's scratch for the length of a scope; a re-entered node
// gets a fresh local value instead.
class ScratchUse {
 public:
  explicit ScratchUse(Scratch& s) : s_(s.busy ? nullptr : &s) {
    if (s_) s_->busy = true;
  }
  ~ScratchUse() {
    if (s_) {
      s_->busy = false;
      // Keep a text's storage for the next evaluation; let go of shared
      // things (arrays, blocks, objects) so their lifetime is not stretched.
      if (s_->value.type() >= Type::Array) release(s_->value);
    }
  }
  ScratchUse(const ScratchUse&) = delete;
  ScratchUse& operator=(const ScratchUse&) = delete;
  Value& get() {
    if (s_) return s_->value;
    if (!local_) local_.emplace();
    return *local_;
  }

 private:
  [[gnu::noinline]] static void release(Value& v) { v = Value(); }

  Scratch* s_;
  std::optional<Value> local_;  // only when re-entered
};

// Copies `v` into `out`, reusing `out`'s text storage when both are texts.
inline void set_value(Value& out, const Value& v) {
  if (v.is_str() && out.is_str()) {
    out.str_mut().assign(v.str());
    out.set_memo(v.is_memo());
  } else {
    out = v;
  }
}

// Looks a memory variable up, keeping the answer until the set of
// variables changes.
class VarCache {
 public:
  explicit VarCache(std::string name) : name_(std::move(name)) {}
  Value* find() {
    uint64_t g = memvar::generation();
    if (!valid_ || g != gen_) {
      ptr_ = memvar::find(name_);
      gen_ = g;
      valid_ = true;
    }
    return ptr_;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Value* ptr_ = nullptr;
  uint64_t gen_ = 0;
  bool valid_ = false;
};

// The parameters of one block call.
struct LocalFrame {
  std::shared_ptr<LocalFrame> parent;
  std::vector<Value> vars;
};

// The frame of the block being run (null outside blocks).
std::shared_ptr<LocalFrame>& current_frame();

// Nesting guard for block calls and macro evaluation: an expression that
// calls itself without end raises an error instead of exhausting the stack.
class DepthGuard {
 public:
  DepthGuard();
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  static constexpr int kMaxDepth = 150;
};

}  // namespace xb::eval
