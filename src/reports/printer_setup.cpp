// Over 800 lines: the printer record's dialogs (main, dot-matrix, PDF
// emulator), the margin assistant and the test page share the record being
// edited and the dialog pieces at the top; the value lists and the margin
// checks live in printer_choices.cpp and printer_margins.cpp.

#include "reports/printer_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "console/console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_texts.h"
#include "reports/devices/pdf_driver.h"
#include "reports/devices/save_dialog.h"
#include "reports/plain_output.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/record_loop.h"
#include "reports/router.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;
using ui::BGetPtr;


using xb::routines::call_if_defined;

// n is 1-based: item(1) is items()[0] of the current record, with no bounds check, so n must lie
// within the record; records made current go through complete_record, which completes them from
// the defaults.
Value& item(size_t n) { return current_printer().items()[n - 1]; }
// The number held by item n, truncated to int; dflt is the fallback handed to num_or.
int item_int(size_t n, int dflt) { return int(item(n).num_or(dflt)); }
std::string item_str(size_t n) { return item(n).str_or(); }
// Unlike item, this works on any record and checks its size: a non-array or a record shorter than
// n gives an empty string, so list entries that were never completed can be read.
std::string text_of(const Value& r, size_t n) {
  return r.is_array() && r.items().size() >= n ? r.items()[n - 1].str_or() : std::string();
}

// The setup printer object of the dialog being shown.
PrinterObjectPtr& setup_object() {
  // One object shared by the dialogs, WINASSISTRPT's routine and the margin checks;
  // setup_for_record replaces it, and drop_setup_object clears it when the page-printer dialog
  // ends.
  static PrinterObjectPtr p;
  return p;
}

// The position in the defined list of the record being edited (0: the
// dialog is not showing).
int& selected() {
  // 1-based. switch_to, add_printer, delete_printer, save_list and WINPRNSET keep it in step with
  // the list; WINPRNSET resets a value past the list's end to 0.
  static int s = 0;
  return s;
}

// Right-aligned in at least three places: 7 gives "  7", and 1234 widens to four.
std::string num3(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%3d", n);
  return b;
}

// The number is truncated to an int first: 12.7 gives "  12".
std::string num4(double n) {
  char b[16];
  std::snprintf(b, sizeof b, "%4d", int(n));
  return b;
}

// --- dialog pieces ------------------------------------------------------------------

// Every field of the dialog shown again (a choice changed what others show).
void show_all_fields() {
  // Without an active console there is nothing to draw; otherwise every field of the dialog being
  // read is drawn again, so labels computed from the record show its new values.
  if (!con::has_active_console()) return;
  for (const con::GetPtr& g : ui::read_fields()) g->display(con::active_console());
}

// The label is a block evaluated each time the field is drawn, so a label built on a lambda, such
// as the computed page size, follows the record after show_all_fields.
BGetPtr label_line(int row, int col, std::function<std::string()> text) {
  ui::ButtonSpec s;
  s.kind = ui::kStaticText;
  s.row = row;
  s.col = col;
  s.label = Value(xb::BlockPtr(xb::make_block([text](xb::Args) { return Value(text()); })));
  return ui::BUTTONNEW(s);
}

// Fixed text goes through the same block form as a computed label.
BGetPtr label_line(int row, int col, const std::string& text) {
  return label_line(row, col, std::function<std::string()>([text] { return text; }));
}

// The action's return value is dropped. When `when` is given it becomes the button's when block,
// evaluated by the button itself.
BGetPtr push_button(int row, int col, const std::string& label, std::function<void()> action,
                    std::function<bool()> when = {}) {
  ui::ButtonSpec s;
  s.row = row;
  s.col = col;
  s.label = Value(label);
  s.action = xb::make_block([action](xb::Args) {
    action();
    return Value();
  });
  if (when) s.when = xb::make_block([when](xb::Args) { return Value(when()); });
  return ui::BUTTONNEW(s);
}

// A button that ends the dialog with `answer` in `*out`.
BGetPtr closing_button(int row, int col, const std::string& label, int answer, std::shared_ptr<int> out,
                       std::function<bool()> when = {}) {
  // `out` is shared, so the caller reads the answer after the dialog has returned. The answer is
  // stored before the dialog is ended through the button's arguments.
  ui::ButtonSpec s;
  s.row = row;
  s.col = col;
  s.label = Value(label);
  s.action = xb::make_block([answer, out](xb::Args a) {
    *out = answer;
    ui::end_dialog_from_button(a);
    return Value();
  });
  if (when) s.when = xb::make_block([when](xb::Args) { return Value(when()); });
  return ui::BUTTONNEW(s);
}

// A radio button storing `value` in the record's item `n`.
BGetPtr radio(int row, int col, const std::string& prompt, size_t n, int value, std::function<void()> chosen = {}) {
  // The label is recomputed on every draw: "(*)" when item n equals `value`. Every radio on the
  // same item therefore shows at most one mark. The -1 default marks none while the item holds no
  // number.
  ui::ButtonSpec s;
  s.kind = ui::kRadio;
  s.row = row;
  s.col = col;
  s.value = Value(value);
  s.label = Value(xb::BlockPtr(xb::make_block([n, value](xb::Args) {
    return Value(item_int(n, -1) == value ? "(*)" : "( )");
  })));
  // The item is set, then the hook runs (WINPRNSET uses it to set the charset), and every field is
  // redrawn, because the other radios' labels depend on the same item.
  s.action = xb::make_block([n, value, chosen](xb::Args) {
    item(n) = Value(value);
    if (chosen) chosen();
    show_all_fields();
    return Value();
  });
  BGetPtr g = ui::BUTTONNEW(s);
  ui::ext_slot(*g, ui::kPrompt, Value(prompt));
  return g;
}

// A drop-down over `list` bound to the record's item `n`.
BGetPtr item_drop_down(int row, int col, const char* help, const std::string& prompt, const Value& list, size_t n,
                       std::function<bool()> when = {}, std::function<void()> after = {}) {
  // The drop-down edits a copy of item n. The post block writes the copy back, runs `after` and
  // answers true, so leaving the field is never refused.
  auto state = std::make_shared<Value>(item(n));
  BGetPtr g = ui::drop_down(row, col, help, prompt, list, state);
  g->set_post_block(xb::make_block([state, n, after](xb::Args) {
    item(n) = *state;
    if (after) after();
    return Value(true);
  }));
  // As a pre block, `when` decides whether the field can be entered at all.
  if (when) g->set_pre_block(xb::make_block([when](xb::Args) { return Value(when()); }));
  return g;
}

// A check box bound to the record's item `n`.
BGetPtr item_check_box(int row, int col, const char* help, const std::string& prompt, size_t n,
                       std::function<bool()> when = {}) {
  // The state starts as item n read as a logical value; an absent or non-logical item starts
  // unchecked.
  auto state = std::make_shared<Value>(Value(item(n).bool_or(false)));
  xb::BlockPtr w;
  if (when) w = xb::make_block([when](xb::Args) { return Value(when()); });
  BGetPtr g = ui::check_box(row, col, help, prompt, state, w);
  // The box's own action is wrapped: it runs before the copy, so item n receives the state as that
  // action leaves it.
  auto action = ui::ext_slot(*g, ui::kAction);
  ui::ext_slot(*g, ui::kAction, Value(xb::make_block([action, state, n](xb::Args a) {
    if (action.is_block()) action.block()->call(a);
    item(n) = *state;
    return Value();
  })));
  return g;
}

