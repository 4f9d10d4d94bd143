// The form engine's own steps as form_parts.h offers them to the routines
// by name: each works on the current pane of the running form.

#include "registers/form_parts.h"
#include "registers/internal/form_state.h"

#include <algorithm>

#include "dbf/table_routines.h"
#include "registers/register_stack.h"
#include "tables/timed_locks.h"

namespace reg::form {

namespace parts {
namespace {

// Runs `f` on the current pane, with its scope replaced by `scope` for the
// call when one is given (a callback, or the value a scope answers).
template <class F>
auto with_scope(const Value& scope, F f) {
  Pane& pn = *eng().cur;
  // Back puts the pane's old scope back when it goes out of scope, even if `f` throws. It only
  // acts when a scope was swapped in, and it advances the epoch again on the way out.
  struct Back {
    Pane& pn;
    Value kept;
    bool changed;
    ~Back() {
      if (!changed) return;
      pn.scope = kept;
      ++eng().epoch;
    }
  } back{pn, pn.scope, !scope.is_nil()};
  if (back.changed) {
    // A value (a key prefix or a logical) stands for a scope answering it.
    pn.scope = scope.is_block() ? scope : Value(xb::make_block([scope](xb::Args) { return scope; }));
    ++eng().epoch;
  }
  return f(pn);
}

}  // namespace

Value default_operation(int op) { return default_block(op); }
bool is_in_scope(const Value& scope) { return with_scope(scope, [](Pane& pn) { return in_scope(pn); }); }
bool scope_home(const Value& scope) { return with_scope(scope, [](Pane& pn) { return form::scope_home(pn); }); }
long skip(long n, const Value& scope) { return with_scope(scope, [n](Pane& pn) { return steps(pn, n); }); }
long skoki(int by) {
  Pane& pn = *eng().cur;
  long count = 0;
  while (by != 0 && in_scope(pn) && steps(pn, by) == by) ++count;
  return count;
}
int skend(int line, int page) {
  Pane& pn = *eng().cur;
  // Steps down up to `page` records, with a negative page taken as 0, before jumping to the
  // scope's end.
  const long passed = steps(pn, std::max(0, page));
  go_end(pn);
  return int(std::max(0L, std::min<long>(page - 1, line + passed)));
}
void go_end() { form::go_end(*eng().cur); }
bool line_down(bool scroll_list) { return form::line_down(scroll_list); }
bool line_up(bool scroll_list) { return form::line_up(scroll_list); }
void scroll(int direction) { form::scroll(*eng().cur, direction < 0 ? -1 : 1); }
bool check_top() {
  const bool more = has_neighbour(*eng().cur, -1);
  show_mark(*eng().cur, true, more);
  return more;
}
bool check_bottom() {
  Pane& pn = *eng().cur;
  dbf::WorkArea* a = pane_area(pn);
  if (!a) return false;
  const uint32_t here = a->recno();
  const long below = steps(pn, std::max(0, pn.filled - 1 - pn.line));
  // There is more below only if every step was taken, the page is full and a further record
  // exists.
  const bool more = below == std::max(0, pn.filled - 1 - pn.line) && pn.filled >= pn.page && has_neighbour(pn, 1);
  // Goes back to the record held before the probe, so checking does not move the current record.
  dbf::checked("DBGOTO", [&] { return a->go_to(here); });
  show_mark(pn, false, more);
  return more;
}
void mark(bool top, bool on) { show_mark(*eng().cur, top, on); }
void highlight() { form::highlight(); }
void unhighlight() { form::unhighlight(); }
void all_disp() { form::all_disp(*eng().cur); }
void dp_home() { form::dp_home(); }
void dp_end() { form::dp_end(); }
void dp_down() { form::dp_down(); }
void dp_up() { form::dp_up(); }
void dp_step(bool next) {
  // The highlight is taken off the old field and drawn again after the move, so it ends up on the
  // new field.
  form::unhighlight();
  run_fields(next ? kNext : kPrevious);
  form::highlight();
}
bool frm_move(int count, bool down) { return form::frm_move(count, down); }
void fit_header(const Value& rect) { form::fit_header(rect); }
bool add_record() { return eng().cur->recycle ? tables::ADDRECALL(true) : tables::ADDREC(true); }
bool add_one() { return form::add_one(); }
Value fields() { return eng().cur->fields; }
std::vector<int> displayed(const Value& fields) { return form::displayed(fields); }
void init_descriptor(Value& d) {
  std::vector<Value> args = {Value::array({d}), Value(true)};
  // `args[0]` is read after `d_assign`, so anything the assignment did to the one-element array
  // carries into the load.
  d_assign(xb::Args(args.data(), args.size()));
  // A throwaway pane on the current area loads the descriptor's value without touching the current
  // pane's fields.
  Pane one;
  one.area = eng().cur->area;
  one.fields = args[0];
  load_values(one);
  d = one.fields.items()[0];
}
Value bar(int col, int spacing, const Value& labels, const Value& helps) {
  Value out = Value::array();
  // Spacing is raised to at least 1. Each item gets row offset 0, an empty help line and loaded
  // false.
  for (const BarItem& it : bar_items(col, std::max(1, spacing), labels, helps))
    out.items().push_back(Value::array(
        {Value(it.label), Value(0), Value(it.col), Value(it.position), Value(""), Value(it.help), Value(false)}));
  return out;
}
Value print_layout(bool with_items) {
  Value headings = Value::array(), widths = Value::array(), items = Value::array();
  for (const PrintColumn& c : print_columns()) {
    headings.items().emplace_back(c.heading);
    widths.items().emplace_back(c.width);
    // Columns index pane P's field list, whatever the current pane is.
    const Value& d = eng().p.fields.items()[c.field];
    const Value pic = elem(d, kPicture);
    items.items().push_back(pic.is_str() ? Value::array({elem(d, kShow), pic}) : Value(shown_text(d)));
  }
  return with_items ? Value::array({headings, widths, items}) : Value::array({headings, widths});
}
std::string shown(const Value& descriptor) { return shown_text(descriptor); }
void frm_exit() {
  // Clears the pending command, sets exit code 1 and resets MW_K to 0.
  eng().command = 0;
  SETEXIT(1);
  set_form_var("MW_K", Value(0));
}

}  // namespace parts

}  // namespace reg::form
