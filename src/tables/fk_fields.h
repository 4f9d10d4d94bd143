// Field lists of the FK tables and work tables, built from the field widths
// of the year being worked on.
//
// The widths come from the structure of the year's template table
// (FKWZOR.DBF): twenty width variables, each the width (one the decimals)
// of the template field of its name, 0 when the template lacks the field.
// Every list is one row set of the table in fk_fields.cpp; a row's width is
// a fixed number or a width variable plus a fixed number.  A list in which
// some width comes out 0 is empty: such a table is never created.
//
// The catalogue's required fields of the dictionary tables (147, 149) are
// the same rows as their creation lists; the other catalogue entries keep
// their own minimum sets.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/field.h"

namespace tables {

// One width variable: its global variable name, the template field it is
// taken from, and whether it holds the field's decimals instead of its
// width.
struct FkWidthVar {
  const char* var;
  const char* field;
  bool decimals;
};
inline constexpr size_t kFkWidthCount = 20;
// DL_D DL_F DL_DOST DL_K DL_K4 DL_K5 DL_KD DL_N DL_T DL_WBO DL_DA DL_W DL_GR
// DL_NR DL_ST DL_RM DL_MM DL_TS DL_ZB DL_RO, in that order.
const std::array<FkWidthVar, kFkWidthCount>& fk_width_vars();

// The twenty values, in the order of fk_width_vars().
struct FkWidths {
  std::array<int, kFkWidthCount> value{};
  // The value of variable `var` ("DL_K"); 0 for a name not in the list.
  int of(std::string_view var) const;
  void set(std::string_view var, int v);
};

// The widths a template of structure `fields` gives (names compared without
// regard to case).
FkWidths fk_widths_of(const std::vector<dbf::FieldDef>& fields);
// The widths the visible width variables hold now (0 for one that is not
// defined or not a number).
FkWidths fk_widths_from_vars();

// The field list `list` ("STRUC_KSO", ...) for `widths`; `with_name` adds
// the NAZWA field of the lists that take the flag (STRUC_KORBO, STRUC_PACZ,
// STRUC_RMC).  Empty for an unknown list or when a width comes out 0.
std::vector<dbf::FieldDef> fk_field_list(std::string_view list, const FkWidths& widths, bool with_name = false);
// The names of every list, in the table's order.
const std::vector<std::string>& fk_field_list_names();

}  // namespace tables
