// The finance-and-accounting (FK) table dictionary.
//
// Answers the catalogue with the descriptor of each FK table: alias, folder
// variable and class, file, index files with key and FOR texts exactly as
// they are stored in the index files, and the required fields every open
// enforces.  Names built from the variables NAZWADBF and AZB (report and
// algorithm tables) take those variables' values at the time of the call.
#pragma once

#include <optional>
#include <vector>

#include "tables/descriptor.h"

namespace tables {

// The descriptor of FK table `number`, or empty for a number FK does not
// define.
std::optional<TableDesc> BO_FINANSE(int number);

// The catalogue numbers BO_FINANSE answers, ascending.
const std::vector<int>& fk_numbers();

}  // namespace tables
