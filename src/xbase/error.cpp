/*
 * Turns platform statuses into runtime Error objects and back, and keeps the process-wide current
 * handler in a function-local static that raise, set_error_handler and guarded all share. raise
 * fills the call stack when it is empty and calls a copy of the handler; raise_or_break turns any
 * answer but Substitute into ErrorBreak. guarded swaps in a handler that always throws ErrorBreak,
 * catches it as its result, and restores the previous handler whether f returns, breaks or throws
 * something else.
 */
#include "xbase/error.h"

#include "platform/paths.h"

#include "xbase/routines.h"

namespace xb {

Error to_error(const plat::Status& s, std::string operation, std::string subsystem) {
  Error e;
  e.gen_code = s.gen_code();
  e.subsystem = std::move(subsystem);
  e.os_code = s.os_code();
  e.filename = plat::program_names(s.file());  // shown in messages
  e.operation = std::move(operation);
  e.description = s.description();
  bool conflict = s.is_sharing_violation() || s.os_code() == plat::kDosLock;
  e.can_retry = conflict;
  e.can_default = conflict || s.gen_code() == kGenAppendLock;
  return e;
}

plat::Status to_status(const Error& e, const std::string& file) {
  // A zero general code falls back to kGenArg, so the status always carries a code.
  return plat::Status::error(e.gen_code ? e.gen_code : kGenArg, e.description, file, e.os_code);
}
namespace {
ErrorHandler& current_handler() {
  static ErrorHandler h = default_error_handler;
  return h;
}
}  // namespace

ErrorAnswer default_error_handler(Error& e) {
  if (e.gen_code == kGenZeroDiv) return {ErrorAction::Substitute, Value(0)};
  // OS code 32 is the sharing violation; it takes the default action only when the error allows a
  // default.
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
