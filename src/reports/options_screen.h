// OBWYDR: the options screen a table-driven report opens before it runs:
// type, order, filter (the filter editor), summary or printer parameters,
// currency, and the saved standards of report_options.h.
//
// The report routine provides, as variables private to itself: T ("D"
// printer, "E" screen), ZBS (default type), TTYP, TOPTYP, TINF (type
// codes, names, descriptions), TSORT (order names by order number), TNAZ,
// TNAE, TPIK (field expressions, display names and pictures of the
// filterable columns).  OBWYDR creates its own DEW_* variables, PAM_SORT,
// PAM_FILTR, PAM_WERS and ZBIOR, and sets KONIEC (visible to the caller:
// true when the user gave up).  Executing saves the options as the default
// standard (prefix + ".DEW"), sets the report suffix NZ to the type, the
// order, and the filter built from the conditions (the caller's master
// filter before it) on the selected work area.
//
// Screen: the menu bar on the menu line (MW_LINIA), the filter panel
// (rows 4-22, columns 2-43) and six boxes at rows 4, 7, ... 19, columns
// 44-78; the key line on row 23 and comments on the bottom row.
#pragma once

#include <string>

#include "xbase/value.h"

namespace rpt {

// OBWYDR(standard prefix, master filter): answers whether the report may run
// (KONIEC false).
bool OBWYDR(const std::string& prefix, const std::string& master);

// Parts of the screen (while OBWYDR runs): PINFORM(0) everything, 1 the
// filter panel, 2-7 one box (direction, standard, type, order,
// summary/print file, currency).
void PINFORM(int section = 0);
// TKASOW: "Kasować?" answered "TAK".
bool TKASOW();
// The running screen's frame redrawn with its panel (NWYBUZ1); its boxes
// right of the filter panel (PROGINFO); its conditions emptied (ZEROTAB);
// its relations checked and joiners completed (SPRLUB: false for a
// condition without a relation, or without a running screen).
void NWYBUZ1();
void PROGINFO();
void ZEROTAB();
bool SPRLUB();

void register_options_screen();

}  // namespace rpt
