// Work areas of the FK tables as the FK routines reach them.  Header-only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "dbf/table_routines.h"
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

// Moves of a walk over a table: a failed move (a damaged index, a read
// error) is raised as DBGOTOP / DBSKIP / DBSETORDER would raise it, so the
// run's error handler shows and logs it; false then ends the walk instead
// of taking the record it stopped on for the end of the table.
inline bool top_checked(dbf::WorkArea& a) { return dbf::checked("DBGOTOP", [&] { return a.go_top(); }); }
inline bool skip_checked(dbf::WorkArea& a, int64_t n = 1) {
  return dbf::checked("DBSKIP", [&] { return a.skip(n); });
}
// Past the last record (end of table), as a browse leaves an area.
inline bool end_checked(dbf::WorkArea& a) {
  return dbf::checked("DBGOBOTTOM", [&] { return a.go_bottom(); }) && skip_checked(a);
}
inline bool order_checked(dbf::WorkArea& a, int order) {
  return dbf::checked("DBSETORDER", [&] { return a.set_order(order); });
}

// Puts `fields` into the current record in turn; the first failure stops
// the puts and is answered.
inline dbf::Status put_fields(dbf::WorkArea& a,
                              std::initializer_list<std::pair<std::string_view, xb::Value>> fields) {
  for (const auto& [name, v] : fields) DBF_TRY(a.put(name, v));
  return dbf::Status::ok();
}

}  // namespace fk
