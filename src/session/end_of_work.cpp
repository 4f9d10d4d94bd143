/*
 * Implements the end of a module's work, its information boxes and small bottom-line and output
 * routines, and registers each under its name so the frame reaches them through the routines
 * table. KONIECPRACY first refuses while CHECKMTEWID lists open register windows, then ends at
 * once under the launcher or asks the user; on yes it removes the launcher's logged-user mark and
 * calls ENDREJMOD. ZEVANOTIFIER sends a window-close request either to that check or to the
 * launcher's PYT_KONIEC. Both information boxes share one drawing helper anchored near the
 * bottom-right corner.
 */
#include "session/end_of_work.h"

#include <vector>

#include "console/console.h"
#include "frame/module_identity.h"
#include "session/call_by_name.h"
#include "session/data_set.h"
#include "session/starter.h"
#include "session/users.h"
#include "ui/colors.h"
#include "ui/read_modal.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Args;
using xb::Value;

std::string module_name() { return frame::identity(frame::Identity::kName); }

// Register windows are console windows of this process: the registers
// bring the one with the title to the top; without them the console window
// with that title is made the current one.
void bring_to_front(const std::string& title) {
  // The title is the third argument, matching the call below; every window with that title is
  // selected in stack order, so the last match stays current.
  static const xb::routines::Hook register_window(xb::rn::EWGRDOMT, [](Args a) {
    if (!con::has_active_console()) return Value();
    con::Console& c = con::active_console();
    const std::string title = xb::arg(a, 2).str_or();
    for (con::WindowId id : c.window_stack())
      if (auto info = c.window_info(id); info && info->title == title) c.select_window(id);
    return Value();
  });
  register_window({Value(), Value(), Value(title)});
}

bool open_register_windows() {
  // The fallback answers an empty array, which reads as no open register windows.
  static const xb::routines::Hook register_windows(xb::rn::CHECKMTEWID, [](Args) { return Value::array(); });
  Value open = register_windows();
  // A non-array answer counts as no open windows, so the module may end.
  if (!open.is_array() || open.items().empty()) return false;
  // The pick-list form of the message box, reached by name like every
  // question of the frame.
  Value chosen = call_if_defined(xb::rn::MYALERT, {Value(xb::pl("Przed wyjściem z programu należy zamknąć nastepujące ewidencje:")),
                                             open, Value(), Value(), Value(1)});
  // The answer is a 1-based choice: with three windows listed, choosing 2 brings the second title
  // forward; 0 or an out-of-range answer brings nothing forward, and the end is refused either
  // way.
  size_t k = size_t(chosen.num_or(0));
  if (k > 0 && k <= open.items().size()) bring_to_front(open.items()[k - 1].str_or());
  return true;
}

void clear_logged_mark() {
  call_if_defined("REGCLEARLOGGEDUSER", {Value(USER_IDENT()), Value(USER_SYSTEM())});
}

// The box of INFOPROGRAMU and INFOMENU: each line centred in 35 columns,
// framed in C_I, ending two rows above the bottom and four columns from the
// right.
void info_box(const std::vector<std::string>& lines) {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  constexpr int kWidth = 35;
  // Example: on a 25x80 screen (max row 24, max column 79) with three lines, bottom is 22, right
  // 75, top 18 and left 39, leaving 35 inner columns and rows 19 to 21 for the text.
  const int bottom = c.max_row() - 2, right = c.max_col() - 4;
  const int top = bottom - int(lines.size()) - 1, left = right - kWidth - 1;
  con::Attr a = ui::color_attr("C_I");
  con::UpdateBatch batch(c);
  c.box(top, left, bottom, right, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", a);  // ┌─┐│┘─└│
  for (size_t i = 0; i < lines.size(); ++i)
    c.write_at(top + 1 + int(i), left + 1, xb::padc(xb::left(lines[i], kWidth), kWidth), a);
}

std::string user_line() { return USER_NAME() + " (" + USER_STR() + ")"; }

}  // namespace

bool KONIECPRACY() {
  xb::RoutineFrame routine("KONIECPRACY");
  // Open register windows stop everything before the window property is saved or anything is
  // asked.
  if (open_register_windows()) return false;
  call_if_defined("SETWINPROPERTY", {Value(module_name())});
  bool end = false;
  // Under the launcher nothing is asked; a missing IS_SHELL counts as not under it.
  if (call_if_defined("IS_SHELL").bool_or(false)) {
    clear_logged_mark();
    end = true;
  } else if (xb::routines::alert(xb::pl("Koniec pracy modułu ") + module_name() + " ?",
                                 Value::array({Value("Tak"), Value("Nie")})) == 1) {
    clear_logged_mark();
    end = true;
  }
  // ENDREJMOD runs only once the end is decided, after the logged-user mark is removed.
  if (end) ENDREJMOD();
  return end;
}

