// Display names of key codes for menus and key help (FKEYDESC) and the
// Ctrl- and Alt-letter names (KEYMORECNV).
//
// The table is matched in a fixed order, first match wins: the named keys
// (F1, Space, the three Alt letters P/N/E, Ctrl+arrows, Ctrl+PgDn/PgUp,
// Ctrl+End, Ctrl+Home), then the function keys F2..F12 with their Shift,
// Ctrl and Alt forms, then Ctrl+A..Ctrl+Z and Alt+A..Alt+Z.  So 23 is
// "Ctrl+End", never "CTRL+W", and -1 is "F2".
#pragma once

#include <string>

#include "xbase/value.h"

namespace reg {

// The name of `key`; "" for 0, for a value that is no number and for a code
// the table does not know.
std::string FKEYDESC(const xb::Value& key);
std::string FKEYDESC(int key);

// Fills `name` with "CTRL+A".."CTRL+Z" for codes 1..26 and "ALT+A".."ALT+Z"
// for the Alt-letter codes (left as it was for other codes); answers true.
bool KEYMORECNV(int key, std::string& name);

}  // namespace reg
