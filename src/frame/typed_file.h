// Typed text on files: one value per file, byte for byte its string form.
//
// A2F and F2A work on an open file handle of plat::handles() (the number
// the runtime's routines hand the program), at its position.  WRITEARRAY and READARRAY work on
// program paths (platform/paths.h).
//
// Errors are the DOS numbers of platform/doserr.h.  WRITEARRAY replaces the
// file atomically: readers on other stations see the old value or the new
// one, never a mix, and a failed write leaves the old file untouched.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

// Writes the typed text of `v` at the handle's position.  Answers 0, or
// the DOS code of the first failed write (nothing more is written).
int A2F(int fd, const xb::Value& v, const xb::Value& progress = {});

// Reads one typed-text value from the handle's position into `out`
// (NIL first); the handle is left right after the value.  Answers the
// DOS code of the last failed read, 0 when none: a file cut short reads
// without error, with NIL where data is missing.
int F2A(int fd, xb::Value& out, const xb::Value& progress = {});

// Replaces `file` by the typed text of `v`.  False when it cannot be
// written (the previous content stays).
bool WRITEARRAY(const std::string& file, const xb::Value& v);

// Reads the value of `file` into `out`.  False and `out` unchanged when the
// file cannot be opened; false and `out` NIL when the read fails.
bool READARRAY(const std::string& file, xb::Value& out, const xb::Value& progress = {});

// The file-form reader on bytes already in memory (READARRAY reads the whole
// file first).  `consumed` receives the bytes the value took.
xb::Value typed_from_file_bytes(std::string_view bytes, const xb::Value& progress,
                                size_t* consumed = nullptr);

}  // namespace frame
