/*
 * Small services for programs. XTYPE compiles and evaluates an expression text under xb::guarded
 * to learn the type letter of its value. BLAD signals an error through the screen hooks and the
 * caller's BLAD variable. CURSOR reads or sets the cursor shape on the active console, or in a
 * static fallback when there is no console.
 */
#include "frame/expr_services.h"

#include "console/console.h"
#include "frame/error_texts.h"
#include "frame/internal/services.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

constexpr int kMaxShape = 4;

// The shape kept when no console is installed (tests of the frame alone).
int& fallback_shape() {
  // Starts as Normal, the same shape a fresh console would report, so frame tests see a plausible
  // value.
  static int shape = int(con::CursorShape::Normal);
  return shape;
}

char tell_failure(bool tell, const std::string& text) {
  if (tell) ask_user(text);
  return 'U';
}

}  // namespace

char XTYPE(const xb::Value& expression, bool tell, bool restricted) {
  if (!expression.is_str()) return tell_failure(tell, xb::pl("Błąd typu wyrażenia !"));
  if (xb::blank_text(expression.str())) return tell_failure(tell, xb::pl("Wyrażenie puste !"));
  char letter = 'U';
  std::optional<xb::Error> failure;
  try {
    failure = xb::guarded([&] {
      xb::eval::CompileOptions options;
      options.restricted = restricted;
      xb::eval::CompileResult compiled = xb::eval::compile(expression.str(), options);
      // A compile error is thrown inside the guarded body, so it reaches the same failure path,
      // and the same message, as an error raised during evaluation.
      if (!compiled.ok()) throw xb::ErrorBreak(compiled.error);
      letter = compiled.expr->eval().type_letter();
    });
  } catch (const std::exception&) {
    return 'U';
  }
  if (failure) return tell_failure(tell, ERRDESC(*failure));
  return letter;
}

void BLAD() {
  call_hook(xb::rn::BELL);
  call_hook(xb::rn::PRZERWA);
  // Only a variable that already exists is set; none is created when BLAD is not visible.
  if (xb::Value* v = xb::memvar::find("BLAD")) *v = xb::Value(1);
}

int CURSOR() {
  if (con::has_active_console()) return int(con::active_console().cursor_shape());
  return fallback_shape();
}

int CURSOR(int shape) {
  int previous = CURSOR();
  // A shape such as 5 or -1 changes nothing and only answers the current shape.
  if (shape < 0 || shape > kMaxShape) return previous;
  if (con::has_active_console())
    con::active_console().set_cursor(con::CursorShape(shape));
  else
    fallback_shape() = shape;
  return previous;
}

}  // namespace frame
