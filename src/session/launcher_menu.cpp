/*
 * Builds the launcher's menu tree from a script, shows it level by level through VACHOICE, and
 * dispatches the chosen items. Submenus recurse, shell items run in the foreground through
 * /bin/sh, action items become tracked children through SETPROGRAM, and function items run
 * built-in operations. One static MenuState carries the tree, the geometry, the chosen path and
 * the flags between MAKE_MENU, START_MENU, show_level and run_function: replay unwinds to
 * START_MENU, which redraws from the top and re-enters the saved path; rebuild re-reads the script
 * first; end stops the loop. DEF_MENU and ED_MENU edit the user's own entries and write them back
 * to the script.
 */
#include "session/launcher_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <filesystem>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "session/call_by_name.h"
#include "session/dialogs.h"
#include "session/end_of_work.h"
#include "session/launcher.h"
#include "session/login.h"
#include "session/messages.h"
#include "session/session_marks.h"
#include "session/starter.h"
#include "session/users.h"
#include "frame/system_services.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "dbf/table_routines.h"
#include "tables/areas.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/menu_script.h"
#include "ui/progress.h"
#include "ui/screen.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace session {
namespace {

using xb::Args;
using xb::Value;

// Limit on the lines of the definition list, counting its header line; "room" holds while fewer
// lines than this are listed.
constexpr size_t kMaxOwnEntries = 15;

struct MenuState {
  Value tree = Value::array();
  ui::MenuGeometry geometry;
  // The choices are 1-based VACHOICE positions, one per level, from the top level down.
  std::vector<int> path;  // positions chosen per level
  int level = 0;
  // replay unwinds to START_MENU so it redraws along `path`; rebuild makes it re-read `script` and
  // clear `path` first; active marks that a tree was built (used by MENU_Y/MENU_X); end leaves
  // START_MENU.
  bool replay = false, rebuild = false, active = false, end = false;
  std::string script;
  std::string failure;  // why the last MAKE_MENU built no tree
};
MenuState& menu() {
  static MenuState s;
  return s;
}

std::string title() { return xb::pl("Win ZEVA Zintegrowany system zarządzania firmą"); }

con::Console& console() { return con::active_console(); }

// Item layout by index: [0] kind, [2] label, [3] hotkey, [5] children of a submenu, function code
// of a function, or folder of a program item, [6] command, [7] Polish-character flag, [8]
// clear-screen flag, [9] pause flag, [10] identifier.
int kind_of(const Value& item) { return int(item.items()[0].num_or(0)); }
// `i` is 1-based, so text_of(item, 7) reads element [6].
std::string text_of(const Value& item, size_t i) { return item.items()[i - 1].str_or(); }

std::string program_of(const Value& item) {
  std::vector<std::string> words = command_words(text_of(item, 7));
  return words.empty() ? std::string() : words[0];
}

void header(const std::string& program) { ui::RAMA0(xb::pl("Trwa uruchamianie programu ") + program + " "); }

void wait_key() { (void)console().read_key(); }  // any key: it only ends the wait

// Leaves the terminal to `argv` in the current folder and waits for it.
void run_in_foreground(const std::vector<std::string>& argv) {
  console().suspend();
  // No hand-over is sent: the input pipe is closed at once, so the program sees end of input on
  // standard input.
  if (auto child = plat::start_child(argv, {.folder = {}, .terminal = {}})) {
    ::close(child->input);
    (void)plat::child_ended(child->pid, true);  // waits for its end; how it ended is its own to show
  }
  console().resume();
}

void clock_dialog() {
  // The check box always starts unchecked, whatever the current clock state is.
  DialogState on = std::make_shared<Value>(false);
  std::vector<ui::BGetPtr> f;
  f.push_back(check_box(0, 0, "ZEGAR", xb::pl(" Zegar włączony"), on));
  if (!run_dialog("Ustawienie zegara", std::move(f), 0, 4)) return;
  // The clock is first switched off, then set to the chosen state at column max_col - 7, near the
  // right edge.
  call_if_defined("SETCLOCK", {Value(false)});
  call_if_defined("SETCLOCK", {*on, Value(console().max_col() - 7)});
}

void keyboard_dialog() {
  DialogState standard_state = std::make_shared<Value>(0), left = std::make_shared<Value>(false),
              right = std::make_shared<Value>(false), screen = std::make_shared<Value>(false);
  Value standards = ui::DDARNEW();
  ui::DDARADD(standards, Value(xb::pl("Bez obsługi")), Value(0));
  ui::DDARADD(standards, Value("Latin 2"), Value(3));
  std::vector<ui::BGetPtr> f;
  f.push_back(ui::drop_down(0, 0, "STANDARD", "Standard ", standards, standard_state));
  f.push_back(check_box(1, 0, "LALT", xb::pl(" Polskie znaki z lewym ALT"), left));
  f.push_back(check_box(2, 0, "RALT", xb::pl(" Polskie znaki z prawym ALT"), right));
  f.push_back(check_box(3, 0, "EKRAN", xb::pl(" Obsługa ekranu"), screen));
  if (!run_dialog("Standard klawiatury i ekranu", std::move(f), 3, 8)) return;
  const int standard = int(standard_state->num_or(0));
  bool l = left->bool_or(false), r = right->bool_or(false);
  // A standard with neither ALT box checked turns on both: Latin 2 (3) then gives SETALT 2 + 8 =
  // 10, while left alone gives 2.
  if (standard != 0 && !l && !r) l = r = true;
  call_if_defined("SETKEYB", {Value(standard)});
  call_if_defined("SETALT", {Value((l ? 2 : 0) + (r ? 8 : 0))});
  // The display takes the chosen standard only when the screen box is checked; otherwise it gets
  // 0.
  call_if_defined("SETDISPLAY", {Value(screen->bool_or(false) ? standard : 0)});
}

void dos_shell() {
  // The saved screen comes back when `saved` leaves scope at the end of the function.
  con::ScreenKeeper saved(console());
  std::string old = console().set_color("W/N");
  console().clear_window();
  console().write_at(0, 0, xb::pl("Aby powrócić do programu napisz EXIT i naciśnij ENTER"));
  console().set_pos(1, 0);
  const char* sh = std::getenv("SHELL");
  // Uses $SHELL when it is set and non-empty, else /bin/sh.
  run_in_foreground({sh && *sh ? sh : "/bin/sh"});
  console().set_color(old);
}

// The own submenu of the tree (the item holding the definition entry).
Value* own_items(Value& items) {
  // Depth-first: answers the children of the first submenu that directly holds the define-menu
  // function, searching nested submenus after each one's own list.
  for (Value& item : items.items()) {
    if (kind_of(item) != ui::kItemSubmenu) continue;
    Value& children = item.items()[5];
    for (const Value& c : children.items())
      if (kind_of(c) == ui::kItemFunction && int(c.items()[5].num_or(0)) == ui::kFunctionDefineMenu) return &children;
    if (Value* inner = own_items(children)) return inner;
  }
  return nullptr;
}

// Code 0 ends the whole menu only at depth 0; codes 0 and 1 and unknown codes return without
// replay, while every other handled code sets replay so the menu is redrawn.
void run_function(const Value& item, int depth) {
  MenuState& m = menu();
  const int code = int(item.items()[5].num_or(-1));
  switch (code) {
    case 0:
      if (PYT_KONIEC() && depth == 0) m.end = true;
      return;
    case 1: dos_shell(); return;
    case 2: call_if_defined(xb::rn::KOLOR); break;
    case 3:
      if (ZMIANA_UZYTK()) m.rebuild = true;
      break;
    case 4: call_if_defined("USTHASLO"); break;
    case 5: clock_dialog(); break;
    case 6: keyboard_dialog(); break;
    case ui::kFunctionDefineMenu: {
      // The own entries are copied without their function items, so the definition entry itself
      // never reaches DEF_MENU; the tree is rebuilt only when DEF_MENU saved changes.
      Value own = Value::array();
      if (Value* list = own_items(m.tree))
        for (const Value& c : list->items())
          if (kind_of(c) != ui::kItemFunction) own.items().push_back(c);
      if (DEF_MENU(own, text_of(item, 7))) {
        MAKE_MENU(m.script);
      }
      break;
    }
    case 9: REGCLEAR(); break;
    case 10: DISPMOD(); break;
    case 11: call_if_defined(xb::rn::ZEVAPARSMAIL); break;
    case 12: SENDMSGTOUSERS(""); break;
    case 13: SHOWINFOVERS(); break;
    default: return;
  }
  m.replay = true;
}

// One level of the menu at (row, col); answers when it is left.
void show_level(int row, int col, const Value& items, int depth) {
  MenuState& m = menu();
  con::Console& c = console();
  // When any item has a non-blank hotkey, every label gets a hotkey column, so that the labels
  // stay aligned.
  const bool hot = std::any_of(items.items().begin(), items.items().end(),
                               [](const Value& i) { return !xb::alltrim(i.items()[3].str_or()).empty(); });
  Value labels = Value::array();
  size_t width = 0;
  for (const Value& i : items.items()) {
    // For example, hotkey "A" and label "Open" give "A Open"; `width` keeps the longest label for
    // the placement below.
    std::string label = hot ? i.items()[3].str_or(" ").substr(0, 1) + " " + i.items()[2].str_or() : i.items()[2].str_or();
    width = std::max(width, label.size());
    labels.items().push_back(Value(label));
  }
  const int count = int(items.items().size());
  // Moves the level up so that its rows and frame fit: with max_row 24, count 10 and row 15, 15 +
  // 11 >= 24, so row becomes 24 - 1 - 10 - 1 = 12.
  if (row + count + 1 >= c.max_row()) row = std::max(0, c.max_row() - 1 - count - 1);
  // Shifts left by the overflow: with width 20, col 60 and max_col 80, 60 + 23 = 83 >= 80, so col
  // becomes 60 - (83 - 80 + 1) = 56.
  if (col + int(width) + 3 >= c.max_col()) col = std::max(0, col - (col + int(width) + 3 - c.max_col() + 1));
  con::ScreenKeeper saved(c);
  // The level count is above 0 only while some level is shown, which MENU_Y/MENU_X need.
  ++m.level;
  for (;;) {
    ui::RAMA1(title());
    // Replays the saved path: when a deeper choice is saved and this level's saved choice is in
    // range, a pushed Enter reopens that submenu without a keypress.
    const bool feed = size_t(depth) + 1 < m.path.size() && m.path[size_t(depth)] <= count;
    // The saved position is clamped to 1..count; with no saved position the cursor starts on the
    // first item.
    const int initial = size_t(depth) < m.path.size() ? std::clamp(m.path[size_t(depth)], 1, std::max(count, 1)) : 1;
    m.geometry.row = row;
    // The geometry follows the level on screen, so MENU_Y/MENU_X count steps from this level's
    // corner.
    m.geometry.col = col;
    if (feed) c.push_key(con::K_ENTER);
    const int choice = ui::VACHOICE(row, col, labels, initial, Value(), nullptr);
    if (choice == 0) {
      // At the top level Esc asks whether to end; when the user declines, the loop shows the level
      // again.
      if (depth == 0 && PYT_KONIEC()) m.end = true;
      if (depth > 0) {
        // Left with Esc: the parent keeps its own position but must not
        // open this level again as if replaying the path.
        m.path.resize(size_t(depth));
        break;
      }
      if (m.end) break;
      continue;
    }
    // Any deeper old choices are dropped before the new one is recorded at this depth.
    m.path.resize(size_t(depth));
    m.path.push_back(choice);
    const Value& item = items.items()[size_t(choice) - 1];
    switch (kind_of(item)) {
      case ui::kItemSubmenu:
        show_level(row + m.geometry.row_step, col + m.geometry.col_step, item.items()[5], depth + 1);
        break;
      case ui::kItemShell: run_shell_item(item); break;
      case ui::kItemAction: WYK_AKCJI(item); break;
      case ui::kItemFunction:
        if (int(item.items()[5].num_or(0)) == ui::kFunctionReturn) {
          // The return function leaves the level like Esc, but also drops its own choice and
          // decrements the level here, because the return skips the decrement at the bottom.
          m.path.pop_back();
          --m.level;
          return;
        }
        run_function(item, depth);
        break;
      default: break;
    }
    // end or replay unwinds every open level back to START_MENU.
    if (m.end || m.replay) break;
  }
  --m.level;
}

}  // namespace

