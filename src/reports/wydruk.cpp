/*
 * Runs a report through the destination menu and keeps the selected work area as it was. WYDRUK
 * saves the area's state and the screen, then loops: it offers destinations (or takes one from a
 * preset), sends printer and file output through WYDRUK0 and the other choices to routines called
 * by name, and after each pass restores screen, indexes and printer defaults. WYDRUK0 sets the
 * private variables the report reads, goes to the top record, calls STARTWYDR, then CZYM_DRUK or
 * WYDRUKUJ, then ENDWYDR. KTOREIND saves the selected area's index files on one call and reopens
 * them on a later restoring call, sharing one static state.
 */
#include "reports/wydruk.h"

#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "platform/files.h"
#include "reports/preview.h"
#include "reports/print_file.h"
#include "reports/printer.h"
#include "reports/record_loop.h"
#include "ui/alert.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::Value;
namespace mv = xb::memvar;

using xb::routines::call_if_defined;

// Null when no work areas are installed.
dbf::WorkArea* selected() {
  dbf::WorkAreas* a = dbf::WorkAreas::installed();
  return a ? &a->selected_area() : nullptr;
}

// The index files and order of one area, kept between a saving and a restoring KTOREIND call.
struct IndexState {
  bool saved = false;
  int area = 0, order = 0;
  std::vector<std::string> files;
};
IndexState& index_state() {
  static IndexState s;
  return s;
}

// The suffix: ZBS when it is text, else NT when it exists.
std::string suffix_in_use() {
  // A numeric NT is truncated, so 12.7 gives "12".
  const Value* zbs = mv::find("ZBS");
  if (zbs && zbs->is_str()) return zbs->str();
  const Value* nt = mv::find("NT");
  if (nt && nt->is_str()) return nt->str();
  if (nt && nt->is_num()) return std::to_string(long(nt->num()));
  return {};
}

// A block gets the arguments; a text names a routine, called without them; any other value does
// nothing.
void run_routine_or_block(const Value& v, std::vector<Value> args) {
  if (v.is_block()) {
    v.block()->call(xb::Args(args.data(), args.size()));
  } else if (v.is_str()) {
    xb::routines::call(xb::RoutineName::held(v.str()));
  }
}

}  // namespace

// --- area state ---------------------------------------------------------------

bool set_filter_text(const std::string& text) {
  // Returns false with no work areas or when the expression does not compile; an empty text clears
  // the filter.
  dbf::WorkArea* a = selected();
  if (!a) return false;
  if (text.empty()) {
    a->clear_filter();
    return true;
  }
  xb::eval::CompileResult c = xb::eval::compile(text);
  if (!c.ok()) return false;
  a->set_filter(c.expr->as_block(), text);
  return true;
}

// Area 0 (no work areas) makes restore_area_state do nothing.
AreaState save_area_state() {
  AreaState s;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return s;
  s.area = areas->selected();
  dbf::WorkArea& a = areas->selected_area();
  s.order = a.order_number();
  s.filter = a.filter_text();
  s.recno = a.recno();
  s.eof = a.eof();
  return s;
}

// Order and filter are restored before the position, so the record reached is the one that stays.
// A filter is only set again when its text differs.
void restore_area_state(const AreaState& s) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || s.area == 0) return;
  areas->select_number(s.area);
  dbf::WorkArea& a = areas->selected_area();
  if (!a.in_use()) return;
  dbf::checked("ORDSETFOCUS", [&] { return a.set_order(s.order); });
  if (a.filter_text() != s.filter) set_filter_text(s.filter);
  if (s.eof) {
    // End of file is restored by going to the last record and skipping one past it.
    if (dbf::checked("DBGOBOTTOM", [&] { return a.go_bottom(); })) dbf::checked("DBSKIP", [&] { return a.skip(1); });
  } else {
    dbf::checked("DBGOTO", [&] { return a.go_to(s.recno); });
  }
}

