// Fill rules: the callbacks of required fields that give the value a field
// gets in every existing record when the open routine adds or widens it.
//
// Each rule is a block without arguments, evaluated with the rebuilt table
// selected and positioned on the new record (its other fields already copied
// from the old record), so a rule may read the record's own fields, by
// FIELD-> or by the table's own alias, with the values their own rules give.
#pragma once

#include <string>

#include "xbase/value.h"

namespace tables {

// Always the same value.
xb::BlockPtr fill_const(xb::Value v);
// The record's own field `name`.
xb::BlockPtr fill_field(std::string name);
// `WST_DATA` of the first six characters of the record's TRESC.
xb::BlockPtr fill_date_from_tresc();
// `WEZ_DATA` of the record's RRMM.
xb::BlockPtr fill_date_from_rrmm();
// The record number of the record.
xb::BlockPtr fill_recno();
// Currency kind: "S" when "ZLS ZLN" contains the record's WALUTA, else "P".
xb::BlockPtr fill_currency_kind();
// "ZLS" before 1995-01-01 (by today's date), else "ZLN".
xb::BlockPtr fill_home_currency();

// The value of field `name` in the current record of the selected work area;
// NIL when no table is open there or it has no such field.
xb::Value current_field(const std::string& name);

}  // namespace tables
