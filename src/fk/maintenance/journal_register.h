// The journal register RDZIENN (alias RDZN) against the turnovers: its
// debit and credit totals per journal and posting month (MIESWNmm,
// MIESMAmm, mm 01-14) recounted from OBRROCZ and OBRMC, or compared with
// them.
//
// Both work in one pass over each turnover table (block reads on a few
// threads, no index) that sums WARTOSC per journal and month: side STR "W" is the
// debit, any other side the credit.  Records whose TRANS is "0" are passed
// over, so are records hidden by the "deleted records hidden" setting and
// months outside the range.  Amounts are exact (xb::Amount).
//
// The register is held under a whole-file lock from before the first read
// to the end of the run; every exit releases it.  The turnover tables are
// opened exclusively (without their indexes, which neither job uses).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbf/status.h"
#include "xbase/amount.h"

namespace dbf {
class Table;
class WorkArea;
}  // namespace dbf

namespace fk {

// Debit and credit sums of one journal in one posting month.
struct JournalMonthSums {
  xb::Amount debit, credit;
};
// Keyed by journal (DZIENNIK, three characters as stored) and posting month.
using JournalSums = std::map<std::pair<std::string, int>, JournalMonthSums>;

// One row of the journal-register check: one side of one journal month.
struct JournalCheckRow {
  std::string journal;  // three characters
  int month = 0;        // posting month 1-14
  bool debit = true;    // the WN row; false: the MA row
  xb::Amount turnovers;       // sum of OBRROCZ and OBRMC
  xb::Amount register_total;  // the register's month total
  xb::Amount difference() const { return turnovers - register_total; }
  // Journal + month right-aligned in two + "WN" (debit) or "_MA" (credit):
  // the debit row of a journal month sorts before its credit row.
  std::string key() const;
  // Journal, month, " WN "/" MA ", the turnover sum, the register sum and
  // the difference, each 17 characters with 2 decimals, blank-separated.
  std::string display() const;
  std::string difference_text() const;  // 17 characters, 2 decimals
};

// The result of the check.
struct JournalCheck {
  // Two rows (debit, credit) for every journal month of the range that has
  // turnovers and a register record, and for every register journal month
  // of the range with a non-zero total and no turnovers; in key order.
  std::vector<JournalCheckRow> rows;
  // Journals met in the turnovers but missing from the register, one
  // "Brak dziennika <journal> w zbiorze RDZIEN" each, and records whose
  // amount is not a number ("Błędna kwota w rekordzie nr <n> zbioru
  // <table>"); such a record is left out of the sums.
  std::vector<std::string> messages;
  // Some turnover record of the range was summed.
  bool turnovers = false;
  // Every row's difference is 0.
  bool all_agree() const;
};

// The check of the register against the turnovers of posting months
// `from`..`to` (0: the year's first month and the current month MEMMM) in
// the ledger folder `folder`.  Shows the run's frame with its counters;
// with `show_messages` the collected messages in one message box.  False
// (`out` empty) when a table cannot be opened or locked.
bool check_journal_register(const std::string& folder, JournalCheck* out, int from = 0, int to = 0,
                            bool show_messages = true);

// The recount of the register's totals of posting months `from`..`to`
// (0: as above) from the turnovers: the register is locked and both
// turnover tables opened before anything is written, then every register
// record's totals of those months are set (write_register_totals) and
// "Obroty dzienników zostały przeliczone." shown.  No turnovers in the
// range: "Brak obrotów dla wybranych miesięcy." and nothing changed.  The
// register stays open, unlocked and selected when it was opened (`silent`:
// opened with no questions).  False when a table cannot be prepared or the
// register cannot be written.
bool recount_journal_register(const std::string& folder, bool silent, int from = 0, int to = 0);

// ---- pieces shared with the renumbering engine

// The default month range of a run: the year's first posting month and the
// posting month of MEMMM.
void default_month_range(int* from, int* to);

// Adds the records of table `t` of posting months `from`..`to` (at most
// 1..14) to `sums` in one block pass on a few threads; with `fill_journal`
// an empty DZIENNIK counts as "DZ ".  A record whose amount is not a number
// goes to `messages`, in record order.  Calls `tick` on the calling thread
// with the record count done now and then (every 32 MiB read).
dbf::Status sum_turnovers(const dbf::Table& t, int from, int to, bool fill_journal, JournalSums* sums,
                          std::vector<std::string>* messages, const std::function<void(uint64_t)>& tick = {});

// The register (RDZN) selected and locked for the run: opened from
// `folder` (created when missing; silently with `silent`) unless it is
// open already.  The destructor unlocks it, closes it when it was opened
// here and `close` was asked, and selects the area selected before.
class RegisterLock {
 public:
  RegisterLock(const std::string& folder, bool silent, bool close);
  ~RegisterLock();
  RegisterLock(const RegisterLock&) = delete;
  RegisterLock& operator=(const RegisterLock&) = delete;
  bool locked() const { return area_ != nullptr; }
  dbf::WorkArea* area() const { return area_; }
  // Leaves the register selected on release instead of the earlier area.
  void keep_selected() { keep_selected_ = true; }

 private:
  dbf::WorkArea* area_ = nullptr;
  int selected_ = 0;
  bool opened_here_ = false, close_ = false, keep_selected_ = false;
};

// Writes the register's totals of months `from`..`to` from `sums`: a
// record "DZ" ("DZIENNIK GLOBALNY") and a record for every journal of the
// sums missing from it ("DZIENNIK NIEZNANY") are appended first; then every
// register record's totals of those months are set, the first record of a
// journal to its sums and every other to 0.  The register is locked.
dbf::Status write_register_totals(dbf::WorkArea& journals, const JournalSums& sums, int from, int to);

}  // namespace fk
