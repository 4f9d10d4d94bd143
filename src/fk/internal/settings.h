// Settings of the module that several FK files read the same way; one
// definition each, so that files compiled together in a batch share them.
// Header-only.
#pragma once

#include <string>

#include "fk/data/fk_vars.h"

namespace fk {

// The picture prefix of amounts in the settings ("@E ": comma decimals).
inline constexpr const char* kPicturePrefix = "@E ";

// The account length DL_K of the year's template, 0 before it is loaded.
inline int account_width() { return var_int("DL_K", 0); }
// DL_K where an account is entered: 13, the template's own, before it is
// loaded.
inline int dl_k() { return var_int("DL_K", 13); }
// The synthetic account's length MEMSYNT (3 unless set).
inline int memsynt() { return var_int("MEMSYNT", 3); }
// The module's parameter file in the year's settings folder.
inline std::string parameter_file() { return year_folder("00_FIN") + module_symbol() + "mem.mem"; }

}  // namespace fk
