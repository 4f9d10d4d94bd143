// The HR and payroll table dictionary (BO_KADPLA) and its fill routine
// F_STPROC.
#pragma once

#include <optional>

#include "tables/descriptor.h"
#include "xbase/value.h"

namespace tables {

class EntryTable;

// The descriptor of HR and payroll table `number`, or empty for a number
// the dictionary does not define.
std::optional<TableDesc> BO_KADPLA(int number);

// The dictionary's entries, in the order it tests them.
const EntryTable& kadpla_entries();

// Fill of STAWKAPROC (payroll component types, 160), on the current record
// of the selected work area: when STAWKA is negative, its absolute value,
// and STAWKA is set to 0; otherwise 0.  Because it changes STAWKA, a fill
// that reads STAWKA and runs after it sees 0.  A STAWKA that cannot be
// written raises the table error.
xb::Value F_STPROC();

}  // namespace tables
