/*
 * Checks the journal register RDZIENN against the turnovers. K_SP3 declares the private TDZ and
 * the print variables, then runs PRZEN_DZ, which fills TDZ with rows of display text, sort key and
 * difference. With rows present, it derives a verdict, sorts the rows by key in place and stores
 * print and preview blocks in CZYM_DRUK and CZYM_PRZEG. If OPENOM allows, it runs WYDRUK. DR_TDZ
 * prints TDZ through TDZLINE, carrying the verdict in the report's CARGO for the closing lines.
 */
#include "fk/checks/checks_journal.h"

#include <algorithm>

#include "fk/data/fk_open.h"
#include "fk/data/fk_vars.h"
#include "fk/maintenance/renumber.h"
#include "reports/nprint.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {

namespace {

using xb::Value;

// The heading serves both the screen list, where it follows the verdict after ';', and the print's
// page header.
const char kHeading[] = "Dziennik Mc   Obroty z OBRROCZ+OBRMC  Obroty z RDZIENN  Różnica";

// Element `i` (0-based) of a row as text.
std::string row_text(const Value& row, size_t i) {
  return row.is_array() && i < row.items().size() ? row.items()[i].str_or() : std::string();
}

bool zero_difference(const Value& row) {
  // The difference is read with 2 decimals; missing or unparseable text counts as no difference.
  const std::optional<xb::Amount> d = xb::Amount::parse(row_text(row, 2), 2);
  return !d || d->is_zero();
}

// Always yields an array: a missing TDZ gives a static empty array, cleared on each call, and a
// non-array TDZ is replaced by one.
Value& tdz() {
  Value* v = xb::memvar::find("TDZ");
  static Value none;
  if (!v) return none = Value::array();
  if (!v->is_array()) *v = Value::array();
  return *v;
}

}  // namespace

namespace checks {

std::string journal_verdict(const Value& rows) {
  // A non-array value or an empty row list is judged sound.
  const bool sound = !rows.is_array() || std::all_of(rows.items().begin(), rows.items().end(), zero_difference);
  return "Dzienniki " + (sound ? std::string(" poprawne.") : xb::pl("niepoprawne-wykazywane są różnice."));
}

}  // namespace checks

bool K_SP3() {
  xb::RoutineFrame routine("K_SP3");
  xb::memvar::PrivateFrame privates;
  // TDZ starts as an empty array so PRZEN_DZ has rows to append to.
  xb::memvar::make_private("TDZ") = Value::array();
  for (const char* name : {"CZYM_DRUK", "CZYM_PRZEG", "ZBS", "STR"}) xb::memvar::make_private(name);
  xb::memvar::make_private("NT") = Value("");
  const bool result = PRZEN_DZ(year_folder("01_BA1"), false, kRegisterCheck);
  Value& rows = tdz();
  // With no rows there is no verdict, list or print; only PRZEN_DZ's result comes back.
  if (rows.items().empty()) {
    tables::DBCLOSEANY();
    return result;
  }
  const std::string verdict = checks::journal_verdict(rows);
  const std::string heading = verdict + ";" + xb::pl(kHeading);
  // Sorted in place inside TDZ, so a later DR_TDZ prints the rows in this order.
  std::stable_sort(rows.items().begin(), rows.items().end(), [](const Value& a, const Value& b) {
    return xb::pl_compare(row_text(a, 1), row_text(b, 1)) < 0;
  });
  // The start row comes from the last two characters of MEMMM, e.g. text ending "07" gives 7. Zero
  // or non-numeric text becomes 1 below.
  const int start = int(xb::val(xb::right(var_text("MEMMM"), 2)).v);
  Value shown = Value::array();
  for (const Value& r : rows.items()) shown.items().push_back(Value(row_text(r, 0)));
  // assign, not make_private: these variables were already made private above.
  xb::memvar::assign("CZYM_DRUK", Value(xb::BlockPtr(xb::make_block([verdict](xb::Args) {
                       DR_TDZ(verdict, "Wyniki kontroli RDZIENN z OBRMC i OBRROCZ");
                       return Value();
                     }))));
  xb::memvar::assign("CZYM_PRZEG", Value(xb::BlockPtr(xb::make_block([heading, shown, start](xb::Args) {
                       std::vector<Value> a = {Value(heading), shown, Value(), Value(), Value(std::max(start, 1))};
                       xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
                       return Value();
                     }))));
  if (OPENOM()) rpt::WYDRUK(Value(), Value(), "Wyniki kontroli RDZIENN z OBRMC i OBRROCZ");
  tables::DBCLOSEANY();
  return result;
}

// A row prints its display text; the closing call adds a blank line and the verdict, then clears
// the page footer.
void TDZLINE(rpt::NPrint& o, const Value* row) {
  if (row) {
    o.ADDLINE(Value(row_text(*row, 0)));
  } else if (o.BEFORELPAGE()) {
    o.ADDLINE(Value(""));
    o.ADDLINE(o.CARGO());
    o.CLRPFOOTER();
  }
}

void DR_TDZ(const std::string& verdict, const std::string& name) {
  xb::RoutineFrame routine("DR_TDZ");
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([](xb::Args a) {
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    if (o) TDZLINE(*o, a.size() > 1 ? &a[1] : nullptr);
    return Value();
  }));
  // The verdict is put in CARGO before AREXECUTE, so the closing lines can find it.
  p->CARGO() = Value(verdict);
  p->set_name(name);
  p->RHEADER(name, 1);
  p->ADDPHEADER(Value(xb::pl(kHeading)));
  // Reads TDZ through tdz(); called where no TDZ exists, it prints an empty array.
  p->AREXECUTE(tdz());
}

void register_checks_journal() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("K_SP3", [](Args) { return Value(K_SP3()); });
  r::define("DR_TDZ", [](Args a) {
    DR_TDZ(arg(a, 0).str_or(), arg(a, 1).str_or());
    return Value();
  });
  r::define("TDZLINE", [](Args a) {
    // A first argument that is not an NPrint object makes the call do nothing.
    auto o = arg(a, 0).is_object() ? std::dynamic_pointer_cast<rpt::NPrint>(arg(a, 0).object()) : nullptr;
    if (o) TDZLINE(*o, a.size() > 1 ? &a[1] : nullptr);
    return Value();
  });
}

}  // namespace fk
