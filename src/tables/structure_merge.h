// Structure merge: a table file's structure checked against a descriptor's
// required fields.
//
// The file's own structure is the starting point; required fields are taken
// in order.  A missing field is appended; a narrower one is replaced; a field
// of another type is an error; fields the descriptor does not mention are
// kept as they are.  Structures only grow, except in the exact mode, where a
// field whose width or decimals differ in either direction takes the
// descriptor's definition.
//
// A numeric field replaced because its width or decimals fall short keeps
// every integer digit and every decimal it had (N17.0 against a required
// N15.2 becomes N20.2), so copying the records into the new structure never
// cuts a stored number.
#pragma once

#include <string>
#include <vector>

#include "dbf/field.h"
#include "tables/descriptor.h"

namespace tables {

struct MergeResult {
  bool changed = false;                 // a new structure is pending
  std::vector<dbf::FieldDef> fields;    // the structure after the merge
  // Fill rules registered for positions (0-based) of `fields`.
  std::vector<std::pair<int, xb::BlockPtr>> fills;
  std::string error;                    // CP852 message; non-empty on failure
  bool ok() const { return error.empty(); }
};

// `current`: the file's structure (empty when the table is being created
// from the required fields alone).  `exact`: the T mode letter.
MergeResult merge_structure(const std::vector<dbf::FieldDef>& current, const std::vector<FieldReq>& required,
                            bool exact);

}  // namespace tables
