// The program's work areas as the table layer reaches them.
#pragma once

#include <string>

#include "dbf/work_areas.h"

namespace tables {

// The installed set of work areas; when none is installed yet, a set owned
// by this layer is made and installed (programs and tests normally install
// their own first).
dbf::WorkAreas& work_areas();

// The end of work: closes every work area (records still buffered for an
// exclusive table, headers and indexes are written) and drops the set this
// layer made.  Runs at exit too, before static destruction, when the program
// did not call it.
void close_work_areas();

// The line of work area `area` in the "where am I" listings (the error
// dump, the location file): "-->" for the selected area or three blanks,
// the number in 3 characters, ". ", then, padded to 25 characters, alias +
// " " + record + "/" + record count + "[" + controlling order + "]", then
// the table's file name (as the open routine checked it, else its path).
// "" for an area without a table.
std::string area_line(int area);

}  // namespace tables
