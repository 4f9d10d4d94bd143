// The folder lock file "PATHLOCK.$$$": a station that keeps it open keeps
// every other station's opens out of that folder.
//
// The holder keeps the file open with its share byte taken exclusively; a
// left-over file that nobody holds is removed by the next ISPATHFREE.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tables {

inline constexpr const char* kPathLockName = "PATHLOCK.$$$";

// The open lock file of a folder; closing it (destroying it) frees the
// folder.
class PathLock {
 public:
  virtual ~PathLock() = default;
  virtual int handle() const = 0;
  virtual const std::string& file_name() const = 0;
};

// Creates the lock file in `folder` (a program path ending with a
// backslash) and keeps it open; empty when the file exists already (another
// station holds the folder) or cannot be created.
std::unique_ptr<PathLock> LOCKPATH(std::string_view folder);

// True when the folder has no lock file, or its lock file is not held (a
// left-over file is deleted on the way).
bool ISPATHFREE(std::string_view folder);

}  // namespace tables