// With `flat`, the script is only parsed into flat records and the routine reports whether it was
// read; MenuState is left untouched. On a read failure without `flat`, the reason is stored and
// shown, and the previous tree is kept.
bool MAKE_MENU(const std::string& script, Value* flat) {
  MenuState& m = menu();
  ui::ScriptState state = ui::ScriptState::kRead;
  std::vector<std::string> lines = ui::read_script_lines(script, &state);
  if (flat) {
    *flat = ui::flat_records(lines);
    return state == ui::ScriptState::kRead;
  }
  if (state != ui::ScriptState::kRead) {
    m.failure = ui::script_refusal(script, state);
    message(m.failure + xb::pl("; Dalsza praca nie jest możliwa."));
    return false;
  }
  m.failure.clear();
  m.script = script;
  m.geometry = {};
  ui::ScriptOptions options;
  options.user_script = user_menu_script();
  options.launcher_open = IS_SHELL();
  Value tree = ui::parse_menu(lines, options, m.geometry);
  // Each item's module is checked against the current user's rights through POZIOM_UPR.
  m.tree = ui::filter_by_rights(tree, [](int module) { return POZIOM_UPR(Value(module)); });
  m.active = true;
  return true;
}

const Value& launcher_tree() { return menu().tree; }

const std::string& menu_failure() { return menu().failure; }

