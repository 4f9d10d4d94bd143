// Short-lived use of catalogue tables by the session services (data sets,
// users, password history).
//
// A TableScope opens one catalogue table through the open protocol for the
// length of a C++ scope and closes it again on every path, failures
// included, unless the table was already open when the scope began (then it
// is left open, as its owner expects).  The work area selected before the
// first scope of a routine is put back by AreaKeeper.
//
// The field helpers read the current record of an area; a missing field
// reads as the empty value of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/work_area.h"
#include "xbase/value.h"

namespace session {

class TableScope {
 public:
  // Opens catalogue table `number` with `mode` (the letter O is added, so
  // a table open and checked in its area is reused).  `keep` leaves a table
  // this scope opened open at the end (the user table stays open for the
  // run once opened).
  TableScope(int number, std::string_view mode, bool keep = false);
  ~TableScope();
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;

  bool ok() const { return ok_; }
  bool was_open() const { return was_open_; }
  dbf::WorkArea& area() const;
  // Selects the table's work area.
  void select() const;

 private:
  int number_;
  bool ok_ = false;
  bool was_open_ = false;
  bool keep_ = false;
};

// Puts back the selected work area (and its record and order) on leaving.
class AreaKeeper {
 public:
  AreaKeeper();
  ~AreaKeeper();
  AreaKeeper(const AreaKeeper&) = delete;
  AreaKeeper& operator=(const AreaKeeper&) = delete;

 private:
  int area_;
  uint32_t recno_;
  int order_;
};

// Whether catalogue table `number` is open in its work area.
bool table_open(int number);

std::string field_text(dbf::WorkArea& a, std::string_view name);  // as stored
std::string field_trim(dbf::WorkArea& a, std::string_view name);  // trimmed
double field_num(dbf::WorkArea& a, std::string_view name);
bool field_bool(dbf::WorkArea& a, std::string_view name);
xb::Date field_date(dbf::WorkArea& a, std::string_view name);

// Positions on the first record of order `order` whose key begins with
// `key`; false (at end of file) when there is none.
bool seek(dbf::WorkArea& a, int order, const std::string& key);

// Calls `visit` for each visible record in the order `order` from the top;
// stops when `visit` answers false.
template <class Visit>
void walk(dbf::WorkArea& a, int order, Visit visit);

// Overwrites a secret text in memory before it is released.
void scrub(std::string& secret);

}  // namespace session

namespace session {

template <class Visit>
void walk(dbf::WorkArea& a, int order, Visit visit) {
  if (!a.set_order(order).is_ok() || !a.go_top().is_ok()) return;
  while (!a.eof()) {
    if (!visit()) return;
    if (!a.skip(1).is_ok()) return;
  }
}

}  // namespace session
