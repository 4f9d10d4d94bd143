// CHKDUPLSTR: the repair of a table whose structure names one column twice.
//
// The user chooses, for each repeated name, which occurrence goes (a choice
// of the first occurrence takes its data from the later one).  The table is
// taken exclusively; a work table "tmpstr__.dbf" in the table's folder
// receives every record with its deletion mark and its memo texts (in its
// own DBT); the table (and its DBT) are renamed to backups named after the
// file name (<name>.BAK, <name>.TBK), the work table takes the table's
// name, and the index files the table had open are removed so that the
// next open rebuilds them.  Whatever fails, the original files are renamed
// back and the table is opened again under its own name: the only copy of
// the data is never lost.
//
// Answers 0 when there was nothing to do or the repair is done, 1 when the
// user cancelled, -1 when it failed (with a message).
#pragma once

#include <string>

namespace frame {

int CHKDUPLSTR(const std::string& table, bool open);

void register_duplicate_columns();

}  // namespace frame