int ZEVANOTIFIER(int event, const Value& window) {
  // Only event 4, a close request, is handled.
  if (event != 4) return 0;
  const bool launcher = window.is_nil();
  // The message names the path taken while the question is open and is cleared as soon as the
  // answer is known.
  call_if_defined(xb::rn::CMT, {Value(launcher ? std::string("Zdarzenie - shell") : xb::pl("Zdarzenie - moduł"))});
  const bool end = launcher ? call_if_defined("PYT_KONIEC").bool_or(false) : KONIECPRACY();
  call_if_defined(xb::rn::CMT, {Value("")});
  return end ? 0 : 1;
}

int TESTNOTIF(int event) {
  if (event == 5) call_if_defined(xb::rn::CMT, {Value("RS")});
  return 0;
}

void QUITPROGRAM() {
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    c.set_color("W/N");
    c.clear_window();
    c.set_pos(0, 0);
  }
  // Ending by an exception lets the callers' destructors run on the way out.
  throw xb::ProgramEnd(0, {});
}

void INFOPROGRAMU() {
  xb::RoutineFrame routine("INFOPROGRAMU");
  std::vector<std::string> lines;
  // Items 7 to 9 give the three company lines, each trimmed; an empty one still takes a row of the
  // box.
  for (int item = 7; item <= 9; ++item) lines.push_back(std::string(xb::alltrim(SETDRVRPAR(Value(item)).str_or())));
  lines.push_back(xb::pl("Moduł: ") + frame::identity(frame::Identity::kSymbol));
  lines.push_back(user_line());
  lines.push_back(xb::pl("Poziom uprawnień: ") + std::to_string(USER_LEVEL()));
  info_box(lines);
}

void INFOMENU() {
  xb::RoutineFrame routine("INFOMENU");
  // The empty third line still takes a framed row, so the box shows three text rows.
  info_box({"Win ZEVA", user_line(), ""});
}

void KOMWYB() { ui::CMT(xb::pl("Wybierz funkcję przy pomocy pierwszego znaku lub strzałek i klawisza Enter")); }

void INVER(int row, int col, const std::string& text) {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  // The previous colour is kept and restored after either output path.
  std::string old = ui::set_color_var("C_I");
  // The print device's own output (reports layer), when it is there.
  static const xb::routines::Hook device_pos(xb::rn::WINDEVPOS, xb::routines::no_answer);
  static const xb::routines::Hook device_out(xb::rn::WINDEVOUT, xb::routines::no_answer);
  // With the router installed the text goes only to the device, never straight to the console.
  if (device_out.installed()) {
    device_pos({Value(row), Value(col)});
    device_out({Value(text)});
  } else {
    c.set_pos(row, col);
    c.out(text);
  }
  c.set_color(old);
}

void register_end_of_work() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("KONIECPRACY", [](Args) { return Value(KONIECPRACY()); });
  // Missing arguments read as 0 and nil, so a bare call answers 0.
  r::define("ZEVANOTIFIER", [](Args a) { return Value(ZEVANOTIFIER(int(xb::arg(a, 0).num_or(0)), xb::arg(a, 1))); });
  r::define("TESTNOTIF", [](Args a) { return Value(TESTNOTIF(int(xb::arg(a, 0).num_or(0)))); });
  // QUITPROGRAM never returns, so the lambda needs no return statement.
  r::define("QUITPROGRAM", [](Args) -> Value { QUITPROGRAM(); });
  // UZYT is a second name for the same information box.
  for (const char* name : {"INFOPROGRAMU", "UZYT"})
    r::define(name, [](Args) {
      INFOPROGRAMU();
      return Value();
    });
  r::define("INFOMENU", [](Args) {
    INFOMENU();
    return Value();
  });
  r::define("KOMWYB", [](Args) {
    KOMWYB();
    return Value();
  });
  r::define("INVER", [](Args a) {
    INVER(int(arg(a, 0).num_or(0)), int(arg(a, 1).num_or(0)), arg(a, 2).str_or());
    return Value();
  });
}

}  // namespace session
