// Fixture tables of a dictionary walk, without the test framework (the
// benchmarks make the same tables): the fields a table holds beyond its
// descriptor's required list, written by hand per catalogue number, and the
// structure and records made of them.
#pragma once

#include <string>
#include <vector>

#include "dbf/field.h"
#include "tables/descriptor.h"
#include "xbase/value.h"

namespace tables_test {

// A field of a fixture table outside the descriptor's required list.
struct FixtureField {
  const char* name;
  char type;  // C N D L M
  int width;
  int dec = 0;
};

// One catalogue number and the fields its table holds beyond the list.
struct WalkCase {
  int number;
  std::vector<FixtureField> extra;
};

// The structure of a fixture table: the required fields (widths copied
// from other fields resolved against the fixture, a field listed twice as
// wide as its wider entry), then the extras.  `older`: as an older program
// left it: without the fields that have a fill, and the first text field
// wider than 1 that is no width source one character narrower (its index
// goes to `narrowed`, else -1).  Faults of the case (an extra that is a
// required field, a width copied from a field nobody lists) go to `faults`.
std::vector<dbf::FieldDef> fixture_structure(const tables::TableDesc& d, const std::vector<FixtureField>& extra,
                                             bool older, int* narrowed, std::vector<std::string>* faults);

// The value of field `f` in fixture record `record` (0-based): records 0-5
// carry Polish letters, NUL-bearing ids, blanks, dates, small numbers and
// logicals; later records vary the same patterns with the record number.
xb::Value fixture_value(const dbf::FieldDef& f, long record);

}  // namespace tables_test