// An entry field over `value` (the caller puts it into the record).
BGetPtr entry(Value& value, int row, int col, const char* name, const std::string& picture, const std::string& prompt,
              const char* help, std::function<bool()> valid = {}, const std::string& descript = {}) {
  // The field is bound by reference to `value`, so the value must outlive the dialog. Callers use
  // locals and copy them into the record in their own take steps.
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(value);
  s.name = name;
  s.picture = picture;
  s.prompt = prompt;
  s.help = help;
  s.descript = descript;
  s.row = row;
  s.col = col;
  if (valid) s.valid = xb::make_block([valid](xb::Args) { return Value(valid()); });
  return ui::ALERTGET(s);
}

// The fields go to MYALERT as an array of objects after the title. A row, when given, is the
// seventh of eight arguments. The answer is MYALERT's number, 0 when it gives none.
int run_form(const std::string& title, const std::vector<BGetPtr>& fields, int row = -1) {
  Value list = Value::array();
  for (const BGetPtr& g : fields) list.items().push_back(Value(xb::ObjectPtr(g)));
  std::vector<Value> args = {Value(title), list};
  if (row >= 0) {
    args.resize(8);
    args[6] = Value(row);
  }
  return int(ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0));
}

// The items a dialog puts back on Esc.
struct Kept {
  // Pairs of item number and the value it held when the Kept was made; restore writes them back in
  // the same order.
  std::vector<std::pair<size_t, Value>> items;
  explicit Kept(std::initializer_list<size_t> ns) {
    for (size_t n : ns) items.emplace_back(n, item(n));
  }
  void restore() const {
    for (const auto& [n, v] : items) item(n) = v;
  }
};

// --- printers of the list ---------------------------------------------------------

bool installed_in_system(const Value& r) {
  // A record counts as installed when its item 1 or item 11 is a device ISPRNDEVICE knows, or when
  // item 1 names a virtual printer.
  return ISPRNDEVICE(text_of(r, 1)) > 0 || ISPRNDEVICE(text_of(r, 11)) > 0 || ISVIRTUAL(text_of(r, 1));
}

// The edited record goes back into the list and printer `pos` becomes
// the current record.
void switch_to(int pos) {
  std::vector<Value>& l = printer_list();
  // An out-of-range position only shows the message; the selection and the current record stay as
  // they were.
  if (pos < 1 || pos > int(l.size())) {
    ui::alert(xb::pl("Brak parametrów drukarki."));
    return;
  }
  // The current record is a copy, so the edits made to it are written back into the list before
  // another record replaces it; without this they would be lost.
  if (selected() >= 1 && selected() <= int(l.size())) l[size_t(selected() - 1)] = current_printer().deep_copy();
  selected() = pos;
  // A completed deep copy, so further edits never touch the list entry until it is written back.
  current_printer() = complete_record(l[size_t(pos - 1)].deep_copy());
  current_printer_name() = text_of(current_printer(), 11);
}

void add_printer() {
  // Candidates are installed names not yet defined by item 1 or item 11. Defined PDF emulators are
  // skipped, but the kPdfEmulator entry is always offered, so any number of emulators can be
  // added. Example: installed {A, B, kPdfEmulator} and list [A] offers {B, kPdfEmulator}.
  std::vector<std::string> free;
  for (const std::string& n : installed_printers()) {
    if (ISPRNPDF(n) && n != kPdfEmulator) continue;
    bool defined = false;
    for (const Value& r : printer_list()) defined = defined || text_of(r, 1) == n || text_of(r, 11) == n;
    if (!defined || n == kPdfEmulator) free.push_back(n);
  }
  if (free.empty()) {
    ui::alert(xb::pl("Brak drukarek do dodania."));
    return;
  }
  Value list = ui::DDARNEW();
  for (size_t i = 0; i < free.size(); ++i) ui::DDARADD(list, Value(free[i]), Value(int(i + 1)));
  auto state = std::make_shared<Value>(Value(1));
  std::vector<BGetPtr> f = {ui::drop_down(0, 0, "", "                         Drukarka: ", list, state)};
  if (!ui::run_ok_cancel_dialog("Nowa drukarka", f, 0, 14)) return;
  // A cancelled choice, or one outside the candidates, adds nothing.
  const int k = int(state->num_or(0));
  if (k < 1 || k > int(free.size())) return;
  Value r;
  current_printer_name().clear();
  if (!WINPRNINITCONFIG(free[size_t(k - 1)], &r)) return;
  std::vector<Value>& l = printer_list();
  // While a record is being edited, the new record takes its list position and the edited one goes
  // to the end. The selection then points at the new record. Example: [A, B] editing A becomes
  // [New, B, A].
  const Value former = current_printer().deep_copy();
  if (selected() >= 1 && selected() <= int(l.size())) {
    l[size_t(selected() - 1)] = r;
    l.push_back(former);
  } else {
    l.push_back(r);
    selected() = int(l.size());
  }
  current_printer() = complete_record(r);
  current_printer_name() = text_of(r, 11);
  // A new PDF emulator's list name joins the installed names, as the installed list ends with the
  // defined emulators.
  if (ISPRNPDF(text_of(r, 1))) installed_printers().push_back(text_of(r, 11));
}

// Deletes the selected printer; false when none is left.
bool delete_printer() {
  std::vector<Value>& l = printer_list();
  // With no record selected nothing is deleted; the answer only tells whether any printer is left.
  if (selected() < 1 || selected() > int(l.size())) return !l.empty();
  // Item 12 is the default mark that WINPRNSET's check box sets. Deleting the default clears the
  // current name and warns.
  if (item(12).bool_or(false)) {
    current_printer_name().clear();
    ui::alert(xb::pl("Usunięto drukarkę domyślną systemu QZ-ZEVA."));
  }
  l.erase(l.begin() + (selected() - 1));
  // After the last deletion the current record becomes a copy of the default printer. The answer
  // false sends WINPRNSET to save_list, which asks about an empty list.
  if (l.empty()) {
    selected() = 0;
    current_printer() = default_printer().deep_copy();
    ui::alert(xb::pl("W systemie brak zdefiniowanych drukarek."));
    return false;
  }
  // The record before the deleted one becomes current, or the new first one when the first was
  // deleted. Example: deleting 2 of 3 selects 1, and deleting 1 also selects 1. The selection is
  // zeroed first, so switch_to does not write the edited record over the one now at its position.
  const int next = std::max(1, selected() - 1);
  selected() = 0;  // the deleted record does not go back
  switch_to(next);
  return true;
}

