// The routine registry and the call-frame stack.
//
// Routines are callable by name, case-insensitively.  A Routine object, once
// created, lives for the whole run at a fixed address: `find` answers a
// pointer the evaluator may cache, and redefining a name replaces the body in
// place, so cached pointers call the new body.  A hook is a routine declared
// empty (answering NIL or a given empty value) that the program or a test
// replaces by defining a routine of the same name.
//
// Arguments travel as a span of the caller's Values (see value.h): a callee
// that assigns to one changes the caller's copy, which is how by-reference
// arguments work.  A missing argument is NIL (xb::arg).
//
// The call-frame stack names the routines being run, innermost last; errors
// copy it into Error::call_stack.  Routine::call pushes a frame; code that
// runs a routine body by other means opens a CallFrame itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/routine_name.h"
#include "xbase/value.h"

namespace xb {

using RoutineFn = std::function<Value(Args)>;

class CallFrame {
 public:
  // `name` must outlive the frame (a literal or a Routine's name).
  explicit CallFrame(std::string_view name);
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;
};

// The frame of a routine of the system that C++ runs directly (not through
// the registry), so the callers it calls see it on the stack.  Opens a
// frame unless the innermost one already names the routine: the registry
// opened it for this very call.  `name` must outlive the frame.
class RoutineFrame {
 public:
  explicit RoutineFrame(std::string_view name);
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

 private:
  bool opened_;
};

// Routine names of the open call frames, innermost first.
std::vector<std::string> call_stack();
size_t call_depth();

struct Routine {
  std::string name;      // upper case
  RoutineFn fn;          // never empty
  bool hook = false;     // still the empty body given by define_hook

  Value call(Args args) const {
    CallFrame frame(name);
    return fn(args);
  }
};

namespace routines {

// Defines or replaces the routine `name`.  Answers its stable entry.
Routine* define(std::string_view name, RoutineFn fn);

// Runs `define_all` the first time only: a layer's registering routine may
// be called by every program and test that needs the layer.  Each call site
// (its own lambda) counts once.
template <class F>
void register_once(F&& define_all) {
  static bool done = false;
  if (done) return;
  done = true;
  define_all();
}
// Declares an empty hook answering `empty` (NIL by default).  Leaves an
// existing definition (hook or real) untouched.
Routine* define_hook(std::string_view name, Value empty = {});
// Declares hook `name` whose body, until a `define` replaces it, is
// `fallback`.  Leaves an existing definition (hook or real) untouched.
Routine* define_hook(std::string_view name, RoutineFn fallback);

// The fallback of a hook that does nothing: answers NIL.
inline Value no_answer(Args) { return {}; }

// A routine of an upper layer that a lower layer calls: the lower layer
// declares it here with `fallback`, what happens while no upper layer has
// defined the name (an upper layer's `define` replaces it, whichever runs
// first).  Calls go through the registry, so a test may define it too.
// `name` must outlive the hook (a constant of xbase/routine_names.h).
class Hook {
 public:
  Hook(RoutineName name, RoutineFn fallback) : name_(name), fallback_(std::move(fallback)) {}
  Value operator()(Args args) const;
  Value operator()(std::vector<Value> args = {}) const { return (*this)(Args(args.data(), args.size())); }
  // Whether a layer has defined the name (the fallback is not in use).
  bool installed() const;
  // The routine in place now (the fallback or the layer's); entries never
  // move and a later definition replaces the body, so it may be kept.
  const Routine& routine() const;

 private:
  RoutineName name_;
  RoutineFn fallback_;
};

// Every lookup and call by name takes a RoutineName (xbase/routine_name.h):
// a checked literal, a constant of xbase/routine_names.h, or a name from
// data through RoutineName::held.
//
// The routine of that name, or nullptr.
Routine* find(RoutineName name);
bool exists(RoutineName name);
// Calls by name; an unknown name raises gen code kGenNoFunc (operation =
// the name) and answers the handler's substitute, or breaks.
Value call(RoutineName name, Args args = {});
// Calls routine `name` when it is registered; NIL otherwise (a routine of
// another program of the family, or a service a run may go without).
Value call_if_defined(RoutineName name, std::vector<Value> args = {});

// The message box of the system, reached by its routine name (MYALERT) from
// layers below the user interface: `text` with `buttons` (an array of
// texts; NIL for the box's own).  Answers the chosen button, 0 when none was
// chosen or no message box is registered.
int alert(std::string_view text, const Value& buttons = {});
// Names of all routines (upper case), in name order.
std::vector<std::string> names();

}  // namespace routines
}  // namespace xb
