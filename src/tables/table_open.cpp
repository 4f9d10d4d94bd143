/*
 * Opens and closes catalogue tables in work areas. ZEVAOPEN and ZEVAOPENALL look each number up
 * with ZEVAFILE, complete the descriptor with ZEVAPREPARE and hand it to DBFOPEN or DBFOPENALL.
 * The close functions go around the run-long areas 1, 3 and 500. ZEVACLOSE puts back the selection
 * it found, so callers may close a table without losing their own area.
 */
#include "tables/table_open.h"

#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "frame/run_log.h"
#include "platform/paths.h"
#include "tables/alias_dict.h"
#include "tables/areas.h"
#include "tables/dbfopen.h"
#include "tables/table_services.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"

namespace tables {

bool is_run_long_area(int area) {
  return area == kHelpArea || area == kUserArea || area == kLockRegisterArea;
}

bool ZEVAOPEN(int number, std::string_view alias, std::string_view mode, const FileOverride* files,
              std::string_view folder) {
  BottomRow bottom;
  std::optional<TableDesc> d = ZEVAFILE(number);
  // An unknown number still goes through DBFOPEN, with an empty value in place of a descriptor.
  if (!d) return DBFOPEN(xb::Value(), mode);
  ZEVAPREPARE(*d, alias, files, folder);
  return DBFOPEN(*d, mode);
}

bool ZEVAOPENALL(const std::vector<int>& numbers, std::string_view mode, std::string_view folder) {
  // The mode letters are kept and O is added after them, e.g. "E" becomes "EO".
  std::string m = std::string(mode) + "O";
  std::vector<TableDesc> list;
  size_t handles = 0;
  for (int no : numbers) {
    std::optional<TableDesc> d = ZEVAFILE(no);
    if (!d) continue;
    ZEVAPREPARE(*d, {}, nullptr, folder);
    // Handles are counted as two per table plus one per index file, so a table with three indexes
    // needs five.
    handles += 2 + d->indexes.size();
    list.push_back(std::move(*d));
  }
  if (list.empty()) return false;
  if (!CAN_OPEN(int(handles))) {
    dbf::WorkAreas& wa = work_areas();
    // A listed table is matched by its catalogue number, taken as its work area, so its own area
    // is never closed here.
    for (int a = 4; a <= kLastCatalogueNumber; ++a) {
      if (is_run_long_area(a)) continue;
      bool listed = false;
      for (const TableDesc& d : list) listed = listed || d.number == a;
      if (!listed) dbf::checked("DBCLOSEAREA", [&] { return wa.close(a); });
    }
  }
  // The loop ends only on a successful open, or when the user chooses anything but the first
  // button.
  for (;;) {
    if (DBFOPENALL(list, m)) return true;
    int a = alert(xb::pl("Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?"), {"Tak", "Nie"});
    if (a != 1) return false;
  }
}

namespace {

// ZEVACLOSE runs in destructors too (a scope closing the table it opened),
// where nothing may be raised: a close that fails (records or keys that did
// not reach the files) is noted in the run log with the table's name.
void close_noted(dbf::WorkAreas& wa, int area) {
  const dbf::WorkArea* a = wa.area(area);
  const std::string table = a && a->in_use() ? plat::program_form(a->table()->path()) : std::string();
  if (const dbf::Status s = wa.close(area); !s)
    frame::log_note(xb::pl("Nie zamknięto poprawnie zbioru ") + table + ": " + s.to_string());
}

}  // namespace

void ZEVACLOSE(const TableRef& ref) {
  dbf::WorkAreas& wa = work_areas();
  int selected = wa.selected();
  if (const int* no = std::get_if<int>(&ref)) {
    int area = *no;
    // In the alias-dictionary mode the number's entry is removed from the dictionary and its
    // recorded area is closed; otherwise the number itself is the area.
    if (GETOPENMODE() && SELDICTSCAN(*no) != 0) {
      area = SELDICTREMOVE(*no)->area;
    }
    if (wa.area(area) != nullptr && wa.area(area)->in_use()) close_noted(wa, area);
  } else if (int area = wa.find_alias(std::get<std::string>(ref)); area != 0) {
    close_noted(wa, area);
  }
  wa.select(selected);
}

void ZEVACLOSEALL(const std::vector<TableRef>& refs) {
  for (const TableRef& r : refs) ZEVACLOSE(r);
}

void DBCLOSEANY() {
  dbf::WorkAreas& wa = work_areas();
  for (int a = 1; a <= 512; ++a)
    if (!is_run_long_area(a) && wa.area(a)->in_use()) dbf::checked("DBCLOSEAREA", [&] { return wa.close(a); });
  // The dictionary is emptied only after the loop, so its entries never name areas that are still
  // open.
  SELDICTINIT();
}

int FIRSTWORKAREA() {
  dbf::WorkAreas& wa = work_areas();
  // The search starts at 5, so areas 1-4 are never handed out.
  for (int a = 5; a <= 500; ++a)
    if (!wa.area(a)->in_use()) return a;
  return 501;
}

}  // namespace tables