// Leaving with "Zapisz": 1 saved, 0 shown again (an emptied list given up
// is read again).
int save_list() {
  std::vector<Value>& l = printer_list();
  // When the user keeps an empty list undecided, the stored list is read again and 0 shows the
  // dialog anew. With the selection zeroed, WINPRNSET starts from the first printer.
  if (l.empty()) {
    if (ui::alert(xb::pl("Usunięto wszystkie drukarki. Zatwierdzić zmiany ?"), {"Zatwierdzenie", "Rezygnacja"}) != 1) {
      load_printer_list();
      selected() = 0;
      return 0;
    }
  } else if (selected() >= 1 && selected() <= int(l.size())) {
    // The edited record is put back into the list before saving, since the current record is only
    // a copy.
    l[size_t(selected() - 1)] = current_printer().deep_copy();
  }
  save_printer_list();
  // 0 marks the dialog as no longer showing.
  selected() = 0;
  return 1;
}

// --- configuration dialogs ----------------------------------------------------------

void drop_setup_object() { setup_object() = nullptr; }

// The setup printer object for the current record, made again when its
// paper, orientation or quality differ from the record.
PrinterObject* setup_for_record() {
  // Item 18 is the paper (default 9), item 19 the orientation and item 20 the quality (default
  // 300).
  const PrinterObject::Document want{item_int(18, 9), item(19).bool_or(false), item_int(20, 300)};
  PrinterObjectPtr& p = setup_object();
  if (p) {
    std::optional<PrinterObject::Document> d = p->document();
    // An object whose document cannot be read is also made again.
    if (!d || !(*d == want)) p = nullptr;
  }
  if (!p && printer_factory()) {
    // The factory receives a deep copy with item 22 set to 0, so a device-context object is made
    // whatever the record's type. The driver list is empty.
    Value r = current_printer().deep_copy();
    r.items()[21] = Value(0);
    p = printer_factory()(r, current_printer_name(), {});
    if (p) p->set_document(want);
  }
  // nullptr when no factory is installed or the factory cannot prepare the printer.
  return p.get();
}

PrinterObject::Font record_font() {
  // Item 13 is the face, 14 the charset (default 238), 15 the size (default 14) and 16 the width
  // (default 10).
  return {item_str(13), item_int(14, 238), item_int(15, 14), item_int(16, 10)};
}

// The page size the record's font gives on the setup object: lines, columns.
std::pair<int, int> page_size(PrinterObject& p) {
  // The font and margins are set on the object itself and stay there. A last column of 79 gives 80
  // columns.
  p.set_font(record_font());
  p.set_margins_mm({item(23).num_or(0), item(24).num_or(0), item(25).num_or(0), item(26).num_or(0)});
  return {p.last_row() + 1, p.last_col() + 1};
}

std::vector<std::string> font_list(PrinterObject* p, int charset) {
  // A failed or empty answer shows the message and gives one empty name, so the drop-down still
  // has an entry. Otherwise duplicates are dropped and the first order is kept.
  bool ok = false;
  std::vector<std::string> fonts;
  if (p) fonts = p->fonts(charset, &ok);
  if (!ok || fonts.empty()) {
    ui::alert(xb::pl("Wystąpił problem podczas odczytu dostępnych czcionek."));
    return {""};
  }
  std::vector<std::string> once;
  for (const std::string& f : fonts)
    if (std::find(once.begin(), once.end(), f) == once.end()) once.push_back(f);
  return once;
}

// The font list of a drop-down; the record's own font comes first when
// the printer does not list it (a face the device stands another in for).
Value font_choices(std::vector<std::string> fonts, const std::string& own = {}) {
  // Example: fonts {X, Y} with own Z gives Z, X, Y; with own X the list stays X, Y.
  if (!own.empty() && std::find(fonts.begin(), fonts.end(), own) == fonts.end()) fonts.insert(fonts.begin(), own);
  Value list = ui::DDARNEW();
  for (const std::string& f : fonts) ui::DDARADD(list, Value(f), Value(f));
  return list;
}

bool dot_matrix_dialog(const std::string& name, int row) {
  // These items are put back when the dialog is left with Esc or with a width or length that is
  // refused.
  Kept kept{14, 2, 4, 3, 5, 6};
  const std::vector<std::pair<std::string, std::string>> drivers = driver_choices();
  Value driver_list = ui::DDARNEW();
  for (const auto& [descr, n] : drivers) ui::DDARADD(driver_list, Value(descr), Value(n));
  // Width and length are edited as locals; only take writes them into items 4 and 3.
  Value width(item_int(4, 80)), length(item_int(3, 66));
  // The paper-feed box can be entered only for an installed device; otherwise item 5 is forced on.
  const bool feed_asked = ISPRNDEVICE(item_str(1)) > 0;
  if (!feed_asked) item(5) = Value(true);
  std::vector<BGetPtr> f;
  int r = 0;
  f.push_back(label_line(r++, 0, std::string(67, '-')));
  f.push_back(item_drop_down(r++, 0, "_PRNDRVR", "                     Sterownik: ", driver_list, 2,
                             [&drivers] { return !drivers.empty(); }));
  f.push_back(item_drop_down(r++, 0, "", xb::pl("                 Zestaw znaków: "), dot_charset_choices(), 14));
  f.push_back(entry(width, r++, 0, "nWidth", "999", xb::pl("              Szerokość strony: "), "_PRNWIDTH",
                    [&width] {
                      // A width of 30 or less is refused: 31 passes, 30 does not.
                      if (width.num_or(0) > 30) return true;
                      ui::alert(xb::pl("Szerokość strony musi być większa od 30 znaków."));
                      return false;
                    },
                    xb::pl(" znaków trybu podstawowego")));
  f.push_back(entry(length, r++, 0, "nLength", "99999", xb::pl("                Długość strony: "), "_PRNLENGTH",
                    [&length] {
                      // A length of 5 lines or less is refused.
                      if (length.num_or(0) > 5) return true;
                      ui::alert(xb::pl("Długość strony musi być większa od 5 linii."));
                      return false;
                    },
                    " linii"));
  f.push_back(item_check_box(r++, 0, "_PRNFANFOL", "Automatyczne podawanie papieru: ", 5,
                             [feed_asked] { return feed_asked; }));
  f.push_back(item_check_box(r++, 0, "_PRNEJECT", xb::pl("  Wysunięcie strony po wydruku: "), 6));
  // The test buttons print with the values on the screen.
  auto take = [&] {
    // Fallbacks of 80 columns and 66 lines apply when the entry holds no number.
    item(4) = Value(int(width.num_or(80)));
    item(3) = Value(int(length.num_or(66)));
  };
  // The screen values go into the record before the test, and kept.restore undoes them if the
  // dialog is later cancelled.
  f.push_back(push_button(++r, 0, "Test raportu", [&] { take(); WINTSTRPT(); }));
  f.push_back(push_button(r, 15, "Test formularza", [&] { take(); WINTSTFRM(); }));
  f.push_back(ui::BUTTONOK({}, "", r, 33));
  f.push_back(ui::BUTTONCANCEL({}, "", r, 41));
  // The dialog counts as accepted only when MYALERT answers 1 and the last key was not Esc.
  const bool ok = run_form(xb::pl("Drukarka igłowa: ") + name, f, row) == 1 &&
                  con::active_console().last_key() != con::K_ESC;
  // Both limits are checked again, so a value whose field validation never ran is still refused.
  if (!ok || width.num_or(0) <= 30 || length.num_or(0) <= 5) {
    kept.restore();
    return false;
  }
  take();
  return true;
}

