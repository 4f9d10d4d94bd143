// SZUKAJ_OG: the form, the plan, the temporary index and the pick.
//
// The work area's order, record and index files are remembered at the
// start and put back at the end (the temporary order is dropped by
// reopening the remembered files); the exact-comparison and
// exclusive-open settings are put back whatever happens.
#include "ui/search_form.h"

#include <algorithm>
#include <memory>

#include "console/console.h"
#include "dbf/driver.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "tables/table_services.h"
#include "ui/alert.h"
#include "ui/browse.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/internal/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace ui {

using xb::Value;

namespace {

// A column expression is either a block, called with no arguments, or a text compiled on every
// call.
Value column_value(const Value& expression) {
  if (expression.is_block()) return expression.block()->call({});
  if (!expression.is_str()) return {};
  auto r = xb::eval::compile(expression.str());
  Value v;
  // A column whose text fails shows nothing (NIL), as in the browse.
  if (r.ok()) (void)xb::guarded([&] { v = r.expr->eval(); });
  return v;
}

// Numbers use the picture when one is given and logicals become T or F. NIL and other types give
// empty text, which BROW_DLUGOSC then measures as zero width.
std::string column_text(const Value& v, std::string_view picture) {
  if (v.is_str()) return v.str();
  if (v.is_num()) return picture.empty() ? xb::str(v.number()) : xb::transform(v, picture);
  if (v.is_date()) return xb::dtoc(v.date());
  if (v.is_bool()) return v.boolean() ? "T" : "F";
  return {};
}

// Reads an element by 1-based position; a missing element gives a shared NIL.
const Value& nth(const Value& a, size_t n) {
  static const Value nil;
  return a.is_array() && a.items().size() >= n ? a.items()[n - 1] : nil;
}

}  // namespace

namespace {

// Learns the key type by reading the key of the current record under that order. A missing order
// gives 0, which as_key treats as unseekable.
char key_type(dbf::WorkArea& a, int order) {
  dbf::Order* o = a.order(order);
  if (!o) return 0;
  Value k = o->key_value();
  return k.is_str() ? 'C' : k.is_num() ? 'N' : k.is_date() ? 'D' : k.is_bool() ? 'L' : 0;
}

// A unique new file "$ftXXXXXX.ntx" in the current folder, created
// exclusively; "" when it cannot be made.
std::string new_temp_index() {
  std::unique_ptr<plat::File> f;
  if (!plat::fs().scratch(plat::resolve("."), "$ft", ".ntx", &f)) return {};
  return f->path();
}

// Sets order `n` of `a`; a number past the area's orders is passed over (the
// order stays), a failure of the engine is raised (dbf::checked).
void set_order_if_there(dbf::WorkArea& a, int n) {
  // Order 0 is accepted, as are numbers up to order_count(); negative numbers and numbers past the
  // last order are ignored.
  if (n >= 0 && n <= a.order_count()) dbf::checked("ORDSETFOCUS", [&] { return a.set_order(n); });
}

// The index files, order and record of an area, put back by restore().
class AreaOrders {
 public:
  // Captures the area's state once, at construction. restore() may run many times, and each run
  // reopens the same index files.
  explicit AreaOrders(dbf::WorkArea& a) : a_(a), files_(a.order_files()), order_(a.order_number()), recno_(a.recno()) {}
  void restore(bool to_record = true) {
    // Clearing all orders drops any temporary order added since construction. Reopening the files
    // in their remembered sequence makes the order numbers line up again.
    a_.clear_orders();
    for (const std::string& f : files_) dbf::checked("DBSETINDEX", [&] { return a_.add_order_file(f); });
    set_order_if_there(a_, order_);
    // With to_record false, the record stays wherever the caller put it.
    if (to_record) dbf::checked("DBGOTO", [&] { return a_.go_to(recno_); });
  }
  uint32_t recno() const { return recno_; }

 private:
  dbf::WorkArea& a_;
  std::vector<std::string> files_;
  int order_;
  uint32_t recno_;
};

}  // namespace

