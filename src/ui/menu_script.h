// The launcher's menu script (wmenu.scr) and the per-user scripts: reading
// into the menu tree or into flat line records, the rights filter, and
// writing a user's own items.
//
// Script: text lines (CR LF or LF), each read as at most 79 characters (a
// longer line goes on as a line of its own); fields separated by ";"
// (empty ones count), leading blanks ignored, keywords in any case, text
// fields trimmed.  SUBMENU ... END, ACTION and SHELL with a second line
// (folder; command line; three flags "T..."), FUNCTION (label; hot key;
// keyword), POSITION, OFFSET, comments (empty or "#...").  Any other
// keyword ends the reading of the whole script.
//
// Tree records (arrays):
//   submenu   {1, module, label, hot key, extra, {children}}
//   action    {2, module, label, hot key, extra, folder, command line,
//              Polish flag, clear flag, pause flag, script line as text}
//   shell     the same with 3
//   function  {4, 0, label, hot key, "", code, script path}
//
// A script (or a per-user script) that anyone but root and the user running
// the launcher can have written is refused, since its commands would run
// with that user's rights: one owned by another user, one its group or
// others may write, one in a folder others may write (not sticky), a
// symbolic link or anything but a regular file (plat::read_owned_file, on
// the descriptor that is read).  A refusal is noted in the run log.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "xbase/value.h"

namespace ui {

inline constexpr int kItemSubmenu = 1, kItemAction = 2, kItemShell = 3, kItemFunction = 4;
inline constexpr int kFunctionDefineMenu = 7, kFunctionReturn = 8, kFunctionUserMenu = 99;

struct MenuGeometry {
  int top = 3, left = 2, row = 0, col = 0, row_step = 1, col_step = 10;
};

struct ScriptOptions {
  std::string user_script;     // the user's own script for USERMENU/DEFUSER
  bool launcher_open = false;  // CLOCK and STANDARD only then
};

enum class ScriptState {
  kRead, kMissing, kUnreadable, kSymlink, kNotRegular, kForeignOwner, kWritableByOthers, kFolderWritable
};
// The script's lines; the state says why there are none.
std::vector<std::string> read_script_lines(const std::string& path, ScriptState* state = nullptr);
// Why the script at `path` (program form) gives no lines, in a sentence for
// the user: "Brak skryptu zawierjącego menu (...)." or why it was refused;
// "" for kRead.
std::string script_refusal(const std::string& path, ScriptState state);

// The tree of a script's lines.
xb::Value parse_menu(const std::vector<std::string>& lines, const ScriptOptions& options, MenuGeometry& geometry);
// The flat records of a script's lines (9 fields each).
xb::Value flat_records(const std::vector<std::string>& lines);
// Items whose module is not 0 and whose rights level (`level`) is 6 or
// more go; so does a submenu left empty.
xb::Value filter_by_rights(const xb::Value& tree, const std::function<int(int)>& level);

// MENU_UZYT: appends the user's own submenu (its items from `user_script`
// when it can be read) labelled `label` with hot key `hot_key`, and with
// `define` the definition entry at its end.  An own item is identified by
// the user script's file name and its line ("wmenu.scr001.scr:3"), so it
// is never taken for the item on the same line of the main script.
void MENU_UZYT(xb::Value& parent, const std::string& user_script, bool define, const std::string& label,
               const std::string& hot_key);
// The text of a per-user script holding `items` (ACTION and SHELL items).
std::string user_script_text(const xb::Value& items);
bool write_user_script(const std::string& path, const xb::Value& items);

// GETEXEFROMMENU: adds, once each and in upper case, the program of every
// action item of the tree (submenus included) to `programs`.
void GETEXEFROMMENU(const xb::Value& items, std::vector<std::string>& programs);

// The default label of a function keyword, "" for an unknown one.
std::string function_label(const std::string& keyword);

}  // namespace ui
