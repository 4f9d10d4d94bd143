// The work-area snapshot every subsystem uses around work in another area:
// SS_AREA takes {work area, record number, index order} of the selected
// area, SR_AREA puts such a snapshot back.
#pragma once

#include <cstdint>

#include "xbase/value.h"

namespace reg {

struct AreaSnapshot {
  int area = 0;         // 0: no area (the snapshot changes nothing)
  uint32_t recno = 0;   // 0: the record is left where it is
  int order = -1;       // -1: the order is left as it is; 0 natural order
};

AreaSnapshot SS_AREA();
// Selects the area, sets its order (order 0 too: natural order) and goes to
// the record.  A snapshot without an area leaves everything alone.
void SR_AREA(const AreaSnapshot& s);

// The snapshot as the array {area, record, order} and back (a value that is
// not such an array gives a snapshot without an area).
xb::Value snapshot_value(const AreaSnapshot& s);
AreaSnapshot snapshot_from(const xb::Value& v);

}  // namespace reg