// Answers the row for nesting `level`, counted from the row last set by show_level: row 5,
// row_step 2 and level 3 give 11. While no level is shown, `dflt` is answered.
int MENU_Y(int level, int dflt) {
  const MenuState& m = menu();
  return m.active && m.level > 0 ? m.geometry.row + level * m.geometry.row_step : dflt;
}
int MENU_X(int level, int dflt) {
  const MenuState& m = menu();
  return m.active && m.level > 0 ? m.geometry.col + level * m.geometry.col_step : dflt;
}

// Always answers false. Each round starts a full redraw from the top level, after a script re-read
// when rebuild is set.
bool START_MENU() {
  MenuState& m = menu();
  m.end = false;
  launcher_key_wait(true);
  while (!m.end) {
    if (m.rebuild) {
      MAKE_MENU(m.script);
      m.path.clear();
      m.rebuild = false;
    }
    m.replay = false;
    INFOMENU();
    show_level(m.geometry.top, m.geometry.left, m.tree, 0);
  }
  launcher_key_wait(false);
  return false;
}

// Refuses while any child is still tracked. On a yes, it clears the user's registry login,
// releases the login record lock when one is held and the user table is open, and clears the
// screen.
bool PYT_KONIEC() {
  const std::string running = ISACTIVEWINDOW();
  if (!running.empty()) {
    message(xb::pl("Trwa praca w następujących modułach:;") + running);
    return false;
  }
  if (message(xb::pl("Zakończyć pracę?"), {"Tak", "Nie"}) != 1) return false;
  REGCLEARLOGGEDUSER(USER_IDENT(), Value(USER_SYSTEM()));
  if (uint32_t rec = login_lock(); rec != 0)
    if (dbf::WorkArea* users = tables::work_areas().area(kUserTable); users && users->in_use())
      dbf::checked("DBRUNLOCK", [&] { return users->unlock(rec); });  // a lock kept shows the user logged in
  console().set_color("W/N");
  console().clear_window();
  return true;
}

