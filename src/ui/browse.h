// Browses of the toolkit: the current table in a modal window with a
// key-prefix scope and incremental search (ZEVABROWSE), an array with the
// caller's key actions (ZEVAABROWSE), the multi-select chooser over the
// current table (MYLISTCHOOSE, its run CHOSEBROWSE) and the small one-column list with marks
// (BROWSER).  All draw through the console's browse widget (con::Browse).
//
// Scope: the records of the current work area whose key in the controlling
// order begins with a prefix (all records for an empty prefix).  The scope
// is walked only from its edges: its top is a soft seek of the prefix, its
// bottom a soft seek of the prefix followed by the character of code 255
// and one record back, and each skip steps one record and stops where the
// key no longer begins with the prefix.  Nothing counts or scans a scope to
// open a browse, so a browse over millions of records reads the records it
// shows and no more.  The chooser's "mark all" is the one walk over a scope;
// it stops at the mark limit.
//
// Windows: every browse runs in a modal console window (colour C_K) kept on
// the browse window stack (BROWSEPROLOG/BROWSEEPILOG); the window is placed
// by UST_WSP when the caller leaves coordinates out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/widgets/browse.h"
#include "console/widgets/get_field.h"
#include "xbase/value.h"

namespace dbf {
class WorkArea;
}

namespace ui {

// The chooser's mark limit.
inline constexpr size_t kMaxMarks = 4096;

// Window rectangle in screen coordinates (outer, frame included).
struct BrowseRect {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// UST_WSP: a centred window for columns of `widths` (each plus one blank)
// and `rows` rows, `extra` columns wider.  The window always fits the
// screen: at most the screen width, and the rows cut so that the last row
// of the window is the screen's last row at most.  `width` answers the
// width used, `too_wide` whether the columns needed more.
BrowseRect UST_WSP(const std::vector<int>& widths, int rows, int* width = nullptr, bool* too_wide = nullptr,
                   int extra = 0);

// FRMHEAD: a header or footer text split at ";" into lines; `width`
// answers the widest.
std::vector<std::string> FRMHEAD(const std::string& text, int* width = nullptr);

// --- scope over the current table -------------------------------------------------

// The key of the current record: the key block's answer, else the
// controlling order's key (NIL without an order).
xb::Value scope_key(dbf::WorkArea& a, const xb::BlockPtr& key);
// Whether the current record (not the end of the table) has a key that
// begins with `prefix`.  A key that is not a text begins with "" only.
bool key_in_scope(dbf::WorkArea& a, const xb::BlockPtr& key, const std::string& prefix);
// MYBLOCKTOP: soft seek of the prefix; a record outside the scope goes to
// the end of the table.  Both answer whether the moves went (a failed one
// is raised as the table function's error and leaves the area where it
// stopped).
bool MYBLOCKTOP(dbf::WorkArea& a, const std::string& prefix, const xb::BlockPtr& key = {});
// MYBLOCKBOTTOM: soft seek of the prefix + code 255, one record back.
bool MYBLOCKBOTTOM(dbf::WorkArea& a, const std::string& prefix);
// DDSKIP: up to |n| records while the key begins with the prefix; answers
// the number moved (signed).
long DDSKIP(dbf::WorkArea& a, long n, const xb::BlockPtr& key, const std::string& prefix);

// A browse source over a scope, optionally skipping records for which the
// condition does not hold (CONDSKIP).  `reads` counts the record moves.
struct ScopeSource {
  dbf::WorkArea* area = nullptr;
  std::string prefix;
  xb::BlockPtr key;
  xb::BlockPtr condition;

