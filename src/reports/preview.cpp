/*
 * Drives the paged screen preview of the selected work area. Each screen operation moves the
 * record pointer and then redraws or scrolls the rows between the layout's first and last row
 * through the report's ELIN routine, setting the markers in column 79. After drawing, the pointer
 * stands after the last shown record and LW holds how many records were shown; the next move
 * relies on both. PRZEGLADAJ runs the menu that calls these operations, and EKRAN0 prepares the
 * private variables and starts it.
 */
#include "reports/preview.h"

#include <algorithm>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "reports/record_loop.h"
#include "reports/wydruk.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/status_line.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace rpt {
namespace {

using xb::Value;
namespace mv = xb::memvar;

constexpr int kMarkerCol = 79;

using xb::routines::call_if_defined;

// A missing or non-numeric variable gives the default; a number is cut to an int, so 2.9 reads as
// 2.
int var_int(const char* name, int dflt) {
  const Value* v = mv::find(name);
  return v && v->is_num() ? int(v->num()) : dflt;
}

struct Layout {
  int lines, per_screen, first, last;
};
// The four memory variables are read on every call, so a preview routine that changes them takes
// effect at the next move.
Layout layout() { return {var_int("AILL", 1), var_int("AILR", 18), var_int("APOCZ", 5), var_int("DL", 22)}; }

dbf::WorkArea* area() {
  dbf::WorkAreas* a = dbf::WorkAreas::installed();
  return a && a->selected_area().in_use() ? &a->selected_area() : nullptr;
}

// The moves of the viewer: a failure (a damaged index) goes to the error
// handler (dbf::checked); false ends the step where the area stands.
bool step(dbf::WorkArea& a, long n) { return dbf::checked("DBSKIP", [&] { return a.skip(n); }); }
bool to_top(dbf::WorkArea& a) { return dbf::checked("DBGOTOP", [&] { return a.go_top(); }); }
bool to_bottom(dbf::WorkArea& a) { return dbf::checked("DBGOBOTTOM", [&] { return a.go_bottom(); }); }

con::Console& console() { return con::active_console(); }

void marker(int row, bool arrow, uint8_t glyph) {
  con::Console& c = console();
  if (arrow)
    c.write_at(row, kMarkerCol, std::string(1, char(glyph)), ui::color_attr("C_I"));
  else
    c.write_at(row, kMarkerCol, "\xB3");
}

// Records above the current one (the pointer is put back).
bool records_above(dbf::WorkArea& a) {
  // At the first record, the step back leaves the area at bof and the function answers false
  // without stepping forward again.
  if (!step(a, -1) || a.bof()) return false;
  return step(a, 1);
}

void set_top_marker(dbf::WorkArea& a) { marker(layout().first, records_above(a), 0xAE); }
void set_bottom_marker(dbf::WorkArea& a) { marker(layout().last, !a.eof(), 0xAF); }

void print_record(int row) {
  // The routine may change the value in its second argument; whatever it leaves there becomes the
  // shared report value.
  std::vector<Value> args = {Value(row), shared_value()};
  call_report_proc("ELIN", args);
  shared_value() = args[1];
}

void warn(const char* text) { ui::KOMENT(xb::pl(text), std::nullopt, true); }

// The field a one-field dialog asks for, or "" on Esc.
bool ask_text(const std::string& prompt, int width, const char* help, std::string* out) {
  // The blank field is at least one character wide, even for a width of 0, and the dialog counts
  // as confirmed only when its first button answers.
  Value v(std::string(size_t(std::max(width, 1)), ' '));
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(v);
  s.name = "CWART";
  s.picture = "@!";
  s.help = help;
  ui::BGetPtr g = ui::ALERTGET(s);
  std::vector<Value> args = {Value(prompt), Value::array({Value(xb::ObjectPtr(g))})};
  if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) return false;
  *out = std::string(xb::alltrim(v.str_or()));
  return true;
}

// The field the current order's key starts with ("" when none).
std::string search_field(dbf::WorkArea& a) {
  std::string key;
  if (dbf::Order* o = a.controlling()) key = o->key_text();
  // Example: the key "FIELD->NAZWA+STR(NR)" becomes "NAZWA"; a key such as "UPPER(NAZWA)" names no
  // field, so szukaj stops when field_pos finds none.
  key = xb::strtran(xb::strtran(key, "_FIELD->", ""), "FIELD->", "");
  size_t plus = key.find('+');
  if (plus != std::string::npos) key = key.substr(0, plus);
  key = std::string(xb::alltrim(key));
  // With no controlling order, or a key that is only blanks, the search uses the first field.
  if (key.empty()) key = a.field_name(0);
  return key;
}

