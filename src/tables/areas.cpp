#include "tables/areas.h"

#include <cstdlib>
#include <memory>

#include "dbf/driver.h"
#include "dbf/table.h"
#include "frame/error_texts.h"
#include "frame/run_log.h"
#include "tables/dbfopen.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

std::unique_ptr<dbf::WorkAreas>& owned() {
  static std::unique_ptr<dbf::WorkAreas> own;
  return own;
}

}  // namespace

dbf::WorkAreas& work_areas() {
  if (dbf::WorkAreas* w = dbf::WorkAreas::installed()) return *w;
  // The driver registry is made before the areas, so it outlives them; and
  // the areas are closed at exit before anything static goes.
  (void)dbf::drivers();
  std::unique_ptr<dbf::WorkAreas>& own = owned();
  own = std::make_unique<dbf::WorkAreas>();
  own->install();
  static const bool closed_at_exit = std::atexit([] { close_work_areas(); }) == 0;
  (void)closed_at_exit;
  return *own;
}

void close_work_areas() {
  // At the end of the run nobody is there to be told: a table whose records
  // or keys did not reach its files is noted in the run log.
  if (dbf::WorkAreas* w = dbf::WorkAreas::installed())
    if (const dbf::Status s = w->close_every(); !s)
      (void)frame::log_note(xb::pl("Błąd zamknięcia zbiorów na końcu pracy: ") + frame::status_text(s));
  owned().reset();
}

std::string area_line(int area) {
  dbf::WorkAreas& areas = work_areas();
  dbf::WorkArea* a = areas.area(area);
  if (!a || !a->in_use()) return {};
  std::string state = std::string(a->alias()) + " " + std::to_string(a->recno()) + "/" +
                      std::to_string(a->reccount()) + "[" + std::to_string(a->order_number()) + "]";
  std::string file = ERRRETFILE(area);
  if (file.empty()) file = a->table()->name();
  return (areas.selected() == area ? "-->" : "   ") + xb::padl(std::to_string(area), 3) + ". " +
         xb::padr(state, 25) + file;
}

}  // namespace tables
