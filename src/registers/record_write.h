// Writing a register's record, and telling the user when it failed.
//
// A register (the record register and the form engine) writes a record
// under its lock and commits every table in use.  A write that fails
// leaves nothing half made: a record taken for an add is blanked and
// deleted again (a later add reuses it), a changed or deleted record gets
// its bytes back, the change register gets no entry for what did not
// happen, and the user reads why in a message box, in Polish.
//
// A table whose write failed refuses every further write until it is
// opened again (dbf/table.h): what the write could not change stays as it
// was on the disk, and a record added to it stays blank; the message then
// says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"

namespace dbf {
class WorkArea;
}

namespace reg {

// Commits every table in use; the first failure (every table is tried).
dbf::Status commit_tables();

// The bytes and the deletion mark of a record, to put back when a change
// of it fails.
class RecordImage {
 public:
  explicit RecordImage(const dbf::WorkArea& a);
  // Puts the record back and commits it; the first failure.
  dbf::Status restore(dbf::WorkArea& a) const;

 private:
  std::vector<std::string> fields_;
  bool deleted_ = false;
};

// Takes back the current record of `a`, just added and still locked:
// blanked, deleted and committed.
dbf::Status take_back(dbf::WorkArea& a);

// Deletes the current (locked) record of `a` as a register does: blanked,
// deleted and committed, the change register's entry taken before and
// written after; a deletion that fails is told and the record put back.
// Whether the record was deleted.
bool delete_current(dbf::WorkArea& a);

// Where a list goes once its current record was asked to be deleted.
enum class AfterDelete {
  Kept,      // nothing deleted: no lock, "Rezygnacja", refused, or a failure told
  Next,      // on the record that followed the deleted one
  Previous,  // on the one before it (there was no next)
  Neither,   // the list has no other record; the area stays on the deleted one
};

// Delete with neighbour, as the record register and the form do it: the
// current record of `a` (the selected area) under its timed lock, after
// the user's "Kasowanie" ("Rezygnacja" preselected: Enter alone deletes
// nothing) and `ready` (asked last, false deletes nothing); then the list
// moves to the record after it, or the one before it.  `step` is the
// list's step inside its scope (+1/-1, false at its edge), `in_list` its
// scope test.
AfterDelete delete_with_neighbour(dbf::WorkArea& a, const std::function<bool(int)>& step,
                                  const std::function<bool()>& in_list, const std::function<bool()>& ready);

// Tells the user that `what` (CP852, e.g. "Nie dopisano rekordu.") failed
// and why.
void tell_failure(const std::string& what, const dbf::Status& why);
// The same for an add, whose record `left` could not be taken back.
void tell_add_failure(const dbf::Status& why, const dbf::Status& left);

}  // namespace reg
