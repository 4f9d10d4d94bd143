// The runtime's operators on Values.
//
// Texts compare by PL852 weight over the length of the shorter.  When that
// part is equal: equal lengths are equal; a longer right text makes the
// left one smaller; a longer left text is equal while exact comparison is
// off (so `=` is the prefix test: the right text must be a prefix of the
// left one, and an empty right text matches anything) and greater while it
// is on.  With exact comparison on, trailing blanks of both texts are
// ignored first.  `==` requires equal length and bytes (texts), equal
// values (others).
//
// Numbers compare by value, dates by day number, logicals with .F. < .T.;
// NIL equals only NIL.  Operands of different types (other than NIL with
// `=`/`==`/`!=`) raise an argument error (gen code kGenArg, sub code of the
// operator, operation = the operator text) through xb::raise; a handler that
// substitutes makes the operator answer the substitute, otherwise ErrorBreak
// leaves the evaluation.
//
// Numeric results carry display width/decimals: `+`/`-` the larger decimals,
// `*` the sum of decimals, `/`, `**`/`^` the decimals setting (integral
// results of integer `/` included, as the runtime did), `%` the larger
// decimals; width is 0 (STR's default) on every computed number.  Division
// by zero (also `%`) raises gen code kGenZeroDiv with can_substitute; the
// default handler substitutes 0.
//
// Text `+` concatenates; text `-` concatenates with the trailing blanks of
// the left operand moved to the end.  A result longer than the runtime's
// longest text (text_limit.h) raises "String overflow" (gen code
// kGenStrOverflow, can_substitute) before it is built.  Date + number and number + date give a
// date; date - number gives a date; date - date gives the number of days.
// An empty date stays empty in date arithmetic.
#pragma once

#include <string_view>

#include "xbase/value.h"

namespace xb {

// Text rules under an explicit exact flag (the operators pass
// settings().exact).
bool text_equal(std::string_view a, std::string_view b, bool exact);   // `=`
int text_compare(std::string_view a, std::string_view b, bool exact);  // <0,0,>0

Value op_eq(const Value& a, const Value& b);        // =
Value op_exact_eq(const Value& a, const Value& b);  // ==
Value op_ne(const Value& a, const Value& b);        // != <> #
Value op_lt(const Value& a, const Value& b);
Value op_le(const Value& a, const Value& b);
Value op_gt(const Value& a, const Value& b);
Value op_ge(const Value& a, const Value& b);
Value op_in(const Value& a, const Value& b);        // a $ b: text a occurs in b

Value op_add(const Value& a, const Value& b);
Value op_sub(const Value& a, const Value& b);
Value op_mul(const Value& a, const Value& b);
Value op_div(const Value& a, const Value& b);
Value op_mod(const Value& a, const Value& b);
Value op_pow(const Value& a, const Value& b);       // ** and ^
Value op_neg(const Value& a);                       // unary minus
Value op_not(const Value& a);                       // .NOT. / !

// Logical value of a condition; a non-logical raises an argument error
// (sub code 1066) and answers the substitute's logical value or breaks.
bool truth(const Value& v);

}  // namespace xb
