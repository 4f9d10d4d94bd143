// The dialogs of the group filters and of the control levels: one group
// key on the bottom row (POCZ_GRUP), a range with a group key (POCZ_GR_Z),
// the five control levels (SPRSTK0) and the same five fields added to a
// caller's dialog (GETSPRSTK0).  Keys are read by the toolkit's dialogs;
// the group key becomes data by the group-key rule (account_structure.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace fk {

// POCZ_GRUP: `prompt` (RO_KOM when empty) and an upper-case field "klucz"
// as wide as the value of `field` on row 24.  Esc: false, nothing set.
// Otherwise S_NAZPOL, S_WARUN, S_POCZ and S_GRUP are set; true.
bool POCZ_GRUP(std::string_view field, std::string_view prompt);

// What POCZ_GR_Z answers on confirmation.
struct RangeChoice {
  std::string from, to;  // trimmed bounds ("" = open)
  std::string condition, prefix, group;
};
// POCZ_GR_Z: the dialog "Podaj zakres" over `field` ("konto",
// "OBROTY->NRDOW", "IDENT"; any other gives a dialog without fields).
// nullopt on Esc.  Sets S_NAZPOL and clears S_WART on confirmation.
std::optional<RangeChoice> POCZ_GR_Z(std::string_view field = "konto",
                                     std::string_view group_label = ", grupa kont ",
                                     std::string_view range_label = "Zakres kont ");

// SPRSTK0: the five levels from MEMSK1..MEMSK5 in a dialog; on
// confirmation sorted descending, shown and answered; nullopt on Esc.  With
// `print_names` a check box toggles it.  `group_width`: the width of the
// report's account group (the caller's IL).
std::optional<std::array<int, 5>> SPRSTK0(bool* print_names, int group_width);

// GETSPRSTK0: the five level fields appended to `fields` at (row, col),
// (row, col+22), (row, col+26), (row, col+30), (row, col+34), bound to the
// elements of `levels` (set first to MEMSK1..MEMSK5).
void GETSPRSTK0(xb::Value& fields, int row, int col, xb::Value& levels, int group_width);

void register_group_dialogs();

}  // namespace fk