void szukaj() {
  dbf::WorkArea* a = area();
  if (!a) return;
  // The record number and the eof state are kept so that a failed search can put the pointer back.
  uint32_t remembered = a->recno();
  bool was_eof = a->eof();
  if (mv::exists("szukekr")) {
    call_if_defined(xb::rn::WYDSZUK);
  } else {
    std::string key = search_field(*a);
    int pos = a->field_pos(key);
    if (pos < 0) return;
    std::string typed;
    if (!ask_text(xb::pl("Podaj wartość klucza ") + key, a->field(pos)->def.len, "_WYDRSZUK", &typed)) return;
    if (!dbf::checked("DBSEEK", [&] { return a->seek(Value(typed), false); })) return;
  }
  // Esc in the search leaves the pointer where the search left it and draws nothing.
  if (console().last_key() == con::K_ESC) return;
  if (a->eof()) {
    ui::KOMENT("Brak rekordu", std::nullopt, true);
    if (was_eof) {
      // A search that started at end of file returns there: to the last record, then one step past
      // it.
      if (to_bottom(*a)) step(*a, 1);
    } else {
      dbf::checked("DBGOTO", [&] { return a->go_to(remembered); });
    }
    return;
  }
  // The found record becomes the first row of the new screen.
  STRONA();
}

// The condition of "Grupa": the first field begins with the typed text
// (the prefix comparison of `=`), the text held as a value.
xb::BlockPtr group_condition(dbf::WorkArea& a, std::string text) {
  dbf::WorkArea* p = &a;
  // The typed text is captured by value, so later input cannot change the condition.
  return xb::make_block([p, text](xb::Args) {
    Value v;
    (void)p->get(0, v);  // a field that cannot be read reads blank: the record is left out
    // A non-text field is compared by its formatted, trimmed text, so a numeric 12 matches a typed
    // "1".
    std::string field = v.is_str() ? v.str() : std::string(xb::alltrim(xb::transform(v, "")));
    return Value(xb::text_equal(field, text, false));
  });
}

// A readable text for the filter shown to the user; the condition itself
// is the block.
std::string group_filter_text(const std::string& field, const std::string& text) {
  // Example: the text O"K cannot sit in double quotes, so it is shown as 'O"K'; a text that
  // contains all three closing marks shows as "field = ?".
  for (auto [open, close] : {std::pair{'"', '"'}, std::pair{'\'', '\''}, std::pair{'[', ']'}})
    if (text.find(close) == std::string::npos) return field + " = " + open + text + close;
  return field + " = ?";
}

void grupa() {
  dbf::WorkArea* a = area();
  if (!a) return;
  if (mv::exists("gr")) {
    call_if_defined(xb::rn::STARTGR);
  } else {
    std::string field = a->field_name(0);
    std::string typed;
    if (!ask_text(xb::pl("Podaj zakres pola ") + field, a->field(0) ? a->field(0)->def.len : 10, "_WYDRZAKR", &typed))
      return;
    // The filter text is only what the user sees; the block chooses the records.
    a->set_filter(group_condition(*a, typed), group_filter_text(field, typed));
    call_if_defined(xb::rn::STARTGR);
  }
  if (console().last_key() == con::K_ESC) return;
  // The screen is drawn only when the area could be moved to its first record.
  if (to_top(*a)) STRONA();
}

}  // namespace

void STRONA() {
  dbf::WorkArea* a = area();
  if (!a) return;
  con::Console& c = console();
  const Layout l = layout();
  con::UpdateBatch batch(c);
  c.clear(l.first, 1, l.last, 78);
  set_top_marker(*a);
  int shown = 0;
  // Each record is drawn lines rows below the previous one; with the defaults, the records fill
  // rows 5 to 22.
  for (; shown < l.per_screen && !a->eof(); ++shown) {
    print_record(l.first + shown * l.lines);
    if (!step(*a, 1)) {
      // A failed step stops after a record that was already drawn, so the count the loop would
      // have added is added here.
      ++shown;
      break;
    }
  }
  // LW tells the later moves how many records the screen shows.
  mv::assign("LW", Value(shown));
  set_bottom_marker(*a);
}

void PRZEPGDN() {
  dbf::WorkArea* a = area();
  if (!a) return;
  if (a->eof()) {
    warn("Koniec zbioru.");
    return;
  }
  // From after the last shown record, one step back lands on that record, so the new screen starts
  // with the last record of the old one.
  if (step(*a, -1)) STRONA();
}

