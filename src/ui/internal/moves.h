// The moves the toolkit makes in a work area on the user's behalf (a
// look-up list positioning itself, a browse putting the record back, a
// hint walking its table): a failure (a damaged index, a changed record
// that cannot be written out before the move) is raised as the table
// function's error, which the run's handler shows and logs, or has retried.
// Each answers whether the move succeeded, so that a walk stops at the
// first failure instead of going on from a record it never reached.
#pragma once

#include <cstdint>

#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "xbase/value.h"

namespace ui::internal {

inline bool go_to(dbf::WorkArea& a, uint32_t recno) {
  return dbf::checked("DBGOTO", [&] { return a.go_to(recno); });
}
// Past the last record: EOF, the blank record.
inline bool go_past_end(dbf::WorkArea& a) { return go_to(a, a.reccount() + 1); }
inline bool go_top(dbf::WorkArea& a) { return dbf::checked("DBGOTOP", [&] { return a.go_top(); }); }
inline bool go_bottom(dbf::WorkArea& a) { return dbf::checked("DBGOBOTTOM", [&] { return a.go_bottom(); }); }
inline bool skip(dbf::WorkArea& a, int64_t n) { return dbf::checked("DBSKIP", [&] { return a.skip(n); }); }
inline bool seek(dbf::WorkArea& a, const xb::Value& key, bool soft) {
  return dbf::checked("DBSEEK", [&] { return a.seek(key, soft); });
}
inline bool set_order(dbf::WorkArea& a, int n) {
  return dbf::checked("ORDSETFOCUS", [&] { return a.set_order(n); });
}

}  // namespace ui::internal