SearchResult build_search_index(dbf::WorkArea& a, SearchPlan& plan, const std::string& key_expr,
                                const std::string& extra_for) {
  SearchResult r;
  // The plan's order is set before the seek, so seek_key and the WHILE test apply to that order's
  // key.
  if (plan.order > 0) set_order_if_there(a, plan.order);
  // A compile failure returns with only `error` set. index_file stays empty, which callers read as
  // failure.
  if (!plan.compile(&r.error)) return r;
  xb::eval::ExprPtr extra;
  if (!extra_for.empty()) {
    auto c = xb::eval::compile(extra_for);
    if (!c.ok()) {
      r.error = c.error.description;
      return r;
    }
    extra = c.expr;
  }
  dbf::IndexSpec spec;
  // Picks the key of the index: the order key the user chose, else the key text of the controlling
  // order, else the record number, which keeps the temporary order in natural order.
  spec.key = !key_expr.empty() ? key_expr : a.controlling() ? a.controlling()->key_text() : "STR(RECNO(),10)";
  spec.file = new_temp_index();
  if (spec.file.empty()) {
    r.error = xb::pl("Nie można utworzyć zbioru roboczego");
    return r;
  }
  spec.scratch = spec.file;
  spec.rest = true;
  // Captures plan and extra by reference; both outlive build_order. The caller's extra FOR text is
  // joined with AND after the plan's conditions.
  spec.for_test = [&] { return plan.matches() && (!extra || extra->eval_bool()); };
  // A WHILE test is set only when there is a controlling order and the plan bounds its key. It
  // reads each record's key under that controlling order, not under the new index.
  if (a.controlling() && (plan.while_prefix || !plan.while_high.is_nil()))
    spec.while_test = [&] { return plan.in_range(a.controlling()->key_value()); };
  // Without a controlling order, or without a seek key, the build starts at the top.
  dbf::Status s = a.controlling() && !plan.seek_key.is_nil() ? a.seek(plan.seek_key, true) : a.go_top();
  std::unique_ptr<dbf::Order> order;
  // The build runs only when the positioning above succeeded.
  if (s) s = a.build_order(spec, &order);
  if (!s) {
    // The build's failure is the one told; a scratch index that stays in
    // the current folder only takes room there.
    (void)plat::fs().remove(spec.file);
    r.error = frame::status_text(s);  // shown in a message box: Polish, with the file
    return r;
  }
  // The new order is appended, so its number is order_count(), and it becomes the controlling
  // order.
  a.add_order(std::move(order));
  dbf::checked("ORDSETFOCUS", [&] { return a.set_order(a.order_count()); });
  r.index_file = spec.file;
  // Counting stops at two, because callers only need to tell none, one (taken directly) and
  // several (browsed) apart. The area is left on the first match.
  if (a.go_top() && !a.eof()) {
    r.first = a.recno();
    r.count = 1;
    if (a.skip(1) && !a.eof()) r.count = 2;
    dbf::checked("DBGOTO", [&] { return a.go_to(r.first); });
  }
  return r;
}

// Builds a temporary index on the selected area from expression texts and returns its file name.
// The built order is not added to the area. Any failure gives empty text with no message.
std::string CRTTMPIND(const std::string& key, const std::string& while_cond, const std::string& for_cond) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || !areas->selected_area().in_use()) return {};
  dbf::WorkArea& a = areas->selected_area();
  dbf::IndexSpec spec;
  spec.key = key;
  spec.while_cond = while_cond;
  spec.for_cond = for_cond;
  spec.file = new_temp_index();
  if (spec.file.empty()) return {};
  spec.scratch = spec.file;
  std::unique_ptr<dbf::Order> order;
  if (!a.build_order(spec, &order)) {
    (void)plat::fs().remove(spec.file);  // as above: only room in the current folder
    return {};
  }
  return spec.file;
}

// Gives the highest area number in use among 1-512. It is 0 when no area is in use or no work
// areas are installed.
int MAXWORKAREA() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  int top = 0;
  for (int n = 1; areas && n <= 512; ++n)
    if (dbf::WorkArea* a = areas->area(n); a && a->in_use()) top = n;
  return top;
}

