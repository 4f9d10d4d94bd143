// The alias dictionary: catalogue number -> {work area, table file name},
// used while the alias-dictionary mode (`GETOPENMODE`) is on.  In that mode
// a table is not opened in the work area of its number but in a free one
// recorded here, so that the same number may be opened again elsewhere.
// The dictionary lives for the run; `SELDICTINIT` and `DBCLOSEANY` empty it.
#pragma once

#include <optional>
#include <string>

namespace tables {

struct AliasEntry {
  int area = 0;
  std::string file;
};

void SELDICTINIT();
// Stores {area, file} for `number`; `file` defaults to the table file of the
// number's descriptor.  Answers the previous entry.
std::optional<AliasEntry> SELDICTPUT(int number, int area, std::optional<std::string> file = std::nullopt);
std::optional<AliasEntry> SELDICTREMOVE(int number);
// The work area stored for `number`, or 0.
int SELDICTSCAN(int number);
// The number whose entry holds `area`, else `area` itself.
int SELDICTSTATSCAN(int area);
// The file of the entry that holds `area`, else "".
std::string SELDICTTBLSCAN(int area);

}  // namespace tables
