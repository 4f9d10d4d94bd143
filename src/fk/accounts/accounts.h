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

// PRZEP_KSO: appends to DEFPLK every synthetic account (the first MEMSYNT
// characters) of the balance card KSO that the chart lacks, with the
// balance card's name where the rest of the account is zeros, one short
// name for all, and the account pattern (from the dictionary structures
// when `with_structures` and the user agrees, else the module's default).
// False when a table does not open or the user declines, or when a move or
// write fails (raised as the table function raises it, which ends the
// walk); true when KSO is empty or the walk is done.  An append that fails
// leaves the account out.
bool PRZEP_KSO(bool with_structures);

void register_accounts();

}  // namespace fk
