// The thin open/close layer every caller uses: a catalogue number in, the
// table open in its work area out.
//
// Ownership: the operation that opens a table closes it, except the help
// table (area 1), the user table (area 3) and the lock register (area 500),
// which stay open for the whole run; nothing here closes those three.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tables/catalogue.h"

namespace tables {

// Work areas that stay open for the whole run.
inline constexpr int kHelpArea = 1;
inline constexpr int kUserArea = 3;
inline constexpr int kLockRegisterArea = 500;
bool is_run_long_area(int area);

// The catalogue's descriptor of `number`, completed with the overrides and
// opened by DBFOPEN with `mode`.  The bottom screen row is saved before and
// restored after.  An undefined number reports
// "Próba otwarcia nieznanego zbioru !" (unless E) and fails.
bool ZEVAOPEN(int number, std::string_view alias = {}, std::string_view mode = {},
              const FileOverride* files = nullptr, std::string_view folder = {});

// Opens every number of the list (the mode gets the letter O, so tables
// already open and checked are reused); on a failure asks
// "Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?" and tries again on
// "Tak".  When too few file handles are free, the work areas 4-501 that are
// not in the list are closed first (never 1, 3 or 500).  An empty list
// answers false without asking.  `folder`, when given, is every table's
// folder (the FK tables of an archived year).
bool ZEVAOPENALL(const std::vector<int>& numbers, std::string_view mode = {}, std::string_view folder = {});

// Closes the table of a number (in the alias-dictionary mode: of the work
// area recorded for it) or of an alias.  The selected area stays selected.
using TableRef = std::variant<int, std::string>;
void ZEVACLOSE(const TableRef& ref);
void ZEVACLOSEALL(const std::vector<TableRef>& refs);

// Closes every work area 1-512 except 1, 3 and 500, then empties the alias
// dictionary.
void DBCLOSEANY();

// The first work area from 5 to 500 with no table open; 501 when all are
// in use.
int FIRSTWORKAREA();

}  // namespace tables