namespace {

// The typed value of a form field: a check box's state, else its variable.
Value typed_value(con::GetField& g) {
  // A check box yields .T. or .F. and never NIL, so an unchecked box always becomes a .F.
  // condition.
  if (control_kind(g) == kCheckBox) return Value(ext_slot(g, kControlValue).bool_or(false));
  return g.var_get();
}

bool browse_for_field(con::GetField& g, BrowseRect rect, const Value& columns, int order, size_t value_column);

// A value routine (Alt+F1, Tab, a right click) for each field that has
// none: the hint list of its description, else a browse of the result
// columns led by its expression, else (with the hint flag) a hint list of
// the expression under the field's name.
void give_value_routines(const std::vector<con::GetField*>& gets, const std::vector<SearchField>& descs,
                         const SearchRequest& r) {
  for (size_t i = 0; i < gets.size() && i < descs.size(); ++i) {
    // Fields that already carry a value block, or have no expression, are left alone; so are
    // fields whose expression fails to compile.
    if (ext_slot(*gets[i], kValueBlock).is_block() || descs[i].expr.empty()) continue;
    const SearchField d = descs[i];
    auto compiled = xb::eval::compile(d.expr);
    if (!compiled.ok()) continue;
    xb::BlockPtr value = compiled.expr->as_block();
    bool in_columns = false;
    // A field counts as shown in the result columns when a column's expression text equals its
    // own, ignoring case and surrounding blanks.
    if (r.columns.is_array())
      for (const Value& c : r.columns.items())
        if (nth(c, 2).is_str() && xb::pl_upper(xb::alltrim(nth(c, 2).str())) == xb::pl_upper(xb::alltrim(d.expr)))
          in_columns = true;
    xb::BlockPtr routine;
    if (d.display || (!in_columns && r.hint)) {
      HintList h;
      // Without a display block, the field's own expression supplies the lines and its unmarked
      // prompt the header.
      h.line = d.display ? d.display : value;
      h.header = d.display ? d.header : std::string(xb::alltrim(d.prompt));
      h.order = d.order;
      // The blocks capture by value and expect the GetField as their first argument.
      routine = xb::make_block([h, value](xb::Args a) {
        if (!a.empty() && a[0].is_object())
          if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) MYDBDEFAULT(*g, value, h, Value(""));
        return Value();
      });
    } else if (in_columns) {
      // The columns are reordered so that the field's column leads, and value column 1 then takes
      // its value.
      const Value columns = columns_led_by(r.columns, d.expr);
      const int order = d.order;
      routine = xb::make_block([columns, order](xb::Args a) {
        if (!a.empty() && a[0].is_object())
          if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object()))
            browse_for_field(*g, BrowseRect{-1, -1, -1, -1}, columns, order, 1);
        return Value();
      });
    }
    if (routine) ext_slot(*gets[i], kValueBlock, Value(routine));
  }
}

// The form: the caller's fields, the order drop-down two rows below the
// last, OK and Cancel; false on Esc.
bool run_form(const SearchRequest& r, const std::string& title, const DialogState& order_value) {
  std::vector<BGetPtr> fields;
  int last = 0;
  if (r.fields.is_array())
    for (const Value& f : r.fields.items())
      if (f.is_object())
        if (auto g = std::dynamic_pointer_cast<BGet>(f.object())) {
          fields.push_back(g);
          // `last` tracks the lowest row, and the drop-down goes two rows below it.
          last = std::max(last, g->row());
        }
  // The drop-down appears only when order_list holds at least labels and values.
  if (r.order_list.is_array() && r.order_list.items().size() >= 2) {
    fields.push_back(drop_down(last + 2, 0, "drop_get", xb::pl("Uporządkowanie "), r.order_list, order_value));
    last += 2;
  }
  return run_ok_cancel_dialog(title, std::move(fields), last, 10);
}

// The key text of the order the user chose in the drop-down.
std::string chosen_key(const SearchRequest& r, const Value& order_value) {
  // Maps the drop-down's value to its 1-based position in the list and takes the order key at that
  // same position. No list, no keys or a position outside the keys gives empty text, so
  // build_search_index falls back to the controlling key.
  if (!r.order_list.is_array() || r.order_list.items().size() < 2 || !r.order_keys.is_array()) return {};
  const int pos = DDARPOSITION(order_value, r.order_list);
  if (pos < 1 || size_t(pos) > r.order_keys.items().size()) return {};
  return r.order_keys.items()[size_t(pos - 1)].str_or();
}

}  // namespace