// The rules of the PDF emulator's dialog: as wide as a dialog on an
// 80-column screen can show.
constexpr size_t kPdfRule = 70;

// The font sizes the PDF emulator's page can hold: at 24 points an A4
// page in portrait still has 40 columns and 30 lines; a larger size cuts
// the reports (and the test page) off at the right edge.
constexpr int kPdfSizeMin = 6, kPdfSizeMax = 24;

bool pdf_font_size_allowed(double size) {
  // The range is inclusive: 6 and 24 pass, while 5 and 25 bring the message and false.
  if (size >= kPdfSizeMin && size <= kPdfSizeMax) return true;
  ui::alert(xb::pl("Wielkość czcionki musi mieścić się;w zakresie od ") + std::to_string(kPdfSizeMin) + " do " +
            std::to_string(kPdfSizeMax) + xb::pl(" punktów."));
  return false;
}

bool pdf_dialog(const std::string& name, int row) {
  // Every item the dialog or its tests can change is saved, so that Esc restores it.
  Kept kept{13, 27, 28, 19, 15, 29, 23, 24, 25, 26};
  // 1 when item 13 names a .ttf file. The flag is shared because the radio and gate blocks outlive
  // this frame.
  auto ttf = std::make_shared<int>(item_str(13).find(".ttf") != std::string::npos ? 1 : 0);
  // With built-in fonts the record names the base fonts the drop-downs
  // show and the writer uses (a name that is none, as the default "Courier
  // New CE", stands for Courier), so the test page names them too.
  if (*ttf == 0) {
    const size_t font_items[3] = {13, 27, 28};
    // The three font items become base font names, with pdf_base_font given 0, 1 or 2 for the
    // basic, bold and italic faces.
    for (size_t i = 0; i < 3; ++i) item(font_items[i]) = Value(pdf_base_font(item_str(font_items[i]), int(i)));
  }
  // The folder is padded to 64 for the entry; take trims it again.
  Value size(item_int(15, 10)), folder(xb::padr(item_str(29), 64));
  Value margins[4] = {Value(item_int(23, 0)), Value(item_int(24, 0)), Value(item_int(25, 0)), Value(item_int(26, 0))};
  std::vector<BGetPtr> f;
  int r = 0;
  // These radios switch the local flag, not a record item. The first sits at column 0 and the
  // second at column 30.
  auto builtin_radio = [&](int value, const char* label) {
    ui::ButtonSpec s;
    s.kind = ui::kRadio;
    s.row = r;
    s.col = value == 0 ? 0 : 30;
    s.label = Value(xb::BlockPtr(xb::make_block([ttf, value, label](xb::Args) {
      return Value(std::string(*ttf == value ? "(*) " : "( ) ") + label);
    })));
    s.action = xb::make_block([ttf, value](xb::Args) {
      *ttf = value;
      return Value();
    });
    return ui::BUTTONNEW(s);
  };
  f.push_back(builtin_radio(0, "Czcionki wbudowane"));
  f.push_back(builtin_radio(1, "Czcionki z pliku ttf"));
  f.push_back(label_line(++r, 0, std::string(kPdfRule, '-')));
  f.push_back(label_line(++r, 0, "Czcionki wbudowane"));
  auto builtin = [ttf] { return *ttf == 0; };
  auto from_file = [ttf] { return *ttf == 1; };
  const char* prompts[3] = {"Podstawowa: ", "Pogrubiona: ", " Pochylona: "};
  const size_t items[3] = {13, 27, 28};
  // These font drop-downs can be entered only while built-in fonts are chosen.
  for (int i = 0; i < 3; ++i)
    f.push_back(item_drop_down(++r, 0, "", prompts[i], pdf_font_choices(), items[i], builtin));
  f.push_back(label_line(++r, 0, std::string(kPdfRule, '-')));
  f.push_back(label_line(++r, 0, "Czcionki z pliku"));
  const char* buttons[3] = {"Podstawowa", "Pogrubiona", " Pochylona"};
  for (int i = 0; i < 3; ++i) {
    ++r;
    const size_t n = items[i];
    f.push_back(push_button(r, 0, buttons[i], [n] {
      // An empty answer (the choice given up) keeps the item's file.
      const std::string file = ask_ttf_file(item_str(n));
      if (!file.empty()) item(n) = Value(file);
    }, from_file));
    // The file name beside the button is recomputed on every draw and padded to 40 columns.
    f.push_back(label_line(r, 14, [n] { return xb::padr(item_str(n), 40); }));
  }
  f.push_back(entry(size, ++r, 0, "nSize", "99", xb::pl("Wielkość czcionki (w punktach): "), "",
                    [&size] { return pdf_font_size_allowed(size.num_or(0)); }));
  f.push_back(item_drop_down(++r, 0, "", "                    Orientacja: ", orientation_choices(), 19));
  f.push_back(entry(folder, ++r, 0, "cFolder", "@S40", xb::pl("    Domyślny folder plików PDF: "), ""));
  f.push_back(label_line(++r, 0, "Marginesy (w punktach)"));
  ++r;
  const std::string side_prompts[4] = {" Lewy: ", "Prawy: ", xb::pl("Górny: "), "Dolny: "};
  for (int i = 0; i < 4; ++i)
    f.push_back(entry(margins[i], r, i * 14, "nMargin", "9999", side_prompts[i], ""));
  // The test buttons print with the values on the screen.
  auto take = [&] {
    // Size falls back to 10, and the folder is stored trimmed.
    item(15) = Value(int(size.num_or(10)));
    item(29) = Value(std::string(xb::alltrim(folder.str_or())));
    for (int i = 0; i < 4; ++i) item(size_t(23 + i)) = Value(int(margins[i].num_or(0)));
  };
  r += 2;
  f.push_back(push_button(r, 0, "Test raportu", [&] { take(); WINTSTRPT(); }));
  f.push_back(push_button(r, 15, "Test formularza", [&] { take(); WINTSTFRM(); }));
  f.push_back(ui::BUTTONOK({}, "", r, 33));
  f.push_back(ui::BUTTONCANCEL({}, "", r, 41));
  const bool ok = run_form(kPdfEmulator + std::string(": ") + name, f, row) == 1 &&
                  con::active_console().last_key() != con::K_ESC;
  // Unlike the dot-matrix dialog, nothing is checked again here: only Esc or a non-OK answer
  // restores.
  if (!ok) {
    kept.restore();
    return false;
  }
  take();
  return true;
}