// False saves the selected area's index files and order; true restores them, once, and only after
// a save.
void KTOREIND(bool restore) {
  IndexState& st = index_state();
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return;
  if (!restore) {
    dbf::WorkArea& a = areas->selected_area();
    st.saved = true;
    st.area = areas->selected();
    st.order = a.order_number();
    st.files.clear();
    for (int i = 1; i <= a.order_count(); ++i) st.files.push_back(a.order(i)->file_name());
    return;
  }
  if (!st.saved) return;
  areas->select_number(st.area);
  dbf::WorkArea& a = areas->selected_area();
  std::vector<std::string> now;
  for (int i = 1; i <= a.order_count(); ++i) now.push_back(a.order(i)->file_name());
  // Index files are reopened only when the open list differs from the saved one.
  if (now != st.files && a.in_use()) {
    a.clear_orders();
    // An index that does not open again would miss the keys of what is written next.
    for (const std::string& f : st.files) dbf::checked("DBSETINDEX", [&] { return a.add_order_file(f); });
  }
  if (a.in_use()) dbf::checked("ORDSETFOCUS", [&] { return a.set_order(st.order); });
  // Cleared so a second restore does nothing.
  st = IndexState{};
  // The report's scratch index: one that stays is built anew by the next report needing it.
  if (plat::file_exists("TMPfhs.NTX")) (void)plat::erase_file("TMPfhs.NTX");
}

// --- the menu -----------------------------------------------------------------

std::vector<MenuEntry> destination_entries(const Value& export_label, bool has_export) {
  // An entry is hidden whenever a variable of that name exists, whatever its value: czy_druk hides
  // 2, 8 and 11, czy_excel hides 12 and 9.
  auto declared = [](const char* name) { return mv::exists(name); };
  std::vector<MenuEntry> e;
  if (!declared("czy_ekr")) e.push_back({1, "Ekran"});
  if (!declared("czy_druk")) e.push_back({2, "Drukarka"});
  if (!declared("czy_zb")) e.push_back({3, xb::pl("Zbiór")});
  if (!declared("czy_xml")) e.push_back({10, xb::pl("Zbiór XML")});
  if (!declared("czy_excel")) e.push_back({12, xb::pl("Zbiór CSV")});
  if (!declared("czy_excel")) e.push_back({9, "Excel"});
  if (!declared("czy_druk")) e.push_back({8, "Drukarki..."});
  if (!declared("czy_druk")) e.push_back({11, "Dostosowanie..."});
  // The export entry needs an export block; an empty or non-text label shows "Eksport".
  if (has_export)
    e.push_back({7, export_label.is_str() && !export_label.str().empty() ? export_label.str() : "Eksport"});
  // Offered only when some .PRN file is present.
  if (!declared("czy_prn") && plat::file_exists("*.PRN")) e.push_back({5, xb::pl("Obsługa zbiorów wydrukowych")});
  return e;
}

void WYDRUK0(std::string_view document) {
  // The private variables made below belong to this frame; ZBS is assigned, not made private.
  mv::PrivateFrame frame;
  const std::string suffix = suffix_in_use();
  mv::make_private("T") = Value("D");
  mv::make_private("LW") = Value(1);
  mv::make_private("LS") = Value(1);
  mv::make_private("LP") = Value(0);
  mv::make_private("NZ") = Value(suffix);
  mv::assign("ZBS", Value(suffix));
  mv::make_private("TWYB") = Value(" ");
  if (dbf::WorkArea* a = selected(); a && a->in_use()) dbf::checked("DBGOTOP", [&] { return a->go_top(); });
  call_if_defined(xb::rn::STARTWYDR);
  Value* twyb = mv::find("TWYB");
  // STARTWYDR cancels the report by setting TWYB to "R" or ESC; ESC is stored as "R", and ENDWYDR
  // is not called.
  if (twyb && twyb->is_str() && (twyb->str() == "R" || twyb->str() == "\x1B")) {
    *twyb = Value("R");
    return;
  }
  const Value* how = mv::find("CZYM_DRUK");
  if (how && (how->is_block() || how->is_str()))
    run_routine_or_block(*how, {Value(std::string(document))});
  else
    WYDRUKUJ(Value(), document);
  call_if_defined(xb::rn::ENDWYDR);
}