bool SZUKAJ_OG(const SearchRequest& r, std::vector<std::string>* range) {
  xb::RoutineFrame frame("SZUKAJ_OG");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return false;
  // The area the caller had selected is put back at the very end, whichever area the search worked
  // in.
  const int start_area = areas->selected();
  const int area_no = r.area > 0 ? r.area : start_area;
  dbf::WorkArea* a = areas->area(area_no);
  if (!a || !a->in_use()) return false;
  xb::SettingsScope settings;  // exact comparison and exclusive opening come back
  xb::settings().exact = false;
  if (r.copy) {
    // The copy needs a free area numbered 1-512, and this is checked before the form opens.
    if (areas->free_area(1) == 0 || areas->free_area(1) > 512) {
      alert(xb::pl("Brak wolnych obszarów roboczych.;Przeprowadzenie wyszukiwania niemożliwe."));
      return false;
    }
    xb::settings().exclusive = false;
  }
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("PODP") = r.columns;
  std::vector<SearchField> descs;
  if (r.descriptions.is_array())
    for (const Value& d : r.descriptions.items()) descs.push_back(search_field(d));
  std::vector<con::GetField*> gets;
  if (r.fields.is_array())
    for (const Value& f : r.fields.items())
      if (f.is_object())
        if (auto g = std::dynamic_pointer_cast<con::GetField>(f.object())) gets.push_back(g.get());
  // Pads or cuts the descriptions to the number of form fields. Padded entries are default fields
  // of weight 0.
  descs.resize(gets.size());
  // Indexed fields are marked in the form; the caller's prompts come back.
  struct Prompts {
    std::vector<con::GetField*>& gets;
    std::vector<Value> saved;
    ~Prompts() {
      for (size_t i = 0; i < gets.size(); ++i) ext_slot(*gets[i], kPrompt, saved[i]);
    }
  } prompts{gets, {}};
  for (size_t i = 0; i < gets.size(); ++i) {
    prompts.saved.push_back(ext_slot(*gets[i], kPrompt));
    descs[i].prompt = prompts.saved.back().str_or();
    // Fields with an order get ">" in front of their prompt and the others a blank, so the prompts
    // stay aligned. descs keeps the unmarked prompt.
    ext_slot(*gets[i], kPrompt, Value((descs[i].order > 0 ? ">" : " ") + descs[i].prompt));
  }
  give_value_routines(gets, descs, r);
  // The default drop-down value is element 3 of order_list, used as a 1-based position into the
  // values array; otherwise it is NIL. It is shared so that the dialog's choice reaches
  // chosen_key.
  auto order_value = std::make_shared<Value>(r.order_list.is_array() && r.order_list.items().size() >= 3 &&
                                                     r.order_list.items()[1].is_array() &&
                                                     r.order_list.items()[2].is_num() &&
                                                     r.order_list.items()[2].num() >= 1 &&
                                                     size_t(r.order_list.items()[2].num()) <=
                                                         r.order_list.items()[1].items().size()
                                                 ? r.order_list.items()[1].items()[size_t(r.order_list.items()[2].num() - 1)]
                                                 : Value());
  // Mode .T. asks for a report range and .F. only fills the form (range text, no index). Any other
  // mode runs a search that ends in a pick.
  const bool report = r.mode.is_bool() && r.mode.boolean();
  const bool fill_only = r.mode.is_bool() && !r.mode.boolean();
  const std::string title = report ? xb::pl("Określ zakres wydruku.") : "Podaj parametry wyszukiwania.";
  areas->select(area_no);
  // Remembers the caller's area before initial_order changes it, so the caller's own order comes
  // back at the end.
  AreaOrders saved(*a);
  if (r.initial_order > 0) set_order_if_there(*a, r.initial_order);
  // A search with the copy flag works on a second opening of the table
  // (alias TTMMPP, shared), so the caller's area keeps its position and
  // orders; when that open fails it works on the table itself.
  dbf::WorkArea* work = a;
  int copy_no = 0;
  if (r.copy && !report && !fill_only) {
    copy_no = areas->free_area(1);
    if (areas->use(copy_no, a->table()->path(), "TTMMPP", dbf::OpenMode{true, false})) {
      work = areas->area(copy_no);
      // The copy gets the same index files, order and record as the caller's area.
      for (const std::string& f : a->order_files()) dbf::checked("DBSETINDEX", [&] { return work->add_order_file(f); });
      set_order_if_there(*work, a->order_number());
      dbf::checked("DBGOTO", [&] { return work->go_to(a->recno()); });
      areas->select(copy_no);
      // Redirects expressions that name the caller's alias to the copy. Each text is uppercased
      // first so the alias matches whatever its case, and the whole expression ends up uppercased.
      const std::string prefix = xb::pl_upper(a->alias()) + "->";
      for (SearchField& d : descs) {
        d.expr = xb::strtran(xb::pl_upper(d.expr), prefix, "TTMMPP->");
        d.cond_expr = xb::strtran(xb::pl_upper(d.cond_expr), prefix, "TTMMPP->");
      }
    } else {
      copy_no = 0;
    }
  }
  // Puts the working area back after each attempt, which also drops the temporary order.
  AreaOrders work_saved(*work);
  bool done = false;
  uint32_t chosen = 0;
  std::string temp_file;
  // The form runs again after a failed build, after an empty result, or after a browse left
  // without a pick. Esc ends the loop with done still false.
  while (!done) {
    if (!run_form(r, title, order_value)) break;
    std::vector<Value> typed;
    std::vector<char> types;
    for (size_t i = 0; i < gets.size(); ++i) {
      typed.push_back(typed_value(*gets[i]));
      // Each field's key type is read under its own order, for as_key.
      types.push_back(key_type(*work, descs[i].order));
    }
    SearchPlan plan = plan_search(descs, typed, types);
    // The before block receives the fields array after planning and before any index is built.
    if (r.before) {
      Value args[1] = {r.fields};
      r.before->call(xb::Args(args, 1));
    }
    if (range) *range = range_description(descs, typed);
    if (fill_only) {
      done = true;
      break;
    }
    SearchResult found = build_search_index(*work, plan, chosen_key(r, *order_value), r.extra_for);
    if (found.index_file.empty()) {
      work_saved.restore();
      // In report mode a fixed message replaces found.error.
      alert(report ? xb::pl("Aby wykonać zestawienie konieczne jest zakończenie innego wydruku.") : found.error);
      continue;
    }
    // A report keeps the temporary order controlling and does not remove its file; the area is not
    // restored.
    if (report) {
      temp_file = found.index_file;
      done = true;
      break;
    }
    if (found.count == 0) {
      work_saved.restore();
      (void)plat::fs().remove(found.index_file);  // a scratch index that stays only takes room
      alert(xb::pl("Brak rekordów spełniających warunki."));
      continue;
    }
    if (found.count == 1) {
      // A single match is taken without a browse.
      chosen = found.first;
    } else {
      BrowseRect rect{r.top, r.left, r.bottom, r.right};
      // Without a given rectangle, the browse is sized for at most 17 rows, and fewer for small
      // tables.
      if (r.top < 0) rect = UST_WSP({60}, std::min<long>(long(work->reccount()), 17));
      const Value columns =
          plan.chosen >= 0 ? columns_led_by(r.columns, descs[size_t(plan.chosen)].expr) : r.columns;
      // ZEVABROWSE returns the record number picked, or 0 when the browse is left.
      chosen = uint32_t(ZEVABROWSE(rect, columns, TableStart{}, Value(xb::pl("Wybierz pozycję"))));
    }
    // restore() moves back to the remembered record, so the pick is applied later to the caller's
    // area. The copy opens the same table, so its record numbers hold there.
    work_saved.restore();
    (void)plat::fs().remove(found.index_file);  // a scratch index that stays only takes room
    done = chosen != 0;
  }
  // Closing the copy also discards its orders.
  if (copy_no) dbf::checked("DBCLOSEAREA", [&] { return areas->close(copy_no); });
  areas->select(area_no);
  // A search restores the caller's orders and record, then goes to the pick. When only filling the
  // form, it goes to the top instead.
  if (!report) {
    saved.restore();
    if (fill_only) dbf::checked("DBGOTOP", [&] { return a->go_top(); });
    else if (chosen) dbf::checked("DBGOTO", [&] { return a->go_to(chosen); });
  } else if (done) {
    dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  }
  areas->select(start_area);
  return done;
}


