// Index files of a descriptor on its open table: building them all,
// opening them in the descriptor's order, and the key check that tells an
// index file written for another key or FOR condition before it is opened.
#pragma once

#include <string>

#include "dbf/status.h"
#include "tables/descriptor.h"

namespace dbf {
class WorkArea;
}

namespace tables {

// Builds every index file of `d` anew over all records of the table open in
// `area` (which the caller holds exclusively).  An old index file is
// deleted first, under its exclusive share byte: when another station has
// it open the build fails with the "Skasowanie starego zbioru indeksowego"
// text.  The index list of the area is empty on return.
dbf::Status build_indexes(dbf::WorkArea& area, const TableDesc& d);

// Closes the area's indexes and opens the descriptor's in order; order 1
// controls and the table is at its top record.
dbf::Status open_indexes(dbf::WorkArea& area, const TableDesc& d);

// Whether every index file of `d` holds the key text and the FOR condition
// of its entry (upper-cased, exactly; a FOR condition the entry lacks is a
// mismatch too, since it would hide records from every walk).  The texts
// are read from the files without compiling them: an index file is shared
// and writable by any station, so its texts may run only once they are
// known to be the catalogue's.  Without an index layer that can read them
// the files count as not matching (a rebuild makes them the catalogue's).
// A file that cannot be read answers its error.
dbf::Status stored_keys_match(const TableDesc& d, bool* match);

// The full host path of index n of a prepared descriptor.
std::string index_host_path(const TableDesc& d, size_t n);

}  // namespace tables
