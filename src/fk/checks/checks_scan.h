// Whole-table reads of the consistency checks: every record of a table in
// record order, in chunks of blocks parsed on a few threads at once, with
// the caller's progress and the Esc poll between chunks on the calling
// thread, about ten times a second (never per record).
//
// A check reads the stored bytes of each record (RawField) and sums
// amounts exactly as integers of the field's decimals; nothing goes through
// a double.  Records marked deleted are left out while deleted records are
// hidden (the run's setting), as a walk through the table would.
//
// The console is touched only between chunks, on the calling thread; the
// visitor runs on several threads and must keep its own partial results.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"
#include "dbf/table.h"
#include "xbase/amount.h"

namespace dbf {
class WorkArea;
}

namespace fk::checks {

// A field of a table as the stored bytes of a record show it.
struct RawField {
  uint32_t off = 0;
  uint32_t len = 0;
  int dec = 0;
  bool present = false;

  std::string_view in(const char* rec) const { return present ? std::string_view(rec + off, len) : std::string_view(); }
  // The N field's value in units of its decimals; 0 when blank, missing or
  // not a number (an overflow marker of asterisks).
  int64_t units(const char* rec) const;
  // The same; a text that is no number (damaged bytes, an overflow marker)
  // also sets `*unreadable`.
  int64_t units(const char* rec, bool* unreadable) const;
  // Its first character, or a blank.
  char first(const char* rec) const { return present && len > 0 ? rec[off] : ' '; }
};
RawField raw_field(const dbf::Table& t, std::string_view name);

// An N field read at the common scale of a check: its units times
// 10^(scale - its decimals).
struct ScaledField {
  RawField f;
  int64_t mul = 1;
  __int128 at(const char* rec) const { return __int128(f.units(rec)) * mul; }
  __int128 at(const char* rec, bool* unreadable) const { return __int128(f.units(rec, unreadable)) * mul; }
};

// The records of a sum check whose amounts could not be read: how many, and
// the first in record order.  Their amounts count as 0, so a check that met
// any must not call its sums correct.
struct Unreadable {
  uint32_t count = 0;
  uint32_t first = 0;
  void note(uint32_t recno) {
    if (count == 0 || recno < first) first = recno;
    ++count;
  }
  void add(const Unreadable& o) {
    if (o.count == 0) return;
    if (count == 0 || o.first < first) first = o.first;
    count += o.count;
  }
};
// "UWAGA! Nieczytelna kwota w rek. nr " + the first record (10 places), and
// how many records have one.
std::string unreadable_message(const Unreadable& u);
// The fields `names` of `t` at the largest of their decimals and `*scale`
// (which comes back as that scale).
std::vector<ScaledField> scaled_fields(const dbf::Table& t, const std::vector<std::string>& names, int* scale);
// The amount fields of the balance card in the order BOWN, BOMA, WN01,
// MA01 ... WN13, MA13: month m's debit at 2m, its credit at 2m + 1.
const std::vector<std::string>& card_amount_fields();

// Whether deleted records are left out (the run's setting, read once per
// scan), and whether a record is.
bool deleted_hidden();
inline bool hidden(const char* rec, bool hide) { return hide && rec[0] == '*'; }

// An amount of `units` at `dec` decimals, and its text rounded half away
// from zero to 2 decimals, the form amounts are compared in.
xb::Amount amount_of(__int128 units, int dec);
bool same_at_2(const xb::Amount& a, const xb::Amount& b);
bool zero_at_2(const xb::Amount& a);

// Ten times a second: the first call answers true, then one every 0.1 s.
class Pacer {
 public:
  bool due();

 private:
  std::chrono::steady_clock::time_point next_{};
  bool started_ = false;
};

// True when the key waiting first is Esc, which is then taken; any other
// waiting key stays for the dialogs that follow.
bool esc_waiting();

struct ScanOutcome {
  dbf::Status status;
  bool stopped = false;  // `between` asked to stop
  uint32_t last = 0;     // last record number read
};

// Reads records 1..count of the table of `a` (after a changed record is
// written) in chunks; each chunk's blocks go to `visit` on up to a few
// threads; after each chunk `between(last record number read)` runs on
// the calling thread and answers false to stop.  `between` may be empty.
// `threads` 1 hands the blocks over in record order on the calling thread;
// 0 takes scan_threads().
ScanOutcome scan_table(dbf::WorkArea& a, const dbf::Table::BlockVisitor& visit,
                       const std::function<bool(uint32_t last)>& between, unsigned threads = 0);

// The threads a scan parses on.
unsigned scan_threads();

}  // namespace fk::checks