bool page_printer_dialog(const std::string& name, int row) {
  // The size and width too: the page-size refresh takes them while the
  // dialog is open, and a dialog left with Esc keeps nothing of it.
  Kept kept{14, 13, 21, 15, 16, 18, 19, 20, 6, 23, 24, 25, 26};
  // This can be nullptr; the page size then shows 0 and the margin checks pass.
  PrinterObject* p = setup_for_record();
  Value size(item_int(15, 14)), width(item_int(16, 10));
  Value margins[4] = {Value(item_int(23, 0)), Value(item_int(24, 0)), Value(item_int(25, 0)), Value(item_int(26, 0))};
  // The list is shared because a charset change rebuilds it in the after hook.
  auto fonts = std::make_shared<Value>(font_choices(font_list(p, item_int(14, 238)), item_str(13)));
  // Form fonts are always listed for charset 255, whatever the record's charset.
  const Value form_fonts = font_choices(font_list(p, 255), item_str(21));
  auto computed = std::make_shared<std::pair<int, int>>(p ? page_size(*p) : std::pair<int, int>{0, 0});
  auto take_margins = [&margins] {
    for (int i = 0; i < 4; ++i) item(size_t(23 + i)) = Value(int(margins[i].num_or(0)));
  };
  // Size, width and margins go into the record, the page size is recomputed on an object matching
  // it, and everything is redrawn. It answers true, so as a field validation it never refuses.
  auto refresh = [computed, &size, &width, take_margins] {
    item(15) = Value(int(size.num_or(14)));
    item(16) = Value(int(width.num_or(10)));
    take_margins();
    if (PrinterObject* q = setup_for_record()) *computed = page_size(*q);
    show_all_fields();
    return true;
  };
  // The record is snapshotted before the margins are taken, so check_margins can compare the new
  // values with the old ones. Afterwards the fields are read back from items 23 to 26, showing
  // whatever the check left there.
  auto check = [&margins, take_margins](const std::string& sides, bool warn) {
    const Value before = current_printer().deep_copy();
    take_margins();
    PrinterObject* q = setup_for_record();
    if (!q) return true;
    const bool ok = check_margins(current_printer(), *q, sides, warn, before);
    for (int i = 0; i < 4; ++i) margins[i] = Value(item_int(size_t(23 + i), 0));
    return ok;
  };
  std::vector<BGetPtr> f;
  int r = 0;
  f.push_back(label_line(r++, 0, std::string(70, '-')));
  f.push_back(item_drop_down(r++, 0, "", xb::pl("                    Zestaw znaków: "), windows_charset_choices(), 14,
                             {}, [fonts] { *fonts = font_choices(font_list(setup_for_record(), item_int(14, 238)), item_str(13)); }));
  f.push_back(item_drop_down(r++, 0, "", "                         Czcionka: ", *fonts, 13));
  f.push_back(item_drop_down(r++, 0, "", "  Czcionka dla wydruku formularzy: ", form_fonts, 21));
  f.push_back(entry(size, r++, 0, "nSize", "99", xb::pl("   Wielkość czcionki (w punktach): "), "", refresh));
  f.push_back(entry(width, r++, 0, "nWidth", "99", xb::pl("Szerokość czcionki (znaki na cal): "), "", refresh));
  // Placed beside the size and width rows, at column 38.
  f.push_back(label_line(r - 2, 38, [computed] { return xb::pl(" wyliczona wys. str. w znakach:") + num3(computed->first); }));
  f.push_back(label_line(r - 1, 38, [computed] { return xb::pl("wyliczona szer. str. w znakach:") + num3(computed->second); }));
  // A paper or orientation change can shift the printable area, so the page size is refreshed and
  // all four sides are checked with warnings.
  f.push_back(item_drop_down(r++, 0, "", "                   Rodzaj papieru: ", paper_choices(), 18, {},
                             [refresh, check] { refresh(); check("LRTB", true); }));
  f.push_back(item_drop_down(r++, 0, "", "                       Orientacja: ", orientation_choices(), 19, {},
                             [refresh, check] { refresh(); check("LRTB", true); }));
  f.push_back(item_drop_down(r++, 0, "", xb::pl("                   Jakość wydruku: "), quality_choices(), 20));
  f.push_back(item_check_box(r++, 0, "", xb::pl("     Wysunięcie strony po wydruku: "), 6));
  f.push_back(label_line(r++, 0, "Marginesy (w mm)"));
  const std::string prompts[4] = {" Lewy: ", "Prawy: ", xb::pl("Górny: "), "Dolny: "};
  const char letters[4] = {'L', 'R', 'T', 'B'};
  for (int i = 0; i < 4; ++i) {
    // Left, right and top sit on one row at columns 0, 14 and 28; the bottom margin goes on the
    // next row at column 0.
    const int rr = i < 3 ? r : r + 1;
    const int cc = i < 3 ? i * 14 : 0;
    const std::string side(1, letters[i]);
    // Checked without warnings, then refreshed. Because refresh answers true, the field is always
    // accepted.
    f.push_back(entry(margins[i], rr, cc, "nMargin", "9999", prompts[i], "", [check, side, refresh] {
      // The left margin is tested with all four sides, each other side alone.
      check(side == "L" ? "LRTB" : side, false);
      return refresh();
    }));
  }
  r += 3;
  f.push_back(push_button(r, 0, "Test raportu", [&] {
    refresh();
    // The margin assistant may set items 23 to 26, so the margin fields are read back afterwards.
    if (PrinterObject* q = setup_for_record()) WINASSISTRPT(q);
    for (int i = 0; i < 4; ++i) margins[i] = Value(item_int(size_t(23 + i), 0));
  }));
  f.push_back(push_button(r, 15, "Test formularza", [&] { refresh(); WINTSTFRM(); }));
  f.push_back(ui::BUTTONOK({}, "", r, 33));
  f.push_back(ui::BUTTONCANCEL({}, "", r, 41));
  bool ok = run_form(xb::pl("Drukarka standardowa: ") + name, f, row) == 1 &&
            con::active_console().last_key() != con::K_ESC;
  // An accepted dialog is refreshed and checked once more with warnings; a refused check is
  // treated like Esc.
  if (ok) {
    refresh();
    ok = check("LRTB", true);
  }
  // The object is dropped either way, so the next dialog makes a fresh one.
  drop_setup_object();
  if (!ok) {
    kept.restore();
    return false;
  }
  return true;
}

// --- test page ----------------------------------------------------------------------

// The lines of a test page written through the router.
class TestPage {
 public:
  // The object is held by reference and must outlive the page; rows count from 0.
  TestPage(PrinterObject& p, int type) : p_(p), type_(type) {}

  // Each line is written at its own row, column 0. It carries a "NNN) " number except on row 0 or
  // when numbered is false: row 5 gives "006) ".
  void line(const std::string& text, bool numbered = true) {
    WINDEVPOS(row_, 0);
    WINDEVOUT(std::string_view(numbered && row_ > 0 ? number() + text : text));
    ++row_;
  }
  // Bytes that change the pitch, then the numbered text.
  void coded_line(const std::string& code, const std::string& text) {
    // The code goes before the number, so the whole numbered text is printed in the new pitch.
    WINDEVPOS(row_, 0);
    WINDEVOUT(std::string_view(code + number() + text));
    ++row_;
  }
  // Text at a place of the page already passed: set at the device, never
  // through a move back up, which starts a new page.
  void at(int row, int col, const std::string& text) {
    // Places the device at the given row and column and writes there.
    WINSETPRC(row, col);
    WINDEVOUT(std::string_view(text));
  }
  // Two lines: the tens digit at every tenth column, then the units digit of every column. Width
  // 12 gives "         1  " over "123456789012".
  void ruler(int width) {
    std::string tens, units;
    for (int c = 1; c <= width; ++c) {
      tens += c % 10 == 0 ? char('0' + (c / 10) % 10) : ' ';
      units += char('0' + c % 10);
    }
    line(tens, false);
    line(units, false);
  }
  // A negative width prints an empty line.
  void equals(int width) { line(std::string(size_t(std::max(width, 0)), '='), false); }
  std::string number() const {
    char b[8];
    // Wraps at 1000: row 999 gives "000) ".
    std::snprintf(b, sizeof b, "%03d) ", (row_ + 1) % 1000);
    return b;
  }
  int row() const { return row_; }
  // Taken from the object's current font and margins, so the values change after font_width or
  // set_margins_mm.
  int columns() const { return p_.last_col() + 1; }
  int lines() const { return p_.last_row() + 1; }

