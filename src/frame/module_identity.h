// The identity of the running module (symbol, name, title, subtitle,
// version and build texts) and the position rules of its menus.
//
// Each identity text is held for the whole run and starts empty.  Its
// routine stores a text argument and ignores anything else; it always
// answers the text held.  The library's own version and build texts are
// fixed.
#pragma once

#include <string>

#include "xbase/value.h"

namespace frame {

inline constexpr char kLibraryVersion[] = "860.001";
inline constexpr char kLibraryBuilt[] = "23.05.16 07:59";

enum class Identity { kSymbol, kName, kTitle, kSubtitle, kVersion, kBuilt };

// The get/set form: `value` is stored when it is a text.
std::string identity(Identity which, const xb::Value& value = {});
// Every identity text empty again (a new run in the same process).
void identity_reset();

// GCFGINFO: the box with the module title, its version and build, and the
// library's.
void GCFGINFO();

// MENUDATA: level -1 places a top menu at row 3, column 2; any other level
// moves the position 1 + level rows down and 10 columns right.
void MENUDATA(int& row, int& col, int level);
// CHECKMENUPOS: keeps a menu of `items` (texts; empty ones do not count) on
// a screen of `rows` x `cols`: the row at most rows - count - 3, the column
// at most cols - longest - 3.
void CHECKMENUPOS(int& row, int& col, const xb::Value& items, int rows, int cols);

// Registers GCFGNS, GCFGNSS, GCFGNSSS, GCFGNSSSS, GCFGINTERNAL,
// GCFGDATETIME, GCFGLIBINTERNAL, GCFGLIBDATETIME, GCFGINFO, MENUDATA and
// CHECKMENUPOS (by reference, screen size of the active console).
void register_module_identity();

}  // namespace frame
