// Number to text and back: STR, STRZERO, VAL, ROUND, TRANSFORM, and the
// runtime's one rounding rule.
//
// A number that does not fit its width shows asterisks across the whole
// width.  A width, a number of decimals or a template that would make a
// text longer than the runtime's longest (text_limit.h) is refused with the
// runtime error "String overflow".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace xb {

// The one rounding rule.  Every place that turns a number into decimal
// digits at a number of places calls `decimal_digits` or `decimal_scaled`:
// STR, STRZERO, TRANSFORM, ROUND, XROUND, a number stored into an N field,
// an NTX numeric key, an exact `Amount` made from a double, regeneration.
// So they agree on every value.  The rule:
//   1. the decimal correction: the double is taken to 15 significant digits
//      (nearest), the precision a double holds reliably, so 1.005 counts as
//      1.005 and 8.75 * 1.22 (10.674999999999999 in binary) as 10.675;
//   2. half away from zero at `dec` places (1.005 -> 1.01, -2.5 -> -3);
//      `dec` may be negative (tens, hundreds...).
struct DecimalDigits {
  bool negative = false;    // the rounded value is below zero
  std::string int_digits;   // at least "0"; a value that is not finite is all 9s
  std::string frac_digits;  // exactly max(dec, 0) digits
};
DecimalDigits decimal_digits(double v, int dec);

// The same rounded value as an integer count of 10^-dec units (dec 0-18).
// False when `v` is not finite or the count would reach 10^18.
bool decimal_scaled(double v, int dec, int64_t* scaled);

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

// ROUND(v, dec) by the rounding rule; dec may be negative (round to tens...).
// A double has no digit past the 340th decimal and none above 10^309, so
// places beyond +-kRoundPlaces answer what those places answer.
inline constexpr int kRoundPlaces = 400;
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
