// One catalogue table of the currencies used for the length of a look-up:
// opened when it is not open (and closed again), and otherwise left open
// with its record and order as they were; the caller's selected work area,
// record and order are put back too.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/table_scope.h"

namespace biz {

class TableUse {
 public:
  TableUse(int number, std::string_view mode) : table_(number, mode) {
    if (!table_.ok() || !table_.was_open()) return;
    recno_ = table_.area().recno();
    order_ = table_.area().order_number();
  }
  ~TableUse() {
    if (!table_.ok() || !table_.was_open()) return;
    // A destructor raises nothing: an area not put back reports its own
    // failure on its next move.
    (void)table_.area().set_order(order_);
    if (recno_ != 0) (void)table_.area().go_to(recno_);
  }
  TableUse(const TableUse&) = delete;
  TableUse& operator=(const TableUse&) = delete;

  bool ok() const { return table_.ok(); }
  // The table's work area, selected.
  dbf::WorkArea& area() {
    table_.select();
    return table_.area();
  }

 private:
  session::AreaKeeper keep_;
  session::TableScope table_;
  uint32_t recno_ = 0;
  int order_ = 0;
};

}  // namespace biz
