// Chart-of-accounts routines of the FK modules used by the parameter
// screens.
#pragma once

#include <string_view>

namespace fk {

// ROZRACH: whether `account` is a settlement account, from the chart of
// accounts DEFPLK (open under that alias, in account order): the nearest
// chart account that is a prefix of it has TYP_K "R".  False when DEFPLK is
// not open or no prefix is found.  Moves DEFPLK's record pointer; the
// selected work area is not changed.
bool ROZRACH(std::string_view account);

void register_accounts();

}  // namespace fk
