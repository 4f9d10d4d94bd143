// Work areas of the FK tables as the FK routines reach them.  Header-only.
#pragma once

#include <string>
#include <string_view>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"

namespace fk {

// The work area open under `alias`, or nullptr.
inline dbf::WorkArea* area_of(std::string_view alias) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  int n = areas ? areas->find_alias(alias) : 0;
  return n > 0 ? areas->area(n) : nullptr;
}

// The stored text of field `name` of the current record ("" when the
// table has no such field).
inline std::string raw_field(dbf::WorkArea& a, std::string_view name) {
  int pos = a.field_pos(name);
  return pos < 0 ? std::string() : std::string(a.field_raw(pos));
}

}  // namespace fk
