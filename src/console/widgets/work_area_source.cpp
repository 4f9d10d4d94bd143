#include "console/widgets/work_area_source.h"

#include "dbf/work_area.h"

namespace con {

BrowseSource work_area_source(dbf::WorkArea& area) {
  dbf::WorkArea* a = &area;
  BrowseSource s;
  s.skip = [a](long n) -> long {
    long moved = 0;
    if (n == 0) {
      (void)a->skip(0);
      return 0;
    }
    if (n > 0) {
      if (a->eof()) return 0;
      while (moved < n) {
        if (!a->skip(1)) break;
        if (a->eof()) {
          (void)a->skip(-1);
          break;
        }
        ++moved;
      }
    } else {
      while (moved > n) {
        if (!a->skip(-1)) break;
        if (a->bof()) break;
        --moved;
      }
    }
    return moved;
  };
  s.go_top = [a] { (void)a->go_top(); };
  s.go_bottom = [a] { (void)a->go_bottom(); };
  s.at_end = [a] { return a->eof(); };
  return s;
}

}  // namespace con