// Refuses while modules run. It answers true whenever the login dialog succeeds, even when the
// same user is chosen again, which makes run_function rebuild the menu; CHNGUSER runs only when
// the identifier changed.
bool ZMIANA_UZYTK() {
  const std::string running = ISACTIVEWINDOW();
  if (!running.empty()) {
    message(xb::pl("Nie można zmienić uzytkownika,;trwa praca w następujących modułach:;") + running);
    return false;
  }
  const std::string before = USER_IDENT();
  if (!UZYTKOWNIK(true, Value(), "M")) return false;
  if (USER_IDENT() != before) CHNGUSER(before);
  return true;
}

// Outside the launcher (IS_SHELL false) an action item runs like a shell item in the foreground;
// inside, it starts as a tracked child, followed by a 0.7 s keyboard sleep and SETCONT(true).
void WYK_AKCJI(const Value& item) {
  if (!IS_SHELL()) {
    run_shell_item(item);
    return;
  }
  header(program_of(item));
  SETPROGRAM(item);
  KBDSLEEP(Value(0.7));
  call_if_defined("SETCONT", {Value(true)});
}

void run_shell_item(const Value& item) {
  con::Console& c = console();
  std::error_code ec;
  // The current folder is restored at the end; `ec` keeps filesystem failures from throwing, and
  // an empty saved path means no restore is attempted.
  const std::filesystem::path before = std::filesystem::current_path(ec);
  con::ScreenKeeper saved(c);
  const std::string old_color = c.color();
  std::string folder(xb::alltrim(text_of(item, 6)));
  // One file system: a drive letter names the installation root.
  if (folder.size() >= 2 && folder[1] == ':') folder = folder.size() > 2 ? folder.substr(2) : std::string();
  if (!folder.empty() && ::chdir(plat::resolve(folder).c_str()) != 0) message("Nieudana zmiana katalogu");
  if (item.items()[8].bool_or(false)) {
    c.set_color("W/N");
    c.clear_window();
  }
  header(program_of(item));
  // With the Polish-character flag off, the keyboard, ALT and display handling are all set to 0
  // before the program runs.
  if (!item.items()[7].bool_or(false)) {
    call_if_defined("SETKEYB", {Value(0)});
    call_if_defined("SETALT", {Value(0)});
    call_if_defined("SETDISPLAY", {Value(0)});
  }
  // The Shift state is taken before the program starts; after a pause message, a key is awaited
  // only when Shift was held at that moment.
  const bool shift = (frame::GETKEYSTATE(0x10) & 0x8000) != 0;
  // Unlike SETPROGRAM, the command text is parsed by the shell here, so quoting and redirection
  // apply.
  run_in_foreground({"/bin/sh", "-c", text_of(item, 7)});
  if (item.items()[9].bool_or(false)) {
    message(xb::pl("Aby powrócić do QZ-ZEVA naciśnij dowolny klawisz"));
    if (shift) wait_key();
  }
  if (!before.empty()) std::filesystem::current_path(before, ec);
  c.set_color(old_color);
}

