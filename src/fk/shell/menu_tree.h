// The tool's menu tree: the top menu MENUSPR and its sub-menus, all run by
// one loop over a menu item triplet (labels, help identifiers, actions).
//
// Each menu routine takes (show-info flag, parent's choice, row, column);
// the top menu (parent's choice -1) stands at row 3, column 2 and every
// sub-menu one row lower and 10 columns right of its parent (MENUDATA).
// Entries the user has no right to use (condition "R5": USER_RIGHT(5) or
// the administrator's USER_STR " 0") are blanked and not shown.  Esc
// chooses the first entry, which ends the menu (the top menu's first entry
// asks KONIECPRACY).  A menu answers the position of the last chosen entry.
//
// While a menu runs it owns the private variable WSK_KON: a global key that
// sets it false makes the menu redraw without running the chosen entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fk {

// An action receives the exit flag (false on entry), the label (changes are
// stored back) and the chosen position.
using MenuAction = std::function<void(bool& exit, std::string& label, int position)>;

struct MenuEntry {
  std::string label;       // CP852
  std::string help;        // "" when the entry has none
  MenuAction action;
  bool needs_r5 = false;
};

// Runs the loop; `build` makes the entries afresh on every pass, given the
// menu's own row and column (where its sub-menus are placed from).
using MenuBuilder = std::function<std::vector<MenuEntry>(int row, int col)>;
int run_menu(const std::string& title, const MenuBuilder& build, bool show_info,
             int parent_choice, int row, int col);

// The rights condition "R5".
bool right_r5();

int MENUSPR(bool show_info, int parent, int row, int col);
int KOBD(bool show_info, int parent, int row, int col);
int K_STR(bool show_info, int parent, int row, int col);
int K_SP_ZB(bool show_info, int parent, int row, int col);
int FTECHZB(bool show_info, int parent, int row, int col);
int SORTOW(bool show_info, int parent, int row, int col);
int ZM_INST(bool show_info, int parent, int row, int col);
int K_PLK(bool show_info, int parent, int row, int col);

void register_menu_tree();

}  // namespace fk
