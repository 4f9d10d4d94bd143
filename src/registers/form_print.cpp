// The form's print: the report menu over the current table, or the
// standard print of the items ("Wydruk ewidencji ") through CALLPRINT.

#include "registers/internal/form_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/screen_keeper.h"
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

// The register print: the report menu over the current table.
void PFWYDRUK() {
  con::ScreenKeeper screen(console());
  rpt::WYDRUK(Value(), Value(), "");
}

void d_print(xb::Args a) {
  PFWYDRUK();
  set_flag(a, true);
}

// --- the standard print ---------------------------------------------------------------------

int PRNLINE() {
  load_values(eng().p);
  return ++eng().std_lines;
}

std::vector<PrintColumn> print_columns() {
  Pane& p = eng().p;
  std::vector<PrintColumn> out;
  if (!p.fields.is_array()) return out;
  for (int i : p.shown) {
    if (size_t(i) >= p.fields.items().size()) continue;
    const Value& d = p.fields.items()[size_t(i)];
    // A column is as wide as the value shown now, and never narrower than
    // its table field: a display callback that trims its text would cut
    // the longer values of the other records.
    int width = int(shown_text(d).size());
    if (width <= 0) continue;
    const Value pic = elem(d, kPicture);
    if (const Value v = elem(d, kValue); !v.is_nil() && !elem(d, kFieldName).str_or().empty())
      width = std::max(width, int(xb::transform(v, pic.is_str() ? pic.str() : std::string_view()).size()));
    std::string heading = elem(d, kLabel).str_or();
    if (xb::alltrim(heading).empty()) heading = std::string(xb::alltrim(elem(d, kFieldName).str_or()));
    out.push_back({size_t(i), width, heading});
  }
  return out;
}

// The report object of the standard print: a summing report named and
// titled "Wydruk ewidencji ", the headings and their rule as the page
// header, one line per record of the columns' shown values (each line its
// own record's values: the callback loads them before the line is made).
// A column is its width and a blank, so the last one is a blank wider.
// The one place that builds it.
rpt::SPrintSumPtr std_report(const std::vector<PrintColumn>& cols) {
  rpt::SPrintSumPtr o = rpt::SPRINTSUM(xb::make_block([](xb::Args a) {
    if (a.size() < 2 || a[1].is_nil()) return Value();
    PRNLINE();
    return Value();
  }));
  const std::string title = "Wydruk ewidencji ";
  o->set_name(title);
  o->RHEADER(Value::array({Value::array({Value(title)}), Value::array({Value(int(title.size()))})}), 1);
  Value cells = Value::array(), headings = Value::array(), widths = Value::array();
  int total = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t field = cols[i].field;
    cells.items().emplace_back(xb::make_block([field](xb::Args) {
      Pane& p = eng().p;
      return Value(field < p.fields.items().size() ? shown_text(p.fields.items()[field]) : std::string());
    }));
    headings.items().emplace_back(cols[i].heading);
    widths.items().emplace_back(cols[i].width + (i + 1 == cols.size() ? 1 : 0));
    total += cols[i].width + 1;
  }
  o->ADDPHEADER(Value::array({headings, widths}));
  o->ADDPHEADER(Value::array({Value::array({Value(std::string(size_t(total), '-'))}), Value::array({Value(total)})}));
  o->ADDLINE(Value::array({cells, widths}));
  return o;
}

// Runs the standard print over pane P's scope (a key prefix, or a condition
// tested on each record); answers the number of lines printed.
int run_std_print() {
  Engine& e = eng();
  dbf::WorkArea* w = pane_area(e.p);
  if (!w) return 0;
  dbf::WorkAreas* all = areas();
  const int selected = all->selected();
  select(e.p);
  const uint32_t here = w->recno();
  const std::vector<PrintColumn> cols = print_columns();
  int& lines = eng().std_lines;
  lines = 0;
  rpt::SPrintSumPtr o = std_report(cols);
  const Value v = scope_value(e.p);
  if (v.is_bool()) {
    Pane* p = &e.p;
    o->DBEXECUTE(Value(), Value(xb::make_block([p](xb::Args) { return Value(in_scope(*p)); })));
  } else {
    o->DBEXECUTE(v.is_str() && !v.str().empty() ? v : Value());
  }
  dbf::checked("DBGOTO", [&] { return w->go_to(here); });
  load_values(e.p);
  all->select(selected);
  return lines;
}

// F_FRMSTDPRINT (report, preview): the standard print through CALLPRINT.
int F_FRMSTDPRINT(const Value& report, bool preview) {
  const Value run = Value(xb::make_block([](xb::Args) { return Value(run_std_print()); }));
  return rpt::CALLPRINT(run, preview, report);
}

// The print operation: the print and preview callbacks of the report menu
// print the items in the standard layout.
bool print_op(std::vector<Value>& args) {
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("CZYM_DRUK") =
      Value(xb::make_block([](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), false)); }));
  xb::memvar::make_private("CZYM_PRZEG") =
      Value(xb::make_block([](xb::Args a) { return Value(F_FRMSTDPRINT(xb::arg(a, 0), true)); }));
  xb::memvar::make_private("NT") = Value("");
  return run_op(kPrint, args);
}

}  // namespace reg::form
