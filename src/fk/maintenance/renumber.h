// Document and journal renumbering of the turnover tables OBRROCZ (closed
// months) and OBRMC (open months): item numbers (NR_POZ, KOL_POZ) and
// journal ordinals (LP) within the month or within the year.
//
// A run never walks an index whose key fields it writes.  It reads each
// table once in record order into a sort of key records (the run's key in
// PL852 weights, the record number on equal keys; bounded memory, runs in
// unnamed scratch files: turnover_keys.h), walks both sorted tables
// together computing the new values into a second sort by record number,
// and only then writes: each changed table's new file is written whole
// (WorkArea::prepare_rewrite) and both are swapped in as one group
// (WorkArea::swap_in_together), so a run killed at any moment leaves both
// tables with all their old values or both with all their new ones,
// whichever table the next open meets first.  The tables' regular index
// files are deleted just before the swap (a run killed afterwards leaves
// tables that the next open indexes anew) and are rebuilt or left deleted
// at the user's choice at the end.  Mode 3's register totals are written
// after the swap, in place.
//
// Records whose TRANS is "0" are passed over: left unchanged, not counted,
// not summed, and never the previous record of a comparison.  An empty
// DZIENNIK becomes "DZ " with item 999999, column 1, before the numbering,
// in the same rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fk/maintenance/journal_register.h"
#include "xbase/value.h"

namespace fk {

// Modes of a run.
enum RenumberMode : int {
  kYearOrdinals = 0,    // LP within the year, journal by journal
  kItems = 1,           // NR_POZ/KOL_POZ of documents whose items do not start at 1
  kMonthOrdinals = 2,   // LP within the month
  kInstallation = 3,    // NR_POZ and LP together, and the register totals
  kRegisterRecount = 4, // the register totals from the turnovers
  kRegisterCheck = 5,   // the register against the turnovers (check rows)
};

// One turnover table as the walks see it (turnover_keys.h).
class TurnoverCursor;

// NUM_LP: numbers the chunk of `month` and `journal` starting at the
// cursor; `counter` is the value of the first numbered record and comes
// back as the last one given.  True when some record was numbered.
bool NUM_LP(TurnoverCursor& t, int month, const std::string& journal, int mode, int& counter);
// WG_MIES: the monthly walk of modes 1-3 from `month` to `last`.
void WG_MIES(TurnoverCursor& year, TurnoverCursor& open, int month, int last, int mode);
// WG_ROKU: the annual walk of mode 0 (snapshots ordered journal first).
void WG_ROKU(TurnoverCursor& year, TurnoverCursor& open);

// PRZEN_DZ: the engine (see the file comment); modes 4 and 5 are
// recount_journal_register and check_journal_register (journal_register.h),
// mode 5 handing its rows to the caller's array TDZ. `from`/`to` posting months
// (0: the year's start and the current month MEMMM).  False when abandoned
// or a table cannot be prepared.
bool PRZEN_DZ(const std::string& folder, bool installation, int mode, int from = 0, int to = 0);
bool PRZ_POZ();
// The register recount of the year's ledger folder, leaving the register
// selected.
bool PRZ_OBR();
// Mode 3 with installation in the data set's ledger folder.
bool PRZ_INST();
bool PRZ_DZ();
bool UST_NUM();
// The journal renumbering of the open month for the posting: each journal
// of OBRMC's current month runs on from the last ordinal POB_POZ lists for
// it (POB_OSTP of the closed months), in one rewrite of OBRMC.
bool PRZ_DZ_MIES(const xb::Value& ask);
xb::Value POB_POZ(const std::string& month, bool annual);
bool PRZ_DZN(bool annual, const xb::Value& list, const std::string& month);

// The byte budget of each sort of a run (key collection and changes);
// memory stays about four times this whatever the table size.
void set_renumber_sort_memory(size_t bytes);

void register_renumber();

}  // namespace fk
