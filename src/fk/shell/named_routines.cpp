// Routines of the FK modules that the family's modules call by name (a
// field's check, a report's line routine, a step of a check run), each over
// the C++ routine that does the work: the document header of a form
// (POB_NAG), the invoice identifiers of the package (OPENIDFA, SZUKIDEN),
// the framed window with a shadow (OKNO_CIEN), the parameter printout's
// lines (LINE, FORMA_KONTA, ST_KONTR), the parameter screens' checks
// (DWAMIES, OK_NAGL) and the saving of a cost-sheet header set (ZAPIS_NK),
// the cost circle of the document checks (DOD_K, SYG_KON) and the line
// routine of their error report (LINEBLD), and the temporary indexes of the
// turnover tables (IND_OBRMC, IND_OBRROCZ).
#include "fk/shell/named_routines.h"

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "dbf/driver.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_lookups.h"
#include "fk/posting/document_checks.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/posting/invoice_ids.h"
#include "fk/settings/parameter_screens.h"
#include "fk/settings/parameters.h"
#include "reports/nprint.h"
#include "ui/status_line.h"
#include "xbase/amount.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// The frame characters of OKNO_CIEN: single for style 1, else double.
constexpr const char* kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
constexpr const char* kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";

// The screen under a window, kept for the caller.
struct SavedScreen : xb::Object {
  con::SavedRect rect;
  std::string class_name() const override { return "SAVEDSCREEN"; }
};

int num(Args a, size_t i, int dflt = 0) { return int(arg(a, i).num_or(dflt)); }

void define_parameter_routines() {
  namespace r = xb::routines;
  // POB_NAG(@form, number): the form's rows 7-10 from the document's
  // package header (the form is an array, grown to 10 rows).
  r::define("POB_NAG", [](Args a) {
    std::vector<Value> form = arg(a, 0).is_array() ? arg(a, 0).items() : std::vector<Value>{};
    const bool ok = POB_NAG(form, arg(a, 1).str_or());
    xb::set_ref(a, 0, Value::array(std::move(form)));
    return Value(ok);
  });
  // OKNO_CIEN(title, top, left, bottom, right, style): the framed window
  // with its shadow; answers the screen it covers (an object that keeps it).
  r::define("OKNO_CIEN", [](Args a) {
    con::Console& c = con::active_console();
    const int top = num(a, 1), left = num(a, 2), bottom = num(a, 3), right = num(a, 4);
    auto saved = std::make_shared<SavedScreen>();
    saved->rect = c.save(top, left, bottom + 1, right + 2);
    c.box(top, left, bottom, right, num(a, 5) == 1 ? kSingleFrame : kDoubleFrame);
    const std::string title = arg(a, 0).str_or();
    c.write_at(top + 1, left + (right - left - int(title.size())) / 2, title);
    auto shade = [&c](int row, int col) {
      c.write_at(row, col, std::string(1, char(c.cell(row, col).ch)), con::make_attr(con::kGray, con::kBlack));
    };
    for (int col = left + 2; col <= right + 2; ++col) shade(bottom + 1, col);
    for (int row = top + 1; row <= bottom; ++row)
      for (int col = right + 1; col <= right + 2; ++col) shade(row, col);
    return Value(xb::ObjectPtr(saved));
  });
  // LINE(report, row): the printout's lines before and of parameter row n.
  r::define("LINE", [](Args a) {
    auto o = arg(a, 0).is_object() ? std::dynamic_pointer_cast<rpt::NPrint>(arg(a, 0).object()) : nullptr;
    Value list;
    if (!o || !arg(a, 1).is_num() || !INIC_PAR(list)) return Value();
    for (Value& row : list.items())
      if (row.is_array() && row.items().size() < 3) row.items().resize(3);
    INIC_KOM_PAR(list);
    for (const std::string& l : parameter_row_lines(list, num(a, 1))) o->ADDLINE(Value(l));
    return Value();
  });
  r::define("FORMA_KONTA", [](Args a) {
    const int splits[5] = {num(a, 1), num(a, 2), num(a, 3), num(a, 4), num(a, 5)};
    return Value(FORMA_KONTA(arg(a, 0).str_or("X"), splits));
  });
  r::define("ST_KONTR", [](Args a) {
    const int levels[5] = {num(a, 0), num(a, 1), num(a, 2), num(a, 3), num(a, 4)};
    return Value(ST_KONTR(levels));
  });
  // DWAMIES(field, final): the check box "Dwa miesiące księgowania" (an
  // entry field or its logical value); only the final check may refuse.
  r::define("DWAMIES", [](Args a) {
    if (!arg(a, 1).bool_or(false)) return Value(true);
    const Value& f = arg(a, 0);
    auto field = f.is_object() ? std::dynamic_pointer_cast<con::GetField>(f.object()) : nullptr;
    const bool set = field ? field->value().bool_or(false) : f.bool_or(false);
    return Value(DWAMIES(set, field ? field->changed() : true));
  });
  // OK_NAGL(list, row): a cost-sheet header set's text, compacted in place;
  // refused with the message when a code is not a cost account.
  r::define("OK_NAGL", [](Args a) {
    Value list = arg(a, 0);
    const size_t row = size_t(num(a, 1));
    if (!list.is_array() || row < 1 || row > list.items().size()) return Value(true);
    Value& r = list.items()[row - 1];
    Value& slot = r.is_array() && !r.items().empty() ? r.items()[0] : r;
    std::string text = slot.str_or();
    const std::string e = cost_header_error(&text);
    slot = Value(text);
    if (!e.empty()) message_box(e);
    return Value(e.empty());
  });
  // ZAPIS_NK(codes, number): a header set saved as MEMKNAG<number>.
  r::define("ZAPIS_NK", [](Args a) {
    std::vector<std::string> codes;
    if (arg(a, 0).is_array())
      for (const Value& v : arg(a, 0).items()) codes.push_back(v.str_or());
    return Value(ZAPIS_NK(codes, num(a, 1, 1)));
  });
}