void SHOWINFOVERS() {
  std::vector<std::string> programs;
  ui::GETEXEFROMMENU(menu().tree, programs);
  auto cut = [](const std::string& s, size_t width) {
    // A string as long as the width or longer keeps its last width - 3 characters behind "...": 25
    // characters at width 20 give "..." plus the last 17. Shorter strings are padded.
    return s.size() >= width ? "..." + s.substr(s.size() - (width - 3)) : xb::padr(s, width);
  };
  std::vector<std::string> rows = {xb::padr("Program", 20) + " " + xb::padr("Opis", 40) + " " + xb::padr("Wersja", 12) +
                                   " Data"};
  const Value names = Value::array({Value("FileDescription"), Value("CompanyName"), Value("LegalCopyright"),
                                    Value("FileVersion"), Value("ProductVersion")});
  int done = 0;
  for (const std::string& program : programs) {
    ui::ODOMETER1("Zbieranie informacji", program, double(programs.size()), double(++done), false);
    std::string description = "Brak danych", version = "Brak danych", date;
    const std::string path = plat::resolve(program);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      Value info = frame::FILEVERSINFO(names, Value(), Value(path));
      if (info.is_array() && info.items().size() >= 4) {
        std::string d(xb::alltrim(info.items()[0].str_or()));
        if (!d.empty()) description = d;
        std::vector<std::string> parts;
        std::string v = info.items()[3].str_or();
        for (size_t from = 0;;) {
          size_t dot = v.find('.', from);
          parts.push_back(v.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
          if (dot == std::string::npos) break;
          from = dot + 1;
        }
        if (parts.size() >= 4) version = parts[1] + parts[2] + "." + parts[3];
      }
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        std::tm tm{};
        ::localtime_r(&st.st_mtime, &tm);
        // The date comes from the file's modification time in local time; it stays empty when stat
        // fails.
        date = xb::dtoc(xb::make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
      }
    }
    rows.push_back(cut(program, 20) + " " + cut(description, 40) + " " + xb::padr(version, 12) + " " + date);
  }
  ui::alert_choice(xb::pl("Wersje modułów"), rows);
}

