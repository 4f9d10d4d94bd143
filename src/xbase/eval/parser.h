// Parser of expression texts: text -> compiled node tree (see expr.h for
// the language and node.h for the tree).
//
// Precedence, loosest first: assignment (:= += -= *= /= %= ^=, right to
// left), .OR., .AND., .NOT./!, comparison (= == != <> # < <= > >= $, left to
// right), + and -, * / %, ** and ^ (left to right), unary - and +, prefix
// ++/--, postfix [ ] ++ -- ->.  Unary minus binds tighter than a power:
// -2^2 is 4, as in the runtime.
#pragma once

#include <string_view>

#include "xbase/eval/expr.h"

namespace xb::eval {

CompileResult parse(std::string_view text, const CompileOptions& options);

}  // namespace xb::eval
