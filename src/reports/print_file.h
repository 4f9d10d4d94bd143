// The print-file dialog: the user names the file a report is written to.
#pragma once

#include <string>

#include "console/widgets/get_field.h"

namespace rpt {

// VALIDDEVICE: checks the name in the field (see the .cpp); the field value
// may get ".PRN" appended.
bool VALIDDEVICE(con::GetField& g);
// PRNSETOUTFILE: the dialog; on OK the name becomes the print target and
// item 1 of the current printer record.
bool PRNSETOUTFILE();

void register_print_file();

}  // namespace rpt
