// CALLPRINT: runs print callbacks, on the current print target or into a
// temporary print file shown in the viewer (the preview).
//
// The preview file is "$ps" followed by the seconds since midnight and
// ".prn" in the current folder (another number while such a file exists);
// it exists only during the call.  Any callback may set the private flag
// UCIECZKA true to stop the callbacks after it.  The callbacks' numeric
// results are added up: the file is shown only when the sum is above 0.
#pragma once

#include "xbase/value.h"

namespace rpt {

// The sum of the callbacks' numeric results; -1 when the preview file
// cannot be prepared ("Nie można utworzyć tymczasowego;zbioru
// wydrukowego", the print target untouched).  `callbacks` is a block or an
// array of blocks, each called with `argument`.
int CALLPRINT(const xb::Value& callbacks, bool to_preview, const xb::Value& argument);

// The preview file name CALLPRINT takes now (the first free one).
std::string preview_file_name();

void register_call_print();

}  // namespace rpt
