// The list-valued controls of the read loop and the ready-made field
// checks: drop-down lists over an array (DDAR*) or over an indexed table
// (DDDB*), combo boxes (CBDB*, CBAR*), table hints (MYDB*) and the VALID
// routines NKONTRW, NKONTRD, NKONTRR, NKONTRS.
//
// A drop-down is a control of kind 4 whose label block is a display routine
// below and whose action is the matching edit routine; a combo box is a
// control of kind 6 wired the same way.  Display routines may store a
// substitute value through the value block (a code that left the
// dictionary, the default of a list): they then mark the read updated and
// the field changed, so the caller and the user see that a save writes the
// substitute.
//
// Combo buffer: the typed text, the separator "»", the description; only
// the part before the separator is edited.  The control value (slot 10)
// holds the chosen key or the typed text; the combo's own picture is in
// slot 11.
//
// Table routines act on the current work area and give back its order and
// record where the text says so.  Look-ups compare exactly: the value "1"
// never finds the code "10".
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "xbase/value.h"

namespace ui {

// The combo separator "»" (CP852).
inline constexpr char kComboSeparator = '\xAF';

// --- array drop-down -------------------------------------------------------------

xb::Value DDARNEW(const xb::Value& default_pos = {});
void DDARADD(xb::Value& list, const xb::Value& label, const xb::Value& value);
void DDARDEFAULT(xb::Value& list, int pos);
int DDARPOSITION(const xb::Value& value, const xb::Value& list);
// The display text "[label]v"; stores the default when the value is not
// in the list.  `field` (optional) is marked changed then.
std::string DDARDISPLAY(const xb::Value& list, const xb::BlockPtr& value, con::GetField* field = nullptr);
std::string DDARDESC(const xb::Value& list, const xb::Value& value);
void DDAREDIT(con::GetField& field, const xb::Value& list, const xb::BlockPtr& value);
// The drop-down window stack: a framed modal window at (row, col) of
// `height` x `width` cells inside, in `color` (default C_K).
void DDARPROLOG(int row, int col, int height, int width, const xb::Value& color = {});
void DDAREPILOG();
size_t dropdown_depth();

// --- table drop-down ---------------------------------------------------------------

struct TableList {
  xb::BlockPtr value;    // get/set of the bound value
  xb::BlockPtr key;      // key of the current record (the stored value)
  xb::BlockPtr display;  // text shown for the current record
  int lookup_order = 0;  // order of prefix + value
  int list_order = 0;    // order of the prefix (scope)
  std::string prefix;
};
std::string DDDBDISPLAY(const TableList& t, con::GetField* field = nullptr);
void DDDBEDIT(con::GetField& field, const TableList& t);

// --- combo boxes -------------------------------------------------------------------

struct TableCombo {
  TableList list;
  bool in_list = false;
  xb::BlockPtr not_in_list;    // default NOTINLIST
  xb::BlockPtr description;
  std::string field_name;
  xb::Value columns;           // browse column definitions
  bool prefix_search = false;  // the prefix is added to the typed text
};
std::string CBDBDISPLAY(const TableCombo& t);
bool CBDBEDIT(con::GetField& field, const TableCombo& t);
bool CBDBSEEK(const std::string& text, int order, const xb::BlockPtr& display);
// Applies a key to the typed part only; the separator and the description
// stay as they are (the read loop's key step for combo boxes).
void CBDBAPPLYKEY(con::GetField& field, const con::KeyEvent& key, const xb::BlockPtr& mouse = {});

struct ArrayCombo {
  xb::BlockPtr value;
  xb::Value rows;
  xb::Value key;         // key column number, or a key array
  int display_column = 0;
  bool in_list = false;
  xb::BlockPtr not_in_list;
  xb::BlockPtr description;
  std::string field_name;
  xb::Value columns;
  std::string prefix;
};
std::string CBARDISPLAY(const ArrayCombo& t);
bool CBAREDIT(con::GetField& field, const ArrayCombo& t);
// First row whose column (or element, for column 0) equals the value
// exactly (trailing blanks aside); `pos` gets its number.
bool CBARSEEK(const xb::Value& value, int column, const xb::Value& rows, long* pos);

bool NOTINLIST(con::GetField& field);
xb::Value WRITEDISPLAY(const xb::Value& value, const xb::Value& text);

// --- table hints -------------------------------------------------------------------

struct HintList {
  xb::BlockPtr line;
  std::string header;
  int order = 0;
  std::string prefix;
  std::string title;
  xb::BlockPtr sum, footer;
  int search_length = 0, search_column = 0;
  xb::BlockPtr search_prefix;
  bool always_list = false;
  // Key actions of the list: {key code, block} pairs, blocks called with
  // (order, title, continue flag) by reference; a changed order or title
  // redraws the list, a false continue flag closes it as Esc does.
  xb::Value keys;
};
// Result codes of MYDBLIST.
enum HintResult : int { kHintCancelled = 0, kHintChosen = 1, kHintOne = 2, kHintNone = 3 };
int MYDBLIST(const HintList& h);
bool MYDBDEFAULT(con::GetField& field, const xb::BlockPtr& value, HintList h, const xb::Value& prefix);
bool MYDBSEARCH(con::GetField& field, HintList h, const xb::Value& prefix);
long MYDBCHOOSE(const HintList& h);
// The hint list's line routine: the line block's text (DS_BLOCK) at column
// DS_LEFT of `row`, cut to DS_LENGTH.
void DS_SEARCH_(int row);

// --- validators --------------------------------------------------------------------

bool NKONTRW(con::GetField& field, const xb::BlockPtr& block = {}, const std::string& message = {});
// `order_or_key`: an order number or a key block.
bool NKONTRD(con::GetField& field, bool new_record, const xb::Value& order_or_key, const xb::BlockPtr& value = {});
bool NKONTRR(con::GetField& field, const xb::Value& order_or_key, const xb::BlockPtr& value = {},
             const xb::Value& message = {});
bool NKONTRS(con::GetField& field, const std::string& extra = {});

void register_dropdown();

}  // namespace ui
