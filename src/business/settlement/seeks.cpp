// The two seek routines of the whole library: a seek on a given order with
// the selected area's order put back.
#include "business/settlement/settlement.h"
#include "dbf/work_area.h"
#include "tables/areas.h"

namespace biz {
namespace {

// Seeks `key` on order `order`; false (no seek) when the arguments are not
// a number and a text or the order cannot be set.
bool seek_on(const xb::Value& order, const xb::Value& key, bool soft, bool last, bool* found) {
  if (!order.is_num() || !key.is_str()) return false;
  dbf::WorkArea& a = tables::work_areas().selected_area();
  if (!a.in_use()) return false;
  const int was = a.order_number();
  if (!a.set_order(int(order.num())).is_ok()) return false;
  const bool ok = a.seek(key, soft, last).is_ok();
  *found = ok && (soft ? !a.eof() : a.found());
  // the caller's order put back; a failure keeps the look-up's order, told by the table layer
  (void)a.set_order(was);
  return true;
}

}  // namespace

bool HARDSEEK(const xb::Value& order, const xb::Value& key, bool last) {
  bool found = false;
  return seek_on(order, key, false, last, &found) && found;
}

bool SOFTSEEK(const xb::Value& order, const xb::Value& key, bool last) {
  bool found = false;
  return seek_on(order, key, true, last, &found) && found;
}

}  // namespace biz
