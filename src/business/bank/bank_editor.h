// ABANKEWID: the editor of the bank dictionary, for users with rights
// level 4 of the current module.  It reloads the dictionary and browses it
// (bank, standard, folder): Ins assigns a standard to a bank, Del removes
// the current bank, Alt+P changes its standard and folder.  Enter writes
// the file (a failure is told); Esc loads the stored dictionary again, so
// changes not written never reach a later export.
#pragma once

namespace biz::bank {

// Answers whether the dictionary was written.
bool ABANKEWID();

}  // namespace biz::bank
