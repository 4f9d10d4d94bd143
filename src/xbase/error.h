// Runtime errors: the error object, the handler it is handed to, and the
// guarded evaluation that catches it as a value.
//
// A failing operation builds an Error and calls `raise`.  The current handler
// answers what the operation does next:
//   - Default:     the operation fails quietly and reports failure to its caller
//                  (a sharing violation or a refused append lock, which only set
//                  the network-error flag);
//   - Retry:       the operation is tried again (only when `can_retry`);
//   - Substitute:  the operation yields `substitute` (division by zero gives 0).
// A handler that must leave the operation altogether (the guard of
// `guarded`, or the fatal path of the program's handler) throws ErrorBreak;
// that exception is the only one that crosses routine boundaries, and only
// `guarded` and the program's top level catch it.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gen_codes.h"
#include "platform/status.h"
#include "xbase/value.h"

namespace xb {

// General codes used by the runtime (defined with the file layer's status).
using plat::GenCode;
using enum plat::GenCode;

enum Severity : int { kWarning = 1, kError = 2, kCatastrophic = 3 };

struct Error {
  int severity = kError;
  int gen_code = 0;
  std::string subsystem = "BASE";
  int sub_code = 0;
  int os_code = 0;           // DOS-style code (see platform/doserr.h)
  std::string filename;
  std::string operation;
  std::string description;
  std::vector<Value> args;
  bool can_retry = false;
  bool can_default = false;
  bool can_substitute = false;
  int tries = 0;
  // Call stack at the point of failure, innermost first (routine names).
  std::vector<std::string> call_stack;
};

enum class ErrorAction { Default, Retry, Substitute };

struct ErrorAnswer {
  ErrorAction action = ErrorAction::Default;
  Value substitute;
};

using ErrorHandler = std::function<ErrorAnswer(Error&)>;

// Thrown to leave the failing operation; carries the error object.
class ErrorBreak : public std::runtime_error {
 public:
  explicit ErrorBreak(Error e) : std::runtime_error(e.description), error(std::move(e)) {}
  Error error;
};

// Thrown to end the program at once (a refused login ends the module): it
// passes every guarded evaluation, and only the program's top level catches
// it and exits with `code`.  The thrower has already closed the tables and
// told the user; `warning` (CP852, may be empty) is repeated once the
// screen is gone, so it outlives the cleared screen.
class ProgramEnd : public std::runtime_error {
 public:
  ProgramEnd(int code, std::string warning)
      : std::runtime_error("program ended"), code(code), warning(std::move(warning)) {}
  int code;
  std::string warning;
};

// The runtime's error object for a failed status (the one place where one
// is made from the other): general code, DOS code, description and file
// from the status, `operation` the routine that failed.  Retry is allowed
// for sharing and lock conflicts, the default action for those and for a
// refused append lock.
Error to_error(const plat::Status& s, std::string operation, std::string subsystem);
// The status of an error object raised inside a lower-layer operation (a key
// expression, say), said of `file`.
plat::Status to_status(const Error& e, const std::string& file);

// Hands `e` to the current handler and answers what it decided.  Fills the
// call stack.  May throw ErrorBreak.
ErrorAnswer raise(Error e);

// Convenience for the common case: raise and throw ErrorBreak unless the
// handler substituted a value, which is answered.  For operations that cannot
// fail quietly (an evaluator type error, say).
Value raise_or_break(Error e);

// Installs a handler and answers the previous one.
ErrorHandler set_error_handler(ErrorHandler h);
const ErrorHandler& error_handler();

// The runtime's own default handler, in force until the program installs its
// own: division by zero substitutes 0, a sharing violation on open (21/32)
// and a refused append lock (40) take the default action, everything else
// breaks out.
ErrorAnswer default_error_handler(Error& e);

// Puts `h` in force for the length of a scope and the previous handler
// back at its end.  Code that catches ErrorBreak itself (the open protocol,
// a table rebuild) runs under the runtime's default handler this way, so
// the program's handler does not end the program before the catch.
class ScopedErrorHandler {
 public:
  explicit ScopedErrorHandler(ErrorHandler h) : previous_(set_error_handler(std::move(h))) {}
  ~ScopedErrorHandler() { set_error_handler(std::move(previous_)); }
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  ErrorHandler previous_;
};

// Runs `f` under a handler that breaks out on any error.  Answers the error
// object when one was raised (the previous handler is restored either way).
// Inside it no error reaches the outer handler.
std::optional<Error> guarded(const std::function<void()>& f);

}  // namespace xb
