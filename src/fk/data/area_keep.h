// Scope guards of the account routines: the selected work area, and the
// order and record of one area, put back when the scope ends.  Header-only.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"

namespace fk {

// Puts back the selected work area.
class KeepSelected {
 public:
  KeepSelected() {
    dbf::WorkAreas* w = dbf::WorkAreas::installed();
    selected_ = w ? w->selected() : 0;
  }
  ~KeepSelected() {
    dbf::WorkAreas* w = dbf::WorkAreas::installed();
    if (w && selected_ > 0) w->select_number(selected_);
  }
  KeepSelected(const KeepSelected&) = delete;
  KeepSelected& operator=(const KeepSelected&) = delete;

 private:
  int selected_ = 0;
};

// Puts back the order and record pointer of an area (end of table stays
// end of table).
class KeepPlace {
 public:
  explicit KeepPlace(dbf::WorkArea& a) : a_(a), recno_(a.recno()), eof_(a.eof()), order_(a.order_number()) {}
  ~KeepPlace() {
    // A destructor cannot raise a failed move back (it may run while an
    // error already unwinds the look-up): the area then stays where the
    // look-up left it, and the next move of the table meets the same
    // failure and raises it.
    (void)a_.set_order(order_);
    if (eof_ || recno_ == 0) {
      (void)a_.go_bottom();
      (void)a_.skip(1);
    } else {
      (void)a_.go_to(recno_);
    }
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  dbf::WorkArea& a_;
  uint32_t recno_;
  bool eof_;
  int order_;
};

// The area under `alias`, opened by `opener` when it is not open (the
// selected area is kept); nullptr when it cannot be opened.
template <class Opener>
dbf::WorkArea* open_area(std::string_view alias, Opener opener) {
  if (dbf::WorkArea* a = area_of(alias)) return a;
  KeepSelected keep;
  if (!opener()) return nullptr;
  return area_of(alias);
}

}  // namespace fk
