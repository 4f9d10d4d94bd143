// FK table maintenance of the year being worked on: index rebuilding and
// reorganisation through the table preparers (OBSL_ZB, INI*), the sorted
// rewrite of the turnover, balance and settlement tables (SORT_ZB), the
// recomputation of the balance card KSO from the turnovers (NALKSO) and the
// off-balance flags of KSO from the chart of accounts (REPOZABILANS).
//
// Every table is held exclusively while it is rebuilt.  No routine here
// deletes the only copy of a table: a rewritten table is written whole into
// a scratch file of its folder, flushed and swapped in under the table's
// intent record (dbf/intent.h), so that a run killed at any moment leaves
// the old table or the new one, and the next open puts right what a dead
// run left (its scratch files, a half-done swap, stale indexes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fk {

// OBSL_ZB: the table menu of index rebuilding (kind "I") or reorganisation
// (kind "R": the table file written anew without its deleted records).
void OBSL_ZB(std::string_view kind);

// Table preparers: create the table in the year's ledger folder when its
// file is missing (KSO, KOSZTY, OBRMC, OBRROCZ, ROZLICZ, KONTAP, DEFPLK),
// open it with `mode` through its opener, close it again; true when it
// opened.  A table whose alias is open already gets "O" (reuse) unless the
// mode rebuilds ("I" or "R").
bool INI1(std::string_view mode);   // KSO
bool INI3(std::string_view mode);   // KOSZTY
bool INI4(std::string_view mode);   // OBRMC
bool INI5(std::string_view mode);   // OBRROCZ
bool INI6(std::string_view mode);   // ROZLICZ
bool INI7(std::string_view mode);   // KONTAP
bool INI8(std::string_view mode);   // DEFPLK
// `which` 1 SLOWNIKI, 2 SLOWDEF, 3 SLOWSPEC (true whatever its open gave),
// 0 all three (true).
bool INI9(std::string_view mode, int which);
bool INI10(std::string_view mode);  // the report tables: none in this tool
bool INI11(std::string_view mode);  // RDZIENN
bool INI12(std::string_view mode);  // PPK
bool INI13(std::string_view mode);  // PLANB

// K_IST_ZB: answers true.
bool K_IST_ZB();

// SORT_ZB: rewrites table `name` ("OBRMC", "OBRROCZ", "KSO", "ROZLICZ") in
// the physical order of its read order (OBRMC/OBRROCZ: month, document,
// item, column; KSO: account; ROZLICZ: account, invoice, period, document).
// Every record is kept byte for byte with its own structure (deleted ones
// are left out while deleted records are hidden); the indexes are built
// anew for the new record numbers.  The table stays open (exclusive) when
// it answers true; false when a step failed, the table then as it was.
bool SORT_ZB(std::string_view name);

// NALKSO: the balance card written anew from the turnovers (see
// maintenance_kso.cpp); false when the user declines or the new card could
// not be made completely.
bool NALKSO();

// REPOZABILANS: POZABILANS of every KSO account from the chart of
// accounts ("T" off-balance, else "N"), in one rewrite of KSO.
void REPOZABILANS();

void register_maintenance();

}  // namespace fk
