// Registration of the table layer's routines in the routine registry, so
// that expression texts (index keys such as "SSS(FIELD->SET)"), fill
// rules, menus and report definitions reach them by name.
//
// Argument conventions of the runtime forms: a descriptor travels as its
// 9-element array; a by-reference argument is written back into the
// caller's Value (EXTENSION, IS_FILE, LOCKPATH); a missing or mistyped
// argument takes the default the typed API gives.
#pragma once

namespace tables {

// Registers every routine of the layer.  Safe to call more than once.
void register_tables_routines();

}  // namespace tables