namespace {

// The browse of MYZEVABROWSE taking the value of column `value_column`.
bool browse_for_field(con::GetField& g, BrowseRect rect, const Value& columns, int order, size_t value_column) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || !areas->selected_area().in_use()) return false;
  dbf::WorkArea& a = areas->selected_area();
  // assign moves the edit buffer into the variable before browsing; reset reloads the buffer from
  // the new value afterwards.
  if (g.has_focus()) g.assign();
  const int old_order = a.order_number();
  TableStart start;
  if (order > 0) {
    set_order_if_there(a, order);
    // Under the given order, the field's trimmed text is the start key of the browse.
    const std::string typed(xb::alltrim(g.buffer()));
    if (!typed.empty()) start.start_key = Value(typed);
  }
  if (rect.top < 0) rect = UST_WSP({60}, std::min<long>(long(a.reccount()), 17));
  const long chosen = ZEVABROWSE(rect, columns, start, Value());
  bool taken = false;
  if (chosen > 0) {
    dbf::checked("DBGOTO", [&] { return a.go_to(uint32_t(chosen)); });
    // The value comes from the expression of column value_column, evaluated on the record picked.
    Value v = column_value(nth(nth(columns, value_column), 2));
    // A date picture turns a non-date result into a date through CTOD.
    if (!v.is_date() && g.picture().find('D') != std::string::npos) v = Value(xb::ctod(v.str_or()));
    g.var_put(v);
    if (g.has_focus()) g.reset();
    taken = true;
  }
  // The order is put back, but the record stays on the pick.
  set_order_if_there(a, old_order);
  return taken;
}

}  // namespace

