// Required fields written as text, the way the module dictionaries list
// them: "NRRACH C40, BANK C40, PROC3FILAR N5.2, PPE C1 {'N'}".
//
// Each item is a name, one blank, a type letter (C N D L M) with its width
// and, after a full stop, its decimals; an item may end with a fill rule in
// braces: an expression text evaluated, with the rebuilt table selected and
// positioned on the record, when the open routine adds or widens the field.
// The expression is compiled the first time the rule is used, so a routine
// it names is looked up by name at that moment: a rule naming a routine this
// program does not have raises "Nie ma funkcji ..." there, and the open
// routine fails the rebuild with the table unchanged.  Items are separated
// by commas outside braces and parentheses.  A name stored with trailing
// blanks is written in single quotes ('MA01  ' N17.2) and kept so (the open
// routine compares names trimmed).
//
// A text that does not follow this form is a programming error of the
// dictionary (the dictionary tests parse every list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/descriptor.h"
#include "xbase/value.h"

namespace tables {

// The fields of `list`; an item that does not parse is left out and noted
// in `bad` (when given) as its text.
std::vector<FieldReq> parse_fields(std::string_view list, std::vector<std::string>* bad = nullptr);

// A fill rule made of expression text `text` (compiled on first use).
xb::BlockPtr fill_expr(std::string text);

}  // namespace tables
