/*
 * Moves the station settings between the file, named globals and two dialogs. The params table
 * pairs each stored name with its global and a default, and the default's type is the only type
 * accepted back from the file. Loading and saving both open a private frame first, so the
 * stored-name variables they create are released when the call returns and only the globals
 * outlive it. The dialogs edit copies or shared State cells captured by the field blocks, and
 * write them to the globals and then to the file only when confirmed.
 */
#include "session/station_params.h"

#include <memory>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "frame/mem_file.h"
#include "frame/run_log.h"
#include "session/dialogs.h"
#include "session/users.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace session {
namespace {

using xb::Value;

// One row of the table: the name in the file, the global it feeds, and the default, whose type
// every loaded or saved value is checked against.
struct StationParam {
  const char* stored;
  const char* global;
  Value dflt;
};

// Built on first call and kept for the run; the entry order is the order of loading, saving and of
// the names listed in the log note.
const std::vector<StationParam>& params() {
  static const std::vector<StationParam> p = {
      {"DODBELL", "PRNBELL", Value(1)},
      {"DODPRZER", "PRNPRZER", Value(2)},
      {"DODTF", "PRNTF", Value(5)},
      {"DODTR", "PRNTR", Value(5)},
      {"DODPRNNIP", "PRNNIP", Value(0)},
      {"DODVATKL", "VATKL", Value(false)},
      {"DODVIESKL", "VIESKL", Value(false)},
      {"DODGUSKL", "GUSKL", Value(false)},
      {"DODGUSQ", "GUSQ", Value(false)},
      {"DODMTEWID", "FLAGMTEWID", Value(false)},
      {"DODPRNSNCH", "FLAGPRNSNCHR", Value(false)},
      {"DODPRNDFLT", "FLAGPRNDFLT", Value(true)},
  };
  return p;
}

// Linear search by stored name; a name not in the table yields the first entry, DODBELL, rather
// than failing.
const StationParam& param(const char* stored) {
  for (const StationParam& p : params())
    if (std::string_view(p.stored) == stored) return p;
  return params().front();
}

// Assigns to the variable visible under `name`, or creates a public one when none is, so the value
// outlives the private frame of the caller.
void set_global(const char* name, Value v) {
  Value* p = xb::memvar::find(name);
  if (!p) p = &xb::memvar::make_public(name);
  *p = std::move(v);
}

// The global's value, the default when it is missing or of another type.
Value global_or_default(const StationParam& p) {
  const Value* v = xb::memvar::find(p.global);
  return v && v->type() == p.dflt.type() ? *v : p.dflt;
}

// Like global_or_default, but only for flags: only a logical value counts, and a missing global or
// one of another type answers `dflt`.
bool global_flag(const char* name, bool dflt) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_bool() ? v->boolean() : dflt;
}

// The mouse globals for the active button (right or left).
void set_mouse(bool right) {
  set_global("DODMOUSEBTN", Value(right ? con::K_RBUTTONDOWN : con::K_LBUTTONDOWN));
  set_global("DODMOUSEBTNREV", Value(right ? con::K_LBUTTONDOWN : con::K_RBUTTONDOWN));
  set_global("DODMOUSEDBL", Value(right ? con::K_RDBLCLK : con::K_LDBLCLK));
  set_global("DODMOUSEDBLREV", Value(right ? con::K_LDBLCLK : con::K_RDBLCLK));
}

// Both the pressed and the released right-button codes count, because the dialog's radio values
// are released codes while set_mouse stores pressed ones; anything else, or no global, means left.
bool right_button_active() {
  const Value* v = xb::memvar::find("DODMOUSEBTN");
  return v && v->is_num() && (v->num() == con::K_RBUTTONDOWN || v->num() == con::K_RBUTTONUP);
}

// --- dialog fields ------------------------------------------------------

using State = std::shared_ptr<Value>;

// The radio buttons of one choice, redrawn together when one is chosen.
using RadioGroup = std::shared_ptr<std::vector<std::weak_ptr<con::GetField>>>;

// A radio button "(*)"/"( )" after `prompt`: choosing it sets `state` to
// `value`, which clears the other buttons of its group.
ui::BGetPtr radio(int row, int col, const char* name, std::string prompt, const State& state, int value,
                  const RadioGroup& group) {
  ui::ButtonSpec s;
  s.kind = ui::kRadio;
  s.row = row;
  s.col = col;
  s.help = name;
  s.value = Value(value);
  // The label is a block evaluated at each redraw, so after `state` changes every button of the
  // group shows its own mark without being rebuilt.
  s.label = Value(xb::BlockPtr(xb::make_block([state, value](xb::Args) {
    return Value(state->num_or(0) == value ? "(*)" : "( )");
  })));
  // Redraws each button of `group` that is still alive; weak pointers are used because each
  // button's action itself holds the group.
  s.action = xb::make_block([state, value, group](xb::Args) {
    *state = Value(value);
    for (const auto& w : *group)
      if (auto other = w.lock()) other->display(con::active_console());
    return Value();
  });
  ui::BGetPtr g = ui::BUTTONNEW(s);
  ui::ext_slot(*g, ui::kPrompt, Value(std::move(prompt)));
  // Added after creation, so a button is in its own group and its own mark is redrawn too.
  group->push_back(g);
  return g;
}

