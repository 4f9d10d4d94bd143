// Memory variables.
//
// Each variable is a node owned by its frame (privates) or by the public
// table, so its address never changes.  `bindings` maps an upper-case name
// to the stack of variables of that name, innermost (visible) last; a public
// is always at the bottom of its stack.  Frame 0 is the program frame and
// is never closed.
#include "xbase/memvar.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <memory>

#include "platform/paths.h"
#include "xbase/internal/ci_name.h"

namespace xb::memvar {
namespace {

using internal::CiLess;
using internal::upper_name;

// One variable. Its unique_ptr owner (a frame or the public table) keeps its address fixed, so the
// raw pointers in the binding stacks stay valid until it is removed. `frame` is read only for
// privates.
struct Var {
  std::string name;  // upper case
  Value value;
  size_t frame = 0;  // frame index for privates
  bool is_public = false;
};

// Every binding stack entry points into `frames` or `publics`, and each create or remove updates
// both sides and bumps `generation`. `frames{1}` starts with the program frame already open.
struct Store {
  std::map<std::string, std::vector<Var*>, CiLess> bindings;
  std::map<std::string, std::unique_ptr<Var>, CiLess> publics;
  std::vector<std::vector<std::unique_ptr<Var>>> frames{1};
  uint64_t generation = 1;
};

Store& store() {
  static Store s;
  return s;
}

// A string_view look-up works through the transparent CiLess, so any case matches without building
// an upper-case key.
Var* visible(std::string_view name) {
  auto& b = store().bindings;
  auto it = b.find(name);
  return it == b.end() || it->second.empty() ? nullptr : it->second.back();
}

// Searches from the top because the variable being removed is usually the innermost one.
// `std::next(pos).base()` turns the reverse iterator into the forward iterator of that same
// element. Dropping an emptied stack keeps `names()` from listing a name that has no variable.
void unbind(Var* v) {
  auto& b = store().bindings;
  auto it = b.find(v->name);
  assert(it != b.end());
  auto& stack = it->second;
  auto pos = std::find(stack.rbegin(), stack.rend(), v);
  assert(pos != stack.rend());
  stack.erase(std::next(pos).base());
  if (stack.empty()) b.erase(it);
  ++store().generation;
}

// Unbinding comes first: erasing the frame entry destroys the Var, and `unbind` still needs its
// name.
void remove_private(Var* v) {
  unbind(v);
  auto& frame = store().frames[v->frame];
  auto it = std::find_if(frame.begin(), frame.end(), [v](const auto& p) { return p.get() == v; });
  assert(it != frame.end());
  frame.erase(it);
}

void remove(Var* v) {
  if (!v->is_public) return remove_private(v);
  unbind(v);
  store().publics.erase(v->name);
}

}  // namespace

Value* find(std::string_view name) {
  Var* v = visible(name);
  return v ? &v->value : nullptr;
}

bool exists(std::string_view name) { return visible(name) != nullptr; }

bool is_public(std::string_view name) {
  Var* v = visible(name);
  return v && v->is_public;
}

// The public goes to the bottom of its stack, so existing privates keep hiding it. After PRIVATE X
// then PUBLIC X, the call answers the private.
Value& make_public(std::string_view name) {
  Store& s = store();
  std::string key = upper_name(name);
  if (s.publics.find(key) == s.publics.end()) {
    auto var = std::make_unique<Var>();
    var->name = key;
    var->value = Value(false);
    var->is_public = true;
    auto& stack = s.bindings[key];
    stack.insert(stack.begin(), var.get());
    s.publics.emplace(key, std::move(var));
    ++s.generation;
  }
  return s.bindings[key].back()->value;
}

// `depth` is the innermost frame's index. A variable is reused only when the top binding is a
// private of that same frame; a private of an outer frame gets hidden by a new one instead.
Value& make_private(std::string_view name) {
  Store& s = store();
  std::string key = upper_name(name);
  size_t depth = s.frames.size() - 1;
  auto& stack = s.bindings[key];
  if (!stack.empty() && !stack.back()->is_public && stack.back()->frame == depth)
    return stack.back()->value;
  auto var = std::make_unique<Var>();
  var->name = key;
  var->frame = depth;
  stack.push_back(var.get());
  s.frames.back().push_back(std::move(var));
  ++s.generation;
  return stack.back()->value;
}

Value& assign(std::string_view name, Value v) {
  Value* target = find(name);
  if (!target) target = &make_private(name);
  *target = std::move(v);
  return *target;
}

bool release(std::string_view name) {
  Var* v = visible(name);
  if (!v) return false;
  remove(v);
  return true;
}

// Pointers are collected first because `remove_private` erases from the frame being walked. With
// `like` false, the names that do not match are released (EXCEPT).
void release_privates(std::string_view mask, bool like) {
  auto& frame = store().frames.back();
  std::vector<Var*> doomed;
  for (const auto& v : frame)
    if (mask_match(mask, v->name) == like) doomed.push_back(v.get());
  for (Var* v : doomed) remove_private(v);
}

bool mask_match(std::string_view mask, std::string_view name) {
  return plat::plain_wild_match(mask, name);
}

std::vector<std::string> names(std::string_view mask) {
  std::vector<std::string> out;
  for (const auto& [k, stack] : store().bindings)
    if (!stack.empty() && mask_match(mask, k)) out.push_back(k);
  return out;
}

uint64_t generation() { return store().generation; }

// The generation keeps rising rather than resetting, so Value* cached before the call are still
// seen as stale.
void clear_all() {
  Store& s = store();
  uint64_t g = s.generation;
  s.bindings.clear();
  s.publics.clear();
  s.frames.clear();
  s.frames.resize(1);
  s.generation = g + 1;
}

PrivateFrame::PrivateFrame() : depth_(store().frames.size()) { store().frames.emplace_back(); }

PrivateFrame::~PrivateFrame() {
  // Frames nest strictly; clear_all() may have dropped this one already.
  Store& s = store();
  // Pops this frame and any left above it, but never frame 0. Each variable is unbound before
  // `pop_back` destroys it.
  while (s.frames.size() > depth_ && s.frames.size() > 1) {
    auto& frame = s.frames.back();
    for (auto it = frame.rbegin(); it != frame.rend(); ++it) unbind(it->get());
    s.frames.pop_back();
  }
}

}  // namespace xb::memvar
