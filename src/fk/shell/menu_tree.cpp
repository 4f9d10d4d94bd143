/*
 * Builds the FK service menu tree. Each menu function passes run_menu a title and a builder of its
 * entries. run_menu restores its saved screen, asks MENUDATA and CHECKMENUPOS where to place the
 * list, lets VACHOICE pick an entry and runs that entry's action, repeating until an action sets
 * the exit flag. Sub-menu actions call the next menu function with the parent's position and
 * coordinates, so levels nest through ordinary calls, and each restores its own screen when left.
 * register_menu_tree publishes every menu function by name.
 */
#include "fk/shell/menu_tree.h"

#include <algorithm>

#include "console/console.h"
#include "fk/data/fk_vars.h"
#include "fk/shell/shell.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/routine_names.h"

namespace fk {
namespace {

using xb::Value;

// A call whose by-reference arguments come back in `args`.
Value call_ref(xb::RoutineName name, std::vector<Value>& args) {
  // Args views the vector's storage, so values the routine writes back into its arguments are read
  // from `args` afterwards.
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

// An action that runs a routine of another part by name.
MenuAction run_routine(xb::RoutineName name, std::vector<Value> args = {}) {
  // The arguments are captured once and reused on each run; exit is never set, so the menu stays
  // open after the routine.
  return [name, args](bool&, std::string&, int) { call(name, args); };
}

using SubMenu = int (*)(bool, int, int, int);

// A sub-menu opens relative to its parent's row and column.
MenuAction sub_menu(SubMenu fn, int row, int col) {
  // The entry's position becomes the sub-menu's parent choice, so its MENUDATA call gets 0 rather
  // than the top level's −1.
  return [fn, row, col](bool&, std::string&, int position) { fn(false, position, row, col); };
}

MenuEntry back_entry() {
  // Not rights-gated, so every user can leave a sub-menu.
  return {xb::pl("0 Powrót"), xb::pl("__POWRÓT"), [](bool& exit, std::string&, int) { exit = true; }, false};
}

MenuEntry r5(const char* label, const char* help, MenuAction action) {
  // A null help gives an empty text, which run_menu passes on as nil.
  return {xb::pl(label), help ? xb::pl(help) : std::string(), std::move(action), true};
}

std::vector<MenuEntry> with_back(std::vector<MenuEntry> entries) {
  // Putting the back entry first makes it position 1 in every sub-menu.
  entries.insert(entries.begin(), back_entry());
  return entries;
}

}  // namespace

bool right_r5() {
  if (call(xb::rn::USER_RIGHT, {Value(5)}).bool_or(false)) return true;
  Value s = call(xb::rn::USER_STR);
  // A user whose USER_STR answer is exactly " 0" also passes.
  return s.is_str() && s.str() == " 0";
}

int run_menu(const std::string& title, const MenuBuilder& build, bool show_info,
             int parent_choice, int row, int col) {
  // Saved once on entry and restored before each redraw and on exit, which wipes whatever deeper
  // menus or actions drew.
  Value saved = ui::SSCREEN();
  int position = 0;
  // WSK_KON is private to this menu and what it calls.
  xb::memvar::PrivateFrame frame;
  xb::memvar::make_private("WSK_KON") = Value(true);
  // A third value of −1 tells MENUDATA this is a top-level call.
  std::vector<Value> where = {Value(row), Value(col), Value(parent_choice == -1 ? -1 : 0)};
  call_ref(xb::rn::MENUDATA, where);
  row = int(where[0].num_or(row));
  col = int(where[1].num_or(col));
  while (true) {
    // Entries and rights are rebuilt each round, so a rights change during an action shows on the
    // next round.
    std::vector<MenuEntry> entries = build(row, col);
    Value labels = Value::array(), helps = Value::array();
    bool r5 = right_r5();
    for (MenuEntry& e : entries) {
      // Gated entries keep their place but show an empty label to users without level 5.
      if (e.needs_r5 && !r5) e.label.clear();
      labels.items().push_back(Value(e.label));
      helps.items().push_back(e.help.empty() ? Value() : Value(e.help));
    }
    ui::RSCREEN(saved);
    if (show_info) call("INFOPROGRAMU");
    if (!title.empty()) ui::RAMA0(title);
    std::vector<Value> fit = {Value(row), Value(col), labels};
    call_ref(xb::rn::CHECKMENUPOS, fit);
    // The fitted position is used only for this showing; the next round starts again from the
    // MENUDATA position.
    int r = int(fit[0].num_or(row)), c = int(fit[1].num_or(col));
    // An answer below 1 becomes 1, the first entry; the position also becomes the starting
    // highlight of the next round.
    position = std::max(1, ui::VACHOICE(r, c, labels, position, Value(), &helps));
    Value* wsk = xb::memvar::find("WSK_KON");
    // If WSK_KON was set false during the choice, the pick is dropped, the flag is reset and the
    // menu is shown again.
    if (wsk && wsk->is_bool() && !wsk->boolean()) {
      *wsk = Value(true);
      continue;
    }
    bool exit = false;
    MenuEntry& chosen = entries[size_t(position - 1)];
    // The action gets a copy of the label, so changing it leaves the entry untouched.
    std::string label = chosen.label;
    if (chosen.action) chosen.action(exit, label, position);
    if (exit) {
      ui::RSCREEN(saved);
      return position;
    }
  }
}

int MENUSPR(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("MENUSPR");
  // The title comes from GCFGNSSS. Entry 0 leaves only when KONIECPRACY answers true. WYB_ZEST
  // gets the exit flag so a data-set choice can close the menu.
  return run_menu(call(xb::rn::GCFGNSSS).str_or(), [](int row, int col) {
    return std::vector<MenuEntry>{
        {xb::pl("0 Zakończenie pracy modułu"), "__KONIEC",
         [](bool& exit, std::string&, int) { exit = call("KONIECPRACY").bool_or(false); }, false},
        r5("1 Kontrole bazy danych", "OLM_KO_BD", sub_menu(KOBD, row, col)),
        r5("2 Funkcje techniczne zbiorów", "OLM_FECHZB", sub_menu(FTECHZB, row, col)),
        r5("3 Zmiany instalacyjne", "OLM_DODM", sub_menu(ZM_INST, row, col)),
        r5("4 Wybór oddziału/zestawu danych", "AD_WYB_ZDA", [](bool& exit, std::string&, int) { WYB_ZEST(&exit); }),
        r5("5 Wybór roku-bieżący/archiwalny", "PC_WYB_ROK", [](bool&, std::string&, int) { WYBROK(); }),
        r5("6 Naliczanie KSO", nullptr, run_routine("NALKSO")),
        r5("7 Odtwarzanie definicji rodzaju konta", nullptr, run_routine("REPOZABILANS")),
        {"I Informacja o module", "__INFO", run_routine(xb::rn::GCFGINFO), false},
    };
  }, show_info, parent, row, col);
}

int KOBD(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("KOBD");
  return run_menu(xb::pl("KONTROLA POPRAWNOŚCI ZBIORÓW"), [](int row, int col) {
    // Sub-menus here open relative to this menu's row and column.
    return with_back({
        r5("1 Kontrola strony WN i MA", "OLM_K_STR", sub_menu(K_STR, row, col)),
        r5("2 Kontrola spójności zbiorów", "OLM_K_SP", sub_menu(K_SP_ZB, row, col)),
        r5("3 Kontrola duplikatów w KSO", nullptr, run_routine("DUPKSO")),
    });
  }, show_info, parent, row, col);
}

int K_STR(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("K_STR");
  return run_menu("KONTROLA SUMY WN i MA", [](int, int) {
    return with_back({
        r5("1 KSO   - kartoteka sald i obr.", "OLM_K_STR1", run_routine("K_STR1")),
        r5("2 OBRMC - obroty miesięczne", "OLM_K_STR2", run_routine("K_STR2")),
        r5("3 OBRROCZ - obroty roczne", "OLM_K_STR3", run_routine("K_STR3")),
    });
  }, show_info, parent, row, col);
}

int K_SP_ZB(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("K_SP_ZB");
  return run_menu(xb::pl("KONTROLA SPÓJNOŚCI ZBIORÓW"), [](int, int) {
    return with_back({
        r5("1 Kontrola KSO i OBRROCZ", "OLM_K_SP2", run_routine("K_SP2")),
        r5("3 Kontrola RDZIENN z OBRMC i OBRROCZ", "OLM_K_SP3", run_routine("K_SP3")),
    });
  }, show_info, parent, row, col);
}

int FTECHZB(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("FTECHZB");
  return run_menu("OPERACJE NA ZBIORACH", [](int row, int col) {
    // OBSL_ZB takes "I" to index and "R" to reorganise.
    return with_back({
        r5("1 Indeksowanie zbiorów", "AD_INDE_ZB", run_routine("OBSL_ZB", {Value("I")})),
        r5("2 Reorganizacja zbiorów", "AD_UPAK_ZB", run_routine("OBSL_ZB", {Value("R")})),
        r5("3 Sortowanie zbiorów", "AD_SORT_ZB", sub_menu(SORTOW, row, col)),
    });
  }, show_info, parent, row, col);
}

int SORTOW(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("SORTOW");
  return run_menu(xb::pl("SORTOWANIE ZBIORÓW"), [](int, int) {
    // SORT_ZB gets the name of the file to sort.
    return with_back({
        r5("1 Zbiór OBRMC", "OLM_S_OM", run_routine("SORT_ZB", {Value("OBRMC")})),
        r5("2 Zbiór OBRROCZ", "OLM_S_OR", run_routine("SORT_ZB", {Value("OBRROCZ")})),
        r5("3 Zbiór KSO", "OLM_S_KSO", run_routine("SORT_ZB", {Value("KSO")})),
        r5("4 Zbiór ROZLICZ", "OLM_S_ROZ", run_routine("SORT_ZB", {Value("ROZLICZ")})),
    });
  }, show_info, parent, row, col);
}

int ZM_INST(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("ZM_INST");
  return run_menu("ZMIANY INSTALACYJNE", [](int, int) {
    return with_back({
        r5("1 Przenumerowanie numerów pozycji dowodów", "OLM_NUM_PO", run_routine("PRZ_POZ")),
        r5("2 Zmiana sposobu numeracji dzienników", "OLM_NUM_PO", run_routine("UST_NUM")),
        r5("3 Przenumerowanie dzienników", "OLM_NUM_DZ", run_routine("PRZ_DZ")),
        // The station's own settings ("Podaj parametry dodatkowe"), among
        // them the registers with a menu bar.
        r5("4 Parametry stanowiska", nullptr, run_routine(xb::rn::SETUPN)),
        // The user's printers ("Parametry wydruków"): defined, set up and
        // tested here.
        r5("5 Parametry wydruków", nullptr, run_routine(xb::rn::SETUPD)),
    });
  }, show_info, parent, row, col);
}

// No entry in this tree opens K_PLK; it is reached only through its registered name.
int K_PLK(bool show_info, int parent, int row, int col) {
  xb::RoutineFrame routine("K_PLK");
  return run_menu(xb::pl("KONTROLA ZBIORÓW PLANU KONT"), [](int, int) {
    return with_back({
        r5("1 Kontrola spójności zbioru słowników", "OLM_P_SL", run_routine("K_PLK1")),
        r5("2 Kontrola podziału konta w DEFPLK", "OLM_P_PK", run_routine("K_PLK2")),
    });
  }, show_info, parent, row, col);
}

void register_menu_tree() {
  using xb::Args;
  using xb::arg;
  struct Named {
    const char* name;
    SubMenu fn;
  };
  // Every menu shares the same signature. Missing arguments default to show_info false, parent −1,
  // row 0 and column 0, so a bare call runs as a top-level menu.
  static constexpr Named kMenus[] = {
      {"MENUSPR", MENUSPR}, {"KOBD", KOBD},     {"K_STR", K_STR},     {"K_SP_ZB", K_SP_ZB},
      {"FTECHZB", FTECHZB}, {"SORTOW", SORTOW}, {"ZM_INST", ZM_INST}, {"K_PLK", K_PLK},
  };
  for (const Named& m : kMenus) {
    // Copying the pointer lets each routine's lambda capture a plain function pointer.
    SubMenu fn = m.fn;
    xb::routines::define(m.name, [fn](Args a) {
      return Value(fn(arg(a, 0).bool_or(false), int(arg(a, 1).num_or(-1)), int(arg(a, 2).num_or(0)),
                      int(arg(a, 3).num_or(0))));
    });
  }
  // The two checks of the chart-of-accounts tables do nothing.
  xb::routines::define("K_PLK1", [](Args) { return Value(true); });
  xb::routines::define("K_PLK2", [](Args) { return Value(true); });
}

}  // namespace fk
