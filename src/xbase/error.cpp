#include "xbase/error.h"

#include "xbase/routines.h"

namespace xb {
namespace {
ErrorHandler& current_handler() {
  static ErrorHandler h = default_error_handler;
  return h;
}
}  // namespace

ErrorAnswer default_error_handler(Error& e) {
  if (e.gen_code == kGenZeroDiv) return {ErrorAction::Substitute, Value(0)};
  if (e.gen_code == kGenOpen && e.os_code == 32 && e.can_default) return {};
  if (e.gen_code == kGenAppendLock && e.can_default) return {};
  throw ErrorBreak(e);
}

ErrorHandler set_error_handler(ErrorHandler h) {
  ErrorHandler old = std::move(current_handler());
  current_handler() = std::move(h);
  return old;
}

const ErrorHandler& error_handler() { return current_handler(); }

ErrorAnswer raise(Error e) {
  if (e.call_stack.empty()) e.call_stack = call_stack();
  ErrorHandler h = current_handler();  // a handler may replace itself
  return h(e);
}

Value raise_or_break(Error e) {
  if (e.call_stack.empty()) e.call_stack = call_stack();
  ErrorAnswer a = raise(e);
  if (a.action == ErrorAction::Substitute) return a.substitute;
  throw ErrorBreak(std::move(e));
}

std::optional<Error> guarded(const std::function<void()>& f) {
  ErrorHandler old = set_error_handler([](Error& e) -> ErrorAnswer { throw ErrorBreak(e); });
  std::optional<Error> out;
  try {
    f();
  } catch (ErrorBreak& b) {
    out = std::move(b.error);
  } catch (...) {
    set_error_handler(std::move(old));
    throw;
  }
  set_error_handler(std::move(old));
  return out;
}

}  // namespace xb
