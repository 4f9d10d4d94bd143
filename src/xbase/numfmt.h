// Number to text and back: STR, STRZERO, VAL, ROUND, TRANSFORM.
//
// Rounding for display and ROUND is half away from zero on the decimal
// value (1.005 rounds to 1.01, -2.5 to -3).  A number that does not fit its
// width shows asterisks across the whole width.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace xb {

// The width STR() uses for `n` without an explicit width: its own width
// when it has one, else 10 integer positions (20 when the integer part needs
// more than 10) plus the decimals and their point.  Decimals of -1 mean the
// decimals setting.
int default_width(const Number& n);
int effective_dec(const Number& n);

// STR(n), STR(n, width), STR(n, width, dec).  With a width and no dec the
// decimals are 0.  Right-aligned; asterisks on overflow.
std::string str(const Number& n);
std::string str(double v, int width, int dec = 0);

// STRZERO: STR with leading blanks turned into zeros (the sign goes first).
std::string strzero(double v, int width, int dec = 0);

// VAL: leading blanks, sign, digits, one point, digits; stops at the first
// other byte ("abc" and "" give 0).  Decimals = digits after the point; the
// width is left to STR's default.
Number val(std::string_view s);

// ROUND(v, dec) half away from zero; dec may be negative (round to tens...).
double round_half(double v, int dec);

// TRANSFORM(value, picture).  Functions: "@R" (template letters other than
// 9 # ! X A N L Y * $ , . are inserted), "@E" (European: "," and "." swap
// roles in the output), "@!" (upper case), "@Z" (zero shows blank), "@B"
// (left-justify), "@(" and "@C"/"@X" (negatives).  Template: 9 and # digits,
// "," thousands separator (blank when no digit precedes), "." decimal point,
// "!" upper case, X any byte.  Without a template a number shows as STR()
// and a text unchanged (upper-cased with "@!").  Dates format as DTOC,
// logicals as "T"/"F" (or "Y"/"N" with template "Y").  Overflow shows
// asterisks in the digit positions.
std::string transform(const Value& v, std::string_view picture);

}  // namespace xb
