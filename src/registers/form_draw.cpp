// Drawing a pane: the values of its field descriptors, its page, the
// highlighted record and the scroll marks.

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


// --- drawing ------------------------------------------------------------------------------

int record_row(Pane& pn, int line) { return pn.page > 0 ? pn.top + line * pn.rows : 0; }

// Refreshes the first element of each descriptor from the pane's current record. It skips
// descriptors that are empty or not arrays. The value is NIL when there is no area or when the
// trimmed name is empty or not a field of the area.
void load_values(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  if (!pn.fields.is_array()) return;
  for (Value& d : pn.fields.items()) {
    if (!d.is_array() || d.items().empty()) continue;
    const Value name = elem(d, kFieldName);
    Value v;
    // A name that is no field of the area shows nothing (NIL); a field that
    // cannot be read is raised as FIELDGET would raise it.
    const std::string field = name.is_str() ? std::string(xb::alltrim(name.str())) : std::string();
    if (a && !field.empty() && a->field_pos(field) >= 0) dbf::checked("FIELDGET", [&] { return a->get(field, v); });
    d.items()[0] = v;
  }
}

// A block in kShow supplies the value in place of the stored one. A NIL value shows as "".
// Otherwise the value goes through xb::transform, with an empty picture when kPicture is not a
// string.
std::string shown_text(const Value& d) {
  const Value show = elem(d, kShow);
  const Value v = show.is_block() ? show.block()->call({}) : elem(d, kValue);
  if (v.is_nil()) return "";
  const Value pic = elem(d, kPicture);
  return xb::transform(v, pic.is_str() ? pic.str() : std::string_view());
}

// Only the descriptor indices listed in pn.shown are drawn, and indices past the end of `fields`
// are skipped. Each value is written just after its label: a column of 5 with the label "Nr: " (4
// characters) writes at column 9, on the record row plus the descriptor's row offset.
void display_record(Pane& pn, int row, const Value& fields) {
  if (!fields.is_array()) return;
  for (int i : pn.shown) {
    if (size_t(i) >= fields.items().size()) continue;
    const Value& d = fields.items()[size_t(i)];
    const int col = int(elem(d, kColumn).num_or(0)) + int(elem(d, kLabel).str_or().size());
    console().write_at(row + int(elem(d, kRowOffset).num_or(0)), col, shown_text(d));
  }
}

// The per-field kDisp runs first, then kSupDisp, which receives the row and the current pane's
// descriptors.
void rek_disp(int row) {
  run_fields(kDisp, {Value(row)});
  std::vector<Value> args = {Value(row), eng().cur->fields};
  run_op(kSupDisp, args);
}

// Only panes with more than one line have marks. The cell saved by save_marks goes along so the
// mark can be drawn off again.
void show_mark(Pane& pn, bool top, bool on) {
  if (pn.page <= 1) return;
  show_scroll_mark(top ? pn.top : pn.last_row, pn.right + 1, top, on, top ? pn.mark_top : pn.mark_bottom);
}

// Reads the cells right of the pane on its first and last row, which are the cells the marks
// occupy.
void save_marks(Pane& pn) {
  if (pn.page <= 1) return;
  pn.mark_top = console().cell(pn.top, pn.right + 1);
  pn.mark_bottom = console().cell(pn.last_row, pn.right + 1);
}

bool has_neighbour(Pane& pn, int dir) {
  return neighbour_by(pane_area(pn), [&pn](int d) { return step(pn, d); }, dir);
}