bool ED_MENU(Value& item, int position) {
  // The kind drop-down starts on shell only for shell items; every other kind starts on action.
  DialogState kind = std::make_shared<Value>(kind_of(item) == ui::kItemShell ? ui::kItemShell : ui::kItemAction);
  Value kinds = ui::DDARNEW();
  ui::DDARADD(kinds, Value("Uruchomienie normalne"), Value(ui::kItemAction));
  ui::DDARADD(kinds, Value(xb::pl("Szybkie wywołanie")), Value(ui::kItemShell));
  // Padding sets the entry widths: 1 for the hotkey, 36 for the label, 50 for the folder and the
  // command.
  Value hot(xb::padr(text_of(item, 4), 1)), label(xb::padr(text_of(item, 3), 36)), folder(xb::padr(text_of(item, 6), 50)),
      command(xb::padr(text_of(item, 7), 50));
  DialogState polish = std::make_shared<Value>(item.items()[7].bool_or(false)),
              clear = std::make_shared<Value>(item.items()[8].bool_or(false)),
              pause = std::make_shared<Value>(item.items()[9].bool_or(false));
  auto entry = [](int row, const char* name, const std::string& prompt, Value& place) {
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(place);
    s.name = name;
    s.prompt = prompt;
    s.row = row;
    return ui::ALERTGET(s);
  };
  std::vector<ui::BGetPtr> f;
  f.push_back(ui::drop_down(0, 0, "RODZAJ", "Rodzaj operacji ", kinds, kind));
  f.push_back(entry(1, "hotkey", xb::pl("Wywołanie "), hot));
  f.push_back(entry(2, "menuname", "Nazwa opcji ", label));
  f.push_back(entry(3, "path", "  Katalog ", folder));
  f.push_back(entry(4, "file", "  Program ", command));
  f.push_back(check_box(5, 0, "POLSKIE", xb::pl(" Obsługa polskich znaków"), polish));
  f.push_back(check_box(6, 0, "CZYSC", xb::pl(" Czyszczenie ekranu przed uruchomieniem"), clear));
  f.push_back(check_box(7, 0, "PAUZA", xb::pl(" Pauza po uruchomieniu"), pause));
  const std::string pos = xb::padl(std::to_string(position), 2);
  if (!run_dialog("Podaj opis " + pos + " pozycji menu", std::move(f), 7, 20)) return false;
  std::vector<Value>& v = item.items();
  // Any kind other than shell is written back as action; texts are trimmed and the hotkey keeps
  // only its first character.
  v[0] = Value(int(kind->num_or(ui::kItemAction)) == ui::kItemShell ? ui::kItemShell : ui::kItemAction);
  v[3] = Value(std::string(xb::alltrim(hot.str_or())).substr(0, 1));
  v[2] = Value(std::string(xb::alltrim(label.str_or())));
  v[5] = Value(std::string(xb::alltrim(folder.str_or())));
  v[6] = Value(std::string(xb::alltrim(command.str_or())));
  v[7] = *polish;
  v[8] = *clear;
  v[9] = *pause;
  return true;
}

