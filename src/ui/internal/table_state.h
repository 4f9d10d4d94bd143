// Helpers shared by the toolkit's table controls (drop-downs, combo boxes,
// hints, validators): the current work area, its order and record saved and
// put back, exact look-ups and the values stored on the user's behalf.
#pragma once

#include <cstdint>
#include <string>

#include "console/widgets/get_field.h"
#include "xbase/value.h"

namespace dbf {
class WorkArea;
}

namespace ui::internal {

// The selected work area when a table is in use there, else nullptr.
dbf::WorkArea* current_area();
void beep();
// A value as text without trailing blanks (numbers and dates as shown).
std::string trimmed(const xb::Value& v);
xb::Value call0(const xb::BlockPtr& b);
xb::Value call1(const xb::BlockPtr& b, xb::Value v);
// A display routine stored a substitute: the read is updated and the field
// (when known) changed.
void mark_substitute(con::GetField* field);
// Seeks prefix + value in the controlling order and answers whether the
// record found has exactly that key (the key block's answer, else the
// order's key, trailing blanks aside): "1" does not find "10".
bool seek_exact(dbf::WorkArea& a, const std::string& prefix, const xb::Value& value, const xb::BlockPtr& key);

// The order and record of a work area, put back by restore().
class TableState {
 public:
  explicit TableState(dbf::WorkArea* a);
  void restore();

 private:
  dbf::WorkArea* a_;
  int order_ = 0;
  uint32_t recno_ = 0;
};

}  // namespace ui::internal
