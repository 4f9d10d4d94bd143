// File functions of the runtime on program paths (see paths.h), and the
// atomic replace every settings and table rewrite uses.
//
// All functions take program paths and resolve them case-insensitively.
// Failures are values (Status, or false/-1 where the runtime answered so).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace plat {

// FILE(): whether a file or folder matches `pattern` ("*" and "?" allowed in
// the last component, case-insensitively).
bool file_exists(std::string_view pattern);
bool dir_exists(std::string_view path);

// FERASE / FRENAME / copy.  Rename does not replace an existing target
// (EEXIST, DOS 80), like the runtime's.
Status erase_file(std::string_view path);
Status rename_file(std::string_view from, std::string_view to);
Status copy_file(std::string_view from, std::string_view to, bool overwrite = true);
Status make_dir(std::string_view path);  // with missing parents

struct DirEntry {
  std::string name;     // in the program's form (paths.h `program_name`)
  int64_t size = 0;
  std::time_t mtime = 0;
  bool is_dir = false;
  bool read_only = false;
};
// DIRECTORY(pattern[, with folders]): entries of the pattern's folder whose
// names match the last component ("*.*" and "*" match every name), in name
// order; "." and ".." are left out.  A name given here, put after the
// pattern's folder, opens the same entry.
std::vector<DirEntry> directory(std::string_view pattern, bool with_dirs = false);

// Whether `path` can be written: an existing file opens for writing, a new
// one can be created in its folder (the test file is removed again).
// Answers 0, else the errno of the refusal.
int write_access_error(std::string_view path);

// Free bytes for an unprivileged user on the file system of `path`; -1 on
// failure.
int64_t free_space(std::string_view path);

// Whole-file read and write (no resolution tricks beyond paths.h).
Status read_file(std::string_view path, std::string& out);
// Replaces `path` atomically: writes a temporary created exclusively in the
// same folder, flushes it to disk, renames it over `path` and flushes the
// folder.  Readers see the old content or the new one, never a mix; on
// failure the old file is untouched and the temporary is removed.
Status write_file_atomic(std::string_view path, std::string_view content);

}  // namespace plat
