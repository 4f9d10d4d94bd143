// The colour-scheme dialog (KOLOR, RUNCOLORS) and the colour picker
// (MYCOLOR).  The console shows bright backgrounds, so the picker offers the
// 16 backgrounds N, N*, B, B*, ... W, W*.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// MYCOLOR: answers the chosen "fg/bg" on Enter, else `current`.
std::string MYCOLOR(int row, int col, std::string_view current, std::string_view title);
// KOLOR: edits the eight slots, asks whether to save a changed scheme.
void KOLOR();
// RUNCOLORS: the same for one entry (1-8 in the dialog's list order).
void RUNCOLORS(int entry);

void register_color_dialog();

}  // namespace ui
