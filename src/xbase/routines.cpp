// Routine registry: a map from upper-case name to a Routine that never
// moves (owned by unique_ptr), plus the call-frame stack of routine names.
#include "xbase/routines.h"

#include <map>
#include <memory>

#include "xbase/error.h"
#include "xbase/internal/ci_name.h"
#include "xbase/routine_names.h"

namespace xb {
namespace {

using internal::upper_name;

// A function-local static, so the map is built on first use whatever the order of static
// initialisation. CiLess makes "Foo" and "FOO" one entry, and unique_ptr keeps each Routine at one
// address for the whole run.
std::map<std::string, std::unique_ptr<Routine>, internal::CiLess>& registry() {
  static std::map<std::string, std::unique_ptr<Routine>, internal::CiLess> r;
  return r;
}

// Reserved so calls nested up to 256 deep never reallocate. Each entry is a view, so the name it
// points to must outlive the frame.
std::vector<std::string_view>& frames() {
  static std::vector<std::string_view> f = [] {
    std::vector<std::string_view> v;
    v.reserve(256);
    return v;
  }();
  return f;
}

}  // namespace

// Defined for the linker only: a call is reached while compiling, never run.
void internal::malformed_routine_name() {}

CallFrame::CallFrame(std::string_view name) { frames().push_back(name); }
CallFrame::~CallFrame() { frames().pop_back(); }

RoutineFrame::RoutineFrame(std::string_view name) {
  const auto& f = frames();
  // Two names are equal when neither is CiLess than the other. Example: the registry's call of
  // MYFN has pushed "MYFN", so RoutineFrame("myfn") opens nothing, and its destructor pops
  // nothing.
  opened_ = f.empty() || internal::CiLess()(f.back(), name) || internal::CiLess()(name, f.back());
  if (opened_) frames().push_back(name);
}

RoutineFrame::~RoutineFrame() {
  if (opened_) frames().pop_back();
}

std::vector<std::string> call_stack() {
  const auto& f = frames();
  // Reversed so that the innermost frame comes first.
  return std::vector<std::string>(f.rbegin(), f.rend());
}

size_t call_depth() { return frames().size(); }

namespace routines {

Routine* find(RoutineName name) {
  auto& r = registry();
  auto it = r.find(name.text());
  return it == r.end() ? nullptr : it->second.get();
}

bool exists(RoutineName name) { return find(name) != nullptr; }

Routine* define(std::string_view name, RoutineFn fn) {
  // When the name exists, only the body is replaced, so pointers cached from find call the new
  // body. A new entry is keyed by its upper-case name. Clearing hook here is what makes
  // Hook::installed answer true.
  Routine* r = find(RoutineName::held(name));
  if (!r) {
    auto owned = std::make_unique<Routine>();
    owned->name = upper_name(name);
    r = owned.get();
    registry().emplace(r->name, std::move(owned));
  }
  r->fn = std::move(fn);
  r->hook = false;
  return r;
}

Routine* define_hook(std::string_view name, Value empty) {
  if (Routine* r = find(RoutineName::held(name))) return r;
  // The hook flag is set after define, because define clears it.
  Routine* r = define(name, [empty = std::move(empty)](Args) { return empty; });
  r->hook = true;
  return r;
}

Routine* define_hook(std::string_view name, RoutineFn fallback) {
  if (Routine* r = find(RoutineName::held(name))) return r;
  Routine* r = define(name, std::move(fallback));
  r->hook = true;
  return r;
}

// Runs define_hook on each use: the first use registers the fallback unless a layer has already
// defined the name, and later uses only find the entry.
const Routine& Hook::routine() const { return *define_hook(name_, fallback_); }

Value Hook::operator()(Args args) const { return routine().call(args); }

bool Hook::installed() const { return !routine().hook; }

// For an unknown name, the answer is whatever raise_or_break gives back for this substitutable
// error.
Value call(RoutineName name, Args args) {
  if (const Routine* r = find(name)) return r->call(args);
  Error e;
  e.gen_code = kGenNoFunc;
  e.sub_code = 1001;
  e.operation = upper_name(name);
  e.description = "Undefined function";
  e.can_substitute = true;
  return raise_or_break(std::move(e));
}

Value call_if_defined(RoutineName name, std::vector<Value> args) {
  if (!exists(name)) return {};
  // The arguments live in this function's own vector, so a callee's changes to them are not seen
  // by the caller.
  return call(name, Args(args.data(), args.size()));
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const auto& [k, v] : registry()) out.push_back(k);
  return out;
}

int alert(std::string_view text, const Value& buttons) {
  // Without a user interface no box is shown and no button chosen.
  static const Hook message_box(rn::MYALERT, [](Args) { return Value(0); });
  std::vector<Value> args{Value(std::string(text))};
  if (!buttons.is_nil()) args.push_back(buttons);
  // The static Hook registers MYALERT with a fallback answering 0 on the first alert. Any answer
  // that is not a number also counts as 0.
  Value answer = message_box(args);
  return answer.is_num() ? int(answer.num()) : 0;
}

}  // namespace routines
}  // namespace xb