// F_FRMALLDISP: the page from the current record down.
void all_disp(Pane& pn) {
  dbf::WorkArea* a = pane_area(pn);
  console().clear(pn.top, pn.left, pn.last_row, pn.right);
  pn.filled = 0;
  if (!a || !in_scope(pn)) {
    pn.line = 0;
    show_mark(pn, true, false);
    show_mark(pn, false, false);
    return;
  }
  const uint32_t first = a->recno();
  // Nothing of the scope precedes the start the last walk found.
  const bool at_home = home_known(pn, a) && a->recno() == pn.home_recno;
  show_mark(pn, true, !at_home && has_neighbour(pn, -1));
  bool more = true;
  while (more && pn.filled < pn.page) {
    load_values(pn);
    rek_disp(record_row(pn, pn.filled));
    ++pn.filled;
    if (pn.filled < pn.page) more = step(pn, 1);
  }
  // Nothing of the scope follows the end the last walk found.
  const bool at_end = end_known(pn, a) && a->recno() == pn.end_recno;
  show_mark(pn, false, pn.filled >= pn.page && !at_end && has_neighbour(pn, 1));
  // The walk moved the record, so the starting record is restored for the caller.
  dbf::checked("DBGOTO", [&] { return a->go_to(first); });
}

// F_FRMREDISP over the current pane.
void redisp_default() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* a = pane_area(pn);
  pn.filled = 0;
  if (!a) return;
  if (pn.page > 0) {
    const uint32_t here = a->recno();
    if (!in_scope(pn)) {
      scope_home(pn);
      pn.line = 0;
    }
    const uint32_t current = a->recno();
    const long back = -steps(pn, -pn.line);
    pn.line = int(back);
    all_disp(pn);
    dbf::checked("DBGOTO", [&] { return a->go_to(in_scope(pn) ? current : here); });
    // A second jump in case the first one landed elsewhere.
    if (a->recno() != current) dbf::checked("DBGOTO", [&] { return a->go_to(current); });
  } else {
    // For a one-record items pane, the header pane is first set to its scope start and loaded,
    // then the items pane is selected again.
    if (&pn == &e.n) {
      select(e.p);
      scope_home(e.p);
      load_values(e.p);
      select(e.n);
    }
    if (in_scope(pn)) {
      load_values(pn);
      rek_disp(0);
    }
  }
  // Leaves the descriptors holding the current record's values after drawing moved the record.
  load_values(pn);
}

// Draws the current line in colour C_1, with ">" in list panes, and sets present. While the record
// is drawn, WS_WYS is true so display callbacks can tell the highlighted drawing apart. The
// previous colour comes back afterwards.
void highlight() {
  Engine& e = eng();
  Pane& pn = *e.cur;
  dbf::WorkArea* a = pane_area(pn);
  if (a && a->bof()) dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  if (!in_scope(pn)) return;
  e.present = 1;
  const std::string old = ui::set_color_var("C_1");
  const int row = record_row(pn, pn.line);
  if (pn.page > 1) console().write_at(row, pn.left, ">");
  load_values(pn);
  set_form_var("WS_WYS", Value(true));
  rek_disp(row);
  set_form_var("WS_WYS", Value(false));
  console().set_color(old);
}

// Redraws the line in the current colour and blanks the ">" marker.
void unhighlight() {
  Pane& pn = *eng().cur;
  if (!in_scope(pn)) return;
  const int row = record_row(pn, pn.line);
  if (pn.page > 1) console().write_at(row, pn.left, " ");
  load_values(pn);
  rek_disp(row);
}

// Scrolls by one record's rows. A direction of 1 lights the bottom mark, -1 the top mark.
void scroll(Pane& pn, int direction) {
  if (pn.page <= 1) return;
  console().scroll(pn.top, pn.left, pn.last_row, pn.right, direction * pn.rows);
  show_mark(pn, direction < 0, true);
}

bool line_down(bool scroll_list) {
  Pane& pn = *eng().cur;
  if (!step(pn, 1)) {
    edge_message(true);
    return false;
  }
  if (++pn.line > std::max(0, pn.page - 1)) {
    pn.line = std::max(0, pn.page - 1);
    if (scroll_list) scroll(pn, 1);
  }
  return true;
}

bool line_up(bool scroll_list) {
  Pane& pn = *eng().cur;
  if (!step(pn, -1)) {
    edge_message(false);
    return false;
  }
  if (--pn.line < 0) {
    pn.line = 0;
    if (scroll_list) scroll(pn, -1);
    pn.filled = std::min(pn.page, pn.filled + 1);
  }
  return true;
}

}  // namespace reg::form
