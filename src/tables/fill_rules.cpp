/*
 * Builds the fill blocks the header declares. Each block reads the selected work area through
 * current_field when it is evaluated, not when it is made, so one block made once serves every
 * record of a rebuild.
 */
#include "tables/fill_rules.h"

#include "dbf/work_areas.h"
#include "tables/period_dates.h"
#include "xbase/dates.h"
#include "xbase/ops.h"
#include "xbase/strfun.h"

namespace tables {

xb::Value current_field(const std::string& name) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // No installed work areas, an empty selected area or an unknown field all give NIL.
  if (areas == nullptr || !areas->selected_area().in_use()) return {};
  xb::Value v;
  if (!areas->selected_area().get(name, v)) return {};
  return v;
}

xb::BlockPtr fill_const(xb::Value v) {
  return xb::make_block([v](xb::Args) { return v; });
}

xb::BlockPtr fill_field(std::string name) {
  return xb::make_block([name](xb::Args) { return current_field(name); }, "FIELD->" + name);
}

xb::BlockPtr fill_date_from_tresc() {
  return xb::make_block([](xb::Args) {
    xb::Value t = current_field("TRESC");
    // Only the first six characters of TRESC reach WST_DATA.
    return xb::Value(WST_DATA(xb::left(t.str_or(), 6)));
  });
}

xb::BlockPtr fill_date_from_rrmm() {
  return xb::make_block([](xb::Args) { return xb::Value(WEZ_DATA(current_field("RRMM").str_or())); });
}

xb::BlockPtr fill_recno() {
  return xb::make_block([](xb::Args) {
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    // With no work areas installed the record number is 0.
    return xb::Value(areas == nullptr ? 0L : long(areas->selected_area().recno()));
  });
}

xb::BlockPtr fill_currency_kind() {
  return xb::make_block([](xb::Args) {
    // This is a substring test, so "ZLS" and "ZLN" give "S" and "USD" gives "P".
    xb::Value home = xb::op_in(xb::Value(current_field("WALUTA").str_or()), xb::Value("ZLS ZLN"));
    return xb::Value(home.bool_or() ? "S" : "P");
  });
}

xb::BlockPtr fill_home_currency() {
  return xb::make_block([](xb::Args) {
    // The result depends on the clock, never on a field of the record.
    return xb::Value(xb::today() < xb::make_date(1995, 1, 1) ? "ZLS" : "ZLN");
  });
}

}  // namespace tables
