// Regeneration: a table rewritten into a new structure.
//
// The live records of the table open (exclusively) in `area` are copied in
// natural order into a new file of the new structure, field by field by
// name; then each fill rule is evaluated with the new table selected and
// its result stored, in the order given; a rule that reads a field whose
// rule has not run yet runs that one first.  While the rules run the
// table's own alias names the new record (a rule reading "ALIAS->FIELD"
// sees the copied value or the field's filled one, never the old file,
// which may lack the field).  Deleted records are not copied.  Only after the copy
// is complete and flushed does the new file take the old one's name:
//   old table -> backup ($n.$$F), old memo -> backup ($n.$$T),
//   new table and memo -> the old names, then the backups are deleted.
// Any failure before the swap deletes the scratch files and leaves the old
// table untouched; a failed swap renames the backups back.  When even that
// fails, every file is kept (the backups are then the only copy) and the
// error says so.  The old files are held exclusively (share byte) from the
// moment the table is closed until the swap is done.  Once the new files
// are in place the index files of the table are deleted (they describe the
// old record numbers; the open routine builds them anew).
//
// An intent record beside the table (dbf/intent.h) names the scratch files
// before they exist and the swap before its first rename, so that the next
// open puts right a regeneration killed at any moment.
//
// The table is closed on return (both on success and on failure).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dbf/field.h"
#include "dbf/status.h"
#include "xbase/value.h"

namespace dbf {
class WorkAreas;
}

namespace tables {

struct Regeneration {
  int area = 0;                              // the open table (exclusive)
  std::string table_host;                    // its file, host path
  std::vector<dbf::FieldDef> fields;         // the new structure
  std::vector<std::pair<int, xb::BlockPtr>> fills;  // position -> rule
  std::string display_name;                  // for the progress box
  std::vector<std::string> index_files;      // the table's index files, host paths
};

dbf::Status regenerate(dbf::WorkAreas& areas, const Regeneration& r);

// Test hook: counting from now, renames number first .. first+count-1 fail
// with DOS code 5 (first 0 switches the fault off).
void fail_rename_for_test(int first, int count = 1);

}  // namespace tables
