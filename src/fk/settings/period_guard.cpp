/*
 * Guards the financial year start and the posting month against their control copy. SPR_ROKF
 * compares each value with its control value. When either differs or the control is blank, it asks
 * for rights level 4 through the routine table, then shows a dialog where each changed value is
 * entered and typed again. Only once both typings agree, and both files exist, does it write the
 * control file (chk_*), reload and rewrite the parameter file (mem*), and copy the results into
 * FL_MEMMC and FL_FK2_DUPLMC. register_period_guard publishes both routines by name, keeping an
 * MA_UPRAWN that is already defined.
 */
#include "fk/settings/period_guard.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include "fk/data/fk_vars.h"
#include "fk/settings/parameters.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {
namespace {

using xb::Value;

// A non-string value reads as empty text, so a missing or numeric argument compares as "".
std::string text_of(const Value& v) { return v.is_str() ? v.str() : std::string(); }

// A non-string counts as blank, so a missing control value is treated as a change.
bool blank(const Value& v) { return !v.is_str() || xb::blank_text(v.str()); }

// "YYYYMM" in the picture "@R 9999.99".
std::string year_picture(const std::string& ym) {
  // Padding to six keeps substr(4, 2) in range for short input; "202407" becomes "2024.07".
  std::string t = xb::padr(ym, 6);
  return t.substr(0, 4) + "." + t.substr(4, 2);
}

// Compares two-character text, so "01" to "13" pass and "00" or "14" fail; the thirteenth month is
// accepted on purpose of the range shown.
bool month_in_range(const std::string& mm) { return mm >= "01" && mm <= "13"; }

bool sound_start(const std::string& ym) {
  // Needs exactly six characters, a year starting with 1 or 2 and a month 01–13: "202407" passes,
  // "302407" fails on the first digit, "20247" fails on length.
  return ym.size() == 6 && (ym[0] == '1' || ym[0] == '2') && month_in_range(ym.substr(4, 2));
}

// The validity block receives the GetField as its first argument; anything else yields "", which
// every check here rejects.
std::string entry_arg_text(xb::Args a) {
  if (a.empty() || !a[0].is_object()) return {};
  auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object());
  return g ? text_of(g->value()) : std::string();
}

// The field is bound by reference to `place`, so edits land directly in the caller's Value;
// `accept` judges the field's current text.
ui::BGetPtr entry(Value& place, const char* name, const char* picture, std::string prompt, int row,
                  std::function<bool(const std::string&)> accept) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = name;
  s.picture = picture;
  s.prompt = std::move(prompt);
  s.row = row;
  s.valid = xb::make_block([accept](xb::Args a) { return Value(accept(entry_arg_text(a))); });
  return ui::ALERTGET(s);
}

}  // namespace

// Text levels are trimmed and turned into a number ("4" becomes 4, non-numeric text 0). A
// non-boolean answer from USER_RIGHT counts as refusal, and the message appears only on refusal.
bool MA_UPRAWN(const Value& level) {
  Value n = level.is_str() ? Value(std::atoi(std::string(xb::alltrim(level.str())).c_str())) : level;
  if (call(xb::rn::USER_RIGHT, {n}).bool_or(false)) return true;
  ui::alert(xb::pl("Nie można wykonać tej funkcji.;Musisz mieć wyższy poziom uprawnień."));
  return false;
}

