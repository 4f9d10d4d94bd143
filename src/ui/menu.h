// Menus: the framed vertical pick list VACHOICE and the horizontal bar
// HACHOICE over the caller's menu item triplet, the key queue text and the
// context menus opened by the other mouse button.
//
// Labels that are empty (blanked by the caller for want of rights) are not
// shown but keep their place: both menus answer the chosen label's position
// in the caller's array, 0 on Esc.  After the choice the menu stays on the
// screen in the inactive colours (C_R, the last current item in C_I) so the
// path through nested menus stays visible.
//
// Both shapes run one key loop: arrows and the mouse wheel move with
// wrap-around, Home/PgUp and End/PgDn go to the first and last item, Enter
// or a double click chooses, the first letter of a label chooses at once,
// F1 shows the help text and Shift+F1 edits it, the hint line shows while
// no key is waiting (an item's help record, GETHELPITEM, is read on first
// need only; an item without a hint puts the bottom row back as it was
// before the menu), a click makes the item under the mouse current, the
// other button opens the context menu there (its double click answers 0),
// and a key bound by the caller runs its block with the current item's
// position in the caller's array as the only argument.
//
// Module state: the key queue text and the two context-menu tables live for
// the whole run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace ui {

// VACHOICE (row, column, labels, initial position, title, help
// identifiers).  A help-identifier array is resized to the labels' length.
int VACHOICE(int row, int col, const xb::Value& labels, int initial, const xb::Value& title, xb::Value* helps);
// HACHOICE (row, column, gap, labels, -, initial position, help identifiers,
// register area).  With a register area {top, left, bottom, right} a click
// of the active button scrolls the register on that screen: its scroll
// arrows (MOUSEINDOWN/MOUSEINUP) move one record, a click on a record row
// (HITTEST) moves that many records, stopping at the end of the table, each
// move between ZGAS_REK and ZAPL_REK; a click elsewhere picks the item
// under the mouse.
int HACHOICE(int row, int col, int gap, const xb::Value& labels, int initial, xb::Value* helps,
             const xb::Value& register_area = {});

// SETKBUFFER: the key queue text (ignored when not a string).
void SETKBUFFER(const xb::Value& text);
const std::string& key_queue_text();

// Mouse tests over shown item records {label, row offset, column offset,
// ...} of a list at (row, col): MOUSEMOVE answers the position (1-based)
// of the item under the mouse, else `current`; MOUSEDBLCLICK whether the
// mouse lies in the list's rectangle.
int MOUSEMOVE(int row, int col, int current, const xb::Value& items, int mouse_row, int mouse_col);
bool MOUSEDBLCLICK(int row, int col, int current, const xb::Value& items, int mouse_row, int mouse_col);

// Context menus: areas {top, left, bottom, right} with menus {labels,
// blocks}.
void ADDCONTEXTMENU(const xb::Value& area, const xb::Value& menu);
void CLEARCONTEXT(bool saved);
void SETCONTEXT();
int SCANCOORD(const xb::Value& area);
void SCANCONTEXT(int mouse_row, int mouse_col);

void register_menu();

}  // namespace ui
