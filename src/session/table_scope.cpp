/*
 * Implements scoped table use, restoration of the selected work area, and field readers that
 * answer an empty value instead of failing. TableScope records whether its table was open before
 * calling ZEVAOPEN, so its destructor closes only a table it opened itself. AreaKeeper saves the
 * selected area's number, record and order and puts them back on destruction; when it is declared
 * before a TableScope, as the callers here do, it runs after that scope has closed its table.
 */
#include "session/table_scope.h"

#include <cstring>

#include "tables/areas.h"
#include "tables/table_open.h"
#include "xbase/strfun.h"

namespace session {

TableScope::TableScope(int number, std::string_view mode, bool keep) : number_(number), keep_(keep) {
  // Checked before opening, because afterwards the table would always look open.
  was_open_ = table_open(number);
  ok_ = tables::ZEVAOPEN(number, {}, std::string(mode) + "O");
}

TableScope::~TableScope() {
  if (!was_open_ && !keep_) tables::ZEVACLOSE(number_);
}

dbf::WorkArea& TableScope::area() const { return *tables::work_areas().area(number_); }

void TableScope::select() const { tables::work_areas().select(number_); }

AreaKeeper::AreaKeeper() {
  dbf::WorkAreas& wa = tables::work_areas();
  area_ = wa.selected();
  dbf::WorkArea& a = wa.selected_area();
  // With no table in the area, 0 stands for "no record" and the destructor skips the move.
  recno_ = a.in_use() ? a.recno() : 0;
  order_ = a.in_use() ? a.order_number() : 0;
}

AreaKeeper::~AreaKeeper() {
  dbf::WorkAreas& wa = tables::work_areas();
  wa.select(area_);
  dbf::WorkArea& a = wa.selected_area();
  if (!a.in_use()) return;
  // A destructor may raise nothing: an area not put back stays where the
  // work left it, and its next move reports a damaged index itself.
  (void)a.set_order(order_);
  if (recno_ != 0) (void)a.go_to(recno_);
}

// False both for an area that does not exist and for one with no table in use.
bool table_open(int number) {
  dbf::WorkArea* a = tables::work_areas().area(number);
  return a != nullptr && a->in_use();
}

std::string field_text(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  // A failed read and a value of another kind both give empty text.
  if (!a.get(name, v).is_ok() || !v.is_str()) return {};
  return v.str();
}

std::string field_trim(dbf::WorkArea& a, std::string_view name) {
  return std::string(xb::alltrim(field_text(a, name)));
}

double field_num(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  if (!a.get(name, v).is_ok() || !v.is_num()) return 0;
  return v.num();
}

bool field_bool(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  return a.get(name, v).is_ok() && v.is_bool() && v.boolean();
}

xb::Date field_date(dbf::WorkArea& a, std::string_view name) {
  xb::Value v;
  if (!a.get(name, v).is_ok() || !v.is_date()) return {};
  return v.date();
}

bool seek(dbf::WorkArea& a, int order, const std::string& key) {
  // When the order cannot be set, the call fails without seeking.
  if (!a.set_order(order).is_ok()) return false;
  return a.seek(xb::Value(key), false).is_ok() && a.found();
}

void scrub(std::string& secret) {
  // The writes go through a volatile pointer, so they must be performed even though the string is
  // cleared just afterwards.
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

}  // namespace session