bool MYZEVABROWSE(con::GetField& g, int top, int left, int bottom, int right, const Value& columns, int order) {
  xb::RoutineFrame frame("MYZEVABROWSE");
  // With an order the first column supplies the value; otherwise the second does.
  return browse_for_field(g, BrowseRect{top, left, bottom, right}, columns, order, order > 0 ? 1 : 2);
}

int BROW_DLUGOSC(std::string_view heading, const Value& expression, std::string_view picture) {
  // Takes whichever is longer, the heading or the value of the current record as rendered. Heading
  // "Nr" with value "12345" gives 5.
  return std::max(int(heading.size()), int(column_text(column_value(expression), picture).size()));
}

// Widths are measured once, on the current record, and frozen into the block. The header and every
// line use those widths with single blanks between columns, so the columns line up.
void TWORZDEF(const Value& columns, Value* block, std::string* header) {
  std::vector<std::pair<Value, std::string>> parts;  // expression, picture
  std::vector<int> widths;
  std::string head;
  if (columns.is_array())
    for (const Value& c : columns.items()) {
      const std::string heading = nth(c, 1).str_or();
      const int w = BROW_DLUGOSC(heading, nth(c, 2), nth(c, 3).str_or());
      parts.emplace_back(nth(c, 2), nth(c, 3).str_or());
      widths.push_back(w);
      head += (head.empty() ? "" : " ") + xb::padr(heading, w);
    }
  if (header) *header = head;
  if (block)
    *block = Value(xb::make_block([parts, widths](xb::Args) {
      std::string line;
      for (size_t i = 0; i < parts.size(); ++i)
        line += (i ? " " : "") + xb::padr(column_text(column_value(parts[i].first), parts[i].second), widths[i]);
      return Value(line);
    }));
}

// Moves the column whose expression matches to the front and sets its fourth element to .T. With
// no match or no expression, `columns` comes back as given.
Value columns_led_by(const Value& columns, std::string_view expr) {
  if (!columns.is_array() || expr.empty()) return columns;
  const std::string want = xb::pl_upper(xb::alltrim(expr));
  std::vector<Value> items = columns.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const Value& e = nth(items[i], 2);
    if (!e.is_str() || xb::pl_upper(xb::alltrim(e.str())) != want) continue;
    Value lead = items[i];
    // Short columns are padded to four elements so that element 4 can be set.
    if (lead.items().size() < 4) lead.items().resize(4);
    lead.items()[3] = Value(true);
    items.erase(items.begin() + long(i));
    items.insert(items.begin(), lead);
    return Value::array(std::move(items));
  }
  return columns;
}

namespace {
// Top, left, bottom, right from argument `first` on (-1: computed).
void read_rect(xb::Args a, size_t first, SearchRequest& q) {
  q.top = internal::int_arg(a, first, -1);
  q.left = internal::int_arg(a, first + 1, -1);
  q.bottom = internal::int_arg(a, first + 2, -1);
  q.right = internal::int_arg(a, first + 3, -1);
}
}  // namespace

