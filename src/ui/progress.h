// Progress boxes (a framed box with a bar of 53 columns and a spinner) and
// the one-line progress row.  Each box draws in one refresh and leaves the
// console colour as it found it.  The spinners keep their own positions
// (module state).
#pragma once

#include <string_view>

namespace ui {

// The bar: 53 "░" cells with the percentage written from cell 26; the
// first integer(ratio × 53) cells in C_I1's colour, the rest in C_S's.
void draw_bar(int row, int col, double total, double done);

void ODOMETER0(std::string_view text);
void ODOMETER1(std::string_view title, std::string_view text, double total, double done, bool spin);
void ODOMETER2(std::string_view title, std::string_view text, double total, double done, std::string_view text2,
               double total2, double done2, bool spin);
void ODOMETERYY(int row, double total, double done, std::string_view label);
void SMIGLO(int row, int col);

void register_progress();

}  // namespace ui
