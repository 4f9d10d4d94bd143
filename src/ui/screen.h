// Screen frame, the two header rows, windows saved with their contents,
// screen regions, key-binding saves and the vertical scroll bar.
//
// All drawing is on the console's current window.  Module identity texts
// and data-set names come from the frame routines of that name (GCFGNSS,
// GCFGNSSSS, SETDRVRPAR); when those are not defined the texts are empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/key_bindings.h"
#include "xbase/value.h"

namespace ui {

// The right text of the header: `S`, or with MEMMEMO the free memory in
// kilobytes and "k", padded on the left to the length of `S` (`S` when the
// system reports no figure).
std::string right_text();

// RAMA: single frame from row 3 to the last row but one, then RAMA0.
void RAMA(std::string_view title, const xb::Value& subtitle = {});
// RAMA0: header rows 0 and 1 in C_K; sets MW_LINIA to 2.
void RAMA0(std::string_view title, const xb::Value& subtitle = {});
// RAMA1: row 0 title and right text, row 1 blank.
void RAMA1(std::string_view title);
// SUKS: the maker's line on row 1 in C_K: the right text and the maker's
// legal-form suffix (after a blank), and at the right end the maker's contact line (town
// and telephone).  Both are installation settings, the system-wide
// parameters below (parameter store, GETPARVAL); empty when not set.
inline constexpr char kMakerSuffix[] = "SUKS_FORMA";
inline constexpr char kMakerContact[] = "SUKS_KONTAKT";
void SUKS();
// DISPMEMO: the right text at row 0, ending in the last column.
void DISPMEMO();

// WINDOW: saves the region, blanks it in C_S and draws the frame when one
// is given; answers the saved region (see SSCREEN).
xb::Value WINDOW(int top, int left, int bottom, int right, const xb::Value& frame, const xb::Value& color);

// SSCREEN: {top, left, bottom, right, contents} of a region (default the
// whole window); RSCREEN puts it back.  Anything but such an array is
// ignored.  Both answer the runtime's values (record / true).
xb::Value SSCREEN(int top = -1, int left = -1, int bottom = -1, int right = -1);
bool RSCREEN(const xb::Value& record);

// SAVESETKEY: binds each key of `keys` to `block`; answers the previous
// bindings as an array of {code, block or NIL}.  RESTSETKEY puts them back.
xb::Value SAVESETKEY(const xb::Value& keys, const xb::Value& block);
void RESTSETKEY(const xb::Value& saved);

// VSCROLLBAR: see the toolkit's scroll-bar rules; the cursor stays put.
void VSCROLLBAR(int top, int col, int bottom, int count, int current, int row_in_window);

void register_screen();

}  // namespace ui
