/*
 * Builds the work table IDFAK of distinct invoice identifiers from the open package and shows it
 * as a pick list. SZUKIDEN deletes the old IDFAK files and reopens IDFAK through OPENIDFA. It then
 * has fill walk the package in order 0 and append each identifier that a seek on IDFAK does not
 * find. Finally it reads IDFAK top to bottom into the lines offered. CloseIdfak and KeepSelected
 * are declared before the work, so they close IDFAK and restore the selected area on every return.
 * register_invoice_ids exposes both routines, with SZUKIDEN's first argument passed back by
 * reference.
 */
#include "fk/posting/invoice_ids.h"

#include <optional>
#include <vector>

#include "dbf/work_areas.h"
#include "fk/accounts/analytic_segments.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Args;
using xb::Value;

constexpr int kIdfakArea = 503;

// The width of FAKTURA: the package's field, else DL_F.
int identifier_width() {
  // The package's own FAKTURA width wins, so IDFAK's key holds every package identifier whole;
  // DL_F and then 14 serve only when the package is closed or lacks the field.
  if (dbf::WorkArea* p = area_of("PACZKA")) {
    const int pos = p->field_pos("FAKTURA");
    if (pos >= 0 && p->field(pos)) return int(p->field(pos)->def.len);
  }
  const int w = var_int("DL_F");
  return w > 0 ? w : 14;
}

// Closes IDFAK when the look-up ends, whichever way.
struct CloseIdfak {
  ~CloseIdfak() {
    // The alias is looked up when the destructor runs, so an IDFAK that never opened (find_alias
    // not positive) is left alone.
    if (dbf::WorkAreas* w = dbf::WorkAreas::installed())
      if (const int n = w->find_alias("IDFAK"); n > 0) (void)w->close(n);  // a work table: nothing to keep
  }
};

// Every non-empty identifier of the package added to IDFAK once.
bool fill(dbf::WorkArea& package, dbf::WorkArea& ids) {
  KeepPlace place(package);
  if (!order_checked(package, 0)) return false;
  for (bool at = top_checked(package); at && !package.eof(); at = skip_checked(package)) {
    const std::string id = raw_field(package, "FAKTURA");
    if (xb::blank_text(id)) continue;
    // The seek on IDFAK's FAKTURA key decides duplicates: an identifier already found is skipped.
    // Any failed step returns false before the commit.
    if (!dbf::checked("DBSEEK", [&] { return ids.seek(Value(id), false); })) return false;
    if (ids.found()) continue;
    if (!dbf::checked("DBAPPEND", [&] { return ids.append_blank(); }) ||
        !dbf::checked("FIELDPUT", [&] { return ids.put("FAKTURA", Value(id)); }))
      return false;
  }
  return dbf::checked("DBCOMMIT", [&] { return ids.commit(); });
}

}  // namespace

bool OPENIDFA(std::string_view mode) {
  return open_adhoc("IDFAK.DBF", "IDFAK", kIdfakArea, mode, "FIELD->FAKTURA",
                    {{"FAKTURA", 'C', uint16_t(identifier_width()), 0}}, "");
}

std::string SZUKIDEN(std::string& field) {
  if (!var_true("MEMFAK")) return {};
  dbf::WorkArea* package = area_of("PACZKA");
  if (!package) return {};
  KeepSelected keep;
  CloseIdfak close;
  std::vector<std::string> lines;
  {
    ui::KOMENT(xb::pl("Proszę czekać. Zakładanie indeksu roboczego"));
    // Both old files must go before OPENIDFA rebuilds IDFAK; the chain stops at the first failure
    // and SZUKIDEN answers "".
    const bool open = KILL_FILE("IDFAK.DBF") && KILL_FILE("IDFAK.NTX") && OPENIDFA("AIOPX");
    dbf::WorkArea* ids = open ? area_of("IDFAK") : nullptr;
    const bool filled = ids && fill(*package, *ids);
    // The wait message is cleared before the fill result is checked, so it is also cleared when
    // the fill fails.
    ui::KOMENT("");
    if (!filled) return {};
    // Identifiers are copied out here because IDFAK is closed by CloseIdfak once SZUKIDEN returns.
    for (bool at = top_checked(*ids); at && !ids->eof(); at = skip_checked(*ids)) lines.push_back(raw_field(*ids, "FAKTURA"));
  }
  if (lines.empty()) return {};
  std::optional<size_t> chosen = pick_line(6, 25, 55, "Ident.faktury", lines);
  // An empty optional leaves `field` untouched.
  if (!chosen) return {};
  field = lines[*chosen];
  return field;
}

void register_invoice_ids() {
  namespace r = xb::routines;
  r::define("OPENIDFA", [](Args a) { return Value(OPENIDFA(xb::arg(a, 0).str_or())); });
  r::define("SZUKIDEN", [](Args a) {
    std::string f = xb::str_arg(a, 0);
    std::string out = SZUKIDEN(f);
    // The possibly changed `field` is written back into the caller's argument 0.
    xb::set_ref(a, 0, Value(f));
    return Value(out);
  });
}

}  // namespace fk
