// The built-in functions that belong to the evaluator: DESCEND and TYPE.
// (IIF/IF are compiled inline, EVAL and the rest are the runtime's.)
#pragma once

#include "xbase/value.h"

namespace xb::eval {

// DESCEND: a value whose order is the reverse of the argument's, so that an
// index key built from it sorts backwards.
//   text:    every byte replaced by the byte of the opposite PL852 weight
//            (weight w becomes 255 - w); among texts of equal length the
//            order is reversed; DESCEND(DESCEND(s)) == s;
//   number:  the negated number (same width and decimals);
//   date:    the number 5231808 minus the day number (the empty date gives
//            the largest number), as the runtime answered;
//   logical: the negation;  NIL: NIL.
// Other types raise an argument error.
Value descend(const Value& v);

// TYPE(text): the type letter of the value the text would give, without
// running the program's routines: "UE" when it does not compile, "UI" when
// it calls a routine outside the pure whitelist, "U" when evaluating it
// fails (an unknown variable, say), else the letter of VALTYPE().
Value type_of_text(const Value& text);

// Registers DESCEND and TYPE in the routine registry (and EVAL when the
// runtime has not registered one).  Safe to call more than once.
void register_eval_builtins();

}  // namespace xb::eval
