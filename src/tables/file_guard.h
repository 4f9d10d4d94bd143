// Exclusive use of files that are about to be renamed or deleted.
//
// Every open of a table, memo or index file holds the reserved share byte
// (shared, or exclusive for an exclusive open).  A file may be deleted or
// renamed only while its share byte is held exclusively here, so that no
// other station keeps writing into a file that has been replaced under it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dbf/os_file.h"
#include "dbf/status.h"

namespace tables {

class FileGuard {
 public:
  // Takes the share byte of `host_path` exclusively.  A file that does not
  // exist gives an empty guard and success.  A conflict fails with general
  // code `gen_code` and DOS code 32.
  static dbf::Status take(const std::string& host_path, int gen_code, std::unique_ptr<FileGuard>* out);
  ~FileGuard();
  void release();

 private:
  dbf::OsFile file_;
};

// Deletes `host_path` under its exclusive share byte; success when it does
// not exist.
dbf::Status erase_unused(const std::string& host_path);

// A scratch name in `host_dir` (with a trailing slash): "$" and the seconds
// since midnight, moved on while any file of that name exists.  The .DBF is
// created empty and exclusively, so two openers never share a name.
// `claim` (optional) is told each name before its file is created (the
// caller records it, so that a run killed at any moment leaves no scratch
// file nobody knows of); a failure of it fails the reservation.
dbf::Status reserve_scratch(const std::string& host_dir, std::string* stem,
                            const std::function<dbf::Status(const std::string& stem)>& claim = {});

// Deletes every file "<stem>.*" of the folder.
void erase_scratch(const std::string& host_dir, const std::string& stem);

}  // namespace tables