xb::Amount amount_of(Args a, size_t i) { return xb::Amount::round_from(arg(a, i).num_or(0), 2); }

void define_check_routines() {
  namespace r = xb::routines;
  // DOD_K(@s4, @s490, @s56): the selected package row added to the sums.
  r::define("DOD_K", [](Args a) {
    CostCircle c{amount_of(a, 0), amount_of(a, 1), amount_of(a, 2)};
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    if (!areas || !areas->selected_area().in_use()) return Value();
    DOD_K(areas->selected_area(), &c);
    xb::set_ref(a, 0, Value(c.s4.to_double()));
    xb::set_ref(a, 1, Value(c.s490.to_double()));
    xb::set_ref(a, 2, Value(c.s56.to_double()));
    return Value();
  });
  r::define("SYG_KON", [](Args a) {
    const CostCircle c{amount_of(a, 0), amount_of(a, 1), amount_of(a, 2)};
    return Value(SYG_KON(c, arg(a, 3).bool_or(false), arg(a, 4).str_or()));
  });
  // LINEBLD(report, @last document).
  r::define("LINEBLD", [](Args a) {
    auto o = arg(a, 0).is_object() ? std::dynamic_pointer_cast<rpt::NPrint>(arg(a, 0).object()) : nullptr;
    if (!o) return Value();
    std::string last = arg(a, 1).str_or();
    LINEBLD(*o, &last);
    xb::set_ref(a, 1, Value(last));
    return Value();
  });
}

// The key of the temporary index of a turnover table for a run of `mode`.
std::string turnover_key(const std::string& t, bool installation, int mode) {
  const std::string date = "dtos(" + t + "->" + (var_true("MEMDZDAT") ? "DATA_K" : "DATA_DOW") + ")";
  const std::string tail = "+" + t + "->NRDOW";
  const std::string items = "+str(" + t + "->NR_POZ,6)+str(" + t + "->KOL_POZ,4)";
  if (mode == 0) return t + "->DZIENNIK+" + t + "->mm+" + date + tail + (installation ? "" : items);
  return t + "->mm+" + t + "->DZIENNIK+" + date + tail + (installation || mode == 3 ? "" : items);
}

// IND_OBRMC / IND_OBRROCZ (installation, mode): the temporary index of the
// open table in the current folder, which then controls; the table on its
// top record.  False when the table is not open or the index cannot be
// built (the failure is raised as INDEX ON would raise it).
bool index_turnovers(const std::string& alias, const std::string& file, Args a) {
  dbf::WorkArea* w = area_of(alias);
  if (!w) return false;
  ui::KOMENT(xb::pl("Proszę czekać. Indeksowanie zbioru ") + alias + ".", std::nullopt, false, 23, 1);
  dbf::IndexSpec spec;
  spec.file = file;
  spec.key = turnover_key(alias, arg(a, 0).bool_or(false), num(a, 1));
  w->clear_orders();
  const bool ok = dbf::checked("DBCREATEINDEX", [&] { return w->create_order(spec); }) &&
                  dbf::checked("DBGOTOP", [&] { return w->go_top(); });
  ui::KOMENT("", std::nullopt, false, 23, 1);
  return ok;
}

void define_index_routines() {
  namespace r = xb::routines;
  r::define("IND_OBRMC", [](Args a) { return Value(index_turnovers("OBRMC", "OBRM.NTX", a)); });
  r::define("IND_OBRROCZ", [](Args a) { return Value(index_turnovers("OBRROCZ", "OBRR.NTX", a)); });
}

}  // namespace

void register_named_routines() {
  xb::routines::register_once([] {
    register_invoice_ids();
    define_parameter_routines();
    define_check_routines();
    define_index_routines();
  });
}

}  // namespace fk