void PRZEPGUP() {
  dbf::WorkArea* a = area();
  if (!a) return;
  const int lw = var_int("LW", 0);
  // Going back LW records reaches the first shown record, and one more reaches the record above
  // it; bof there means the screen already starts at the top.
  if (!step(*a, -lw) || !step(*a, -1)) return;
  if (a->bof()) {
    // The pointer goes forward again before the warning, so it stands after the shown records.
    if (step(*a, lw)) warn("Początek zbioru.");
    return;
  }
  // Example: with 18 per screen, the pointer starts one record above the old first; 16 and then 1
  // more back puts it 18 records above the old first, where the new screen starts.
  if (step(*a, -(layout().per_screen - 1) + 1) && step(*a, -1)) STRONA();
}

void PRZEPOCZ() {
  dbf::WorkArea* a = area();
  if (!a) return;
  if (to_top(*a)) STRONA();
}

void PRZEKON() {
  dbf::WorkArea* a = area();
  if (!a) return;
  // The last page ends with the last record: from the bottom, per_screen - 1 steps back reach the
  // page's first record.
  if (to_bottom(*a) && step(*a, -(layout().per_screen - 1))) STRONA();
}

void PRZEGORA() {
  dbf::WorkArea* a = area();
  if (!a) return;
  con::Console& c = console();
  const Layout l = layout();
  int lw = var_int("LW", 0);
  // Going back LW + 1 from after the last shown record reaches the record above the first shown
  // one.
  if (!step(*a, -(lw + 1))) return;
  if (a->bof()) {
    marker(l.first, false, 0);
    warn("Początek zbioru.");
  } else {
    set_top_marker(*a);
    // The screen moves down by one record's height and the new record takes the first row; LW
    // grows until the screen is full.
    c.scroll(l.first, 1, l.last, 78, -l.lines);
    print_record(l.first);
    lw = std::min(l.per_screen, lw + 1);
    mv::assign("LW", Value(lw));
  }
  // Stepping LW forward puts the pointer back after the records on screen before the bottom marker
  // is set.
  if (step(*a, lw)) set_bottom_marker(*a);
}

void PRZEDOL() {
  dbf::WorkArea* a = area();
  if (!a) return;
  con::Console& c = console();
  const Layout l = layout();
  if (a->eof()) {
    marker(l.last, false, 0);
    warn("Koniec zbioru.");
    return;
  }
  // A record is about to scroll off the top, so the top marker now shows records above.
  marker(l.first, true, 0xAE);
  c.scroll(l.first, 1, l.last, 78, l.lines);
  // The pointer's record, which stood just after the last shown one, fills the freed last slot.
  print_record(l.last + 1 - l.lines);
  if (step(*a, 1)) set_bottom_marker(*a);
}

void PRZEGLADAJ() {
  dbf::WorkArea* a = area();
  if (!a) return;
  con::Console& c = console();
  mv::PrivateFrame frame;
  // The shared value, the filter text and the area number are restored after the menu loop,
  // whatever the called routines did to them.
  Value saved_shared = shared_value();
  const std::string saved_filter = a->filter_text();
  const int work_area = a->number();
  // These privates live in the frame opened above and disappear when PRZEGLADAJ returns.
  mv::make_private("WW_ODST") = Value(1);
  mv::make_private("WW_POCZ") = Value(0);
  mv::make_private("WW_WYB") = Value(1);
  mv::make_private("LW") = Value(0);
  mv::make_private("F2") = Value("");
  for (const char* n : {"KLUCZ0", "HHHH", "RRRR", "GGGG", "G_FIL"}) mv::make_private(n);
  mv::assign("ZN", Value(3));
  c.clear(4, 1, 22, 78);
  {
    std::vector<Value> args = {shared_value()};
    call_report_proc("ENAG", args);
    shared_value() = args[0];
  }
  PRZEPGDN();
  Value labels = Value::array();
  for (const char* l : {"Następny_ekr", "Poprzedni_ekr", "1-szy", "Ostatni", "Szukaj", "Grupa",
                        "Zakończ_przeglądanie"})
    labels.items().push_back(Value(xb::pl(l)));
  mv::make_private("WM_P") = labels;
  const int menu_row = var_int("MW_LINIA", 2);
  auto op = [](void (*f)()) {
    return xb::make_block([f](xb::Args) {
      f();
      return Value();
    });
  };
  int choice = 1;
  while (true) {
    // WSK_KON is set true before each menu; a routine that sets it false makes the menu come back
    // without acting on the pick.
    mv::assign("WSK_KON", Value(true));
    call_if_defined(xb::rn::ZER_DEF_KLAW);
    // While the menu waits, the six keys page the screen; their earlier bindings are saved here
    // and restored as soon as the menu returns.
    con::KeyBindings::Saved saved = c.bindings().save({con::K_PGDN, con::K_PGUP, con::K_DOWN, con::K_UP,
                                                       con::K_HOME, con::K_END});
    c.bindings().bind(con::K_PGDN, op(PRZEPGDN));
    c.bindings().bind(con::K_PGUP, op(PRZEPGUP));
    c.bindings().bind(con::K_DOWN, op(PRZEDOL));
    c.bindings().bind(con::K_UP, op(PRZEGORA));
    c.bindings().bind(con::K_HOME, op(PRZEPOCZ));
    c.bindings().bind(con::K_END, op(PRZEKON));
    int pick = ui::HACHOICE(menu_row, 0, 1, labels, choice, nullptr);
    c.bindings().restore(saved);
    call_if_defined(xb::rn::CZYT_DEF_KLAW);
    const Value* wsk = mv::find("WSK_KON");
    if (wsk && wsk->is_bool() && !wsk->boolean()) continue;
    // Pick 0 and the seventh item leave the loop, so pick - 1 below indexes kLetters only for
    // picks 1 to 6.
    if (pick == 0 || pick == 7) break;
    choice = pick;
    mv::assign("WW_WYB", Value(pick));
    static const char* kLetters[] = {"N", "P", "1", "O", "S", "G"};
    mv::assign("F2", Value(kLetters[pick - 1]));
    switch (pick) {
      case 1: PRZEPGDN(); break;
      case 2: PRZEPGUP(); break;
      case 3: PRZEPOCZ(); break;
      case 4: PRZEKON(); break;
      case 5: szukaj(); break;
      case 6: grupa(); break;
      default: break;
    }
  }
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (areas) {
    areas->select_number(work_area);
    // The old filter is set again only when the text differs, for example after "Grupa" put its
    // own.
    if (areas->selected_area().filter_text() != saved_filter) set_filter_text(saved_filter);
  }
  shared_value() = saved_shared;
}