// Loops over the list plus its header line and, when there is room, a new-entry line; `start`
// keeps the cursor on the last choice. Answers true only after the user confirms saving and the
// script write succeeds.
bool DEF_MENU(Value& items, const std::string& script) {
  bool asked = false;
  int start = 1;
  for (;;) {
    std::vector<std::string> entries;
    for (const Value& i : items.items()) entries.push_back(text_of(i, 3));
    entries.push_back("--- DEFINIOWANIE MENU ---");
    // Room holds while items + 1 < 15, so insertion stops once 14 items exist.
    const bool room = entries.size() < kMaxOwnEntries;
    if (room) entries.push_back("--- Nowa pozycja ---");
    const int chosen = ui::alert_choice("Definicja menu", entries, start);
    if (chosen <= 0) break;
    start = chosen;
    // Choosing the header or the new-entry line offers only insertion (when there is room) and
    // cancel.
    const bool existing = size_t(chosen) <= items.items().size();
    std::vector<std::string> buttons;
    if (room) buttons.push_back("Wstaw");
    if (existing) {
      buttons.push_back("Edytuj");
      buttons.push_back(xb::pl("Usuń"));
    }
    buttons.push_back("Przerwij");
    asked = true;
    const int b = message(xb::pl("[") + entries[size_t(chosen) - 1] + xb::pl("] Wybierz operację"), buttons);
    const std::string op = b > 0 ? buttons[size_t(b) - 1] : std::string();
    if (op == "Wstaw") {
      // A new item has 11 elements: action kind, module 0, empty texts, three false flags and an
      // empty identifier.
      Value fresh = Value::array({Value(ui::kItemAction), Value(0), Value(""), Value(""), Value(""), Value(""), Value(""),
                                  Value(false), Value(false), Value(false), Value("")});
      if (ED_MENU(fresh, chosen)) {
        // The new item goes before the chosen one; choosing the header or the new-entry line
        // appends it, because the index is clamped to the list size.
        const size_t at = std::min(size_t(chosen) - 1, items.items().size());
        items.items().insert(items.items().begin() + long(at), fresh);
      }
    } else if (op == "Edytuj") {
      ED_MENU(items.items()[size_t(chosen) - 1], chosen);
    } else if (op == xb::pl("Usuń")) {
      items.items().erase(items.items().begin() + chosen - 1);
    }
  }
  // When the list was left at once, with no operation ever offered, the routine answers false
  // without asking about saving.
  if (!asked || message(xb::pl("Zapisać zmiany?"), {"Tak", "Nie"}) != 1) return false;
  if (!ui::write_user_script(script, items)) {
    message(xb::pl("Wystapił błąd zapisu menu użytkownika;do pliku ") + script);
    return false;
  }
  return true;
}

void register_launcher_menu() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("MAKE_MENU", [](Args a) {
    // With three or more arguments, the third receives the flat records and no tree is built.
    if (a.size() >= 3) {
      Value flat;
      bool ok = MAKE_MENU(xb::str_arg(a, 0), &flat);
      a[2] = flat;
      return Value(ok);
    }
    return Value(MAKE_MENU(xb::str_arg(a, 0)));
  });
  r::define("START_MENU", [](Args) { return Value(START_MENU()); });
  r::define("MENU_Y", [](Args a) { return Value(MENU_Y(xb::int_arg(a, 0), xb::int_arg(a, 1))); });
  r::define("MENU_X", [](Args a) { return Value(MENU_X(xb::int_arg(a, 0), xb::int_arg(a, 1))); });
  r::define("PYT_KONIEC", [](Args) { return Value(PYT_KONIEC()); });
  r::define("ZMIANA_UZYTK", [](Args) { return Value(ZMIANA_UZYTK()); });
  r::define("WYK_AKCJI", [](Args a) {
    WYK_AKCJI(arg(a, 0));
    return Value();
  });
  r::define("SHOWINFOVERS", [](Args) {
    SHOWINFOVERS();
    return Value();
  });
  r::define("MENU_UZYT", [](Args a) {
    // Works on a copy, which is written back to the first argument afterwards.
    Value parent = arg(a, 0).is_array() ? arg(a, 0) : Value::array();
    ui::MENU_UZYT(parent, xb::str_arg(a, 1), arg(a, 2).bool_or(false), xb::str_arg(a, 3), xb::str_arg(a, 4));
    if (!a.empty()) a[0] = parent;
    return Value();
  });
  r::define("DEF_MENU", [](Args a) {
    Value items = arg(a, 0).is_array() ? arg(a, 0) : Value::array();
    bool ok = DEF_MENU(items, xb::str_arg(a, 1));
    if (!a.empty()) a[0] = items;
    return Value(ok);
  });
  r::define("ED_MENU", [](Args a) {
    if (a.empty() || !a[0].is_array()) return Value(false);
    return Value(ED_MENU(a[0], xb::int_arg(a, 1)));
  });
  r::define("GETEXEFROMMENU", [](Args a) {
    std::vector<std::string> programs;
    ui::GETEXEFROMMENU(arg(a, 0), programs);
    // Merges into the second argument's array when one is given, skipping programs already present
    // by string equality.
    Value out = a.size() >= 2 && a[1].is_array() ? a[1] : Value::array();
    for (const std::string& p : programs) {
      bool have = false;
      for (const Value& v : out.items()) have = have || v.str_or() == p;
      if (!have) out.items().push_back(Value(p));
    }
    if (a.size() >= 2) a[1] = out;
    return out;
  });
}

}  // namespace session