bool SPR_ROKF(const Value& start, const Value& control_start, const Value& month, const Value& control_month) {
  xb::RoutineFrame routine("SPR_ROKF");
  // The dialog's fields edit these two in place.
  auto proposed_start = std::make_shared<Value>(Value(xb::left(text_of(start), 6)));
  // Held through shared pointers so the repeat field's check can capture them and compare with the
  // latest edit of the first field.
  auto proposed_month = std::make_shared<Value>(Value(text_of(month)));
  // A blank control value counts as changed, so an empty control copy always opens the dialog.
  bool year_changed = blank(control_start) || text_of(control_start) != text_of(start);
  bool month_changed = blank(control_month) || text_of(control_month) != text_of(month);

  if (year_changed || month_changed) {
    // Called by routine name rather than directly, so whatever MA_UPRAWN the table holds decides.
    if (!call("MA_UPRAWN", {Value("4")}).bool_or(false)) {
      ui::alert(xb::pl("Uwaga ! został zmieniony początek roku finansowego lub miesiąc rachunkowy.;"
                       "Dalsza praca jest niemożliwa.;"
                       "Nie masz wystarczających uprawnień do skorygowania roku."));
      return false;
    }
    // The repeat fields are reset to blanks before every showing, so a value typed in an earlier
    // round can't be reused.
    auto again_start = std::make_shared<Value>(Value(std::string(6, ' ')));
    auto again_month = std::make_shared<Value>(Value(std::string(2, ' ')));
    Value fields = Value::array();
    // Rows are numbered in order of adding, so when only the month changed its two fields take
    // rows 0 and 1.
    int row = 0;
    if (year_changed) {
      fields.items().push_back(Value(xb::ObjectPtr(
          entry(*proposed_start, "rrmm1", "@R 9999.99", xb::pl("Podaj właściwy początek roku finansowego (rrrr.mm): "),
                row++, [](const std::string& v) { return sound_start(v); }))));
      fields.items().push_back(Value(xb::ObjectPtr(entry(
          *again_start, "rrmm2", "@R 9999.99", xb::pl("   Wprowadź ponownie początek roku dla weryfikacji: "), row++,
          [proposed_start](const std::string& v) { return sound_start(v) && v == text_of(*proposed_start); }))));
    }
    if (month_changed) {
      fields.items().push_back(Value(xb::ObjectPtr(
          entry(*proposed_month, "mm1", "99", xb::pl("        Podaj właściwy numer miesiąca rachunkowego: "), row++,
                [](const std::string& v) { return month_in_range(v); }))));
      fields.items().push_back(Value(xb::ObjectPtr(entry(
          *again_month, "mm2", "99", xb::pl("  Wprowadź ponownie numer miesiąca dla weryfikacji: "), row++,
          [proposed_month](const std::string& v) { return month_in_range(v) && v == text_of(*proposed_month); }))));
    }
    std::string text = xb::pl("Uwaga ! Prawdopodobnie zmieniono ");
    // With both changed the text joins the two subjects with " i "; with only the year it ends the
    // sentence with ".;".
    if (year_changed) text += xb::pl("początek roku finansowego") + (month_changed ? " i " : ".;");
    if (month_changed) text += xb::pl("numer miesiąca rachunkowego.;");
    if (year_changed) {
      text += xb::pl("Początkowym miesiącem roku finansowwego jest:;wg parametrów modułu FK: ") +
              year_picture(text_of(start)) + xb::pl(";.....wg sumy kontrolnej: ") +
              year_picture(text_of(control_start));
      if (month_changed) text += ";";
    }
    if (month_changed)
      text += xb::pl("Numer miesiąca rachunkowego to:;wg parametrów modułu FK: ") + text_of(month) +
              xb::pl(";.....wg sumy kontrolnej: ") + text_of(control_month);
    // The read lets a field whose check failed go on a second Enter, so the
    // values are checked again here and the dialog comes back until they
    // pass or the user leaves it.
    auto confirmed = [&] {
      std::string ym = text_of(*proposed_start), mm = text_of(*proposed_month);
      return (!year_changed || (sound_start(ym) && ym == text_of(*again_start))) &&
             (!month_changed || (month_in_range(mm) && mm == text_of(*again_month)));
    };
    // A MYALERT answer of 0 leaves the loop and the routine with nothing written.
    do {
      *again_start = Value(std::string(6, ' '));
      *again_month = Value(std::string(2, ' '));
      std::vector<Value> args = {Value(text), fields};
      if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 0) return false;
    } while (!confirmed());
  }

  // Both files are checked before anything is written, so a missing one leaves both untouched.
  std::string folder = year_folder("00_FIN") + module_symbol();
  std::string control = folder + "mem2.mem";
  std::string parameters = folder + "mem.mem";
  if (!plat::file_exists(control)) {
    ui::alert("Brak zbioru " + control);
    return false;
  }
  if (!plat::file_exists(parameters)) {
    ui::alert("Brak zbioru " + parameters + " !");
    return false;
  }
  // The control copy is written first; if that save fails, the parameter file is not touched.
  set_var("CHK_MC", *proposed_start);
  set_var("CHK_MM", *proposed_month);
  if (!frame::VARSAVE(control, "chk_*")) return false;
  // Reloading first means the "mem*" save writes the file's own other settings plus the two new
  // values, not unrelated values held in memory.
  FKVARLOAD(parameters);
  set_var("MEMMC", *proposed_start);
  set_var("MEMMM", *proposed_month);
  if (!FKVARSAVE(parameters, "mem*")) return false;
  // The FL_ copies are taken after the save, from the values just stored.
  set_var("FL_MEMMC", var_value("MEMMC"));
  set_var("FL_FK2_DUPLMC", var_value("CHK_MC"));
  call("RAMKA", {Value("QZ - F I N A N S E")});
  return true;
}

void register_period_guard() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("SPR_ROKF", [](Args a) { return Value(SPR_ROKF(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3))); });
  // An MA_UPRAWN defined before this runs keeps priority.
  if (!r::exists("MA_UPRAWN")) r::define("MA_UPRAWN", [](Args a) { return Value(MA_UPRAWN(arg(a, 0))); });
}

}  // namespace fk
