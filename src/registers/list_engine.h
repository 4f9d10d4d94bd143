// The list machinery of the register screen and the look-up list: scope
// tests, movement, page drawing, highlight, scroll marks and mouse tests,
// all over the running context (list_context.h) and the selected work area.
//
// A register's records are those of the selected area, in its controlling
// order, that ISE_F accepts: with a callback scope, the records whose key
// begins with the callback's value; with a text scope, the records from the
// scope's seek on while the filter E_F holds.  The list is walked only from
// the current record, one record per step: opening, paging, End and the
// incremental search read the records shown and at most one more on each
// side (for the scroll marks), plus one seek.  Nothing counts the scope.
//
// Screen: the list's records start at row X_WP, one every X_LIN rows, X_IL
// per page; the current record is on line PR (0-based).  "Ds_" + NT draws a
// record line; the scroll marks sit in column X_KK + 1.
#pragma once

#include <cstdint>
#include <functional>

#include "registers/list_context.h"
#include "xbase/value.h"

namespace con {
struct Cell;
}
namespace dbf {
class WorkArea;
}

namespace reg {

// What every list of the registers scrolls with, whatever its scope (the
// record register's, the look-up list's, the form's panes): `step` is the
// list's own step of one record forward (+1) or back (-1) inside its scope,
// answering false (the record staying) at its edge.
// Up to |n| steps; the steps made (signed).
long steps_by(const std::function<bool(int)>& step, long n);
// Whether the list has a record before (-1) or after (+1) the current one
// of `a`; the current record stays.
bool neighbour_by(dbf::WorkArea* a, const std::function<bool(int)>& step, int direction);
// The scroll mark « (top) or » (bottom) at (row, col), or, when off, the
// cell that was under it.
void show_scroll_mark(int row, int col, bool top, bool on, const con::Cell& under);
// "Koniec zbioru." / "Początek zbioru." for a step past the list's edge.
void edge_message(bool at_end);

// The selected work area when a table is open there, else nullptr.
dbf::WorkArea* list_area();

bool ISINSCOPE(ListContext& c, const xb::Value& scope);
bool ISE_F(ListContext& c);
void SCOPEHOME(ListContext& c, const xb::Value& scope);
// Whether the current record is one of the register's (not the end).
bool in_register(ListContext& c);
// One record forward (+1) or back (-1) inside the register; at its edge the
// record stays and the answer is false.
bool step(ListContext& c, int direction);
// Up to |n| steps; answers the steps made (signed).
long steps(ListContext& c, long n);

// X_IL and X_WKL from the window and X_LIN.
void compute_page(ListContext& c);
int line_row(ListContext& c, int line);

// CONTROL: calls callback `n` (1-based position in AM_P) + NT with up to
// three values and the context record; NIL when it is not defined.
xb::Value CONTROL(ListContext& c, int n, xb::Value a = {}, xb::Value b = {}, xb::Value d = {});

void WYSCAL(ListContext& c, long skip, int row, int lines);
// Clears the list and draws the page holding the current record on line PR.
void draw_page(ListContext& c);
void set_marks(ListContext& c);
void ZAPL_REK(ListContext& c);
void ZGAS_REK(ListContext& c);

void LUP(ListContext& c);
void LDOWN(ListContext& c);
void LPGUP(ListContext& c);
void LPGDN(ListContext& c);
void LHOME(ListContext& c);
void LEND(ListContext& c);
void WYSW_STR(ListContext& c, uint32_t recno);
// The line of the current record on a page of `page` records showing as
// many of the register's records as fit (see POZYCJA).
int position_line(ListContext& c, int page);

// Mouse tests of a list rectangle {top, left, bottom, right}.
int MOUSEINLIST(const xb::Value& rect, int row, int col);
int HITTEST(const xb::Value& rect, int row, int col, int line, int lines_per_record);
bool MOUSEINDOWN(ListContext& c, int row, int col, const xb::Value& cell = {});
bool MOUSEINUP(ListContext& c, int row, int col, const xb::Value& cell = {});
bool MOUSEINESC(int row, int col);

// The row of the menu line (MW_LINIA) and the scope/filter conjunction
// (SETCONJ) defaults for new contexts.
int menu_row();
int set_menu_row(int row);
bool conj_default();
bool set_conj_default(bool on);

}  // namespace reg
