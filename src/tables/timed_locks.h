// Timed file and record locks, append retry and record recycling.
//
// Every change of a shared record is made under its record lock, whole-
// table work under the file lock.  Each attempt returns at once; the
// attempts are repeated for PRNTF (file) or PRNTR (record, append) seconds
// (5 when the variable is not a number), each failed attempt counting
// 0.5 s, with a countdown on the status line.  Esc gives up; when time runs
// out and `ask` is set, the user may start the wait again.  Every operation
// answers false instead of failing; the status line is restored.
// REMOVEREC writes the removed record at once (committed); one that could
// not be blanked, deleted or written tells why.
//
// A removed record is blanked and marked deleted; ADDRECALL reuses such a
// record (found at the top of the current order) before it grows the file.
#pragma once

#include <functional>
#include <string>

#include "dbf/status.h"

namespace dbf {
class WorkArea;
}

namespace tables {

// The shared timed attempt: true when `attempt` succeeded within
// `timeout` seconds.
bool LOOPTIMEOUTED(const std::function<bool()>& attempt, const std::string& wait_text, double timeout,
                   bool ask, const std::string& give_up_text);

bool LOCKFILE(bool ask = false);
bool LOCKREC(bool ask = false, bool refuse_deleted = false, bool keep_others = false);
bool ADDREC(bool ask = false, bool keep_others = false);
bool ADDRECALL(bool ask = false, bool keep_others = false);
bool REMOVEREC(bool ask = false, bool refuse_deleted = false, bool keep_others = false);
// Finds a removed (deleted) record at the top of the current order of `a`
// and locks it (keeping or releasing the other locks); it stays current.
// False when the records at the top are live or all held by others.  The
// caller shows deleted records meanwhile.
bool lock_removed_record(dbf::WorkArea& a, bool keep_others);
// Blanks every field of the current record; false when a field could not
// be written.
bool CZYSCREK();
// The same on `a`: the first field that could not be written (every field
// is tried).
dbf::Status clear_record(dbf::WorkArea& a);
// Blanks and deletes the current (locked) record of `a`: a removed record
// that ADDRECALL reuses; the first failure.
dbf::Status remove_current(dbf::WorkArea& a);

// The lock register's holder text after a failed attempt (GETLOCKMESSAGE
// by name; "" when the register is not present).
std::string lock_holder_text();

// Whether a timed attempt (LOOPTIMEOUTED) is running: a refused lock inside
// it keeps the holder text for the loop instead of showing it at once.
bool in_timed_attempt();

}  // namespace tables
