// The launcher's menu: the tree read from its script (ui/menu_script.h),
// shown as cascading pick lists; leaves start modules (launcher.h), run
// commands through /bin/sh -c (running the menu's command is the job of a
// SHELL item), or call the built-in functions; the per-user editor.
//
// After every function item other than the end of work and the command
// interpreter the menu is left and reopened from the top along the same
// path of chosen positions (each level but the last fed an Enter), so the
// screen is rebuilt; a change of user rebuilds the tree and forgets the
// path.
#pragma once

#include <string>

#include "xbase/value.h"

namespace session {

// MAKE_MENU: the launcher's tree from `script` (rights filter applied);
// with `flat` the flat line records go there instead.  False, with a
// message unless `flat` is given, when the script is missing or refused
// (ui/menu_script.h: the reason, then "; Dalsza praca nie jest możliwa.").
bool MAKE_MENU(const std::string& script, xb::Value* flat = nullptr);
// Why the last MAKE_MENU without `flat` built no tree (the sentence of its
// message, without the closing one); "" after a tree was built.
const std::string& menu_failure();
// The tree MAKE_MENU built.
const xb::Value& launcher_tree();
bool START_MENU();
int MENU_Y(int level, int dflt);
int MENU_X(int level, int dflt);
bool PYT_KONIEC();
bool ZMIANA_UZYTK();
void WYK_AKCJI(const xb::Value& item);
void run_shell_item(const xb::Value& item);
void SHOWINFOVERS();
// The per-user editor over the user's own items (ACTION/SHELL records);
// answers whether the script was written.
bool DEF_MENU(xb::Value& items, const std::string& script);
bool ED_MENU(xb::Value& item, int position);

void register_launcher_menu();

}  // namespace session