 private:
  PrinterObject& p_;
  int type_;
  int row_ = 0;
};

// Pitch i in characters per inch pairs with driver code PRNPARGET(7 + i): 10 CPI with code 7.
const int kPitches[4] = {10, 12, 17, 20};

// The record's font again after the pitches (the PDF writer takes only
// the pitch).
void set_record_font(PrinterObject& p, const PrinterObject::Font& font) {
  p.set_font(font);
  // The pitch is set again after set_font, since the PDF writer takes only the pitch.
  p.font_width(font.width);
}

// A driver code at the end of the line just printed (no text, no row).
void at_code(TestPage& /*t*/, const std::string& code) {
  // Only the code is written, with no position, so it follows the line just printed; an empty code
  // writes nothing.
  if (!code.empty()) WINDEVOUT(std::string_view(code));
}

void print_test_page(PrinterObject& p) {
  // Item 22 is the type: 0 device context, 1 raw, 2 the PDF writer.
  const int type = item_int(22, 0);
  const bool raw = type == 1;
  TestPage t(p, type);
  const PrinterObject::Font font = record_font();
  const PrinterObject::Margins margins = {item(23).num_or(0), item(24).num_or(0), item(25).num_or(0),
                                          item(26).num_or(0)};
  // A device-context page is printed with no top margin, which leaves row 0 free for the
  // top-margin marker at the end.
  if (type == 0) p.set_margins_mm({margins[0], margins[1], 0, margins[3]});
  t.line(xb::pl("Początek testu"));
  t.line("Data i godzina: " + report_date() + " " + report_time());
  t.line("Drukarka: " + current_printer_name() + xb::pl(", użytkownik: ") + call_if_defined(xb::rn::USER_IDENT).str_or() +
         ", stanowisko: " + plat::computer_name());
  // The numbered charset line is built only for its length, which gives the column where the
  // margins are shown to the right of the lines.
  const std::string charset_line = t.number() + xb::pl("Zestaw znaków: ") + charset_name(type, item_int(14, 238));
  t.line(xb::pl("Zestaw znaków: ") + charset_name(type, item_int(14, 238)));
  // The margins are shown on the four rows from here on: the charset, font, size and width lines.
  const int side_row = t.row();
  // The PDF emulator with built-in fonts names the base font it writes in.
  const bool base_font = type == 2 && item_str(13).find(".ttf") == std::string::npos;
  t.line("     Czcionka: " + (base_font ? pdf_base_font(item_str(13), 0) : item_str(13)));
  t.line(xb::pl("     Wielkość: ") + item(15).str_or(std::to_string(item_int(15, 14))));
  t.line(xb::pl("    Szerokość: ") + item(16).str_or(std::to_string(item_int(16, 10))));
  t.line("");
  if (!raw) {
    const std::string names[4] = {" Margines lewy: ", "Margines prawy: ", xb::pl("Margines górny: "),
                                  "Margines dolny: "};
    // Column = length of the numbered charset line + 1, so the margin names follow the longest of
    // those lines.
    for (int i = 0; i < 4; ++i) t.at(side_row + i, int(charset_line.size()) + 1, names[i] + num4(margins[size_t(i)]));
    for (int cpi : kPitches) {
      // Each pitch is set on the object in turn, and the record's font is put back afterwards.
      p.font_width(cpi);
      t.line("symulacja wydruku w ~~BON    pogrubionym ~~ION   oraz pochylonym~~IOFF   trybie " +
             std::to_string(cpi) + " CPI~~BOFF  ");
    }
    set_record_font(p, font);
  } else {
    t.line("Sterownik: " + item_str(2));
    for (int i = 0; i < 4; ++i)
      t.coded_line(PRNPARGET(7 + i), "wydruk w trybie " + std::to_string(kPitches[i]) + " CPI");
    // Code 7, the 10 CPI code, is sent again after the pitch lines.
    at_code(t, PRNPARGET(7));
  }
  t.line(xb::pl("Wyliczona maksymalna szerokość strony: ") + num3(t.columns()));
  t.line(xb::pl(" Wyliczona maksymalna wysokość strony: ") + num3(t.lines()));
  t.line(xb::pl(" Poniżej widoczna jest szerokość strony dla zdefiniowanych parametrów"));
  t.ruler(t.columns());
  t.equals(t.columns());
  const int base = t.columns();
  for (int i = 0; i < 4; ++i) {
    const int cpi = kPitches[i];
    // For raw output the width is scaled from the base columns: 80 at 17 CPI gives 80*17/10 = 136.
    // The other types ask the object after setting the pitch.
    int width = base * cpi / 10;
    if (raw) {
      t.coded_line(PRNPARGET(7 + i), xb::pl(" Szerokość strony dla trybu ") + std::to_string(cpi) + " CPI");
    } else {
      p.font_width(cpi);
      width = t.columns();
      t.line(xb::pl(" Szerokość strony dla trybu ") + std::to_string(cpi) + " CPI");
    }
    t.ruler(width);
    t.equals(width);
  }
  if (raw)
    at_code(t, PRNPARGET(7));
  else
    set_record_font(p, font);
  t.line("");
  t.line("");
  t.equals(t.columns());
  t.line(xb::pl(" Polskie czcionki, tabulacja i wyrównanie"), false);
  t.line(std::string(40, '='), false);
  t.line(xb::pl("|ąćęłńóśżź   |ĄĆĘŁŃÓŚŻŹ   |01234567890 |"), false);
  t.line("| 123.123,123|     123,123|       0,123|", false);
  t.line(std::string(40, '='), false);
  t.line("");
  if (!raw) {
    t.line(xb::pl("Poniżej znajduje się fragment wydrukowany bez marginesów (prawy=lewy=0)."));
    // The left and right margins are zeroed for one ruler; a device-context page keeps a top
    // margin of 0.
    p.set_margins_mm({0, 0, type == 0 ? 0 : margins[2], margins[3]});
    t.ruler(t.columns());
    t.equals(t.columns());
    p.set_margins_mm({margins[0], margins[1], type == 0 ? 0 : margins[2], margins[3]});
  }
  // Raw output is padded with empty lines to the last line, and the end line is printed there.
  if (raw) {
    while (t.row() < t.lines() - 1) t.line("");
    t.line("Koniec testu");
    return;
  }
  const int last = t.lines() - 1;
  while (t.row() < last) t.line("");
  // With a bottom margin it is removed, and the page is padded to the extra lines this gains. The
  // marker goes first when there is room; otherwise it shares the end line.
  if (margins[3] > 0) {
    p.set_margins_mm({margins[0], margins[1], type == 0 ? 0 : margins[2], 0});
    const int bottom = t.lines() - 1;
    if (t.row() <= bottom) {
      t.line(">>>Ustawiony dolny margines");
      while (t.row() < bottom) t.line("");
      t.line("Koniec testu");
    } else {
      t.line("Koniec testu >>> Ustawiony dolny margines");
    }
  } else {
    t.line("Koniec testu >>> Ustawiony dolny margines");
  }
  // The full margins are back before the top marker is written at row 0, column 40.
  p.set_margins_mm(margins);
  // The top-margin marker goes to its place on this page.
  t.at(0, 40, xb::pl(">>>Ustawiony górny margines"));
}

}  // namespace