void register_search_form() {
  namespace rr = xb::routines;
  using internal::int_arg;
  using internal::str_arg;
  // As in matches, the text is trimmed before matching.
  rr::define("MYLIKE", [](xb::Args a) { return Value(MYLIKE(str_arg(a, 0), std::string(xb::alltrim(str_arg(a, 1))))); });
  rr::define("MAXWORKAREA", [](xb::Args) { return Value(MAXWORKAREA()); });
  rr::define("MYZEVABROWSE", [](xb::Args a) {
    bool taken = false;
    if (xb::arg(a, 0).is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(xb::arg(a, 0).object()))
        taken = MYZEVABROWSE(*g, int_arg(a, 1, -1), int_arg(a, 2, -1), int_arg(a, 3, -1), int_arg(a, 4, -1),
                             xb::arg(a, 5), int_arg(a, 6, 0));
    return Value(taken);
  });
  rr::define("BROW_DLUGOSC",
             [](xb::Args a) { return Value(BROW_DLUGOSC(str_arg(a, 0), xb::arg(a, 1), str_arg(a, 2))); });
  rr::define("TWORZDEF", [](xb::Args a) {
    Value block;
    std::string header;
    TWORZDEF(xb::arg(a, 0), &block, &header);
    internal::set_ref(a, 1, block);
    internal::set_ref(a, 2, Value(header));
    return Value();
  });
  rr::define("DOCRTINDEX", [](xb::Args a) {
    return Value(tables::CRTINDEX(tables::IndexRequest(str_arg(a, 0), str_arg(a, 1), str_arg(a, 2), str_arg(a, 3))));
  });
  rr::define("CRTTMPIND", [](xb::Args a) { return Value(CRTTMPIND(str_arg(a, 0), str_arg(a, 1), str_arg(a, 2))); });
  // Shared by STD_SZUKAJ and STD_ZAKRES. The order argument {labels, values, order keys, default}
  // is split into the drop-down list {labels, values, default} and the keys.
  auto request = [](xb::Args a, size_t area_at) {
    SearchRequest q;
    q.fields = xb::arg(a, 0);
    q.descriptions = xb::arg(a, 1);
    q.columns = xb::arg(a, 3);
    q.hint = internal::bool_arg(a, 4);
    read_rect(a, 5, q);
    q.area = int_arg(a, area_at, 0);
    // {labels, values, order keys, default}
    const Value& o = xb::arg(a, 2);
    if (o.is_array() && o.items().size() >= 3) {
      q.order_list = Value::array({o.items()[0], o.items()[1], o.items().size() > 3 ? o.items()[3] : Value()});
      q.order_keys = o.items()[2];
    }
    return q;
  };
  rr::define("STD_SZUKAJ", [request](xb::Args a) {
    SearchRequest q = request(a, 9);
    // STD_SZUKAJ runs in fill-only mode: the form and the range text, with no index and no pick.
    q.mode = Value(false);
    q.extra_for = str_arg(a, 10);
    return Value(SZUKAJ_OG(q));
  });
  rr::define("STD_ZAKRES", [request](xb::Args a) {
    SearchRequest q = request(a, 9);
    q.mode = Value(true);
    // Argument 10 receives the range text, so the extra FOR text comes from argument 11.
    q.extra_for = str_arg(a, 11);
    std::vector<std::string> lines;
    const bool ok = SZUKAJ_OG(q, &lines);
    // A single line is handed back as text, several lines as an array.
    if (lines.size() == 1) internal::set_ref(a, 10, Value(lines[0]));
    else {
      Value arr = Value::array();
      for (const std::string& l : lines) arr.items().push_back(Value(l));
      internal::set_ref(a, 10, arr);
    }
    return Value(ok);
  });
  rr::define("SZUKAJ_OG", [](xb::Args a) {
    SearchRequest q;
    q.fields = xb::arg(a, 0);
    q.descriptions = xb::arg(a, 1);
    q.order_list = xb::arg(a, 2);
    q.order_keys = xb::arg(a, 3);
    q.columns = xb::arg(a, 4);
    q.hint = internal::bool_arg(a, 5);
    q.mode = xb::arg(a, 6);
    read_rect(a, 7, q);
    q.area = int_arg(a, 11, 0);
    q.extra_for = str_arg(a, 13);
    if (xb::arg(a, 14).is_block()) q.before = xb::arg(a, 14).block();
    q.initial_order = int_arg(a, 15, 0);
    q.copy = internal::bool_arg(a, 16);
    std::vector<std::string> lines;
    const bool ok = SZUKAJ_OG(q, &lines);
    std::string joined;
    // The range lines are joined with no separator into argument 12.
    for (const std::string& l : lines) joined += l;
    internal::set_ref(a, 12, Value(joined));
    return Value(ok);
  });
}

}  // namespace ui