  bool holds();  // the condition on the current record (true without one)
  long skip(long n);
  void top();
  void bottom();
  con::BrowseSource source();
};

// --- layout ------------------------------------------------------------------------

// What a title is given as: a text, or {title, header text, footer text}.
struct BrowseTitle {
  std::string title, header, footer;
};
BrowseTitle browse_title(const xb::Value& spec);

// PREPRED's result: the open window's drawing area and its parts (rows in
// the window).
struct BrowseLayout {
  int rows = 0, cols = 0;             // drawing area
  int area_top = 0, area_bottom = 0;  // rows of the browse widget
  int search_row = 0;
  bool too_wide = false;
};

// BROWSEPROLOG: opens the modal window at `r` in C_K and pushes it on the
// browse window stack; BROWSEEPILOG closes the newest, restoring the last
// key and the colour.
void BROWSEPROLOG(const BrowseRect& r, bool keep_width = false);
void BROWSEEPILOG();
size_t browse_depth();

// PREPRED: opens the window at `r` (coordinates with a negative top are
// computed from `widths`, `rows` and the texts) and draws title, header and
// footer aligned by `align` (0 centred, 1 right, 2 left).
BrowseLayout PREPRED(BrowseRect r, const std::vector<int>& widths, long rows, const BrowseTitle& t, int align,
                     bool keep_width = false);

// --- table columns -----------------------------------------------------------------

// A column definition {heading, value expression or block, picture, frozen,
// -, width} as a browse column; a bad definition answers false.
bool table_column(const xb::Value& def, con::BrowseColumn* out);
// The width a column takes on screen.
int column_width(const con::BrowseColumn& c);
// Leading frozen columns of the definitions.
int frozen_count(const xb::Value& defs);

// --- table browse ------------------------------------------------------------------

struct TableStart {
  std::string shown;        // scope prefix shown before the search text
  xb::Value start_key;      // a text sought, or true for the last record
  int search_column = 1;
  std::string scope;        // scope key
};
// The start array; the scope key is its element `scope_at` (0-based).
TableStart table_start(const xb::Value& spec, size_t scope_at = 3);

// ZEVABROWSE: answers the chosen record number, 0 on Esc or for an empty
// scope (after "Brak rekordów spełniających warunki.").
long ZEVABROWSE(BrowseRect r, const xb::Value& columns, const TableStart& start, const xb::Value& title,
                int align = 0, const xb::BlockPtr& condition = {});

// LOOKFOR: moves the browse to the first record of the scope whose key
// begins with `text` (the rows on screen first, then a seek); a text
// outside the scope, or nothing found, keeps the position with "Brak
// szukanej wartości.".  Answers whether it moved to a match.
bool LOOKFOR(con::Browse& b, ScopeSource& s, const std::string& text);

// MYLISTBOX: a record for an entry field: options {title, -, -, -, order
// or value block, value block, scope key}; the browse starts at the
// field's trimmed buffer; a choice stays on the record and puts the value
// block's answer into the field.  Answers whether a record was chosen.
bool MYLISTBOX(con::GetField& field, BrowseRect r, const xb::Value& columns, const xb::Value& options);

// --- chooser -----------------------------------------------------------------------

// SETCHECK: the chooser's initial marks.
void SETCHECK(std::vector<uint32_t> marks);
// CHOSEBROWSE: the chooser over the current table in its current order,
// starting with the marks SETCHECK gave (they stay for the next run);
// start {shown prefix, start key, search column, -, scope key}; answers
// the marked record numbers (empty on Esc).
std::vector<uint32_t> CHOSEBROWSE(BrowseRect r, const xb::Value& columns, const xb::Value& start,
                                  const xb::Value& title, int align = 0, bool once = false);
// MYLISTCHOOSE: start {shown prefix, start key, search column, order,
// scope key}; the order is set for the chooser's run and the initial marks
// are forgotten afterwards.  Answers the marked record numbers (empty on
// Esc).
std::vector<uint32_t> MYLISTCHOOSE(BrowseRect r, const xb::Value& columns, const xb::Value& start,
                                   const xb::Value& title, int align = 0, bool once = false);

// --- array browses -----------------------------------------------------------------

// ZEVAABROWSE: `array` is browsed as a working copy and written back;
// `start` {-, start text, search column, current row, screen row} gets
// the screen row as element 5.  Key actions: {key code, block} pairs,
// blocks called with (row, redraw flag, continue flag) by reference.
// Answers the row (0 Esc, -1 Ctrl+Enter).
long ZEVAABROWSE(BrowseRect r, const xb::Value& columns, xb::Value& start, const xb::Value& title, xb::Value& array,
                 int align = 0, const xb::Value& actions = {}, bool keep_width = false);

// ALOOKFOR: the first row from `current` down, then from the first row
// down to `current`, whose element `element` begins with `text` (plain
// prefix equality of its text form); 0 when none.
long ALOOKFOR(const std::vector<xb::Value>& rows, int element, long current, const std::string& text);

// BROWSER: `item` and `row` by reference.  The screen row is counted from
// 0 both ways, so the pair handed back shows the list as it was left.
std::vector<long> BROWSER(int top, int left, int rows, int cols, const xb::Value& items, long* item, long* row,
                          const xb::Value& keys = {});

void register_browse();

}  // namespace ui