bool WINASSISTRPT(PrinterObject* setup) {
  // The test page is printed first; without a setup object or its geometry, the assistant stops
  // after it.
  WINTSTRPT();
  if (!setup) return false;
  std::optional<PrinterObject::Geometry> g = setup->geometry();
  if (!g) return false;
  setup->set_font(record_font());
  g = setup->geometry();
  // Example: a print width of 1599 with a character width of 20 gives 1600/20 = 80 columns. A zero
  // size falls back to 80 columns or 66 lines.
  const int columns = g->char_width > 0 ? (g->print_width + 1) / g->char_width : 80;
  const int lines = g->line_height > 0 ? (g->print_height + 1) / g->line_height : 66;
  // The defaults claim the whole page as readable: columns 1 to `columns` and rows 1 to `lines`.
  Value seen[4] = {Value(1), Value(columns), Value(1), Value(lines)};
  const std::string ask_prompts[4] = {" Lewa kolumna: ", "Prawa kolumna: ", xb::pl(" Górny wiersz: "),
                                      " Dolny wiersz: "};
  std::vector<BGetPtr> f;
  for (int i = 0; i < 4; ++i) f.push_back(entry(seen[i], i, 0, "nSeen", "999", ask_prompts[i], ""));
  if (!ui::run_ok_cancel_dialog(
          xb::pl("Proszę spojrzeć na wydruk strony testowej i podać numery kolumn,;oraz wierszy, które są wyraźnie "
                 "wydrukowane na stronie."),
          f, 3, 10))
    return false;
  const std::vector<int> m =
      suggested_margins(*g, {int(seen[0].num_or(1)), int(seen[1].num_or(columns)), int(seen[2].num_or(1)),
                             int(seen[3].num_or(lines))});
  Value shown[4] = {Value(m[0]), Value(m[1]), Value(m[2]), Value(m[3])};
  const std::string show_prompts[4] = {" Lewy margines: ", "Prawy margines: ", xb::pl("Górny margines: "),
                                       "Dolny margines: "};
  f.clear();
  for (int i = 0; i < 4; ++i) f.push_back(entry(shown[i], i, 0, "nMargin", "9999", show_prompts[i], ""));
  // Only the confirm button sets 1; Cancel or Esc leaves 0.
  auto confirmed = std::make_shared<int>(0);
  f.push_back(closing_button(5, 4, xb::pl("Zatwierdź"), 1, confirmed));
  f.push_back(ui::BUTTONCANCEL({}, "", 5, 18));
  run_form(xb::pl("Sugerowane wartości marginesów,;Po zatwierdzeniu proszę zignorować ewentualne ostrzeżenia."), f);
  if (*confirmed != 1) return false;
  const Value before = current_printer().deep_copy();
  // An emptied field falls back to the suggested margin.
  for (int i = 0; i < 4; ++i) item(size_t(23 + i)) = Value(int(shown[i].num_or(m[size_t(i)])));
  // The check warns against the record as it stood before, but its answer is not used: the
  // assistant answers true.
  check_margins(current_printer(), *setup, "LRTB", true, before);
  return true;
}

// --- test page and form -------------------------------------------------------------

bool WINTSTRPT() {
  // The record, name and device state are saved because WININITPRN and WINCHNG2PRN can change
  // them.
  const Value record = current_printer().deep_copy();
  const std::string name = current_printer_name();
  PlainPrinter& device = PlainPrinter::instance();
  const bool to_printer = device.to_printer();
  WINCHNG2PRN();
  // The PDF emulator writes the page as "Strona testowa.pdf" in its own
  // folder (item 29; none: the tool's folder) and the user is told where.
  std::string document = "Strona testowa";
  const bool pdf = item_int(22, 0) == 2;
  if (pdf) {
    std::string folder(xb::alltrim(item_str(29)));
    // A separator is appended when missing: "out" gives "out\Strona testowa". With no folder, the
    // bare name is used.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    document = folder + document;
  }
  // On failure the saved record, name and device state are restored.
  if (!WININITPRN(document)) {
    current_printer_name() = name;
    current_printer() = record;
    device.set_to_printer(to_printer);
    return false;
  }
  PrinterObjectPtr p = GETDEFPRINTER();
  const std::shared_ptr<TPDFDrvr> writer = pdf ? GETPRNPDF() : nullptr;
  const std::string host_file = writer ? plat::resolve(writer->file()) : std::string();
  std::error_code ec;
  // The file's time before printing; `existed` is false when it cannot be read.
  const auto before = std::filesystem::last_write_time(host_file, ec);
  const bool existed = !ec;
  // Output goes to the printer only while the document is written.
  device.set_to_printer(true);
  STARTPRINTDOC("Strona testowa");
  if (p) print_test_page(*p);
  ENDPRINTDOC();
  WINENDPRN();
  device.set_to_printer(to_printer);
  if (writer) {
    // Told only when the file was really written (a failed save is told
    // by the writer itself).
    const auto after = std::filesystem::last_write_time(host_file, ec);
    // The user is told only when the file is new or its time changed.
    if (!ec && (!existed || after != before))
      ui::alert(xb::pl("Strona testowa została zapisana w zbiorze:;") +
                plat::program_form(std::filesystem::absolute(host_file, ec).string()));
  }
  // WININITPRN wrote back what the device made of the record: the
  // dialog's record stays as the user set it.
  current_printer() = record;
  // Restored along with the record, for the same reason.
  current_printer_name() = name;
  return true;
}

std::string test_form_table() {
  const Value* d = xb::memvar::find("DIRINST");
  // DIRINST, trimmed, when it holds a string; otherwise a fixed folder.
  std::string dir = d && d->is_str() ? std::string(xb::alltrim(d->str())) : std::string("\\QZ\\INSTAL\\");
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + "{frmtest.DBF";
}

bool WINTSTFRM() {
  const std::string table = test_form_table();
  // The test needs both the table and the W_FORM routine; without either, the message is shown and
  // false answered.
  if (!plat::file_exists(plat::resolve(table)) || !xb::routines::exists(xb::rn::W_FORM)) {
    ui::alert("Brak testowego formularza " + table);
    return false;
  }
  // The form name is the table's folder followed by "frmtest".
  const std::string form = table.substr(0, table.size() - std::string("{frmtest.DBF").size()) + "frmtest";
  const Value record = current_printer().deep_copy();
  const std::string name = current_printer_name();
  PlainPrinter& device = PlainPrinter::instance();
  const bool to_printer = device.to_printer();
  device.set_to_printer(true);
  call_if_defined(xb::rn::W_FORM, {Value(form), Value(), Value(true), Value("Formularz testowy")});
  device.set_to_printer(to_printer);
  // The form routine may change the current record and name, so both are restored.
  current_printer() = record;
  current_printer_name() = name;
  return true;
}

