/*
 * Saves and restores the selected area, its record and its index order through the installed
 * WorkAreas, and turns a snapshot into a three-element array and back.
 */
#include "registers/area_snapshot.h"

#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"

namespace reg {

AreaSnapshot SS_AREA() {
  AreaSnapshot s;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return s;
  s.area = areas->selected();
  dbf::WorkArea& a = areas->selected_area();
  // A closed area gives record 0 and order 0; if the area is open again by restore time, its
  // record is left alone but natural order is set.
  s.recno = a.in_use() ? a.recno() : 0;
  s.order = a.in_use() ? a.order_number() : 0;
  return s;
}

void SR_AREA(const AreaSnapshot& s) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || s.area <= 0) return;
  areas->select(s.area);
  dbf::WorkArea& a = areas->selected_area();
  if (!a.in_use()) return;
  // A failed set or move goes to the error handler (dbf::checked); the
  // callers go on from where the engine left the area.
  if (s.order >= 0 && s.order <= a.order_count()) dbf::checked("ORDSETFOCUS", [&] { return a.set_order(s.order); });
  if (s.recno > 0) dbf::checked("DBGOTO", [&] { return a.go_to(s.recno); });
}

xb::Value snapshot_value(const AreaSnapshot& s) {
  // An order of -1 is stored as 0, so after the round trip through the array it comes back as
  // natural order.
  return xb::Value::array({xb::Value(s.area), xb::Value(double(s.recno)), xb::Value(s.order < 0 ? 0 : s.order)});
}

AreaSnapshot snapshot_from(const xb::Value& v) {
  AreaSnapshot s;
  if (!v.is_array()) return s;
  const auto& it = v.items();
  auto num = [&](size_t i, double d) { return i < it.size() && it[i].is_num() ? it[i].num() : d; };
  s.area = int(num(0, 0));
  s.recno = num(1, 0) > 0 ? uint32_t(num(1, 0)) : 0;
  s.order = num(2, -1) >= 0 ? int(num(2, -1)) : -1;
  return s;
}

}  // namespace reg
