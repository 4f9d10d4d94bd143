// A browse data source over a table work area: the skip routine steps one
// visible record at a time (deleted-hidden and filter respected by the
// area) and stops at either end, so it answers exactly how far it moved;
// top and bottom are the area's GO TOP and GO BOTTOM in its controlling
// order.  The area must outlive the source.  A failing move (damaged file,
// read error) is raised as the table function's error (DBSKIP, DBGOTOP,
// DBGOBOTTOM), which the run's handler shows and logs, and stops the skip
// where it is; the browse then shows what it reached.
#pragma once

#include "console/widgets/browse.h"

namespace dbf {
class WorkArea;
}

namespace con {

BrowseSource work_area_source(dbf::WorkArea& area);

}  // namespace con
