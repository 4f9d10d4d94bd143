// The FK module's settings: the MEM* variables with their start-up
// defaults, their parameter file (module symbol + "mem.mem") and its
// control copy (module symbol + "mem2.mem", CHK_MC and CHK_MM), both in the
// "00_FIN" folder of the year worked on.
//
// MEMWAR (the amount picture) is held in memory with "@E " in front and
// written to the file without it.  A restore takes only the names of the
// file's own mask: "mem*" from the parameter file, "chk_*" from the control
// copy, "pro*" from the trial-posting file PRO.MEM; other names are left
// out and logged.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace fk {

// Declares every setting as a public variable and gives it its start-up
// value.
void FKSTART();
// The mask of a parameter file by its name (see above).
std::string mem_mask(std::string_view path);
// Restores `path` additively (its own mask unless one is given); false when
// it does not exist.  MEMWAR gets "@E " in front either way.
bool FKVARLOAD(const std::string& path, std::string_view mask = {});
// Saves the variables matching `mask` (MEMWAR without "@E ") and loads the
// file again; answers whether the save succeeded.
bool FKVARSAVE(const std::string& path, std::string_view mask);
// Completes and normalises the settings after the data-set choice and
// saves them.
void SPRMEM();
// Validates the account split against DL_K (resetting a wrong one with a
// notice); sets FORMKON.  Always true.
bool PODZ_K();
// Fills the 63-row {value, label} parameter list; false (with a message)
// when the parameter file is missing.
bool INIC_PAR(xb::Value& list);
// The label of a setting in the parameter list ("" for none).
std::string setting_label(std::string_view name);

void register_parameters();

}  // namespace fk
