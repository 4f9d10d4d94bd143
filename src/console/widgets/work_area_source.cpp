#include "console/widgets/work_area_source.h"

#include "dbf/table_routines.h"
#include "dbf/work_area.h"

namespace con {

BrowseSource work_area_source(dbf::WorkArea& area) {
  dbf::WorkArea* a = &area;
  BrowseSource s;
  s.skip = [a](long n) -> long {
    long moved = 0;
    if (n == 0) {
      dbf::checked("DBSKIP", [a] { return a->skip(0); });  // raised there: nothing moved either way
      return 0;
    }
    if (n > 0) {
      if (a->eof()) return 0;
      while (moved < n) {
        if (!dbf::checked("DBSKIP", [a] { return a->skip(1); })) break;
        if (a->eof()) {
          dbf::checked("DBSKIP", [a] { return a->skip(-1); });  // the loop ends here either way
          break;
        }
        ++moved;
      }
    } else {
      while (moved > n) {
        if (!dbf::checked("DBSKIP", [a] { return a->skip(-1); })) break;
        if (a->bof()) break;
        --moved;
      }
    }
    return moved;
  };
  // A failure is raised (shown and logged by the run's handler); the browse
  // then shows where the area stands.
  s.go_top = [a] { dbf::checked("DBGOTOP", [a] { return a->go_top(); }); };
  s.go_bottom = [a] { dbf::checked("DBGOBOTTOM", [a] { return a->go_bottom(); }); };
  s.at_end = [a] { return a->eof(); };
  return s;
}

}  // namespace con
