// Index files of a descriptor on its open table: building them all,
// opening them in the descriptor's order, and the key check that tells an
// index file written for another key or FOR condition before its texts run.
#pragma once

#include <string>
#include <vector>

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
// controls and the table is at its top record.  With `match`, each file's
// stored key text and FOR condition are first compared with its entry's
// (letter case aside, otherwise exactly: a FOR condition the entry lacks
// would hide records from every walk) on the handle the order is then
// opened on, before any of them is compiled: an index file is shared and
// writable by any station, so its texts may run only once they are known
// to be the catalogue's.  At the first file that differs every order is
// closed again and `*match` is false.  A file that cannot be opened
// answers its error.  With `kept` as well, a file that holds its entry's
// FOR variant (IndexEntry::for_variant) passes too, and its file name
// (without folder) is added to `*kept`.
dbf::Status open_indexes(dbf::WorkArea& area, const TableDesc& d, bool* match = nullptr,
                         std::vector<std::string>* kept = nullptr);

// The full host path of index n of a prepared descriptor.
std::string index_host_path(const TableDesc& d, size_t n);

}  // namespace tables