// Returns false only when the first menu is dismissed; dismissing it later still gives true. The
// printer-chosen flag holds across passes.
bool WYDRUK(const Value& export_block, const Value& export_label, std::string_view report_key, Value* preset) {
  const AreaState area = save_area_state();
  const Value screen = ui::SSCREEN();
  const std::string key(report_key);
  const Value key_value(key);
  int last_code = 0;
  bool chosen = false;
  bool first = true;
  bool answer = true;
  while (true) {
    // Remembered on each pass so the file destination can put the print target and item 1 back.
    const std::string remembered_target = print_target();
    const Value remembered_item1 = PRNCONFGET(1);
    if (call_if_defined("WINPRNGETFROMRAP", {key_value}).bool_or(false)) chosen = true;
    std::vector<MenuEntry> entries = destination_entries(export_label, export_block.is_block());
    int code = 0;
    bool from_preset = false;
    // A preset {code, printer} is used only for codes 2, 10 and 12 and only when that entry is
    // offered.
    if (preset && preset->is_array() && !preset->items().empty() && preset->items()[0].is_num()) {
      int want = int(preset->items()[0].num());
      bool offered = false;
      for (const MenuEntry& m : entries) offered = offered || m.code == want;
      if (offered && (want == 2 || want == 10 || want == 12)) {
        code = want;
        from_preset = true;
        if (want == 2 && preset->items().size() > 1 &&
            call_if_defined("PRNSSETPRN", {preset->items()[1]}).bool_or(false))
          chosen = true;
      }
    }
    if (!from_preset) {
      std::vector<std::string> labels;
      int start = 0;
      for (size_t i = 0; i < entries.size(); ++i) {
        labels.push_back(entries[i].label);
        // The menu opens on the entry chosen in the previous pass (1-based; 0 when none).
        if (entries[i].code == last_code) start = int(i) + 1;
      }
      int pick = ui::alert(PRNCONFGET(1).str_or(), labels, start);
      if (pick <= 0 || pick > int(entries.size())) {
        if (first) answer = false;
        break;
      }
      code = entries[size_t(pick - 1)].code;
    }
    first = false;
    last_code = code;
    switch (code) {
      case 2:
        // Without a chosen printer, PRNSCHOICE must pick one first or nothing is printed.
        if (!chosen && call_if_defined("PRNSCHOICE").num_or(0) <= 0) break;
        if (call_if_defined("WININITPRN").bool_or(false)) {
          // The printer is released however the report ends (an error
          // inside it too), so its document is always ended.
          struct Release {
            ~Release() { call_if_defined("WINENDPRN"); }
          } release;
          PRNCONFSET(17, Value(true));
          WYDRUK0(key);
        }
        break;
      case 8:
        if (call_if_defined("WINCHOICEPRNPROPERTY").num_or(0) > 0) chosen = true;
        break;
      case 3:
        if (PRNSETOUTFILE()) {
          WYDRUK0(key);
          PRNCONFSET(1, remembered_item1);
          restore_print_target(remembered_target);
        }
        break;
      case 1: EKRAN0(); break;
      case 5: call_if_defined("PRNVIEWPRN", {Value("*.PRN")}); break;
      case 7: export_block.block()->call({}); break;
      case 9: call_if_defined("PRNTOEXCEL", {key_value}); break;
      case 10: call_if_defined("PRNTOXML", {key_value}); break;
      case 12: call_if_defined("PRNTOCSV", {key_value}); break;
      case 14: call_if_defined("PRNTOPDF", {key_value}); break;
      case 11:
        if (call_if_defined("WINPRNSETTORAP", {key_value}).bool_or(false)) chosen = true;
        break;
      default: break;
    }
    // With a preset the loop ends after one pass, writing back the code and the printer number (0
    // when not numeric); the per-pass restore below is then skipped and only the final steps run.
    if (preset && (code == 2 || code == 10 || code == 12 || code == 13)) {
      *preset = Value::array({Value(code), call_if_defined(xb::rn::PRNSNUMBER).is_num() ? call_if_defined(xb::rn::PRNSNUMBER)
                                                                                      : Value(0)});
      break;
    }
    ui::RSCREEN(screen);
    KTOREIND(true);
    PRNCONFSET(17, Value(false));
    // After choosing a printer or its settings the defaults are not reloaded, so that choice holds
    // in the next pass.
    if (code != 8 && code != 11) PRNSGETDEFAULT();
  }
  // Runs however the loop ended: defaults, an empty filter given to JAKIFILTR, the saved screen
  // and the saved area.
  PRNSGETDEFAULT();
  call_if_defined(xb::rn::JAKIFILTR, {Value("")});
  ui::RSCREEN(screen);
  restore_area_state(area);
  return answer;
}

void register_wydruk() {
  namespace r = xb::routines;
  r::define("WYDRUK", [](xb::Args a) {
    // A fourth argument is the preset and is updated in place.
    Value* preset = a.size() > 3 ? &a[3] : nullptr;
    return Value(WYDRUK(xb::arg(a, 0), xb::arg(a, 1), xb::arg(a, 2).str_or(), preset));
  });
  r::define("WYDRUK0", [](xb::Args a) {
    WYDRUK0(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("KTOREIND", [](xb::Args a) {
    // Any argument restores; no argument saves.
    KTOREIND(!a.empty());
    return Value();
  });
}

}  // namespace rpt