// The binding refers to `place`, so the dialog edits the caller's Value directly and `place` must
// outlive the dialog run.
ui::BGetPtr number_field(int row, const char* name, const char* prompt, const char* picture, Value& place,
                         const char* descript) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = name;
  s.picture = picture;
  s.prompt = xb::pl(prompt);
  s.descript = descript;
  s.row = row;
  return ui::ALERTGET(s);
}

// A fresh shared cell holding the current flag, captured by a check box and read back after the
// dialog.
State state_of(const char* global, bool dflt) { return std::make_shared<Value>(Value(global_flag(global, dflt))); }

}  // namespace

// With no file the call ends after the mouse globals: the parameter globals are left as they were,
// and readers fall back through global_or_default.
void CZYT_DOD_PAR() {
  xb::memvar::PrivateFrame frame;
  set_mouse(false);
  set_global("DODMOUSEMOVE", Value(true));
  // Stored names are preset to their defaults, so a name absent from the file passes the type
  // check below with its default instead of being reported.
  for (const StationParam& p : params()) xb::memvar::make_private(p.stored) = p.dflt;
  if (!plat::file_exists(kStationFile)) return;
  frame::restore_mem(kStationFile, "DOD*");
  std::string wrong;
  for (const StationParam& p : params()) {
    const Value* v = xb::memvar::find(p.stored);
    // Example: a file holding DODTF as the text "5" fails against the numeric default 5, so PRNTF
    // gets 5 and DODTF is named in the note.
    if (v && v->type() == p.dflt.type()) {
      set_global(p.global, *v);
    } else {
      set_global(p.global, p.dflt);
      wrong += (wrong.empty() ? "" : ", ") + std::string(p.stored);
    }
  }
  // Only a note: the defaults are in force whether or not the log takes it.
  if (!wrong.empty())
    (void)frame::log_note(xb::pl("Plik ") + kStationFile + xb::pl(": pominięto zmienne złego typu: ") + wrong);
  // Runs after the restore, so a right-button code found under DODMOUSEBTN switches all four mouse
  // globals to the right button.
  if (right_button_active()) set_mouse(true);
}

bool SAVEDODPAR() {
  xb::memvar::PrivateFrame frame;
  // Each stored name becomes a private copy of its global, or of the default when the global is
  // missing or of another type, so the mask picks it up; the frame drops these copies afterwards.
  for (const StationParam& p : params()) xb::memvar::make_private(p.stored) = global_or_default(p);
  return frame::VARSAVE(kStationFile, "DOD*");
}

