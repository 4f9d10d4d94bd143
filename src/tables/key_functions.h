// The functions the customer, payments and cash tables use in their index
// keys and fill rules, by name for the expressions of those tables.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace tables {

// RK1DOBR: the year of `date` (four characters), the ident padded to three,
// the kind.
std::string RK1DOBR(const xb::Value& date, std::string_view ident, std::string_view kind);
// SETIDENT: the first three characters, then the rest padded to three with
// NUL characters.
std::string SETIDENT(std::string_view ident);
// CYFRY: the digits of the text, padded with blanks to its length.
std::string CYFRY(std::string_view text);
// TOUE: whether the two-letter country code is one of the European Union's.
bool TOUE(std::string_view code);
// WALKL: the customer module's default currency (MKLWAL of "klmem.mem" in
// the folder of class "04_BA0"); NIL when that file gives none.
xb::Value WALKL();
// RABKL: whether the current record's price code CENA is the code of price
// `price` (1, 2, 3, 4 or 6; the codes of "kcmem.mem" in the folder of class
// "00_MAG", each with its default letter); false for any other number.
bool RABKL(int price);

void register_key_functions();

}  // namespace tables
