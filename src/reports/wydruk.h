// WYDRUK: the destination menu every report goes through, and WYDRUK0, one
// print run for the paper-like destinations.
//
// The menu offers, by the variables the caller declared (czy_ekr,
// czy_druk, czy_zb, czy_xml, czy_excel, czy_prn): "Ekran", "Drukarka",
// "Zbiór", "Zbiór XML", "Zbiór CSV", "Excel", "Drukarki...",
// "Dostosowanie...", the caller's export and "Obsługa zbiorów wydrukowych"
// (only while a *.PRN file exists in the current folder).  It runs the
// chosen destination and comes back until Esc; area, order, filter and
// record are put back whatever happened.
//
// Report key: the text naming the report for the per-report printer: the
// caller's own key, stable whatever the call path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace rpt {

struct MenuEntry {
  int code;
  std::string label;  // CP852
};
// The menu entries on offer now (the caller's variables and files decide).
std::vector<MenuEntry> destination_entries(const xb::Value& export_label, bool has_export);

// WYDRUK (export block, export label, report key, preset by reference).
bool WYDRUK(const xb::Value& export_block, const xb::Value& export_label, std::string_view report_key,
            xb::Value* preset = nullptr);
void WYDRUK0(std::string_view document);

// KTOREIND: without restore saves the area, order and index list; with
// restore puts a saved state back, forgets it and removes "TMPfhs.NTX".
void KTOREIND(bool restore);

// The work-area state WYDRUK keeps around its menu.
struct AreaState {
  int area = 0, order = 0;
  std::string filter;
  uint32_t recno = 0;
  bool eof = false;
};
AreaState save_area_state();
void restore_area_state(const AreaState& s);
// Sets a filter text on the selected area (empty clears it); false when
// the text does not compile.
bool set_filter_text(const std::string& text);

void register_wydruk();

}  // namespace rpt