// Edits work copies: the four numbers as Values bound by reference, the flags as shared cells. NIP
// is shown as a box that is ticked only when the stored number is 1.
bool SETUPN() {
  Value bell = global_or_default(param("DODBELL"));
  Value pause = global_or_default(param("DODPRZER"));
  Value table = global_or_default(param("DODTF"));
  Value record = global_or_default(param("DODTR"));
  State nip = std::make_shared<Value>(Value(global_or_default(param("DODPRNNIP")).num_or(0) == 1));
  State vat = state_of("VATKL", false), vies = state_of("VIESKL", false), gus = state_of("GUSKL", false);
  State gusq = state_of("GUSQ", false), mte = state_of("FLAGMTEWID", false);
  State sync = state_of("FLAGPRNSNCHR", false), dflt = state_of("FLAGPRNDFLT", true);

  std::vector<ui::BGetPtr> f;
  int row = 0;
  f.push_back(number_field(row++, "DODBELL", "         Ilość sygnałów po błędzie ", "9", bell, ""));
  f.push_back(number_field(row++, "DODPRZER", "        Długość przerwy po błędzie ", "99", pause, " s."));
  f.push_back(number_field(row++, "DODTF", "         Czas oczekiwania na zbiór ", "99", table, " s."));
  f.push_back(number_field(row++, "DODTR", "        Czas oczekiwania na rekord ", "99", record, " s."));
  f.push_back(check_box(row++, 0, "LDODNIP", xb::pl("       Drukować wynik kontroli NIP "), nip));
  std::string line;
  for (int i = 0; i < 69; ++i) line += xb::pl("─");
  f.push_back(ui::static_text(row++, 0, xb::pl("───Przy dopisywaniu: ") + line.substr(21)));
  f.push_back(check_box(row++, 0, "DODVATKL", xb::pl("  Sprawdzać NIP klienta w bazie MF "), vat));
  f.push_back(check_box(row++, 0, "DODVIESKL", xb::pl("Sprawdzać NIP klienta w bazie VIES "), vies));
  f.push_back(check_box(row++, 0, "DODGUSKL", xb::pl("       Pobierać dane klienta z GUS "), gus));
  // The extra block reads the GUS cell at each call, so it follows the box above while the dialog
  // runs.
  f.push_back(check_box(row++, 40, "DODGUSQ", "z dodatkowym potwierdzeniem ", gusq,
                        xb::make_block([gus](xb::Args) { return Value(gus->bool_or(false)); })));
  f.push_back(ui::static_text(row++, 0, line));
  // The registers box appears only for modules 3, 4 and 13; otherwise `mte` keeps the global's
  // value and is written back unchanged.
  const int module = USER_SYSTEM();
  if (module == 3 || module == 4 || module == 13)
    f.push_back(check_box(row++, 0, "DODMTEWID", xb::pl("                         Ewidencje wielowątkowe "), mte));
  f.push_back(check_box(row++, 0, "DODPRNSNCH", xb::pl("Synchronizacja drukarek przy zdalnym połączeniu "), sync));
  // `row` is not advanced here, so it holds the index of the last row and is passed to run_dialog
  // as the row extent.
  f.push_back(check_box(row, 0, "DODPRNDFLT", xb::pl("      Ostrzeżenia przy braku drukarki domyślnej "), dflt));
  // Cancelling returns before any global is touched, and the work copies are dropped.
  if (!run_dialog("Podaj parametry dodatkowe", std::move(f), row, 27)) return false;

  set_global("PRNBELL", bell);
  set_global("PRNPRZER", pause);
  set_global("PRNTF", table);
  set_global("PRNTR", record);
  // Back to the numeric form the file holds: ticked is 1, clear is 0.
  set_global("PRNNIP", Value(nip->bool_or(false) ? 1 : 0));
  set_global("VATKL", *vat);
  set_global("VIESKL", *vies);
  set_global("GUSKL", *gus);
  set_global("GUSQ", *gusq);
  set_global("FLAGMTEWID", *mte);
  set_global("FLAGPRNSNCHR", *sync);
  set_global("FLAGPRNDFLT", *dflt);
  // The result is not used: the globals already hold the new values for this run even when the
  // file cannot be written.
  SAVEDODPAR();
  return true;
}

bool SETMOUSEPAR() {
  // The radio state holds released codes; set_mouse turns the choice into pressed codes on
  // confirmation.
  State button = std::make_shared<Value>(Value(right_button_active() ? con::K_RBUTTONUP : con::K_LBUTTONUP));
  State move = state_of("DODMOUSEMOVE", true);
  std::vector<ui::BGetPtr> f;
  f.push_back(ui::static_text(0, 0, "Aktywny przycisk myszki"));
  // One group shared by both buttons, so choosing either one redraws both.
  auto group = std::make_shared<RadioGroup::element_type>();
  f.push_back(radio(1, 0, "DODMOUSEBTN", " Lewy: ", button, con::K_LBUTTONUP, group));
  f.push_back(radio(1, 12, "DODMOUSEBTN", "Prawy: ", button, con::K_RBUTTONUP, group));
  f.push_back(check_box(2, 0, "DODMOUSEMOVE", xb::pl("Obsługa ruchu myszki: "), move));
  if (!run_dialog(xb::pl("Parametry obsługi myszki"), std::move(f), 2, 4)) return false;
  // Only the right button's released code selects right; any other state value sets left.
  set_mouse(button->num_or(0) == con::K_RBUTTONUP);
  set_global("DODMOUSEMOVE", *move);
  SAVEDODPAR();
  return true;
}

void register_station_params() {
  namespace r = xb::routines;
  // The wrapper returns an empty Value, since CZYT_DOD_PAR itself answers nothing.
  r::define("CZYT_DOD_PAR", [](xb::Args) {
    CZYT_DOD_PAR();
    return Value();
  });
  r::define("SAVEDODPAR", [](xb::Args) { return Value(SAVEDODPAR()); });
  r::define("SETUPN", [](xb::Args) { return Value(SETUPN()); });
  r::define("SETMOUSEPAR", [](xb::Args) { return Value(SETMOUSEPAR()); });
}

}  // namespace session