void EKRAN0() {
  mv::PrivateFrame frame;
  const Value* zbs = mv::find("ZBS");
  const Value* nt = mv::find("NT");
  // Example: with ZBS unset and NT = 3, the suffix is "3"; a text in ZBS takes precedence over NT.
  std::string suffix = zbs && zbs->is_str() ? zbs->str()
                       : nt && nt->is_str() ? nt->str()
                       : nt && nt->is_num() ? std::to_string(long(nt->num()))
                                            : std::string();
  mv::make_private("T") = Value("E");
  mv::make_private("NZ") = Value(suffix);
  mv::assign("ZBS", Value(suffix));
  mv::make_private("TWYB") = Value(" ");
  // Default layout: records on rows 5 to 22, 18 per screen, one row each; STARTWYDR may change
  // these privates.
  mv::make_private("AILL") = Value(1);
  mv::make_private("AILR") = Value(18);
  mv::make_private("APOCZ") = Value(5);
  mv::make_private("DL") = Value(22);
  if (dbf::WorkArea* a = area()) to_top(*a);
  call_if_defined(xb::rn::STARTWYDR);
  Value* twyb = mv::find("TWYB");
  // When STARTWYDR stops the preview through TWYB, both the preview and ENDWYDR are skipped and
  // TWYB is left as "R".
  if (twyb && twyb->is_str() && (twyb->str() == "R" || twyb->str() == "\x1B")) {
    *twyb = Value("R");
    return;
  }
  const Value* how = mv::find("CZYM_PRZEG");
  // CZYM_PRZEG may replace the paged preview with a block or with a routine named by text.
  if (how && how->is_block())
    how->block()->call({});
  else if (how && how->is_str())
    xb::routines::call(xb::RoutineName::held(how->str()));
  else
    PRZEGLADAJ();
  call_if_defined(xb::rn::ENDWYDR);
}

void register_preview() {
  namespace r = xb::routines;
  auto def = [](const char* name, void (*f)()) {
    r::define(name, [f](xb::Args) {
      f();
      return Value();
    });
  };
  def("EKRAN0", EKRAN0);
  def("PRZEGLADAJ", PRZEGLADAJ);
  def("PRZEPGDN", PRZEPGDN);
  def("PRZEPGUP", PRZEPGUP);
  def("PRZEDOL", PRZEDOL);
  def("PRZEGORA", PRZEGORA);
  def("PRZEPOCZ", PRZEPOCZ);
  def("PRZEKON", PRZEKON);
  def("STRONA", STRONA);
  // SPR_GR / SPR_DL: the top / bottom marker of the screen for the records
  // above the current one / from the current one on.
  def("SPR_GR", [] {
    if (dbf::WorkArea* a = area()) set_top_marker(*a);
  });
  def("SPR_DL", [] {
    if (dbf::WorkArea* a = area()) set_bottom_marker(*a);
  });
}

}  // namespace rpt
