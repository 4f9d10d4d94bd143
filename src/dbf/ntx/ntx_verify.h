// Structural check of a whole NTX file: the tree reachable from the root and
// the free-page list.
//
// Checked: every page decodes (counts within capacity, slots inside the
// page); child pointers point inside the file and no page is reached twice
// (no loops, no shared subtrees); keys are in index order inside each page
// and against the separators above them; all leaves are at one depth; with
// `strict`, every page but the root is at least half full; record numbers are
// non-zero, within `max_recno` when given, and each appears once; the
// free-page list stays inside the file, off the tree, and ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_file.h"

namespace ntx {

struct NtxVerifyOptions {
  bool strict = true;
  uint32_t max_recno = 0;  // 0: not checked
};

struct NtxVerifyReport {
  uint64_t keys = 0;
  uint32_t pages = 0;  // tree pages
  uint32_t free_pages = 0;
  int depth = 0;
  std::vector<uint32_t> recnos;  // in key order
};

// The caller holds a lock on `f` when it is shared.
NtxResult<NtxVerifyReport> verify_ntx(NtxFile& f, const NtxVerifyOptions& opt = {});

}  // namespace ntx
