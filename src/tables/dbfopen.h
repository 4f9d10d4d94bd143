// DBFOPEN: the one routine through which a table is opened.
//
// Given a completed descriptor and mode letters it waits for the folder and
// the file, creates a missing table, compares the structure with the
// required fields and rebuilds the file when fields are missing or too
// narrow, builds missing or outdated indexes, and leaves the table open in
// the work area of its catalogue number with the first index controlling.
//
// Mode letters (case and order do not matter):
//   X exclusive, H shared (X wins; neither: the global exclusive setting),
//   O reuse a table already open and checked in its area with the same
//     sharing, E silent, L skip the folder lock test, A create a missing
//     table, P no questions, S skip the structure comparison, T exact
//     structure, R rebuild file and indexes, I rebuild indexes, N no index
//     work, C close again before returning.  R and I imply X.
//
// Work that rewrites files (structure upgrade, regeneration, index rebuild)
// is done only under exclusive use: a table opened shared is reopened
// exclusively for it (waiting like any open) and then reopened as asked.
// A rebuilt file replaces the old one only after the copy succeeded; the
// old file stays the backup until the new one is in place.
//
// Whatever the outcome, the descriptor's work area is selected on return.
// Failures close that area and answer false, with one message box unless
// the mode has E.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"
#include "tables/descriptor.h"
#include "xbase/value.h"

namespace tables {

struct ModeLetters {
  bool X = false, H = false, O = false, E = false, L = false, A = false, P = false;
  bool S = false, T = false, R = false, I = false, N = false, C = false;
  static ModeLetters parse(std::string_view mode);
};

bool DBFOPEN(const TableDesc& desc, std::string_view mode);

// A check the open routine runs before it looks at a table (host path):
// the module that changes several tables of a folder together puts right
// here what a killed run of it left (the FK posting journal).  OK lets the
// open go on; a sharing violation (another station still at work, or
// holding a table that must be put right first) makes the open wait and ask
// again, as it waits for a table in use; any other error refuses the open
// with its message.  One guard; an empty one removes it.
using OpenGuard = std::function<dbf::Status(const std::string& host_path)>;
void set_open_guard(OpenGuard guard);
// The runtime form: anything but a descriptor record reports
// "Próba otwarcia nieznanego zbioru !" (unless E) and fails.
bool DBFOPEN(const xb::Value& desc, std::string_view mode);
// Opens the descriptors in order and stops at the first failure.
bool DBFOPENALL(const std::vector<TableDesc>& list, std::string_view mode);

// The verified-file record: the table file whose structure was last
// compared in each work area during this run.
std::string ERRRETFILE(int area);
void ERASECHECKED();

// A failure of the table engine as the message boxes show it: its
// description, the file concerned (when the description does not name it
// already) and, for a failure of the system, ";" + the Polish text of the
// DOS code + " (DOS n)".
std::string failure_text(const dbf::Status& s);

}  // namespace tables