// --- dialogs ------------------------------------------------------------------------

bool WINPRNSETPARAM(int /*position: the current record is the one edited*/, const std::string& name, int row) {
  // The dialog follows item 22; any type other than 1 or 2 gets the page-printer dialog.
  switch (item_int(22, 0)) {
    case 1: return dot_matrix_dialog(name, row);
    case 2: return pdf_dialog(name, row);
    default: return page_printer_dialog(name, row);
  }
}

// Answers 0 to be shown again, 1 when saved (or when no printer exists) and 2 when left with Esc.
int WINPRNSET(int mode) {
  std::vector<Value>& l = printer_list();
  // A dialog shown again keeps its printer; one whose list changed
  // underneath (read again, emptied) starts afresh.
  if (selected() > int(l.size())) selected() = 0;
  if (selected() == 0) {
    if (l.empty()) {
      // When the user agrees, the installed printers are read in; the list is checked again
      // because the reading may set up none.
      if (ui::alert(xb::pl("Brak zdefiniowanych drukarek."), {"Przepisz z Windows", "Rezygnacja"}) == 1)
        read_installed_printers();
      if (l.empty()) {
        ui::alert(xb::pl("Brak zainstalowanych drukarek"));
        return 1;
      }
    }
    // A fresh dialog starts on the first printer, made current as a completed copy.
    selected() = 1;
    current_printer() = complete_record(l[0].deep_copy());
    current_printer_name() = text_of(current_printer(), 11);
  }
  Value names = ui::DDARNEW();
  // The drop-down's values are 1-based list positions, matching `selected`.
  for (size_t i = 0; i < l.size(); ++i) ui::DDARADD(names, Value(text_of(l[i], 11)), Value(int(i + 1)));
  auto chosen = std::make_shared<Value>(Value(selected()));
  auto action = std::make_shared<int>(0);
  std::vector<BGetPtr> f;
  BGetPtr printer = ui::drop_down(0, 0, "", "                         Drukarka: ", names, chosen);
  printer->set_post_block(xb::make_block([chosen](xb::Args) {
    // A different printer is made current only when the choice changed, and the edits go back to
    // the list first.
    if (int(chosen->num_or(0)) != selected()) switch_to(int(chosen->num_or(0)));
    show_all_fields();
    return Value(true);
  }));
  f.push_back(printer);
  f.push_back(label_line(1, 0, [] {
    // Recomputed on each draw, so it follows the printer chosen.
    return "         Zainstalowana w systemie: " + std::string(installed_in_system(current_printer()) ? "[X]" : "[ ]");
  }));
  auto dflt = std::make_shared<Value>(Value(item(12).bool_or(false)));
  BGetPtr box = ui::check_box(2, 0, "", xb::pl("              Domyślna w Win ZEVA: "), dflt);
  // The box is refreshed from the record on entry, since the printer may have changed since it was
  // built.
  box->set_pre_block(xb::make_block([dflt](xb::Args) {
    *dflt = Value(item(12).bool_or(false));
    return Value(true);
  }));
  box->set_post_block(xb::make_block([dflt](xb::Args) {
    // Only the edited printer's own mark counts.
    for (Value& r : printer_list()) r.items()[11] = Value(false);
    item(12) = Value(dflt->bool_or(false));
    return Value(true);
  }));
  f.push_back(box);
  // Choosing a type also sets its charset: 238 for the standard printer, 255 for the dot-matrix
  // one.
  f.push_back(radio(3, 0, "             Drukarka standardowa: ", 22, 0, [] { item(14) = Value(238); }));
  f.push_back(radio(4, 0, xb::pl("                  Drukarka igłowa: "), 22, 1, [] { item(14) = Value(255); }));
  f.push_back(radio(5, 0, "           Wirtualna drukarka PDF: ", 22, 2));
  // Tests and configuration can be chosen only for an installed printer or one whose list name is
  // a PDF emulator.
  auto testable = [] { return installed_in_system(current_printer()) || ISPRNPDF(item_str(11)); };
  // Mode 1 adds the configuration, test and list buttons; any other mode has only "Zapisz".
  if (mode == 1) {
    f.push_back(closing_button(7, 0, "Konfiguracja", 1, action, testable));
    f.push_back(closing_button(7, 15, "Test raportu", 2, action, testable));
    f.push_back(closing_button(7, 30, "Test formularza", 3, action, testable));
    f.push_back(closing_button(8, 0, xb::pl("Zastąp systemowymi"), 4, action));
    f.push_back(closing_button(8, 21, "Dopisz", 5, action));
    f.push_back(closing_button(8, 30, xb::pl("Usuń"), 6, action));
  }
  f.push_back(closing_button(mode == 1 ? 8 : 7, mode == 1 ? 37 : 0, "Zapisz", 7, action));
  const int k = run_form(xb::pl("Parametry wydruków"), f);
  // No answer and no button means the dialog was left with Esc: the stored list and the default
  // are read again, discarding the edits.
  if (k == 0 && *action == 0) {
    load_printer_list();
    selected() = 0;
    PRNSGETDEFAULT();
    return 2;
  }
  switch (*action) {
    case 1:
      // The configuration dialog opens at row 7; its answer is not used, and 0 shows this dialog
      // again.
      WINPRNSETPARAM(selected(), current_printer_name(), 7);
      return 0;
    case 2:
      WINTSTRPT();
      return 0;
    case 3:
      WINTSTFRM();
      return 0;
    case 4:
      // After a replacement, the next showing starts on the first printer.
      if (replace_with_installed_printers()) selected() = 0;
      return 0;
    case 5:
      add_printer();
      return 0;
    case 6:
      // Deleting the last printer goes straight to saving, where an empty list is asked about.
      if (!delete_printer()) return save_list();
      return 0;
    case 7:
      return save_list();
    default:
      return 0;
  }
}

void register_printer_setup() {
  namespace r = xb::routines;
  using xb::arg;
  // The mode defaults to 1, the full dialog.
  r::define("WINPRNSET", [](xb::Args a) { return Value(WINPRNSET(int(arg(a, 0).num_or(1)))); });
  r::define(xb::rn::WINPRNSETPARAM, [](xb::Args a) {
    // The name defaults to the current printer's and the row to 6. A fourth argument, when passed,
    // receives the result as well.
    const bool ok = WINPRNSETPARAM(xb::int_arg(a, 0), arg(a, 1).str_or(current_printer_name()),
                                   int(arg(a, 2).num_or(6)));
    if (a.size() > 3) a[3] = Value(ok);
    return Value(ok);
  });
  // The assistant runs on a setup object made from the current record, or with nullptr when none
  // can be made.
  r::define("WINASSISTRPT", [](xb::Args) { return Value(WINASSISTRPT(setup_for_record())); });
  r::define("WINTSTRPT", [](xb::Args) { return Value(WINTSTRPT()); });
  r::define("WINTSTFRM", [](xb::Args) { return Value(WINTSTFRM()); });
}

}  // namespace rpt
