// The movement commands of the bar: Home, End, PgDn, PgUp, the line steps
// and "Następny"/"Poprzedni" over the header.

#include "registers/internal/form_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "session/change_register.h"
#include "frame/trace_store.h"
#include "registers/dictionaries.h"
#include "registers/list_context.h"
#include "registers/list_engine.h"
#include "registers/record_register.h"
#include "registers/record_write.h"
#include "reports/call_print.h"
#include "reports/sprintsum.h"
#include "reports/wydruk.h"
#include "registers/register_stack.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/help.h"
#include "ui/macros.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace reg::form {

using xb::Value;

// --- movement commands --------------------------------------------------------------------

void dp_home() {
  // Reached through the Home command. Stepping back by the line count lands on the record at the
  // top of the page. A further step up that succeeds means records lie above it, so the Home
  // operation and a redisplay run. Otherwise the page already starts the scope, and only a record
  // outside the scope is sent to the scope's start.
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w) return;
  steps(pn, -pn.line);
  if (step(pn, -1)) {
    run_fields(kHome);
    run_fields(kRedisp);
  } else if (!in_scope(pn)) {
    scope_home(pn);
  }
  pn.line = 0;
  load_values(pn);
}

void dp_end() {
  Pane& pn = *eng().cur;
  dbf::WorkArea* w = pane_area(pn);
  if (!w) return;
  const long below = std::max(0, pn.filled - 1 - pn.line);
  const long moved = steps(pn, below);
  if (moved == below && step(pn, 1)) {
    run_fields(kEnd);
    pn.filled = 0;
    run_fields(kRedisp);
  } else {
    pn.line += int(moved);
  }
  load_values(pn);
}

void dp_down() {
  Pane& pn = *eng().cur;
  // With at most one row per page, PgDn moves 15 records. When none can be passed the pane is at
  // its end, so the edge message is shown and End runs.
  if (pn.page <= 1) {
    if (steps(pn, 15) == 0) {
      edge_message(true);
      dp_end();
    }
    run_fields(kRedisp);
    return;
  }
  // The index of the last filled line, never below 0. For example, page 12 with 5 filled gives 4.
  // Below it, the cursor only walks down to that line.
  const int last = std::max(1, std::min(pn.page, pn.filled)) - 1;
  if (pn.line < last) {
    const long moved = steps(pn, last - pn.line);
    pn.line += int(moved);
    // Since line has already grown by moved, the right side is the count that was asked for;
    // passing fewer means the end was met.
    if (moved < last - pn.line + moved) {
      edge_message(true);
      dp_end();
    }
    return;
  }
  // At the last line the pane steps a whole page; zero steps means no record lies below.
  if (steps(pn, pn.page) == 0) {
    edge_message(true);
    dp_end();
    return;
  }
  run_fields(kRedisp);
}

void dp_up() {
  Pane& pn = *eng().cur;
  if (pn.page <= 1) {
    if (steps(pn, -15) == 0) {
      edge_message(false);
      dp_home();
    }
    pn.line = 0;
    run_fields(kRedisp);
    return;
  }
  if (pn.line > 0) {
    steps(pn, -pn.line);
    pn.line = 0;
    return;
  }
  if (steps(pn, -pn.page) == 0) {
    edge_message(false);
    dp_home();
    return;
  }
  pn.line = 0;
  run_fields(kRedisp);
  // After a whole page back, every line of the page holds a record.
  pn.filled = pn.page;
}

// After a move in the header: the items from the start of their scope.
void items_from_start(bool redraw) {
  // Called while the header is current. redisp_default draws the current pane, so cur points at
  // the items only for the redraw, then back at the header, whose area is selected again.
  Engine& e = eng();
  select(e.p);
  e.p.filled = 0;
  e.p.line = 0;
  scope_home(e.p);
  load_values(e.p);
  if (redraw) {
    e.cur = &e.p;
    redisp_default();
    e.cur = &e.n;
  }
  select(e.n);
}

bool frm_move(int count, bool down) {
  Engine& e = eng();
  bool flag = false;
  // Stops early at the end or start of the current area. The answer is the flag of the last step
  // taken, false when no step ran.
  for (int i = 0; i < count; ++i) {
    dbf::WorkArea* w = pane_area(*e.cur);
    if (!w || (down ? w->eof() : w->bof())) break;
    flag = run_fields(down ? kDown : kUp);
    if (!in_p()) {
      items_from_start(e.refresh);
    }
  }
  return flag;
}

void next_previous(bool next) {
  Engine& e = eng();
  if (!has_n()) {
    run_fields(next ? kNext : kPrevious);
    return;
  }
  // A form with a header always steps the header. From the items it first switches to the header
  // and fits its window. The items are then rewound to their scope's start and made current;
  // inner_switch returns to the header only when the move began there.
  const bool p_was = in_p();
  if (p_was) {
    run_fields(kTSwitch);
    if (e.header_rect.is_array()) fit_header(e.header_rect);
  }
  unhighlight();
  run_fields(next ? kNext : kPrevious);
  highlight();
  select(e.p);
  e.p.filled = 0;
  scope_home(e.p);
  load_values(e.p);
  e.p.line = 0;
  e.cur = &e.p;
  if (e.refresh || p_was) {
    run_fields(kRedisp);
    dp_home();
  }
  if (!p_was) inner_switch();
}

}  // namespace reg::form
