// A look-up list of records of one table for the account look-ups: a
// double frame with the title on its top line and the column headings
// under it, the records of the register's look-up list (EWIDTAB) inside,
// each line drawn by a C++ function.  Only the records shown are read, so a
// list over a table of millions of records opens at once.
//
// The list walks the area's controlling order; with a prefix only the
// records whose key begins with it are listed, and `accept` (when given)
// leaves out records.  Enter chooses (the area stays on the chosen record,
// true), Esc leaves it (the area back where it was, false).  The screen
// under the frame and the selected work area are put back.  The lines are
// drawn by the display callback "Ds_" + name; the names the account
// look-ups use ("FKPICK", "TB" for the KSO accounts) are registered here.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dbf {
class WorkArea;
}

namespace fk {

struct RecordPick {
  int top = 5, left = 2, bottom = 20, right = 77;  // the list's rows and columns
  std::string title;
  std::string heading;
  std::optional<std::string> prefix;  // the key every listed record begins with
  std::function<bool()> accept;       // a listed record passes it
  std::function<std::string()> line;  // the current record's line
  bool search = false;                // typed letters seek the key
  std::string name = "FKPICK";        // the list's name: "Ds_" + name draws
};

bool pick_record(dbf::WorkArea& a, const RecordPick& p);

void register_record_pick();

}  // namespace fk
