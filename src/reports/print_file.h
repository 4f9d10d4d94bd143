// The print-file dialog: the user names the file a report is written to.
#pragma once

#include <string>
#include <string_view>

#include "console/widgets/get_field.h"

namespace rpt {

// VALIDDEVICE: checks the name in the field (see the .cpp); the field value
// may get ".PRN" appended.
bool VALIDDEVICE(con::GetField& g);
// PRNSETOUTFILE: the dialog; on OK the name becomes the print target and
// item 1 of the current printer record.
bool PRNSETOUTFILE();

// OPENPRNFILE: opens the file of item 1 of the current printer record for
// appending; asks about an existing file and about a file that cannot be
// opened.  Answers the handle (plat::handles(), closed by its user) or -1.
int OPENPRNFILE(const std::string& prefix);
// WRITETO: writes the whole text; after a failed write (which adds nothing
// to the file) asks "Powtórzyć" (the text again), "Inny" (the handle is closed, the printer setup chooses
// another target, the rest of the output goes to it: `fd` is the new
// handle) or "Zaniechać" (false).
bool WRITETO(int* fd, std::string_view text, const std::string& prefix);

void register_print_file();

}  // namespace rpt
